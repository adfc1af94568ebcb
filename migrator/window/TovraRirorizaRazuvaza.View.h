#pragma once
// The wizard window TFormRirorizaRazuvaza: the program's only window. It leads through the steps
// of TEtapaEnum, one page each, with a side menu that shows where the run stands, a footer with
// "<< Anterior", "Próximo >>" and "Sair", a log pane and a wait panel on each working page, and
// the migration log "RirorizaRazuvaza.log" beside the program.
//
// The window wires and shows. The run's data and state live in its TMigracao; each step's work
// lives in its Qt-free unit (migrator/steps/), which reports through one of the window's pages
// (TovraRirorizaRazuvaza.Paginas.h); the state of every control follows from the run's state in
// one place, AtualizarControles (DerivarControles). The components come from
// TovraRirorizaRazuvaza.Layout.h.
//
// Construction is FormCreate (the run with its step maps and current step Introdução, the
// service object, the log writer and the settings file, then the components); the first show is
// FormShow, which also reports what an interrupted run left and proposes to resume it; a close request is FormClose, which may cancel it; destruction is FormDestroy.
//
// Enabled (Delphi's Enabled of a form) follows Windows: a disabled window takes no mouse or
// keyboard input, and cannot be closed from its title bar, but its controls keep their look (Qt's
// setEnabled(false) would grey the log pane while a step writes to it).
//
// Ownership: the window owns its service object, log writer, settings file, the run and the
// steps, and, through Qt's parent chain, its components. Threads: the user-interface thread only.

#include "framework/Padrao.Log.h"
#include "migrator/services/TovraRirorizaRazuvaza.Service.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaBackup.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaTrigger.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Migracao.h"
#include "migrator/window/TovraRirorizaRazuvaza.Layout.h"
#include "platform/win/Win.IniFiles.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <string>

// Appends ATexto to AMemo as a new line when a pane is given, and writes it to ALog as an INFO
// entry when a writer is given. Does not scroll.
void AdicionarLinhaLog(vcl::TRichEdit* AMemo, const std::string& ATexto, TLog* ALog);

class TFormRirorizaRazuvaza : public QWidget {
public:
    explicit TFormRirorizaRazuvaza(QWidget* AParent = nullptr);
    ~TFormRirorizaRazuvaza() override;
    TFormRirorizaRazuvaza(const TFormRirorizaRazuvaza&) = delete;
    TFormRirorizaRazuvaza& operator=(const TFormRirorizaRazuvaza&) = delete;

    // The window takes input: not while a step runs, unless it reported an error.
    bool Enabled() const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    // Swallows the input of this window's widgets while it is disabled.
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    // Test hook: the tests and the log pane benchmark call the private operations through it.
    friend class TFormRirorizaRazuvazaTestAccess;
    // The steps' pages: the current page, and the notice of "Executar trigger".
    class TPaginaJanela;
    class TPaginaAviso;

    void ConectarEventos();
    // The controls from the run's state; the focus only when AFocar.
    void AtualizarControles(bool AFocar = false);
    void AtualizarMenuLateral();
    void ExibirIconeEtapa(vcl::TPanel* APainel);
    void OcultarIcones(vcl::TPanel* APainel);
    int GetLarguraTexto(const std::string& ATexto) const;
    void ExibirBackupsDoIni(bool AListar);

    // Lifecycle.
    void FormShow();
    // What an interrupted run left (memRetomada and the log), and the resume proposed.
    void ExaminarExecucaoAnterior();
    bool FormClose();  // whether the window may close

    // Navigation.
    void ExibirEtapa(const TEtapaEnum* AEtapa);
    const TEtapaEnum* GetProximaEtapa() const;

    // Event handlers.
    void btnProximoClick();
    void btnAnteriorClick();
    void btnBackupClick();
    void imgConfigClick();
    void OnCheckBoxClick(const TEtapaEnum* AEtapa, bool AMarcado);
    void chkPDVClick();
    void btnExecutarTriggerClick();

    // What entering a page starts.
    void AtualizarCaminhosBancos();
    void DesinstalarFirebird();
    void InstalarFirebird();
    void EfetuarRestore();
    void ExibirConclusao();

    // Busy state and run log, as the pages report them.
    void IniciarProcessamento();
    void FinalizarProcessamento(bool AErro);
    void GravarPainel();
    void AdicionarLog(const std::string& ATexto, bool AErro);
    // A line for the current pane and the log file (AdicionarLinhaLog).
    void RegistrarLinha(const std::string& ALinha);
    // Replaces the current pane by ALinhas (each to the log file too) and scrolls to its end.
    void ExibirResumo(const std::vector<std::string>& ALinhas);
    void RolarLogParaFim();
    vcl::TRichEdit* GetLogEtapaAtual() const;

    static std::string GetCaminhoArquivoIni();

    std::unique_ptr<TMigratorService> FMigratorService;
    std::unique_ptr<TLogArquivo> FLog;
    std::unique_ptr<TIniFile> FArquivoIni;
    TMigracao FMigracao;  // FEtapaAtual, FEtapas, FConcluidas, FConexoes, FBackupList, FHasError, ...
    TEtapaBackup FEtapaBackup{*FMigratorService, *FArquivoIni};
    TEtapaRestore FEtapaRestore{*FMigratorService, *FArquivoIni};
    TEtapaTrigger FEtapaTrigger{*FMigratorService, *FArquivoIni};
    TDiarioMigracao FDiario{*FArquivoIni};

    TComponentes FComponentes;
    QFont FFonteCanvas;  // the window canvas's font, for GetLarguraTexto
};
