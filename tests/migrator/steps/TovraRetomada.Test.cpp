// The migration's journal in the settings file, what the start finds of an interrupted run, and
// the resume it proposes (TovraRirorizaRazuvaza.Diario, TovraRirorizaRazuvaza.Retomada).
#include "migrator/steps/TovraRirorizaRazuvaza.Retomada.h"

#include "migrator/steps/TovraRirorizaRazuvaza.EtapaBackup.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Profile.h"
#include "support/FormatoBrasil.h"
#include "support/PaginaMemoria.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::PaginaMemoria;

const std::string Ini = "C:\\Tovra\\RirorizaRazuvaza.ini";

class Retomada : public testing::Test {
protected:
    void SetUp() override {
        // Fixes the format before anything runs, so the instants and messages come out in the form
        // the expected texts are written in.
        testing_support::FixarFormatoBrasil();
        // The settings file's folder must exist before the journal writes its first mark.
        win::ForceDirectories("C:\\Tovra");
    }

    // Writes each step's mark through Iniciar or Concluir, every one with the same instant
    // 46000.5, so every recorded time in these tests reads the same; any other mark writes
    // nothing. The std::map walks its keys in TPasso order, so marks are written in step order
    // whatever the order of the braces.
    void Marcar(const std::map<TPasso, TMarco>& AMarcos) {
        for (const auto& [passo, marco] : AMarcos) {
            if (marco == TMarco::Iniciada) diario.Iniciar(passo, 46000.5);
            if (marco == TMarco::Concluida) diario.Concluir(passo, 46000.5);
        }
    }

    static std::vector<const TEtapaEnum*> Etapas(const std::vector<TPasso>& APassos) {
        std::vector<const TEtapaEnum*> etapas;
        for (const TPasso passo : APassos) etapas.push_back(EtapaDoPasso(passo));
        return etapas;
    }

    // Declared first, so the scratch prefix is built before ini and diario, and the settings file
    // they use is opened inside it.
    testing_support::ScratchPrefix prefixo;
    TIniFile ini{Ini};
    // The journal reads and writes its marks through ini, so it is declared after ini and each
    // test reads back through the same object it wrote with.
    TDiarioMigracao diario{ini};
};

// For each set of marks, the journal must say whether a run was interrupted, the step to resume
// at, the steps it counts as done and as begun, and the wizard pages the resume switches off
// before applying them to a navigation.
TEST_F(Retomada, TheJournalNamesTheStepToResumeAt) {
    using enum TPasso;
    const TMarco I = TMarco::Iniciada;
    const TMarco C = TMarco::Concluida;
    // An empty retomar means no interruption, and then the journal must also report itself ended
    // (Encerrada).
    struct Caso {
        const char* nome;
        std::map<TPasso, TMarco> marcos;
        std::optional<TPasso> retomar;  // nothing: no interruption
        std::vector<TPasso> concluidos;
        std::vector<TPasso> interrompidos;
        std::vector<const TEtapaEnum*> desligadas;
    };
    // Every page before the resume step is switched off, not only the done ones: in the
    // removal-skipped case DesinstalarFirebird3 has no mark yet is off. A done Trigger ends the
    // migration even with unmarked steps, and a done Backup alone resumes at the next step.
    const Caso casos[] = {
        {"nothing recorded", {}, std::nullopt, {}, {}, {}},
        {"killed during the backup", {{Backup, I}}, Backup, {}, {Backup}, {}},
        {"backup done", {{Backup, C}}, DesinstalarFirebird3, {Backup}, {}, {TEtapaEnum::Backup}},
        {"killed installer", {{Backup, C}, {DesinstalarFirebird3, C}, {InstalarFirebird5, I}}, InstalarFirebird5,
         {Backup, DesinstalarFirebird3}, {InstalarFirebird5}, {TEtapaEnum::Backup, TEtapaEnum::DesinstalarFirebird3}},
        {"killed restore, removal skipped", {{Backup, C}, {InstalarFirebird5, C}, {Restore, I}}, Restore,
         {Backup, InstalarFirebird5}, {Restore},
         {TEtapaEnum::Backup, TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5}},
        {"trigger not done", {{Backup, C}, {DesinstalarFirebird3, C}, {InstalarFirebird5, C}, {Restore, C}}, Trigger,
         {Backup, DesinstalarFirebird3, InstalarFirebird5, Restore}, {},
         {TEtapaEnum::Backup, TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5}},
        {"migration over", {{Backup, C}, {Restore, C}, {Trigger, C}}, std::nullopt, {}, {}, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from an empty journal, so marks of the case before cannot leak into
        // this one.
        diario.NovaMigracao();
        Marcar(caso.marcos);
        const std::optional<TMigracaoInterrompida> interrupcao = diario.Interrupcao();
        // An ASSERT failure returns from the whole test body, so the cases after a failing one are
        // not run.
        ASSERT_EQ(interrupcao.has_value(), caso.retomar.has_value());
        EXPECT_EQ(diario.Encerrada(), !caso.retomar.has_value());
        if (!interrupcao) continue;
        EXPECT_EQ(interrupcao->Retomar, *caso.retomar);
        EXPECT_EQ(interrupcao->Concluidos, caso.concluidos);
        EXPECT_EQ(interrupcao->Interrompidos, caso.interrompidos);
        // EtapasAntesDaRetomada gives the pages before the resume step in page order, the list
        // that AplicarRetomada switches off.
        EXPECT_EQ(EtapasAntesDaRetomada(*interrupcao), caso.desligadas);
        TNavegacaoEtapas navegacao;
        // Applied to a fresh navigation, the resume must turn off exactly the listed pages. The
        // Trigger case turns off the same three pages as the killed restore, so Restore stays
        // enabled in both.
        AplicarRetomada(navegacao, *interrupcao);
        for (const TEtapaEnum* etapa :
             {TEtapaEnum::Backup, TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5, TEtapaEnum::Restore})
            EXPECT_EQ(navegacao.EtapaHabilitada(etapa), std::ranges::count(caso.desligadas, etapa) == 0) << etapa->Descricao();
    }
}

// A new migration empties the journal; a new restore only its own marks and databases.
TEST_F(Retomada, ANewMigrationOrRestoreEmptiesWhatItReplaces) {
    // Three steps done means an ended migration whose marks the two resets below must clear
    // differently.
    Marcar({{TPasso::Backup, TMarco::Concluida}, {TPasso::Restore, TMarco::Concluida}, {TPasso::Trigger, TMarco::Concluida}});
    diario.RegistrarRestaurado("Tovra", "C:\\Dados\\TOVRA_20261213_100000.fbk");
    EXPECT_EQ(diario.Restaurado("Tovra"), "C:\\Dados\\TOVRA_20261213_100000.fbk");
    // Instante returns the recorded instant as text in the fixed format.
    EXPECT_EQ(diario.Instante(TPasso::Backup), "09/12/2025 12:00:00");

    // A new restore clears only the Restore and Trigger marks and the recorded restored files; the
    // Backup mark stays done.
    diario.NovoRestore();
    EXPECT_EQ(diario.Marco(TPasso::Backup), TMarco::Concluida);
    EXPECT_EQ(diario.Marco(TPasso::Restore), TMarco::Nenhum);
    EXPECT_EQ(diario.Marco(TPasso::Trigger), TMarco::Nenhum);
    EXPECT_EQ(diario.Restaurado("Tovra"), "");

    diario.RegistrarRestaurado("Tovra", "C:\\Dados\\TOVRA_20261213_100000.fbk");
    // A new migration clears every step's mark and the restored files; with nothing marked,
    // Interrupcao finds nothing.
    diario.NovaMigracao();
    for (const TPasso passo : {TPasso::Backup, TPasso::DesinstalarFirebird3, TPasso::InstalarFirebird5, TPasso::Restore,
                               TPasso::Trigger})
        EXPECT_EQ(diario.Marco(passo), TMarco::Nenhum);
    EXPECT_EQ(diario.Restaurado("Tovra"), "");
    EXPECT_FALSE(diario.Interrupcao().has_value());
}

// A crash between the two moves of the swap left no file at the path: the newest stamped file
// goes back under its own name; a temporary restore database is reported and left; an unfinished
// download is deleted; the begun step and the resume are said.
TEST_F(Retomada, TheStartRepairsTheSwapAndReportsWhatItFound) {
    win::ForceDirectories("C:\\Dados");
    win::ForceDirectories("C:\\Install_Tovra");
    // The Backups section is where ExaminarInicio finds the databases: each backup name, minus its
    // stamp and extension, gives the database path in the same folder, e.g.
    // TOVRA_20261213_100000.fbk gives C:\Dados\TOVRA.fdb, as the expected lines show.
    win::WritePrivateProfileStrings("Backups",
                                    {{"BackupFile_Tovra", "C:\\Dados\\TOVRA_20261213_100000.fbk"},
                                     {"BackupFile_TovraAuxiliar", "C:\\Dados\\TovraAuxiliar_20261213_100000.fbk"}},
                                    Ini);
    // Two stamped copies of the missing database: only the one with the larger stamp is moved
    // back, and the other stays untouched.
    win::WriteAllBytes("C:\\Dados\\TOVRA.20251201_090000.FDB", "older");
    win::WriteAllBytes("C:\\Dados\\TOVRA.20261213_101500.FDB", "original");
    // A leftover restore file next to the database is reported, not deleted, and keeps its
    // content.
    win::WriteAllBytes("C:\\Dados\\TOVRA.FDB.restaurando", "restored");
    // The second database is still at its path, so nothing is moved for it; only its half-written
    // restore file is reported.
    win::WriteAllBytes("C:\\Dados\\TovraAuxiliar.FDB", "auxiliary");
    win::WriteAllBytes("C:\\Dados\\TovraAuxiliar.FDB.restaurando", "half");
    // Only the file whose name starts with '~' counts as an unfinished download; the finished
    // installer beside it stays.
    win::WriteAllBytes("C:\\Install_Tovra\\~Firebird-5.0.3.1683-0-windows-x64.exe", "part");
    win::WriteAllBytes("C:\\Install_Tovra\\Firebird-5.0.3.1683-0-windows-x64.exe", "whole");
    // Three steps done and Restore begun, so the resume is proposed at Restore.
    Marcar({{TPasso::Backup, TMarco::Concluida}, {TPasso::DesinstalarFirebird3, TMarco::Concluida},
            {TPasso::InstalarFirebird5, TMarco::Concluida}, {TPasso::Restore, TMarco::Iniciada}});

    std::vector<std::string> linhas;
    // ExaminarInicio takes the settings file, the installer folder with its trailing backslash,
    // and a callback that receives each report line in order.
    const std::optional<TMigracaoInterrompida> interrupcao =
        ExaminarInicio(ini, "C:\\Install_Tovra\\", [&linhas](const std::string& ALinha) { linhas.push_back(ALinha); });

    // Order: the begun step, the swap repair, one line per interrupted restore in the order of the
    // Backups keys, the deleted download, then the proposed resume. The paths come from the backup
    // names (.fdb) while the files on disk are .FDB, so the lookups match without regard to case.
    EXPECT_EQ(linhas,
              (std::vector<std::string>{
                  "A etapa \"Restore\" da execução anterior começou em 09/12/2025 12:00:00 e não terminou.",
                  "O banco Tovra não estava em C:\\Dados\\TOVRA.fdb: a execução anterior parou no meio da troca dos "
                  "arquivos do restore. O original foi devolvido de C:\\Dados\\TOVRA.20261213_101500.FDB para "
                  "C:\\Dados\\TOVRA.FDB.",
                  "Restore interrompido de Tovra: o banco em C:\\Dados\\TOVRA.fdb não foi alterado; o arquivo incompleto "
                  "C:\\Dados\\TOVRA.fdb.restaurando será apagado pelo próximo restore.",
                  "Restore interrompido de TovraAuxiliar: o banco em C:\\Dados\\TovraAuxiliar.fdb não foi alterado; o "
                  "arquivo incompleto C:\\Dados\\TovraAuxiliar.fdb.restaurando será apagado pelo próximo restore.",
                  "Download interrompido do instalador apagado: C:\\Install_Tovra\\~Firebird-5.0.3.1683-0-windows-x64.exe",
                  "A migração anterior parou antes de terminar; ela pode ser retomada na etapa \"Restore\".",
              }));
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB"), "original");
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.20251201_090000.FDB"), "older");
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB.restaurando"), "restored");
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TovraAuxiliar.FDB"), "auxiliary");
    EXPECT_FALSE(win::FileExists("C:\\Install_Tovra\\~Firebird-5.0.3.1683-0-windows-x64.exe"));
    EXPECT_EQ(win::ReadAllBytes("C:\\Install_Tovra\\Firebird-5.0.3.1683-0-windows-x64.exe"), "whole");
    ASSERT_TRUE(interrupcao.has_value());
    // The question lists the descriptions of the pages before the resume step, and its lines are
    // joined with CR LF.
    EXPECT_EQ(PerguntaRetomada(*interrupcao),
              "A migração anterior parou antes de terminar.\r\nDeseja retomá-la a partir da etapa \"Restore\"?\r\n"
              "As etapas anteriores (Backup, Desinstalar Firebird 3.0, Instalar Firebird 5.0.3) serão desmarcadas; você "
              "pode alterá-las na configuração.");

    // A second start finds the databases in place and nothing to repair.
    linhas.clear();
    ExaminarInicio(ini, "C:\\Install_Tovra\\", [&linhas](const std::string& ALinha) { linhas.push_back(ALinha); });
    // The swap is repaired and the download is gone, so two of the six lines drop: the begun step,
    // the two restore files and the resume remain.
    EXPECT_EQ(linhas.size(), 4u);
}

// A start after a migration that ended says nothing and moves nothing, even with stamped files
// beside the databases.
TEST_F(Retomada, AStartAfterACleanRunSaysNothing) {
    win::ForceDirectories("C:\\Dados");
    win::WritePrivateProfileStrings("Backups", {{"BackupFile_Tovra", "C:\\Dados\\TOVRA_20261213_100000.fbk"}}, Ini);
    win::WriteAllBytes("C:\\Dados\\TOVRA.FDB", "new");
    win::WriteAllBytes("C:\\Dados\\TOVRA.20261213_101500.FDB", "original");
    // A done Trigger marks the migration as ended, so neither the stamped copy nor a missing
    // database leads to any repair.
    Marcar({{TPasso::Backup, TMarco::Concluida}, {TPasso::Restore, TMarco::Concluida}, {TPasso::Trigger, TMarco::Concluida}});
    std::vector<std::string> linhas;
    EXPECT_FALSE(ExaminarInicio(ini, "C:\\Install_Tovra\\", [&linhas](const std::string& ALinha) {
                     linhas.push_back(ALinha);
                 }).has_value());
    EXPECT_TRUE(linhas.empty());
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.FDB"), "new");
    EXPECT_EQ(win::ReadAllBytes("C:\\Dados\\TOVRA.20261213_101500.FDB"), "original");

    // After a migration that ended, a database gone from its path is the operator's business: no
    // old file is brought back in its place.
    win::DeleteFile("C:\\Dados\\TOVRA.FDB");
    ExaminarInicio(ini, "C:\\Install_Tovra\\", [&linhas](const std::string& ALinha) { linhas.push_back(ALinha); });
    EXPECT_TRUE(linhas.empty());
    EXPECT_FALSE(win::FileExists("C:\\Dados\\TOVRA.FDB"));
}

// A backup while the journal holds a restore that began and did not end with the trigger is
// refused before anything runs; after a migration that ended, a backup starts a new one.
TEST_F(Retomada, NoBackupOverDatabasesThatAnInterruptedRestoreMayHaveReplaced) {
    // The backup step reads the journal through the same ini that the fixture's diario writes.
    TMigratorService servico;
    TEtapaBackup etapa(servico, ini);
    TMigracao migracao;
    // A database of another machine: the backup's own checks refuse it when the journal lets it by.
    migracao.SetConexoes({std::make_shared<TConexao>("Tovra", "outra-maquina", "3050", "C:\\Dados\\TOVRA.FDB")});
    PaginaMemoria pagina;
    // Restore begun with no done Trigger: the journal must refuse the backup.
    Marcar({{TPasso::Backup, TMarco::Concluida}, {TPasso::Restore, TMarco::Iniciada}});
    try {
        etapa.Efetuar(migracao, pagina);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(),
                  "A migração anterior começou o restore em 09/12/2025 12:00:00 e não terminou: os bancos podem já ser os "
                  "restaurados, e um backup agora tomaria o lugar dos backups registrados.\r\nPara retomar a migração, "
                  "desmarque a etapa de Backup na configuração e siga até o Restore.");
    }
    // No event on the page shows that the refusal came before any work was registered.
    EXPECT_TRUE(pagina.Eventos.empty());
    // The refusal leaves the journal's marks as they were.
    EXPECT_EQ(diario.Marco(TPasso::Restore), TMarco::Iniciada);

    // Restore is still only begun, yet a done Trigger is enough to end the migration, so the
    // refusal now comes from the machine check instead of the journal.
    diario.Concluir(TPasso::Trigger, 46000.5);
    try {
        etapa.Efetuar(migracao, pagina);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().starts_with("Este processo só pode ser efetuado na mesma máquina")) << E.Message();
    }
    EXPECT_TRUE(pagina.Eventos.empty());
}

}  // namespace
