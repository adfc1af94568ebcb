/*
 * Each write before the box is guarded on its own, so a log file that fails cannot keep Abortar
 * from showing.
 */
#include "migrator/TovraRirorizaRazuvaza.PaginaEtapa.h"

#include <exception>

void ReportarFalha(TPaginaEtapa& APagina, const std::string& ALinha, const std::string& ACaixa) {
    try {
        APagina.FinalizarProcessamento(true);
    } catch (const std::exception&) {
    }
    try {
        APagina.RegistrarLinha(ALinha);
    } catch (const std::exception&) {
    }
    APagina.Abortar(ACaixa);
}
