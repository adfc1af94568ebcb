/*
 * Drives the wizard window: handlers change the run's TMigracao and then call AtualizarControles,
 * which derives every control from that state. Navigation passes through ExibirEtapa, which enters
 * a page, skips disabled steps and starts the page's work from a table of member functions. Steps
 * report back through a TPaginaJanela or TPaginaAviso made on the stack for one call, and its
 * methods land in the busy-state and log methods at the end. While the state disables the window,
 * an application-wide event filter swallows its input and closeEvent refuses title-bar closes.
 */
#include "migrator/window/TovraRirorizaRazuvaza.View.h"

#include "framework/ClasseUtilidades.h"
#include "framework/Padrao.Dialog.h"
#include "framework/Padrao.Utils.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Controles.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaServidor.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Retomada.h"
#include "migrator/window/TovraRirorizaRazuvaza.Paginas.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.Colors.h"
#include "platform/qt/Qt.Controls.h"
#include "platform/qt/Qt.Cursor.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/qt/Qt.Text.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

#include <map>
#include <vector>

namespace {

// A bare file name with no directory; GetFullFileName on the writer gives the full path that the
// conclusion and error lines show.
const char* const NomeArquivoLog = "RirorizaRazuvaza.log";
// Joined to the application directory by GetCaminhoArquivoIni.
const char* const NomeArquivoIni = "RirorizaRazuvaza.ini";

const char* const PerguntaSair = "A migração não foi finalizada por completo.\r\n\r\nDeseja realmente sair?";

// Maps a side panel's state to its colour; Desabilitada, and any value the switch does not list,
// falls through to gray.
QColor CorDoPainel(TCorPainel ACor) {
    switch (ACor) {
        case TCorPainel::Atual: return vcl::clNavy;
        case TCorPainel::Concluida: return vcl::clHotLight;
        case TCorPainel::Habilitada: return vcl::clHighlight;
        case TCorPainel::Desabilitada: break;
    }
    return vcl::clGray;
}

bool Contem(const std::string& ATexto, const char* AParte) { return ATexto.find(AParte) != std::string::npos; }

// Focus is only moved to a control that is shown and enabled.
bool PodeFocar(const QWidget* AControle) { return AControle->isVisible() && AControle->isEnabled(); }

}  // namespace

void AdicionarLinhaLog(vcl::TRichEdit* AMemo, const std::string& ATexto, TLog* ALog) {
    if (AMemo != nullptr) AMemo->Lines().Add(ATexto);
    if (ALog != nullptr) ALog->Info(ATexto);
}

// ---- FormCreate and FormDestroy ----------------------------------------------------------------

TFormRirorizaRazuvaza::TFormRirorizaRazuvaza(QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FMigratorService(std::make_unique<TMigratorService>()),
      FLog(std::make_unique<TLogArquivo>(NomeArquivoLog)),
      FArquivoIni(std::make_unique<TIniFile>(GetCaminhoArquivoIni())),
      FComponentes(CriarComponentes(*this)) {
    // Members initialise in declaration order, so the service and settings file exist before the
    // steps that take them by reference, and FComponentes is built last, just before this body
    // wires and derives it.
    ConectarEventos();
    AtualizarControles();
    FMigracao.AbrirDefinicoes();
    // Centres the window on the primary screen's available area; with no screen, it stays where Qt
    // placed it.
    if (const QScreen* tela = QGuiApplication::primaryScreen(); tela != nullptr)
        move(tela->availableGeometry().center() - rect().center());
    // An application-wide filter sees the events of every child widget, which lets eventFilter
    // swallow this window's input while it is disabled; the destructor removes it again.
    qApp->installEventFilter(this);
}

TFormRirorizaRazuvaza::~TFormRirorizaRazuvaza() { qApp->removeEventFilter(this); }

void TFormRirorizaRazuvaza::ConectarEventos() {
    const TComponentes& c = FComponentes;
    // imgConfig takes a callback member rather than a Qt signal.
    c.imgConfig->OnClick = [this] { imgConfigClick(); };
    connect(c.chkPDV, &QCheckBox::clicked, this, [this] { chkPDVClick(); });
    connect(c.btnBackup, &QPushButton::clicked, this, [this] { btnBackupClick(); });
    for (const auto& [etapa, check] : c.Checks)
        connect(check, &QCheckBox::clicked, this, [this, etapa = etapa](bool AMarcado) { OnCheckBoxClick(etapa, AMarcado); });
    connect(c.btnExecutarTrigger, &QPushButton::clicked, this, [this] { btnExecutarTriggerClick(); });
    connect(c.btnAnterior, &QPushButton::clicked, this, [this] { btnAnteriorClick(); });
    connect(c.btnProximo, &QPushButton::clicked, this, [this] { btnProximoClick(); });
    // Sair goes through close(), so it meets closeEvent and the FormClose question just as the
    // title bar does.
    connect(c.btnSair, &QPushButton::clicked, this, [this] { close(); });
}

// ---- The controls, from the run's state --------------------------------------------------------------

bool TFormRirorizaRazuvaza::Enabled() const { return DerivarControles(FMigracao.Estado()).JanelaHabilitada; }

// Handlers change only the run's state and then call this; because every control is derived
// afresh, calling it twice gives the same result.
void TFormRirorizaRazuvaza::AtualizarControles(bool AFocar) {
    const TEstadoMigracao& estado = FMigracao.Estado();
    const TControles controles = DerivarControles(estado);
    const TComponentes& c = FComponentes;
    c.btnAnterior->setEnabled(controles.Anterior);
    c.btnProximo->setEnabled(controles.Proximo);
    c.btnSair->setEnabled(controles.Sair);
    c.btnBackup->setEnabled(controles.IniciarBackup);
    vcl::SetScreenCursor(controles.Ampulheta ? vcl::TCursor::crHourGlass : vcl::TCursor::crDefault);
    // Only the derived page's tab stays visible; every other step's tab is hidden.
    for (const auto& [etapa, pagina] : c.Paginas) c.PageControl1->setTabVisible(c.PageControl1->indexOf(pagina), etapa == controles.Pagina);
    // at throws if the derived page has no entry in Paginas; the layout table gives every step
    // one.
    c.PageControl1->setCurrentWidget(c.Paginas.at(controles.Pagina));
    for (const auto& [etapa, log] : c.Logs) log.Aguarde->setVisible(etapa == controles.PainelAguarde);
    // The checks mirror the enabled steps on every refresh, so a click that OnCheckBoxClick does
    // not accept is undone here.
    for (const auto& [etapa, check] : c.Checks) check->setChecked(estado.Navegacao.EtapaHabilitada(etapa));
    // at throws unless the configuration page holds a check for Backup.
    c.Checks.at(TEtapaEnum::Backup)->setEnabled(controles.PularBackup);
    c.chkPDV->setChecked(FMigracao.ApenasPDV());
    ExibirBackupsDoIni(controles.ListarBackupsDoIni);
    AtualizarMenuLateral();
    // Focus moves only when the caller asks for it and the window takes input, so a refresh during
    // a running step leaves focus alone.
    if (!AFocar || !controles.JanelaHabilitada) return;
    const std::map<TAlvoFoco, QWidget*> alvos = {
        {TAlvoFoco::IniciarBackup, c.btnBackup}, {TAlvoFoco::Proximo, c.btnProximo}, {TAlvoFoco::Sair, c.btnSair}};
    // A focus target with no widget in this table, or whose widget is hidden or disabled, is
    // skipped.
    if (const auto alvo = alvos.find(controles.Foco); alvo != alvos.end() && PodeFocar(alvo->second)) alvo->second->setFocus();
}

// Every icon is hidden first and then shown again only where the panel's state asks, so a panel
// that loses its icon is cleared.
void TFormRirorizaRazuvaza::AtualizarMenuLateral() {
    const TEstadoMigracao& estado = FMigracao.Estado();
    for (const auto& [etapa, painel] : FComponentes.PaineisLaterais) {
        OcultarIcones(painel);
        const TEstadoPainel estadoPainel = estado.Navegacao.EstadoPainel(etapa, estado.EtapaAtual);
        vcl::SetColor(painel, CorDoPainel(estadoPainel.Cor));
        if (estadoPainel.ExibirIcone) ExibirIconeEtapa(painel);
    }
}

// The icon's position depends on the caption's pixel width in the panel's own font; that font is
// stored in FFonteCanvas because GetLarguraTexto measures with that member.
void TFormRirorizaRazuvaza::ExibirIconeEtapa(vcl::TPanel* APainel) {
    FFonteCanvas = APainel->font();
    const int largura = GetLarguraTexto(vcl::FromQString(APainel->text()));
    for (vcl::TImage* imagem : APainel->findChildren<vcl::TImage*>()) {
        imagem->move(PosicaoIconeEsquerda(APainel->contentsRect().width(), largura, imagem->width()),
                     PosicaoIconeTopo(APainel->height(), imagem->height()));
        imagem->show();
    }
}

void TFormRirorizaRazuvaza::OcultarIcones(vcl::TPanel* APainel) {
    for (vcl::TImage* imagem : APainel->findChildren<vcl::TImage*>()) imagem->hide();
}

int TFormRirorizaRazuvaza::GetLarguraTexto(const std::string& ATexto) const { return vcl::TextWidth(FFonteCanvas, ATexto); }

void TFormRirorizaRazuvaza::ExibirBackupsDoIni(bool AListar) {
    QLabel* lista = FComponentes.lblBackupsIni;
    if (!AListar) {
        lista->hide();
        return;
    }
    // Read afresh from the settings file on every refresh; an empty list hides the label.
    const std::vector<std::string> linhas = TBackupsIni(*FArquivoIni).Linhas();
    // Joined with CR LF, which Caption turns into line breaks.
    lista->setText(Caption(JoinStrings(linhas, "\r\n")));
    lista->adjustSize();
    lista->setVisible(!linhas.empty());
}

// ---- FormShow, FormClose and the window's input ------------------------------------------------

void TFormRirorizaRazuvaza::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // Qt sends a spontaneous show event from the window system as well as the one from show();
    // only the latter runs FormShow, so it does not run twice.
    if (!AEvent->spontaneous()) FormShow();
}

void TFormRirorizaRazuvaza::FormShow() {
    // ExibirEtapa also runs the entry action of the state's starting step.
    ExibirEtapa(FMigracao.Estado().EtapaAtual);
    FComponentes.lblVersao->setText(vcl::ToQString("v. " + TVersaoAplicativo::Execute()));
    FComponentes.lblVersao->adjustSize();
    ExaminarExecucaoAnterior();
}

void TFormRirorizaRazuvaza::ExaminarExecucaoAnterior() {
    vcl::TRichEdit* memo = FComponentes.memRetomada;
    // One sink for the resume findings: each line goes both into memRetomada and into the log
    // file.
    const TRegistrarLinha linha = [this, memo](const std::string& ALinha) { AdicionarLinhaLog(memo, ALinha, FLog.get()); };
    const std::optional<TMigracaoInterrompida> interrupcao =
        ExaminarInicio(*FArquivoIni, TMigratorService::PastaInstalador(), linha);
    // The pane shows only if the examination wrote something.
    memo->setVisible(memo->Lines().Count() > 0);
    // No question is asked when nothing was interrupted, or when no step lies before the resume
    // point.
    if (!interrupcao || EtapasAntesDaRetomada(*interrupcao).empty()) return;
    // Asked once the window is on the screen, so that the operator sees what was found behind it.
    QTimer::singleShot(0, this, [this, linha, interrupcao = *interrupcao] {
        if (!TDialog::Confirm(PerguntaRetomada(interrupcao), true)) return;
        // The page is not re-entered here; AtualizarControles only redraws the controls from the
        // updated navigation state.
        AplicarRetomada(FMigracao.Estado().Navegacao, interrupcao);
        linha(Format("Retomada aceita: a migração segue a partir da etapa \"%s\".",
                     EtapaDoPasso(interrupcao.Retomar)->Descricao()));
        AtualizarControles();
    });
}

// A spontaneous close comes from the title bar or the system menu; a close() from code still has
// to pass FormClose.
void TFormRirorizaRazuvaza::closeEvent(QCloseEvent* AEvent) {
    // A disabled window cannot be closed from its title bar.
    if ((!Enabled() && AEvent->spontaneous()) || !FormClose()) {
        AEvent->ignore();
        return;
    }
    AEvent->accept();
}

bool TFormRirorizaRazuvaza::FormClose() {
    const TEstadoMigracao& estado = FMigracao.Estado();
    // After an error, the window closes without asking.
    if (estado.HasError) return true;
    // Only these three steps ask before closing; they are the ones whose entry action uninstalls,
    // installs or restores.
    if (TEtapaEnum::EqualsIn(estado.EtapaAtual, {TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5,
                                                 TEtapaEnum::Restore}))
        return TDialog::Confirm(PerguntaSair, true);
    return true;
}

bool TFormRirorizaRazuvaza::eventFilter(QObject* AObject, QEvent* AEvent) {
    // Everything passes while the window is enabled, and so do non-widgets and widgets of other
    // windows, such as message boxes, which keep working.
    if (Enabled() || !AObject->isWidgetType() || static_cast<QWidget*>(AObject)->window() != this) return false;
    switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        // Only input is consumed; paint, resize, timer and other events still reach the widgets,
        // so the log pane keeps updating.
        case QEvent::ContextMenu: return true;
        default: return false;
    }
}

// ---- Navigation ---------------------------------------------------------------------------------

void TFormRirorizaRazuvaza::ExibirEtapa(const TEtapaEnum* AEtapa) {
    // Configuracao is never entered here: a request for it enters Introducao, and the
    // configuration page is opened through imgConfigClick.
    TEstadoMigracao& estado = FMigracao.Estado();
    estado.EntrarNaPagina(AEtapa == TEtapaEnum::Configuracao ? TEtapaEnum::Introducao : AEtapa);
    // A disabled step is skipped by recursing to the next one; Conclusao is shown even when it is
    // disabled.
    if (!estado.Navegacao.EtapaDisponivel(estado.EtapaAtual)) {
        FLog->Info("Etapa \"" + AEtapa->Descricao() + "\" foi desabilitada");
        if (AEtapa != TEtapaEnum::Conclusao) {
            ExibirEtapa(GetProximaEtapa());
            return;
        }
    }
    AtualizarControles();
    // Availability is checked on the requested step, so a disabled Conclusao is shown but starts
    // nothing.
    if (!estado.Navegacao.EtapaDisponivel(AEtapa)) return;

    using TAoEntrar = void (TFormRirorizaRazuvaza::*)();
    // Steps not listed here only show their page; each action may run a whole step before
    // AtualizarControles(true) moves the focus.
    static const std::map<const TEtapaEnum*, TAoEntrar> aoEntrar = {
        {TEtapaEnum::Backup, &TFormRirorizaRazuvaza::AtualizarCaminhosBancos},
        {TEtapaEnum::DesinstalarFirebird3, &TFormRirorizaRazuvaza::DesinstalarFirebird},
        {TEtapaEnum::InstalarFirebird5, &TFormRirorizaRazuvaza::InstalarFirebird},
        {TEtapaEnum::Restore, &TFormRirorizaRazuvaza::EfetuarRestore},
        {TEtapaEnum::Conclusao, &TFormRirorizaRazuvaza::ExibirConclusao},
    };
    if (const auto acao = aoEntrar.find(estado.EtapaAtual); acao != aoEntrar.end()) (this->*acao->second)();
    AtualizarControles(true);
}

const TEtapaEnum* TFormRirorizaRazuvaza::GetProximaEtapa() const {
    const TEstadoMigracao& estado = FMigracao.Estado();
    return estado.Navegacao.GetProximaEtapa(estado.EtapaAtual);
}

// ---- Event handlers -----------------------------------------------------------------------------

void TFormRirorizaRazuvaza::btnProximoClick() {
    TEstadoMigracao& estado = FMigracao.Estado();
    estado.Navegacao.ConcluirEtapa(estado.EtapaAtual);
    ExibirEtapa(GetProximaEtapa());
}

// Anterior always returns to Introducao, not to the step before the current one.
void TFormRirorizaRazuvaza::btnAnteriorClick() { ExibirEtapa(TEtapaEnum::Introducao); }

void TFormRirorizaRazuvaza::btnBackupClick() {
    // The page lives only for this call; the backup reports through it into the current pane.
    TPaginaJanela pagina(*this);
    FEtapaBackup.Efetuar(FMigracao, pagina);
}

void TFormRirorizaRazuvaza::chkPDVClick() {
    // The connection paths are reloaded at once, so the database boxes match the PDV-only choice.
    FMigracao.SetApenasPDV(FComponentes.chkPDV->isChecked());
    AtualizarCaminhosBancos();
}

// The silent abort of a flagged notice was shown already; any other failure gets its box. Both
// leave the wizard in its error state.
void TFormRirorizaRazuvaza::btnExecutarTriggerClick() {
    // Holds the failure text so that the error box is shown after the try block has been left.
    std::string falha;
    try {
        {
            // Inner scope: the notice's temporary message window closes before the success box
            // appears.
            TPaginaAviso aviso(*this);
            FEtapaTrigger.Executar(FMigracao, aviso);
        }
        TDialog::Info("Trigger criada com sucesso", true);
        return;
    } catch (const EAbort&) {
        // Ends the busy state as failed and rethrows, so the application's dispatch treats the
        // abort as silent.
        FinalizarProcessamento(true);
        throw;
    } catch (const std::exception& E) {
        falha = E.what();
    }
    FinalizarProcessamento(true);
    TDialog::Abort("Erro na execução da Trigger\r\n\r\n" + falha, true);
}

void TFormRirorizaRazuvaza::imgConfigClick() {
    // A click while already on the configuration page does nothing.
    if (FMigracao.Estado().EtapaAtual == TEtapaEnum::Configuracao) return;
    // Whether the settings file holds a backup list is passed on to the state.
    FMigracao.Estado().AbrirConfiguracao(TBackupsIni(*FArquivoIni).Existe());
    AtualizarControles();
}

void TFormRirorizaRazuvaza::OnCheckBoxClick(const TEtapaEnum* AEtapa, bool AMarcado) {
    // A check changes the enabled steps only on the configuration page; anywhere else,
    // AtualizarControles restores its old mark.
    if (FMigracao.Estado().EtapaAtual == TEtapaEnum::Configuracao)
        FMigracao.Estado().Navegacao.SetEtapaHabilitada(AEtapa, AMarcado);
    AtualizarControles();
}

// ---- What entering a page starts ------------------------------------------------------------------

void TFormRirorizaRazuvaza::AtualizarCaminhosBancos() {
    TPaginaJanela pagina(*this);
    // Failures reported while reloading go to the current page through RegistrarFalha.
    FMigracao.RecarregarConexoes([&pagina](const std::string& ALinha) { RegistrarFalha(pagina, ALinha); });
    for (const std::shared_ptr<TConexao>& conexao : FMigracao.Conexoes()) {
        // The comparison is done in upper case, so file names match regardless of case.
        const std::string caminho = UpperCase(conexao->Caminho());
        QLineEdit* caixa = nullptr;
        // A path ending in TOVRAAUXILIAR.FDB does not contain TOVRA.FDB, so the two tests do not
        // overlap; the PDV box is chosen by connection name, and a connection that matches none
        // leaves every box unchanged.
        if (Contem(caminho, "TOVRA.FDB")) caixa = FComponentes.edtBancoTovra;
        else if (Contem(caminho, "TOVRAAUXILIAR.FDB")) caixa = FComponentes.edtBancoAuxiliar;
        else if (UpperCase(conexao->Nome()) == "PDV") caixa = FComponentes.edtBancoPDV;
        if (caixa != nullptr) caixa->setText(vcl::ToQString(conexao->Caminho()));
    }
}

void TFormRirorizaRazuvaza::DesinstalarFirebird() {
    TPaginaJanela pagina(*this);
    // Uninstall and install share EfetuarEtapaServidor with the journal FDiario; only the service
    // call in the lambda differs.
    EfetuarEtapaServidor(FMigracao, FDiario, EtapaDesinstalacao(), pagina,
                         [this](const AMigrationCallBack& ACallBack) { FMigratorService->DesinstalarFirebird(ACallBack); });
}

void TFormRirorizaRazuvaza::InstalarFirebird() {
    TPaginaJanela pagina(*this);
    EfetuarEtapaServidor(FMigracao, FDiario, EtapaInstalacao(), pagina, [this](const AMigrationCallBack& ACallBack) {
        FMigratorService->BaixarEInstalarFirebird503(ACallBack);
    });
}

void TFormRirorizaRazuvaza::EfetuarRestore() {
    TPaginaJanela pagina(*this);
    EfetuarRestoreETrigger(FEtapaRestore, FEtapaTrigger, FMigracao, pagina);
}

void TFormRirorizaRazuvaza::ExibirConclusao() {
    FComponentes.lblUtilizeVersao->clear();
    FComponentes.lblUtilizeVersao->setText(
        Caption("Utilize o Sistema Tovra na versão 15.0.0 ou superior.\r\nArquivo de log salvo em: " + FLog->GetFullFileName()));
}

// ---- Busy state and run log ----------------------------------------------------------------------

void TFormRirorizaRazuvaza::IniciarProcessamento() {
    // The state goes busy before the controls refresh, so the window stops taking input before the
    // service starts writing.
    FMigracao.Estado().IniciarProcessamento();
    AtualizarControles();
    vcl::TRichEdit* memo = GetLogEtapaAtual();
    // The service gets the current pane's lines, or null on a page without a log pane.
    FMigratorService->SetLog(memo != nullptr ? &memo->Lines() : nullptr);
    // Pending events are processed so that the disabled controls and the hourglass are drawn
    // before the long work begins.
    vcl::ProcessMessages();
}

void TFormRirorizaRazuvaza::FinalizarProcessamento(bool AErro) {
    FMigracao.Estado().FinalizarProcessamento(AErro);
    // After a failure, the focus is not moved.
    AtualizarControles(!AErro);
}

void TFormRirorizaRazuvaza::GravarPainel() {
    const vcl::TRichEdit* memo = GetLogEtapaAtual();
    if (memo == nullptr) return;
    std::vector<std::string> linhas;
    // Copies the pane line by line and writes it to the log file as one INFO entry.
    for (int i = 0; i < memo->Lines().Count(); ++i) linhas.push_back(memo->Lines().Strings(i));
    FLog->Info(JoinStrings(linhas, "\r\n"));
}

void TFormRirorizaRazuvaza::AdicionarLog(const std::string& ATexto, bool AErro) {
    vcl::TRichEdit* memo = GetLogEtapaAtual();
    if (memo != nullptr) memo->Lines().Add(ATexto);
    if (AErro) {
        // After an error, the pane's default text colour is set to red and a pointer to the log
        // file is added.
        if (memo != nullptr) {
            memo->SetDefaultTextColor(vcl::clRed);
            memo->Lines().Add("Verifique o arquivo de log:" + FLog->GetFullFileName());
        }
        // The error is recorded before the refresh, so the controls derive the error state and
        // Enabled turns true again.
        FMigracao.Estado().RegistrarErro();
        AtualizarControles();
        // Flagged lines go to the log file here; unflagged lines reach only the pane.
        FLog->Error(ATexto);
    }
    RolarLogParaFim();
}

void TFormRirorizaRazuvaza::RegistrarLinha(const std::string& ALinha) {
    AdicionarLinhaLog(GetLogEtapaAtual(), ALinha, FLog.get());
}

void TFormRirorizaRazuvaza::ExibirResumo(const std::vector<std::string>& ALinhas) {
    // The pane is cleared before the summary is written; the log file keeps everything written
    // before it.
    if (vcl::TRichEdit* memo = GetLogEtapaAtual(); memo != nullptr) memo->Lines().Clear();
    for (const std::string& linha : ALinhas) RegistrarLinha(linha);
    RolarLogParaFim();
    vcl::ProcessMessages();
}

void TFormRirorizaRazuvaza::RolarLogParaFim() {
    if (vcl::TRichEdit* memo = GetLogEtapaAtual(); memo != nullptr) memo->ScrollToEnd();
}

vcl::TRichEdit* TFormRirorizaRazuvaza::GetLogEtapaAtual() const {
    // Only working steps have panes; on any other page this returns null, and the callers then
    // skip the pane.
    const auto log = FComponentes.Logs.find(FMigracao.Estado().EtapaAtual);
    return log == FComponentes.Logs.end() ? nullptr : log->second.Memo;
}

std::string TFormRirorizaRazuvaza::GetCaminhoArquivoIni() { return TPath::Combine(GetDiretorioAplicacao(), NomeArquivoIni); }
