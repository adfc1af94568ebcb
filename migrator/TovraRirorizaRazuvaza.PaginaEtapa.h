#pragma once
// A step's page as the step drives it (the backup and restore steps): its pane, wait panel, log
// file and dialogs. The window implements it once per page; tests implement it without a window.

#include <string>
#include <vector>

class TPaginaEtapa {
public:
    // A line for the pane and the log file; raises when the log file cannot be written, after the
    // line reached the pane.
    virtual void RegistrarLinha(const std::string& ALinha) = 0;
    // A piece of gbak's output, and whether it is an error line (which the log file gets too).
    virtual void AdicionarLog(const std::string& ATexto, bool AErro) = 0;
    // The busy state with the page's wait panel, and its end, which makes the window usable again,
    // sets its controls from the wizard's state and then writes the pane to the log file (and
    // raises when it cannot).
    virtual void IniciarProcessamento() = 0;
    virtual void FinalizarProcessamento(bool AErro) = 0;
    // Replaces the pane by the summary ALinhas (each one to the log file too, which may raise),
    // scrolls to its end, then does what the page does after its summary.
    virtual void ExibirResumo(const std::vector<std::string>& ALinhas) = 0;
    // Shows AMensagem with "Ok" and ends the operator's action silently: the window's version
    // does not return (TDialog::Abort), so the step calls it last.
    virtual void Abortar(const std::string& AMensagem) = 0;

protected:
    ~TPaginaEtapa() = default;
};

// A step's run that failed: the end of the busy state with the error flag, ALinha for the pane and
// the log, then Abortar with ACaixa. The log file may be what failed: writing the failure to it
// may fail again, and the operator is told by the box either way.
void ReportarFalha(TPaginaEtapa& APagina, const std::string& ALinha, const std::string& ACaixa);
