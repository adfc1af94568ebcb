// The wizard window's databases and connections on a real Firebird 3.0 server, driven offscreen:
// the connection tests of the definitions file, the point-of-sale box and the path boxes of the
// backup page, and a definitions file that gives no database (tests/gui/fixtures/JanelaComBancos.h).
#include "gui/fixtures/JanelaComBancos.h"
#include "platform/qt/Qt.ModalResult.h"
#include "support/Firebird.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace guitest;
using namespace testing_support;

// With both a Tovra and a "pdv" definition, chkPDV switches the listed connections between the
// Tovra pair and the point-of-sale one. The MSSQL definition never appears.
TEST_F(JanelaComBancos, ThePointOfSaleBoxChoosesTheDatabases) {
    CriarBanco("TOVRA.FDB");
    CriarBanco("Lumbrel/TovraPDV.FDB");
    // "pdv" in lower case is the point-of-sale database; another driver's definition is ignored.
    GravarDefinicoes({{"Tovra", "TOVRA.FDB"}, {"pdv", "Lumbrel\\TovraPDV.FDB"}, {"Relatorios", "TOVRA.FDB", "MSSQL"}});
    AbrirNaPaginaDeBackup();
    struct Caso {
        bool pdv;
        std::vector<std::string> conexoes;
        const char* tovra;
        const char* auxiliar;
        const char* caixaPdv;
    };
    // The cases share one window and run in order: as opened, checked, then unchecked again. The
    // third repeats the first, which shows the toggle returns to the original list.
    const Caso casos[] = {
        {false,
         {"Tovra=C:\\Tovra Sistemas\\TOVRA.FDB", "TovraAuxiliar=C:\\Tovra Sistemas\\TovraAuxiliar.fdb"},
         "C:\\Tovra Sistemas\\TOVRA.FDB", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"},
        // checked: the upper boxes keep what they showed
        {true, {"pdv=C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"}, "C:\\Tovra Sistemas\\TOVRA.FDB",
         "C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"},
        {false,
         {"Tovra=C:\\Tovra Sistemas\\TOVRA.FDB", "TovraAuxiliar=C:\\Tovra Sistemas\\TovraAuxiliar.fdb"},
         "C:\\Tovra Sistemas\\TOVRA.FDB", "C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"},
    };
    bool primeiro = true;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.pdv ? "point of sale" : "Tovra");
        // The first case checks the window as it opened, so no click is made.
        if (!primeiro) Clicar("chkPDV");
        primeiro = false;
        EXPECT_EQ(NomesDasConexoes(), caso.conexoes);
        EXPECT_EQ(Texto("edtBancoTovra"), caso.tovra);
        EXPECT_EQ(Texto("edtBancoAuxiliar"), caso.auxiliar);
        EXPECT_EQ(Texto("edtBancoPDV"), caso.caixaPdv);
        // Host and port come from the definitions file and point at the suite's server.
        EXPECT_EQ(Acesso().Conexoes().front()->Host(), "127.0.0.1");
        EXPECT_EQ(Acesso().Conexoes().front()->Porta(), std::to_string(servidor->Port()));
        // Switching writes nothing to the pane and sets no error.
        EXPECT_TRUE(Pane().empty());
        EXPECT_FALSE(Acesso().HasError());
    }
}

TEST_F(JanelaComBancos, ADefinitionWhoseServerDoesNotAnswerIsLeftOut) {
    CriarBanco("TOVRA.FDB");
    CriarBanco("Lumbrel/TovraPDV.FDB");
    // Tovra's port has no server, so its connection test fails while Loja's still succeeds.
    GravarDefinicoes({{"Tovra", "TOVRA.FDB", "FB", FreeLocalPort()}, {"Loja", "Lumbrel\\TovraPDV.FDB"}});
    AbrirNaPaginaDeBackup();
    EXPECT_EQ(NomesDasConexoes(), std::vector<std::string>{"Loja=C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB"});
    const std::vector<std::string> pane = Pane();
    ASSERT_FALSE(pane.empty());
    // The pane's first line carries the connection's name and the Firebird client's message.
    EXPECT_EQ(pane[0], "Falha ao testar conexão \"Tovra\": Unable to complete network request to host \"127.0.0.1\".");
    EXPECT_TRUE(Acesso().HasError());
    // A failed test blocks "Próximo" but leaves the backup button enabled.
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnBackup"));
    EXPECT_EQ(Texto("edtBancoTovra"), "C:\\Tovra Sistemas\\TOVRA.FDB");  // the design text
    EXPECT_TRUE(Contem(Ler(ArquivoLog()), " - INFO: Falha ao testar conexão \"Tovra\": Unable to complete network request"));
}

TEST_F(JanelaComBancos, AccentsAndBlanksInThePathAndADefinitionWithoutDatabase) {
    fs::create_directories(PastaSistemas() / "Lumbrel" / "Lojão Centro");
    CriarBanco("Lumbrel/Lojão Centro/TovraPDV.FDB");
    // Tovra is given an empty database path; the point-of-sale definition is named "PDV" in upper
    // case here, and chkPDV still picks it.
    GravarDefinicoes({{"Tovra", ""}, {"PDV", "Lumbrel\\Lojão Centro\\TovraPDV.FDB"}});
    AbrirNaPaginaDeBackup();
    // Tovra has no database: its test fails with a clear line and leaves it out.
    ASSERT_FALSE(Pane().empty());
    EXPECT_TRUE(Pane()[0].starts_with("Falha ao testar conexão \"Tovra\": ")) << Pane()[0];
    EXPECT_TRUE(NomesDasConexoes().empty());

    // Checking the box leaves only the PDV connection, with its accented, space-containing path
    // kept whole.
    Clicar("chkPDV");
    const std::string banco = "C:\\Tovra Sistemas\\Lumbrel\\Lojão Centro\\TovraPDV.FDB";
    EXPECT_EQ(NomesDasConexoes(), std::vector<std::string>{"PDV=" + banco});
    EXPECT_EQ(Texto("edtBancoPDV"), banco);
    Clicar("btnBackup");
    const std::vector<std::string> fbk = ArquivosFbk();
    ASSERT_EQ(fbk.size(), 1u);
    // The backup file sits beside its database, named after the database file plus "_" and 8
    // digits, "_" and 6 digits, then ".fbk".
    EXPECT_TRUE(std::regex_match(fbk[0], std::regex(R"(C:\\Tovra Sistemas\\Lumbrel\\Lojão Centro\\TovraPDV_\d{8}_\d{6}\.fbk)")))
        << fbk[0];
    EXPECT_TRUE(SecaoBackups().starts_with("[Backups]\r\nBackupFile_PDV=" + fbk[0] + "\r\n"));
    // at() throws if the pane is shorter than three lines, so that case fails the test instead of
    // reading past the end.
    EXPECT_EQ(Pane().at(2), "Backup concluído: " + fbk[0]);
}

// None of these cases leaves a connection. Only the malformed file writes a pane line and sets the
// error, and "Iniciar Backup" then shows exactly one box and changes nothing else.
TEST_F(JanelaComBancos, NoDatabasesToBackUp) {
    struct Caso {
        const char* nome;
        const char* definicoes;  // nullptr: no file
        const char* linha;       // the pane's first line, nullptr: none
    };
    const Caso casos[] = {
        {"no definitions file", nullptr, nullptr},
        {"an empty definitions file", "", nullptr},
        {"a malformed definitions file", "[Tovra]\r\nDriverID=FB\r\nServer\r\n",
         "Falha ao carregar as definições de conexão: Error in the connection definitions file "
         "\"C:\\Tovra Sistemas\\FDConnectionDefs.ini\", line 3: expected key=value, found: Server"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        vcl::ClearNextAnswers();
        // Removed before each case so the previous case's file cannot carry over; removing a
        // missing file does not throw.
        fs::remove(PastaSistemas() / "FDConnectionDefs.ini");
        if (caso.definicoes != nullptr) std::ofstream(PastaSistemas() / "FDConnectionDefs.ini") << caso.definicoes;
        AbrirNaPaginaDeBackup();
        EXPECT_TRUE(Acesso().Conexoes().empty());
        const std::vector<std::string> pane = Pane();
        // Wrapped in optionals so an empty pane matches a case with no expected line, and a
        // mismatch prints both sides.
        const std::optional<std::string> primeira = pane.empty() ? std::nullopt : std::optional(pane[0]);
        EXPECT_EQ(primeira, caso.linha == nullptr ? std::nullopt : std::optional<std::string>(caso.linha));
        EXPECT_EQ(Acesso().HasError(), caso.linha != nullptr);
        vcl::SetNextAnswer(vcl::mrOk);
        Clicar("btnBackup");
        ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
        EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem, "Nenhuma conexão com banco de dados encontrada.");
        // The pane is unchanged by the click.
        EXPECT_EQ(Pane(), pane);  // nothing else happens
        EXPECT_TRUE(form->Enabled());
    }
}

}  // namespace
