#pragma once
// The row count of every table of a backup, as gbak reports it while it writes the backup with
// -v ("writing data for table NAME", then "N records written"), kept in a small text file beside
// the backup so that a restore, in this run or a later one, can check that every row arrived.
//
// The file is the backup's name with ".registros" appended, in UTF-8, one table per line: the
// count, a tab, the table's name as gbak gives it. Lines starting with ";" are comments. The line
// "arquivo", a tab, the backup file's size in bytes, a tab and its SHA-256 (lower-case
// hexadecimal) is the proof of the backup's bytes, taken when the backup completed; a restore
// refuses a backup without it, or whose bytes no longer match it.
//
//   ; Registros por tabela de TOVRA_20261212_101010.fbk, contados pelo gbak no backup
//   arquivo	1520384	9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
//   1520	CLIENTE
//   0	Mixed Case

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TRegistrosTabela {
    std::string Tabela;
    std::int64_t Registros = 0;

    bool operator==(const TRegistrosTabela&) const = default;
};

using TContagemRegistros = std::vector<TRegistrosTabela>;

// Reads gbak's verbose backup output as it comes, in pieces cut anywhere.
class TLeitorContagem {
public:
    void Acrescentar(std::string_view ATexto);
    // The tables in the order gbak wrote them, each with the last count gbak reported for it
    // (gbak may report a large table's progress before its total). A last line without a line
    // break counts too.
    TContagemRegistros Contagem() const;

private:
    static void Ler(std::string_view ALinha, TContagemRegistros& AContagem);

    std::string FLinha;  // the line being received
    TContagemRegistros FContagem;
};

// "FILE.registros" for the backup file AArquivoFBK.
std::string ArquivoContagem(const std::string& AArquivoFBK);

// Writes the counts of the completed backup AArquivoFBK into its counts file, with the proof of
// its bytes: its size now and ASha256, their SHA-256. Raises EOSError when it cannot.
void SalvarContagem(const std::string& AArquivoFBK, const TContagemRegistros& AContagem, const std::string& ASha256);

// The counts of backup AArquivoFBK; none when it has no counts file. Raises Exception naming the
// file and the line when the file is not a counts file.
std::optional<TContagemRegistros> CarregarContagem(const std::string& AArquivoFBK);

// The counts of backup AArquivoFBK once its bytes are proven: its counts file holds the proof,
// and the file has the recorded size and SHA-256. Raises Exception naming the backup, and what
// is missing or what differs, otherwise.
TContagemRegistros CarregarContagemProvada(const std::string& AArquivoFBK);
