#pragma once
// A line log with three kinds of entry. TLogArquivo appends each entry to a UTF-8 file beside
// the running program, opening, writing, flushing and closing it for every single line, with
// the file unshared while open. Nothing is caught: a failed write raises the file system's
// error (path and reason) to the caller and the line is lost. No lock; one writer at a time.

#include <string>

class TLog {
public:
    TLog() = default;
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;
    virtual ~TLog() = default;

    void Error(const std::string& ATexto) { Gravar("ERRO", ATexto); }
    void Info(const std::string& ATexto) { Gravar("INFO", ATexto); }
    void Warn(const std::string& ATexto) { Gravar("ATENCAO", ATexto); }

    virtual void Gravar(const std::string& ATipo, const std::string& ATexto) = 0;
};

class TLogArquivo : public TLog {
public:
    // ANomeArquivo is relative to the program's folder; no file is touched here.
    explicit TLogArquivo(std::string ANomeArquivo);

    // The program's folder, "\" and the file name.
    std::string GetFullFileName() const;

    // Appends "<long time> - <kind>: <text>" and CR LF.
    void Gravar(const std::string& ATipo, const std::string& ATexto) override;

private:
    std::string FNomeArquivo;
};
