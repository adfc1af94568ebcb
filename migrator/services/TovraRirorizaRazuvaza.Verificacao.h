#pragma once
// Checks of a database through its server: that a restore brought every row (the rows of each
// table that the backup counted, Tovra.Gbak.Contagem.h, counted again in the restored database
// through the new server), and whether a database is shut down before it is backed up.

#include "migrator/services/Tovra.Gbak.Contagem.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Where a database is attached: server, port, database path, as for fb::Connection.
struct TEnderecoBanco {
    std::string Servidor;
    std::string Porta;
    std::string Caminho;
};

struct TResultadoVerificacao {
    std::size_t Tabelas = 0;
    std::int64_t Registros = 0;
};

// Counts the rows of every table of AContagem in ABanco, with SYSDBA, in one attachment on a
// worker thread while the calling thread processes pending window messages, so that the window
// stays painted however long the counting takes. Raises Exception for the first table, in
// AContagem's order, that is missing or whose count differs, naming the table, the backup's count
// and the one found; EFirebirdError when the server fails.
TResultadoVerificacao VerificarRegistros(const TEnderecoBanco& ABanco, const TContagemRegistros& AContagem);

// The shutdown mode of the database ABanco as Firebird keeps it (MON$SHUTDOWN_MODE, attached as
// SYSDBA): 0 online, 1 multi-user, 2 single-user (what gbak leaves in a database whose restore it
// did not finish), 3 full, also when the server refuses the attachment because the database is
// shut down. Other failures raise EFirebirdError.
int ModoDesligamento(const TEnderecoBanco& ABanco);
