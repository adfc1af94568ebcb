/*
 * Builds the run's load options and reloads its database list from the definitions store.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Migracao.h"

#include <exception>

TMigracao::TMigracao(std::vector<std::string> AArquivosDefinicoes) : FDefinicoes(std::move(AArquivosDefinicoes)) {}

TOpcoesCarga TMigracao::OpcoesCarga() const {
    return {.ApenasPDV = FApenasPDV, .ForcarPorta3050 = FEstado.EtapaAtual == TEtapaEnum::Restore};
}

void TMigracao::AbrirDefinicoes() {
    try {
        FDefinicoes.Open();
    } catch (const std::exception&) {
        // Left closed: CarregarConexoes opens it again and reports the fault.
    }
}

void TMigracao::RecarregarConexoes(const TRegistrarLinha& AFalha) {
    // Emptied first, so a load that throws leaves the list empty rather than holding the previous
    // databases.
    FConexoes.clear();
    FConexoes = CarregarConexoes(FDefinicoes, FConexaoBanco, OpcoesCarga(), AFalha);
}
