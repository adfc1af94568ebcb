#pragma once
// TEnviarMailThread sends a list of prepared mailers on a thread of its own, so that the user
// interface never waits for a mail server: each mailer's Enviar in list order, the first failure
// ending the loop (the mailers after it are not sent); then the list and every mailer in it are
// freed, whatever happened. A failure is neither shown nor passed on.
//
// Ownership: the thread owns the list from Create on; the caller must not touch the mailers
// again. The thread holds a reference to its own object while it runs and drops it when it ends
// (it "frees itself"); the reference Create returns stays valid for as long as its holder keeps
// it, so Finished and Cancelar are safe at any time.
//
// At the process's exit, senders still running are cancelled and their ends awaited, so that
// none is left inside the TLS library while it is torn down.
//
// Threads: Create, Finished and Cancelar from any thread.

#include "framework/errors/EnviarMail.h"

#include <atomic>
#include <memory>
#include <vector>

using TListaEnviarMail = std::vector<std::unique_ptr<TEnviarMail>>;

class TEnviarMailThread : public std::enable_shared_from_this<TEnviarMailThread> {
public:
    // Starts the thread at once with ownership of AListaParaEnvio.
    static std::shared_ptr<TEnviarMailThread> Create(TListaEnviarMail AListaParaEnvio);

    TEnviarMailThread(const TEnviarMailThread&) = delete;
    TEnviarMailThread& operator=(const TEnviarMailThread&) = delete;

    // True once the list has been sent (or a send failed, or was cancelled) and freed.
    bool Finished() const { return FFinished.load(); }

    // Ends the sending at once and returns without waiting: a send under way (even one waiting on a
    // silent server) stops and closes its connection, no further mailer is sent, and the thread
    // frees the list and ends.
    void Cancelar();

private:
    explicit TEnviarMailThread(TListaEnviarMail AListaParaEnvio);
    void Execute();

    TListaEnviarMail FListaParaEnvio;
    std::shared_ptr<net::SmtpCancellation> FCancelamento;
    std::atomic<bool> FFinished{false};
};
