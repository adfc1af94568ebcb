// The restore step without a window (TovraRirorizaRazuvaza.EtapaRestore): databases on a private
// Firebird 3.0 server backed up by the backup step with Firebird 3.0's gbak, then restored by
// Firebird 4.0's gbak (playing Firebird 5.0) into ODS 13 databases that a private Firebird 4.0
// server attaches as the machine's port 3050.
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"

#include "framework/Padrao.Utils.ProcessExecute.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaBackup.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.IniFiles.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Registry.h"
#include "support/Firebird.h"
#include "support/FormatoBrasil.h"
#include "support/PaginaMemoria.h"
#include "support/TextosEsperados.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string Instancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const std::string Firebird3 = "C:\\Program Files\\Firebird\\Firebird_3_0\\";
const std::string Firebird5 = "C:\\Program Files\\Firebird\\Firebird_5_0\\";

// The rows of each database: CLIENTE, a table whose name needs quotes, and an empty one.
const std::string Tabelas =
    "create table CLIENTE (ID integer, NOME varchar(40));\n"
    "insert into CLIENTE values (1, 'Ana');\ninsert into CLIENTE values (2, 'Bruno');\ninsert into CLIENTE values (3, 'Caio');\n"
    "create table \"Caixa Diário\" (VALOR numeric(12,2));\ninsert into \"Caixa Diário\" values (10.5);\n"
    "create table VAZIA (X integer);\n";

void InstanciaPadrao(const std::string& APasta) {
    win::RegSetString(Instancias, "DefaultInstance", APasta, win::KEY_WOW64_64KEY);
}

bool Contem(const std::vector<std::string>& ALinhas, const std::string& ALinha) {
    return std::find(ALinhas.begin(), ALinhas.end(), ALinha) != ALinhas.end();
}

// A host file held as another process holds one without sharing: an exclusive lock.
class ArquivoPreso {
public:
    explicit ArquivoPreso(const fs::path& AArquivo) : FDescritor(::open(AArquivo.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(FDescritor, 0) << AArquivo;
        EXPECT_EQ(::flock(FDescritor, LOCK_EX), 0) << AArquivo;
    }
    ~ArquivoPreso() { ::close(FDescritor); }
    ArquivoPreso(const ArquivoPreso&) = delete;
    ArquivoPreso& operator=(const ArquivoPreso&) = delete;

private:
    int FDescritor;
};

// C:\Dados\ with TOVRA.FDB and TovraAuxiliar.FDB on the old server, backed up by the backup step
// while Firebird 3.0 is the default instance; then Firebird 5.0 is.
class EtapaRestore : public testing::Test {
public:
    static void SetUpTestSuite() {
        antigo = new FirebirdServer(3);
        novo = new FirebirdServer(4);
        prefixo = new FirebirdPrefix(*antigo);
        prefixo->InstallFirebird5(false);
        win::SetHostPort(3050, novo->Port());
    }
    static void TearDownTestSuite() {
        delete prefixo;
        delete novo;
        delete antigo;
    }

protected:
    void SetUp() override {
        TProcessExecute::EsperaElevada() = {1500, 20};  // the service check's elevated runs
        FixarFormatoBrasil();
        fs::remove_all(Dados());
        fs::create_directories(Dados());
        fs::remove(pasta.Path() / "RirorizaRazuvaza.ini");  // a case that calls SetUp again starts a new migration
        for (const char* banco : {"TOVRA.FDB", "TovraAuxiliar.FDB"}) antigo->CreateDatabase(Dados() / banco, Tabelas);
        InstanciaPadrao(Firebird3);
        PaginaMemoria paginaBackup;
        migracao.SetConexoes(Sistema());
        TEtapaBackup(servico, ini).Efetuar(migracao, paginaBackup);
        ASSERT_EQ(backups.size(), 2u) << paginaBackup.Eventos.back();
        for (const char* banco : {"TOVRA.FDB", "TovraAuxiliar.FDB"}) originais[banco] = win::ReadAllBytes("C:\\Dados\\" + std::string(banco));
        InstanciaPadrao(Firebird5);
    }

    static fs::path Dados() { return prefixo->OnDriveC("Dados"); }
    static TListaConexoes Sistema() {
        return {std::make_shared<TConexao>("Tovra", "127.0.0.1", std::to_string(antigo->Port()), "C:\\Dados\\TOVRA.FDB"),
                std::make_shared<TConexao>("TovraAuxiliar", "127.0.0.1", std::to_string(antigo->Port()),
                                           "C:\\Dados\\TovraAuxiliar.FDB")};
    }

    // The files of C:\Dados\ other than backups and their counts.
    static std::vector<std::string> Bancos() {
        std::vector<std::string> nomes;
        for (const auto& entrada : fs::directory_iterator(Dados())) {
            const std::string nome = entrada.path().filename().string();
            if (!nome.ends_with(".fbk") && !nome.ends_with(".registros")) nomes.push_back(nome);
        }
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    // The stamped name that RenameExistingFile gave the old file of ABanco ("TOVRA"), or "".
    static std::string Antigo(const std::string& ABanco) {
        const std::regex carimbado(ABanco + R"(\.\d{8}_\d{6}\.FDB)");
        for (const std::string& nome : Bancos())
            if (std::regex_match(nome, carimbado)) return nome;
        return "";
    }

    // A value of the restored database ABanco through the new server.
    static std::string Consultar(const std::string& ABanco, const std::string& AConsulta) {
        fb::Connection conexao;
        conexao.OpenDatabase("localhost", "3050", "C:\\Dados\\" + ABanco, "SYSDBA", kFirebirdPassword);
        const std::vector<std::string> valores = conexao.SelectColumn(AConsulta);
        return valores.empty() ? "" : valores.front();
    }

    // The step on APagina, with the backup step on or off.
    void Restaurar(PaginaMemoria& APagina, bool ABackupHabilitado = true) {
        migracao.Estado().Navegacao.SetEtapaHabilitada(TEtapaEnum::Backup, ABackupHabilitado);
        etapa.Efetuar(migracao, APagina);
    }
    void Restaurar(bool ABackupHabilitado = true) { Restaurar(pagina, ABackupHabilitado); }

    ScratchDir pasta{"rr-etapa-restore"};
    TIniFile ini{win::ToWindowsPath(pasta.Path() / "RirorizaRazuvaza.ini")};
    TMigratorService servico;
    TEtapaRestore etapa{servico, ini};
    PaginaMemoria pagina;
    // The run, over a definitions file that holds no database.
    TMigracao migracao{{win::ToWindowsPath(pasta.Path() / "FDConnectionDefs.ini")}};
    TListaBackups& backups = migracao.BackupList();
    std::map<std::string, std::string> originais;  // the old files' bytes

    inline static FirebirdServer* antigo = nullptr;
    inline static FirebirdServer* novo = nullptr;
    inline static FirebirdPrefix* prefixo = nullptr;
};

// The elapsed time is the true one, also past midnight; records without a database path are left out.
TEST(ResumoRestore, TheSummaryLines) {
    TFormatSettings formato;
    formato.LongTimeFormat = "hh:nn:ss";
    SetFormatSettings(formato);
    const TListaBackups backups = {{std::make_shared<TConexao>("Tovra", "localhost", "3050", "C:\\Dados\\TOVRA.fdb"), "a.fbk"},
                                   {std::make_shared<TConexao>("Outro", "localhost", "3050", ""), "b.fbk"}};
    EXPECT_EQ(LinhasResumoRestore(backups, EncodeDateTime(2025, 10, 6, 23, 59, 0), EncodeDateTime(2025, 10, 7, 0, 1, 5)),
              (std::vector<std::string>{Separador, "Tempo decorrido: 00:02:05", "Restore concluído: C:\\Dados\\TOVRA.fdb",
                                        Separador}));
}

TEST_F(EtapaRestore, RestoresEveryDatabaseAtItsOwnPathAndChecksItsRows) {
    const TDateTime antes = Now();
    Restaurar();

    EXPECT_GE(migracao.HoraInicioRestore(), antes);
    const std::vector<std::string>& eventos = pagina.Eventos;
    ASSERT_GE(eventos.size(), 21u) << pagina.Saida;
    EXPECT_EQ(std::vector<std::string>(eventos.begin(), eventos.begin() + 6),
              (std::vector<std::string>{"[Iniciar]", "Restaurando: Tovra", "Do backup: " + backups[0].ArquivoFBK,
                                        "Para: C:\\Dados\\TOVRA.FDB", "---",
                                        "Verificação: 3 tabelas e 4 registros iguais aos do backup."}));
    EXPECT_EQ(eventos[6], "Arquivo original movido para C:\\Dados\\" + Antigo("TOVRA"));
    EXPECT_EQ(eventos[7], "Banco restaurado colocado em C:\\Dados\\TOVRA.FDB; o original está em C:\\Dados\\" + Antigo("TOVRA"));
    EXPECT_EQ(eventos[8], "Restore concluído: C:\\Dados\\TOVRA.FDB");
    EXPECT_EQ(std::vector<std::string>(eventos.begin() + 17, eventos.begin() + 20),
              (std::vector<std::string>{"[Finalizar]", "[Resumo]", Separador}));
    EXPECT_TRUE(eventos[20].starts_with("Tempo decorrido: 00:00:")) << eventos[20];
    EXPECT_EQ(std::vector<std::string>(eventos.begin() + 21, eventos.end()),
              (std::vector<std::string>{"Restore concluído: C:\\Dados\\TOVRA.FDB",
                                        "Restore concluído: C:\\Dados\\TovraAuxiliar.FDB", Separador}));
    EXPECT_NE(pagina.Saida.find("gbak bridge: -par"), std::string::npos) << pagina.Saida;  // Firebird 5's command line

    for (const std::string banco : {"TOVRA", "TovraAuxiliar"}) {
        SCOPED_TRACE(banco);
        EXPECT_EQ(Consultar(banco + ".FDB", "select mon$ods_major from mon$database"), "13");
        EXPECT_EQ(Consultar(banco + ".FDB", "select cast(list(NOME, ',') as varchar(100)) from (select NOME from CLIENTE order by ID)"),
                  "Ana,Bruno,Caio");
        const std::string antigoNome = Antigo(banco);
        ASSERT_FALSE(antigoNome.empty()) << "the old file is kept under its stamped name";
        EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\" + antigoNome), originais[banco + ".FDB"]);
    }
    EXPECT_EQ(Bancos().size(), 4u);
    EXPECT_EQ(migracao.Estado().Situacao(TEtapaEnum::Restore), TSituacaoEtapa::Concluida);
}

// A restore resumed after a crash keeps each database that the journal records as restored from
// the same backup and that is at its path: a sale made in it since is not lost. Once the trigger
// ended the migration, a restore begins anew.
TEST_F(EtapaRestore, AResumedRestoreKeepsWhatTheInterruptedOneAlreadyPutInPlace) {
    Restaurar();
    const auto vender = [] {
        fb::Connection conexao;
        conexao.OpenDatabase("localhost", "3050", "C:\\Dados\\TOVRA.FDB", "SYSDBA", kFirebirdPassword);
        conexao.ExecuteSql("insert into CLIENTE values (4, 'Venda')");
    };
    vender();
    ini.WriteString("Migracao", "Restaurado_TovraAuxiliar", "");  // its restore was cut off
    std::this_thread::sleep_for(std::chrono::seconds(1));  // a new stamp for the files moved aside

    PaginaMemoria retomada;
    Restaurar(retomada);
    EXPECT_TRUE(Contem(retomada.Eventos, "Banco já restaurado nesta migração: Tovra (C:\\Dados\\TOVRA.FDB, do backup " +
                                             backups[0].ArquivoFBK + "); mantido como está."));
    EXPECT_TRUE(Contem(retomada.Eventos, "Restaurando: TovraAuxiliar"));
    EXPECT_FALSE(Contem(retomada.Eventos, "Restaurando: Tovra"));
    EXPECT_EQ(Consultar("TOVRA.FDB", "select count(*) from CLIENTE"), "4");
    EXPECT_EQ(Consultar("TovraAuxiliar.FDB", "select count(*) from CLIENTE"), "3");
    const TDiarioMigracao diario(ini);
    EXPECT_EQ(diario.Marco(TPasso::Restore), TMarco::Concluida);
    EXPECT_EQ(diario.Restaurado("TovraAuxiliar"), backups[1].ArquivoFBK);

    TDiarioMigracao(ini).Concluir(TPasso::Trigger, Now());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    PaginaMemoria nova;
    Restaurar(nova);
    EXPECT_TRUE(Contem(nova.Eventos, "Restaurando: Tovra"));
    EXPECT_EQ(Consultar("TOVRA.FDB", "select count(*) from CLIENTE"), "3");
    EXPECT_EQ(diario.Marco(TPasso::Trigger), TMarco::Nenhum);
}

TEST_F(EtapaRestore, WithFirebird3InstalledNothingIsTouched) {
    InstanciaPadrao(Firebird3);
    const std::string mensagem =
        "A versão atual do Firebird é incompatível.\r\nO Restore obrigatoriamente deve ser executado na versão 5+ do Firebird";
    try {
        Restaurar();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), mensagem);
    }
    EXPECT_EQ(pagina.Eventos, (std::vector<std::string>{mensagem, "[Finalizar com erro]"}));
    EXPECT_EQ(Bancos(), (std::vector<std::string>{"TOVRA.FDB", "TovraAuxiliar.FDB"}));
    for (const auto& [banco, bytes] : originais) EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\" + banco), bytes) << banco;
}

// A second run with the backup step off: the backups that the settings file records.
TEST_F(EtapaRestore, WithTheBackupStepOffTheSettingsFileGivesTheBackups) {
    const TListaBackups desteRun = backups;
    backups.clear();
    Restaurar(false);
    const std::vector<std::string>& eventos = pagina.Eventos;
    ASSERT_GE(eventos.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(eventos.begin(), eventos.begin() + 7),
              (std::vector<std::string>{"[Iniciar]",
                                        "AVISO: Etapa de backup foi pulada. Carregando arquivos .fbk salvos do INI...",
                                        "Arquivo backup carregado do INI: Tovra -> " + desteRun[0].ArquivoFBK,
                                        "Será restaurado para: C:\\Dados\\TOVRA.fdb",
                                        "Arquivo backup carregado do INI: TovraAuxiliar -> " + desteRun[1].ArquivoFBK,
                                        "Será restaurado para: C:\\Dados\\TovraAuxiliar.fdb", "Restaurando: Tovra"}));
    EXPECT_TRUE(Contem(eventos, "Restore concluído: C:\\Dados\\TovraAuxiliar.fdb"));
    EXPECT_EQ(pagina.Eventos.back(), Separador);
    EXPECT_EQ(Consultar("TovraAuxiliar.FDB", "select mon$ods_major from mon$database"), "13");
}

TEST_F(EtapaRestore, NoBackupsToRestoreEndTheStep) {
    struct Caso {
        const char* nome;
        bool backupHabilitado;
        std::string ini;
        std::vector<std::string> eventos;
        std::string mensagem;
    };
    const Caso casos[] = {
        {"no key in the settings file", false, "[Backups]\r\nUltimoBackup=01/01/2025 08:00:00\r\n",
         {"[Iniciar]", "AVISO: Etapa de backup foi pulada. Carregando arquivos .fbk salvos do INI...",
          "ERRO: Nenhum arquivo de backup encontrado no INI.", "[Finalizar com erro]"},
         "Nenhum arquivo de backup salvo no INI. Execute a etapa de Backup primeiro."},
        {"no database", true, "",
         {"[Iniciar]", "ERRO: Lista de backups vazia. Não há arquivos para restaurar.", "[Finalizar com erro]"},
         "Lista de backups vazia. Verifique se os backups foram realizados ou se estão salvos corretamente."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::ofstream(win::ToHostPath(ini.FileName()), std::ios::binary) << caso.ini;
        PaginaMemoria paginaDoCaso;
        TMigracao semBancos;
        semBancos.Estado().Navegacao.SetEtapaHabilitada(TEtapaEnum::Backup, caso.backupHabilitado);
        try {
            etapa.Efetuar(semBancos, paginaDoCaso);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), caso.mensagem);
        }
        EXPECT_EQ(paginaDoCaso.Eventos, caso.eventos);
    }
    EXPECT_EQ(Bancos(), (std::vector<std::string>{"TOVRA.FDB", "TovraAuxiliar.FDB"}));
}

// A backup deleted before the restore, of this run (backup step on) or of the settings file (off):
// the step stops before touching any database; the two lines of explanation only when it was off.
TEST_F(EtapaRestore, ADeletedBackupFileIsExplained) {
    for (const bool backupHabilitado : {true, false}) {
        SCOPED_TRACE(backupHabilitado ? "this run's backup" : "the settings file's backup");
        SetUp();
        pagina = PaginaMemoria();
        fs::remove(win::ToHostPath(backups[0].ArquivoFBK));
        Restaurar(backupHabilitado);
        const std::string arquivo = backups[0].ArquivoFBK;
        const std::string mensagem = "Arquivo de backup não encontrado: " + arquivo;
        std::vector<std::string> esperados = {"ERRO: Arquivo de backup não encontrado: " + arquivo};
        if (!backupHabilitado) {
            esperados.insert(esperados.end(), {"Possível causa: Etapa de backup foi pulada e arquivo não foi encontrado.",
                                               "Verifique se os arquivos .fbk existem no local especificado."});
        }
        esperados.insert(esperados.end(), {"[Finalizar com erro]", "Erro ao realizar restore: " + mensagem,
                                           "[Abortar] Erro ao realizar restore: \r\n\r\n" + mensagem});
        const std::vector<std::string>& eventos = pagina.Eventos;
        ASSERT_GE(eventos.size(), esperados.size());
        EXPECT_EQ(std::vector<std::string>(eventos.end() - static_cast<std::ptrdiff_t>(esperados.size()), eventos.end()),
                  esperados);
        EXPECT_EQ(Bancos(), (std::vector<std::string>{"TOVRA.FDB", "TovraAuxiliar.FDB"}));
        EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB"), originais["TOVRA.FDB"]);
    }
}

// A failing database stays as it was: the new one is built beside it, and what gbak left there is
// deleted. The databases before it stay restored; those after it are not touched.
TEST_F(EtapaRestore, AFailedRestorePutsTheDatabaseBack) {
    struct Caso {
        const char* nome;
        std::size_t falha;  // the database that fails
        std::string mensagem;  // the start of the failure's message
    };
    const Caso casos[] = {
        {"a backup cut to half its size", 0, "Ocorreu um erro. Restore NÃO REALIZADO.\r\nMensagem: Processo retornou erro: "},
        {"one row more in the recorded counts", 1,
         "Verificação do restore falhou: a tabela CLIENTE tem 3 registros no banco restaurado e 4 no backup."},
        {"a table the database does not have", 1,
         "Verificação do restore falhou: a tabela SUMIDA não existe no banco restaurado (7 registros no backup)."},
        {"a new server that does not start", 0, "O banco restaurado não pôde ser aberto no novo servidor: "},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        SetUp();
        const std::string fbk = backups[caso.falha].ArquivoFBK;
        const bool semServidor = std::string(caso.nome).ends_with("does not start");
        if (semServidor) {
            win::SetHostPort(3050, FreeLocalPort());  // nothing listens there
        } else if (caso.falha == 0) {
            fs::resize_file(win::ToHostPath(fbk), fs::file_size(win::ToHostPath(fbk)) / 2);
            // proven as cut: gbak is what finds it
            SalvarContagem(fbk, *CarregarContagem(fbk), win::FileSha256(fbk));
        } else {
            TContagemRegistros contagem = *CarregarContagem(fbk);
            if (std::string(caso.nome).starts_with("one row")) {
                const auto cliente = std::find_if(contagem.begin(), contagem.end(),
                                                  [](const TRegistrosTabela& ATabela) { return ATabela.Tabela == "CLIENTE"; });
                ASSERT_NE(cliente, contagem.end());
                ++cliente->Registros;
            } else {
                contagem.push_back({"SUMIDA", 7});
            }
            SalvarContagem(fbk, contagem, win::FileSha256(fbk));
        }
        PaginaMemoria paginaDoCaso;
        Restaurar(paginaDoCaso);
        win::SetHostPort(3050, novo->Port());

        const std::string banco = caso.falha == 0 ? "TOVRA.FDB" : "TovraAuxiliar.FDB";
        const std::string caminho = "C:\\Dados\\" + banco;
        const std::vector<std::string>& eventos = paginaDoCaso.Eventos;
        ASSERT_GE(eventos.size(), 4u);
        const std::string abortar = eventos.back();
        EXPECT_TRUE(abortar.starts_with("[Abortar] Erro ao realizar restore: \r\n\r\n" + caso.mensagem))
            << abortar << "\n" << paginaDoCaso.Saida;
        EXPECT_EQ(eventos[eventos.size() - 4], "Arquivo incompleto do restore apagado: " + caminho + ".restaurando");
        EXPECT_EQ(eventos[eventos.size() - 3], "[Finalizar com erro]");

        EXPECT_EQ(win::ReadAllBytes(caminho), originais[banco]) << "the old file never left, byte for byte";
        EXPECT_TRUE(Antigo(caso.falha == 0 ? "TOVRA" : "TovraAuxiliar").empty());
        if (caso.falha == 0) {
            EXPECT_EQ(Bancos(), (std::vector<std::string>{"TOVRA.FDB", "TovraAuxiliar.FDB"}));
        } else {
            EXPECT_EQ(Consultar("TOVRA.FDB", "select mon$ods_major from mon$database"), "13");
            EXPECT_FALSE(Antigo("TOVRA").empty());
            EXPECT_EQ(Bancos().size(), 3u);
        }
    }
}

// A backup whose bytes are not proven is refused before anything moves: its counts file missing
// or empty, or twelve bytes of a name changed inside it (same size).
TEST_F(EtapaRestore, ABackupWhoseBytesAreNotProvenIsRefused) {
    struct Caso {
        const char* nome;
        std::function<void(const std::string& AFbk)> alterar;
        std::string mensagem;  // its start, after the backup's name
    };
    const Caso casos[] = {
        {"no counts file", [](const std::string& AFbk) { win::DeleteFile(ArquivoContagem(AFbk)); },
         " não tem o arquivo de contagem de registros "},
        {"an empty counts file", [](const std::string& AFbk) { win::WriteAllBytes(ArquivoContagem(AFbk), ""); },
         " não registra o tamanho e o SHA-256 do backup"},
        {"a name changed inside",
         [](const std::string& AFbk) {
             std::string bytes = win::ReadAllBytes(AFbk);
             const std::size_t nome = bytes.find("Bruno");
             ASSERT_NE(nome, std::string::npos);
             bytes.replace(nome, 5, "Bruna");
             win::WriteAllBytes(AFbk, bytes);
         },
         " foi alterado depois de feito: tem "},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        SetUp();
        pagina = PaginaMemoria();
        const std::string fbk = backups[0].ArquivoFBK;
        caso.alterar(fbk);
        Restaurar();
        const std::string abortar = pagina.Eventos.back();
        EXPECT_TRUE(abortar.starts_with("[Abortar] Erro ao realizar restore: \r\n\r\n")) << abortar;
        EXPECT_NE(abortar.find(caso.mensagem), std::string::npos) << abortar;
        EXPECT_NE(abortar.find(caso.nome == std::string("a name changed inside") ? fbk : ArquivoContagem(fbk)),
                  std::string::npos)
            << abortar;
        EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB"), originais["TOVRA.FDB"]);
        EXPECT_EQ(Bancos(), (std::vector<std::string>{"TOVRA.FDB", "TovraAuxiliar.FDB"}));
    }
}

// The restore page: the trigger follows a good restore in the same pane, and its failure (here
// no database to give it) leaves the page as its own error, never as a failed restore.
TEST_F(EtapaRestore, AFailingTriggerAfterAGoodRestoreIsNotARestoreFailure) {
    const TEtapaTrigger trigger{servico, ini};
    migracao.Estado().Navegacao.SetEtapaHabilitada(TEtapaEnum::Backup, true);
    try {
        EfetuarRestoreETrigger(etapa, trigger, migracao, pagina);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Nenhuma conexão com o banco de dados encontrada.");
    }

    const std::vector<std::string>& eventos = pagina.Eventos;
    const auto resumo = std::find(eventos.begin(), eventos.end(), "[Resumo]");
    ASSERT_NE(resumo, eventos.end()) << pagina.Saida;
    EXPECT_EQ(std::vector<std::string>(eventos.end() - 2, eventos.end()),
              (std::vector<std::string>{"ERRO: Nenhuma conexão com o banco de dados encontrada.", "[Finalizar com erro]"}));
    for (const std::string& evento : eventos) {
        EXPECT_FALSE(evento.starts_with("Erro ao realizar restore")) << evento;
        EXPECT_FALSE(evento.starts_with("[Abortar]")) << evento;
    }
    EXPECT_NE(pagina.Saida.find("Verificando status do serviço Firebird..."), std::string::npos) << pagina.Saida;
    EXPECT_EQ(migracao.Estado().Situacao(TEtapaEnum::Restore), TSituacaoEtapa::Concluida);
    EXPECT_EQ(Consultar("TOVRA.FDB", "select mon$ods_major from mon$database"), "13");
}

// At every instant before the swap the path holds the old database whole: while gbak builds the
// new one, and once it is verified. A new file that cannot be moved into place (held by another
// process) puts the old one back, and what cannot be deleted is named.
TEST_F(EtapaRestore, ThePathHoldsTheOldDatabaseUntilTheNewOneIsVerified) {
    const std::string tovra = "C:\\Dados\\TOVRA.FDB";
    const std::string construido = ArquivoRestaurando(tovra);
    std::vector<std::string> instantes;
    const auto observar = [&](const char* AInstante) {
        instantes.push_back(AInstante);
        EXPECT_EQ(win::ReadAllBytes(tovra), originais["TOVRA.FDB"]) << AInstante;
    };
    pagina.AoReceberSaida = [&] { observar("gbak running"); };
    std::optional<ArquivoPreso> preso;
    pagina.AoRegistrar = [&](const std::string& ALinha) {
        if (!ALinha.starts_with("Verificação: ") || preso) return;
        observar("verified");
        EXPECT_TRUE(win::FileExists(construido));
        preso.emplace(win::ToHostPath(construido));
    };
    Restaurar();
    preso.reset();
    EXPECT_EQ(instantes, (std::vector<std::string>{"gbak running", "verified"}));

    const std::vector<std::string>& eventos = pagina.Eventos;
    ASSERT_GE(eventos.size(), 5u);
    EXPECT_TRUE(eventos[eventos.size() - 5].starts_with("Arquivo original devolvido para " + tovra + " (estava em "))
        << eventos[eventos.size() - 5];
    EXPECT_TRUE(eventos[eventos.size() - 4].starts_with("ERRO: não foi possível apagar o arquivo incompleto do restore " +
                                                          construido + ": "))
        << eventos[eventos.size() - 4];
    EXPECT_TRUE(eventos.back().starts_with("[Abortar] Erro ao realizar restore: ")) << eventos.back();
    EXPECT_EQ(win::ReadAllBytes(tovra), originais["TOVRA.FDB"]) << "the old file is back, byte for byte";
    EXPECT_TRUE(Antigo("TOVRA").empty());
}

// What a restore killed before its swap left beside the database is deleted before gbak starts.
TEST_F(EtapaRestore, ALeftoverOfAnInterruptedRestoreIsDeletedFirst) {
    const std::string deixado = ArquivoRestaurando("C:\\Dados\\TOVRA.FDB");
    win::WriteAllBytes(deixado, "metade de um banco");
    Restaurar();
    EXPECT_TRUE(Contem(pagina.Eventos, "Arquivo deixado por um restore interrompido apagado: " + deixado));
    EXPECT_EQ(migracao.Estado().Situacao(TEtapaEnum::Restore), TSituacaoEtapa::Concluida);
    EXPECT_FALSE(win::FileExists(deixado));
    EXPECT_EQ(Consultar("TOVRA.FDB", "select mon$ods_major from mon$database"), "13");
}

}  // namespace
