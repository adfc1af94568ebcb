/*
 * Makes sure the Firebird service is running before the new server is used. It checks once and, if
 * the service is not running, tries to start it, waits, and checks again, reporting every stage
 * through the callback.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.ServicoFirebird.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Messages.h"

#include <chrono>
#include <exception>
#include <string>
#include <thread>

namespace {

// How long a service that net started is given before it is checked again.
constexpr std::chrono::milliseconds EsperaServicoIniciado{3000};

}  // namespace

bool GarantirServicoFirebird(TMigratorService& AServico, const AMigrationCallBack& ACallBack) {
    ACallBack("Verificando status do serviço Firebird...", false);
    try {
        // The check gets the same callback, so its own output goes to the same pane as these
        // lines.
        if (AServico.VerificarServicoFirebird(ACallBack)) {
            ACallBack("Serviço Firebird está rodando corretamente.", false);
            return true;
        }
        ACallBack("Tentando iniciar o serviço Firebird...", false);
        // There is only one start attempt. If it fails, two flagged lines are reported and the
        // function returns false without checking again.
        if (!AServico.IniciarServicoFirebird(ACallBack)) {
            ACallBack("ERRO: Não foi possível iniciar o serviço Firebird automaticamente.", true);
            ACallBack("Tente iniciar manualmente: services.msc > FirebirdServerDefaultInstance", true);
            return false;
        }
        ACallBack("Serviço Firebird iniciado com sucesso!", false);
        ACallBack("Aguardando serviço ficar disponível...", false);
        // Blocks the calling thread for the whole wait. ProcessMessages then lets window events
        // that piled up during the wait run before the second check.
        std::this_thread::sleep_for(EsperaServicoIniciado);
        win::ProcessMessages();
        if (AServico.VerificarServicoFirebird(ACallBack)) {
            ACallBack("Serviço Firebird confirmado como ativo.", false);
            return true;
        }
        // Still not running after the start: this is reported as a flagged line, and the function
        // returns false.
        ACallBack("AVISO: Serviço pode não estar totalmente disponível ainda.", true);
    } catch (const EAbort&) {
        throw;  // a report that ended the run silently has been shown already
    } catch (const std::exception& E) {
        ACallBack(std::string("ERRO ao verificar serviço Firebird: ") + E.what(), true);
    }
    return false;
}
