#pragma once
// A step's page as the steps drive it: its pane, wait panel, log file and dialogs. Every step
// reports through this one contract. The window has two pages: its current page, whose pane
// gets the step's lines, and the notice of "Executar trigger", which shows the progress in a
// temporary message window; tests implement it without a window.

#include "migrator/steps/TovraRirorizaRazuvaza.Estado.h"

#include <functional>
#include <string>
#include <vector>

class TPaginaEtapa {
public:
    // A line for the pane and the log file; raises when the log file cannot be written, after the
    // line reached the pane.
    virtual void RegistrarLinha(const std::string& ALinha) = 0;
    // A step's outcome on one database: ALinha for the pane and the log file, as RegistrarLinha;
    // a page that shows its progress in a notice shows AAviso there instead (nothing when empty).
    virtual void RegistrarResultado(const std::string& ALinha, const std::string& AAviso) = 0;
    // A piece of a tool's or service's output, and whether it is an error line (which the log file
    // gets too, and which puts the wizard in its error state; a notice shows it in a box and ends
    // the operator's action silently).
    virtual void AdicionarLog(const std::string& ATexto, bool AErro) = 0;
    // The busy state with the page's wait panel.
    virtual void IniciarProcessamento() = 0;
    // Its end, which makes the window usable again; with AErro the wizard's error state. Outside a
    // busy state, the error state alone. Never raises.
    virtual void FinalizarProcessamento(bool AErro) = 0;
    // The pane's whole text to the log file as one entry; raises when it cannot be written.
    virtual void GravarPainel() = 0;
    // Replaces the pane by the summary ALinhas (each one to the log file too, which may raise) and
    // scrolls to its end.
    virtual void ExibirResumo(const std::vector<std::string>& ALinhas) = 0;
    // Shows AMensagem with "Ok" and ends the operator's action silently: the window's version
    // does not return (TDialog::Abort), so the step calls it last.
    virtual void Abortar(const std::string& AMensagem) = 0;

protected:
    ~TPaginaEtapa() = default;
};

// The end of a busy state as the steps make it: FinalizarProcessamento, then the pane to the log
// file (GravarPainel, which may raise).
void Finalizar(TPaginaEtapa& APagina, bool AErro);

// A failure outside a guarded run (a database that does not load, an empty list): ALinha for the
// pane and the log file, then the error state with the pane to the log file. Raises when the log
// file cannot be written.
void RegistrarFalha(TPaginaEtapa& APagina, const std::string& ALinha);

// A step's run that failed: the end of the busy state with the error flag, the pane and ALinha
// for the log, then Abortar with ACaixa. The log file may be what failed: writing the failure to
// it may fail again, and the operator is told by the box either way.
void ReportarFalha(TPaginaEtapa& APagina, const std::string& ALinha, const std::string& ACaixa);

// The texts of a step's failure, each followed by the reason: the line for the pane and the log
// file, and the box.
struct TTextosFalha {
    const char* Linha;
    const char* Caixa;
};

// The guarded run of step AEtapa in the busy state that the caller began on APagina: AExecucao,
// then the step done in AEstado, the end of the busy state and the summary AResumo gives (none
// without AResumo). Any failure there makes the step failed and is reported with ATextos
// (ReportarFalha).
void ExecutarGuardado(TEstadoMigracao& AEstado, const TEtapaEnum* AEtapa, TPaginaEtapa& APagina, const TTextosFalha& ATextos,
                      const std::function<void()>& AExecucao,
                      const std::function<std::vector<std::string>()>& AResumo = {});
