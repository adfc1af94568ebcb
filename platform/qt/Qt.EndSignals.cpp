/*
 * Turns SIGTERM and SIGINT, blocked in every thread, into close requests for the main form. A
 * watching thread waits on a signalfd and an eventfd. For each signal read, it ends the tied child
 * tools and queues Tentar on the user-interface thread through FContexto. Tentar closes the main
 * form, retries every 100 ms through a timer while the busy callback answers true, and exits the
 * application when the close is accepted. The destructor writes the eventfd to wake the thread and
 * then joins it.
 */
#include "platform/qt/Qt.EndSignals.h"

#include "platform/qt/Qt.MainForm.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Process.h"

#include <QCoreApplication>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace vcl {
namespace {

sigset_t EndSignals() {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    return sinais;
}

win::FileHandle Descritor(int ADescritor, const char* AOque) {
    if (ADescritor < 0) win::RaiseErrno(std::string("Cannot create the ") + AOque + " of the end signals", errno);
    return win::FileHandle(ADescritor);
}

}  // namespace

void BlockEndSignals() {
    const sigset_t sinais = EndSignals();
    ::pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
}

TEndSignals::TEndSignals(std::function<bool()> AOcupado) : FOcupado(std::move(AOcupado)) {
    BlockEndSignals();  // the thread below inherits the mask of this one
    const sigset_t sinais = EndSignals();
    // The signals must be blocked before they are read through signalfd; otherwise their default
    // action still ends the process.
    FSinais = Descritor(::signalfd(-1, &sinais, SFD_CLOEXEC), "signalfd");
    FParar = Descritor(::eventfd(0, EFD_CLOEXEC), "eventfd");
    FNovaTentativa.setInterval(100);
    QObject::connect(&FNovaTentativa, &QTimer::timeout, &FContexto, [this] { Tentar(); });
    try {
        FVigia = std::thread([this] { Vigiar(); });
    } catch (const std::system_error& e) {
        win::RaiseErrno("Cannot start the thread of the end signals", e.code().value());
    }
}

TEndSignals::~TEndSignals() {
    // Adding 1 to a fresh eventfd cannot fail.
    const std::uint64_t um = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(FParar.Get(), &um, sizeof um);
    FVigia.join();
}

void TEndSignals::Vigiar() {
    pollfd entradas[2] = {{FSinais.Get(), POLLIN, 0}, {FParar.Get(), POLLIN, 0}};
    for (;;) {
        if (::poll(entradas, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;  // cannot happen with two valid descriptors
        }
        // The stop descriptor is checked first, so a signal still pending when the destructor runs
        // is not acted on.
        if (entradas[1].revents != 0) return;
        signalfd_siginfo sinal{};
        // A short or failed read sends the loop back to waiting without acting.
        if (::read(FSinais.Get(), &sinal, sizeof sinal) != static_cast<ssize_t>(sizeof sinal)) continue;
        win::TerminateTiedChildren();
        // Queued through FContexto, so Tentar runs on the thread that owns it and not on this
        // watching thread.
        QMetaObject::invokeMethod(&FContexto, [this] { Tentar(); }, Qt::QueuedConnection);
    }
}

void TEndSignals::Tentar() {
    // form->close() may run a nested event loop (a question box) that dispatches another queued
    // Tentar; FFechando, set only around that call, makes such a request return at once.
    if (FFechando) return;
    QWidget* form = MainForm();
    if (form == nullptr) {
        QCoreApplication::exit(0);
        return;
    }
    if (FOcupado()) {
        // The timer is started only once, so repeated signals while busy do not restart the 100 ms
        // wait.
        if (!FNovaTentativa.isActive()) FNovaTentativa.start();
        return;
    }
    FNovaTentativa.stop();
    FFechando = true;
    const bool fechou = form->close();
    FFechando = false;
    if (fechou) QCoreApplication::exit(0);
}

}  // namespace vcl
