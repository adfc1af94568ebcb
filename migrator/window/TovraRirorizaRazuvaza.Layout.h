#pragma once
// The wizard window's components as designed: header, side menu, one page per step, the log
// panes and wait panels of the working steps, the configuration boxes and the footer. Everything
// that belongs to a step (its page, side panel, log pane, configuration box) comes from one table
// keyed by TEtapaEnum, so that adding or reordering a step touches that table only. Every
// component carries its Delphi name as object name, and those of a step its code as "Tag".
//
// The builder only makes and places components: it connects no signal and sets no state (checks,
// visibility, enabled); the window wires them and derives their state.

#include "migrator/steps/TovraRirorizaRazuvaza.Etapa.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vcl {
class TImage;
class TPanel;
class TRichEdit;
}  // namespace vcl

// The client area's size.
inline constexpr int LarguraJanela = 983;
inline constexpr int AlturaJanela = 481;

// A working step's log pane and wait panel.
struct TPainelLog {
    vcl::TRichEdit* Memo = nullptr;
    vcl::TPanel* Aguarde = nullptr;
};

// The components the window works with, owned by the window through their parents.
struct TComponentes {
    QTabWidget* PageControl1 = nullptr;
    std::map<const TEtapaEnum*, QWidget*> Paginas;               // every step
    std::map<const TEtapaEnum*, vcl::TPanel*> PaineisLaterais;   // the side menu's steps
    std::map<const TEtapaEnum*, TPainelLog> Logs;                // the working steps
    std::map<const TEtapaEnum*, QCheckBox*> Checks;              // the configuration page's steps
    vcl::TImage* imgConfig = nullptr;
    // What the start found of an interrupted run (hidden when nothing was found).
    vcl::TRichEdit* memRetomada = nullptr;
    QLineEdit* edtBancoTovra = nullptr;
    QLineEdit* edtBancoAuxiliar = nullptr;
    QLineEdit* edtBancoPDV = nullptr;
    QCheckBox* chkPDV = nullptr;
    QPushButton* btnBackup = nullptr;
    QLabel* lblUtilizeVersao = nullptr;
    QLabel* lblBackupsIni = nullptr;
    QPushButton* btnExecutarTrigger = nullptr;
    QLabel* lblVersao = nullptr;
    QPushButton* btnAnterior = nullptr;
    QPushButton* btnProximo = nullptr;
    QPushButton* btnSair = nullptr;
};

// Builds every component of AForm (the window itself: size, title, font and colour too).
TComponentes CriarComponentes(QWidget& AForm);

// A caption as the toolkit shows it: CR LF and CR become line breaks.
QString Caption(const std::string& ATexto);
