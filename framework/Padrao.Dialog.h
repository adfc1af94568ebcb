#pragma once
// The program's message boxes. TDialog is the static facade: one operation per kind of message,
// each showing one modal TCustomMsgDialog built in code (icon, bold title, word-wrapped message,
// button bar) and destroyed when it closes. Abort, AbortAndFocus and ErrorAndAbort raise the
// silent abort (EAbort) once the box is gone, however it was closed.
//
// Before every box the input block is released (DesbloquearEntrada) and the cursor made visible
// (ExibirCursor). A missing icon resource raises EResNotFound before anything is shown.
//
// Test hook: the boxes honour the modal-answer queue of Qt.ModalResult.h. A queued answer closes
// the next box without showing it (the box is still built) and records its title and message:
//
//   TDialog::SetNextAnswer(vcl::mrYes);          // or vcl::SetNextAnswer
//   EXPECT_TRUE(TDialog::Confirm("Continuar?", true));
//   EXPECT_EQ(vcl::AnsweredBoxes().back().Titulo, "Confirme");
//
// Threads: the user-interface thread only.

#include "framework/Padrao.Enumeration.h"
#include "framework/Padrao.ResourceIcons.h"
#include "platform/qt/Qt.ModalResult.h"

#include <QDialog>

#include <string>

class QKeyEvent;
class QPushButton;

// The kinds of box and their icons (64-pixel images of the icon set).
class TDialogTypeEnum final : public TAbstractEnumeration<TDialogTypeEnum> {
public:
    const TResourceIconEnum* Icone() const { return *FIcone; }

    static const TDialogTypeEnum* const ERRO;
    static const TDialogTypeEnum* const INFORMACAO;
    static const TDialogTypeEnum* const ATENCAO;
    static const TDialogTypeEnum* const CONFIRMACAO;
    static const TDialogTypeEnum* const ABORTAR;

private:
    // The icon is held by the address of its constant and read when asked, so the order in
    // which the two enumerations' start-up code runs does not matter.
    explicit TDialogTypeEnum(const TResourceIconEnum* const* AIcone) : FIcone(AIcone) {}

    const TResourceIconEnum* const* FIcone;
};

class TDialog {
public:
    TDialog() = delete;

    static void Abort(const std::string& AMensagem, bool AComFocoBotaoOk);
    // Focuses AControl first when it can take the focus (visible and enabled).
    static void AbortAndFocus(const std::string& AMensagem, QWidget* AControl, bool AComFocoBotaoOk);
    static void Error(const std::string& AMensagem, bool AComFocoBotaoOk);
    static void ErrorAndAbort(const std::string& AMensagem, bool AComFocoBotaoOk);
    static void Info(const std::string& AMensagem, bool AComFocoBotaoOk);
    static void Warning(const std::string& AMensagem, bool AComFocoBotaoOk);
    // True exactly when the box was closed with "&Sim".
    static bool Confirm(const std::string& AMensagem, bool AFocarBotaoSim);

    // Test hook: answers the next box in advance (see above).
    static void SetNextAnswer(vcl::TModalResult AResult) { vcl::SetNextAnswer(AResult); }

    // The box. Object names: "TCustomMsgDialog", and inside it "pnlCorpo", "pnlIcone",
    // "imgIcone", "pnlTexto", "lblTitulo", "lblMensagem", "pnlBotoes", "btnOk", "btnSim",
    // "btnNao". The modal result is exec()'s value: mrOk, mrYes, mrNo, or mrCancel when closed
    // through the title bar.
    class TCustomMsgDialog : public QDialog {
    public:
        const TDialogTypeEnum* DialogType() const { return FDialogType; }
        const std::string& Titulo() const { return FTitulo; }
        const std::string& Mensagem() const { return FMensagem; }

        void reject() override;

    protected:
        void keyPressEvent(QKeyEvent* AEvent) override;

    private:
        friend class TDialog;

        TCustomMsgDialog(QWidget* AOwner, const TDialogTypeEnum* ADialogType, const std::string& AMensagem,
                         bool AFocarBotao, bool AFocarBotaoSim);

        void Construir();
        QPushButton* CriarBotao(QWidget* ABarra, const QString& ACaption, vcl::TModalResult AResult, int ALeft);

        const TDialogTypeEnum* FDialogType;
        std::string FTitulo;
        std::string FMensagem;
        bool FFocarBotao;
        bool FFocarBotaoSim;
        QPushButton* FBotaoCancelar = nullptr;  // pressed by Esc; owned by the window
    };

private:
    static vcl::TModalResult Executar(const TDialogTypeEnum* ADialogType, const std::string& AMensagem,
                                      bool AFocarBotao, bool AFocarBotaoSim);
};
