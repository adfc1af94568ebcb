#pragma once
// The compatibility trigger apart from the window: the Firebird service made sure of, the
// installed server's version, the database list reloaded, and the trigger statement run on each
// database but the auxiliary one, so that clients made for Firebird 3 get the legacy forms of
// Firebird 5's newer types on every connection. The statement replaces an existing trigger of
// the same name, so a run may be repeated.
//
// A run reports through its page (TPaginaEtapa): the restore page's pane after the restore, or
// the notice of "Executar trigger"; tests have one in memory.
//
// A run that created the trigger on every database of the list, with none left out because it
// did not load, ends the migration in its journal (TDiarioMigracao).
//
// Ownership: the step keeps references to the window's service object and settings file; the
// run (TMigracao) holds the definitions store and the connection it uses.
// Threads: the user-interface thread, like the window.

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Migracao.h"
#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "platform/win/Win.IniFiles.h"

// Executed exactly as written, the blank before each line break included.
inline constexpr const char* ScriptTrigger =
    "CREATE OR ALTER TRIGGER TOVRA_FIREBIRD_5 \r\nACTIVE ON CONNECT POSITION 0 \r\nAS BEGIN \r\n"
    "  set bind of int128 to legacy; \r\n  set bind of decfloat to legacy; \r\n  set bind of time zone to legacy; \r\nEND";

class TEtapaTrigger {
public:
    TEtapaTrigger(TMigratorService& AServico, TIniFile& AArquivoIni) : FServico(AServico), FArquivoIni(AArquivoIni) {}

    // The service check (GarantirServicoFirebird) through APagina.AdicionarLog, then, unless the installed server is not
    // version 5 (Exception, nothing touched), the run's database list loaded from the store read
    // anew (a database that does not load is a line and the error state: RegistrarFalha) and the
    // statement run on each database in list order but "TovraAuxiliar", each one reported with
    // RegistrarResultado. An empty list is the error state and Exception "Nenhuma conexão com o
    // banco de dados encontrada." followed by the reason of each database that did not load; a
    // statement that fails stops the run with its error after its line. The run's connection is
    // closed at the end in any case.
    void Executar(TMigracao& AMigracao, TPaginaEtapa& APagina) const;

private:
    // Whether every database of the list loaded.
    bool ExecutarNasConexoes(TMigracao& AMigracao, TPaginaEtapa& APagina) const;

    TMigratorService& FServico;
    TIniFile& FArquivoIni;
};
