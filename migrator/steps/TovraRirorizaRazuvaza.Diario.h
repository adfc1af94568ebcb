#pragma once
// The migration's journal in the settings file ("RirorizaRazuvaza.ini", section "Migracao"), so
// that a run after a crash knows where the migration stopped:
//
//   [Migracao]
//   Backup=Concluida 13/12/2026 10:02:11
//   DesinstalarFirebird3=Concluida 13/12/2026 10:03:40
//   InstalarFirebird5=Concluida 13/12/2026 10:05:02
//   Restore=Iniciada 13/12/2026 10:05:09
//   Restaurado_Tovra=C:\Tovra Sistemas\TOVRA_20261213_100015.fbk
//
// A step's key is written "Iniciada" when its work begins and "Concluida" when it ended well; a
// database's "Restaurado_" key names the backup it was restored from once it is in place. An
// empty value counts as absent (the profile functions cannot delete a key). A new backup starts
// a new migration and empties the section; the migration is over once the trigger is done.
//
// Threads: the user-interface thread, like the window.

#include "migrator/steps/TovraRirorizaRazuvaza.Etapa.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.IniFiles.h"

#include <optional>
#include <string>
#include <vector>

// The parts of a migration that the journal records, in their order.
enum class TPasso { Backup, DesinstalarFirebird3, InstalarFirebird5, Restore, Trigger };

// Where a step stands in the journal.
enum class TMarco { Nenhum, Iniciada, Concluida };

// The page that runs APasso (the trigger runs on the restore page).
const TEtapaEnum* EtapaDoPasso(TPasso APasso);
// The name of APasso for the operator: the caption of its step, or "Trigger".
std::string NomeDoPasso(TPasso APasso);

// A migration that stopped half-way: the step to resume at, the steps done before it, and the
// steps begun and not ended.
struct TMigracaoInterrompida {
    TPasso Retomar;
    std::vector<TPasso> Concluidos;
    std::vector<TPasso> Interrompidos;
};

class TDiarioMigracao {
public:
    explicit TDiarioMigracao(TIniFile& AArquivo) : FArquivo(AArquivo) {}

    TMarco Marco(TPasso APasso) const;
    // The instant of APasso's mark as written ("13/12/2026 10:05:09"); empty without a mark.
    std::string Instante(TPasso APasso) const;
    // Raise EOSError when the file cannot be written, leaving it as it was.
    void Iniciar(TPasso APasso, TDateTime AInstante);
    void Concluir(TPasso APasso, TDateTime AInstante);
    // Empties the section: the backup of a new migration begins.
    void NovaMigracao();
    // Empties the marks of the restore, its databases and the trigger: a restore begins after
    // a migration that ended.
    void NovoRestore();

    // The database ANome was restored from AArquivoFBK and is in place.
    void RegistrarRestaurado(const std::string& ANome, const std::string& AArquivoFBK);
    // The backup that the database ANome was restored from in this migration; empty when none.
    std::string Restaurado(const std::string& ANome) const;

    // The migration is over: its trigger was done, or nothing was recorded.
    bool Encerrada() const;
    // What a migration that stopped half-way left: the step after the last one that ended well,
    // the ones before it that ended well, and those that began and did not end. Nothing when the
    // migration is over.
    std::optional<TMigracaoInterrompida> Interrupcao() const;

private:
    void Marcar(TPasso APasso, const char* AMarco, TDateTime AInstante);
    std::vector<std::string> ChavesRestaurados() const;

    TIniFile& FArquivo;
};
