// Benchmark of a log pane (not a test): 100,000 lines of gbak-like output appended to the restore
// page's pane the way a step does it (AdicionarLog: append, then RolarLogParaFim), with pending
// window messages processed after every 100 lines as the gbak runner does while it reads. Prints
// the time of the first and of the last 10,000 appends and their ratio; the goal is a ratio of
// at most 1.5 (appending does not slow down as the pane fills). Times are the CPU time of the
// user-interface thread, so that other work on the machine does not blur them. Runs offscreen unless
// QT_QPA_PLATFORM names another platform. Exit code 0 when the goal is met, 1 otherwise.
#include "migrator/window/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.Application.h"
#include "support/FormRirorizaRazuvazaAccess.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int Linhas = 100000;
constexpr int Janela = 10000;
constexpr double Meta = 1.5;

std::string LinhaDaFerramenta(int ANumero) {
    char linha[128];
    std::snprintf(linha, sizeof linha, "gbak:    restoring data for table VENDA_ITEM_%05d, %d records restored", ANumero % 977,
                  ANumero * 13 % 100000);
    return linha;
}

// CPU time of the calling thread, in seconds.
double TempoDeCpu() {
    timespec agora{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<double>(agora.tv_sec) + static_cast<double>(agora.tv_nsec) / 1e9;
}

}  // namespace

int main(int, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char* argumentos[] = {argv[0], nullptr};
    vcl::TApplication application(argc, argumentos);
    TFormRirorizaRazuvaza form;
    form.show();
    TFormRirorizaRazuvazaTestAccess acesso(form);
    acesso.PosicionarEm(TEtapaEnum::Restore);
    vcl::ProcessMessages();

    double primeiras = 0;
    double inicio = TempoDeCpu();
    for (int i = 0; i < Linhas; ++i) {
        acesso.AdicionarLog(LinhaDaFerramenta(i), false);
        if (i % 100 == 99) vcl::ProcessMessages();
        if (i + 1 == Janela) primeiras = TempoDeCpu() - inicio;
        if (i + 1 == Linhas - Janela) inicio = TempoDeCpu();
    }
    const double ultimas = TempoDeCpu() - inicio;
    const double razao = ultimas / primeiras;
    std::printf("log pane: %d lines; first %d appends %.3f s, last %d appends %.3f s (CPU), ratio %.2f (goal <= %.1f)\n",
                acesso.GetLogEtapaAtual()->Lines().Count(), Janela, primeiras, Janela, ultimas, razao, Meta);
    return razao <= Meta ? 0 : 1;
}
