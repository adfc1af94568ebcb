/*
 * Each event sets only the buttons it concerns; the others keep what earlier events left.
 */
#include "migrator/TovraRirorizaRazuvaza.Rodape.h"

void TRodape::ExibirPagina(const TEtapaEnum* AEtapa, bool AAlgumaEtapaConcluida) {
    FBotoes.Anterior = AEtapa == TEtapaEnum::Backup;
    // Próximo is off on the backup page, and on the conclusion page once a step was concluded.
    FBotoes.Proximo = AEtapa != TEtapaEnum::Backup && !(AEtapa == TEtapaEnum::Conclusao && AAlgumaEtapaConcluida);
}

void TRodape::ExibirConfiguracao() { FBotoes.Sair = true; }

void TRodape::IniciarProcessamento() { FBotoes = {.Anterior = false, .Proximo = false, .Sair = false}; }

void TRodape::FinalizarProcessamento(bool AErro) {
    FBotoes.Sair = true;
    FBotoes.Proximo = !AErro;
}

void TRodape::RegistrarErro() { FBotoes.Proximo = false; }

void TRodape::ConcluirBackup() { FBotoes.Anterior = false; }
