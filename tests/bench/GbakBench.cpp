// Benchmark, not a test: TGBakService::Backup against the same gbak command run directly, on two
// databases of a private Firebird 3.0 server: one of at least 200 MB of data, and one with a large
// schema (2,000 tables), whose verbose output is long. The runner's callback does the window's
// work: each piece is appended to a log pane (vcl::TRichEdit, offscreen unless QT_QPA_PLATFORM
// names another platform) and the pane is scrolled to its end, as AdicionarLog does, and the
// runner's message processing runs Qt's event loop. Each pair also shows the time of that window
// work (callback and message processing) within the runner's time.
//
// For each database: one warm-up pair (not counted), then pairs in strict alternation (gbak
// directly, then the runner). Each pair gives the ratio runner / gbak; the result is the median
// of those ratios, with their spread. The goal is a median of at most 1.03 for both databases
// (exit code 1 when it is missed). The load average of the machine is printed at the start and
// at the end, since other work on it blurs the times.
//
//   bench_gbak [megabytes=200] [tables=2000] [pairs=7]

#include "migrator/services/Tovra.Gbak.Service.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/win/Win.Messages.h"
#include "bench/BenchDados.h"
#include "support/Firebird.h"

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
using namespace bench;

constexpr double kMeta = 1.03;

// `tabelas` small tables as a retail system has them: a key, a few columns, an index, a few rows.
void PreencherEsquema(const FirebirdServer& server, const fs::path& banco, int tabelas) {
    std::string ddl = "set autoddl off;\n", dados = "set term ^ ;\n";  // one commit per 100 tables
    for (int i = 1; i <= tabelas; ++i) {
        if (i % 100 == 0) ddl += "commit;\n";
        const std::string nome = "CADASTRO" + std::to_string(i);
        ddl += "create table " + nome +
               " (id integer not null primary key, codigo varchar(20), descricao varchar(60), "
               "ativo smallint default 1, valor numeric(15,2), alterado timestamp);\n"
               "create index " + nome + "_COD on " + nome + " (codigo);\n";
        dados += "execute block as declare i integer = 0; begin while (i < 20) do begin insert into " + nome +
                 " values (:i, 'C' || :i, 'Cadastro ' || :i, 1, :i * 2.5, current_timestamp); i = i + 1; end end^\n";
    }
    server.CreateDatabase(banco, ddl);
    server.Isql(banco, dados + "set term ; ^");
}

// Pairs of backups of one database; returns the median of the pairs' ratios.
double MedirBanco(const char* titulo, const FirebirdPrefix& prefixo, const std::string& origem, int pares,
                  vcl::TRichEdit& painel) {
    const std::string destino = "C:\\Dados\\COPIA.fbk";
    const fs::path fbk = prefixo.OnDriveC("Dados/COPIA.fbk");
    const std::string direto = ShellQuote(prefixo.Gbak3().string()) +
                               " -b -t -v -g -l -user SYSDBA -password ravenpost " + ShellQuote(origem) + " " +
                               ShellQuote(destino) + " >/dev/null 2>&1";
    // Each backup starts with nothing left to write back of the one before.
    const auto limpar = [&] {
        fs::remove(fbk);
        CheckShell("sync");
    };
    const auto gbak = [&] {
        limpar();
        const auto t0 = Clock::now();
        CheckShell(direto);
        return Segundos(Clock::now() - t0);
    };
    // The window's share of the runner's time: the callback and the message processing.
    std::size_t bytes = 0, pedacos = 0;
    Clock::duration janela{};
    const auto medirJanela = [&](auto&& trabalho) {
        const auto t0 = Clock::now();
        trabalho();
        janela += Clock::now() - t0;
    };
    const auto anterior = win::SetProcessMessagesHook([&] { medirJanela([] { vcl::ProcessMessages(); }); });
    const auto servico = [&] {
        limpar();
        painel.Lines().Clear();
        bytes = pedacos = 0;
        janela = {};
        const auto t0 = Clock::now();
        TGBakService().Backup(origem, destino, [&](const std::string& texto, bool) {
            bytes += texto.size();
            ++pedacos;
            medirJanela([&] {
                painel.Lines().Add(texto);
                painel.ScrollToEnd();
            });
        });
        return Segundos(Clock::now() - t0);
    };

    std::printf("%s\n", titulo);
    const double aquecimentoGbak = gbak(), aquecimentoServico = servico();
    std::printf("  warm-up   gbak %.3f s, runner %.3f s (not counted)\n", aquecimentoGbak, aquecimentoServico);
    std::vector<double> razoes;
    for (int par = 1; par <= pares; ++par) {
        const double g = gbak();
        const double s = servico();
        razoes.push_back(s / g);
        std::printf("  pair %2d   gbak %.3f s, runner %.3f s, ratio %.3f (%zu bytes of output in %zu pieces, "
                    "window work %.3f s)\n",
                    par, g, s, s / g, bytes, pedacos, Segundos(janela));
        std::fflush(stdout);
    }
    win::SetProcessMessagesHook(anterior);
    const double mediana = Mediana(razoes);
    std::printf("  median of the pairs' ratios %.3f, spread %.3f to %.3f (goal <= %.2f)\n", mediana,
                *std::min_element(razoes.begin(), razoes.end()), *std::max_element(razoes.begin(), razoes.end()),
                kMeta);
    return mediana;
}

}  // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::stoi(argv[1]) : 200;
    const int tabelas = argc > 2 ? std::stoi(argv[2]) : 2000;
    const int pares = argc > 3 ? std::stoi(argv[3]) : 7;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    vcl::TApplication application(qtArgc, qtArgv);
    vcl::TRichEdit painel(nullptr);
    painel.resize(800, 400);
    painel.show();
    try {
        FirebirdServer server;
        FirebirdPrefix prefixo(server);
        fs::create_directories(prefixo.OnDriveC("Dados"));

        std::cout << "filling the databases...\n" << std::flush;
        auto inicio = Clock::now();
        const int tabelasDeDados = PreencherDados(server, prefixo.OnDriveC("Dados/GRANDE.FDB"), megabytes);
        std::printf("data:   %ju MB in %d tables, filled in %.0f s\n",
                    fs::file_size(prefixo.OnDriveC("Dados/GRANDE.FDB")) / (1024 * 1024), tabelasDeDados,
                    Segundos(Clock::now() - inicio));
        inicio = Clock::now();
        PreencherEsquema(server, prefixo.OnDriveC("Dados/ESQUEMA.FDB"), tabelas);
        std::printf("schema: %d tables of 20 rows, %ju MB, filled in %.0f s\n", tabelas,
                    fs::file_size(prefixo.OnDriveC("Dados/ESQUEMA.FDB")) / (1024 * 1024),
                    Segundos(Clock::now() - inicio));

        std::printf("load average at the start: %s\n", CargaDaMaquina().c_str());
        const double dados = MedirBanco("large data", prefixo, "C:\\Dados\\GRANDE.FDB", pares, painel);
        const double esquema = MedirBanco("large schema", prefixo, "C:\\Dados\\ESQUEMA.FDB", pares, painel);
        std::printf("load average at the end: %s\n", CargaDaMaquina().c_str());
        std::printf("gbak runner: median ratio %.3f (large data), %.3f (large schema), goal <= %.2f\n", dados, esquema,
                    kMeta);
        return dados <= kMeta && esquema <= kMeta ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_gbak: " << e.what() << "\n";
        return 1;
    }
}
