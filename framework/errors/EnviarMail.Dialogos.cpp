// The mailer's boxes in a program with windows: TDialog's, installed at start-up (the layer is
// linked whole). A box is a window, so it is refused off the user-interface thread.

#include "framework/Padrao.Dialog.h"
#include "framework/errors/EnviarMail.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void NaThreadDaJanela() {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() != application->thread()) {
        throw Exception("TEnviarMail: caixas de mensagem só podem ser exibidas na thread da interface.");
    }
}

const bool Instalado = [] {
    SetEnviarMailDialogos({
        .Abort = [](const std::string& AMensagem) {
            NaThreadDaJanela();
            TDialog::Abort(AMensagem, true);
        },
        .Info = [](const std::string& AMensagem) {
            NaThreadDaJanela();
            TDialog::Info(AMensagem, true);
        },
    });
    return true;
}();

}  // namespace
