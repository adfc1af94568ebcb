#pragma once
// The check that a restore brought every row: the rows of each table that the backup counted
// (Tovra.Gbak.Contagem.h), counted again in the restored database through the new server.

#include "migrator/Tovra.Gbak.Contagem.h"
#include "platform/firebird/Fb.Client.h"

#include <cstddef>
#include <cstdint>

struct TResultadoVerificacao {
    std::size_t Tabelas = 0;
    std::int64_t Registros = 0;
};

// Counts, in the database open on AConexao, the rows of every table of AContagem. Raises
// Exception for the first table that is missing or whose count differs, naming the table, the
// backup's count and the one found; EFirebirdError when the server fails.
TResultadoVerificacao VerificarRegistros(fb::Connection& AConexao, const TContagemRegistros& AContagem);
