#pragma once
// The compatibility trigger apart from the window: the Firebird service made sure of, the
// installed server's version, the database list reloaded, and the trigger statement run on each
// database but the auxiliary one, so that clients made for Firebird 3 get the legacy forms of
// Firebird 5's newer types on every connection. The statement replaces an existing trigger of
// the same name, so a run may be repeated.
//
// A run reports through TDestinoTrigger: the window has one for the restore page's pane and one
// for the notice of "Executar trigger"; tests have one in memory.
//
// Ownership: the step keeps references to the window's service object, store of connection
// definitions and database connection.
// Threads: the user-interface thread, like the window.

#include "migrator/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/TovraRirorizaRazuvaza.Service.h"

#include <string>

namespace fb {
class Connection;
class ConnectionDefs;
}  // namespace fb

// Executed exactly as written, the blank before each line break included.
inline constexpr const char* ScriptTrigger =
    "CREATE OR ALTER TRIGGER TOVRA_FIREBIRD_5 \r\nACTIVE ON CONNECT POSITION 0 \r\nAS BEGIN \r\n"
    "  set bind of int128 to legacy; \r\n  set bind of decfloat to legacy; \r\n  set bind of time zone to legacy; \r\nEND";

// Where a run of the trigger reports. Each call may raise, which ends the run with that error.
class TDestinoTrigger {
public:
    // A report of the service check, flagged when it is an error.
    virtual void Reportar(const std::string& ATexto, bool AErro) = 0;
    // The statement ran on the database ANome.
    virtual void ScriptExecutado(const std::string& ANome) = 0;
    // The statement failed with AMensagem; the run then ends with that error.
    virtual void FalhaScript(const std::string& AMensagem) = 0;
    // A line for the current pane (when there is one) and the log file.
    virtual void RegistrarLinha(const std::string& ALinha) = 0;
    // The wizard's error state: the end of a busy state with the error flag.
    virtual void FinalizarComErro() = 0;
    // How the database list is loaded (the window's point-of-sale box and current step).
    virtual TOpcoesCarga OpcoesCarga() const = 0;
    // The database list loaded anew, which the window keeps as its own.
    virtual void ConexoesCarregadas(const TListaConexoes& AConexoes) = 0;

protected:
    ~TDestinoTrigger() = default;
};

class TEtapaTrigger {
public:
    TEtapaTrigger(TMigratorService& AServico, fb::ConnectionDefs& ADefinicoes, fb::Connection& AConexaoBanco)
        : FServico(AServico), FDefinicoes(ADefinicoes), FConexaoBanco(AConexaoBanco) {}

    // Reports whether the service FirebirdServerDefaultInstance runs, starting it once when it
    // does not and checking again 3 seconds later. The outcome shows only in the reports: an
    // error of the check is reported flagged, and only a report that raises (or the silent abort)
    // leaves the method.
    void GarantirServicoFirebird(const AMigrationCallBack& ACallBack) const;

    // The service check through ADestino.Reportar, then, unless the installed server is not
    // version 5 (Exception, nothing touched), the database list loaded from the store read anew
    // (a database that does not attach is reported as a line and the error state) and the
    // statement run on each database in list order but "TovraAuxiliar". An empty list is the
    // error state and Exception "Nenhuma conexão com o banco de dados encontrada." followed by
    // the reason of each database that did not attach; a statement that fails stops the run with
    // its error after FalhaScript. The connection is closed at the end in any case.
    void Executar(TDestinoTrigger& ADestino) const;

private:
    void ExecutarNasConexoes(TDestinoTrigger& ADestino) const;

    TMigratorService& FServico;
    fb::ConnectionDefs& FDefinicoes;
    fb::Connection& FConexaoBanco;
};
