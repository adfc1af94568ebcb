/*
 * Transitions of the run's state for the window's events; the controls are derived from it
 * afterwards.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Estado.h"

TSituacaoEtapa TEstadoMigracao::Situacao(const TEtapaEnum* AEtapa) const {
    const auto it = Situacoes.find(AEtapa);
    // A step with no entry reads as Pronta, so an empty map means nothing ran.
    return it == Situacoes.end() ? TSituacaoEtapa::Pronta : it->second;
}

void TEstadoMigracao::EntrarNaPagina(const TEtapaEnum* AEtapa) {
    EtapaAtual = AEtapa;
    PaginaEntrada = AEtapa;
    Andamento = TAndamentoPagina::Nenhum;
    ErroPendente = false;
}

void TEstadoMigracao::AbrirConfiguracao(bool AExisteBackupNoIni) {
    EtapaAtual = TEtapaEnum::Configuracao;
    // PaginaEntrada is left as it is, so the page opened under keeps its footer.
    ExisteBackupNoIni = AExisteBackupNoIni;
}

void TEstadoMigracao::IniciarProcessamento() {
    Processando = true;
    Andamento = TAndamentoPagina::Iniciado;
    ErroPendente = false;
}

void TEstadoMigracao::FinalizarProcessamento(bool AErro) {
    Processando = false;
    HasError = AErro;
    ErroPendente = AErro;
    if (!AErro) Andamento = TAndamentoPagina::Concluido;
}
