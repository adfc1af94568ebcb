#pragma once
// The databases to migrate, taken from the Firebird connection definitions and tested by
// connecting to each one: the rules of the wizard's CarregarConexoes apart from the window, so
// that they need no widget. The window keeps the definition store and the single connection and
// passes them in.
//
// Ownership: a TListaConexoes owns its entries through shared pointers, so that backup records
// (TovraRirorizaRazuvaza.Backups.h) keep an entry alive after the list is rebuilt.
//
// Threads: the user-interface thread, like the window.

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fb {
class ConnectionDefs;
class Connection;
}  // namespace fb

using TListaConexoes = std::vector<std::shared_ptr<TConexao>>;

// One line for the current log pane and the log file.
using TRegistrarLinha = std::function<void(const std::string& ALinha)>;

// The point-of-sale filter: with APDV only the definition "PDV" passes, without it every other
// one (names ignoring case).
bool DefinicaoNoFiltro(const std::string& ANome, bool APDV);

// The derived auxiliary database's path: the main path up to and including its last backslash,
// then "TovraAuxiliar.fdb".
std::string CaminhoAuxiliar(const std::string& ACaminhoTovra);

// The definition's parameter lines with "Port=3050" in place of its port (appended when it has
// none).
std::vector<std::string> ParametrosComPorta3050(std::vector<std::string> AParametros);

struct TOpcoesCarga {
    bool ApenasPDV = false;       // chkPDV checked
    bool ForcarPorta3050 = false; // the current step is "Restore"
};

// The "FB" definitions in store order that pass the filter, each tested with SYSDBA/ravenpost
// (the connection is closed before and after each test), plus the derived "TovraAuxiliar" entry
// right after "Tovra" when not in point-of-sale mode. A definition whose test fails adds nothing
// and reports "Falha ao testar conexão \"NAME\": MESSAGE" through AFalha. A store that is not
// open is opened first; when that fails, AFalha gets "Falha ao carregar as definições de
// conexão: MESSAGE" and the list is empty.
TListaConexoes CarregarConexoes(fb::ConnectionDefs& ADefinicoes, fb::Connection& AConexao, const TOpcoesCarga& AOpcoes,
                                const TRegistrarLinha& AFalha);
