#include "migrator/steps/TovraRirorizaRazuvaza.EtapaServidor.h"

#include <string>

TEtapaServidor EtapaDesinstalacao() {
    return {TEtapaEnum::DesinstalarFirebird3,
            {"Erro ao desinstalar Firebird 3.0: ", "Erro ao desinstalar Firebird 3.0:: \r\n\r\n"}};
}

TEtapaServidor EtapaInstalacao() {
    return {TEtapaEnum::InstalarFirebird5,
            {"Erro ao baixar ou instalar Firebird 5.0: ", "Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n"}};
}

void EfetuarEtapaServidor(TMigracao& AMigracao, const TEtapaServidor& AEtapa, TPaginaEtapa& APagina,
                          const TOperacaoServidor& AOperacao) {
    const AMigrationCallBack progresso = [&APagina](const std::string& ATexto, bool AErro) {
        APagina.AdicionarLog(ATexto, AErro);
    };
    TEstadoMigracao& estado = AMigracao.Estado();
    estado.SetSituacao(AEtapa.Etapa, TSituacaoEtapa::Executando);
    APagina.IniciarProcessamento();
    ExecutarGuardado(estado, AEtapa.Etapa, APagina, AEtapa.Falha, [&] { AOperacao(progresso); });
}
