#pragma once
// The restore step, entered with the restore page, apart from the window so that tests run it
// without one: the installed server's version, the Firebird service made sure of, the choice of
// the backups (this run's, or the settings file's when the backup step is off), and for each
// database in turn: the backup's bytes proven against its counts file
// (CarregarContagemProvada), gbak's restore through the new server's folder into a new file
// beside the database (ArquivoRestaurando), that file attached through the new server and its
// rows checked against the backup's counts, and only then the swap: the old file moved aside
// under its stamped name, the new one moved into place and attached there once more. At every
// instant the database's path holds the old database or the new verified one, both whole. A
// database whose restore fails is left, or put back, as it was: what gbak left is deleted and the
// old file returns to its path. Then the summary. The step drives its page through TPaginaEtapa.
// The restore page then runs the compatibility trigger (EfetuarRestoreETrigger).
//
// Ownership: the step keeps references to the window's service object and settings file, which
// the window keeps for as long as it uses the step. Threads: the user-interface thread, like the
// window.

#include "migrator/services/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/services/TovraRirorizaRazuvaza.Service.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaTrigger.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Migracao.h"
#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.IniFiles.h"

#include <string>
#include <vector>

// The file that the restore of the database ADestino builds before the swap: "PATH.restaurando".
std::string ArquivoRestaurando(const std::string& ADestino);

// The summary of a restore that started at AInicio and ended at AAgora: a separator,
// "Tempo decorrido: " and the elapsed time, "Restore concluído: PATH" per record with a database
// path, a separator.
std::vector<std::string> LinhasResumoRestore(const TListaBackups& ABackups, TDateTime AInicio, TDateTime AAgora);

class TEtapaRestore {
public:
    TEtapaRestore(TMigratorService& AServico, TIniFile& AArquivoIni) : FServico(AServico), FArquivoIni(AArquivoIni) {}

    // The step for the run AMigracao on APagina: it closes the run's database connection, sets
    // the restore's start, restores the run's backup records (rebuilt from the database list when
    // this run made none, loaded from the settings file when the backup step is off), and records
    // its outcome in the run.
    // - Not Firebird 5: the version lines, the end of the busy state with the error flag, and
    //   Exception with the message; nothing changed on disk.
    // - The Firebird service not running and not started (GarantirServicoFirebird, its reports
    //   through AdicionarLog): the same, with a message that says so.
    // - No backups to restore: the end of the busy state with the error flag, then Exception.
    // - A database that fails: its files put back, the end of the busy state with the error flag,
    //   "Erro ao realizar restore: " + message, and Abortar; the databases after it are not
    //   restored.
    // - The journal (TDiarioMigracao): "Restore" begun once the backups are chosen (after a
    //   migration that ended, its restore marks emptied first), each database recorded once it
    //   is in place, "Restore" done at the end. A database that the journal records as restored
    //   from the same backup in this migration, and that is at its path, is kept as it is (a
    //   resumed restore never puts an older copy over a database that may be in use).
    // - Success: the end of the busy state, then the summary.
    void Efetuar(TMigracao& AMigracao, TPaginaEtapa& APagina);

private:
    // The run's records as the step's choice leaves them: this run's, new ones for the database
    // list, or the settings file's; raises when none remain.
    void EscolherBackups(TMigracao& AMigracao, bool ABackupHabilitado, const TRegistrarLinha& ALinha) const;
    void Restaurar(const TBackupInfo& AInfo, bool ABackupHabilitado, TDiarioMigracao& ADiario, TPaginaEtapa& APagina);

    TMigratorService& FServico;
    TIniFile& FArquivoIni;
};

// The restore page's work: ARestore, then, once it is done (every database restored and the
// summary shown), ATrigger in the same pane. The trigger runs outside the restore's guarded
// section: its failure leaves this call as it is, and the restore stays done.
void EfetuarRestoreETrigger(TEtapaRestore& ARestore, const TEtapaTrigger& ATrigger, TMigracao& AMigracao,
                            TPaginaEtapa& APagina);
