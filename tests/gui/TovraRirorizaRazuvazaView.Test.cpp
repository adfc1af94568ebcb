// The wizard window, driven offscreen: navigation, side menu, busy state, run log, closing.
// The window writes RirorizaRazuvaza.log and reads RirorizaRazuvaza.ini beside the running
// program (this test's folder); CTest runs these tests one at a time (resource lock
// "RirorizaRazuvaza.files"), and each test starts and ends without those files.
#include "framework/Padrao.Log.h"
#include "framework/Padrao.Utils.h"
#include "gui/fixtures/WindowTest.h"
#include "migrator/window/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.Cursor.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/qt/Qt.Text.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "support/FormRirorizaRazuvazaAccess.h"
#include "support/ScratchPrefix.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef RR_PROJECT_VERSION
#error "RR_PROJECT_VERSION must name the project version"
#endif

namespace {

namespace fs = std::filesystem;

// Drives the migration wizard window offscreen through the WindowTest fixture. Each test clicks
// named widgets and then checks the current page, the single visible tab, button states, focus,
// the side menu colours and the log file beside the program. The Janela fixture opens the window
// in SetUp and adds helpers that read the page, the visible tabs and the menu colours from a
// screenshot, write a settings file that records backups, and switch steps off through the
// configuration page. Message boxes are answered from a queue filled with SetNextAnswer and read
// back with AnsweredBoxes, so an unexpected box closes without waiting. Step state and the busy
// state are reached through Acesso().
const QColor Navy(0, 0, 128);
const QColor HotLight(0, 102, 204);
const QColor Highlight(0, 120, 215);
const QColor Cinza(128, 128, 128);

// The closing confirmation compared in ClosingAsksOnlyDuringTheServerSteps; its \r\n pairs must
// match the box text exactly.
const std::string Pergunta = "A migração não foi finalizada por completo.\r\n\r\nDeseja realmente sair?";

// A log writer that keeps its entries.
class TLogMemoria : public TLog {
public:
    // Joins type and text with ": " so tests can compare entries such as "INFO: só no log" with no
    // timestamp and no file involved.
    void Gravar(const std::string& ATipo, const std::string& ATexto) override { Entradas.push_back(ATipo + ": " + ATexto); }
    std::vector<std::string> Entradas;
};

// Every test starts with a shown window; tests that need another start reset or replace form
// themselves.
class Janela : public guitest::WindowTest {
protected:
    // The base SetUp runs before the window opens, so the window starts from whatever files the
    // base fixture leaves.
    void SetUp() override {
        WindowTest::SetUp();
        AbrirJanela();
    }

    void TearDown() override {
        WindowTest::TearDown();
        // The backup file lives in the temporary folder, not beside the program, so it is removed
        // here, and only when GravarIniComBackup set its path.
        if (!backup.empty()) fs::remove(backup);
    }

    // Gives the object name of the current page, such as "tsBackup", not its tab caption, which
    // can differ ("Configurações" for tsConfig).
    std::string PaginaAtual() { return W<QTabWidget>("PageControl1")->currentWidget()->objectName().toStdString(); }

    // The wizard shows one tab at a time, so tests expect a single caption here.
    std::vector<std::string> AbasVisiveis() {
        const QTabWidget* abas = W<QTabWidget>("PageControl1");
        std::vector<std::string> visiveis;
        for (int i = 0; i < abas->count(); ++i)
            if (abas->isTabVisible(i)) visiveis.push_back(vcl::FromQString(abas->tabText(i)));
        return visiveis;
    }

    // The colour of each step panel, read from a screenshot of the side menu.
    std::vector<QColor> CoresDoMenu() {
        const QImage imagem = W("pnlMenuLateral")->grab().toImage();
        std::vector<QColor> cores;
        // The six step panels are 48 pixels tall and stacked from the menu's top (pnlRestore at y
        // 192 in the layout test), so panel n is sampled at (3, n*48+3); for n = 4 that is y 195,
        // just inside pnlRestore.
        for (int codigo = 0; codigo < 6; ++codigo) cores.push_back(imagem.pixelColor(3, codigo * 48 + 3));
        return cores;
    }

    // A settings file that records one existing backup file and one that is gone.
    void GravarIniComBackup() {
        // The process id in the name keeps two test processes from sharing one file.
        backup = fs::temp_directory_path() / ("TOVRA_20251006_143005-" + std::to_string(QCoreApplication::applicationPid()) + ".fbk");
        // The content does not matter; the file only has to exist.
        std::ofstream(backup) << "fbk";
        // Binary mode keeps the \r\n line ends as written. One entry points at the existing
        // temporary file and the other at a path that does not exist, so the listing test can
        // check that only existing files appear.
        std::ofstream(ArquivoIni(), std::ios::binary)
            << "[Backups]\r\nBackupFile_Tovra=" << win::ToWindowsPath(backup)
            << "\r\nBackupFile_PDV=C:\\Nada\\PDV_20251006_143005.fbk\r\nUltimoBackup=06/10/2025 14:30:05\r\n";
    }

    // Switches the named steps off on the configuration page and returns to the introduction.
    void DesligarEtapas(const std::vector<const char*>& ACaixas) {
        // chkBackup stays disabled while no settings file exists, so callers that switch the
        // backup off write the settings file first.
        Clicar("imgConfig");
        for (const char* caixa : ACaixas) Clicar(caixa);
        // Next on the configuration page goes back to the introduction.
        Clicar("btnProximo");
        // An ASSERT here ends only this helper; the calling test goes on with its next line.
        ASSERT_EQ(PaginaAtual(), "tsIntroducao");
    }

    // An empty machine: entering the backup page finds no connection definitions.
    testing_support::ScratchPrefix prefixo;
    // Stays empty unless GravarIniComBackup ran; TearDown relies on that.
    fs::path backup;
};

// ---- Look -----------------------------------------------------------------------------------------

TEST_F(Janela, ComponentsSitWhereDesigned) {
    // 983 is also the width of the header and footer panels checked below.
    EXPECT_EQ(form->size(), QSize(983, 481));
    EXPECT_EQ(form->windowTitle().toStdString(), "Tovra .:. Assistente de migração");
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->font().family().toStdString(), "Segoe UI");
    struct Caso {
        const char* nome;
        QRect geometria;  // an empty size checks the position only
        int tag;
    };
    // Positions are relative to each widget's parent: pnlBoasVindas sits at 0,0 inside the side
    // menu and btnBackup at 10,117 inside its page. The Tag is checked on every row, so a row with
    // 0 asserts an untagged widget.
    const Caso casos[] = {
        {"pnlHeader", {0, 5, 983, 41}, 0},         {"imgHeader", {312, 13, 16, 16}, 0},
        {"pnlMenuLateral", {16, 63, 225, 345}, 0}, {"pnlBoasVindas", {0, 0, 225, 48}, 0},
        {"pnlRestore", {0, 192, 225, 48}, 4},      {"pnlConclusao", {0, 240, 225, 48}, 5},
        {"Image7", {86, 291, 53, 59}, 0},          {"Bevel1", {247, 63, 10, 345}, 0},
        {"PageControl1", {267, 63, 685, 345}, 0},  {"imgConfig", {934, 60, 14, 16}, 0},
        {"pnlFooter", {0, 440, 983, 41}, 0},       {"lblVersao", {21, 14, 0, 0}, 0},
        {"btnAnterior", {709, 8, 80, 25}, 0},      {"btnProximo", {790, 8, 80, 25}, 0},
        {"btnSair", {887, 8, 65, 25}, 0},          {"edtBancoPDV", {160, 65, 497, 24}, 0},
        {"btnBackup", {10, 117, 87, 25}, 0},       {"memLogBackup", {10, 146, 647, 159}, 1},
        {"pnlAguardeBackup", {424, 146, 233, 40}, 0}, {"memLogDesinstalarFirebird", {15, 31, 647, 269}, 2},
        {"pnlAguardeInstalandoFB5", {384, 31, 278, 40}, 0}, {"memLogRestore", {15, 31, 647, 269}, 4},
        {"pnlAguardeRestore", {429, 31, 233, 40}, 0}, {"tsConclusão", {}, 5},
        {"tsConfig", {}, 6},                       {"chkInstalarFB5", {20, 70, 0, 0}, 3},
        {"lblBackupsIni", {28, 113, 0, 0}, 0},     {"btnExecutarTrigger", {20, 162, 127, 25}, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QWidget* widget = W(caso.nome);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->property("Tag").toInt(), caso.tag);
        // A default QRect is null with its corner at (0,0), so rows given {} check only the Tag.
        // {21, 14, 0, 0} is also null, but its corner is not (0,0), so its position is still
        // checked.
        if (caso.geometria.isNull() && caso.geometria.topLeft().isNull()) continue;
        // A positive width checks the full geometry. Otherwise only the position is checked, for
        // labels and check boxes whose size follows their text.
        if (caso.geometria.width() > 0) EXPECT_EQ(widget->geometry(), caso.geometria);
        else EXPECT_EQ(widget->pos(), caso.geometria.topLeft());
    }
    EXPECT_EQ(W<QLabel>("pnlAguardeDesinstalandoFB3")->text().toStdString(), "Aguarde. Desinstalando Firebird 3.0");
    EXPECT_EQ(W<QLabel>("pnlInstalarFB5")->text().toStdString(), "3. Instalar Firebird 5.0");
    // No waiting panel shows while nothing runs.
    for (const char* aguarde : {"pnlAguardeBackup", "pnlAguardeDesinstalandoFB3", "pnlAguardeInstalandoFB5", "pnlAguardeRestore"})
        EXPECT_FALSE(W(aguarde)->isVisible()) << aguarde;
}

// ---- FormShow and the introduction -----------------------------------------------------------------

TEST_F(Janela, OpensOnTheIntroductionWithItsVersion) {
    EXPECT_EQ(PaginaAtual(), "tsIntroducao");
    EXPECT_EQ(AbasVisiveis(), std::vector<std::string>{"Introdução"});
    EXPECT_FALSE(Habilitado("btnAnterior"));
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    // At the start the introduction is the current step and the five others are pending.
    EXPECT_EQ(CoresDoMenu(), (std::vector{Navy, Highlight, Highlight, Highlight, Highlight, Highlight}));
    // The version comes from the build's RR_PROJECT_VERSION through literal concatenation; the
    // #error above stops the build when it is not set.
    EXPECT_EQ(W<QLabel>("lblVersao")->text().toStdString(), "v. " RR_PROJECT_VERSION);
    // The resume pane stays hidden when the settings file records no interrupted run.
    EXPECT_FALSE(W("memRetomada")->isVisible());
}

// A migration that stopped half-way: the start says so in the introduction's pane and the log and
// proposes to resume; "Sim" switches the steps before it off as the configuration page would.
TEST_F(Janela, AnInterruptedMigrationIsReportedAndItsResumeProposed) {
    const std::string instalar = "Instalar Firebird 5.0.3";
    // Both answers run in one test, and each pass builds its own window. The old form is destroyed
    // before the files are removed, so the new window sees only the settings file written below.
    for (const bool aceitar : {true, false}) {
        SCOPED_TRACE(aceitar);
        form.reset();
        RemoverArquivos();
        // Two steps are recorded as "Concluida" and the third only as "Iniciada", so the third
        // step is the one offered for resuming.
        std::ofstream(ArquivoIni(), std::ios::binary)
            << "[Migracao]\r\nBackup=Concluida 06/10/2025 14:30:05\r\nDesinstalarFirebird3=Concluida 06/10/2025 "
               "14:31:00\r\nInstalarFirebird5=Iniciada 06/10/2025 14:32:00\r\n";
        // The resume question comes while the window opens, so its answer is queued before
        // AbrirJanela.
        vcl::ClearNextAnswers();
        vcl::SetNextAnswer(aceitar ? vcl::mrYes : vcl::mrNo);
        AbrirJanela();

        ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
        EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem,
                  "A migração anterior parou antes de terminar.\r\nDeseja retomá-la a partir da etapa \"" + instalar +
                      "\"?\r\nAs etapas anteriores (Backup, Desinstalar Firebird 3.0) serão desmarcadas; você pode "
                      "alterá-las na configuração.");
        std::vector<std::string> linhas = {
            "A etapa \"" + instalar + "\" da execução anterior começou em 06/10/2025 14:32:00 e não terminou.",
            "A migração anterior parou antes de terminar; ela pode ser retomada na etapa \"" + instalar + "\"."};
        // The acceptance line is added only when the operator says yes.
        if (aceitar) linhas.push_back("Retomada aceita: a migração segue a partir da etapa \"" + instalar + "\".");
        EXPECT_EQ(Linhas("memRetomada"), linhas);
        EXPECT_TRUE(W("memRetomada")->isVisible());
        const std::string log = Ler(ArquivoLog());
        // Each pane line also reaches the log file.
        for (const std::string& linha : linhas) EXPECT_NE(log.find(linha), std::string::npos) << linha;
        // Accepting switches the steps before the resume point off; refusing leaves them on.
        EXPECT_EQ(Acesso().EtapaHabilitada(TEtapaEnum::Backup), !aceitar);
        EXPECT_EQ(Acesso().EtapaHabilitada(TEtapaEnum::DesinstalarFirebird3), !aceitar);
        EXPECT_TRUE(Acesso().EtapaHabilitada(TEtapaEnum::InstalarFirebird5));
        // Panel 1 is the backup step: grey when it was switched off, still pending otherwise.
        EXPECT_EQ(CoresDoMenu()[1], aceitar ? Cinza : Highlight);
    }
}

// ---- Navigation ----------------------------------------------------------------------------------------

TEST_F(Janela, NextFromTheIntroductionShowsTheBackupPage) {
    Clicar("btnProximo");
    EXPECT_EQ(PaginaAtual(), "tsBackup");
    EXPECT_EQ(AbasVisiveis(), std::vector<std::string>{"Backup"});
    // Next stays disabled until a backup run ends; ComingBackToTheBackupPageDisablesNextAgain
    // enables it through FinalizarProcessamento.
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnAnterior"));
    EXPECT_EQ(QApplication::focusWidget(), W("btnBackup"));
    // Leaving the introduction marks it completed, and the backup panel becomes current.
    EXPECT_EQ(CoresDoMenu(), (std::vector{HotLight, Navy, Highlight, Highlight, Highlight, Highlight}));

    // The completed introduction shows its tick just right of its centred caption.
    const auto* painel = W<QLabel>("pnlBoasVindas");
    const QWidget* tick = W("Image1");
    EXPECT_TRUE(tick->isVisible());
    const int largura = vcl::TextWidth(painel->font(), "Introdução");
    // The caption is centred in the 225-pixel panel, so its right edge is at largura + (225 -
    // largura)/2 and the tick sits 6 pixels past it. For largura 61 that is 61 + 82 + 6 = 149, at
    // y 16.
    EXPECT_EQ(tick->pos(), QPoint(largura + (225 - largura) / 2 + 6, 16));
    EXPECT_FALSE(W("imgBackupOK")->isVisible());
}

// Going back leaves the backup uncompleted and makes the introduction current again.
TEST_F(Janela, AnteriorReturnsToTheIntroductionWithoutCompletingTheBackup) {
    Clicar("btnProximo");
    Clicar("btnAnterior");
    EXPECT_EQ(PaginaAtual(), "tsIntroducao");
    EXPECT_FALSE(Habilitado("btnAnterior"));
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_FALSE(Acesso().EtapaConcluida(TEtapaEnum::Backup));
    EXPECT_EQ(CoresDoMenu(), (std::vector{Navy, Highlight, Highlight, Highlight, Highlight, Highlight}));
}

TEST_F(Janela, SwitchedOffStepsArePassedOver) {
    struct Caso {
        const char* nome;
        std::vector<const char*> desligar;
        const char* pagina;
        std::vector<QColor> cores;
        std::vector<std::string> caixas;  // the messages shown (the restore starts on its page)
    };
    // Entering the restore page with no newer server installed shows this box; in the first case
    // the queued mrOk answers it.
    const std::string semFirebird5 =
        "A versão atual do Firebird é incompatível.\r\nO Restore obrigatoriamente deve ser executado na versão 5+ do "
        "Firebird";
    const Caso casos[] = {
        {"backup, removal and installation off", {"chkBackup", "chkDesinstalarFB3", "chkInstalarFB5"}, "tsRestore",
         {HotLight, Cinza, Cinza, Cinza, Navy, Highlight}, {semFirebird5}},
        {"every step off", {"chkBackup", "chkDesinstalarFB3", "chkInstalarFB5", "chkRestore"}, "tsConclusão",
         {HotLight, Cinza, Cinza, Cinza, Cinza, Navy}, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts a fresh window. The settings file is read when the configuration page
        // opens, so writing it after show still enables chkBackup.
        form = std::make_unique<TFormRirorizaRazuvaza>();
        form->show();
        GravarIniComBackup();
        DesligarEtapas(caso.desligar);
        vcl::ClearNextAnswers();
        vcl::SetNextAnswer(vcl::mrOk);
        Clicar("btnProximo");
        std::vector<std::string> caixas;
        for (const auto& caixa : vcl::AnsweredBoxes()) caixas.push_back(caixa.Mensagem);
        EXPECT_EQ(caixas, caso.caixas);
        EXPECT_EQ(PaginaAtual(), caso.pagina);
        EXPECT_EQ(CoresDoMenu(), caso.cores);
        // Passing over a switched-off step does not mark it completed.
        for (const TEtapaEnum* etapa : {TEtapaEnum::Backup, TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5})
            EXPECT_FALSE(Acesso().EtapaConcluida(etapa)) << etapa->Descricao();
    }
}

TEST_F(Janela, TheConclusionPage) {
    GravarIniComBackup();
    DesligarEtapas({"chkBackup", "chkDesinstalarFB3", "chkInstalarFB5", "chkRestore"});
    Clicar("btnProximo");
    ASSERT_EQ(PaginaAtual(), "tsConclusão");
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(W("Image2")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), W("btnSair"));
    // The label has exactly two lines; the second names the log file beside the program.
    const QStringList linhas = W<QLabel>("lblUtilizeVersao")->text().split('\n');
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].toStdString(), "Utilize o Sistema Tovra na versão 15.0.0 ou superior.");
    EXPECT_EQ(linhas[1].toStdString(), "Arquivo de log salvo em: " + win::GetModuleFolder() + "\\RirorizaRazuvaza.log");
}

TEST_F(Janela, AskingForASwitchedOffStepLogsItAndShowsTheNextOne) {
    DesligarEtapas({"chkRestore"});
    // Asking for the switched-off restore logs an INFO line and moves on to the next enabled step,
    // which here is the conclusion.
    Acesso().ExibirEtapa(TEtapaEnum::Restore);
    EXPECT_EQ(PaginaAtual(), "tsConclusão");
    EXPECT_NE(Ler(ArquivoLog()).find(" - INFO: Etapa \"Restore\" foi desabilitada\r\n"), std::string::npos);
}

TEST_F(Janela, TheConfigurationPageKeepsTheFooterAsItWas) {
    struct Caso {
        const char* nome;
        int cliquesProximo;
        bool proximo;
        bool anterior;
    };
    // The configuration page keeps the footer of the page it was opened from: from the
    // introduction Next is on and Anterior off, from the backup page the other way round.
    const Caso casos[] = {{"from the introduction", 0, true, false}, {"from the backup page", 1, false, true}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        form = std::make_unique<TFormRirorizaRazuvaza>();
        form->show();
        for (int i = 0; i < caso.cliquesProximo; ++i) Clicar("btnProximo");
        for (int clique = 0; clique < 2; ++clique) {  // the second click changes nothing
            Clicar("imgConfig");
            EXPECT_EQ(PaginaAtual(), "tsConfig");
            EXPECT_EQ(AbasVisiveis(), std::vector<std::string>{"Configurações"});
            EXPECT_EQ(Habilitado("btnProximo"), caso.proximo);
            EXPECT_EQ(Habilitado("btnAnterior"), caso.anterior);
            EXPECT_TRUE(Habilitado("btnSair"));
            // No panel is drawn as current while the configuration page shows.
            for (const QColor& cor : CoresDoMenu()) EXPECT_NE(cor, Navy);
            EXPECT_FALSE(W("chkBackup")->isEnabled());  // no settings file
        }
    }
    // The last case opened the configuration from the backup page, yet Anterior leads to the
    // introduction.
    Clicar("btnAnterior");
    EXPECT_EQ(PaginaAtual(), "tsIntroducao");
}

// The gear and its label overlap the page control's top edge: a click at the gear's place in the
// window reaches the gear, as a pointer's click does.
TEST_F(Janela, AClickAtTheGearsPlaceOpensTheConfiguration) {
    // Both sit over the page control's top edge (imgConfig at y 60, PageControl1 at y 63), so
    // childAt must return them, not the page control.
    for (const char* nome : {"imgConfig", "lblConfig"}) {
        const QWidget* widget = W(nome);
        EXPECT_EQ(form->childAt(widget->geometry().center()), widget) << nome;
    }
    // A click routed by position through the window handle, unlike Clicar, proves the gear is on
    // top at that point.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier, W("imgConfig")->geometry().center());
    EXPECT_EQ(PaginaAtual(), "tsConfig");
    EXPECT_EQ(AbasVisiveis(), std::vector<std::string>{"Configurações"});
}

TEST_F(Janela, NextOnTheConfigurationPageShowsTheIntroduction) {
    Clicar("imgConfig");
    Clicar("btnProximo");
    EXPECT_EQ(PaginaAtual(), "tsIntroducao");
    // Leaving the configuration with Next marks it completed.
    EXPECT_TRUE(Acesso().EtapaConcluida(TEtapaEnum::Configuracao));
}

TEST_F(Janela, ACheckBoxClickWhileTheConfigurationIsHiddenChangesNothing) {
    // A direct click while the configuration page is hidden must neither switch the restore off
    // nor grey its panel 4.
    W<QCheckBox>("chkRestore")->click();
    EXPECT_TRUE(Acesso().EtapaHabilitada(TEtapaEnum::Restore));
    EXPECT_EQ(CoresDoMenu()[4], Highlight);
}

TEST_F(Janela, RecordedBackupsAreListedWhenOnlyTheRestoreIsOn) {
    GravarIniComBackup();
    Clicar("imgConfig");
    EXPECT_TRUE(W("chkBackup")->isEnabled());
    const auto* lista = W<QLabel>("lblBackupsIni");
    // Switching the backup off while the restore stays on shows the recorded backups; switching
    // the restore off too hides them.
    Clicar("chkBackup");
    EXPECT_TRUE(lista->isVisible());
    // The recorded time is shown without its seconds.
    EXPECT_EQ(lista->text().toStdString(),
              "Último backup: 06/10/2025 14:30\nTovra: " + win::ToWindowsPath(backup));  // the gone PDV file is left out
    EXPECT_EQ(CoresDoMenu()[1], Cinza);
    Clicar("chkRestore");
    EXPECT_FALSE(lista->isVisible());
}

TEST_F(Janela, ComingBackToTheBackupPageDisablesNextAgain) {
    Clicar("btnProximo");
    // A run that ends without error (false) enables Next on the backup page.
    Acesso().IniciarProcessamento();
    Acesso().FinalizarProcessamento(false);
    ASSERT_TRUE(Habilitado("btnProximo"));
    // Going through the configuration and the introduction back to the backup page disables Next
    // again, as on the first visit.
    Clicar("imgConfig");
    Clicar("btnProximo");
    Clicar("btnProximo");
    EXPECT_EQ(PaginaAtual(), "tsBackup");
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnAnterior"));
}

// ---- Busy state and run log ------------------------------------------------------------------------------

TEST_F(Janela, TheBusyStateAndItsEnd) {
    // Moves the window to the restore page without running any step.
    Acesso().PosicionarEm(TEtapaEnum::Restore);
    QWidget* aguarde = W("pnlAguardeRestore");
    auto* memo = W<vcl::TRichEdit>("memLogRestore");
    // The busy state disables the whole window, shows the page's waiting panel and sets the
    // hourglass cursor, which appears as a Qt override wait cursor.
    Acesso().IniciarProcessamento();
    EXPECT_FALSE(form->Enabled());
    EXPECT_TRUE(aguarde->isVisible());
    EXPECT_EQ(vcl::ScreenCursor(), vcl::TCursor::crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    for (const char* botao : {"btnAnterior", "btnProximo", "btnSair"}) EXPECT_FALSE(Habilitado(botao)) << botao;
    // While busy, the service writes straight into the rich edit of the current page.
    EXPECT_EQ(Acesso().MigratorService().Log(), &memo->Lines());
    Clicar("imgConfig");  // the disabled window takes no input
    EXPECT_EQ(PaginaAtual(), "tsRestore");

    Acesso().MigratorService().Log()->Add("linha do serviço");
    Acesso().AdicionarLog("gbak: restoring table\r\ngbak: 10 records", false);
    // Ending without error undoes the busy state, restores the default cursor, enables Next and
    // Sair, leaves Anterior off and focuses Next.
    Acesso().FinalizarProcessamento(false);
    EXPECT_TRUE(form->Enabled());
    EXPECT_FALSE(aguarde->isVisible());
    EXPECT_EQ(vcl::ScreenCursor(), vcl::TCursor::crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Habilitado("btnProximo"));
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_FALSE(Habilitado("btnAnterior"));
    EXPECT_EQ(QApplication::focusWidget(), W("btnProximo"));
    EXPECT_FALSE(Acesso().HasError());
    // Ending the step writes the pane to the log as one INFO entry, so only the first line carries
    // the " - INFO: " prefix and the gbak lines follow verbatim.
    const std::string log = Ler(ArquivoLog());
    EXPECT_NE(log.find(" - INFO: linha do serviço\r\ngbak: restoring table\r\ngbak: 10 records\r\n"), std::string::npos) << log;
}

TEST_F(Janela, AnErrorLineTurnsThePaneRed) {
    Acesso().PosicionarEm(TEtapaEnum::InstalarFirebird5);
    Acesso().IniciarProcessamento();
    auto* memo = W<vcl::TRichEdit>("memLogInstalarFirebird5");
    EXPECT_EQ(memo->DefaultTextColor(), QColor(0, 0, 0));
    // An error line turns the pane's default text red and adds a hint with the log path, joined
    // with no space after the colon.
    Acesso().AdicionarLog("Falha no download", true);
    EXPECT_EQ(memo->DefaultTextColor(), QColor(255, 0, 0));
    ASSERT_EQ(memo->Lines().Count(), 2);
    EXPECT_EQ(memo->Lines().Strings(0), "Falha no download");
    EXPECT_EQ(memo->Lines().Strings(1), "Verifique o arquivo de log:" + Acesso().CaminhoLog());
    EXPECT_TRUE(form->Enabled());  // while the step still runs
    // Next and Sair stay disabled while the step still runs.
    EXPECT_FALSE(Habilitado("btnProximo"));
    EXPECT_FALSE(Habilitado("btnSair"));
    EXPECT_NE(Ler(ArquivoLog()).find(" - ERRO: Falha no download\r\n"), std::string::npos);
    EXPECT_EQ(memo->textCursor().position(), memo->document()->characterCount() - 1);  // caret at the end
}

TEST_F(Janela, AnUnwritableLogFileFailsTheCallButLeavesTheWindowUsable) {
    // A folder at the log path makes opening the log file fail with EOSError.
    fs::create_directories(ArquivoLog());  // a folder where the log file should be
    Acesso().PosicionarEm(TEtapaEnum::Restore);
    Acesso().IniciarProcessamento();
    auto* memo = W<vcl::TRichEdit>("memLogRestore");
    try {
        Acesso().AdicionarLog("Falha no restore", true);
        ADD_FAILURE() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + Acesso().CaminhoLog() + "\". Access is denied");
    }
    EXPECT_EQ(memo->Lines().Count(), 2);  // the line and the hint reached the pane before the log failed
    EXPECT_TRUE(form->Enabled());
    // The end of the step writes the pane to the log and fails the same way, after the window is usable again.
    EXPECT_THROW(Acesso().FinalizarProcessamento(true), EOSError);
    EXPECT_TRUE(form->Enabled());
    EXPECT_TRUE(Habilitado("btnSair"));
    EXPECT_FALSE(W("pnlAguardeRestore")->isVisible());
    // Once the folder is gone the next call creates the file; the earlier failure is not
    // remembered.
    fs::remove(ArquivoLog());
    Acesso().AdicionarLog("de novo", true);  // the next call tries again
    EXPECT_NE(Ler(ArquivoLog()).find(" - ERRO: de novo\r\n"), std::string::npos);
}

TEST_F(Janela, LinesOfTheWizardGoToThePaneAndTheLog) {
    auto* memo = W<vcl::TRichEdit>("memLogBackup");
    TLogMemoria log;
    // A null pane sends the line to the log only, and a null log to the pane only; each log entry
    // is typed INFO.
    AdicionarLinhaLog(memo, "Preparado backup", &log);
    AdicionarLinhaLog(nullptr, "só no log", &log);
    AdicionarLinhaLog(memo, "só no painel", nullptr);
    // The pane's text joins its lines with \r\n and ends with one.
    EXPECT_EQ(memo->Lines().Text(), "Preparado backup\r\nsó no painel\r\n");
    EXPECT_EQ(log.Entradas, (std::vector<std::string>{"INFO: Preparado backup", "INFO: só no log"}));
}

TEST_F(Janela, FilesBesideTheProgram) {
    EXPECT_EQ(Acesso().CaminhoLog(), win::GetModuleFolder() + "\\RirorizaRazuvaza.log");
    // The settings path adds its name straight to GetDiretorioAplicacao(), so that folder must end
    // with a separator.
    EXPECT_EQ(TFormRirorizaRazuvazaTestAccess::CaminhoIni(), GetDiretorioAplicacao() + "RirorizaRazuvaza.ini");
}

// ---- Closing ------------------------------------------------------------------------------------------------

TEST_F(Janela, ClosingAsksOnlyDuringTheServerSteps) {
    struct Caso {
        const TEtapaEnum* etapa;
        bool pergunta;
        vcl::TModalResult resposta;
        bool fecha;
    };
    // Only the three server steps ask. mrNo keeps the window open and mrYes closes it; every other
    // page closes without a box.
    const Caso casos[] = {
        {TEtapaEnum::Introducao, false, vcl::mrNone, true},
        {TEtapaEnum::Backup, false, vcl::mrNone, true},
        {TEtapaEnum::DesinstalarFirebird3, true, vcl::mrNo, false},
        {TEtapaEnum::InstalarFirebird5, true, vcl::mrYes, true},
        {TEtapaEnum::Restore, true, vcl::mrNo, false},
        {TEtapaEnum::Conclusao, false, vcl::mrNone, true},
        {TEtapaEnum::Configuracao, false, vcl::mrNone, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.etapa->Descricao());
        vcl::ClearNextAnswers();
        form = std::make_unique<TFormRirorizaRazuvaza>();
        form->show();
        Acesso().PosicionarEm(caso.etapa);
        // A box that should not come takes this answer instead of waiting for the operator.
        vcl::SetNextAnswer(caso.pergunta ? caso.resposta : vcl::mrNo);
        Clicar("btnSair");
        // A closed window is hidden, so visibility tells whether closing went through.
        EXPECT_EQ(form->isVisible(), !caso.fecha);
        if (caso.pergunta) {
            ASSERT_EQ(vcl::AnsweredBoxes().size(), 1u);
            EXPECT_EQ(vcl::AnsweredBoxes()[0].Titulo, "Confirme");
            EXPECT_EQ(vcl::AnsweredBoxes()[0].Mensagem, Pergunta);
        } else {
            EXPECT_TRUE(vcl::AnsweredBoxes().empty());
        }
    }
}

TEST_F(Janela, TheQuestionOpensWithSimFocused) {
    Acesso().PosicionarEm(TEtapaEnum::Restore);
    // Return presses the focused button; the window closes only if that button is Sim.
    guitest::WhenModalOpens([](QWidget* ABox) { guitest::Key(ABox, Qt::Key_Return); });
    Clicar("btnSair");
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Janela, AfterAFailedStepClosingAsksNothing) {
    Acesso().PosicionarEm(TEtapaEnum::Restore);
    Acesso().IniciarProcessamento();
    // A run that ends with an error (true) leaves Next disabled, and closing afterwards skips the
    // question even on the restore page.
    Acesso().FinalizarProcessamento(true);
    EXPECT_FALSE(Habilitado("btnProximo"));
    vcl::SetNextAnswer(vcl::mrNo);  // would keep the window open if a box came
    Clicar("btnSair");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(vcl::AnsweredBoxes().empty());
}

}  // namespace
