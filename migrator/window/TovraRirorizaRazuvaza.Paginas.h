#pragma once
// The window's pages for the steps (TPaginaEtapa). TPaginaJanela is the current page: the step's
// lines go to its pane and the log file, its busy state is the window's. TPaginaAviso is the
// notice of "Executar trigger": the same page, but the progress and outcome lines show in a
// temporary message window that lives as long as the object, and a flagged report shows its text
// in a box and ends the run silently.

#include "framework/uMensagemTemporaria.h"
#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "migrator/window/TovraRirorizaRazuvaza.View.h"

#include <QWidget>

#include <string>
#include <vector>

class TFormRirorizaRazuvaza::TPaginaJanela : public TPaginaEtapa {
public:
    explicit TPaginaJanela(TFormRirorizaRazuvaza& AForm) : F(AForm) {}

    void RegistrarLinha(const std::string& ALinha) override { F.RegistrarLinha(ALinha); }
    void RegistrarResultado(const std::string& ALinha, const std::string&) override { F.RegistrarLinha(ALinha); }
    void AdicionarLog(const std::string& ATexto, bool AErro) override { F.AdicionarLog(ATexto, AErro); }
    void IniciarProcessamento() override { F.IniciarProcessamento(); }
    void FinalizarProcessamento(bool AErro) override { F.FinalizarProcessamento(AErro); }
    void GravarPainel() override { F.GravarPainel(); }
    void ExibirResumo(const std::vector<std::string>& ALinhas) override { F.ExibirResumo(ALinhas); }
    void Abortar(const std::string& AMensagem) override;

private:
    TFormRirorizaRazuvaza& F;
};

class TFormRirorizaRazuvaza::TPaginaAviso final : public TPaginaJanela {
public:
    // Shows the notice "Verificando serviço do Firebird..".
    explicit TPaginaAviso(TFormRirorizaRazuvaza& AForm);

    void RegistrarResultado(const std::string& ALinha, const std::string& AAviso) override;
    void AdicionarLog(const std::string& ATexto, bool AErro) override;

private:
    TMensagemTemporaria FMensagemTemporaria;
};
