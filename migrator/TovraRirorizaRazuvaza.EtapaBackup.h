#pragma once
// The backup step ("Iniciar Backup"), apart from the window so that tests run it without one:
// the checks of every database before anything runs, the backup records, one gbak backup per
// database, the record in the settings file, the summary, and the step's state, from which the
// window derives the state of its controls. The step drives its page through TPaginaBackup,
// which the window implements over its pane, wait panel, log file and dialogs.
//
// Ownership: the step keeps references to the window's service object and settings file, which
// the window keeps for as long as it uses the step. Threads: the user-interface thread, like the
// window.

#include "migrator/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/TovraRirorizaRazuvaza.Service.h"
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

// The summary of a run that started at AInicio and ended at AAgora: "Tempo decorrido: " and the
// elapsed time, a separator, "Backup concluído: FILE" per record, a separator, an empty line.
std::vector<std::string> LinhasResumoBackup(const TListaBackups& ABackups, TDateTime AInicio, TDateTime AAgora);

// The backup page as the step drives it.
class TPaginaBackup {
public:
    // A line for the pane and the log file; raises when the log file cannot be written, after the
    // line reached the pane.
    virtual void RegistrarLinha(const std::string& ALinha) = 0;
    // A piece of gbak's output, and whether it is an error line (which the log file gets too).
    virtual void AdicionarLog(const std::string& ATexto, bool AErro) = 0;
    // The busy state with the wait panel, and its end, which makes the window usable again, sets
    // its controls from the step's state and then writes the pane to the log file (and raises
    // when it cannot).
    virtual void IniciarProcessamento() = 0;
    virtual void FinalizarProcessamento(bool AErro) = 0;
    // Replaces the pane by the summary ALinhas (each one to the log file too, which may raise),
    // scrolls to its end and disables "<< Anterior": from a done backup the operator only goes on.
    virtual void ExibirResumo(const std::vector<std::string>& ALinhas) = 0;
    // Shows AMensagem with "Ok" and ends the operator's action silently: the window's version
    // does not return (TDialog::Abort), so the step calls it last.
    virtual void Abortar(const std::string& AMensagem) = 0;

protected:
    ~TPaginaBackup() = default;
};

// Ready (the page entered), running, failed (may start again), done (cannot start again).
enum class TSituacaoBackup { Pronta, Executando, Falhou, Concluida };

class TEtapaBackup {
public:
    TEtapaBackup(TMigratorService& AServico, TIniFile& AArquivoIni) : FServico(AServico), FArquivoIni(AArquivoIni) {}

    TSituacaoBackup Situacao() const { return FSituacao; }
    // "Iniciar Backup" enabled: until a run is done.
    bool PodeIniciar() const { return FSituacao != TSituacaoBackup::Concluida; }

    // The step for the databases AConexoes, on APagina. ABackups and AHoraInicio are the window's
    // records of this run and the instant its first database started.
    // - No database: Abortar "Nenhuma conexão com banco de dados encontrada.".
    // - Checks every database with Validar before the busy state; its Exception leaves the call.
    // - Then, in the busy state: the records (replacing ABackups), one gbak backup per database,
    //   and the settings file. Any failure there, the log file's included, ends the busy state
    //   with the error flag, reports "Erro ao realizar backup: " + message, and aborts with
    //   "Erro ao realizar backup:\r\n" + message.
    // - Success: the end of the busy state and the summary.
    void Efetuar(const TListaConexoes& AConexoes, TPaginaBackup& APagina, TListaBackups& ABackups, TDateTime& AHoraInicio);

    // Every database may be backed up here and now: TMigratorService::ValidarBackup, its message
    // followed by "\r\nBanco de dados: NAME (PATH)", and a path that gbak keeps whole. Raises
    // Exception at the first one that may not.
    void Validar(const TListaConexoes& AConexoes);

private:
    void Executar(const TListaConexoes& AConexoes, TPaginaBackup& APagina, TListaBackups& ABackups, TDateTime& AHoraInicio);
    void Falhar(TPaginaBackup& APagina, const std::string& AMensagem);

    TMigratorService& FServico;
    TIniFile& FArquivoIni;
    TSituacaoBackup FSituacao = TSituacaoBackup::Pronta;
};
