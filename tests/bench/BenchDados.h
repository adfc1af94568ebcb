#pragma once
// What the benchmarks of the gbak runner and the restore share: the large database they fill on a
// private Firebird server, and the arithmetic of their pairs.

#include "support/Firebird.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr int kLinhasPorTabela = 10000;

// Adds tables of kLinhasPorTabela sales items, with little compressible text, until the database
// file holds `megabytes`; returns the number of tables.
inline int PreencherDados(const testing_support::FirebirdServer& server, const std::filesystem::path& banco, int megabytes) {
    server.CreateDatabase(banco);
    int tabelas = 0;
    while (std::filesystem::file_size(banco) < static_cast<std::uintmax_t>(megabytes) * 1024 * 1024) {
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

inline double Segundos(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t meio = v.size() / 2;
    return v.size() % 2 == 1 ? v[meio] : (v[meio - 1] + v[meio]) / 2;
}

inline std::string CargaDaMaquina() {
    std::string carga;
    std::getline(std::ifstream("/proc/loadavg"), carga);
    return carga;
}

}  // namespace bench
