#pragma once
// The report of one unexpected error, in two forms: a text entry appended to "Tovra.log" in the
// program's folder, and a one-line HTML table that is the body of the e-mail to support.
//
// TErroInfoSistema is supplied by the host; TErroTipoMensagem gathers the facts of one error
// and renders both forms (values are copied unescaped into the HTML); TErroGravarLog fills it
// from an exception and the active window and appends the text entry. Execute never raises:
// any failure (folder not writable, file locked) is swallowed and the fields set before it keep
// their values.
//
// Threads: TErroGravarLog::Execute reads the active window: the user-interface thread only.

#include "platform/rtl/Rtl.DateTime.h"

#include <cstdint>
#include <exception>
#include <string>

struct TErroInfoSistema {
    std::int32_t UsuarioCodigo = 0;
    std::string UsuarioNome;
    std::string VersaoSistema;
    std::int16_t EmpresaCodigo = 0;
    std::string EmpresaNome;
    std::string EmpresaCidade;
    std::string EmpresaUF;
};

class TErroTipoMensagem {
public:
    // Copies the record; Data is now, Micro the computer's name (GetNomeComputador).
    explicit TErroTipoMensagem(const TErroInfoSistema& AInfoSistema);

    const std::string& NomeArquivoImagem() const { return FNomeArquivoImagem; }
    void SetNomeArquivoImagem(const std::string& AValor);  // keeps the file name only
    const std::string& Micro() const { return FMicro; }
    void SetMicro(const std::string& AValor) { FMicro = AValor; }
    const std::string& ControleFocado() const { return FControleFocado; }
    void SetControleFocado(const std::string& AValor) { FControleFocado = AValor; }
    const std::string& MensagemErro() const { return FMensagemErro; }
    void SetMensagemErro(const std::string& AValor) { FMensagemErro = AValor; }
    const std::string& Tela() const { return FTela; }
    void SetTela(const std::string& AValor) { FTela = AValor; }
    const std::string& StackTrace() const { return FStackTrace; }
    void SetStackTrace(const std::string& AValor);  // without blanks and line breaks at both ends
    TDateTime Data() const { return FData; }
    void SetData(TDateTime AValor) { FData = AValor; }

    // Ten items joined by CR LF, the last the 66-hyphen separator, no line break after it.
    std::string GetMensagemTxt() const;
    // "<table>...</table>" on one line; CR LF of the trace become "<br>".
    std::string GetMensagemHtml() const;

private:
    std::string FNomeArquivoImagem;
    std::string FMicro;
    std::string FControleFocado;
    std::string FMensagemErro;
    std::string FTela;
    std::string FStackTrace;
    TDateTime FData;
    TErroInfoSistema FInfoSistema;
};

class TErroGravarLog {
public:
    explicit TErroGravarLog(const TErroInfoSistema& AInfoSistema) : FErroTipoMensagem(AInfoSistema) {}

    // Fills the report (active window's caption, its focused control's object name, the
    // message, the screenshot's file name, the trace) and appends GetMensagemTxt and CR LF to
    // "Tovra.log" beside the program (UTF-8, created when missing). Never raises.
    void Execute(const std::exception& AErro, const std::string& AStackTrace, const std::string& ANomeArquivoImagem);

    std::string GetMensagemTxt() const { return FErroTipoMensagem.GetMensagemTxt(); }
    std::string GetMensagemHtml() const { return FErroTipoMensagem.GetMensagemHtml(); }

private:
    TErroTipoMensagem FErroTipoMensagem;
};
