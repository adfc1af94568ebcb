/*
 * Gives a step three ways to end on its page: normally, with a failure line, or with a failure
 * that aborts. ExecutarGuardado runs a step's work and takes success or the aborting failure
 * depending on whether it threw.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"

#include <exception>

void Finalizar(TPaginaEtapa& APagina, bool AErro) {
    APagina.FinalizarProcessamento(AErro);
    APagina.GravarPainel();
}

void RegistrarFalha(TPaginaEtapa& APagina, const std::string& ALinha) {
    APagina.RegistrarLinha(ALinha);
    Finalizar(APagina, true);
}

void ReportarFalha(TPaginaEtapa& APagina, const std::string& ALinha, const std::string& ACaixa) {
    // The busy state ends first. The panel write and the pane line are each guarded, so neither
    // can stop Abortar from showing the box text.
    APagina.FinalizarProcessamento(true);
    try {
        APagina.GravarPainel();
    } catch (const std::exception&) {
    }
    try {
        APagina.RegistrarLinha(ALinha);
    } catch (const std::exception&) {
    }
    APagina.Abortar(ACaixa);
}

void ExecutarGuardado(TEstadoMigracao& AEstado, const TEtapaEnum* AEtapa, TPaginaEtapa& APagina, const TTextosFalha& ATextos,
                      const std::function<void()>& AExecucao,
                      const std::function<std::vector<std::string>()>& AResumo) {
    // The reason is copied out of the handler so the report runs after it. An exception from
    // Finalizar or the summary also lands here, setting Falhou after Concluida.
    std::string motivo;
    try {
        AExecucao();
        AEstado.SetSituacao(AEtapa, TSituacaoEtapa::Concluida);
        Finalizar(APagina, false);
        if (AResumo) APagina.ExibirResumo(AResumo());
        return;
    } catch (const std::exception& E) {
        motivo = E.what();
    }
    AEstado.SetSituacao(AEtapa, TSituacaoEtapa::Falhou);
    ReportarFalha(APagina, ATextos.Linha + motivo, ATextos.Caixa + motivo);
}
