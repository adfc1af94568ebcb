#pragma once
// The restore step, entered with the restore page, apart from the window so that tests run it
// without one: the installed server's version, the choice of the backups (this run's, or the
// settings file's when the backup step is off), and for each database in turn: its old file
// moved aside, gbak's restore through the new server's folder, the restored database attached
// through the new server and its rows checked against the backup's counts. A database whose
// restore fails is put back as it was: what gbak left is deleted and the old file returns to its
// path. Then the summary. The step drives its page through TPaginaEtapa.
//
// Ownership: the step keeps references to the window's service object, settings file and
// database connection, which the window keeps for as long as it uses the step. Threads: the
// user-interface thread, like the window.

#include "migrator/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "migrator/TovraRirorizaRazuvaza.Service.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.IniFiles.h"

#include <string>
#include <vector>

// The summary of a restore that started at AInicio and ended at AAgora: a separator,
// "Tempo decorrido: " and the elapsed time, "Restore concluído: PATH" per record with a database
// path, a separator.
std::vector<std::string> LinhasResumoRestore(const TListaBackups& ABackups, TDateTime AInicio, TDateTime AAgora);

class TEtapaRestore {
public:
    TEtapaRestore(TMigratorService& AServico, TIniFile& AArquivoIni, fb::Connection& AConexaoBanco)
        : FServico(AServico), FArquivoIni(AArquivoIni), FConexaoBanco(AConexaoBanco) {}

    // The step on APagina. AConexoes is the current database list, ABackupHabilitado whether the
    // backup step is on, ABackups the window's records (rebuilt when this run made none) and
    // AHoraInicio its start of the restore.
    // - Not Firebird 5: the version lines, the end of the busy state with the error flag, and
    //   Exception with the message; nothing changed on disk.
    // - No backups to restore: the end of the busy state with the error flag, then Exception.
    // - A database that fails: its files put back, the end of the busy state with the error flag,
    //   "Erro ao realizar restore: " + message, and Abortar; the databases after it are not
    //   restored.
    // - Success: the end of the busy state, then the summary.
    void Efetuar(const TListaConexoes& AConexoes, bool ABackupHabilitado, TPaginaEtapa& APagina, TListaBackups& ABackups,
                 TDateTime& AHoraInicio);

private:
    // ABackups as the step's choice leaves it: this run's records, new ones for AConexoes, or the
    // settings file's; raises when none remain.
    void EscolherBackups(const TListaConexoes& AConexoes, bool ABackupHabilitado, TListaBackups& ABackups,
                         const TRegistrarLinha& ALinha) const;
    void Restaurar(const TBackupInfo& AInfo, bool ABackupHabilitado, TPaginaEtapa& APagina);

    TMigratorService& FServico;
    TIniFile& FArquivoIni;
    fb::Connection& FConexaoBanco;
};
