#pragma once
// A step's page without a window, for the tests of the steps.

#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// What the broken log file raises.
inline const std::string ErroLog = "Cannot open file \"C:\\RirorizaRazuvaza.log\". Access is denied";

// A step's page in memory. Eventos holds, in order, the lines the step registers (outcome lines
// too) and its other calls in brackets; the tools' output goes to Saida. The log file "breaks" at
// the first entry that starts with QuebrarLogEm ("[painel]": the pane written at the end of a
// busy state) and fails every write from then on, after the line reached the pane.
class PaginaMemoria final : public TPaginaEtapa {
public:
    void RegistrarLinha(const std::string& ALinha) override {
        Eventos.push_back(ALinha);
        if (AoRegistrar) AoRegistrar(ALinha);
        Gravar(ALinha);
    }
    void RegistrarResultado(const std::string& ALinha, const std::string&) override { RegistrarLinha(ALinha); }
    void AdicionarLog(const std::string& ATexto, bool AErro) override {
        if (Saida.empty() && AoReceberSaida) AoReceberSaida();
        Saida += ATexto;
        if (AErro) Gravar(ATexto);
    }
    void IniciarProcessamento() override { Eventos.push_back("[Iniciar]"); }
    void FinalizarProcessamento(bool AErro) override { Eventos.push_back(AErro ? "[Finalizar com erro]" : "[Finalizar]"); }
    void GravarPainel() override { Gravar("[painel]"); }
    void ExibirResumo(const std::vector<std::string>& ALinhas) override {
        Eventos.push_back("[Resumo]");
        for (const std::string& linha : ALinhas) RegistrarLinha(linha);
    }
    void Abortar(const std::string& AMensagem) override { Eventos.push_back("[Abortar] " + AMensagem); }

    std::vector<std::string> Eventos;
    std::string Saida;
    std::string QuebrarLogEm;  // empty: the log never breaks
    // What a test does at an instant of the step: at each line it registers, at the tools' first
    // output.
    std::function<void(const std::string& ALinha)> AoRegistrar;
    std::function<void()> AoReceberSaida;

private:
    void Gravar(const std::string& AEntrada) {
        FQuebrado = FQuebrado || (!QuebrarLogEm.empty() && AEntrada.starts_with(QuebrarLogEm));
        if (FQuebrado) throw EOSError(ErroLog, 5);
    }
    bool FQuebrado = false;
};

}  // namespace testing_support
