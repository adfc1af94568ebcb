/*
 * Starts external programs and implements the elevated run. ExecuteAsAdminWithOutput writes a
 * batch file (ConteudoBatch) that sends the program's output to one temporary file and its exit
 * code to another. It has the shell run that batch through cmd.exe with "runas", then polls until
 * the output exists and the status is whole. It reads the code with StatusDoArquivo and the text
 * with LerSaida, deletes the files and turns a not-found message into 9009. EsperaElevada is one
 * shared setting that bounds the polling.
 */
#include "framework/Padrao.Utils.ProcessExecute.h"

#include "framework/Padrao.Utils.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/rtl/Rtl.Unicode.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.Shell.h"
#include "platform/win/Win.TempFile.h"

#include <array>
#include <charconv>
#include <chrono>
#include <thread>

namespace {

// The command processor by its full path in the system folder: a bare "cmd.exe" is looked up in
// the program's own folder first, and whatever file of that name lay there would run elevated.
const char* const kProcessadorComandos = "C:\\windows\\system32\\cmd.exe";

void Dormir(int AMilissegundos) { std::this_thread::sleep_for(std::chrono::milliseconds(AMilissegundos)); }

// In a batch file a single "%" starts a variable expansion and "%%" stands for a literal one, so
// "50%" is written as "50%%" and runs as "50%".
std::string DobrarPercentuais(const std::string& ATexto) {
    std::string resultado;
    for (const char c : ATexto) {
        resultado += c;
        if (c == '%') resultado += '%';
    }
    return resultado;
}

// A unique name in the temporary folder, raising the runtime's input/output error on failure.
std::string NomeTemporario() {
    try {
        return win::GetTempFileName(win::GetLongPathName(win::GetTempPath()), "tmp");
    } catch (const EOSError& e) {
        throw EInOutError(e.Message(), e.ErrorCode());
    }
}

// The file's text. Text without a byte-order mark is in the ANSI code page, which here is the
// locale's charset, UTF-8: the bytes are the text. A UTF-8 mark is dropped; text with a UTF-16
// mark (wmic writes its output so) is converted.
std::string LerTexto(const std::string& AArquivo) {
    const std::string bytes = win::ReadAllBytes(AArquivo);
    const std::string_view conteudo = bytes;
    // The UTF-8 mark is three bytes and each UTF-16 mark is two; the two UTF-16 calls differ only
    // in the flag, which is chosen by the mark's byte order.
    if (conteudo.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    if (conteudo.starts_with("\xFF\xFE")) return Utf16ToUtf8(Utf16FromBytes(conteudo.substr(2), false));
    if (conteudo.starts_with("\xFE\xFF")) return Utf16ToUtf8(Utf16FromBytes(conteudo.substr(2), true));
    return bytes;
}

// The file's lines (CR LF or LF).
std::vector<std::string> LerLinhas(const std::string& AArquivo) {
    const std::string texto = LerTexto(AArquivo);
    std::vector<std::string> linhas;
    std::size_t inicio = 0;
    // The loop stops once the start reaches the end, so a final line break adds no empty line:
    // "a\r\nb\r\n" gives "a" and "b", "a\n\nb" keeps the empty middle line, and an empty file
    // gives no lines.
    while (inicio < texto.size()) {
        std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        std::string linha = texto.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        linhas.push_back(std::move(linha));
        inicio = fim + 1;
    }
    return linhas;
}

}  // namespace

std::uint32_t TProcessExecute::StatusDoArquivo(const std::string& AArquivo) {
    const std::vector<std::string> linhas = LerLinhas(AArquivo);
    if (linhas.empty()) return 1;
    // ERRORLEVEL is a signed 32-bit number ("-1" for an exit code of 0xFFFFFFFF).
    const std::string numero = Trim(linhas.front());
    std::int32_t valor = 0;
    const char* fim = numero.data() + numero.size();
    const auto [parou, erro] = std::from_chars(numero.data(), fim, valor);
    // from_chars must consume the whole text, so "12abc" or an empty line gives 1; the cast then
    // maps "-1" to 0xFFFFFFFF by modular conversion.
    if (erro != std::errc() || parou != fim) return 1;
    return static_cast<std::uint32_t>(valor);
}

bool TProcessExecute::StatusGravado(const std::string& AArquivo) {
    try {
        return win::FileExists(AArquivo) && win::ReadAllBytes(AArquivo).ends_with('\n');
    } catch (const std::exception&) {
        return false;  // gone or held between the two calls: read in a later round
    }
}

namespace {

std::string LerSaida(const std::string& AArquivo) {
    std::string saida;
    // Every line, the last one included, gets CR LF, so LF-only output is normalised and an
    // unterminated last line gains a break.
    for (const std::string& linha : LerLinhas(AArquivo)) saida += linha + "\r\n";
    return saida;
}

bool ComandoNaoEncontrado(const std::string& ASaida) {
    // Each text is searched anywhere in the output, so program output that happens to contain one
    // of them also becomes 9009.
    constexpr std::array marcas = {"não foi reconhecido como um comando", "is not recognized as", "não foi encontrado",
                                   "cannot find"};
    for (const char* marca : marcas)
        if (ASaida.find(marca) != std::string::npos) return true;
    return false;
}

}  // namespace

TProcessExecute::TEsperaElevada& TProcessExecute::EsperaElevada() {
    // A function-local static: one instance for the whole program, built on the first call, and
    // the returned reference lets callers change the wait.
    static TEsperaElevada espera;
    return espera;
}

bool TProcessExecute::ShellExecute(const std::string& AProcessPath, const std::string& AOperation,
                                   const std::string& AParams) {
    // The shell's result counts as success only above 32, and WinExec's below only above 31.
    return win::ShellExecute(AOperation, AProcessPath, AParams, "", win::SW_SHOW) > 32;
}

bool TProcessExecute::Execute(const std::string& AProcessPath, const std::string& AParams, unsigned AShowOptions) {
    return win::WinExec(MontarLinhaComando(AProcessPath, AParams), static_cast<int>(AShowOptions)) > 31;
}

std::uint32_t TProcessExecute::ExecuteAndWait(const std::string& AProcessPath, const std::string& AParams,
                                              std::uint16_t AState, bool AProcessMessages) {
    win::StartOptions opcoes;
    opcoes.showWindow = AState;
    std::optional<win::Process> processo;
    try {
        // Process must be constructed inside the try, so it lives in an optional; a start failure
        // becomes an Exception carrying the system's message.
        processo.emplace(win::Process::Start(MontarLinhaComando(AProcessPath, AParams), opcoes));
    } catch (const EOSError& e) {
        throw Exception("Não foi possível executar o programa \"" + AProcessPath +
                        "\": " + win::SystemErrorMessage(e.ErrorCode()) + ".");
    }
    if (AProcessMessages) {
        // Wait(0) only polls; between polls the window's messages are handled and the thread
        // sleeps 1 ms so the loop does not spin.
        while (!processo->Wait(0)) {
            win::ProcessMessages();
            Dormir(1);
        }
    } else {
        processo->Wait(win::INFINITE);
    }
    return processo->ExitCode();
}

std::string TProcessExecute::ConteudoBatch(const std::string& AProcessPath, const std::string& AParams,
                                           const std::string& AArquivoSaida, const std::string& AArquivoStatus) {
    // Both standard output and error go to the output file. The status line is written only after
    // the program has ended, so a whole status file means the run is over.
    return "@echo off\r\n\"" + DobrarPercentuais(AProcessPath) + "\" " + DobrarPercentuais(AParams) + " > \"" +
           DobrarPercentuais(AArquivoSaida) + "\" 2>&1\r\nset LAST_ERROR=%ERRORLEVEL%\r\necho %LAST_ERROR% > \"" +
           DobrarPercentuais(AArquivoStatus) + "\"\r\n";
}

std::uint32_t TProcessExecute::ExecuteAsAdminWithOutput(const std::string& AProcessPath, const std::string& AParams,
                                                        std::string& AOutput) {
    const std::string batch = NomeTemporario() + ".bat";
    const std::string saida = NomeTemporario() + ".txt";
    const std::string status = NomeTemporario() + ".status";
    win::WriteAllBytes(batch, ConteudoBatch(AProcessPath, AParams, saida, status));

    // The answer is not checked.
    win::ShellExecute("runas", kProcessadorComandos, "/C \"" + batch + "\"", "", win::SW_HIDE);

    std::uint32_t resultado = 1;
    AOutput.clear();
    const TEsperaElevada& espera = EsperaElevada();
    // With the defaults this is 300 rounds of 1000 ms, about 300 s. If elevation is refused,
    // nothing is written, the whole wait passes and the result stays 1.
    for (int rodada = 0; rodada < espera.Rodadas; ++rodada) {
        if (win::FileExists(saida) && StatusGravado(status)) break;
        win::ProcessMessages();
        Dormir(espera.IntervaloMs);
    }

    // A status file present after the wait is read even if it is not whole; each file is deleted
    // after reading, and the batch is deleted in every case that reaches this point.
    if (win::FileExists(status)) {
        resultado = StatusDoArquivo(status);
        win::DeleteFile(status);
    }
    if (win::FileExists(saida)) {
        AOutput = LerSaida(saida);
        win::DeleteFile(saida);
    }
    win::DeleteFile(batch);

    // 9009 replaces whatever code the status file gave.
    if (ComandoNaoEncontrado(AOutput)) resultado = 9009;
    return resultado;
}

std::uint32_t TProcessExecute::LiberarPortaFirewall(const std::string& ANomeRegra, const std::string& APorta,
                                                    std::string& AOutput) {
    const std::string parametros = "advfirewall firewall add rule name=\"" + ANomeRegra +
                                   "\" dir=in action=allow protocol=TCP localport=" + APorta;
    std::uint32_t resultado = ExecuteAsAdminWithOutput("netsh.exe", parametros, AOutput);
    // An exit code of 0 counts as success only when the output also contains "Ok.".
    if (resultado == 0 && AOutput.find("Ok.") == std::string::npos) resultado = 1;
    return resultado;
}

std::uint32_t TProcessExecute::PortaEstaLiberada(const std::string& APorta, std::string& AOutput) {
    // The pipe to findstr runs inside the batch's command line, so only rule lines mentioning the
    // port are kept; because the text matches anywhere, port 80 also matches a line holding 8080.
    const std::string parametros = "advfirewall firewall show rule name=all | findstr \"" + APorta + "\"";
    std::uint32_t resultado = ExecuteAsAdminWithOutput("netsh.exe", parametros, AOutput);
    if (resultado == 0 && AOutput.find(APorta) == std::string::npos) resultado = 1;
    return resultado;
}
