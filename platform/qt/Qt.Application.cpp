/*
 * Links win::ProcessMessages to Qt's event processing for the lifetime of the application object.
 * notify catches exceptions that leave event handlers, drops EAbort and shows any other
 * std::exception.
 */
#include "platform/qt/Qt.Application.h"

#include "platform/qt/Qt.MessageBox.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Messages.h"

namespace vcl {

void ProcessMessages() { QCoreApplication::processEvents(); }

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
    // Reached only after a caught exception; the event is reported as handled.
    return true;
}

void TApplication::ShowException(const std::exception& AException) {
    // This check also covers callers that pass an EAbort here directly rather than through notify.
    if (dynamic_cast<const EAbort*>(&AException) != nullptr) return;
    MessageDlg(AException.what(), "", TMsgDlgButtons::Ok);
}

}  // namespace vcl
