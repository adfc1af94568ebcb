#pragma once
// The process-wide end of the error chain.
//
// The hook: this unit's start-up installs HookGlobalException as the raise notifier of the
// process (Win.RaiseNotify.h), so it sees every exception when it is raised, on the raising
// thread, handled later or not, and faults of the processor too. It ignores the silent abort,
// EExternalException, ERuntimeException (and ETovraException) and database errors whose message
// holds "unidirecional" (they clear the report flag). For the first other exception it keeps the
// stack trace text and, when that differs from the trace reported before, sets the report flag
// and saves a screenshot in "Imagens\yyyymmddhhnnss.jpg" beside the program; while a trace is
// kept, later exceptions leave it alone. A failed screenshot is swallowed: the raise goes on and
// the name is kept, so the log names it and the e-mail cannot attach it.
//
// The report: Execute (user-interface thread) logs a flagged error to "Tovra.log", shows a
// message (a friendly one for well-known errors), offers the e-mail to support for a new error
// and clears the kept trace; ExecuteErroForcado logs and mails a message that was never raised.
// The e-mail goes through the relay account below on a background sender (uEnviarMailThread.h);
// its failure is not reported. The screenshot (owner-only, uCapturarTela.h) is deleted once the
// report is done with it: when the sender has finished with the e-mail, sent or not, or at the
// end of a report that mails nothing. One taken for an error never reported stays.
//
// Threads: the hook runs on any thread. The state is shared and guarded by one lock, which is
// never held while a dialog is shown; a raise on one thread waits while another thread's raise
// saves its screenshot.

#include "framework/errors/uErroGravarLog.h"

#include <exception>
#include <string>

// The relay account of the error e-mail. The defaults point nowhere real (a ".invalid" host),
// so a report is logged and its sending fails quietly in the background; each value is read
// from its environment variable when that is set (RR_ERROR_MAIL_HOST, _PORT, _USER, _PASSWORD,
// _FROM, _TO), which is how tests send to a local server.
struct TContaEnvioErro {
    std::string Host;
    int Porta;
    std::string Usuario;
    std::string Senha;
    std::string Remetente;     // the maker's general mailbox
    std::string Destinatario;  // the maker's support mailbox

    static TContaEnvioErro Configurada();
};

class TErroGerenciar {
public:
    TErroGerenciar() = delete;

    static void Execute(const std::exception& Erro, const TErroInfoSistema& InfoSistema);
    static void ExecuteErroForcado(const std::string& AMensagemErro, const TErroInfoSistema& AInfoSistema);
    // True from the queue step until the last background sender started here has finished.
    static bool EnviandoMail();
    // Ends that sender at once (Cancelar of TEnviarMailThread) and returns without waiting.
    static void Cancelar();
};
