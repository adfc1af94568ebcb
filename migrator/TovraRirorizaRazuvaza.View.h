#pragma once
// The wizard window TFormRirorizaRazuvaza: the program's only window. It leads through the steps
// of TEtapaEnum, one page each, with a side menu that shows where the run stands, a footer with
// "<< Anterior", "Próximo >>" and "Sair", a log pane and a wait panel on each working page, and
// the migration log "RirorizaRazuvaza.log" beside the program.
//
// Construction is FormCreate (the step maps, the current step Introdução, the service object,
// the log writer and the settings file, then the components); the first show is FormShow; a
// close request is FormClose, which may cancel it; destruction is FormDestroy.
//
// Every component carries its Delphi name as object name and its Tag as the dynamic property
// "Tag" (platform/qt/Qt.Controls.h); docs/window.md lists the choices made where Qt differs.
//
// Enabled (Delphi's Enabled of a form) follows Windows: a disabled window takes no mouse or
// keyboard input, and cannot be closed from its title bar, but its controls keep their look (Qt's
// setEnabled(false) would grey the log pane while a step writes to it).
//
// Ownership: the window owns its service object, log writer, settings file, the store of
// connection definitions with the single database connection, the database list and the backup
// records, and, through Qt's parent chain, its components. Threads: the user-interface thread only.

#include "framework/Padrao.Log.h"
#include "migrator/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/TovraRirorizaRazuvaza.Etapa.h"
#include "migrator/TovraRirorizaRazuvaza.EtapaBackup.h"
#include "migrator/TovraRirorizaRazuvaza.EtapaRestore.h"
#include "migrator/TovraRirorizaRazuvaza.EtapaServidor.h"
#include "migrator/TovraRirorizaRazuvaza.EtapaTrigger.h"
#include "migrator/TovraRirorizaRazuvaza.Navegacao.h"
#include "migrator/TovraRirorizaRazuvaza.Rodape.h"
#include "migrator/TovraRirorizaRazuvaza.Service.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.IniFiles.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TMensagemTemporaria;

namespace vcl {
class TImage;
class TPanel;
class TRichEdit;
}  // namespace vcl

// Appends ATexto to AMemo as a new line when a pane is given, and writes it to ALog as an INFO
// entry when a writer is given. Does not scroll.
void AdicionarLinhaLog(vcl::TRichEdit* AMemo, const std::string& ATexto, TLog* ALog);

class TFormRirorizaRazuvaza : public QWidget {
public:
    explicit TFormRirorizaRazuvaza(QWidget* AParent = nullptr);
    ~TFormRirorizaRazuvaza() override;
    TFormRirorizaRazuvaza(const TFormRirorizaRazuvaza&) = delete;
    TFormRirorizaRazuvaza& operator=(const TFormRirorizaRazuvaza&) = delete;

    bool Enabled() const { return FHabilitado; }
    void SetEnabled(bool AHabilitado) { FHabilitado = AHabilitado; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    // Swallows the input of this window's widgets while it is disabled.
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    // Test hook: the tests and the log pane benchmark call the private operations through it.
    friend class TFormRirorizaRazuvazaTestAccess;

    // Components.
    void CriarComponentes();
    void CriarCabecalho();
    void CriarMenuLateral();
    void CriarPaginas();
    void CriarIntroducao(QWidget* APagina);
    void CriarBackup(QWidget* APagina);
    // A page that only shows a step's log: its title, its pane and its wait panel.
    struct TModeloPaginaDeLog {
        int Tag;                   // the pane's Tag: the step's code
        const char* NomeTitulo;    // object names
        const char* NomeMemo;
        const char* NomePainel;
        const char* Titulo;        // captions
        const char* CaptionPainel;
        int EsquerdaPainel;        // the wait panel's left and width
        int LarguraPainel;
    };
    struct TPaginaDeLog {
        vcl::TRichEdit* Memo;
        vcl::TPanel* Aguarde;
    };
    TPaginaDeLog CriarPaginaDeLog(QWidget* APagina, const TModeloPaginaDeLog& AModelo);
    void CriarConclusao(QWidget* APagina);
    void CriarConfiguracao(QWidget* APagina);
    void CriarRodape();
    vcl::TRichEdit* CriarMemo(QWidget* APagina, const char* ANome, int ATag, const QRect& AGeometria);
    vcl::TPanel* CriarPainelAguarde(QWidget* APagina, const char* ANome, const char* ACaption, const QRect& AGeometria);
    bool PodeFocar(const QWidget* AControle) const;
    void AtualizarControles();

    // Lifecycle.
    void FormShow();
    bool FormClose();  // whether the window may close

    // Navigation.
    void ExibirEtapa(const TEtapaEnum* AEtapa);
    const TEtapaEnum* GetProximaEtapa() const;
    bool EtapaHabilitada(const TEtapaEnum* AEtapa) const;
    bool EtapaConcluida(const TEtapaEnum* AEtapa) const;
    bool EtapaDisponivel(const TEtapaEnum* AEtapa) const;
    void SetEtapaHabilitada(const TEtapaEnum* AEtapa, bool AHabilitada);
    void AtualizarMenuLateral();
    void ExibirIconeEtapa(vcl::TPanel* APainel);
    void OcultarIcones(vcl::TPanel* APainel);
    int GetLarguraTexto(const std::string& ATexto) const;

    // Event handlers.
    void btnProximoClick();
    void btnAnteriorClick();
    void btnSairClick();
    void btnBackupClick();
    void imgConfigClick();
    void tsConfigShow();
    void OnCheckBoxClick(QObject* ASender);
    void chkPDVClick();
    void btnExecutarTriggerClick();

    // Databases and connections.
    TOpcoesCarga OpcoesCarga() const;
    TListaConexoes CarregarConexoes();
    void RecarregarConexoes();
    void AtualizarCaminhosBancos();

    // The steps drive their pages through TPaginaJanela (a page without summary: nullptr).
    class TPaginaJanela;
    void DesinstalarFirebird();
    void InstalarFirebird();
    void EfetuarBackup();
    void ExibirResumoBackup(const std::vector<std::string>& ALinhas);
    void EfetuarRestore();
    void ExibirResumoRestore(const std::vector<std::string>& ALinhas);
    // The compatibility trigger: AExibirMensagem true reports in a notice (the configuration
    // page's button), false in the current pane (the end of the restore). Raises the first
    // failure's error.
    class TDestinoJanela;
    void ExecuteTrigger(bool AExibirMensagem);
    // The notice's text; a flagged one is shown in a box that ends the run silently. Nothing
    // without a notice.
    void AtualizarMensagemTemporaria(const std::string& ATexto, bool AErro);
    // Replaces the current pane by ALinhas (each to the log file too) and scrolls to its end.
    void ExibirResumo(const std::vector<std::string>& ALinhas);

    // Busy state and run log.
    void IniciarProcessamento(QWidget* APainelAguarde);
    void FinalizarProcessamento(QWidget* APainelAguarde, bool AErro);
    void AdicionarLog(const std::string& ATexto, bool AErro);
    void RolarLogParaFim();
    vcl::TRichEdit* GetLogEtapaAtual() const;

    // Settings file.
    static std::string GetCaminhoArquivoIni();
    static std::string GetChaveBackup(const std::string& ANome) { return ::GetChaveBackup(ANome); }
    bool ExisteBackupNoIni() const;
    void ExibirBackupsDoIni();
    // A line for the current pane and the log file (AdicionarLinhaLog).
    void RegistrarLinha(const std::string& ALinha);

    // FEtapas and FConcluidas.
    TNavegacaoEtapas FNavegacao;
    const TEtapaEnum* FEtapaAtual = TEtapaEnum::Introducao;
    std::unique_ptr<TMigratorService> FMigratorService;
    std::unique_ptr<TLogArquivo> FLog;
    std::unique_ptr<TIniFile> FArquivoIni;
    TEtapaBackup FEtapaBackup{*FMigratorService, *FArquivoIni};
    // The store is opened with the window; a file that fails to load leaves it closed, and the
    // next database load tries again and reports the fault (docs/window.md).
    fb::ConnectionDefs FDefinicoes;
    fb::Connection FConexaoBanco{FDefinicoes};
    TEtapaRestore FEtapaRestore{*FMigratorService, *FArquivoIni, FConexaoBanco};
    TEtapaTrigger FEtapaTrigger{*FMigratorService, FDefinicoes, FConexaoBanco};
    std::unique_ptr<TMensagemTemporaria> FMensagemTemporaria;  // the trigger's notice, while it runs
    std::unique_ptr<TListaConexoes> FConexoes;  // none until the databases are first loaded
    TListaBackups FBackupList;
    bool FHasError = false;
    TDateTime FHoraInicioBackup = 0;
    TDateTime FHoraInicioRestore = 0;

    bool FHabilitado = true;
    TRodape FRodape;  // the footer buttons' rules, applied by AtualizarControles
    QFont FFonteCanvas;  // the window canvas's font, for GetLarguraTexto

    // Components, owned by the window through their parents.
    vcl::TPanel* pnlHeader = nullptr;
    vcl::TImage* imgHeader = nullptr;
    QWidget* pnlMenuLateral = nullptr;
    vcl::TImage* Image7 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsIntroducao = nullptr;
    QWidget* tsBackup = nullptr;
    QWidget* tsDesinstalar = nullptr;
    QWidget* tsInstalarFirebird5 = nullptr;
    QWidget* tsRestore = nullptr;
    QWidget* tsConclusao = nullptr;
    QWidget* tsConfig = nullptr;
    QLabel* lblConfig = nullptr;
    vcl::TImage* imgConfig = nullptr;
    QLineEdit* edtBancoTovra = nullptr;
    QLineEdit* edtBancoAuxiliar = nullptr;
    QLineEdit* edtBancoPDV = nullptr;
    QCheckBox* chkPDV = nullptr;
    QPushButton* btnBackup = nullptr;
    vcl::TRichEdit* memLogBackup = nullptr;
    vcl::TPanel* pnlAguardeBackup = nullptr;
    vcl::TRichEdit* memLogDesinstalarFirebird = nullptr;
    vcl::TPanel* pnlAguardeDesinstalandoFB3 = nullptr;
    vcl::TRichEdit* memLogInstalarFirebird5 = nullptr;
    vcl::TPanel* pnlAguardeInstalandoFB5 = nullptr;
    vcl::TRichEdit* memLogRestore = nullptr;
    vcl::TPanel* pnlAguardeRestore = nullptr;
    QLabel* lblUtilizeVersao = nullptr;
    QCheckBox* chkBackup = nullptr;
    QCheckBox* chkDesinstalarFB3 = nullptr;
    QCheckBox* chkInstalarFB5 = nullptr;
    QCheckBox* chkRestore = nullptr;
    QLabel* lblBackupsIni = nullptr;
    QPushButton* btnExecutarTrigger = nullptr;
    vcl::TPanel* pnlFooter = nullptr;
    QLabel* lblVersao = nullptr;
    QPushButton* btnAnterior = nullptr;
    QPushButton* btnProximo = nullptr;
    QPushButton* btnSair = nullptr;
};
