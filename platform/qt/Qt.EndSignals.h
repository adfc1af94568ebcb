#pragma once
// SIGTERM and SIGINT, this machine's requests to end a program, as close requests for the main
// form (Qt.MainForm.h). Windows asks a windowed program to end with a close message to its main
// window (taskkill, the end of the session); here the system and the terminal send signals.
//
// BlockEndSignals blocks both in the calling thread; the program calls it first thing in main,
// before any thread exists, so that every thread inherits the mask. Neither the default action
// (the process dies on the spot, its window's close handling skipped) nor a handler that a
// library installs later ever sees them: the Firebird client installs its own at the first
// attachment, which would swallow them and shut the client down for the rest of the run.
//
// While a TEndSignals lives, a thread of its own takes the signals (signalfd) and, for each one:
//   1. ends the tools still running (win::TerminateTiedChildren) at once, also while the
//      user-interface thread waits on one of them without processing messages; the step that ran
//      the tool fails as after any failed run;
//   2. asks the main form to close, on the user-interface thread through the event loop, as its
//      close button does: the form's own close handling decides and may ask the operator. While
//      AOcupado says the form is busy (a step runs: the window refuses to close), the request is
//      kept and tried again every 100 ms until the form is free. A request that arrives while
//      one is being performed (the form's question open) is dropped; a refused close (the
//      operator answers "Não") drops the request;
//   3. a close that the form accepts ends the program (QCoreApplication::exit(0)) at once, modal
//      boxes still open included, as closing the main form of a Delphi program ends it.
// Without a main form the request ends the program at once.
//
// Threads: create and destroy on the user-interface thread, after the application object. Raises
// EOSError when the system cannot give the descriptors or the thread.

#include "platform/win/Win.Handle.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <thread>

namespace vcl {

void BlockEndSignals();

class TEndSignals {
public:
    explicit TEndSignals(std::function<bool()> AOcupado);
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

private:
    void Vigiar();  // the watching thread
    void Tentar();  // on the user-interface thread: close the main form unless it is busy

    std::function<bool()> FOcupado;
    QObject FContexto;  // the user-interface side of the requests; its pending ones die with it
    QTimer FNovaTentativa;
    bool FFechando = false;
    win::FileHandle FSinais;  // signalfd of SIGTERM and SIGINT
    win::FileHandle FParar;   // eventfd: written to end the thread
    std::thread FVigia;
};

}  // namespace vcl
