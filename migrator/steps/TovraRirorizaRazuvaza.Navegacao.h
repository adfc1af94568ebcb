#pragma once
// The wizard's navigation rules, apart from the window so that they are tested without one:
// the two step maps of the window (FEtapas: step enabled; FConcluidas: step completed), the step
// that "Próximo >>" leads to, the look of each side panel, and where a panel's tick goes.
//
// Threads: the user-interface thread, like the window that owns the object.

#include "migrator/steps/TovraRirorizaRazuvaza.Etapa.h"

#include <map>

// How a side panel shows its step: the current one (navy), completed (hot-light, with its
// tick), enabled (highlight) or switched off (grey).
enum class TCorPainel { Atual, Concluida, Habilitada, Desabilitada };

struct TEstadoPainel {
    TCorPainel Cor;
    bool ExibirIcone;

    bool operator==(const TEstadoPainel&) const = default;
};

class TNavegacaoEtapas {
public:
    // Every step enabled, none completed.
    TNavegacaoEtapas();

    bool EtapaHabilitada(const TEtapaEnum* AEtapa) const;
    bool EtapaConcluida(const TEtapaEnum* AEtapa) const;
    // Introdução and Conclusão always; any other step when it is enabled.
    bool EtapaDisponivel(const TEtapaEnum* AEtapa) const;
    void SetEtapaHabilitada(const TEtapaEnum* AEtapa, bool AHabilitada);
    // Marks the step completed for the rest of the run.
    void ConcluirEtapa(const TEtapaEnum* AEtapa);
    bool AlgumaEtapaConcluida() const;

    // From Configuração: Configuração (which the window shows as the introduction). Otherwise
    // the first enabled step with a greater code, else Introdução.
    const TEtapaEnum* GetProximaEtapa(const TEtapaEnum* AAtual) const;

    // The panel of AEtapa while AAtual is the current step.
    TEstadoPainel EstadoPainel(const TEtapaEnum* AEtapa, const TEtapaEnum* AAtual) const;

private:
    std::map<const TEtapaEnum*, bool> FEtapas;
    std::map<const TEtapaEnum*, bool> FConcluidas;
};

// Left of a panel's tick, just right of its centred caption of width ALarguraTexto:
// ALarguraTexto + (ALarguraCliente - ALarguraTexto) / 2 + 6, the division truncating; but never
// so far right that the tick (ALarguraImagem wide) leaves the panel, as a caption drawn in a
// wider font than the system's would push it.
int PosicaoIconeEsquerda(int ALarguraCliente, int ALarguraTexto, int ALarguraImagem);
// Top of a tick centred vertically in its panel, truncating.
int PosicaoIconeTopo(int AAlturaPainel, int AAlturaImagem);
