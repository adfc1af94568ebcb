// The background sender against real SMTP servers: the list sent in order up to its first
// failure and freed whole, and Cancelar on a sender that waits on a silent server.

#include "framework/errors/uEnviarMailThread.h"
#include "framework/errors/fixtures/MailerDeTeste.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include "support/SmtpServer.h"

#include <gtest/gtest.h>

namespace {

using mailer_de_teste::TEnviarMailContado;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::SmtpServer;
using testing_support::TestCertificates;
using testing_support::WaitUntil;

class EnviarMailThreadTest : public ::testing::Test {
protected:
    EnviarMailThreadTest() : FCertificados(TestCertificates::Make(FDir.Path())), FCaFile("RR_CA_FILE", FCertificados.caFile) {}

    ScratchDir FDir{"rr-smtp-ca"};
    TestCertificates FCertificados;
    ScopedEnv FCaFile;
    std::atomic<int> FTentativas{0};
    std::atomic<int> FLiberados{0};
};

TEST_F(EnviarMailThreadTest, SendsInOrderStopsAtTheFirstFailureAndFreesEveryMailer) {
    const SmtpServer servidor(FCertificados, {"--user", "AKIATESTRELAY0000001", "--password", "s3cr3t/+senha"});
    const SmtpServer silencioso(FCertificados, {"--silent"});
    TListaEnviarMail lista;
    lista.push_back(std::make_unique<TEnviarMailContado>(servidor.Port(), FTentativas, FLiberados));
    auto falha = std::make_unique<TEnviarMailContado>(servidor.Port(), FTentativas, FLiberados);
    falha->SetSenha("errada");
    lista.push_back(std::move(falha));
    lista.push_back(std::make_unique<TEnviarMailContado>(servidor.Port(), FTentativas, FLiberados));

    const std::shared_ptr<TEnviarMailThread> thread = TEnviarMailThread::Create(std::move(lista));
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
    EXPECT_EQ(FTentativas, 2);  // the third was never attempted
    EXPECT_EQ(FLiberados, 3);
    EXPECT_EQ(servidor.MessageCount(), 1);
    EXPECT_TRUE(silencioso.Connections().empty());
}

TEST_F(EnviarMailThreadTest, CancelarEndsASendThatWaitsOnASilentServer) {
    const SmtpServer silencioso(FCertificados, {"--silent"});
    TListaEnviarMail lista;
    lista.push_back(std::make_unique<TEnviarMailContado>(silencioso.Port(), FTentativas, FLiberados));
    lista.push_back(std::make_unique<TEnviarMailContado>(silencioso.Port(), FTentativas, FLiberados));

    const std::shared_ptr<TEnviarMailThread> thread = TEnviarMailThread::Create(std::move(lista));
    ASSERT_TRUE(WaitUntil([&] { return silencioso.Count("open") == 1; }));
    EXPECT_FALSE(thread->Finished());  // the server says nothing, and the client waits without limit
    thread->Cancelar();
    // The thread lets go of the server's connection and ends; the second mailer is not tried.
    ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
    EXPECT_TRUE(WaitUntil([&] { return silencioso.Count("closed") == 1; }));
    EXPECT_EQ(silencioso.Count("open"), 1);
    EXPECT_EQ(FTentativas, 1);
    EXPECT_EQ(FLiberados, 2);
}

}  // namespace
