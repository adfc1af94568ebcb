/*
 * Tests the Qt side of the toolkit layer: modal result values, the message pump, what happens when
 * an exception escapes an event handler, message dialogs, the hourglass and cursor counter, text
 * measurement and the clipboard. Several tests answer modal boxes without a user, either by
 * queueing answers with SetNextAnswer and reading AnsweredBoxes, or by handing the open box to a
 * WhenModalOpens callback. Each case clears the queued answers first, so boxes from earlier cases
 * do not count.
 */
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.Clipboard.h"
#include "platform/qt/Qt.Cursor.h"
#include "platform/qt/Qt.MessageBox.h"
#include "platform/qt/Qt.Text.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Messages.h"

#include "gui/fixtures/GuiTest.h"

#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using guitest::WhenModalOpens;

class Toolkit : public guitest::GuiTest {};

// An object whose handling of a user event throws.
class Thrower final : public QObject {
public:
    explicit Thrower(std::function<void()> AThrow) : FThrow(std::move(AThrow)) {}
    // Only QEvent::User runs the callback, and its exception leaves event() unhandled. Every other
    // event goes to QObject so the object still behaves normally.
    bool event(QEvent* AEvent) override {
        if (AEvent->type() != QEvent::User) return QObject::event(AEvent);
        FThrow();
        return true;
    }

private:
    std::function<void()> FThrow;
};

TEST_F(Toolkit, ModalResultsHaveTheWindowsValues) {
    // Worked values: mrOk is 1, mrCancel 2, mrYes 6 and mrNo 7.
    EXPECT_EQ((std::vector{vcl::mrOk, vcl::mrCancel, vcl::mrYes, vcl::mrNo}), (std::vector{1, 2, 6, 7}));
}

TEST_F(Toolkit, TheApplicationInstallsProcessMessages) {
    bool processed = false;
    // A queued call runs only when the event loop dispatches it, so the flag turns true only if
    // ProcessMessages really pumps the queue.
    QMetaObject::invokeMethod(qApp, [&] { processed = true; }, Qt::QueuedConnection);
    win::ProcessMessages();
    EXPECT_TRUE(processed);
}

// An exception leaving an event handler: shown unless it is the silent abort; the loop goes on.
TEST_F(Toolkit, ExceptionsLeavingAHandlerAreShownButNotTheSilentAbort) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"runtime_error", [] { throw std::runtime_error("O banco de dados está em uso."); }, {"O banco de dados está em uso."}},
        {"Exception", [] { throw Exception("Falhou."); }, {"Falhou."}},
        {"EAbort", [] { throw EAbort(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One queued Ok answers the box raised for the exception, so the loop does not block. The
        // EAbort case shows no box, which leaves its recorded list empty.
        vcl::ClearNextAnswers();
        vcl::SetNextAnswer(vcl::mrOk);
        Thrower thrower(c.raise);
        bool after = false;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // The call is queued after the throwing event, so `after` being true proves the loop kept
        // dispatching past the exception.
        QMetaObject::invokeMethod(qApp, [&] { after = true; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        EXPECT_TRUE(after);
        std::vector<std::string> shown;
        for (const vcl::TAnsweredBox& box : vcl::AnsweredBoxes()) shown.push_back(box.Mensagem);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Toolkit, TheExceptionBoxIsAPlainMessageBox) {
    std::string text;
    bool critical = false;
    // No answer is queued here, so a real box opens. The callback checks that it is a QMessageBox
    // with the Critical icon, then clicks Ok to close it.
    WhenModalOpens([&](QWidget* box) {
        auto* messageBox = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(messageBox, nullptr);
        text = vcl::FromQString(messageBox->text());
        critical = messageBox->icon() == QMessageBox::Critical;
        messageBox->button(QMessageBox::Ok)->click();
    });
    Thrower thrower([] { throw std::runtime_error("Erro de teste"); });
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(text, "Erro de teste");
    EXPECT_TRUE(critical);
}

TEST_F(Toolkit, MessageDlgAnswers) {
    struct Case {
        vcl::TMsgDlgButtons buttons;
        Qt::Key key;
        vcl::TModalResult result;
    };
    const std::vector<Case> cases = {
        {vcl::TMsgDlgButtons::Ok, Qt::Key_Escape, vcl::mrOk},
        {vcl::TMsgDlgButtons::YesNo, Qt::Key_Escape, vcl::mrNo},
        {vcl::TMsgDlgButtons::YesNo, Qt::Key_Y, vcl::mrYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        std::string heading;
        WhenModalOpens([&](QWidget* box) {
            // MessageDlg's second argument, "Título", is the box's main text, not its window
            // title.
            heading = vcl::FromQString(qobject_cast<QMessageBox*>(box)->text());
            QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(vcl::MessageDlg("Texto", "Título", c.buttons), c.result);
        EXPECT_EQ(heading, "Título");
    }
}

TEST_F(Toolkit, HourglassScopeAndCursorCounter) {
    // Returns -1 while no override cursor is set, otherwise the shape of the override cursor as an
    // int.
    const auto shape = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor == nullptr ? -1 : static_cast<int>(cursor->shape());
    };
    ASSERT_EQ(shape(), -1);
    {
        const vcl::THourglass hourglass;
        EXPECT_EQ(vcl::ScreenCursor(), vcl::TCursor::crHourGlass);
        EXPECT_EQ(shape(), Qt::WaitCursor);
        // The counter starts at 0: hiding drops it to -1 and switches to the blank cursor, and
        // showing brings it back to 0 and the wait cursor.
        EXPECT_EQ(vcl::ShowCursor(false), -1);
        EXPECT_EQ(shape(), Qt::BlankCursor);  // hidden wins over the hourglass
        EXPECT_EQ(vcl::ShowCursor(true), 0);
        EXPECT_EQ(shape(), Qt::WaitCursor);
    }
    // Leaving the scope restores crDefault and removes the override cursor altogether.
    EXPECT_EQ(vcl::ScreenCursor(), vcl::TCursor::crDefault);
    EXPECT_EQ(shape(), -1);
}

TEST_F(Toolkit, TextMeasurement) {
    QFont font;
    font.setPointSize(10);
    const QFontMetrics metrics(font);
    EXPECT_GT(vcl::TextWidth(font, "WWWW"), vcl::TextWidth(font, "WW"));
    EXPECT_EQ(vcl::TextWidth(font, ""), 0);
    EXPECT_EQ(vcl::TextHeight(font, "", 200), 0);
    const int one = vcl::TextHeight(font, "uma", 200);
    EXPECT_GE(one, metrics.height());
    EXPECT_LT(one, 2 * metrics.height());
    EXPECT_GT(vcl::TextHeight(font, "uma\ndua\ntrês", 200), 2 * one);
    const std::string words = "palavra palavra palavra palavra palavra palavra";
    // The wrapping checks below only make sense if the text is wider than 100.
    ASSERT_GT(vcl::TextWidth(font, words), 100);
    // A limit one pixel wider than the text keeps it on one line, so the height equals the
    // single-line height.
    EXPECT_EQ(vcl::TextHeight(font, words, vcl::TextWidth(font, words) + 1), one);
    EXPECT_GT(vcl::TextHeight(font, words, 100), one);  // wrapped onto several lines
    EXPECT_GT(vcl::TextHeight(font, words, 100), vcl::TextHeight(font, words, 200));
}

TEST_F(Toolkit, ClipboardTakesPlainText) {
    // The CR/LF and the tag-like markup must come back unchanged, which shows they are stored as
    // plain text.
    vcl::SetClipboardText("linha 1\r\nlinha <b>2</b>");
    EXPECT_EQ(vcl::FromQString(QGuiApplication::clipboard()->text()), "linha 1\r\nlinha <b>2</b>");
}

}  // namespace
