/*
 * Renders one error report as a text log entry and as an HTML table, and appends the text entry to
 * the log file. TErroGravarLog::Execute refills its single TErroTipoMensagem from the exception,
 * the active window and that window's focused control, then writes GetMensagemTxt. The helpers
 * below build the separator, the HTML line breaks, the user label and the table rows.
 */
#include "framework/errors/uErroGravarLog.h"

#include "framework/Padrao.Utils.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"

#include <QApplication>
#include <QWidget>

#include <string_view>

namespace {

const std::string kSeparador(66, '-');

// Copies each run of text before a CR LF and puts "<br>" in place of the pair; a lone CR or LF is
// kept. Example: "a\r\nb\r\n" becomes "a<br>b<br>", and text without any CR LF comes back
// unchanged.
std::string TrocarQuebras(const std::string& ATexto) {
    std::string resultado;
    std::size_t inicio = 0;
    for (std::size_t quebra; (quebra = ATexto.find("\r\n", inicio)) != std::string::npos; inicio = quebra + 2)
        resultado.append(ATexto, inicio, quebra - inicio).append("<br>");
    return resultado.append(ATexto, inicio);
}

// Code and name joined by a hyphen: code 7 and name "ADMIN" give "7-ADMIN".
std::string Usuario(const TErroInfoSistema& AInfo) { return std::to_string(AInfo.UsuarioCodigo) + "-" + AInfo.UsuarioNome; }

std::string Celula(std::string_view ARotulo, const std::string& AValor) {
    return std::string("<tr><td>").append(ARotulo).append(":</td><td>").append(AValor).append("</td></tr>");
}

}  // namespace

TErroTipoMensagem::TErroTipoMensagem(const TErroInfoSistema& AInfoSistema)
    : FMicro(GetNomeComputador()), FData(Now()), FInfoSistema(AInfoSistema) {}

void TErroTipoMensagem::SetNomeArquivoImagem(const std::string& AValor) { FNomeArquivoImagem = TPath::GetFileName(AValor); }

void TErroTipoMensagem::SetStackTrace(const std::string& AValor) { FStackTrace = Trim(AValor); }

std::string TErroTipoMensagem::GetMensagemTxt() const {
    return "Data....: " + DateTimeToStr(FData) + "\r\n" +   //
           "Micro...: " + FMicro + "\r\n" +                 //
           "Usuário.: " + Usuario(FInfoSistema) + "\r\n" +  //
           "Tela....: " + FTela + "\r\n" +                  //
           "Foco....: " + FControleFocado + "\r\n" +        //
           "Versao..: " + FInfoSistema.VersaoSistema + "\r\n" +
           "Mensagem: " + FMensagemErro + "\r\n" +     //
           "Imagem..: " + FNomeArquivoImagem + "\r\n" +  //
           "Trace...: " + Trim(FStackTrace) + "\r\n" + kSeparador;
}

std::string TErroTipoMensagem::GetMensagemHtml() const {
    // Unlike the text form, the table has the company's city and state and no screenshot row.
    return "<table>" + Celula("Cidade/UF", FInfoSistema.EmpresaCidade + "-" + FInfoSistema.EmpresaUF) +
           Celula("Data", DateTimeToStr(FData)) + Celula("Micro", FMicro) + Celula("Usuário", Usuario(FInfoSistema)) +
           Celula("Tela", FTela) + Celula("Foco", FControleFocado) + Celula("Versão", FInfoSistema.VersaoSistema) +
           Celula("Mensagem", FMensagemErro) + "<tr><td valign=\"top\">Trace:</td><td>" + TrocarQuebras(FStackTrace) +
           "</td></tr></table>";
}

void TErroGravarLog::Execute(const std::exception& AErro, const std::string& AStackTrace,
                             const std::string& ANomeArquivoImagem) {
    try {
        const std::string arquivo = GetDiretorioAplicacao() + "Tovra.log";
        // Both are cleared first because the same object is reused for every error: with no active
        // window, or no focused control, the previous report's caption and control name would
        // otherwise remain.
        FErroTipoMensagem.SetTela({});
        FErroTipoMensagem.SetControleFocado({});
        if (const QWidget* janela = QApplication::activeWindow()) {
            FErroTipoMensagem.SetTela(janela->windowTitle().toStdString());
            if (const QWidget* controle = janela->focusWidget())
                FErroTipoMensagem.SetControleFocado(controle->objectName().toStdString());
        }
        FErroTipoMensagem.SetMensagemErro(AErro.what());
        FErroTipoMensagem.SetNomeArquivoImagem(ANomeArquivoImagem);
        FErroTipoMensagem.SetStackTrace(AStackTrace);
        win::ExclusiveFile log(arquivo, win::ExclusiveFile::Mode::Append);
        // The CR LF after the separator makes the next appended entry start on a fresh line.
        log.Write(FErroTipoMensagem.GetMensagemTxt() + "\r\n");
        log.Close();
    } catch (...) {
    }
}
