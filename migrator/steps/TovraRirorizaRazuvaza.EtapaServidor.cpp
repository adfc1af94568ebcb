#include "migrator/steps/TovraRirorizaRazuvaza.EtapaServidor.h"

#include <exception>
#include <string>

TEtapaServidor EtapaDesinstalacao() {
    return {TEtapaEnum::DesinstalarFirebird3, "Erro ao desinstalar Firebird 3.0: ",
            "Erro ao desinstalar Firebird 3.0:: \r\n\r\n"};
}

TEtapaServidor EtapaInstalacao() {
    return {TEtapaEnum::InstalarFirebird5, "Erro ao baixar ou instalar Firebird 5.0: ",
            "Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n"};
}

void EfetuarEtapaServidor(TMigracao& AMigracao, const TEtapaServidor& AEtapa, TPaginaEtapa& APagina,
                          const TOperacaoServidor& AOperacao) {
    const AMigrationCallBack progresso = [&APagina](const std::string& ATexto, bool AErro) {
        APagina.AdicionarLog(ATexto, AErro);
    };
    TEstadoMigracao& estado = AMigracao.Estado();
    estado.SetSituacao(AEtapa.Etapa, TSituacaoEtapa::Executando);
    APagina.IniciarProcessamento();
    std::string motivo;
    try {
        AOperacao(progresso);
        estado.SetSituacao(AEtapa.Etapa, TSituacaoEtapa::Concluida);
        Finalizar(APagina, false);
        return;
    } catch (const std::exception& E) {
        motivo = E.what();
    }
    estado.SetSituacao(AEtapa.Etapa, TSituacaoEtapa::Falhou);
    ReportarFalha(APagina, AEtapa.LinhaErro + motivo, AEtapa.CaixaErro + motivo);
}
