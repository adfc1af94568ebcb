// The restore step killed with SIGKILL, as a power cut, in a real process (the wizard played by
// tests/migrator/steps/helpers/rr-test-restore.cpp, whose host path the build passes as
// RR_TEST_RESTORE): two databases, the small TovraAuxiliar restored and swapped, then TOVRA (300000
// rows, a restore of a second or more) killed while gbak builds it, while the new server checks
// it, or between the two moves of its swap. No database's path ever holds a half-built database,
// no row is lost, and a second run of the step restores every database.
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"

#include "framework/Padrao.Utils.ProcessExecute.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaBackup.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.IniFiles.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Registry.h"
#include "support/Firebird.h"
#include "support/FormatoBrasil.h"
#include "support/PaginaMemoria.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifndef RR_TEST_RESTORE
#error "RR_TEST_RESTORE must name the rr-test-restore program"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing_support;

const std::string Instancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const std::string Pequeno = "C:\\Dados\\TovraAuxiliar.FDB";
const std::string Grande = "C:\\Dados\\TOVRA.FDB";
// The rows of each database, as Descrever gives them.
const std::string LinhasPequeno = "CLIENTE 3";
const std::string LinhasGrande = "CLIENTE 3; GRANDE 300000";

const std::string Clientes =
    "create table CLIENTE (ID integer, NOME varchar(40));\n"
    "insert into CLIENTE values (1, 'Ana');\ninsert into CLIENTE values (2, 'Bruno');\n"
    "insert into CLIENTE values (3, 'Caio');\n";
const std::string Linhas300Mil =
    "create table GRANDE (ID integer not null primary key, NOME varchar(60));\ncommit;\nset term ^;\n"
    "execute block as declare i integer = 0; begin while (i < 300000) do begin "
    "insert into GRANDE values (:i, 'registro numero ' || :i); i = i + 1; end end^\nset term ;^\n";

std::string Antigo(const std::string& ALinhas) { return "ODS 12; " + ALinhas; }
std::string Novo(const std::string& ALinhas) { return "ODS 13; " + ALinhas; }

void InstanciaPadrao(const std::string& APasta) {
    win::RegSetString(Instancias, "DefaultInstance", APasta, win::KEY_WOW64_64KEY);
}

// The database ACaminho as AServidor attaches it: its ODS, then each table and its rows
// ("ODS 13; CLIENTE 3; GRANDE 300000"), or the error.
std::string Descrever(const FirebirdServer& AServidor, const std::string& ACaminho) {
    try {
        fb::Connection conexao;
        conexao.OpenDatabase("127.0.0.1", std::to_string(AServidor.Port()), ACaminho, "SYSDBA", kFirebirdPassword);
        std::string texto = "ODS " + conexao.SelectColumn("select mon$ods_major from mon$database").front();
        for (const std::string& tabela :
             conexao.SelectColumn("select rdb$relation_name from rdb$relations where rdb$system_flag = 0 order by 1"))
            texto += "; " + tabela + " " + conexao.SelectColumn("select count(*) from \"" + tabela + "\"").front();
        return texto;
    } catch (const std::exception& E) {
        return std::string("ERRO: ") + E.what();
    }
}

// Whether ACondicao holds within APrazo, looked at every 10 ms.
bool Esperar(const std::function<bool()>& ACondicao, std::chrono::milliseconds APrazo) {
    const auto prazo = std::chrono::steady_clock::now() + APrazo;
    while (!ACondicao()) {
        if (std::chrono::steady_clock::now() > prazo) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

pid_t PidDoServidor(const FirebirdServer& AServidor) {
    pid_t pid = 0;
    std::ifstream(AServidor.Dir() / "server.pid") >> pid;
    return pid;
}

// The files inside APasta that the process APid holds open.
std::vector<fs::path> Abertos(pid_t APid, const fs::path& APasta) {
    const std::string pasta = fs::weakly_canonical(APasta).string() + "/";
    std::vector<fs::path> arquivos;
    std::error_code erro;
    for (fs::directory_iterator it("/proc/" + std::to_string(APid) + "/fd", erro), fim; !erro && it != fim;
         it.increment(erro)) {
        std::error_code semLink;
        const fs::path arquivo = fs::read_symlink(it->path(), semLink);
        if (!semLink && arquivo.string().starts_with(pasta)) arquivos.push_back(arquivo);
    }
    return arquivos;
}

// The processes that work on a ".restaurando" file of APasta: gbak, which names it in its command
// line and holds it open, or a server with an attachment to it.
std::vector<pid_t> Restaurando(const fs::path& APasta) {
    const std::string pasta = APasta.string() + "/";
    std::vector<pid_t> pids;
    std::error_code erro;
    for (fs::directory_iterator it("/proc", erro), fim; !erro && it != fim; it.increment(erro)) {
        const std::string nome = it->path().filename().string();
        if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(nome);
        std::ifstream arquivo(it->path() / "cmdline", std::ios::binary);
        const std::string linha{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
        const std::size_t caminho = linha.find(pasta);
        const std::vector<fs::path> abertos = Abertos(pid, APasta);
        if ((caminho != std::string::npos && linha.find(".restaurando", caminho) != std::string::npos) ||
            std::any_of(abertos.begin(), abertos.end(),
                        [](const fs::path& AArquivo) { return AArquivo.extension() == ".restaurando"; }))
            pids.push_back(pid);
    }
    return pids;
}

// The stamped names that RenameExistingFile gave ACaminho's file ("C:\Dados\TOVRA.FDB"), oldest
// first.
std::vector<std::string> Carimbados(const fs::path& APasta, const std::string& ACaminho) {
    const std::string nome = ACaminho.substr(ACaminho.rfind('\\') + 1);
    const std::regex carimbado(nome.substr(0, nome.rfind('.')) + R"(\.\d{8}_\d{6}\.fdb)", std::regex::icase);
    std::vector<std::string> nomes;
    for (const auto& entrada : fs::directory_iterator(APasta))
        if (std::regex_match(entrada.path().filename().string(), carimbado))
            nomes.push_back("C:\\Dados\\" + entrada.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// How a process ended, from its wait status: "SIGKILL", "signal N" or "exit N".
std::string Fim(int AStatus) {
    if (WIFSIGNALED(AStatus))
        return WTERMSIG(AStatus) == SIGKILL ? "SIGKILL" : "signal " + std::to_string(WTERMSIG(AStatus));
    return "exit " + std::to_string(WEXITSTATUS(AStatus));
}

// The lines of ATexto that start with AInicio.
std::size_t Contar(const std::string& ATexto, const std::string& AInicio) {
    std::size_t vezes = 0;
    for (std::size_t pos = ATexto.find(AInicio); pos != std::string::npos; pos = ATexto.find(AInicio, pos + 1))
        if (pos == 0 || ATexto[pos - 1] == '\n') ++vezes;
    return vezes;
}

// The old server with C:\Dados\ and Firebird 5.0 (played by the new server) installed beside
// Firebird 3.0, as in TovraEtapaRestore.Test.cpp; the two databases made once, copied in for
// each run.
class RestoreInterrompido : public testing::Test {
public:
    static void SetUpTestSuite() {
        antigo = new FirebirdServer(3);
        novo = new FirebirdServer(4);
        prefixo = new FirebirdPrefix(*antigo);
        prefixo->InstallFirebird5(false);
        win::SetHostPort(3050, novo->Port());
        antigo->CreateDatabase(antigo->DataDir() / "pequeno.fdb", Clientes);
        antigo->CreateDatabase(antigo->DataDir() / "grande.fdb", Clientes + Linhas300Mil);
    }
    static void TearDownTestSuite() {
        delete prefixo;
        delete novo;
        delete antigo;
    }

protected:
    // Where the helper kills itself, or is killed, and what it leaves of TOVRA.
    struct Caso {
        const char* ponto;
        std::size_t verificacoes;  // "Verificação:" lines of the killed run
        bool antigoNoCaminho;      // the old TOVRA still at its path (else only under its stamped name)
        bool restaurandoInteiro;   // TOVRA.FDB.restaurando whole (else half-built by gbak)
    };

    void SetUp() override {
        TProcessExecute::EsperaElevada() = {1500, 20};  // the service check's elevated runs
        FixarFormatoBrasil();
    }

    static fs::path Dados() { return prefixo->OnDriveC("Dados"); }

    // The run of the helper on the settings file AIni, until its end; with "verificacao" the test
    // kills it once the new server holds AAlvo (TOVRA's new file) open: the server attaches it only
    // for the helper's check. The helper's output goes to ASaida.
    static int Executar(const Caso& ACaso, const std::string& AIni, const fs::path& AAlvo, const fs::path& ASaida) {
        const std::vector<std::string> argumentos = {RR_TEST_RESTORE, ACaso.ponto, AIni, "Tovra"};
        std::vector<char*> argv;
        for (const std::string& argumento : argumentos) argv.push_back(const_cast<char*>(argumento.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 1, ASaida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&acoes, 1, 2);
        pid_t pid = 0;
        const int erro = ::posix_spawn(&pid, RR_TEST_RESTORE, &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        if (erro != 0) throw std::runtime_error("cannot start " RR_TEST_RESTORE);

        const bool naVerificacao = std::string(ACaso.ponto) == "verificacao";
        const pid_t servidor = PidDoServidor(*novo);
        const fs::path alvo = fs::weakly_canonical(AAlvo);
        const auto prazo = std::chrono::steady_clock::now() + 120s;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (naVerificacao) {
                const std::vector<fs::path> abertos = Abertos(servidor, Dados());
                if (std::find(abertos.begin(), abertos.end(), alvo) != abertos.end()) ::kill(pid, SIGKILL);
            }
            if (std::chrono::steady_clock::now() > prazo) {
                ADD_FAILURE() << "the helper did not end within 120 s";
                ::kill(pid, SIGKILL);
            }
            std::this_thread::sleep_for(1ms);
        }
        return status;
    }

    void Interromper(const Caso& ACaso) {
        fs::remove_all(Dados());
        fs::create_directories(Dados());
        fs::copy_file(antigo->DataDir() / "pequeno.fdb", win::ToHostPath(Pequeno));
        fs::copy_file(antigo->DataDir() / "grande.fdb", win::ToHostPath(Grande));
        const ScratchDir pasta("rr-restore-interrompido");
        const std::string arquivoIni = win::ToWindowsPath(pasta.Path() / "RirorizaRazuvaza.ini");
        const std::string definicoes = win::ToWindowsPath(pasta.Path() / "FDConnectionDefs.ini");
        std::string restaurandoGrande;  // the new file as the step names it, from the settings file's path
        {
            TIniFile ini(arquivoIni);
            TMigratorService servico;
            TMigracao migracao{{definicoes}};
            PaginaMemoria pagina;
            InstanciaPadrao("C:\\Program Files\\Firebird\\Firebird_3_0\\");
            migracao.SetConexoes(
                {std::make_shared<TConexao>("TovraAuxiliar", "127.0.0.1", std::to_string(antigo->Port()), Pequeno),
                 std::make_shared<TConexao>("Tovra", "127.0.0.1", std::to_string(antigo->Port()), Grande)});
            TEtapaBackup(servico, ini).Efetuar(migracao, pagina);
            ASSERT_EQ(migracao.BackupList().size(), 2u) << pagina.Saida;
            restaurandoGrande = ArquivoRestaurando(CaminhoBancoDoBackup(migracao.BackupList()[1].ArquivoFBK));
            InstanciaPadrao("C:\\Program Files\\Firebird\\Firebird_5_0\\");
        }
        const std::string somaPequeno = win::FileSha256(Pequeno);
        const std::string somaGrande = win::FileSha256(Grande);

        const fs::path arquivoSaida = pasta.Path() / "saida.txt";
        const int status = Executar(ACaso, arquivoIni, win::ToHostPath(restaurandoGrande), arquivoSaida);
        std::ifstream leitura(arquivoSaida, std::ios::binary);
        const std::string saida{std::istreambuf_iterator<char>(leitura), std::istreambuf_iterator<char>()};
        ASSERT_EQ(Fim(status), "SIGKILL") << saida;
        if (std::string(ACaso.ponto) != "verificacao") {
            EXPECT_TRUE(saida.ends_with("SIGKILL " + std::string(ACaso.ponto) + "\n")) << saida;
        }
        EXPECT_EQ(Contar(saida, "Verificação: "), ACaso.verificacoes) << saida;
        // A power cut ends gbak and the check's attachment too: gbak dies with the wizard, the server
        // drops the attachment of a lost connection.
        EXPECT_TRUE(Esperar([] { return Restaurando(Dados()).empty(); }, 10s))
            << "a process still works on a new file after the wizard died";

        {
            // What the killed run left, looked at before anything attaches the old files.
            SCOPED_TRACE("after the kill");
            EXPECT_EQ(Descrever(*novo, Pequeno), Novo(LinhasPequeno));
            EXPECT_FALSE(win::FileExists(ArquivoRestaurando(Pequeno)));
            const std::vector<std::string> pequenoAntes = Carimbados(Dados(), Pequeno);
            ASSERT_EQ(pequenoAntes.size(), 1u);
            EXPECT_EQ(win::FileSha256(pequenoAntes[0]), somaPequeno);
            const std::vector<std::string> grandeAntes = Carimbados(Dados(), Grande);
            const std::string antigoGrande = ACaso.antigoNoCaminho ? Grande : grandeAntes.empty() ? "" : grandeAntes[0];
            EXPECT_EQ(grandeAntes.size(), ACaso.antigoNoCaminho ? 0u : 1u);
            EXPECT_EQ(win::FileExists(Grande), ACaso.antigoNoCaminho) << "a path holds the old database or nothing";
            ASSERT_FALSE(antigoGrande.empty());
            EXPECT_EQ(win::FileSha256(antigoGrande), somaGrande) << antigoGrande;
            EXPECT_EQ(Descrever(*antigo, antigoGrande), Antigo(LinhasGrande));
            EXPECT_EQ(Descrever(*antigo, pequenoAntes[0]), Antigo(LinhasPequeno));
            ASSERT_TRUE(win::FileExists(restaurandoGrande)) << "the new database is built beside the path";
            // Killed during gbak, gbak died too: its file attaches, without the backup's rows.
            const std::string restaurado = Descrever(*novo, restaurandoGrande);
            EXPECT_EQ(restaurado == Novo(LinhasGrande), ACaso.restaurandoInteiro) << restaurado;
        }

        // A second run of the wizard, with the backup step off, once no server holds the files.
        EXPECT_TRUE(Esperar([] { return Abertos(PidDoServidor(*novo), Dados()).empty() &&
                                        Abertos(PidDoServidor(*antigo), Dados()).empty(); },
                            10s))
            << "a server still holds a file of C:\\Dados";
        TIniFile ini(arquivoIni);
        TMigratorService servico;
        TMigracao migracao{{definicoes}};
        migracao.Estado().Navegacao.SetEtapaHabilitada(TEtapaEnum::Backup, false);
        PaginaMemoria pagina;
        TEtapaRestore(servico, ini).Efetuar(migracao, pagina);

        SCOPED_TRACE("after the second run");
        EXPECT_EQ(migracao.Estado().Situacao(TEtapaEnum::Restore), TSituacaoEtapa::Concluida) << pagina.Saida;
        EXPECT_NE(std::find(pagina.Eventos.begin(), pagina.Eventos.end(),
                            "Arquivo deixado por um restore interrompido apagado: " + restaurandoGrande),
                  pagina.Eventos.end());
        for (const auto& [caminho, linhas] : {std::pair{Pequeno, LinhasPequeno}, std::pair{Grande, LinhasGrande}}) {
            SCOPED_TRACE(caminho);
            EXPECT_EQ(Descrever(*novo, caminho), Novo(linhas));
            EXPECT_FALSE(win::FileExists(ArquivoRestaurando(caminho)));
            const std::vector<std::string> carimbados = Carimbados(Dados(), caminho);
            ASSERT_FALSE(carimbados.empty()) << "the old database is kept";
            EXPECT_EQ(Descrever(*antigo, carimbados[0]), Antigo(linhas));
        }
    }

    inline static FirebirdServer* antigo = nullptr;
    inline static FirebirdServer* novo = nullptr;
    inline static FirebirdPrefix* prefixo = nullptr;
};

TEST_F(RestoreInterrompido, AKilledRestoreLeavesEveryDatabaseWholeAndASecondRunRestoresIt) {
    const Caso casos[] = {
        {"gbak", 1, true, false},
        {"verificacao", 1, true, true},
        {"troca", 2, false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.ponto);
        Interromper(caso);
    }
}

}  // namespace
