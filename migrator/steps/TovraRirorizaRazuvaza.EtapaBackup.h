#pragma once
// The backup step ("Iniciar Backup"), apart from the window so that tests run it without one:
// the checks of every database before anything runs, the backup records, one gbak backup per
// database, the record in the settings file, the summary, and the step's outcome in the run
// (TEstadoMigracao), from which the window derives "Iniciar Backup". The step drives its page
// through TPaginaEtapa.
//
// Ownership: the step keeps references to the window's service object and settings file, which
// the window keeps for as long as it uses the step. Threads: the user-interface thread, like the
// window.

#include "migrator/services/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/services/TovraRirorizaRazuvaza.Service.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Migracao.h"
#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.IniFiles.h"

#include <cstddef>
#include <string>
#include <vector>

// gbak stores at most this many bytes of a backup's database path (UTF-8): it cuts a longer one
// with a mere warning, and the backup does not restore.
inline constexpr std::size_t TamanhoMaximoCaminhoGbak = 255;

// Whether gbak keeps the whole database path ACaminho, counted in UTF-8 bytes.
bool CaminhoCabeNoGbak(const std::string& ACaminho);

// Whether the database name ANome can name a key of the settings file ("BackupFile_" + name)
// and be read back as it was: not empty, no "=", no "[" or ";" first, no blanks at either end.
bool NomeCabeNoIni(const std::string& ANome);

// The summary of a run that started at AInicio and ended at AAgora: "Tempo decorrido: " and the
// elapsed time, a separator, "Backup concluído: FILE" per record, a separator, an empty line.
std::vector<std::string> LinhasResumoBackup(const TListaBackups& ABackups, TDateTime AInicio, TDateTime AAgora);

class TEtapaBackup {
public:
    TEtapaBackup(TMigratorService& AServico, TIniFile& AArquivoIni) : FServico(AServico), FArquivoIni(AArquivoIni) {}

    // The step for the databases of AMigracao, on APagina. It replaces the run's backup records
    // and sets the instant its first database started, and records its outcome in the run.
    // - No database: Abortar "Nenhuma conexão com banco de dados encontrada.".
    // - Checks every database with Validar before the busy state; its Exception leaves the call.
    //   So does a migration whose restore began and whose trigger is not done (the journal,
    //   TDiarioMigracao): its databases may already be the restored ones, and their backups must
    //   stay the recorded ones; the message says to resume with the backup step off.
    // - A new migration in the journal: "Backup" begun, and done once the settings file holds
    //   the new backups.
    // - Then, in the busy state: the records, one gbak backup per database (refused for a
    //   database that is shut down, as gbak leaves one whose restore it did not finish), and the settings
    //   file. A database without rows whose recorded backup has rows (what an interrupted restore
    //   may leave) fails the step before the settings file is written, so that the recorded
    //   backup stays recorded. Any failure there, the log file's included, ends the busy state
    //   with the error flag, reports "Erro ao realizar backup: " + message, and aborts with
    //   "Erro ao realizar backup:\r\n" + message.
    // - Success: the end of the busy state and the summary.
    void Efetuar(TMigracao& AMigracao, TPaginaEtapa& APagina);

    // Every database may be backed up here and now: TMigratorService::ValidarBackup, its message
    // followed by "\r\nBanco de dados: NAME (PATH)", a name the settings file keeps
    // (NomeCabeNoIni), and a path that gbak keeps whole. Raises
    // Exception at the first one that may not.
    void Validar(const TListaConexoes& AConexoes);
    // Raises Exception while the journal holds a migration whose restore began and did not end
    // with the trigger.
    void ConferirMigracaoInterrompida() const;

private:
    void Executar(TMigracao& AMigracao, TPaginaEtapa& APagina);

    TMigratorService& FServico;
    TIniFile& FArquivoIni;
};
