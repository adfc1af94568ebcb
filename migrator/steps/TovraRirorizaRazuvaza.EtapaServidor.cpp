/*
 * Builds the descriptors of the two server steps and runs one of them. The step is marked running
 * and the page is put busy. Then ExecutarGuardado runs the operation between the journal's begin
 * and done marks.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaServidor.h"

#include "platform/rtl/Rtl.DateTime.h"

#include <string>

TEtapaServidor EtapaDesinstalacao() {
    return {TEtapaEnum::DesinstalarFirebird3, TPasso::DesinstalarFirebird3,
            {"Erro ao desinstalar Firebird 3.0: ", "Erro ao desinstalar Firebird 3.0:: \r\n\r\n"}};
}

TEtapaServidor EtapaInstalacao() {
    return {TEtapaEnum::InstalarFirebird5, TPasso::InstalarFirebird5,
            {"Erro ao baixar ou instalar Firebird 5.0: ", "Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n"}};
}

void EfetuarEtapaServidor(TMigracao& AMigracao, TDiarioMigracao& ADiario, const TEtapaServidor& AEtapa,
                          TPaginaEtapa& APagina, const TOperacaoServidor& AOperacao) {
    const AMigrationCallBack progresso = [&APagina](const std::string& ATexto, bool AErro) {
        APagina.AdicionarLog(ATexto, AErro);
    };
    TEstadoMigracao& estado = AMigracao.Estado();
    estado.SetSituacao(AEtapa.Etapa, TSituacaoEtapa::Executando);
    APagina.IniciarProcessamento();
    // The journal writes sit inside the guarded call, so a journal that cannot be written fails
    // the step just as the operation would. Done is written only after AOperacao returns, so a
    // failed operation leaves its step begun but not done.
    ExecutarGuardado(estado, AEtapa.Etapa, APagina, AEtapa.Falha, [&] {
        ADiario.Iniciar(AEtapa.Passo, Now());
        AOperacao(progresso);
        ADiario.Concluir(AEtapa.Passo, Now());
    });
}
