/*
 * Computes every control's state from TEstadoMigracao in one pure function, with two helpers for
 * the rules that need more than one expression: whether "Próximo >>" is enabled and which control
 * takes the focus. Nothing is stored, so the same state always gives the same TControles.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Controles.h"

namespace {

bool ProximoLiberado(const TEstadoMigracao& AEstado) {
    if (AEstado.Processando || AEstado.ErroPendente) return false;
    // PaginaEntrada is used rather than EtapaAtual, so the configuration page opened over the
    // backup page keeps the backup page's rule.
    if (AEstado.PaginaEntrada == TEtapaEnum::Backup) return AEstado.Andamento == TAndamentoPagina::Concluido;
    return !(AEstado.PaginaEntrada == TEtapaEnum::Conclusao && AEstado.Navegacao.AlgumaEtapaConcluida());
}

TAlvoFoco Foco(const TEstadoMigracao& AEstado) {
    // Checked first: on the conclusion page "Sair" wins even after a clean end.
    if (AEstado.EtapaAtual == TEtapaEnum::Conclusao) return TAlvoFoco::Sair;
    if (AEstado.Andamento == TAndamentoPagina::Concluido) return TAlvoFoco::Proximo;
    if (AEstado.EtapaAtual == TEtapaEnum::Backup && AEstado.Andamento == TAndamentoPagina::Nenhum)
        return TAlvoFoco::IniciarBackup;
    return TAlvoFoco::Nenhum;
}

}  // namespace

TControles DerivarControles(const TEstadoMigracao& AEstado) {
    const TNavegacaoEtapas& navegacao = AEstado.Navegacao;
    return {
        .Anterior = AEstado.PaginaEntrada == TEtapaEnum::Backup && AEstado.Andamento == TAndamentoPagina::Nenhum,
        .Proximo = ProximoLiberado(AEstado),
        .Sair = !AEstado.Processando || AEstado.EtapaAtual == TEtapaEnum::Configuracao,
        .IniciarBackup = AEstado.Situacao(TEtapaEnum::Backup) != TSituacaoEtapa::Concluida,
        .JanelaHabilitada = !AEstado.Processando || AEstado.ErroPendente,
        .Ampulheta = AEstado.Processando,
        .Pagina = AEstado.EtapaAtual,
        .PainelAguarde = AEstado.Processando ? AEstado.EtapaAtual : nullptr,
        .PularBackup = AEstado.ExisteBackupNoIni,
        .ListarBackupsDoIni = AEstado.EtapaAtual == TEtapaEnum::Configuracao && !navegacao.EtapaHabilitada(TEtapaEnum::Backup) &&
                              navegacao.EtapaHabilitada(TEtapaEnum::Restore),
        .Foco = Foco(AEstado),
    };
}
