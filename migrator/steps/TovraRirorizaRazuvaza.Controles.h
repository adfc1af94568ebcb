#pragma once
// The state of the window's controls as a function of the run's state: the footer buttons
// ("<< Anterior", "Próximo >>", "Sair"), "Iniciar Backup", the window's input and cursor, the
// visible page and wait panel, the configuration page's "Backup" box and list of recorded
// backups, and where the focus goes when a page is entered or a busy state ends. These are all
// the rules; the window applies the result after every change of the state and stores none of
// it. The step maps give the side menu (TNavegacaoEtapas::EstadoPainel) and the configuration
// boxes' checks.

#include "migrator/steps/TovraRirorizaRazuvaza.Estado.h"

// The control that takes the focus, when it can.
enum class TAlvoFoco { Nenhum, IniciarBackup, Proximo, Sair };

struct TControles {
    bool Anterior = false;
    bool Proximo = false;
    bool Sair = false;
    bool IniciarBackup = false;
    bool JanelaHabilitada = false;  // the window takes input
    bool Ampulheta = false;         // the hourglass cursor
    const TEtapaEnum* Pagina = nullptr;         // the only visible page
    const TEtapaEnum* PainelAguarde = nullptr;  // the step whose wait panel shows; none: nullptr
    bool PularBackup = false;         // the configuration box "Backup" may be unchecked
    bool ListarBackupsDoIni = false;  // the configuration page lists the recorded backups
    TAlvoFoco Foco = TAlvoFoco::Nenhum;

    bool operator==(const TControles&) const = default;
};

// - "<< Anterior": on the backup page until a busy state begins there.
// - "Próximo >>": not busy, no error pending, not on the backup page before its backup ended
//   cleanly, not on the conclusion page once a step was concluded. The configuration page keeps
//   the buttons of the page it opened over.
// - "Sair": not busy, or on the configuration page.
// - "Iniciar Backup": until a backup is done.
// - The window takes input when not busy, and during a busy state once an error was reported.
// - The wait panel of the current step while busy; the hourglass while busy.
// - The "Backup" box when a recorded backup file exists; on the configuration page, the list of
//   recorded backups when the backup step is off and the restore step on.
// - Focus: "Sair" on the conclusion page; "Próximo >>" after a clean end; "Iniciar Backup" on
//   the backup page before a busy state began.
TControles DerivarControles(const TEstadoMigracao& AEstado);
