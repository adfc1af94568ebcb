#pragma once
// The only place that talks to Firebird's backup tool: finds gbak.exe of the installed server,
// builds the backup or restore command line, runs it hidden with its output and errors going
// through a pipe, hands every piece of output to the callback as it is read, and turns every
// failure into an Exception with a Portuguese message.
//
// One object per operation, on the user-interface thread: the run lets pending window messages
// be processed after every read and while the tool is silent, so the caller must keep the
// operator from starting other work.
//
// Pieces of output hold at most 4096 bytes and whole UTF-8 characters. A backup counts as made
// only when gbak ends with exit code 0, its verbose output ends with "closing file, committing,
// and finishing. N bytes written" and the backup file has those N bytes (without Verbose, gbak
// prints nothing: the file must then exist and not be empty). Any failure once gbak has started
// (exit code, the tool killed, the callback raising, that check) ends gbak and removes the
// backup file, so that no partial backup stays under a backup's name. How the output is waited
// for and read: docs/services.md.

#include "platform/rtl/Rtl.Object.h"
#include "platform/win/Win.Registry.h"

#include <functional>
#include <string>

// A piece of text and whether it is an error line.
using TGBakCallback = std::function<void(const std::string& ATexto, bool AErro)>;

class TGBakService : public TObject {
public:
    TGBakService() = default;

    bool Verbose() const { return FVerbose; }
    void SetVerbose(bool AValue) { FVerbose = AValue; }
    bool UseZip() const { return FUseZip; }
    void SetUseZip(bool AValue) { FUseZip = AValue; }

    // Backs up database AOrigem into backup file ADestino (checked as above). Both raise, before
    // anything runs, for a path that ends in a folder separator.
    void Backup(const std::string& AOrigem, const std::string& ADestino, const TGBakCallback& ACallback = {});
    // Restores backup file ADestino into a new database AOrigem.
    void Restore(const std::string& AOrigem, const std::string& ADestino, const TGBakCallback& ACallback = {});

    // The command lines that run, for a tool path, worker count and installed major version. The
    // tool and the paths are between quotes, written so that CommandLineToArgvW reads each back
    // whole (win::QuoteArgument); a tool path holding a quote raises.
    std::string ComandoBackup(const std::string& AGbak, int AWorkers, int AVersao, const std::string& AOrigem,
                              const std::string& ADestino) const;
    static std::string ComandoRestore(const std::string& AGbak, int AWorkers, const std::string& AOrigem,
                                      const std::string& ADestino);

    // The worker count for a number of physical cores: half of them, between 1 and 6.
    static int WorkersParaNucleos(int ANucleos);

    // The default instance folder (32-bit view first, then 64-bit) and its major version.
    static std::string InstanciaPadrao();
    static int VersaoDaInstancia(const std::string& APasta);

    // The command line as it may be shown: the administrator password masked among the options
    // (after the program, before the first quoted path).
    static std::string OcultarSenha(const std::string& AComando);

private:
    static std::string LerInstanciaPadrao(win::REGSAM AAcesso);
    // gbak.exe in the instance folder (the program's own folder without one); raises when missing.
    static std::string GetCaminhoGbak(const std::string& AInstancia);
    static int GetWorkersParalelos();
    class TExecucao;  // one run of the tool, from its start to its exit code
    // Runs AExecutar; any failure reaches ACallback as the separator and the error line of
    // AOperacao ("Backup", "Restore") and is raised again wrapped in that operation's message.
    static void ExecutarProtegido(const std::string& AOperacao, const TGBakCallback& ACallback,
                                  const std::function<void()>& AExecutar);
    // Raises when the tool's last output line and the backup file do not show a made backup.
    void VerificarBackup(const std::string& AUltimaLinha, const std::string& ADestino) const;

    bool FVerbose = true;
    bool FUseZip = false;
};
