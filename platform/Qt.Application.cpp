/*
 * Application-wide glue for Qt. It remembers the main form and finds its screen, hooks the message
 * pump into the Windows layer for the application's lifetime, and turns an exception escaping
 * event dispatch into a message box, while a silent abort quietly ends the action.
 */
#include "platform/Qt.Application.h"

#include "platform/Qt.MessageBox.h"
#include "platform/Rtl.Exceptions.h"
#include "platform/Win.Messages.h"

#include <QGuiApplication>
#include <QScreen>

namespace vcl {
namespace {

// A QPointer, so MainForm returns null once the form has been destroyed rather than a dangling
// pointer.
QPointer<QWidget>& MainFormPointer() {
    static QPointer<QWidget> form;
    return form;
}

}  // namespace

void ProcessMessages() { QCoreApplication::processEvents(); }

void SetMainForm(QWidget* AForm) { MainFormPointer() = AForm; }

QWidget* MainForm() { return MainFormPointer().data(); }

QScreen* MainFormScreen() {
    if (const QWidget* form = MainForm(); form != nullptr && form->screen() != nullptr) return form->screen();
    return QGuiApplication::primaryScreen();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    win::SetProcessMessagesHook(&ProcessMessages);
}

TApplication::~TApplication() { win::SetProcessMessagesHook({}); }

bool TApplication::notify(QObject* AReceiver, QEvent* AEvent) {
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const EAbort&) {
        // The silent abort ends the user's action and nothing more.
    } catch (const std::exception& exception) {
        ShowException(exception);
    }
    return true;
}

void TApplication::ShowException(const std::exception& AException) {
    if (dynamic_cast<const EAbort*>(&AException) != nullptr) return;
    MessageDlg(AException.what(), "", TMsgDlgButtons::Ok);
}

}  // namespace vcl
