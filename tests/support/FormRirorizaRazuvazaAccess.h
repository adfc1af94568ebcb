#pragma once
// Test hook of the wizard window: the tests and the log pane benchmark reach its private
// operations and state through this class, which the window declares its friend.

#include "migrator/window/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.RichEdit.h"

#include <string>

class TFormRirorizaRazuvazaTestAccess {
public:
    explicit TFormRirorizaRazuvazaTestAccess(TFormRirorizaRazuvaza& AForm) : F(AForm) {}

    const TEtapaEnum* EtapaAtual() const { return F.FMigracao.Estado().EtapaAtual; }
    bool EtapaHabilitada(const TEtapaEnum* AEtapa) const { return F.FMigracao.Estado().Navegacao.EtapaHabilitada(AEtapa); }
    bool EtapaConcluida(const TEtapaEnum* AEtapa) const { return F.FMigracao.Estado().Navegacao.EtapaConcluida(AEtapa); }
    void SetEtapaHabilitada(const TEtapaEnum* AEtapa, bool AHabilitada) {
        F.FMigracao.Estado().Navegacao.SetEtapaHabilitada(AEtapa, AHabilitada);
        F.AtualizarControles();
    }
    void ExibirEtapa(const TEtapaEnum* AEtapa) { F.ExibirEtapa(AEtapa); }

    // Makes AEtapa the current step and shows its page without starting what entering it starts.
    void PosicionarEm(const TEtapaEnum* AEtapa) {
        F.FMigracao.Estado().EntrarNaPagina(AEtapa);
        F.AtualizarControles();
    }

    void IniciarProcessamento() { F.IniciarProcessamento(); }
    // The end of the busy state with the pane written to the log file, as the steps end it.
    void FinalizarProcessamento(bool AErro) {
        F.FinalizarProcessamento(AErro);
        F.GravarPainel();
    }
    void AdicionarLog(const std::string& ATexto, bool AErro) { F.AdicionarLog(ATexto, AErro); }
    void RolarLogParaFim() { F.RolarLogParaFim(); }
    vcl::TRichEdit* GetLogEtapaAtual() const { return F.GetLogEtapaAtual(); }

    TMigratorService& MigratorService() { return *F.FMigratorService; }
    // The database list (empty when never loaded) and the backup records.
    const TListaConexoes& Conexoes() const { return F.FMigracao.Conexoes(); }
    const TListaBackups& BackupList() const { return F.FMigracao.BackupList(); }
    TDateTime HoraInicioBackup() const { return F.FMigracao.HoraInicioBackup(); }
    bool HasError() const { return F.FMigracao.Estado().HasError; }
    std::string CaminhoLog() const { return F.FLog->GetFullFileName(); }
    static std::string CaminhoIni() { return TFormRirorizaRazuvaza::GetCaminhoArquivoIni(); }

private:
    TFormRirorizaRazuvaza& F;
};
