// The compatibility trigger without a window (TovraRirorizaRazuvaza.EtapaTrigger): the service
// check through the machine's sc.exe and net.exe (which the restore makes too), and the statement run on databases of a
// private Firebird 4.0 server (playing Firebird 5.0) that the machine's port 3050 reaches. What
// the trigger is for is checked with Firebird 3's own client.
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaTrigger.h"

#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"
#include "migrator/steps/TovraRirorizaRazuvaza.ServicoFirebird.h"

#include "framework/Padrao.Utils.ProcessExecute.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.IniFiles.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Prefix.h"
#include "platform/win/Win.Registry.h"
#include "support/Firebird.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string Instancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const std::string Servico = "FirebirdServerDefaultInstance";

// The service check's reports when the service runs.
std::vector<std::string> ServicoRodando() {
    return {"Verificando status do serviço Firebird...", "Serviço " + Servico + " está em execução",
            "Serviço Firebird está rodando corretamente."};
}

// A run's page: its reports in order; flagged ones start with "(T) ", the other calls are in
// brackets, outcome lines as they are.
class PaginaTrigger final : public TPaginaEtapa {
public:
    void RegistrarLinha(const std::string& ALinha) override { Eventos.push_back(ALinha); }
    void RegistrarResultado(const std::string& ALinha, const std::string&) override { Eventos.push_back(ALinha); }
    void AdicionarLog(const std::string& ATexto, bool AErro) override { Eventos.push_back((AErro ? "(T) " : "") + ATexto); }
    void IniciarProcessamento() override { Eventos.push_back("[Iniciar]"); }
    void FinalizarProcessamento(bool AErro) override { Eventos.push_back(AErro ? "[Finalizar com erro]" : "[Finalizar]"); }
    void GravarPainel() override {}
    void ExibirResumo(const std::vector<std::string>&) override { Eventos.push_back("[Resumo]"); }
    void Abortar(const std::string& AMensagem) override { Eventos.push_back("[Abortar] " + AMensagem); }

    // The events after the service check's.
    std::vector<std::string> DepoisDoServico() const {
        const auto inicio = std::find(Eventos.begin(), Eventos.end(), "Serviço Firebird está rodando corretamente.");
        return inicio == Eventos.end() ? Eventos : std::vector<std::string>(inicio + 1, Eventos.end());
    }

    std::vector<std::string> Eventos;
};

// A machine whose service FirebirdServerDefaultInstance runs a private Firebird 3.0 server (the
// installation of Firebird 3.0 made it so), with Firebird 5.0 installed beside it and a private
// Firebird 4.0 server as the machine's localhost:3050.
class EtapaTrigger : public testing::Test {
public:
    static void SetUpTestSuite() {
        novo = new FirebirdServer(4);
    }
    static void TearDownTestSuite() { delete novo; }

protected:
    EtapaTrigger() {
        TProcessExecute::EsperaElevada() = {1500, 20};
        prefixo.InstallFirebird5(false);
        InstanciaPadrao("C:\\Program Files\\Firebird\\Firebird_5_0\\");
        win::SetHostPort(3050, novo->Port());
        fs::create_directories(prefixo.OnDriveC("Dados"));
    }
    ~EtapaTrigger() override { TProcessExecute::EsperaElevada() = {}; }

    static void InstanciaPadrao(const std::string& APasta) {
        win::RegSetString(Instancias, "DefaultInstance", APasta, win::KEY_WOW64_64KEY);
    }

    // A database C:\Dados\ANOME on the server (the new one unless told).
    void CriarBanco(const std::string& ANome, const FirebirdServer& AServidor) const {
        AServidor.CreateDatabase(prefixo.OnDriveC("Dados/" + ANome));
    }
    void CriarBanco(const std::string& ANome) const { CriarBanco(ANome, *novo); }

    // The definitions file: one "NAME=PORT:FILE" per database (port of this machine or of the host).
    void Definicoes(const std::vector<std::pair<std::string, std::string>>& ABancos) {
        std::ofstream arquivo(pasta.Path() / "FDConnectionDefs.ini");
        for (const auto& [nome, endereco] : ABancos) {
            const std::size_t doisPontos = endereco.find(':');
            arquivo << "[" << nome << "]\nDriverID=FB\nServer=localhost\nPort=" << endereco.substr(0, doisPontos)
                    << "\nDatabase=C:\\Dados\\" << endereco.substr(doisPontos + 1) << "\n\n";
        }
    }

    // How many triggers TOVRA_FIREBIRD_5 of the connect type the database C:\Dados\ANOME of the new server has.
    static std::string Triggers(const std::string& ANome) {
        fb::Connection conexao;
        conexao.OpenDatabase("localhost", "3050", "C:\\Dados\\" + ANome, "SYSDBA", kFirebirdPassword);
        return conexao.SelectColumn(
                          "select count(*) from rdb$triggers where rdb$trigger_name = 'TOVRA_FIREBIRD_5' and "
                          "rdb$trigger_type = 8192 and rdb$trigger_inactive = 0")
            .front();
    }

    void Executar() { etapa.Executar(migracao, destino); }

    FirebirdServer antigo{3};
    FirebirdPrefix prefixo{antigo};
    ScratchDir pasta{"rr-etapa-trigger"};
    TMigracao migracao{{win::ToWindowsPath(pasta.Path() / "FDConnectionDefs.ini")}};
    TMigratorService servico;
    TIniFile ini{win::ToWindowsPath(pasta.Path() / "RirorizaRazuvaza.ini")};
    TEtapaTrigger etapa{servico, ini};
    PaginaTrigger destino;

    inline static FirebirdServer* novo = nullptr;
};

// The statement runs on every database but the auxiliary one, the connection is closed after it,
// and a second run leaves the same single trigger.
TEST_F(EtapaTrigger, RunsOnEachDatabaseButTheAuxiliaryOneAndMayBeRepeated) {
    for (const char* banco : {"TOVRA.FDB", "TovraAuxiliar.FDB", "LOJA.FDB"}) CriarBanco(banco);
    Definicoes({{"Tovra", "3050:TOVRA.FDB"}, {"Loja", "3050:LOJA.FDB"}});

    Executar();
    Executar();

    std::vector<std::string> umaExecucao = ServicoRodando();
    umaExecucao.insert(umaExecucao.end(), {"Tovra Script de trigger executado com sucesso.",
                                           "Loja Script de trigger executado com sucesso."});
    std::vector<std::string> esperados = umaExecucao;
    esperados.insert(esperados.end(), umaExecucao.begin(), umaExecucao.end());
    EXPECT_EQ(destino.Eventos, esperados);
    EXPECT_EQ(migracao.Conexoes().size(), 3u);
    EXPECT_FALSE(migracao.ConexaoBanco().Connected());
    EXPECT_EQ(Triggers("TOVRA.FDB"), "1");
    EXPECT_EQ(Triggers("LOJA.FDB"), "1");
    EXPECT_EQ(Triggers("TovraAuxiliar.FDB"), "0");
}

// Point-of-sale mode is a list with "PDV" only; the list comes from the store read anew.
TEST_F(EtapaTrigger, ThePointOfSaleDatabaseAndAStoreReadAgain) {
    CriarBanco("PDV.FDB");
    Definicoes({});
    migracao.AbrirDefinicoes();  // as the window opens the store before the file changed
    Definicoes({{"PDV", "3050:PDV.FDB"}});
    migracao.SetApenasPDV(true);
    Executar();
    EXPECT_EQ(destino.DepoisDoServico(), std::vector<std::string>{"PDV Script de trigger executado com sucesso."});
    EXPECT_EQ(migracao.Conexoes().size(), 1u);
    EXPECT_EQ(Triggers("PDV.FDB"), "1");
}

// Not version 5: nothing loaded, nothing run.
TEST_F(EtapaTrigger, AnotherVersionTouchesNoDatabase) {
    CriarBanco("TOVRA.FDB");
    Definicoes({{"Tovra", "3050:TOVRA.FDB"}});
    for (const std::string& instancia : {std::string("C:\\Program Files\\Firebird\\Firebird_3_0\\"), std::string("")}) {
        SCOPED_TRACE(instancia);
        InstanciaPadrao(instancia);
        destino.Eventos.clear();
        try {
            Executar();
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "A versão atual do Firebird é incompatível.\r\nEsta Trigger só pode ser criada na versão 5+ "
                                   "do Firebird");
        }
        EXPECT_EQ(destino.DepoisDoServico(), std::vector<std::string>{});
    }
    EXPECT_EQ(Triggers("TOVRA.FDB"), "0");
}

// No database: the error state and an error, so that nobody is told that a trigger was created.
TEST_F(EtapaTrigger, AnEmptyListIsAnError) {
    Definicoes({});
    EXPECT_THROW(
        try { Executar(); } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "Nenhuma conexão com o banco de dados encontrada.");
            throw;
        },
        Exception);
    EXPECT_EQ(destino.DepoisDoServico(),
              (std::vector<std::string>{"ERRO: Nenhuma conexão com o banco de dados encontrada.", "[Finalizar com erro]"}));
}

// Firebird 3.0 does not know "set bind": the first database on it stops the run with the
// server's message, and the databases after it get nothing.
TEST_F(EtapaTrigger, AStatementThatFailsStopsTheRun) {
    CriarBanco("LOJA.FDB");
    CriarBanco("TOVRA.FDB", antigo);
    Definicoes({{"Tovra", std::to_string(antigo.Port()) + ":TOVRA.FDB"}, {"Loja", "3050:LOJA.FDB"}});
    std::string erro;
    try {
        Executar();
    } catch (const fb::EFirebirdError& E) {
        erro = E.what();
    }
    ASSERT_NE(erro, "");
    EXPECT_NE(erro.find("Token unknown"), std::string::npos) << erro;
    EXPECT_EQ(destino.DepoisDoServico(), std::vector<std::string>{"Erro ao executar script: " + erro});
    EXPECT_EQ(migracao.Conexoes().size(), 3u);
    EXPECT_FALSE(migracao.ConexaoBanco().Connected());
    EXPECT_EQ(Triggers("LOJA.FDB"), "0");
}

// What the trigger is for: Firebird 3's isql-fb, attached to the new server, cannot read an
// int128, a decfloat and a time with time zone without it, and reads their legacy forms with it.
TEST_F(EtapaTrigger, AFirebird3ClientReadsTheNewTypesWithTheTrigger) {
    CriarBanco("TOVRA.FDB");
    Definicoes({{"Tovra", "3050:TOVRA.FDB"}});
    const auto selecionar = [&] {
        const ScratchDir entrada("rr-isql3");
        std::ofstream(entrada.Path() / "select.sql")
            << "select cast(1234567890123 as int128) as I, cast(1.25 as decfloat(16)) as D, "
               "cast('10:30:00 America/Sao_Paulo' as time with time zone) as T from rdb$database;\n";
        return RunShell("/usr/bin/isql-fb -q -user SYSDBA -password " + std::string(kFirebirdPassword) + " " +
                        ShellQuote(novo->Address(prefixo.OnDriveC("Dados/TOVRA.FDB"))) + " -i " +
                        ShellQuote((entrada.Path() / "select.sql").string()) + " 2>&1");
    };
    const ShellResult sem = selecionar();
    EXPECT_NE(sem.out.find("Data type unknown"), std::string::npos) << sem.out;

    Executar();

    const ShellResult com = selecionar();
    EXPECT_EQ(com.out.find("Data type unknown"), std::string::npos) << com.out;
    EXPECT_NE(com.out.find("1234567890123"), std::string::npos) << com.out;
    EXPECT_NE(com.out.find("1.25"), std::string::npos) << com.out;
    EXPECT_TRUE(std::regex_search(com.out, std::regex(R"(\d\d:30:00\.0000)"))) << com.out;  // in the session's zone
}

// ---- The service check ------------------------------------------------------------------------------

// The reports of the service check, and its answer.
std::pair<std::vector<std::string>, bool> Relatos(TMigratorService& AServico) {
    std::vector<std::string> relatos;
    const bool rodando = GarantirServicoFirebird(
        AServico, [&relatos](const std::string& ATexto, bool AErro) { relatos.push_back((AErro ? "(T) " : "") + ATexto); });
    return {relatos, rodando};
}

TEST_F(EtapaTrigger, TheServiceRunning) {
    EXPECT_EQ(Relatos(servico), std::make_pair(ServicoRodando(), true));
}

// One start and, 3 seconds later, one check.
TEST_F(EtapaTrigger, TheServiceStoppedIsStartedAndCheckedAgain) {
    ASSERT_EQ(RunShell(ShellQuote((prefixo.Prefix().DriveC() / "windows/system32/net.exe").string()) + " stop " + Servico)
                  .exitCode,
              0);
    const auto inicio = std::chrono::steady_clock::now();
    const auto [relatos, rodando] = Relatos(servico);
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3));
    EXPECT_TRUE(rodando);
    EXPECT_EQ(relatos, (std::vector<std::string>{"Verificando status do serviço Firebird...",
                                                 "Serviço " + Servico + " está parado",
                                                 "Tentando iniciar o serviço Firebird...",
                                                 "Tentando iniciar via comando NET START...",
                                                 "Serviço iniciado via NET START",
                                                 "Serviço Firebird iniciado com sucesso!",
                                                 "Aguardando serviço ficar disponível...",
                                                 "Serviço " + Servico + " está em execução",
                                                 "Serviço Firebird confirmado como ativo."}));
}

// A service that does not exist cannot be started: two flagged lines.
TEST_F(EtapaTrigger, AServiceThatCannotBeStarted) {
    CheckShell(ShellQuote(RR_TOOLS_DIR "/rr-machine") + " service delete " + Servico);
    const auto [relatos, rodando] = Relatos(servico);
    EXPECT_FALSE(rodando);
    ASSERT_GE(relatos.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(relatos.end() - 2, relatos.end()),
              (std::vector<std::string>{"(T) ERRO: Não foi possível iniciar o serviço Firebird automaticamente.",
                                        "(T) Tente iniciar manualmente: services.msc > FirebirdServerDefaultInstance"}));
}

// A check that raises (its batch file cannot be written) is reported flagged and goes no further;
// the silent abort of a report passes through.
TEST_F(EtapaTrigger, ACheckThatRaisesIsReportedAndTheSilentAbortPasses) {
    const fs::path temp = win::ToHostPath(win::GetTempPath());
    fs::remove_all(temp);
    std::ofstream(temp) << "a file where the folder was";
    const auto [relatos, rodando] = Relatos(servico);
    EXPECT_FALSE(rodando);
    ASSERT_EQ(relatos.size(), 2u);
    EXPECT_EQ(relatos[1].rfind("(T) ERRO ao verificar serviço Firebird: ", 0), 0u) << relatos[1];

    EXPECT_THROW(GarantirServicoFirebird(servico,
                                         [](const std::string&, bool AErro) {
                                             if (AErro) throw EAbort();
                                         }),
                 EAbort);
}

// The restore makes sure of the service before its first database: one that cannot be started
// stops the step before any backup is chosen or any file touched.
TEST_F(EtapaTrigger, ARestoreWithAServiceThatCannotBeStartedTouchesNothing) {
    CriarBanco("TOVRA.FDB");
    const std::string antes = win::ReadAllBytes("C:\\Dados\\TOVRA.FDB");
    CheckShell(ShellQuote(RR_TOOLS_DIR "/rr-machine") + " service delete " + Servico);
    TEtapaRestore restore{servico, ini};
    migracao.BackupList() = {{std::make_shared<TConexao>("Tovra", "localhost", "3050", "C:\\Dados\\TOVRA.FDB"),
                              "C:\\Dados\\TOVRA_20250101_080000.fbk", true}};
    const std::string mensagem =
        "O serviço do Firebird não está em execução e não pôde ser iniciado; nenhum banco foi restaurado.\r\n"
        "Inicie o serviço FirebirdServerDefaultInstance e execute o restore novamente.";
    try {
        restore.Efetuar(migracao, destino);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), mensagem);
    }
    ASSERT_GE(destino.Eventos.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(destino.Eventos.end() - 4, destino.Eventos.end()),
              (std::vector<std::string>{"(T) ERRO: Não foi possível iniciar o serviço Firebird automaticamente.",
                                        "(T) Tente iniciar manualmente: services.msc > FirebirdServerDefaultInstance", mensagem,
                                        "[Finalizar com erro]"}));
    EXPECT_EQ(migracao.Estado().Situacao(TEtapaEnum::Restore), TSituacaoEtapa::Falhou);
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB"), antes);
}

}  // namespace
