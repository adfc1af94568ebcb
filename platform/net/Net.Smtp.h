#pragma once
// An SMTP client over libcurl: a plain connection on the server's port, upgraded with STARTTLS
// when the server offers it, authentication with AUTH LOGIN, and the transfer of a message that
// is already composed (Net.MailMessage.h). Server certificates are always verified, against the
// system's bundle and, when the environment variable RR_CA_FILE names a PEM file, its
// certificates too (docs/errors.md).
//
// Waits: replies are awaited without a limit of the client's own once the connection stands;
// setting the connection up (TCP, TLS, greeting, EHLO, AUTH) is limited by libcurl's connection
// limit of 300 s. A client blocked on a silent server is ended from another thread through its
// SmtpCancellation.
//
// Threads: one thread at a time per client; SmtpCancellation::Cancel from any thread.

#include "platform/rtl/Rtl.Exceptions.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net {

// Sets libcurl and the TLS library up, once per process (the clients call it themselves). Code
// whose objects must be torn down before them at exit makes those objects after calling it.
void InitialiseSmtp();

// Where an exchange failed: setting the connection up (TCP, greeting, EHLO, STARTTLS and TLS),
// authenticating, or sending the message.
enum class SmtpStage { Connect, Authenticate, Send };

// Every failure of the client; the message is complete (libcurl's text, or the server's reply).
class ESmtpError : public Exception {
public:
    ESmtpError(const std::string& AMessage, SmtpStage AStage) : Exception(AMessage), FStage(AStage) {}
    SmtpStage Stage() const { return FStage; }

private:
    SmtpStage FStage;
};

// A negative reply of the server: its code (535, ...); the message is the reply's text without
// the code, its lines joined by CR LF.
class ESmtpReplyError : public ESmtpError {
public:
    ESmtpReplyError(int AReplyCode, const std::string& AText, SmtpStage AStage)
        : ESmtpError(AText, AStage), FReplyCode(AReplyCode) {}
    int ReplyCode() const { return FReplyCode; }

private:
    int FReplyCode;
};

struct SmtpServer {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

struct SmtpEnvelope {
    std::string from;                     // MAIL FROM
    std::vector<std::string> recipients;  // one RCPT TO each
};

// Ends the exchanges of the clients that use it: a waiting client stops at once (its sockets are
// shut down under it), closes its connection without waiting for the server and raises
// ESmtpError; later exchanges fail at once. A client still resolving the server's name stops
// when the name is resolved.
class SmtpCancellation {
public:
    void Cancel();
    bool Cancelled() const;

private:
    friend class SmtpClient;
    // The clients' sockets, opened and closed under the lock so that Cancel never shuts down a
    // socket number that was closed and given to someone else.
    int OpenSocket(int AFamily, int AType, int AProtocol);
    void CloseSocket(int ASocket);

    mutable std::mutex FLock;
    bool FCancelled = false;
    std::vector<int> FSockets;
};

class SmtpClient {
public:
    SmtpClient();
    // Closes an open connection (QUIT).
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // Connects to AServer and authenticates, then disconnects. Raises ESmtpError (ESmtpReplyError
    // for a negative reply) with the stage that failed.
    void TestLogin(const SmtpServer& AServer);

    // Sends AMessage (the whole message text, CR LF lines). Without an open connection it first
    // connects to AServer and authenticates; with one it reuses it (libcurl opens a new one, and
    // authenticates again, when the server has closed it). The connection stays open until
    // Disconnect. Raises like TestLogin; a failure before the message was under way leaves no
    // connection open.
    void Send(const SmtpServer& AServer, const SmtpEnvelope& AEnvelope, const std::string& AMessage);

    // Closes a kept connection (QUIT); a no-op without one.
    void Disconnect();

    // Closes an open connection first, so that every socket of the client goes through
    // ACancellation.
    void SetCancellation(std::shared_ptr<SmtpCancellation> ACancellation);

private:
    struct Handles;

    std::unique_ptr<Handles> FHandles;  // the connection's libcurl handles, while it is open
    std::shared_ptr<SmtpCancellation> FCancellation;
};

}  // namespace net
