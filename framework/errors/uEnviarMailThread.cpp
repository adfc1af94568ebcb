#include "framework/errors/uEnviarMailThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The senders still running. Made after libcurl and the TLS library were set up, so that at the
// process's exit it is torn down before them: it cancels every sender and waits for its end.
class TEnviosEmAndamento {
public:
    TEnviosEmAndamento() = default;
    TEnviosEmAndamento(const TEnviosEmAndamento&) = delete;
    TEnviosEmAndamento& operator=(const TEnviosEmAndamento&) = delete;

    ~TEnviosEmAndamento() {
        std::unique_lock lock(FLock);
        for (const auto& cancelamento : FEnvios) cancelamento->Cancel();
        FFim.wait(lock, [this] { return FEnvios.empty(); });
    }

    void Adicionar(const std::shared_ptr<net::SmtpCancellation>& ACancelamento) {
        const std::lock_guard lock(FLock);
        FEnvios.push_back(ACancelamento);
    }

    void Remover(const std::shared_ptr<net::SmtpCancellation>& ACancelamento) {
        const std::lock_guard lock(FLock);
        FEnvios.erase(std::remove(FEnvios.begin(), FEnvios.end(), ACancelamento), FEnvios.end());
        FFim.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FFim;
    std::vector<std::shared_ptr<net::SmtpCancellation>> FEnvios;
};

TEnviosEmAndamento& EnviosEmAndamento() {
    net::InitialiseSmtp();
    static TEnviosEmAndamento envios;
    return envios;
}

}  // namespace

TEnviarMailThread::TEnviarMailThread(TListaEnviarMail AListaParaEnvio)
    : FListaParaEnvio(std::move(AListaParaEnvio)), FCancelamento(std::make_shared<net::SmtpCancellation>()) {
    for (const auto& mailer : FListaParaEnvio) mailer->SetCancelamento(FCancelamento);
}

std::shared_ptr<TEnviarMailThread> TEnviarMailThread::Create(TListaEnviarMail AListaParaEnvio) {
    std::shared_ptr<TEnviarMailThread> thread(new TEnviarMailThread(std::move(AListaParaEnvio)));
    EnviosEmAndamento().Adicionar(thread->FCancelamento);
    std::thread([self = thread] { self->Execute(); }).detach();
    return thread;
}

void TEnviarMailThread::Cancelar() { FCancelamento->Cancel(); }

void TEnviarMailThread::Execute() {
    try {
        for (const auto& mailer : FListaParaEnvio) mailer->Enviar();
    } catch (...) {
        // The failure ends the sending; nobody is told (the raise-time hook has seen it).
    }
    FListaParaEnvio.clear();
    FFinished = true;
    EnviosEmAndamento().Remover(FCancelamento);
}
