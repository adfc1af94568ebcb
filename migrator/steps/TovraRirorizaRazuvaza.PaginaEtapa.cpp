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
