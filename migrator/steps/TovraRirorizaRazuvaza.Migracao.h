#pragma once
// One run of the wizard, apart from the window: the state from which the window derives its
// controls (TEstadoMigracao), the store of connection definitions with the single database
// connection, the database list FConexoes, the backup records FBackupList and the start
// instants of the backup and the restore. The window owns one for its whole life and hands it
// to each step, which reads and writes here what it needs: a database definition goes from the
// definitions file into FConexoes, into the backup records and on to the restore's
// verification without passing through the window.
//
// Ownership: owns all of the above; the list and the records share their database entries
// (TovraRirorizaRazuvaza.Backups.h). Threads: the user-interface thread, like the window.

#include "migrator/services/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Estado.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.DateTime.h"

#include <string>
#include <vector>

class TMigracao {
public:
    // Over the default places of the definitions file, or over AArquivosDefinicoes (Windows
    // paths, tried in order). The store is read by the first load of the databases.
    TMigracao() = default;
    explicit TMigracao(std::vector<std::string> AArquivosDefinicoes);
    TMigracao(const TMigracao&) = delete;
    TMigracao& operator=(const TMigracao&) = delete;

    const TEstadoMigracao& Estado() const { return FEstado; }
    TEstadoMigracao& Estado() { return FEstado; }

    // The point-of-sale mode (chkPDV), which the next load follows.
    bool ApenasPDV() const { return FApenasPDV; }
    void SetApenasPDV(bool AApenasPDV) { FApenasPDV = AApenasPDV; }
    // How the databases are loaded: the point-of-sale mode, and port 3050 forced while the
    // current step is the restore.
    TOpcoesCarga OpcoesCarga() const;

    // Reads the definitions file; a file that cannot be read leaves the store closed, and the
    // next load tries again and reports the fault.
    void AbrirDefinicoes();
    // Closes the store: the next load reads the file anew, without the ports forced in memory.
    void FecharDefinicoes() { FDefinicoes.Close(); }
    // FConexoes replaced by the databases loaded and tested now (CarregarConexoes with
    // OpcoesCarga); each database that does not load is a line for AFalha.
    void RecarregarConexoes(const TRegistrarLinha& AFalha);
    // The database list: empty until the databases are first loaded.
    const TListaConexoes& Conexoes() const { return FConexoes; }
    void SetConexoes(TListaConexoes AConexoes) { FConexoes = std::move(AConexoes); }
    // The single connection of the connection tests and the trigger, on the definitions store.
    fb::Connection& ConexaoBanco() { return FConexaoBanco; }

    // The backups of this run (empty until a backup or a restore prepares or loads them).
    const TListaBackups& BackupList() const { return FBackupList; }
    TListaBackups& BackupList() { return FBackupList; }
    TDateTime HoraInicioBackup() const { return FHoraInicioBackup; }
    void SetHoraInicioBackup(TDateTime AHora) { FHoraInicioBackup = AHora; }
    TDateTime HoraInicioRestore() const { return FHoraInicioRestore; }
    void SetHoraInicioRestore(TDateTime AHora) { FHoraInicioRestore = AHora; }

private:
    TEstadoMigracao FEstado;
    fb::ConnectionDefs FDefinicoes;
    fb::Connection FConexaoBanco{FDefinicoes};
    bool FApenasPDV = false;
    TListaConexoes FConexoes;
    TListaBackups FBackupList;
    TDateTime FHoraInicioBackup = 0;
    TDateTime FHoraInicioRestore = 0;
};
