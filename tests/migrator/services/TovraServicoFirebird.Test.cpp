// The Firebird service and the removal of Firebird 3.0 on a machine prefix whose service runs a
// real private Firebird 3.0 server, through the machine's own sc.exe, net.exe, wmic.exe and
// unins000.exe (tools/windows), run elevated through its cmd.exe.

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

#include "framework/Padrao.Utils.ProcessExecute.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.ProcessList.h"
#include "platform/win/Win.Registry.h"
#include "support/Firebird.h"
#include "support/TextosEsperados.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Service name passed to net.exe and sc-based tools, and embedded in most expected report texts
// below.
const std::string kServico = "FirebirdServerDefaultInstance";
// Ends in a backslash so that appending "unins000.exe" gives the full uninstaller path the service
// reports.
const std::string kPasta3 = "C:\\Program Files\\Firebird\\Firebird_3_0\\";
// Key whose DefaultInstance value is read back through both the 64-bit and 32-bit registry views
// after a removal.
const std::string kInstancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
// Uninstall entry of the 3.0 installer; tests edit its values and expect the key to be gone after
// a successful removal.
const std::string kEntrada = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FBDBServer_3_is1";

// One report from the service callback; the defaulted equality lets whole sequences be compared
// with a single EXPECT_EQ.
struct Linha {
    std::string texto;
    bool erro;
    bool operator==(const Linha&) const = default;
};
// Lets gtest print mismatching sequences, marking lines reported with erro true as "(T)" and the
// rest as "(F)".
std::ostream& operator<<(std::ostream& os, const Linha& l) { return os << (l.erro ? "(T) " : "(F) ") << l.texto; }

// Waits (bounded) for a state that a process of its own reaches.
bool Eventually(const std::function<bool()>& condition) {
    // Polls every 20 ms for at most 30 seconds.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Evaluates the condition once more, so a state reached right at the deadline still counts;
    // false means it never held.
    return condition();
}

// Signal 0 delivers nothing and only checks that the pid exists and can be signalled.
bool Vivo(pid_t pid) { return ::kill(pid, 0) == 0; }

// The pids of this machine's processes named firebird.exe.
std::vector<std::uint32_t> ProcessosFirebirdExe() {
    // Exact, case-sensitive match on the image name; order follows the snapshot.
    std::vector<std::uint32_t> pids;
    for (const win::ProcessEntry& e : win::SnapshotProcesses())
        if (e.exeFile == "firebird.exe") pids.push_back(e.processId);
    return pids;
}

// Answers "" when the key cannot be opened, so both an absent key and an empty value compare equal
// to "".
std::string Valor(const std::string& chave, const std::string& nome, win::REGSAM visao) {
    // The caller's view flag (KEY_WOW64_64KEY or KEY_WOW64_32KEY) chooses which registry view is
    // read.
    win::TRegistry registro(win::KEY_READ | visao);
    return registro.OpenKeyReadOnly("\\" + chave) ? registro.ReadString(nome) : "";
}

// No view flag is added here, unlike Valor, so the default view is checked.
bool ChaveExiste(const std::string& chave) { return win::TRegistry(win::KEY_READ).KeyExists("\\" + chave); }

// A machine with Firebird 3.0 installed as the 64-bit installer leaves it, its service running a
// private Firebird 3.0 server, and the service class reporting into `linhas`.
class ServicoFirebird : public ::testing::Test {
protected:
    // The elevated-wait setting is changed to {1500, 20} for each test and reset to {} in the
    // destructor so it does not leak into other tests.
    ServicoFirebird() {
        TProcessExecute::EsperaElevada() = {1500, 20};
        // The service also writes into this TStringList, separately from the callback lines the
        // tests compare.
        servico.SetLog(&log);
    }
    ~ServicoFirebird() override { TProcessExecute::EsperaElevada() = {}; }

    // Each report is appended in call order, so a test sees every line from all of its calls in
    // one vector.
    AMigrationCallBack Callback() {
        return [this](const std::string& texto, bool erro) { linhas.push_back({texto, erro}); };
    }
    // A tool of the machine's C:\windows\system32, run directly.
    ShellResult Ferramenta(const std::string& linha) const {
        // Only the system32 directory is quoted; the command line is appended unquoted so its
        // arguments split as typed.
        return RunShell(ShellQuote((prefixo.Prefix().DriveC() / "windows/system32").string()) + "/" + linha);
    }
    // Reads the pid the private server wrote to server.pid; stays 0 when the file is missing or
    // does not parse.
    pid_t PidDoServidor() const {
        std::ifstream arquivo(servidor.Dir() / "server.pid");
        pid_t pid = 0;
        arquivo >> pid;
        return pid;
    }

    // Declared before prefixo because prefixo is built from it and members are constructed in
    // declaration order.
    FirebirdServer servidor;
    FirebirdPrefix prefixo{servidor};
    TStringList log;
    TMigratorService servico;
    std::vector<Linha> linhas;
};

// ---- Service control ----------------------------------------------------------------------------

TEST_F(ServicoFirebird, VerificarRunningStoppedAndMissing) {
    // Covers the three states in turn: running, stopped by net.exe, then deleted from the machine
    // so the query itself fails.
    EXPECT_TRUE(servico.VerificarServicoFirebird(Callback()));
    ASSERT_EQ(Ferramenta("net.exe stop " + kServico).exitCode, 0);
    EXPECT_FALSE(servico.VerificarServicoFirebird(Callback()));
    CheckShell(ShellQuote(RR_TOOLS_DIR "/rr-machine") + " service delete " + kServico);
    EXPECT_FALSE(servico.VerificarServicoFirebird(Callback()));
    // One line per call; a missing service is reported with sc's full text, CRLFs included, and
    // still with erro false.
    const std::vector<Linha> esperadas = {
        {"Serviço " + kServico + " está em execução", false},
        {"Serviço " + kServico + " está parado", false},
        {"Erro ao consultar serviço " + kServico +
             ": [SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\n"
             "The specified service does not exist as an installed service.\r\n\r\n",
         false},
    };
    EXPECT_EQ(linhas, esperadas);
}

// A stop that waits for the server (held with SIGSTOP) is a pending state: neither marker.
TEST_F(ServicoFirebird, VerificarReportsAPendingStateWithTheWholeText) {
    // Freezing the server with SIGSTOP keeps the stop below from completing, so the service is
    // caught in STOP_PENDING.
    const pid_t pid = PidDoServidor();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const std::string net = ShellQuote((prefixo.Prefix().DriveC() / "windows/system32/net.exe").string());
    // Runs in the background with & so the test continues while net.exe waits on the frozen
    // server.
    RunShell(net + " stop " + kServico + " >/dev/null 2>&1 &");
    // The server creates server.stopping once the stop request reaches it, which proves the
    // pending state has begun.
    const bool parando = Eventually([&] { return fs::exists(servidor.Dir() / "server.stopping"); });
    // Queried while the server is still frozen; SIGCONT follows before any ASSERT so an early
    // return cannot leave it stopped.
    const bool resposta = servico.VerificarServicoFirebird(Callback());
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(parando);
    EXPECT_FALSE(resposta);
    ASSERT_EQ(linhas.size(), 1u);
    // rfind with position 0 tests only for a prefix: the pending state is reported with the whole
    // sc output appended.
    EXPECT_EQ(linhas[0].texto.rfind("Status do serviço " + kServico + ": \r\nSERVICE_NAME: " + kServico, 0), 0u)
        << linhas[0].texto;
    EXPECT_NE(linhas[0].texto.find("STATE              : 3  STOP_PENDING"), std::string::npos) << linhas[0].texto;
    // Once resumed, the pending stop completes and the server process exits.
    EXPECT_TRUE(Eventually([&] { return !Vivo(pid); }));
}

TEST_F(ServicoFirebird, IniciarStartsTheServerAsFirebirdExeOnTheMachinesPort) {
    ASSERT_EQ(Ferramenta("net.exe stop " + kServico).exitCode, 0);
    // After the stop no firebird.exe remains, so the process check after starting sees only the
    // restarted server.
    EXPECT_TRUE(ProcessosFirebirdExe().empty());
    EXPECT_TRUE(servico.IniciarServicoFirebird(Callback()));
    // 3050 is the machine's configured port, which differs from the private server's own Port()
    // used elsewhere.
    EXPECT_TRUE(LocalPortAccepts(win::HostPort(3050)));
    // Exactly one firebird.exe must run, and its pid must match the one written to server.pid.
    EXPECT_EQ(ProcessosFirebirdExe(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(PidDoServidor())});
    EXPECT_TRUE(servico.VerificarServicoFirebird(Callback()));

    // A second start fails: NET START answers error 2182, then the API fallback is tried, which
    // adds only its announcing line before returning false.
    EXPECT_FALSE(servico.IniciarServicoFirebird(Callback()));  // already started
    const std::vector<Linha> esperadas = {
        {"Tentando iniciar via comando NET START...", false},
        {"Serviço iniciado via NET START", false},
        {"Serviço " + kServico + " está em execução", false},
        {"Tentando iniciar via comando NET START...", false},
        {"NET START falhou: The requested service has already been started.\r\n\r\n"
         "More help is available by typing NET HELPMSG 2182.",
         false},
        {"Tentando iniciar via API do Windows...", false},
    };
    EXPECT_EQ(linhas, esperadas);
}

// ---- Removal ----------------------------------------------------------------------------------------

std::vector<Linha> Inicio() {
    return {{"Iniciando desinstalação do Firebird 3.0...", false},
            {Separador, false},
            {"Parando serviços do Firebird...", false}};
}

TEST_F(ServicoFirebird, RemovesTheRunningFirebird3AndLeavesTheDatabases) {
    // Two databases, one with a row, under C:\Dados; their bytes are concatenated so that any
    // change to either can be detected afterwards.
    fs::create_directories(prefixo.OnDriveC("Dados"));
    servidor.CreateDatabase(prefixo.OnDriveC("Dados/TOVRA.FDB"), "create table t (i integer); insert into t values (1);");
    servidor.CreateDatabase(prefixo.OnDriveC("Dados/PDV.FDB"));
    const std::string antes = win::ReadAllBytes("C:\\Dados\\TOVRA.FDB") + win::ReadAllBytes("C:\\Dados\\PDV.FDB");
    // A log file gives the residual ProgramData/Firebird folder real content to remove.
    fs::create_directories(prefixo.OnDriveC("ProgramData/Firebird/logs"));
    std::ofstream(prefixo.OnDriveC("ProgramData/Firebird/logs/firebird.log")) << "log";
    const pid_t pid = PidDoServidor();
    ASSERT_TRUE(Vivo(pid));

    // The call ends the service, uninstalls, and removes leftovers; the checks below cover
    // processes, port, folders, registry and data.
    servico.DesinstalarFirebird(Callback());

    std::vector<Linha> esperadas = Inicio();
    esperadas.insert(esperadas.end(), {
        {"Serviço " + kServico + " parado com sucesso", false},
        {"Finalizando processos do Firebird...", false},
        {"Procurando desinstalador do Firebird...", false},
        {"Executando desinstalador: " + kPasta3 + "unins000.exe", false},
        {"Desinstalador executado com sucesso", false},
        {"Removendo pastas residuais...", false},
        {Separador, false},
        {"Desinstalação do Firebird concluída!", false},
    });
    EXPECT_EQ(linhas, esperadas);
    EXPECT_FALSE(Vivo(pid));
    EXPECT_FALSE(LocalPortAccepts(servidor.Port()));
    EXPECT_TRUE(ProcessosFirebirdExe().empty());
    EXPECT_FALSE(fs::exists(prefixo.OnDriveC("Program Files/Firebird/Firebird_3_0")));
    EXPECT_FALSE(fs::exists(prefixo.OnDriveC("ProgramData/Firebird")));
    // DefaultInstance must be empty in both registry views, since either view may hold it.
    EXPECT_EQ(Valor(kInstancias, "DefaultInstance", win::KEY_WOW64_64KEY), "");
    EXPECT_EQ(Valor(kInstancias, "DefaultInstance", win::KEY_WOW64_32KEY), "");
    EXPECT_FALSE(ChaveExiste(kEntrada));
    EXPECT_FALSE(ChaveExiste("SYSTEM\\CurrentControlSet\\Services\\" + kServico));
    // With every trace gone, the detected version drops to 0.
    EXPECT_EQ(servico.GetVersaoFirebird(), 0);
    // The databases outside the install folder survive byte for byte.
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB") + win::ReadAllBytes("C:\\Dados\\PDV.FDB"), antes);
}

// The service already stopped: "net" fails, and the server processes left are ended by name.
TEST_F(ServicoFirebird, AStoppedServiceIsAWarningAndStrayServersAreEnded) {
    // With the service already stopped, net stop during the removal fails; this is reported as a
    // warning with erro true, and removal continues.
    ASSERT_EQ(Ferramenta("net.exe stop " + kServico).exitCode, 0);
    // Two servers of this machine run from the instance's firebird.exe outside the service.
    const ScratchDir pastas("rr-soltos");
    const std::string programa = (prefixo.OnDriveC("Program Files/Firebird/Firebird_3_0") / "firebird.exe").string();
    // Two free ports, one for each stray server, so they do not collide with the private server.
    const int portas[] = {FreeLocalPort(), FreeLocalPort()};
    // Builds a tools/firebird-server command for server i (version 3, its own directory and port)
    // that runs the instance's firebird.exe named in RR_SERVER_PROGRAM.
    const auto script = [&](int i, const std::string& acao) {
        return std::string("RR_SERVER_PROGRAM=").append(ShellQuote(programa)) + " " + ShellQuote(RR_SOURCE_DIR "/tools/firebird-server") +
               " 3 " + ShellQuote((pastas.Path() / std::to_string(i)).string()) + " " + std::to_string(portas[i]) +
               " " + acao;
    };
    // The destructor stops both servers on leaving the test, including when an ASSERT returns
    // early.
    struct Parar {
        std::function<void()> f;
        ~Parar() { f(); }
    } parar{[&] {
        for (int i = 0; i < 2; ++i) RunShell(script(i, "stop"));
    }};
    for (int i = 0; i < 2; ++i) CheckShell(script(i, "start"));
    ASSERT_EQ(ProcessosFirebirdExe().size(), 2u);

    servico.DesinstalarFirebird(Callback());

    std::vector<Linha> esperadas = Inicio();
    esperadas.insert(esperadas.end(), {
        {"Aviso: The Firebird Server - DefaultInstance service is not started.\r\n\r\n"
         "More help is available by typing NET HELPMSG 3521.",
         true},
        {"Finalizando processos do Firebird...", false},
        {"Processo firebird.exe finalizado", false},
        {"Procurando desinstalador do Firebird...", false},
        {"Executando desinstalador: " + kPasta3 + "unins000.exe", false},
        {"Desinstalador executado com sucesso", false},
        {"Removendo pastas residuais...", false},
        {Separador, false},
        {"Desinstalação do Firebird concluída!", false},
    });
    EXPECT_EQ(linhas, esperadas);
    // Polled, because the ended processes may disappear only after the call returns.
    EXPECT_TRUE(Eventually([] { return ProcessosFirebirdExe().empty(); }));
}

// An uninstaller at neither fixed path and without UninstallString (Inno names a second one
// unins001.exe): wmic's product uninstall runs its quiet command, the filter's % signs intact.
TEST_F(ServicoFirebird, WithoutAnUninstallerFoundWmicUninstallsTheProduct) {
    // Renaming hides the uninstaller from both fixed paths, and deleting UninstallString leaves
    // only QuietUninstallString, which points at the renamed file.
    fs::rename(prefixo.OnDriveC("Program Files/Firebird/Firebird_3_0/unins000.exe"),
               prefixo.OnDriveC("Program Files/Firebird/Firebird_3_0/unins001.exe"));
    win::RegDeleteValue(kEntrada, "UninstallString");
    win::RegSetString(kEntrada, "QuietUninstallString", "\"" + kPasta3 + "unins001.exe\" /SILENT");

    servico.DesinstalarFirebird(Callback());

    std::vector<Linha> esperadas = Inicio();
    esperadas.insert(esperadas.end(), {
        {"Serviço " + kServico + " parado com sucesso", false},
        {"Finalizando processos do Firebird...", false},
        {"Procurando desinstalador do Firebird...", false},
        {"Desinstalador não encontrado. Tentando desinstalação via WMIC...", true},
        {"Firebird removido via WMIC", false},
        {"Removendo pastas residuais...", false},
        {Separador, false},
        {"Desinstalação do Firebird concluída!", false},
    });
    EXPECT_EQ(linhas, esperadas);
    EXPECT_FALSE(fs::exists(prefixo.OnDriveC("Program Files/Firebird/Firebird_3_0")));
    EXPECT_FALSE(ChaveExiste(kEntrada));
    EXPECT_EQ(servico.GetVersaoFirebird(), 0);
}

// What ends the removal: the separator, "ERRO durante a desinstalação: " + the message, and the
// same exception raised again.
struct Interrupcao {
    // Label shown through SCOPED_TRACE so a failure names its case.
    const char* caso;
    // Sets up the case on the given machine; a non-empty result keeps a file held open until the
    // iteration ends.
    std::function<std::optional<win::ExclusiveFile>(const FirebirdPrefix&)> preparar;
    std::vector<Linha> ate;  // the lines after the service's stop, up to the failure
    // Expected exception message, also expected after the "ERRO durante a desinstalação: " prefix
    // in the last line.
    std::string mensagem;
};

TEST_F(ServicoFirebird, AFailureInsideEndsTheRemovalAndIsRaisedAgain) {
    // Windows sharing-violation text that ends the held-file case's message.
    const std::string sharing = "The process cannot access the file because it is being used by another process";
    const Interrupcao casos[] = {
        {"a residual folder held open",
         [](const FirebirdPrefix& p) {
             // A leftover ProgramData/Firebird_3_0 folder with one file that will be held open.
             fs::create_directories(p.OnDriveC("ProgramData/Firebird_3_0"));
             std::ofstream(p.OnDriveC("ProgramData/Firebird_3_0/fb_lock")) << "x";
             // Opened exclusively for reading, so deleting fb_lock during the residual cleanup
             // fails.
             return std::optional<win::ExclusiveFile>(std::in_place, "C:\\ProgramData\\Firebird_3_0\\fb_lock",
                                                      win::ExclusiveFile::Mode::Read);
         },
         {{"Executando desinstalador: " + kPasta3 + "unins000.exe", false},
          {"Desinstalador executado com sucesso", false},
          {"Removendo pastas residuais...", false}},
         "Erro ao deletar arquivo: Cannot delete \"C:\\ProgramData\\Firebird_3_0\\fb_lock\". " + sharing},
        // Before, ExecuteAndWait answered 0 for a program it could not start: "executado com sucesso".
        {"an uninstaller that cannot be started",
         [](const FirebirdPrefix& p) {
             // The uninstaller is replaced by a file that has execute permission but is not a
             // valid program, so starting it fails.
             const fs::path desinstalador = p.OnDriveC("Program Files/Firebird/Firebird_3_0/unins000.exe");
             fs::remove(desinstalador);
             std::ofstream(desinstalador) << "MZ damaged download";
             fs::permissions(desinstalador, fs::perms::owner_all);
             return std::optional<win::ExclusiveFile>();
         },
         {{"Executando desinstalador: " + kPasta3 + "unins000.exe", false}},
         "Não foi possível executar o programa \"" + kPasta3 +
             "unins000.exe\": The file is not a valid Win32 application."},
    };
    for (const Interrupcao& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case gets its own server and machine, independent of the fixture's, because the
        // removal alters the machine.
        FirebirdServer servidor3;
        FirebirdPrefix maquina(servidor3);
        // Kept in scope for the whole iteration so any held file stays open during the removal.
        std::optional<win::ExclusiveFile> preso = c.preparar(maquina);
        // The fixture is shared across cases, so earlier lines are dropped before each run.
        linhas.clear();
        std::string mensagem;
        try {
            servico.DesinstalarFirebird(Callback());
            // Reached only when the removal returns normally instead of raising.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            mensagem = e.Message();
        }
        EXPECT_EQ(mensagem, c.mensagem);
        std::vector<Linha> esperadas = Inicio();
        esperadas.insert(esperadas.end(), {{"Serviço " + kServico + " parado com sucesso", false},
                                           {"Finalizando processos do Firebird...", false},
                                           {"Procurando desinstalador do Firebird...", false}});
        // The case's own lines sit between the common opening and the separator followed by the
        // ERRO line, which has erro true.
        esperadas.insert(esperadas.end(), c.ate.begin(), c.ate.end());
        esperadas.insert(esperadas.end(), {{Separador, false}, {"ERRO durante a desinstalação: " + c.mensagem, true}});
        EXPECT_EQ(linhas, esperadas);
    }
}

TEST_F(ServicoFirebird, WithFirebird5AsTheDefaultInstanceNothingIsRemoved) {
    // With Firebird 5 as the default instance, the removal stops at the version check and reports
    // a single line.
    prefixo.InstallFirebird5(true);
    servico.DesinstalarFirebird(Callback());
    EXPECT_EQ(linhas, (std::vector<Linha>{{"Versão 3.0 não está instalada", false}}));
    // The running 3.0 server and its uninstaller are both left untouched.
    EXPECT_TRUE(Vivo(PidDoServidor()));
    EXPECT_TRUE(fs::exists(prefixo.OnDriveC("Program Files/Firebird/Firebird_3_0/unins000.exe")));
}

}  // namespace
