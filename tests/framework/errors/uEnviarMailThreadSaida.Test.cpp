// The process ends cleanly while a background sender waits on a silent server: after Cancelar,
// and without it (the senders still running are cancelled at exit). Each case runs in a child
// process (a death test of GoogleTest) whose exit status is checked.

#include "framework/errors/uEnviarMailThread.h"
#include "framework/errors/fixtures/MailerDeTeste.h"
#include "support/ScratchDir.h"
#include "support/SmtpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using mailer_de_teste::TEnviarMailContado;
using testing_support::ScratchDir;
using testing_support::SmtpServer;
using testing_support::TestCertificates;
using testing_support::WaitUntil;

// Starts a sender on the silent server, waits until it is connected, cancels it or not, and exits.
[[noreturn]] void EnviarESair(const SmtpServer& ASilencioso, bool ACancelar) {
    std::atomic<int> tentativas{0};
    std::atomic<int> liberados{0};
    TListaEnviarMail lista;
    lista.push_back(std::make_unique<TEnviarMailContado>(ASilencioso.Port(), tentativas, liberados));
    const std::shared_ptr<TEnviarMailThread> thread = TEnviarMailThread::Create(std::move(lista));
    if (!WaitUntil([&] { return ASilencioso.Count("open") == 1; })) std::_Exit(3);
    if (ACancelar) thread->Cancelar();
    std::exit(0);
}

TEST(EnviarMailThreadSaida, ProcessExitsCleanlyWithASenderOnASilentServer) {
    for (const bool cancelar : {true, false}) {
        SCOPED_TRACE(cancelar ? "after Cancelar" : "without Cancelar");
        const ScratchDir dir("rr-smtp-ca");
        const SmtpServer silencioso(TestCertificates::Make(dir.Path()), {"--silent"});
        EXPECT_EXIT(EnviarESair(silencioso, cancelar), ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(WaitUntil([&] { return silencioso.Count("closed") == 1; }));
    }
}

}  // namespace
