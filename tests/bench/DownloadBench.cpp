// Benchmark, not a test: the installer download of the migration service (libcurl through
// net::HttpGet, written to the download folder of a scratch machine, with its progress bar in a
// log pane: vcl::TRichEdit, offscreen unless QT_QPA_PLATFORM names another platform) against the
// curl command run directly on the same address, from the same HTTPS server of 127.0.0.1
// (support/HttpsServer.h), into the same folder.
//
// One warm-up pair (not counted), then pairs in strict alternation (curl, then the service). Each
// pair gives the ratio of the two throughputs, service / curl (curl's time / the service's); the
// result is the median of those ratios, with their spread. The goal is a median of at least 0.95
// (exit code 1 when it is missed). Each download starts after the previous file was removed and
// `sync`, so that writing it back does not fall into the next one.
//
//   bench_download [megabytes=100] [pairs=7]

#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Paths.h"
#include "support/HttpsServer.h"
#include "support/LocalNetwork.h"
#include "support/MigratorServiceAccess.h"
#include "support/ScratchPrefix.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr double kMeta = 0.95;
constexpr const char* kArquivo = "Firebird-5.0.3.1683-0-windows-x64.exe";

double Segundos(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t meio = v.size() / 2;
    return v.size() % 2 == 1 ? v[meio] : (v[meio - 1] + v[meio]) / 2;
}

std::string CargaDaMaquina() {
    std::string carga;
    std::getline(std::ifstream("/proc/loadavg"), carga);
    return carga;
}

// A word for /bin/sh.
std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void Executar(const std::string& comando) {
    if (std::system(comando.c_str()) != 0) throw std::runtime_error("failed: " + comando);
}

}  // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::stoi(argv[1]) : 100;
    const int pares = argc > 2 ? std::stoi(argv[2]) : 7;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    vcl::TApplication application(qtArgc, qtArgv);
    vcl::TRichEdit painel(nullptr);
    painel.resize(800, 400);
    painel.show();
    try {
        NoProxy noProxy;
        ScratchPrefix prefixo;
        const ScratchDir servido("rr-bench-releases");
        {
            std::ofstream arquivo(servido.Path() / kArquivo, std::ios::binary);
            std::string bloco(1024 * 1024, '\0');
            for (std::size_t k = 0; k < bloco.size(); ++k) bloco[k] = static_cast<char>((k * 7919) % 251);
            for (int m = 0; m < megabytes; ++m) arquivo.write(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        }
        HttpsServer servidor(servido.Path());
        const std::string url = servidor.Url() + "/" + kArquivo;
        const fs::path pasta = prefixo.DriveC() / "Install_Tovra";
        fs::create_directories(pasta);
        const std::string destino = "C:\\Install_Tovra\\" + std::string(kArquivo);
        const fs::path arquivoHost = win::ToHostPath(destino);

        const auto limpar = [&] {
            fs::remove(arquivoHost);
            Executar("sync");
        };
        const std::string comandoCurl = "curl -sS --fail --cacert " + ShellQuote(servidor.Certificate().string()) +
                                        " -o " + ShellQuote(arquivoHost.string()) + " " + ShellQuote(url);
        const auto curl = [&] {
            limpar();
            const auto t0 = Clock::now();
            Executar(comandoCurl);
            return Segundos(Clock::now() - t0);
        };
        TMigratorService servico;
        servico.SetLog(&painel.Lines());
        const auto anterior = win::SetProcessMessagesHook([] { vcl::ProcessMessages(); });
        const auto programa = [&] {
            limpar();
            painel.Lines().Clear();
            const auto t0 = Clock::now();
            TMigratorServiceTestAccess(servico).BaixarArquivo(url, destino);
            return Segundos(Clock::now() - t0);
        };

        std::printf("download of %d MB from %s\nload average at the start: %s\n", megabytes, url.c_str(),
                    CargaDaMaquina().c_str());
        const double aquecimentoCurl = curl(), aquecimentoPrograma = programa();
        std::printf("  warm-up   curl %.3f s, service %.3f s (not counted)\n", aquecimentoCurl, aquecimentoPrograma);
        std::vector<double> razoes;
        for (int par = 1; par <= pares; ++par) {
            const double c = curl();
            const double p = programa();
            razoes.push_back(c / p);
            std::printf("  pair %2d   curl %.3f s (%.0f MB/s), service %.3f s (%.0f MB/s), throughput ratio %.3f\n",
                        par, c, megabytes / c, p, megabytes / p, c / p);
            std::fflush(stdout);
        }
        win::SetProcessMessagesHook(anterior);
        if (fs::file_size(arquivoHost) != static_cast<std::uintmax_t>(megabytes) * 1024 * 1024)
            throw std::runtime_error("the service's download is not whole");
        limpar();
        const double mediana = Mediana(razoes);
        std::printf("load average at the end: %s\n", CargaDaMaquina().c_str());
        std::printf("download: median throughput ratio service / curl %.3f, spread %.3f to %.3f (goal >= %.2f)\n",
                    mediana, *std::min_element(razoes.begin(), razoes.end()),
                    *std::max_element(razoes.begin(), razoes.end()), kMeta);
        return mediana >= kMeta ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_download: " << e.what() << "\n";
        return 1;
    }
}
