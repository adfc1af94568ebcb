/*
 * Tests the error report in its two forms and the log writer built on it. TErroTipoMensagem
 * composes a report from the system record and its setters, as CRLF-separated text and as an HTML
 * table. TErroGravarLog runs on an exception and appends the text form, followed by CRLF, to the
 * log file in the program's folder. The fixture deletes that log before and after each test. The
 * last test forks a child without write rights, so that the parent's own rights are never changed.
 */
#include "framework/errors/uErroGravarLog.h"

#include "framework/Padrao.Utils.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

const TErroInfoSistema kInfo{7, "Maria", "1.2.3", 12, "Loja", "Curitiba", "PR"};

class ErroGravarLog : public testing::Test {
protected:
    void SetUp() override { Apagar(); }
    void TearDown() override { Apagar(); }
    static std::string Log() { return GetDiretorioAplicacao() + "Tovra.log"; }
    static void Apagar() {
        if (win::FileExists(Log())) win::DeleteFile(Log());
    }
};

TEST_F(ErroGravarLog, TheTwoFormsOfAReport) {
    TErroTipoMensagem mensagem(kInfo);
    // The expected text is built with the same DateTimeToStr call, so the check does not depend on
    // how the date is formatted.
    mensagem.SetData(EncodeDateTime(2025, 10, 6, 14, 30, 15));
    mensagem.SetMicro("CAIXA1");
    mensagem.SetTela("Vendas");
    mensagem.SetControleFocado("edtCodigo");
    mensagem.SetMensagemErro("Falhou <b>");
    mensagem.SetNomeArquivoImagem("C:\\App\\Imagens\\20251006143015.jpg");
    mensagem.SetStackTrace("  frame1\r\nframe2\r\n");
    // A full path is cut down to its file name.
    EXPECT_EQ(mensagem.NomeArquivoImagem(), "20251006143015.jpg");
    // The trace loses its leading spaces and its trailing CRLF, but keeps its inner line break.
    EXPECT_EQ(mensagem.StackTrace(), "frame1\r\nframe2");
    const std::string data = DateTimeToStr(mensagem.Data());
    // The text form has one padded, dotted label per line and ends with 66 dashes, with no CRLF
    // after them; the writer adds that CRLF when it writes the file.
    EXPECT_EQ(mensagem.GetMensagemTxt(),
              "Data....: " + data + "\r\nMicro...: CAIXA1\r\nUsuário.: 7-Maria\r\nTela....: Vendas\r\n"
              "Foco....: edtCodigo\r\nVersao..: 1.2.3\r\nMensagem: Falhou <b>\r\nImagem..: 20251006143015.jpg\r\n"
              "Trace...: frame1\r\nframe2\r\n" + std::string(66, '-'));
    // The HTML form adds Cidade/UF and drops Imagem. It turns the trace's CRLF into <br> and keeps
    // the message's markup as it is.
    EXPECT_EQ(mensagem.GetMensagemHtml(),
              "<table><tr><td>Cidade/UF:</td><td>Curitiba-PR</td></tr><tr><td>Data:</td><td>" + data +
              "</td></tr><tr><td>Micro:</td><td>CAIXA1</td></tr><tr><td>Usuário:</td><td>7-Maria</td></tr>"
              "<tr><td>Tela:</td><td>Vendas</td></tr><tr><td>Foco:</td><td>edtCodigo</td></tr>"
              "<tr><td>Versão:</td><td>1.2.3</td></tr><tr><td>Mensagem:</td><td>Falhou <b></td></tr>"
              "<tr><td valign=\"top\">Trace:</td><td>frame1<br>frame2</td></tr></table>");
}

// Messages are copied as they are, whatever they hold and however long they are.
TEST_F(ErroGravarLog, TheMessageGoesUnchangedIntoTheLogAndTheHtmlReport) {
    // The two messages are markup characters with a line break, and 1 << 20 = 1,048,576 letters.
    const std::string casos[] = {"a < b && c\r\nsegunda linha", std::string(1 << 20, 'x')};
    for (const std::string& texto : casos) {
        SCOPED_TRACE(texto.size());
        // The log is deleted before each case, so the file holds only that case's entry.
        Apagar();
        TErroGravarLog gravar(kInfo);
        gravar.Execute(Exception(texto), "", "");
        EXPECT_NE(gravar.GetMensagemHtml().find("<tr><td>Mensagem:</td><td>" + texto + "</td></tr>"), std::string::npos);
        // The file must equal the text form plus CRLF, byte for byte.
        EXPECT_EQ(win::ReadAllBytes(Log()), gravar.GetMensagemTxt() + "\r\n");
        EXPECT_NE(gravar.GetMensagemTxt().find("\r\nMensagem: " + texto + "\r\nImagem..: "), std::string::npos);
    }
}

TEST_F(ErroGravarLog, EntriesAreAppendedWithoutAWindowTheWindowFieldsAreEmpty) {
    TErroGravarLog primeiro(kInfo);
    primeiro.Execute(Exception("um"), "t1", "C:\\x\\a.jpg");
    TErroGravarLog segundo(kInfo);
    segundo.Execute(Exception("dois"), "t2", "");
    // The two writers' entries follow each other in call order, which shows that the second write
    // appends and does not overwrite.
    EXPECT_EQ(win::ReadAllBytes(Log()), primeiro.GetMensagemTxt() + "\r\n" + segundo.GetMensagemTxt() + "\r\n");
    // Tela and Foco stay empty even though the other arguments are given.
    EXPECT_NE(primeiro.GetMensagemTxt().find("\r\nTela....: \r\nFoco....: \r\n"), std::string::npos);
    EXPECT_NE(primeiro.GetMensagemHtml().find("<tr><td>Tela:</td><td></td></tr><tr><td>Foco:</td><td></td></tr>"),
              std::string::npos);
}

// A program folder the user cannot write to: the report is still composed, nothing is raised
// and no file appears. The child drops root's rights (root writes anywhere) to those of
// "nobody", for whom the test programs' folder is read-only.
TEST_F(ErroGravarLog, AReadOnlyProgramFolderRaisesNothingAndWritesNothing) {
    // Only root can switch to another user's ids.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take the rights of a user who cannot write here";
    // Dropping the rights happens in a forked child, so the test process keeps its own rights.
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // The exit codes are 2 when the rights could not be dropped, 3 when the HTML lacks the
        // message, 4 when anything was raised, and 0 on success. _exit ends the child without
        // running the test framework's exit handlers.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        try {
            TErroGravarLog gravar(kInfo);
            gravar.Execute(Exception("sem escrita"), "", "");
            _exit(gravar.GetMensagemHtml().find("sem escrita") != std::string::npos ? 0 : 3);
        } catch (...) {
            _exit(4);
        }
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    // A child killed by a signal is not a normal exit, and this assertion rejects it.
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_FALSE(win::FileExists(Log()));
}

}  // namespace
