#pragma once
// Test hook of the wizard window: the tests and the log pane benchmark reach its private
// operations and state through this class, which the window declares its friend.

#include "migrator/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.RichEdit.h"

#include <QTabWidget>

#include <string>

class TFormRirorizaRazuvazaTestAccess {
public:
    explicit TFormRirorizaRazuvazaTestAccess(TFormRirorizaRazuvaza& AForm) : F(AForm) {}

    const TEtapaEnum* EtapaAtual() const { return F.FEtapaAtual; }
    bool EtapaHabilitada(const TEtapaEnum* AEtapa) const { return F.EtapaHabilitada(AEtapa); }
    bool EtapaConcluida(const TEtapaEnum* AEtapa) const { return F.EtapaConcluida(AEtapa); }
    void SetEtapaHabilitada(const TEtapaEnum* AEtapa, bool AHabilitada) { F.SetEtapaHabilitada(AEtapa, AHabilitada); }
    void ExibirEtapa(const TEtapaEnum* AEtapa) { F.ExibirEtapa(AEtapa); }

    // Makes AEtapa the current step and shows its page without starting what entering it starts.
    void PosicionarEm(const TEtapaEnum* AEtapa) {
        F.FEtapaAtual = AEtapa;
        for (int i = 0; i < F.PageControl1->count(); ++i) F.PageControl1->setTabVisible(i, i == AEtapa->Codigo());
        F.PageControl1->setCurrentIndex(AEtapa->Codigo());
    }

    void IniciarProcessamento(QWidget* APainelAguarde) { F.IniciarProcessamento(APainelAguarde); }
    void FinalizarProcessamento(QWidget* APainelAguarde, bool AErro) { F.FinalizarProcessamento(APainelAguarde, AErro); }
    void AdicionarLog(const std::string& ATexto, bool AErro) { F.AdicionarLog(ATexto, AErro); }
    void RolarLogParaFim() { F.RolarLogParaFim(); }
    vcl::TRichEdit* GetLogEtapaAtual() const { return F.GetLogEtapaAtual(); }

    TMigratorService& MigratorService() { return *F.FMigratorService; }
    // The database list (empty when never loaded) and the backup records.
    const TListaConexoes& Conexoes() const {
        static const TListaConexoes nenhuma;
        return F.FConexoes != nullptr ? *F.FConexoes : nenhuma;
    }
    const TListaBackups& BackupList() const { return F.FBackupList; }
    TDateTime HoraInicioBackup() const { return F.FHoraInicioBackup; }
    bool HasError() const { return F.FHasError; }
    std::string CaminhoLog() const { return F.FLog->GetFullFileName(); }
    static std::string CaminhoIni() { return TFormRirorizaRazuvaza::GetCaminhoArquivoIni(); }

private:
    TFormRirorizaRazuvaza& F;
};
