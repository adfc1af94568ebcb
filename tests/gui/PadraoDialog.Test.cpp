/*
 * Tests the message boxes of TDialog through the real TCustomMsgDialog window, offscreen: each
 * operation's caption, title, icon, buttons and size, how keys and clicks close the box, what it
 * returns or whether it raises EAbort, Ctrl+C copying, focus after an abort, and answers queued
 * ahead. Most tests go through Show, which registers a callback with WhenModalOpens, runs the
 * operation, and in the callback reads the open box into a Shown with Read before closing it with
 * the test's own action. An EAbort leaving the operation is caught and recorded in Outcome, so
 * aborting and returning kinds share one table. The last tests queue answers with SetNextAnswer
 * instead, so boxes close without being shown and are read back from vcl::AnsweredBoxes.
 */
#include "framework/Padrao.Dialog.h"

#include "gui/fixtures/GuiTest.h"
#include "platform/qt/Qt.Images.h"
#include "platform/qt/Qt.Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using guitest::Key;
using guitest::WhenModalOpens;
using Box = TDialog::TCustomMsgDialog;

// What a box showed, read while it was open.
struct Shown {
    std::string caption, titulo, mensagem, icone;
    // Each entry joins a button's object name and text, e.g. "btnOk=&Ok", in findChildren order.
    std::vector<std::string> botoes;  // object name = caption
    std::string focado;               // object name of the focused control, "" for none
    // alturaMensagem is the height of lblMensagem and alturaBarra the height of pnlBotoes.
    int width = 0, height = 0, alturaMensagem = 0, alturaBarra = 0;
    // True only when the icon label shows a pixmap equal to the PNG resource named by icone.
    bool iconeConfere = false;
};

std::string Text(const QWidget* AWidget, const char* AName) {
    const auto* label = AWidget->findChild<QLabel*>(AName);
    return label == nullptr ? "<none>" : vcl::FromQString(label->text());
}

// A modal window of another class fails the expectation but lets the test go on with an empty
// Shown.
Shown Read(QWidget* AWidget) {
    auto* box = dynamic_cast<Box*>(AWidget);
    EXPECT_NE(box, nullptr) << "the modal window is not a TCustomMsgDialog";
    Shown shown;
    if (box == nullptr) return shown;
    shown.caption = vcl::FromQString(box->windowTitle());
    shown.titulo = Text(box, "lblTitulo");
    shown.mensagem = Text(box, "lblMensagem");
    shown.icone = box->DialogType()->Icone()->ResourceName();
    const QPixmap pixmap = box->findChild<QLabel*>("imgIcone")->pixmap();
    // Both images are converted to one pixel format first, so they are compared in the same
    // format.
    shown.iconeConfere = !pixmap.isNull() && pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                                                 vcl::LoadPngResource(shown.icone).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const QPushButton* button : box->findChildren<QPushButton*>())
        shown.botoes.push_back(vcl::FromQString(button->objectName() + "=" + button->text()));
    // Read while the box is still open, before the test's closing action changes focus.
    shown.focado = box->focusWidget() == nullptr ? "" : vcl::FromQString(box->focusWidget()->objectName());
    shown.width = box->width();
    shown.height = box->height();
    shown.alturaMensagem = box->findChild<QLabel*>("lblMensagem")->height();
    shown.alturaBarra = box->findChild<QWidget*>("pnlBotoes")->height();
    return shown;
}

void Click(QWidget* ABox, const char* AButton) {
    auto* button = ABox->findChild<QPushButton*>(AButton);
    ASSERT_NE(button, nullptr) << AButton;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs AOperation, reads the box it opens and closes it with AClose.
struct Outcome {
    Shown shown;
    bool aborted = false;
};
// The callback must be registered before AOperation runs, since the box's modal loop blocks inside
// AOperation until AClose closes it.
Outcome Show(const std::function<void()>& AOperation, const std::function<void(QWidget*)>& AClose) {
    Outcome outcome;
    WhenModalOpens([&](QWidget* box) {
        outcome.shown = Read(box);
        AClose(box);
    });
    // Only EAbort is caught; any other exception leaves Show and fails the test.
    try {
        AOperation();
    } catch (const EAbort&) {
        outcome.aborted = true;
    }
    return outcome;
}

class Dialog : public guitest::GuiTest {};

TEST_F(Dialog, TypesInOrderWithTheirIcons) {
    const std::vector<std::pair<const TDialogTypeEnum*, const TResourceIconEnum*>> expected = {
        {TDialogTypeEnum::ERRO, TResourceIconEnum::ERROR_64},
        {TDialogTypeEnum::INFORMACAO, TResourceIconEnum::INFO_64},
        {TDialogTypeEnum::ATENCAO, TResourceIconEnum::WARNING_64},
        {TDialogTypeEnum::CONFIRMACAO, TResourceIconEnum::QUESTION_64},
        {TDialogTypeEnum::ABORTAR, TResourceIconEnum::ERROR2_64},
    };
    // Guards that no dialog type exists beyond the five listed, since ValueOf is checked by index
    // only up to expected.size().
    ASSERT_EQ(TDialogTypeEnum::Size(), 5);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(TDialogTypeEnum::ValueOf(static_cast<int>(i)), expected[i].first) << i;
        EXPECT_EQ(expected[i].first->Icone(), expected[i].second) << i;
    }
}

// Every operation: its box (caption, title, icon, buttons) and what follows the box.
TEST_F(Dialog, KindsShowTheirBoxAndReturnOrAbort) {
    const std::vector<std::string> ok = {"btnOk=&Ok"};
    struct Case {
        const char* name;
        std::function<void()> operation;
        std::string titulo, icone;
        std::vector<std::string> botoes;
        bool aborts;
    };
    // A parent to pass to AbortAndFocus; the case only checks its box and its abort.
    QWidget window;
    const std::vector<Case> cases = {
        {"Abort", [] { TDialog::Abort("m", true); }, "Atenção", "ERROR2_64", ok, true},
        {"AbortAndFocus", [&] { TDialog::AbortAndFocus("m", &window, true); }, "Atenção", "ERROR2_64", ok, true},
        {"Error", [] { TDialog::Error("m", true); }, "Erro", "ERROR_64", ok, false},
        {"ErrorAndAbort", [] { TDialog::ErrorAndAbort("m", true); }, "Erro", "ERROR_64", ok, true},
        {"Info", [] { TDialog::Info("m", true); }, "Informação", "INFO_64", ok, false},
        {"Warning", [] { TDialog::Warning("m", true); }, "Atenção", "WARNING_64", ok, false},
        {"Confirm", [] { TDialog::Confirm("m", true); }, "Confirme", "QUESTION_64", {"btnNao=&Não", "btnSim=&Sim"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes each box with its first button; for Confirm that is btnNao, as the button order
        // of that case shows.
        const Outcome outcome = Show(c.operation, [](QWidget* box) { box->findChildren<QPushButton*>().front()->click(); });
        EXPECT_EQ(outcome.shown.caption, "Mensagem");
        EXPECT_EQ(outcome.shown.titulo, c.titulo);
        EXPECT_EQ(outcome.shown.mensagem, "m");
        EXPECT_EQ(outcome.shown.icone, c.icone);
        EXPECT_TRUE(outcome.shown.iconeConfere);
        EXPECT_EQ(outcome.shown.botoes, c.botoes);
        EXPECT_EQ(outcome.shown.width, 500);
        EXPECT_EQ(outcome.aborted, c.aborts);
    }
}

// Height: content (3 + 32 + 3 + message + bar + 16 + 16), at least 200, at most the screen.
TEST_F(Dialog, HeightFollowsTheMessageBetween200AndTheScreen) {
    const auto lines = [](int ACount) {
        std::string text;
        for (int i = 0; i < ACount; ++i) text += (i ? "\r\n" : "") + std::string("linha ") + std::to_string(i);
        return text;
    };
    QFont font;
    font.setPointSize(10);
    const int screen = QGuiApplication::primaryScreen()->geometry().height();
    const std::string thirty = lines(30);
    // 111 is the fixed part of the sum above with the 41-pixel bar: 3 + 32 + 3 + 41 + 16 + 16.
    const int thirtyHeight = vcl::TextHeight(font, thirty, 384) + 111;
    // Guards that thirty lines land strictly between the floor and the screen, so that case tests
    // neither bound.
    ASSERT_GT(thirtyHeight, 200);
    ASSERT_LT(thirtyHeight, screen);

    struct Case {
        std::string mensagem;
        int height;
    };
    // "" and a short line both hit the 200 floor; a thousand lines would be taller than the screen
    // and are capped at its height.
    const std::vector<Case> cases = {
        {"", 200},
        {"Curta.", 200},
        {thirty, thirtyHeight},
        {lines(1000), screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mensagem.substr(0, 20));
        const Outcome outcome = Show([&] { TDialog::Info(c.mensagem, true); }, [](QWidget* box) { Click(box, "btnOk"); });
        EXPECT_EQ(outcome.shown.height, c.height);
        EXPECT_EQ(outcome.shown.alturaBarra, 41);
        EXPECT_GE(outcome.shown.alturaMensagem, QFontMetrics(font).height());  // one line even when empty
    }
}

// Confirm: only "&Sim" answers yes; the focused button follows AFocarBotaoSim.
TEST_F(Dialog, ConfirmAnswersAndFocus) {
    struct Case {
        const char* name;
        bool focarSim;
        std::function<void(QWidget*)> close;
        bool answer;
    };
    const std::vector<Case> cases = {
        {"click Sim", false, [](QWidget* b) { Click(b, "btnSim"); }, true},
        {"click Não", true, [](QWidget* b) { Click(b, "btnNao"); }, false},
        {"Enter on Sim", true, [](QWidget* b) { Key(b, Qt::Key_Return); }, true},
        {"Enter on Não", false, [](QWidget* b) { Key(b, Qt::Key_Return); }, false},
        {"Space on Sim", true, [](QWidget* b) { Key(b, Qt::Key_Space); }, true},
        {"Esc with Sim focused", true, [](QWidget* b) { Key(b, Qt::Key_Escape); }, false},
        {"Esc with Não focused", false, [](QWidget* b) { Key(b, Qt::Key_Escape); }, false},
        {"title-bar close", true, [](QWidget* b) { b->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the opposite of the expected answer, so a Confirm that never returned would
        // fail the check.
        bool answer = !c.answer;
        const Outcome outcome = Show([&] { answer = TDialog::Confirm("Continuar?", c.focarSim); }, c.close);
        // Focus follows focarSim alone, whatever action then closes the box.
        EXPECT_EQ(outcome.shown.focado, c.focarSim ? "btnSim" : "btnNao");
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(Dialog, OkWithoutFocusIgnoresEnterAndClosesWithEsc) {
    bool stillOpenAfterEnter = false;
    const Outcome outcome = Show([] { TDialog::Info("m", false); },
                                [&](QWidget* box) {
                                    // With no focused button, Enter and Space must leave the box
                                    // open; only Esc closes it.
                                    Key(box, Qt::Key_Return);
                                    Key(box, Qt::Key_Space);
                                    stillOpenAfterEnter = box->isVisible();
                                    Key(box, Qt::Key_Escape);
                                });
    EXPECT_EQ(outcome.shown.botoes, std::vector<std::string>{"btnOk=&Ok (ESC)"});
    EXPECT_EQ(outcome.shown.focado, "");
    EXPECT_TRUE(stillOpenAfterEnter);
}

TEST_F(Dialog, OkWithFocusClosesOnEnterSpaceAndEsc) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        const Outcome outcome = Show([] { TDialog::Warning("m", true); }, [&](QWidget* box) { Key(box, key); });
        EXPECT_EQ(outcome.shown.botoes, std::vector<std::string>{"btnOk=&Ok"});
        EXPECT_EQ(outcome.shown.focado, "btnOk");
    }
}

TEST_F(Dialog, AbortRaisesHoweverTheBoxIsClosed) {
    const Outcome outcome = Show([] { TDialog::Abort("m", true); }, [](QWidget* box) { box->close(); });
    EXPECT_TRUE(outcome.aborted);
}

TEST_F(Dialog, CtrlCCopiesTheMessageOnly) {
    const std::string mensagem = "Primeira linha\r\nSegunda \"linha\"";
    struct Case {
        Qt::KeyboardModifiers modifiers;
        std::string clipboard;
    };
    const std::vector<Case> cases = {
        {Qt::ControlModifier, mensagem},
        {Qt::ControlModifier | Qt::ShiftModifier, "antes"},
        {Qt::AltModifier, "antes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.modifiers));
        // Seeded before each case, so a modifier that must not copy leaves "antes" behind.
        QGuiApplication::clipboard()->setText("antes");
        Show([&] { TDialog::Error(mensagem, true); },
            [&](QWidget* box) {
                Key(box, Qt::Key_C, c.modifiers);
                Click(box, "btnOk");
            });
        EXPECT_EQ(vcl::FromQString(QGuiApplication::clipboard()->text()), c.clipboard);
    }
}

TEST_F(Dialog, AbortAndFocusFocusesAControlThatCanTakeIt) {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* target = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    auto* hidden = new QLineEdit(&window);
    first->setObjectName("first");
    target->setObjectName("target");
    disabled->setObjectName("disabled");
    hidden->setObjectName("hidden");
    disabled->setEnabled(false);
    window.show();
    // Hidden after the window is shown, so the control exists but cannot take focus.
    hidden->hide();
    struct Case {
        QWidget* control;
        QWidget* focused;
    };
    // A control that can take focus gets it; a disabled, hidden or null one leaves focus on first,
    // set before each case.
    const std::vector<Case> cases = {{target, target}, {disabled, first}, {hidden, first}, {nullptr, first}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control == nullptr ? "null" : vcl::FromQString(c.control->objectName()));
        first->setFocus();
        // The queued answer closes the box unshown, so AbortAndFocus throws without a modal loop.
        TDialog::SetNextAnswer(vcl::mrOk);
        EXPECT_THROW(TDialog::AbortAndFocus("Informe o campo.", c.control, true), EAbort);
        EXPECT_EQ(window.focusWidget(), c.focused);
    }
}

TEST_F(Dialog, QueuedAnswersCloseBoxesUnshownAndAreRecorded) {
    // Answers queued through TDialog and vcl are used in the order queued: mrYes makes the first
    // Confirm true, mrCancel counts as no, and mrOk closes the error box.
    TDialog::SetNextAnswer(vcl::mrYes);
    TDialog::SetNextAnswer(vcl::mrCancel);
    vcl::SetNextAnswer(vcl::mrOk);
    EXPECT_TRUE(TDialog::Confirm("Primeira?", false));
    EXPECT_FALSE(TDialog::Confirm("Segunda?", true));
    EXPECT_THROW(TDialog::ErrorAndAbort("Falhou.", false), EAbort);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const auto& answered = vcl::AnsweredBoxes();
    ASSERT_EQ(answered.size(), 3u);
    EXPECT_EQ(answered[0].Titulo, "Confirme");
    EXPECT_EQ(answered[0].Mensagem, "Primeira?");
    EXPECT_EQ(answered[0].Resposta, vcl::mrYes);
    EXPECT_EQ(answered[1].Resposta, vcl::mrCancel);
    EXPECT_EQ(answered[2].Titulo, "Erro");
    EXPECT_EQ(answered[2].Mensagem, "Falhou.");
}

}  // namespace
