/*
 * Keeps two maps keyed by step pointer, for enabled and for completed, both filled from
 * TEtapaEnum::Values() when built. Every query reads them through Valor. Navigation and panel
 * looks come only from these maps and the step codes, and two free functions place a panel's tick.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Navegacao.h"

#include <algorithm>

namespace {

// A step absent from the map reads as false: neither enabled nor completed.
bool Valor(const std::map<const TEtapaEnum*, bool>& AMapa, const TEtapaEnum* AEtapa) {
    const auto it = AMapa.find(AEtapa);
    return it != AMapa.end() && it->second;
}

}  // namespace

TNavegacaoEtapas::TNavegacaoEtapas() {
    for (const TEtapaEnum* etapa : TEtapaEnum::Values()) {
        FEtapas[etapa] = true;
        FConcluidas[etapa] = false;
    }
}

bool TNavegacaoEtapas::EtapaHabilitada(const TEtapaEnum* AEtapa) const { return Valor(FEtapas, AEtapa); }

bool TNavegacaoEtapas::EtapaConcluida(const TEtapaEnum* AEtapa) const { return Valor(FConcluidas, AEtapa); }

bool TNavegacaoEtapas::EtapaDisponivel(const TEtapaEnum* AEtapa) const {
    return AEtapa == TEtapaEnum::Introducao || AEtapa == TEtapaEnum::Conclusao || EtapaHabilitada(AEtapa);
}

void TNavegacaoEtapas::SetEtapaHabilitada(const TEtapaEnum* AEtapa, bool AHabilitada) { FEtapas[AEtapa] = AHabilitada; }

void TNavegacaoEtapas::ConcluirEtapa(const TEtapaEnum* AEtapa) { FConcluidas[AEtapa] = true; }

bool TNavegacaoEtapas::AlgumaEtapaConcluida() const {
    for (const auto& [etapa, concluida] : FConcluidas)
        if (concluida) return true;
    return false;
}

const TEtapaEnum* TNavegacaoEtapas::GetProximaEtapa(const TEtapaEnum* AAtual) const {
    if (AAtual == TEtapaEnum::Configuracao) return TEtapaEnum::Configuracao;
    // Scans in Values() order and takes the first enabled step with a greater code. E.g. from code
    // 2, with code 3 off and code 4 on, it returns 4.
    for (const TEtapaEnum* etapa : TEtapaEnum::Values())
        if (etapa->Codigo() > AAtual->Codigo() && EtapaHabilitada(etapa)) return etapa;
    // Nothing enabled after AAtual, which includes the last step: back to Introdução.
    return TEtapaEnum::Introducao;
}

TEstadoPainel TNavegacaoEtapas::EstadoPainel(const TEtapaEnum* AEtapa, const TEtapaEnum* AAtual) const {
    // Being current outranks being completed, so the tick shows on the current panel only for
    // Conclusão.
    if (AEtapa == AAtual) return {TCorPainel::Atual, AEtapa == TEtapaEnum::Conclusao};
    if (EtapaConcluida(AEtapa)) return {TCorPainel::Concluida, true};
    if (EtapaHabilitada(AEtapa)) return {TCorPainel::Habilitada, false};
    return {TCorPainel::Desabilitada, false};
}

int PosicaoIconeEsquerda(int ALarguraCliente, int ALarguraTexto, int ALarguraImagem) {
    // E.g. client 200, text 80, image 16: 80 + 60 + 6 = 146, below the cap 184. With text 190: 190
    // + 5 + 6 = 201, capped at 184.
    return std::min(ALarguraTexto + (ALarguraCliente - ALarguraTexto) / 2 + 6, ALarguraCliente - ALarguraImagem);
}

// E.g. panel 41, image 16: 25 / 2 = 12.
int PosicaoIconeTopo(int AAlturaPainel, int AAlturaImagem) { return (AAlturaPainel - AAlturaImagem) / 2; }
