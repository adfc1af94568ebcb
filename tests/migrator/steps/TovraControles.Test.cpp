// The controls as a function of the run's state: a table of states, each reached by the run's
// events, and the controls that the rules give for it.
#include "migrator/steps/TovraRirorizaRazuvaza.Controles.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using TEvento = std::function<void(TEstadoMigracao&)>;

// Each factory takes its arguments and returns a TEvento that makes one call on the state. A
// case's event list therefore reads as the sequence a run goes through, and the list is replayed
// in order on a fresh state.
const auto Pagina = [](const TEtapaEnum* AEtapa) {
    return [=](TEstadoMigracao& AEstado) { AEstado.EntrarNaPagina(AEtapa); };
};
// Concluir marks a step concluded in the navigation without entering its page. The "conclusion
// after a concluded step" case uses it this way, and it expects Proximo off there, while
// "conclusion with nothing concluded" expects it on.
const auto Concluir = [](const TEtapaEnum* AEtapa) {
    return [=](TEstadoMigracao& AEstado) { AEstado.Navegacao.ConcluirEtapa(AEtapa); };
};
// Situacao sets a step's situation directly, with no page or processing calls. The configuration
// test uses it to put Backup into Executando, Falhou or Concluida on its own.
const auto Situacao = [](const TEtapaEnum* AEtapa, TSituacaoEtapa ASituacao) {
    return [=](TEstadoMigracao& AEstado) { AEstado.SetSituacao(AEtapa, ASituacao); };
};
// Desligar turns a step off in the navigation. After Configuracao(true), which steps are off
// decides whether the list of recorded backups is expected.
const auto Desligar = [](const TEtapaEnum* AEtapa) {
    return [=](TEstadoMigracao& AEstado) { AEstado.Navegacao.SetEtapaHabilitada(AEtapa, false); };
};
// The flag tells AbrirConfiguracao whether the settings file holds a recorded backup. With true
// the configuration test expects PularBackup on, and with false it expects it off.
const auto Configuracao = [](bool AExisteBackupNoIni) {
    return [=](TEstadoMigracao& AEstado) { AEstado.AbrirConfiguracao(AExisteBackupNoIni); };
};
// Iniciar and Erro take no arguments, so they are plain events. Finalizar's flag is passed as the
// error flag of FinalizarProcessamento.
const TEvento Iniciar = [](TEstadoMigracao& AEstado) { AEstado.IniciarProcessamento(); };
const auto Finalizar = [](bool AErro) { return [=](TEstadoMigracao& AEstado) { AEstado.FinalizarProcessamento(AErro); }; };
// The cases expect an error line alone to leave HasError as it was. While busy, it gives input
// back to the window without turning on Anterior, Proximo or Sair.
const TEvento Erro = [](TEstadoMigracao& AEstado) { AEstado.RegistrarErro(); };

// The footer and what goes with it; the other controls are checked where a case names them.
struct Rodape {
    // The expected states of the footer's three buttons, compared one by one with the TControles
    // fields of the same names.
    bool Anterior, Proximo, Sair;
};

// One row of the table: a name that SCOPED_TRACE prints on a failure, the events to replay, and
// the controls expected after them.
struct Caso {
    const char* nome;
    std::vector<TEvento> eventos;
    Rodape rodape;
    bool habilitada;  // the window takes input
    // The control expected to hold the focus once the events have run.
    TAlvoFoco foco;
};

// Each row is checked against DerivarControles of the state that its events leave. Four more
// controls are checked against the state itself and not against the row.
TEST(Controles, TheFooterTheWindowAndTheFocusFollowTheState) {
    const auto Backup = TEtapaEnum::Backup;
    const auto Restore = TEtapaEnum::Restore;
    const auto Conclusao = TEtapaEnum::Conclusao;
    // Example: "backup done" replays Pagina(Backup), Iniciar, Finalizar(false) and expects
    // Anterior off, Proximo and Sair on, the window enabled and focus on Proximo. "backup failed"
    // differs only by Finalizar(true), which turns Proximo off and leaves no focus target.
    const Caso casos[] = {
        {"at start", {}, {false, true, true}, true, TAlvoFoco::Nenhum},
        {"introduction", {Pagina(TEtapaEnum::Introducao)}, {false, true, true}, true, TAlvoFoco::Nenhum},
        {"backup page", {Pagina(Backup)}, {true, false, true}, true, TAlvoFoco::IniciarBackup},
        {"backup page, a database that did not load", {Pagina(Backup), Finalizar(true)}, {true, false, true}, true,
         TAlvoFoco::IniciarBackup},
        {"backup running", {Pagina(Backup), Iniciar}, {false, false, false}, false, TAlvoFoco::Nenhum},
        {"backup done", {Pagina(Backup), Iniciar, Finalizar(false)}, {false, true, true}, true, TAlvoFoco::Proximo},
        {"backup failed", {Pagina(Backup), Iniciar, Finalizar(true)}, {false, false, true}, true, TAlvoFoco::Nenhum},
        {"backup failed, then done", {Pagina(Backup), Iniciar, Finalizar(true), Iniciar, Finalizar(false)},
         {false, true, true}, true, TAlvoFoco::Proximo},
        {"back on the backup page after a done backup", {Pagina(Backup), Iniciar, Finalizar(false), Pagina(Backup)},
         {true, false, true}, true, TAlvoFoco::IniciarBackup},
        {"an error line while busy: input, but no going on", {Pagina(Restore), Iniciar, Erro}, {false, false, false}, true,
         TAlvoFoco::Nenhum},
        {"restore with an error line, then success", {Pagina(Restore), Iniciar, Erro, Finalizar(false)}, {false, true, true},
         true, TAlvoFoco::Proximo},
        {"a failed step, then the error state again after its end", {Pagina(Restore), Iniciar, Finalizar(false), Finalizar(true)},
         {false, false, true}, true, TAlvoFoco::Proximo},
        {"an error line while not busy", {Pagina(TEtapaEnum::Introducao), Erro}, {false, false, true}, true, TAlvoFoco::Nenhum},
        {"conclusion after a concluded step", {Concluir(Restore), Pagina(Conclusao)}, {false, false, true}, true,
         TAlvoFoco::Sair},
        {"conclusion with nothing concluded", {Pagina(Conclusao)}, {false, true, true}, true, TAlvoFoco::Sair},
        {"configuration over the backup page keeps its footer", {Pagina(Backup), Configuracao(false)}, {true, false, true},
         true, TAlvoFoco::Nenhum},
        {"configuration over a done restore keeps its footer", {Pagina(Restore), Iniciar, Finalizar(false), Configuracao(false)},
         {false, true, true}, true, TAlvoFoco::Proximo},
        {"configuration opened while busy after an error line", {Pagina(Restore), Iniciar, Erro, Configuracao(false)},
         {false, false, true}, true, TAlvoFoco::Nenhum},
        {"a page after a failure", {Pagina(Restore), Iniciar, Finalizar(true), Pagina(TEtapaEnum::Introducao)},
         {false, true, true}, true, TAlvoFoco::Nenhum},
    };
    // Every case builds its own default state, so no event carries over from one case to the next.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TEstadoMigracao estado;
        for (const TEvento& evento : caso.eventos) evento(estado);
        // The controls are derived once, from the final state only. The order of events matters
        // only through the state it leaves.
        const TControles controles = DerivarControles(estado);
        EXPECT_EQ(controles.Anterior, caso.rodape.Anterior);
        EXPECT_EQ(controles.Proximo, caso.rodape.Proximo);
        EXPECT_EQ(controles.Sair, caso.rodape.Sair);
        EXPECT_EQ(controles.JanelaHabilitada, caso.habilitada);
        EXPECT_EQ(controles.Foco, caso.foco);
        // The hourglass follows Processando, and the shown page is the current step. The waiting
        // panel names the current step only while processing, and is nullptr otherwise.
        EXPECT_EQ(controles.Ampulheta, estado.Processando);
        EXPECT_EQ(controles.Pagina, estado.EtapaAtual);
        EXPECT_EQ(controles.PainelAguarde, estado.Processando ? estado.EtapaAtual : nullptr);
    }
}

// "Iniciar Backup", the configuration page's "Backup" box and its list of recorded backups.
TEST(Controles, TheBackupButtonAndTheConfigurationPage) {
    // The expected states of the backup start button, the skip-backup box and the list of backups
    // recorded in the settings file.
    struct CasoConfiguracao {
        const char* nome;
        std::vector<TEvento> eventos;
        bool iniciarBackup;
        bool pularBackup;
        bool listarBackups;
    };
    // Only "backup done" turns IniciarBackup off. PularBackup is on only after Configuracao(true).
    // The list is expected only when Backup is off and Restore is on.
    const CasoConfiguracao casos[] = {
        {"at start", {}, true, false, false},
        {"backup running", {Situacao(TEtapaEnum::Backup, TSituacaoEtapa::Executando)}, true, false, false},
        {"backup failed", {Situacao(TEtapaEnum::Backup, TSituacaoEtapa::Falhou)}, true, false, false},
        {"backup done", {Situacao(TEtapaEnum::Backup, TSituacaoEtapa::Concluida)}, false, false, false},
        {"configuration without a recorded backup", {Configuracao(false)}, true, false, false},
        {"configuration with a recorded backup", {Configuracao(true)}, true, true, false},
        {"backup off, restore on", {Configuracao(true), Desligar(TEtapaEnum::Backup)}, true, true, true},
        {"backup and restore off", {Configuracao(true), Desligar(TEtapaEnum::Backup), Desligar(TEtapaEnum::Restore)}, true,
         true, false},
        {"restore off", {Configuracao(true), Desligar(TEtapaEnum::Restore)}, true, true, false},
    };
    // As in the table above, each case starts from a fresh state and checks only the three
    // controls named in the row.
    for (const CasoConfiguracao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TEstadoMigracao estado;
        for (const TEvento& evento : caso.eventos) evento(estado);
        const TControles controles = DerivarControles(estado);
        EXPECT_EQ(controles.IniciarBackup, caso.iniciarBackup);
        EXPECT_EQ(controles.PularBackup, caso.pularBackup);
        EXPECT_EQ(controles.ListarBackupsDoIni, caso.listarBackups);
    }
}

// The error state: a failed end sets it, a clean end clears it, a flagged line alone does not.
TEST(Controles, TheErrorStateThatSkipsTheCloseQuestion) {
    // The state is driven directly rather than through a table, so that HasError can be read
    // between the calls. The flag also survives entering another page.
    TEstadoMigracao estado;
    estado.EntrarNaPagina(TEtapaEnum::Restore);
    estado.IniciarProcessamento();
    estado.RegistrarErro();
    EXPECT_FALSE(estado.HasError);
    estado.FinalizarProcessamento(true);
    EXPECT_TRUE(estado.HasError);
    estado.EntrarNaPagina(TEtapaEnum::Conclusao);
    EXPECT_TRUE(estado.HasError);
    estado.IniciarProcessamento();
    estado.FinalizarProcessamento(false);
    EXPECT_FALSE(estado.HasError);
}

}  // namespace
