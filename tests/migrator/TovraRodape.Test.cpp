// The footer buttons' rules, event by event.
#include "migrator/TovraRirorizaRazuvaza.Rodape.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A case is a name, the events applied in order to a fresh footer, and the expected state of the
// three buttons.
struct Caso {
    const char* nome;
    std::vector<std::function<void(TRodape&)>> eventos;
    TBotoesRodape botoes;  // Anterior, Proximo, Sair
};

// Builds an event that shows the given page. The flag says whether some step has already
// concluded, which only the conclusion page cases here vary.
const auto Pagina = [](const TEtapaEnum* AEtapa, bool AAlgumaConcluida = false) {
    return [=](TRodape& ARodape) { ARodape.ExibirPagina(AEtapa, AAlgumaConcluida); };
};
const auto Iniciar = [](TRodape& ARodape) { ARodape.IniciarProcessamento(); };
const auto Finalizar = [](bool AErro) { return [=](TRodape& ARodape) { ARodape.FinalizarProcessamento(AErro); }; };
const auto Erro = [](TRodape& ARodape) { ARodape.RegistrarErro(); };

// For example, a failed backup leaves only Sair enabled, and an error line disables Proximo even
// when nothing is running. Showing a new page after a failure enables Proximo again. While
// processing, all three buttons are off.
TEST(Rodape, EachEventSetsTheButtonsItsRuleGives) {
    const Caso casos[] = {
        {"at start", {}, {false, true, true}},
        {"introduction", {Pagina(TEtapaEnum::Introducao)}, {false, true, true}},
        {"backup page", {Pagina(TEtapaEnum::Backup)}, {true, false, true}},
        {"backup running", {Pagina(TEtapaEnum::Backup), Iniciar}, {false, false, false}},
        {"backup done, summary",
         {Pagina(TEtapaEnum::Backup), Iniciar, Finalizar(false), [](TRodape& R) { R.ConcluirBackup(); }},
         {false, true, true}},
        {"backup failed", {Pagina(TEtapaEnum::Backup), Iniciar, Finalizar(true)}, {false, false, true}},
        {"restore with an error line, then success",
         {Pagina(TEtapaEnum::Restore), Iniciar, Erro, Finalizar(false)},
         {false, true, true}},
        {"an error line while not busy", {Pagina(TEtapaEnum::Introducao), Erro}, {false, false, true}},
        {"conclusion after a concluded step", {Pagina(TEtapaEnum::Conclusao, true)}, {false, false, true}},
        {"conclusion with nothing concluded", {Pagina(TEtapaEnum::Conclusao, false)}, {false, true, true}},
        {"configuration opened while busy ended", {Iniciar, [](TRodape& R) { R.ExibirConfiguracao(); }}, {false, false, true}},
        {"a page after a failure", {Pagina(TEtapaEnum::Restore), Iniciar, Finalizar(true), Pagina(TEtapaEnum::Introducao)},
         {false, true, true}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from a new footer, so no state from an earlier case changes the result.
        TRodape rodape;
        for (const auto& evento : caso.eventos) evento(rodape);
        const TBotoesRodape botoes = rodape.Botoes();
        EXPECT_EQ(botoes.Anterior, caso.botoes.Anterior);
        EXPECT_EQ(botoes.Proximo, caso.botoes.Proximo);
        EXPECT_EQ(botoes.Sair, caso.botoes.Sair);
    }
}

}  // namespace
