#pragma once
// The program's application object and what every window relies on from it.
//
// TApplication is the QApplication of the program (Delphi's Application). Creating it installs
// ProcessMessages as the hook of win::ProcessMessages, so that code without Qt keeps the windows
// painted; destroying it removes the hook again. An exception that leaves an event handler is
// caught in notify(): the silent abort (EAbort) is dropped, any other std::exception is shown by
// ShowException in the standard message dialog (Qt.MessageBox.h) with its message as the text,
// and in both cases the event counts as handled and the message loop goes on.
//
// Threads: the user-interface thread only.

#include <QApplication>

#include <exception>

namespace vcl {

// Runs the window messages queued so far (painting, input) once and returns.
void ProcessMessages();

class TApplication : public QApplication {
public:
    // argc must outlive the object (QApplication keeps a reference).
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    bool notify(QObject* AReceiver, QEvent* AEvent) override;

    // The default display of an exception: its message in the standard message dialog, caption
    // = the application's display name, button OK. EAbort is never shown.
    static void ShowException(const std::exception& AException);
};

}  // namespace vcl
