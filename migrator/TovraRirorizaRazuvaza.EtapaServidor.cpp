/*
 * Runs a server operation in the page's busy state, with its progress sent to the page; a raised
 * std::exception goes to ReportarFalha with the step's texts.
 */
#include "migrator/TovraRirorizaRazuvaza.EtapaServidor.h"

#include <exception>
#include <string>

void EfetuarEtapaServidor(TPaginaEtapa& APagina, const TOperacaoServidor& AOperacao, const TTextosEtapaServidor& ATextos) {
    const AMigrationCallBack progresso = [&APagina](const std::string& ATexto, bool AErro) {
        APagina.AdicionarLog(ATexto, AErro);
    };
    APagina.IniciarProcessamento();
    std::string motivo;
    try {
        AOperacao(progresso);
        APagina.FinalizarProcessamento(false);
        return;
    } catch (const std::exception& E) {
        motivo = E.what();
    }
    // Reached only after a failure, once the handler has finished.
    ReportarFalha(APagina, ATextos.LinhaErro + motivo, ATextos.CaixaErro + motivo);
}
