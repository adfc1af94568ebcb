// The gbak runner against the real thing: a private Firebird 3.0 server, the real gbak of
// Firebird 3.0 behind the machine's Firebird_3_0\gbak.exe, and Firebird 4.0's gbak (playing
// Firebird 5) behind Firebird_5_0\gbak.exe.

#include "migrator/services/Tovra.Gbak.Service.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "support/Firebird.h"
#include "support/TextosEsperados.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;


// One call of the runner's callback: the piece of text and whether it was sent as an error.
struct Chamada {
    std::string texto;
    bool erro;
};

// One Firebird server and one model database serve the whole suite. Each test gets its own prefix
// holding a copy of the model, so what one test writes or breaks cannot reach the next.
class GbakIntegration : public ::testing::Test {
protected:
    // Builds the model once: 20 tables of 200 rows each, so a backup has real data to write. set
    // term ^ lets the execute block keep its own semicolons, and each table is committed before
    // the block fills it.
    static void SetUpTestSuite() {
        FServer = new FirebirdServer;
        FModelo = FServer->DataDir() / "modelo.fdb";
        std::string sql = "set term ^ ;\n";
        for (int tabela = 1; tabela <= 20; ++tabela) {
            const std::string nome = "PRODUTO" + std::to_string(tabela);
            sql += "create table " + nome + " (id integer not null primary key, descricao varchar(60), preco numeric(15,2))^\n"
                   "commit^\n"
                   "execute block as declare i integer = 0; begin while (i < 200) do begin insert into " + nome +
                   " values (:i, 'Item ' || :i, :i * 1.5); i = i + 1; end end^\n";
        }
        sql += "set term ; ^\n";
        FServer->CreateDatabase(FModelo, sql);
    }
    static void TearDownTestSuite() {
        delete FServer;
        FServer = nullptr;
    }

    // FPrefixo is an optional so the prefix can be built here, from a server that exists only
    // after SetUpTestSuite.
    void SetUp() override {
        FPrefixo.emplace(*FServer);
        fs::create_directories(FPrefixo->OnDriveC("Tovra Sistemas"));
        fs::copy_file(FModelo, FPrefixo->OnDriveC("Tovra Sistemas/TOVRA.FDB"));
    }

    TGBakCallback Registrar() {
        return [this](const std::string& texto, bool erro) { FChamadas.push_back({texto, erro}); };
    }
    // Joins every piece, error lines included, so the result can be compared with a direct run of
    // the tool.
    std::string Saida() const {
        std::string texto;
        for (const Chamada& c : FChamadas) texto += c.texto;
        return texto;
    }

    static FirebirdServer* FServer;
    static fs::path FModelo;
    std::optional<FirebirdPrefix> FPrefixo;
    std::vector<Chamada> FChamadas;
};

FirebirdServer* GbakIntegration::FServer = nullptr;
fs::path GbakIntegration::FModelo;

// The paths as the runner sees them; OnDriveC gives the host paths of the same files.
const char* const kBanco = "C:\\Tovra Sistemas\\TOVRA.FDB";
const char* const kBackup = "C:\\Tovra Sistemas\\TOVRA_20251006_143005.fbk";

TEST_F(GbakIntegration, BackupStreamsWhatGbakPrints) {
    TGBakService().Backup(kBanco, kBackup, Registrar());
    const fs::path fbk = FPrefixo->OnDriveC("Tovra Sistemas/TOVRA_20251006_143005.fbk");
    ASSERT_TRUE(fs::exists(fbk));
    EXPECT_GT(fs::file_size(fbk), 10000u);
    // A backup that succeeds sends nothing flagged as an error.
    for (const Chamada& c : FChamadas) EXPECT_FALSE(c.erro);
    EXPECT_NE(Saida().find("writing table PRODUTO20"), std::string::npos) << Saida();
    EXPECT_NE(Saida().find("200 records written"), std::string::npos);

    // The same command run directly prints exactly what reached the callback.
    fs::remove(fbk);
    // The switches the runner builds for a Firebird 3 gbak, without -par. 2>&1 merges gbak's error
    // stream, so the comparison covers both streams.
    const ShellResult direto = RunShell(ShellQuote(FPrefixo->Gbak3().string()) +
                                        " -b -t -v -g -l -user SYSDBA -password ravenpost " + ShellQuote(kBanco) + " " +
                                        ShellQuote(kBackup) + " 2>&1");
    EXPECT_EQ(direto.exitCode, 0);
    // Equality shows the pieces join to the tool's output with nothing added, dropped or
    // reordered.
    EXPECT_EQ(Saida(), direto.out);
}

// gbak's own end of a backup passes the runner's check, with and without its verbose output.
TEST_F(GbakIntegration, ARealBackupPassesTheCompletionCheck) {
    for (const bool verbose : {true, false}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        // Each round starts with no recorded calls and no backup file, so its checks see only that
        // round.
        FChamadas.clear();
        const fs::path fbk = FPrefixo->OnDriveC("Tovra Sistemas/TOVRA_20251006_143005.fbk");
        fs::remove(fbk);
        TGBakService servico;
        servico.SetVerbose(verbose);
        servico.Backup(kBanco, kBackup, Registrar());
        ASSERT_TRUE(fs::exists(fbk));
        if (verbose) {
            // The completion line names the size of the file actually written.
            EXPECT_NE(Saida().find("gbak:closing file, committing, and finishing. " + std::to_string(fs::file_size(fbk)) +
                                   " bytes written"),
                      std::string::npos)
                << Saida();
        } else {
            // Without -v the callback is never called.
            EXPECT_EQ(Saida(), "");
        }
    }
}

// A backup that fails once gbak has started (here the window's callback fails while gbak writes
// the data) ends gbak and leaves no partial file behind.
TEST_F(GbakIntegration, ABackupThatFailsAfterGbakStartedLeavesNoFile) {
    // The marker may arrive split across two pieces, so the text seen so far is searched rather
    // than each piece.
    std::string vista;
    // Only the first match throws. The separator and error line sent afterwards go through this
    // same callback and must not raise again.
    bool fechada = false;
    try {
        TGBakService().Backup(kBanco, kBackup, [&](const std::string& texto, bool) {
            vista += texto;
            if (!fechada && vista.find("writing data for table PRODUTO5") != std::string::npos) {
                fechada = true;
                throw Exception("janela fechada");
            }
        });
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: janela fechada");
    }
    EXPECT_FALSE(fs::exists(FPrefixo->OnDriveC("Tovra Sistemas/TOVRA_20251006_143005.fbk")));
}

TEST_F(GbakIntegration, RestoreThroughTheFirebird5FolderMakesAnOds13Database) {
    TGBakService().Backup(kBanco, kBackup);
    // From here the Firebird_5_0 folder holds the gbak that plays Firebird 5, so the restore runs
    // through it.
    FPrefixo->InstallFirebird5(true);
    TGBakService().Restore("C:\\Tovra Sistemas\\NOVO.FDB", kBackup, Registrar());
    EXPECT_NE(Saida().find("-par 1"), std::string::npos) << Saida();  // the bridge says it dropped it
    EXPECT_NE(Saida().find("gbak:finishing, closing, and going home"), std::string::npos) << Saida();
    const fs::path novo = FPrefixo->OnDriveC("Tovra Sistemas/NOVO.FDB");
    // fbstat -h from the Firebird 4 tools reads the new database's header. ODS 13 is the on-disk
    // structure of Firebird 4 and later, not the ODS 12 of Firebird 3.
    const std::string cabecalho = CheckShell(ShellQuote((Firebird4Sysroot() / "run").string()) + " fbstat -h " +
                                             ShellQuote(novo.string()));
    EXPECT_NE(cabecalho.find("ODS version\t\t13"), std::string::npos) << cabecalho;
}

TEST_F(GbakIntegration, AFailingBackupReportsGbaksErrorAndTheWrappedMessage) {
    try {
        TGBakService().Backup("C:\\Tovra Sistemas\\NAOEXISTE.FDB", kBackup, Registrar());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // gbak exits with 1 when it cannot open the database, and the runner reports that code.
        EXPECT_EQ(std::string(e.what()), "Ocorreu um erro. Backup NÃO REALIZADO.\r\nMensagem: Processo retornou erro: 1");
    }
    // At least gbak's own error output, then the separator and the final error line.
    ASSERT_GE(FChamadas.size(), 3u);
    EXPECT_NE(Saida().find("gbak: ERROR:"), std::string::npos) << Saida();
    EXPECT_EQ(FChamadas[FChamadas.size() - 2].texto, Separador);
    EXPECT_EQ(FChamadas.back().texto, "Ocorreu um erro. Backup NÃO REALIZADO.");
    EXPECT_TRUE(FChamadas.back().erro);
}

}  // namespace
