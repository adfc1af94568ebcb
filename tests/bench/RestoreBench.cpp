// Benchmark, not a test: TGBakService::Restore (Firebird 5.0's gbak.exe, here Firebird 4.0's gbak
// through the bridge) against the same gbak command run directly, on a database of at least
// 200 MB of data backed up once by the backup runner; and the restore's row check
// (VerificarRegistros through the new server) against the restore itself. The runner's callback
// appends each piece to a log pane and scrolls it, as the window does.
//
// One warm-up pair (not counted), then pairs in strict alternation (gbak directly, then the runner
// followed by the check). Each pair gives the ratio runner / gbak and check / runner; the results
// are the medians of those ratios. Goals: runner / gbak <= 1.05, check / restore <= 0.10 (exit
// code 1 when one is missed).
//
//   bench_restore [megabytes=200] [pairs=5]

#include "bench/BenchDados.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"
#include "migrator/services/Tovra.Gbak.Service.h"
#include "migrator/services/TovraRirorizaRazuvaza.Verificacao.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Registry.h"
#include "support/Firebird.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace bench;

constexpr double kMetaRestore = 1.05;
constexpr double kMetaVerificacao = 0.10;

void InstanciaPadrao(const std::string& APasta) {
    win::RegSetString("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", "DefaultInstance",
                      "C:\\Program Files\\Firebird\\" + APasta + "\\", win::KEY_WOW64_64KEY);
}

}  // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::stoi(argv[1]) : 200;
    const int pares = argc > 2 ? std::stoi(argv[2]) : 5;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    vcl::TApplication application(qtArgc, qtArgv);
    vcl::TRichEdit painel(nullptr);
    painel.resize(800, 400);
    painel.show();
    try {
        FirebirdServer antigo;
        FirebirdServer novo(4);
        FirebirdPrefix prefixo(antigo);
        prefixo.InstallFirebird5(false);
        win::SetHostPort(3050, novo.Port());
        fs::create_directories(prefixo.OnDriveC("Dados"));

        std::cout << "filling the database...\n" << std::flush;
        auto inicio = Clock::now();
        const int tabelas = PreencherDados(antigo, prefixo.OnDriveC("Dados/GRANDE.FDB"), megabytes);
        std::printf("data: %ju MB in %d tables, filled in %.0f s\n",
                    fs::file_size(prefixo.OnDriveC("Dados/GRANDE.FDB")) / (1024 * 1024), tabelas,
                    Segundos(Clock::now() - inicio));
        const std::string fbk = "C:\\Dados\\GRANDE.fbk";
        TGBakService().Backup("C:\\Dados\\GRANDE.FDB", fbk);
        const TContagemRegistros contagem = CarregarContagem(fbk).value();
        InstanciaPadrao("Firebird_5_0");

        const std::string destino = "C:\\Dados\\RESTAURADO.FDB";
        const fs::path destinoHost = prefixo.OnDriveC("Dados/RESTAURADO.FDB");
        const std::string direto = ShellQuote(prefixo.Gbak5().string()) +
                                   " -c -v -p 4096 -par 1 -user SYSDBA -password ravenpost " + ShellQuote(fbk) + " " +
                                   ShellQuote(destino) + " >/dev/null 2>&1";
        // Each restore starts with no database and nothing left to write back of the one before.
        const auto limpar = [&] {
            fs::remove(destinoHost);
            CheckShell("sync");
        };
        const auto gbak = [&] {
            limpar();
            const auto t0 = Clock::now();
            CheckShell(direto);
            return Segundos(Clock::now() - t0);
        };
        double verificacao = 0;
        const auto servico = [&] {
            limpar();
            painel.Lines().Clear();
            const auto t0 = Clock::now();
            TGBakService().Restore(destino, fbk, [&](const std::string& texto, bool) {
                painel.Lines().Add(texto);
                painel.ScrollToEnd();
            });
            const double restore = Segundos(Clock::now() - t0);
            const auto t1 = Clock::now();
            VerificarRegistros({"localhost", "3050", destino}, contagem);
            verificacao = Segundos(Clock::now() - t1);
            return restore;
        };

        std::printf("load average at the start: %s\n", CargaDaMaquina().c_str());
        const double aquecimentoGbak = gbak(), aquecimentoServico = servico();
        std::printf("  warm-up   gbak %.3f s, runner %.3f s, check %.3f s (not counted)\n", aquecimentoGbak,
                    aquecimentoServico, verificacao);
        std::vector<double> razoes, custos;
        for (int par = 1; par <= pares; ++par) {
            const double g = gbak();
            const double s = servico();
            razoes.push_back(s / g);
            custos.push_back(verificacao / s);
            std::printf("  pair %2d   gbak %.3f s, runner %.3f s, ratio %.3f; check %.3f s, %.1f %% of the restore\n", par,
                        g, s, s / g, verificacao, 100 * verificacao / s);
            std::fflush(stdout);
        }
        std::printf("load average at the end: %s\n", CargaDaMaquina().c_str());
        const double restore = Mediana(razoes), custo = Mediana(custos);
        std::printf("restore runner: median ratio %.3f (spread %.3f to %.3f), goal <= %.2f\n", restore,
                    *std::min_element(razoes.begin(), razoes.end()), *std::max_element(razoes.begin(), razoes.end()),
                    kMetaRestore);
        std::printf("row check: median %.1f %% of the restore's time (%zu tables), goal <= %.0f %%\n", 100 * custo,
                    contagem.size(), 100 * kMetaVerificacao);
        return restore <= kMetaRestore && custo <= kMetaVerificacao ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_restore: " << e.what() << "\n";
        return 1;
    }
}
