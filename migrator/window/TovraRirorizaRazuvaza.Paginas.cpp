/*
 * Out-of-line members of the window's step pages: the current page aborts through a dialog, and
 * the notice sends each line into its temporary message window.
 */
#include "migrator/window/TovraRirorizaRazuvaza.Paginas.h"

#include "framework/Padrao.Dialog.h"

void TFormRirorizaRazuvaza::TPaginaJanela::Abortar(const std::string& AMensagem) { TDialog::Abort(AMensagem, true); }

TFormRirorizaRazuvaza::TPaginaAviso::TPaginaAviso(TFormRirorizaRazuvaza& AForm)
    : TPaginaJanela(AForm), FMensagemTemporaria("Verificando serviço do Firebird..", 500) {}

void TFormRirorizaRazuvaza::TPaginaAviso::RegistrarResultado(const std::string&, const std::string& AAviso) {
    // An empty notice keeps the previous message.
    if (!AAviso.empty()) FMensagemTemporaria.SetMensagem(AAviso);
}

void TFormRirorizaRazuvaza::TPaginaAviso::AdicionarLog(const std::string& ATexto, bool AErro) {
    FMensagemTemporaria.SetMensagem(ATexto);
    if (AErro) TDialog::Abort(ATexto, true);
}
