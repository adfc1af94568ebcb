/*
 * Carries out the Firebird side of the migration: checks that a database may be backed up on this
 * machine, renames, copies and deletes files, queries and starts the Firebird service, uninstalls
 * version 3, and downloads and installs 5.0.3. Progress goes two ways: AdicionarLog writes into
 * FLog when one is attached, and each long operation's callback receives lines flagged as errors
 * or not. Failures surface as exceptions. RegistrarErro logs and raises TDBServiceException, and
 * the uninstall and install operations send their error line to the callback before raising again.
 * OnDownloadProgresso keeps FUltimoBloco between calls, so the bar in the log is redrawn only at
 * each new block.
 */
#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

#include "framework/Padrao.Utils.ProcessExecute.h"
#include "migrator/services/Tovra.Constantes.h"
#include "migrator/services/Tovra.Gbak.Service.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/net/Net.Http.h"
#include "platform/net/Net.LocalServer.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Environment.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.ProcessList.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.SystemInfo.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The service name passed to sc.exe and to net start and net stop.
const std::string kServicoFirebird = "FirebirdServerDefaultInstance";

// The uninstallers looked for first, before the registered uninstall command.
const char* const kDesinstaladores[] = {"C:\\Program Files\\Firebird\\Firebird_3_0\\unins000.exe",
                                        "C:\\Program Files (x86)\\Firebird\\Firebird_3_0\\unins000.exe"};
// The processes that FinalizarProcesso ends during an uninstall, each matched by name in any case.
const char* const kProcessosServidor[] = {"fbserver.exe", "firebird.exe", "fb_inet_server.exe", "fbguard.exe"};
// Folders deleted after the uninstaller runs; DeletarArquivo skips a path that does not exist.
const char* const kPastasResiduais[] = {"C:\\Program Files\\Firebird_3_0", "C:\\Program Files (x86)\\Firebird_3_0",
                                        "C:\\ProgramData\\Firebird", "C:\\ProgramData\\Firebird_3_0"};
using namespace std::chrono_literals;

// The Firebird 5.0.3 installers and where they come from.
constexpr const char* PastaDownload = "C:\\Install_Tovra\\";
// Appended to HostDeReleases(), which ends without a slash, to form the download address.
constexpr const char* CaminhoReleases = "/FirebirdSQL/firebird/releases/download/v5.0.3/";
constexpr const char* Instalador64 = "Firebird-5.0.3.1683-0-windows-x64.exe";
constexpr const char* Instalador32 = "Firebird-5.0.3.1683-0-windows-x86.exe";
constexpr const char* HostReleasesPadrao = "https://github.com";
// A database that is never there: whatever the server answers to it proves that it answers.
constexpr const char* BancoSonda = "C:\\Install_Tovra\\sonda-do-servidor.fdb";
constexpr net::HttpGetTimeouts TemposDownload{3000ms, 30000ms};
// The download bar is redrawn once per 3145728 bytes (3 MiB) read, and again at 100%.
constexpr std::int64_t BlocoProgresso = 3145728;
// The number of characters between the bar's brackets.
constexpr int LarguraBarra = 55;
constexpr const char* ParametrosInstalador =
    "/SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "
    "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,DevAdminComponent,ClientComponent\" "
    "/TASKS=\"UseServiceTask,AutoStartTask\"";

// AFileName with "." + AInfixo inserted before its extension (at the end when it has none).
std::string InserirAntesDaExtensao(const std::string& AFileName, const std::string& AInfixo) {
    // ChangeExtension receives ".INFIXO.EXT" as the new extension: "C:\db\BASE.FDB" with "COPIA"
    // gives "C:\db\BASE.COPIA.FDB".
    return TPath::ChangeExtension(AFileName, AInfixo + TPath::GetExtension(AFileName));
}

}  // namespace

void TMigratorService::ValidarBackup(const TConexao& AConexao) {
    // The path is trimmed before all three checks, so stray spaces neither fail the extension test
    // nor reach the in-use test.
    const std::string LCaminho = Trim(AConexao.Caminho());
    // ASCII upper-casing: no character outside ASCII upper-cases to F, D or B.
    if (UpperCase(TPath::GetExtension(LCaminho)) != ".FDB") throw Exception("Banco de dados inválido: " + LCaminho);
    // The client wrapper's rule, with the host exactly as stored.
    if (!net::IsLocalServer(AConexao.Host(), net::ServerNameMatch::Exact))
        throw Exception("Este processo só pode ser efetuado na mesma máquina do servidor de banco de dados. - Local: " +
                        AConexao.Host());
    // Checked last, once the path and the host have passed.
    if (ArquivoEmUso(LCaminho))
        throw Exception("Banco de dados está em uso, não é possível prosseguir.\r\n"
                        "Finalize o Tovra em todos os terminais (Tovra.exe ou ibexpert.exe).");
}

std::string TMigratorService::RenameExistingFile(const std::string& AFileName) {
    // When there is no file, nothing is renamed and the result is an empty name.
    if (!win::FileExists(AFileName)) return "";
    // The current instant goes before the extension: "BASE.FDB" becomes
    // "BASE.yyyymmdd_hhnnss.FDB".
    const std::string LNovoNome = InserirAntesDaExtensao(AFileName, FormatDateTime("yyyymmdd_hhnnss", Now()));
    try {
        win::MoveFile(AFileName, LNovoNome);
    } catch (const std::exception& E) {
        // RegistrarErro logs and raises, so a failed move leaves the method here, and the new name
        // is returned only after a successful move.
        RegistrarErro("Erro ao renomar arquivo: ", E);
    }
    return LNovoNome;
}

std::string TMigratorService::PastaInstalador() { return PastaDownload; }

// The major version of the default instance; DesinstalarFirebird and BaixarEInstalarFirebird503
// both branch on it.
int TMigratorService::GetVersaoFirebird() { return TGBakService::VersaoDaInstancia(TGBakService::InstanciaPadrao()); }

void TMigratorService::CriarCopiaBancoDados(const std::string& ANome) {
    try {
        if (!win::FileExists(ANome)) throw Exception("Arquivo de origem não existe para ser copiado: " + ANome);
        const std::string LCopia = InserirAntesDaExtensao(ANome, "COPIA");
        AdicionarLog(Format("Criando cópia de segurança do banco de dados: %s para: %s", ANome, LCopia));
        // Lets the log line be drawn before the copy, which can take long for a large database.
        win::ProcessMessages();
        win::CopyFile(ANome, LCopia, false);
        // The copy's existence is checked again, so a copy call that returned without creating the
        // file still fails.
        if (!win::FileExists(LCopia)) throw Exception("Falha ao copiar o arquivo para: " + LCopia);
        AdicionarLog("Arquivo copiado com sucesso: " + LCopia);
    } catch (const std::exception& E) {
        // Every failure, including this method's own exceptions, leaves as an Exception with the
        // same prefix.
        throw Exception(std::string("Erro ao copiar arquivo: ") + E.what());
    }
}

void TMigratorService::RegistrarErro(const std::string& APrefixo, const std::exception& E) {
    // This method always raises, so nothing after a call to it runs; callers use it as the last
    // step of their handlers.
    const std::string LTexto = APrefixo + E.what();
    AdicionarLog(LTexto);
    throw TDBServiceException(LTexto);
}

void TMigratorService::DeletarArquivo(const std::string& APath) {
    try {
        // A file is deleted, a folder is deleted with its contents, and a path that is neither
        // does nothing.
        if (win::FileExists(APath)) win::DeleteFile(APath);
        else if (win::DirectoryExists(APath)) win::DeleteTree(APath);
    } catch (const std::exception& E) {
        RegistrarErro("Erro ao deletar arquivo: ", E);
    }
}

std::string TMigratorService::FormatarTamanho(std::int64_t ABytes) {
    constexpr std::int64_t KB = 1024;
    constexpr std::int64_t MB = KB * 1024;
    constexpr std::int64_t GB = MB * 1024;
    // The unit is the largest threshold reached: 1572864 bytes is at least one MB and gives "1.50
    // MB", while 1023 gives "1023 bytes".
    if (ABytes >= GB) return Format("%.2f GB", static_cast<double>(ABytes) / 1073741824.0);
    if (ABytes >= MB) return Format("%.2f MB", static_cast<double>(ABytes) / 1048576.0);
    if (ABytes >= KB) return Format("%.2f KB", static_cast<double>(ABytes) / 1024.0);
    return Format("%d bytes", ABytes);
}

bool TMigratorService::ArquivoEmUso(const std::string& AFileName) { return win::IsFileInUse(AFileName); }

void TMigratorService::AdicionarLog(const std::string& ATexto) {
    // Without an attached log, lines are dropped without notice.
    if (FLog) FLog->Add(ATexto);
}

bool TMigratorService::VerificarServicoFirebird(const AMigrationCallBack& ACallBack) {
    std::string LSaida;
    // A nonzero exit of sc.exe is reported with the tool's output and counts as not running.
    if (TProcessExecute::ExecuteAsAdminWithOutput("sc.exe", Format("query \"%s\"", kServicoFirebird), LSaida) != 0) {
        ACallBack(Format("Erro ao consultar serviço %s: %s", kServicoFirebird, LSaida), false);
        return false;
    }
    const std::string LMaiusculas = UpperCase(LSaida);
    // The output is searched upper-cased, so RUNNING in any case means running; STOPPED and every
    // other state return false.
    if (LMaiusculas.find("RUNNING") != std::string::npos) {
        ACallBack(Format("Serviço %s está em execução", kServicoFirebird), false);
        return true;
    }
    if (LMaiusculas.find("STOPPED") != std::string::npos)
        ACallBack(Format("Serviço %s está parado", kServicoFirebird), false);
    else
        ACallBack(Format("Status do serviço %s: %s", kServicoFirebird, LSaida), false);
    return false;
}

bool TMigratorService::IniciarServicoFirebird(const AMigrationCallBack& ACallBack) {
    ACallBack("Tentando iniciar via comando NET START...", false);
    std::string LSaida;
    // Only net start is tried here: the method returns true just when it exits with 0, and
    // otherwise reports the output and the next step's line before returning false.
    if (TProcessExecute::ExecuteAsAdminWithOutput("net", "start " + kServicoFirebird, LSaida) == 0) {
        ACallBack("Serviço iniciado via NET START", false);
        return true;
    }
    ACallBack(std::string("NET START falhou: ").append(Trim(LSaida)), false);
    ACallBack("Tentando iniciar via API do Windows...", false);
    return false;
}

void TMigratorService::DesinstalarFirebird(const AMigrationCallBack& ACallBack) {
    // Works only when the default instance reports major version 3; any other version, or none, is
    // reported and nothing is touched.
    if (GetVersaoFirebird() != 3) {
        ACallBack("Versão 3.0 não está instalada", false);
        return;
    }
    ACallBack("Iniciando desinstalação do Firebird 3.0...", false);
    ACallBack(SeparadorLog, false);
    try {
        ACallBack("Parando serviços do Firebird...", false);
        std::string LSaida;
        // A failed stop is only a warning, because the processes are ended next either way.
        if (TProcessExecute::ExecuteAsAdminWithOutput("net", "stop " + kServicoFirebird, LSaida) == 0)
            ACallBack("Serviço " + kServicoFirebird + " parado com sucesso", false);
        else
            ACallBack(std::string("Aviso: ").append(Trim(LSaida)), true);

        ACallBack("Finalizando processos do Firebird...", false);
        // FinalizarProcesso returns 1 only when it ended a matching process, so servers that are
        // not running produce no line.
        for (const char* LProcesso : kProcessosServidor)
            if (FinalizarProcesso(LProcesso) != 0) ACallBack(std::string("Processo ") + LProcesso + " finalizado", false);

        ACallBack("Procurando desinstalador do Firebird...", false);
        std::string LDesinstalador;
        std::string LParametros;
        // The fixed paths take precedence over the registry, and the first one that exists is
        // used.
        for (const char* LCaminho : kDesinstaladores) {
            if (win::FileExists(LCaminho)) {
                LDesinstalador = LCaminho;
                break;
            }
        }
        if (LDesinstalador.empty()) {
            // The registered command may be quoted and carry arguments of its own, which go before /SILENT.
            const std::string LComando = GetDesinstaladorRegistro();
            const std::vector<std::string> LPartes = win::CommandLineToArgv(LComando);
            if (!LPartes.empty()) LDesinstalador = LPartes.front();
            for (std::size_t i = 1; i < LPartes.size(); ++i) LParametros += win::QuoteArgument(LPartes[i]) + " ";
        }

        // A short pause and the pending messages let the lines above show before the uninstaller
        // runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        win::ProcessMessages();

        if (LDesinstalador.empty()) {
            ACallBack("Desinstalador não encontrado. Tentando desinstalação via WMIC...", true);
            // With no uninstaller found, the product is removed through WMIC instead; a WMIC
            // failure is reported, not raised.
            DesinstalarViaWMIC(ACallBack);
        } else {
            ACallBack("Executando desinstalador: " + LDesinstalador, false);
            // A program that cannot be started raises: the failure it is, not a success.
            const std::uint32_t LCodigo =
                TProcessExecute::ExecuteAndWait(LDesinstalador, LParametros + "/SILENT", win::SW_HIDE, false);
            // A nonzero code is reported as an error line but does not stop the folder cleanup
            // that follows.
            if (LCodigo == 0)
                ACallBack("Desinstalador executado com sucesso", false);
            else
                ACallBack(std::string("Código de retorno do desinstalador: ").append(std::to_string(LCodigo)), true);
        }

        ACallBack("Removendo pastas residuais...", false);
        // A folder that cannot be deleted raises through RegistrarErro, which ends the uninstall
        // in the handler below.
        RemoverPastasResiduais();
        ACallBack(SeparadorLog, false);
        ACallBack("Desinstalação do Firebird concluída!", false);
    } catch (const std::exception& E) {
        ACallBack(SeparadorLog, false);
        ACallBack(std::string("ERRO durante a desinstalação: ") + E.what(), true);
        // The error line reaches the callback first, and the exception itself still reaches the
        // caller.
        throw;
    }
}

bool TMigratorService::SistemaEh64Bits() {
    // A 32-bit process on 64-bit Windows is caught by the WOW64 test or by PROCESSOR_ARCHITEW6432;
    // a native process counts only when PROCESSOR_ARCHITECTURE is AMD64.
    if (win::IsWow64Process()) return true;
    if (!win::GetEnvironmentVariable("PROCESSOR_ARCHITEW6432").empty()) return true;
    return win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE") == "AMD64";
}

std::string TMigratorService::HostDeReleases() {
    // A non-empty RR_RELEASE_HOST replaces the default host; an empty one keeps the default.
    std::string LHost = win::GetEnvironmentVariable("RR_RELEASE_HOST");
    if (LHost.empty()) return HostReleasesPadrao;
    while (!LHost.empty() && LHost.back() == '/') LHost.pop_back();  // the paths bring their own
    if (!LowerCase(LHost).starts_with("https://"))
        throw Exception(Format("Configuração inválida: o endereço dos instaladores do Firebird (RR_RELEASE_HOST=%s) "
                               "não é https://; o instalador só é baixado por uma conexão verificada.",
                               LHost));
    return LHost;
}

void TMigratorService::BaixarEInstalarFirebird503(const AMigrationCallBack& ACallBack) {
    if (GetVersaoFirebird() == 5) {
        // A registry value alone is no installation (an installer killed half-way leaves one): the
        // service must run too; the check's own lines are not the operator's business here.
        const bool emExecucao = VerificarServicoFirebird([](const std::string&, bool) {});
        // ServerAnswers runs only when the service is running, and only a running service plus an
        // answering server skips the installation.
        if (emExecucao && fb::ServerAnswers("localhost", PortaFirebird, BancoSonda, UsuarioAdministrador,
                                            SenhaAdministrador)) {
            ACallBack("Versão 5.0.3 ou superior ja está instalada.", false);
            return;
        }
        ACallBack(emExecucao ? Format("O Firebird 5 está registrado e o serviço %s está em execução, mas o servidor não "
                                      "responde na porta %s: a instalação será feita novamente.",
                                      kServicoFirebird, PortaFirebird)
                             : Format("O Firebird 5 está registrado, mas o serviço %s não está em execução: a instalação "
                                      "será feita novamente.",
                                      kServicoFirebird),
                  false);
    }
    ACallBack("Iniciando download e instalação do Firebird 5.0.3...", false);
    ACallBack(SeparadorLog, false);
    try {
        const bool L64Bits = SistemaEh64Bits();
        const std::string LArquivo = L64Bits ? Instalador64 : Instalador32;
        ACallBack(L64Bits ? "Sistema detectado: Windows 64 bits" : "Sistema detectado: Windows 32 bits", false);
        // ForceDirectories creates the download folder together with any missing parents.
        if (!win::DirectoryExists(PastaDownload)) win::ForceDirectories(PastaDownload);
        const std::string LInstalador = PastaDownload + LArquivo;
        // An installer already in the folder is reused without a download; BaixarArquivo writes to
        // "~NAME" first, so a file under this name is never one of its partial downloads.
        if (win::FileExists(LInstalador)) {
            ACallBack("Instalador já existe. Pulando download.", false);
        } else {
            ACallBack("Arquivo será salvo em: " + LInstalador, false);
            ACallBack("Iniciando download do Firebird 5.0.3...", false);
            std::this_thread::sleep_for(100ms);
            win::ProcessMessages();
            // HostDeReleases may raise for an invalid RR_RELEASE_HOST, and that, like any download
            // failure, ends in the handler below.
            BaixarArquivo(HostDeReleases() + CaminhoReleases + LArquivo, LInstalador);
            // Checked again so that a download call that returned without writing the file still
            // fails.
            if (!win::FileExists(LInstalador)) throw Exception("Falha no download: arquivo não encontrado");
            ACallBack("Download concluído com sucesso!", false);
        }
        ACallBack("Iniciando instalação do Firebird 5.0.3...", false);
        // ExecutarInstalador raises for any exit code other than 0, so the success line below is
        // reached only for code 0.
        ExecutarInstalador(LInstalador, ACallBack);
        ACallBack(SeparadorLog, false);
        ACallBack("Firebird 5.0.3 instalado com sucesso!", false);
    } catch (const std::exception& E) {
        ACallBack(SeparadorLog, false);
        ACallBack(std::string("ERRO durante download/instalação: ") + E.what(), true);
        throw;
    }
}

std::string TMigratorService::GetDesinstaladorRegistro() {
    win::TRegistry LRegistro(win::KEY_READ);
    // The native uninstall list is searched first, then the WOW6432Node one; the leading backslash
    // opens each key as an absolute path.
    for (const std::string LChave : {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                     "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}) {
        if (!LRegistro.OpenKeyReadOnly("\\" + LChave)) continue;
        const std::vector<std::string> LNomes = LRegistro.GetKeyNames();
        for (const std::string& LNome : LNomes) {
            win::TRegistry LProduto(win::KEY_READ);
            if (!LProduto.OpenKeyReadOnly("\\" + LChave + "\\" + LNome)) continue;
            // Any product whose DisplayName contains FIREBIRD in any case qualifies, whatever its
            // version, and the first one with a non-empty UninstallString is used.
            if (UpperCase(LProduto.ReadString("DisplayName")).find("FIREBIRD") == std::string::npos) continue;
            const std::string LComando = LProduto.ReadString("UninstallString");
            if (!LComando.empty()) return LComando;
        }
        // The first key is closed before the second one is tried.
        LRegistro.CloseKey();
    }
    return "";
}

int TMigratorService::FinalizarProcesso(const std::string& AExeName) {
    const std::string LNome = UpperCase(AExeName);
    int LResultado = 0;
    for (const win::ProcessEntry& LEntrada : win::SnapshotProcesses()) {
        // Names are compared upper-cased with both exeFile and executable, and every match is
        // ended. The result reflects the last match only: 1 when it was terminated, 0 when that
        // failed or nothing matched.
        if (UpperCase(LEntrada.exeFile) == LNome || UpperCase(LEntrada.executable) == LNome)
            LResultado = win::TerminateProcessById(LEntrada.processId, 0) ? 1 : 0;
    }
    return LResultado;
}

void TMigratorService::DesinstalarViaWMIC(const AMigrationCallBack& ACallBack) {
    std::string LSaida;
    // The LIKE pattern selects every product whose name contains Firebird.
    if (TProcessExecute::ExecuteAsAdminWithOutput(
            "wmic", "product where \"name like '%Firebird%'\" call uninstall /nointeractive", LSaida) != 0)
        ACallBack("Falha ao remover via WMIC: " + LSaida, true);
    else
        ACallBack("Firebird removido via WMIC", false);
}

void TMigratorService::RemoverPastasResiduais() {
    // DeletarArquivo raises at the first folder it cannot delete, leaving the later ones in place.
    for (const char* LPasta : kPastasResiduais) DeletarArquivo(LPasta);
}

void TMigratorService::BaixarArquivo(const std::string& AUrl, const std::string& AFileName) {
    // The body goes to "~NAME" beside the file and takes the file's name only once it is whole.
    const std::string LTemporario =
        TPath::IncludeTrailingPathDelimiter(TPath::GetDirectoryName(AFileName)) + "~" + TPath::GetFileName(AFileName);
    try {
        net::HttpAnswer LResposta;
        {
            // The inner block closes the file before the status is checked and the file is moved.
            win::ExclusiveFile LArquivo(LTemporario, win::ExclusiveFile::Mode::CreateOrTruncate);
            LResposta = net::HttpGet(
                AUrl, TemposDownload, [&LArquivo](std::string_view APedaco) { LArquivo.Write(APedaco); },
                [this](std::int64_t AContentLength, std::int64_t AReadCount) {
                    OnDownloadProgresso(AContentLength, AReadCount);
                });
            LArquivo.Close();
        }
        // A non-200 answer raises after the body was written, so the handler removes the temporary
        // file as it does for any other failure.
        if (LResposta.status != 200)
            throw Exception(Format("Erro no download. Código: %d - %s", LResposta.status, LResposta.statusText));
        win::MoveFile(LTemporario, AFileName);
    } catch (...) {
        // The download's own failure is the one to report; a temporary file that cannot be
        // deleted is never run, and the next download truncates it.
        try {
            // Only an EOSError from the cleanup is swallowed; the original exception is then
            // raised again unchanged.
            if (win::FileExists(LTemporario)) win::DeleteFile(LTemporario);
        } catch (const EOSError&) {
        }
        throw;
    }
}

void TMigratorService::OnDownloadProgresso(std::int64_t AContentLength, std::int64_t AReadCount) {
    // Without a known length there is no percentage, so nothing is drawn.
    if (AContentLength <= 0) return;
    const std::int64_t LBlocos = AReadCount / BlocoProgresso;
    // Rounded to the nearest, halves to even (the default rounding mode).
    const auto LPercentual = static_cast<int>(
        std::nearbyint(static_cast<double>(AReadCount) * 100.0 / static_cast<double>(AContentLength)));
    // The bar is redrawn only for a new 3 MiB block or at 100%: with 10000000 bytes in total and
    // 3200000 read, block 1 exceeds a stored 0 and the percentage is 32.
    if (LBlocos <= FUltimoBloco && LPercentual != 100) return;
    // Continuing that example, 32 × 55 / 100 = 17.6 rounds to 18 '=' signs, followed by 37 spaces.
    const auto LCheios = static_cast<int>(std::nearbyint(LPercentual * LarguraBarra / 100.0));
    std::string LBarra = "[";
    LBarra.append(LCheios, '=').append(LarguraBarra - LCheios, ' ').append("]");
    const std::string LLinha = Format("%s %d%% - %s de %s", LBarra, LPercentual, FormatarTamanho(AReadCount),
                                      FormatarTamanho(AContentLength));
    if (FLog) {
        const int LUltima = FLog->Count() - 1;
        // The bar replaces the last log line when that line contains '[', so repeated redraws
        // update one line; otherwise a new line is added.
        if (LUltima < 0 || FLog->Strings(LUltima).find('[') == std::string::npos) FLog->Add(LLinha);
        else FLog->SetStrings(LUltima, LLinha);
    }
    win::ProcessMessages();
    // Stored after drawing, so the next call compares against the block just shown.
    FUltimoBloco = LBlocos;
}

void TMigratorService::ExecutarInstalador(const std::string& AInstalador, const AMigrationCallBack& ACallBack) {
    ACallBack("Executando instalador do Firebird...", false);
    // A program that cannot be started raises here, and the installation fails with that reason.
    const std::uint32_t LCodigo =
        TProcessExecute::ExecuteAndWait(AInstalador, ParametrosInstalador, win::SW_HIDE, true);
    // Codes 0 to 8 each get their own line, and any other code reports its number.
    switch (LCodigo) {
    case 0: ACallBack("Instalação concluída com sucesso", false); break;
    case 1: ACallBack("Instalação concluída, mas pode requerer reinicialização", true); break;
    case 2: ACallBack("Instalação cancelada pelo usuário", true); break;
    case 3:
    case 4: ACallBack("Erro fatal durante a instalação", true); break;
    case 5: ACallBack("Usuário cancelou a instalação", true); break;
    case 6: ACallBack("Preparação da instalação falhou", true); break;
    case 7: ACallBack("Instalação falhou durante a execução", true); break;
    case 8: ACallBack("Falha ao extrair arquivos temporários", true); break;
    default: ACallBack(Format("Instalação finalizada com código: %d", LCodigo), true); break;
    }
    // Every code except 0 raises, including 1, whose line says that the installation finished.
    if (LCodigo != 0) throw Exception(Format("Instalação falhou com código: %d", static_cast<std::int32_t>(LCodigo)));
}
