// Benchmark, not a test: the time of TGBakService::Backup against the same gbak command run
// directly, on a database of at least 200 MB with many tables, in one run. Prints both times
// (median of the runs) and their ratio; the target is a ratio of at most 1.10 (exit code 1 when
// it is missed).
//
//   bench_gbak [megabytes=200] [runs=7]

#include "migrator/Tovra.Gbak.Service.h"
#include "support/Firebird.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr int kLinhasPorTabela = 10000;

// Adds tables of kLinhasPorTabela sales items, with little compressible text, until the database
// file holds `megabytes`; returns the number of tables.
int Preencher(const FirebirdServer& server, const fs::path& banco, int megabytes) {
    server.CreateDatabase(banco);
    int tabelas = 0;
    while (fs::file_size(banco) < static_cast<std::uintmax_t>(megabytes) * 1024 * 1024) {
        const std::string nome = "VENDA_ITEM" + std::to_string(++tabelas);
        server.Isql(banco, "set term ^ ;\ncreate table " + nome +
                               " (id integer not null primary key, produto varchar(80), cliente varchar(80), "
                               "observacao varchar(120), quantidade numeric(15,3), preco numeric(15,2), data timestamp)^\n"
                               "commit^\nexecute block as declare i integer = 0; begin while (i < " +
                               std::to_string(kLinhasPorTabela) + ") do begin insert into " + nome +
                               " values (:i, 'Produto ' || uuid_to_char(gen_uuid()), 'Cliente ' || mod(:i, 997), "
                               "uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()) || uuid_to_char(gen_uuid()), "
                               ":i * 0.5, :i * 1.25, current_timestamp); i = i + 1; end end^\n"
                               "set term ; ^");
    }
    return tabelas;
}

double Segundos(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::stoi(argv[1]) : 200;
    const int rodadas = argc > 2 ? std::stoi(argv[2]) : 7;
    try {
        FirebirdServer server;
        FirebirdPrefix prefixo(server);
        fs::create_directories(prefixo.OnDriveC("Dados"));
        const fs::path banco = prefixo.OnDriveC("Dados/GRANDE.FDB");
        std::cout << "filling a database of at least " << megabytes << " MB...\n";
        const auto inicio = Clock::now();
        const int tabelas = Preencher(server, banco, megabytes);
        std::cout << "database: " << fs::file_size(banco) / (1024 * 1024) << " MB in " << tabelas
                  << " tables, filled in " << Segundos(Clock::now() - inicio) << " s\n";

        const std::string origem = "C:\\Dados\\GRANDE.FDB";
        const std::string destino = "C:\\Dados\\GRANDE.fbk";
        const fs::path fbk = prefixo.OnDriveC("Dados/GRANDE.fbk");
        const std::string direto = ShellQuote(prefixo.Gbak3().string()) +
                                   " -b -t -v -g -l -user SYSDBA -password ravenpost " + ShellQuote(origem) + " " +
                                   ShellQuote(destino) + " >/dev/null 2>&1";

        std::vector<double> servico, gbak;
        const auto medirServico = [&] {
            fs::remove(fbk);
            std::size_t bytes = 0, pedacos = 0;
            const auto t0 = Clock::now();
            TGBakService().Backup(origem, destino, [&](const std::string& texto, bool) {
                bytes += texto.size();
                ++pedacos;
            });
            servico.push_back(Segundos(Clock::now() - t0));
            std::printf("  TGBakService.Backup %.3f s (%zu bytes of output in %zu pieces)\n", servico.back(), bytes,
                        pedacos);
        };
        const auto medirGbak = [&] {
            fs::remove(fbk);
            const auto t0 = Clock::now();
            CheckShell(direto);
            gbak.push_back(Segundos(Clock::now() - t0));
            std::printf("  gbak directly       %.3f s\n", gbak.back());
        };
        for (int rodada = 0; rodada < rodadas; ++rodada) {
            std::printf("run %d\n", rodada + 1);
            // Alternate the order, so that neither side always follows the other's writes.
            if (rodada % 2 == 0) {
                medirServico();
                medirGbak();
            } else {
                medirGbak();
                medirServico();
            }
        }
        const double s = Mediana(servico), g = Mediana(gbak);
        std::printf("median: TGBakService.Backup %.3f s, gbak directly %.3f s, ratio %.3f (target <= 1.10)\n", s, g,
                    s / g);
        return s / g <= 1.10 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_gbak: " << e.what() << "\n";
        return 1;
    }
}
