// The removal and installation steps without a window: the busy state around the service's
// operation, its progress lines, a failure's line and box, and the step's outcome in the run.
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaServidor.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "support/PaginaMemoria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ErroLog;
using testing_support::PaginaMemoria;

TEST(EtapaServidor, TheOperationRunsInTheBusyStateAndItsFailureIsReported) {
    struct Caso {
        const char* nome;
        TEtapaServidor etapa;
        const char* falha;        // the operation raises this after its lines ("": it returns)
        const char* quebrarLogEm;  // "": the log never breaks
        std::vector<std::string> eventos;
        std::string saida;
        TSituacaoEtapa situacao;
    };
    const Caso casos[] = {
        {"success after an error line", EtapaDesinstalacao(), "", "", {"[Iniciar]", "[Finalizar]"}, "Parando\nAviso: parado\n",
         TSituacaoEtapa::Concluida},
        {"removal fails", EtapaDesinstalacao(), "Desinstalador ausente", "",
         {"[Iniciar]", "[Finalizar com erro]", "Erro ao desinstalar Firebird 3.0: Desinstalador ausente",
          "[Abortar] Erro ao desinstalar Firebird 3.0:: \r\n\r\nDesinstalador ausente"},
         "Parando\nAviso: parado\n", TSituacaoEtapa::Falhou},
        {"installation fails", EtapaInstalacao(), "Erro no download. Código: 404 - Not Found", "",
         {"[Iniciar]", "[Finalizar com erro]",
          "Erro ao baixar ou instalar Firebird 5.0: Erro no download. Código: 404 - Not Found",
          "[Abortar] Erro ao baixar ou instalar Firebird 5.0: \r\n\r\nErro no download. Código: 404 - Not Found"},
         "Parando\nAviso: parado\n", TSituacaoEtapa::Falhou},
        // the log file breaks at the end of the busy state: the box still tells why
        {"the log breaks", EtapaInstalacao(), "", "[painel]",
         {"[Iniciar]", "[Finalizar]", "[Finalizar com erro]", "Erro ao baixar ou instalar Firebird 5.0: " + ErroLog,
          "[Abortar] Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n" + ErroLog},
         "Parando\nAviso: parado\n", TSituacaoEtapa::Falhou},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PaginaMemoria pagina;
        pagina.QuebrarLogEm = caso.quebrarLogEm;
        TMigracao migracao;
        const std::string falha = caso.falha;
        EfetuarEtapaServidor(
            migracao, caso.etapa, pagina,
            [&](const AMigrationCallBack& ACallBack) {
                ACallBack("Parando\n", false);
                ACallBack("Aviso: parado\n", true);
                if (!falha.empty()) throw Exception(falha);
            });
        EXPECT_EQ(pagina.Eventos, caso.eventos);
        EXPECT_EQ(pagina.Saida, caso.saida);
        EXPECT_EQ(migracao.Estado().Situacao(caso.etapa.Etapa), caso.situacao);
    }
}

}  // namespace
