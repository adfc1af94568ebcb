/*
 * Tests of TNavegacaoEtapas: a new object starts with every step enabled and none completed,
 * GetProximaEtapa skips switched-off steps, Introducao and Conclusao stay available with every
 * switch off, and EstadoPainel picks a side-panel colour and tick. It also checks the two
 * functions that place the tick icon. Each test builds its own navigation object, so no state
 * passes between tests.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Navegacao.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using E = TEtapaEnum;

TEST(NavegacaoEtapas, StartsWithEveryStepEnabledAndNoneCompleted) {
    const TNavegacaoEtapas navegacao;
    for (const TEtapaEnum* etapa : E::Values()) {
        SCOPED_TRACE(etapa->Descricao());
        EXPECT_TRUE(navegacao.EtapaHabilitada(etapa));
        EXPECT_TRUE(navegacao.EtapaDisponivel(etapa));
        EXPECT_FALSE(navegacao.EtapaConcluida(etapa));
    }
    EXPECT_FALSE(navegacao.AlgumaEtapaConcluida());
}

TEST(NavegacaoEtapas, NextStepPassesOverSwitchedOffSteps) {
    struct Caso {
        std::vector<const TEtapaEnum*> desligadas;
        const TEtapaEnum* atual;
        const TEtapaEnum* proxima;
    };
    // The order shown is Introducao, Backup, DesinstalarFirebird3, InstalarFirebird5, Restore,
    // Conclusao, Configuracao. From the last step, Configuracao, the answer is the step itself.
    const Caso casos[] = {
        {{}, E::Introducao, E::Backup},
        {{}, E::Restore, E::Conclusao},
        {{}, E::Conclusao, E::Configuracao},  // the walk reaches the always-enabled configuration
        {{}, E::Configuracao, E::Configuracao},
        {{E::Backup, E::DesinstalarFirebird3, E::InstalarFirebird5}, E::Introducao, E::Restore},
        {{E::Backup, E::DesinstalarFirebird3, E::InstalarFirebird5, E::Restore}, E::Introducao, E::Conclusao},
        {{E::DesinstalarFirebird3}, E::Backup, E::InstalarFirebird5},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.atual->Descricao() + " with " + std::to_string(caso.desligadas.size()) + " off");
        // A new object for each case, so one case's switched-off steps do not carry into the next.
        TNavegacaoEtapas navegacao;
        for (const TEtapaEnum* etapa : caso.desligadas) navegacao.SetEtapaHabilitada(etapa, false);
        EXPECT_EQ(navegacao.GetProximaEtapa(caso.atual), caso.proxima);
    }
}

TEST(NavegacaoEtapas, IntroductionAndConclusionAreAlwaysAvailable) {
    TNavegacaoEtapas navegacao;
    for (const TEtapaEnum* etapa : E::Values()) navegacao.SetEtapaHabilitada(etapa, false);
    for (const TEtapaEnum* etapa : E::Values()) {
        SCOPED_TRACE(etapa->Descricao());
        EXPECT_EQ(navegacao.EtapaDisponivel(etapa), etapa == E::Introducao || etapa == E::Conclusao);
    }
}

TEST(NavegacaoEtapas, SidePanelStates) {
    TNavegacaoEtapas navegacao;
    // Introducao and Backup completed, Backup then switched off and InstalarFirebird5 switched
    // off: one setup that covers every case in the table below.
    navegacao.ConcluirEtapa(E::Introducao);
    navegacao.ConcluirEtapa(E::Backup);
    navegacao.SetEtapaHabilitada(E::Backup, false);  // completed wins over switched off
    navegacao.SetEtapaHabilitada(E::InstalarFirebird5, false);
    EXPECT_TRUE(navegacao.AlgumaEtapaConcluida());
    struct Caso {
        const TEtapaEnum* etapa;
        const TEtapaEnum* atual;
        TEstadoPainel estado;
    };
    // The tick (second field) follows completion, except on the current step, where only Conclusao
    // keeps it.
    const Caso casos[] = {
        {E::Introducao, E::Introducao, {TCorPainel::Atual, false}},  // current wins over completed
        {E::Introducao, E::Restore, {TCorPainel::Concluida, true}},
        {E::Backup, E::Restore, {TCorPainel::Concluida, true}},
        {E::DesinstalarFirebird3, E::Restore, {TCorPainel::Habilitada, false}},
        {E::InstalarFirebird5, E::Restore, {TCorPainel::Desabilitada, false}},
        {E::Conclusao, E::Conclusao, {TCorPainel::Atual, true}},  // the conclusion shows its tick
        {E::Restore, E::Configuracao, {TCorPainel::Habilitada, false}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.etapa->Descricao() + " while " + caso.atual->Descricao());
        EXPECT_EQ(navegacao.EstadoPainel(caso.etapa, caso.atual), caso.estado);
    }
}

TEST(NavegacaoEtapas, TickRightOfTheCentredCaption) {
    // (225 - 81) / 2 = 72 centres the caption; 81 + 72 + 6 = 159 puts the tick 6 past its right
    // edge.
    EXPECT_EQ(PosicaoIconeEsquerda(225, 81, 16), 81 + 72 + 6);
    EXPECT_EQ(PosicaoIconeEsquerda(225, 80, 16), 80 + 72 + 6);  // 145 / 2 truncates
    // Caption width 200: 12 + 200 + 6 = 218, and 218 + 16 > 225, so the tick is pinned to 225 - 16
    // = 209.
    EXPECT_EQ(PosicaoIconeEsquerda(225, 200, 16), 225 - 16);   // 218 would leave the panel
    EXPECT_EQ(PosicaoIconeEsquerda(100, 120, 16), 100 - 16);   // a caption wider than the panel
    // The top centres the icon vertically: (48 - 16) / 2 = 16, and (47 - 16) / 2 = 15 after
    // truncation.
    EXPECT_EQ(PosicaoIconeTopo(48, 16), 16);
    EXPECT_EQ(PosicaoIconeTopo(47, 16), 15);
}

}  // namespace
