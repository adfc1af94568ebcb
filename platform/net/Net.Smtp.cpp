/*
 * Sends messages that are already composed over SMTP through a libcurl easy handle kept in
 * SmtpClient::Handles. The handle's callbacks track the exchange as it goes: the stage reached,
 * from the commands sent, and the server's last complete reply, so that a failure can be raised as
 * ESmtpError or ESmtpReplyError with that stage. Every exchange first calls Prepare, which resets
 * the handle and sets each option again, while libcurl's connection cache keeps the connection
 * between sends. When a SmtpCancellation is set, every socket is opened and closed through its
 * locked list, so that Cancel on another thread can shut down those sockets.
 */
#include "platform/net/Net.Smtp.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

namespace net {

namespace {

// Read again by every Prepare, so a change to the environment takes effect on the next exchange.
constexpr const char* CaFileVariable = "RR_CA_FILE";
// No limit of the client's own on a reply (libcurl's default is 120 s): the longest it accepts.
constexpr long NoReplyLimitSeconds = std::numeric_limits<int>::max() / 1000;

// Adds the certificates of RR_CA_FILE to those libcurl loaded from the system's bundle.
CURLcode AddCaFile(CURL*, void* ASslContext, void* AFile) {
    // AFile is the Handles' extraCaFile, passed through CURLOPT_SSL_CTX_DATA; it is a member, so
    // it lives as long as the handle.
    const auto* file = static_cast<const std::string*>(AFile);
    // The context already holds the system bundle libcurl loaded, so this adds certificates rather
    // than replacing them. A file that cannot be loaded fails the TLS setup with
    // CURLE_SSL_CACERT_BADFILE.
    if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(ASslContext), file->c_str(), nullptr) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

}  // namespace

void InitialiseSmtp() {
    static std::once_flag initialised;
    // call_once runs curl_global_init at most once, even when clients on several threads start at
    // the same time.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SmtpCancellation::Cancel() {
    // The flag is set under the same lock that OpenSocket takes, so each socket is either shut
    // down here or never opened.
    const std::lock_guard lock(FLock);
    FCancelled = true;
    // shutdown, not close: the socket number stays libcurl's, which closes it later through
    // CloseSocket, while the shutdown wakes up any wait on it.
    for (const int socket : FSockets) ::shutdown(socket, SHUT_RDWR);
}

bool SmtpCancellation::Cancelled() const {
    const std::lock_guard lock(FLock);
    return FCancelled;
}

int SmtpCancellation::OpenSocket(int AFamily, int AType, int AProtocol) {
    const std::lock_guard lock(FLock);
    // After Cancel no socket is opened. The -1 becomes CURL_SOCKET_BAD in the callback, so libcurl
    // fails the connection at once.
    if (FCancelled) return -1;
    const int socket = ::socket(AFamily, AType, AProtocol);
    if (socket >= 0) FSockets.push_back(socket);
    return socket;
}

void SmtpCancellation::CloseSocket(int ASocket) {
    const std::lock_guard lock(FLock);
    // The number leaves the list before it is closed, and under the lock, so Cancel cannot shut it
    // down after the system has handed it out again.
    FSockets.erase(std::remove(FSockets.begin(), FSockets.end(), ASocket), FSockets.end());
    ::close(ASocket);
}

// One connection: an easy handle, whose connection cache keeps the connection between sends, and
// the callbacks' state of the exchange under way.
struct SmtpClient::Handles {
    explicit Handles(std::shared_ptr<SmtpCancellation> ACancellation) : cancellation(std::move(ACancellation)) {
        // Global initialisation has to come before curl_easy_init. A null cancellation is allowed;
        // the socket callbacks then open and close sockets directly.
        InitialiseSmtp();
        easy = curl_easy_init();
        if (easy == nullptr) throw ESmtpError("Não foi possível iniciar o cliente SMTP (libcurl).", SmtpStage::Connect);
    }
    ~Handles() {
        // Cleaning up the easy handle also closes the connection it has cached.
        if (easy != nullptr) curl_easy_cleanup(easy);  // closes the cached connection (QUIT)
        if (recipients != nullptr) curl_slist_free_all(recipients);
    }
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;

    // The server's replies arrive line by line ("535-more", "535 last"); the commands sent tell
    // the stage.
    static int Debug(CURL*, curl_infotype AType, char* AData, size_t ASize, void* AHandles) {
        // AHandles is the object set through CURLOPT_DEBUGDATA. Incoming header data are the
        // server's reply lines; outgoing header data are the commands.
        auto* self = static_cast<Handles*>(AHandles);
        const std::string_view text(AData, ASize);
        if (AType == CURLINFO_HEADER_IN) {
            self->ReplyLine(text);
        } else if (AType == CURLINFO_HEADER_OUT) {
            // The stage moves forward only: to Authenticate at "AUTH LOGIN", to Send at "MAIL
            // FROM". On a reused connection no AUTH is sent, so the stage goes straight from
            // Connect to Send.
            if (text.starts_with("AUTH ")) self->stage = SmtpStage::Authenticate;
            if (text.starts_with("MAIL FROM")) self->stage = SmtpStage::Send;
        }
        return 0;
    }

    void ReplyLine(std::string_view ALine) {
        while (!ALine.empty() && (ALine.back() == '\n' || ALine.back() == '\r')) ALine.remove_suffix(1);
        if (ALine.size() < 3) return;
        // For "535-5.7.8 Bad" the text is "5.7.8 Bad": the three-digit code and the separator are
        // cut off. A bare "250" gives empty text.
        const std::string_view text = ALine.size() > 4 ? ALine.substr(4) : std::string_view();
        if (!pendingText.empty()) pendingText += "\r\n";
        pendingText += text;
        // A space after the code (or no fourth character) ends the reply. "535-A" then "535 B"
        // give replyCode 535 and replyText "A\r\nB". A later reply overwrites both.
        if (ALine.size() == 3 || ALine[3] == ' ') {
            replyCode = std::atoi(std::string(ALine.substr(0, 3)).c_str());
            replyText = std::move(pendingText);
            pendingText.clear();
        }
    }

    static size_t Read(char* ABuffer, size_t ASize, size_t ACount, void* AHandles) {
        auto* self = static_cast<Handles*>(AHandles);
        // Copies at most one buffer of what is left. Once everything is sent it returns 0, which
        // ends the upload; uploaded never passes upload.size().
        const size_t n = std::min(ASize * ACount, self->upload.size() - self->uploaded);
        std::memcpy(ABuffer, self->upload.data() + self->uploaded, n);
        self->uploaded += n;
        return n;
    }

    // The sockets go through the cancellation, which may shut them down from another thread.
    static curl_socket_t OpenSocket(void* AHandles, curlsocktype, curl_sockaddr* AAddress) {
        auto* self = static_cast<Handles*>(AHandles);
        if (!self->cancellation) return ::socket(AAddress->family, AAddress->socktype, AAddress->protocol);
        const int socket = self->cancellation->OpenSocket(AAddress->family, AAddress->socktype, AAddress->protocol);
        // -1 (cancelled, or the socket call failed) is reported to libcurl as CURL_SOCKET_BAD.
        return socket < 0 ? CURL_SOCKET_BAD : socket;
    }

    static int CloseSocket(void* AHandles, curl_socket_t ASocket) {
        auto* self = static_cast<Handles*>(AHandles);
        if (self->cancellation) {
            self->cancellation->CloseSocket(ASocket);
        } else {
            ::close(ASocket);
        }
        // 0 tells libcurl that the close succeeded.
        return 0;
    }

    void Prepare(const SmtpServer& AServer) {
        // The reset clears every option but keeps the cached connection, so all options below are
        // set anew for each exchange.
        curl_easy_reset(easy);
        errorBuffer[0] = '\0';
        // The state of the last exchange is cleared, so that its reply cannot be taken for a
        // failure of this one.
        stage = SmtpStage::Connect;
        replyCode = 0;
        replyText.clear();
        pendingText.clear();
        url = "smtp://" + AServer.host + ":" + std::to_string(AServer.port);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // CURLUSESSL_TRY: STARTTLS when the server offers it, otherwise the exchange goes on in
        // plain text.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 requires the certificate's name to match the host.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // An empty RR_CA_FILE counts as unset.
        if (const char* caFile = std::getenv(CaFileVariable); caFile != nullptr && *caFile != '\0') {
            extraCaFile = caFile;
            // A CA cache timeout of 0 keeps libcurl from reusing a cached CA store, so each TLS
            // setup reaches AddCaFile.
            curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddCaFile);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &extraCaFile);
        }
        curl_easy_setopt(easy, CURLOPT_USERNAME, AServer.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, AServer.password.c_str());
        // Restricts authentication to the LOGIN mechanism.
        curl_easy_setopt(easy, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, NoReplyLimitSeconds);
        // No signals for timeouts, which matters when clients run on several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // The debug callback is only called while verbose mode is on, and the stage and reply
        // tracking depend on it.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Debug);
        // libcurl holds this pointer; Handles cannot be copied and stays put inside its
        // unique_ptr.
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }

    // The error of a failed exchange: the cancellation's, the server's negative reply when there
    // was one, else libcurl's account of the failure.
    std::exception_ptr Failure(CURLcode AResult) const {
        // CURLE_LOGIN_DENIED always counts as Authenticate, whatever stage the commands had
        // reached.
        const SmtpStage failed = AResult == CURLE_LOGIN_DENIED ? SmtpStage::Authenticate : stage;
        // Cancellation is checked first: a socket shut down under libcurl yields some unrelated
        // libcurl error.
        if (cancellation && cancellation->Cancelled()) {
            return std::make_exception_ptr(ESmtpError("A conexão SMTP foi cancelada.", failed));
        }
        // A reply of 400 or more, such as 535 after AUTH, becomes ESmtpReplyError with that code
        // and text.
        if (replyCode >= 400) return std::make_exception_ptr(ESmtpReplyError(replyCode, replyText, failed));
        return std::make_exception_ptr(
            ESmtpError(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(AResult), failed));
    }

    std::shared_ptr<SmtpCancellation> cancellation;
    CURL* easy = nullptr;
    curl_slist* recipients = nullptr;
    std::string url;
    std::string extraCaFile;
    std::string upload;
    size_t uploaded = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SmtpStage stage = SmtpStage::Connect;
    int replyCode = 0;
    std::string replyText;
    std::string pendingText;
};

SmtpClient::SmtpClient() = default;

// Defined here, where Handles is complete, because the unique_ptr has to destroy it.
SmtpClient::~SmtpClient() = default;

void SmtpClient::Disconnect() {
    FHandles.reset();
}

void SmtpClient::SetCancellation(std::shared_ptr<SmtpCancellation> ACancellation) {
    // An open connection's sockets belong to the old cancellation (or to none), so it is closed
    // before the new one applies.
    Disconnect();
    FCancellation = std::move(ACancellation);
}

void SmtpClient::TestLogin(const SmtpServer& AServer) {
    // Always a new handle: a reused connection would skip authentication, and the login would go
    // untested.
    Disconnect();
    FHandles = std::make_unique<Handles>(FCancellation);
    FHandles->Prepare(AServer);
    // With CONNECT_ONLY the perform stops after connecting and authenticating, before any MAIL
    // FROM.
    curl_easy_setopt(FHandles->easy, CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode result = curl_easy_perform(FHandles->easy);
    // The failure is built before Disconnect, because Failure reads the Handles that Disconnect
    // destroys.
    const std::exception_ptr failure = result != CURLE_OK ? FHandles->Failure(result) : nullptr;
    Disconnect();
    if (failure) std::rethrow_exception(failure);
}

void SmtpClient::Send(const SmtpServer& AServer, const SmtpEnvelope& AEnvelope, const std::string& AMessage) {
    // An existing handle keeps its cached connection through Prepare's reset, so the login is not
    // repeated.
    if (!FHandles) FHandles = std::make_unique<Handles>(FCancellation);
    Handles& handles = *FHandles;
    handles.Prepare(AServer);
    const std::string from = "<" + AEnvelope.from + ">";
    curl_easy_setopt(handles.easy, CURLOPT_MAIL_FROM, from.c_str());
    // The previous send's list is freed. The new one stays in Handles because libcurl uses the
    // list without copying it.
    if (handles.recipients != nullptr) curl_slist_free_all(handles.recipients);
    handles.recipients = nullptr;
    for (const std::string& recipient : AEnvelope.recipients) {
        handles.recipients = curl_slist_append(handles.recipients, ("<" + recipient + ">").c_str());
    }
    curl_easy_setopt(handles.easy, CURLOPT_MAIL_RCPT, handles.recipients);
    // The message is copied into Handles, and Read hands it out from there.
    handles.upload = AMessage;
    handles.uploaded = 0;
    curl_easy_setopt(handles.easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handles.easy, CURLOPT_READFUNCTION, &Handles::Read);
    curl_easy_setopt(handles.easy, CURLOPT_READDATA, &handles);
    curl_easy_setopt(handles.easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(AMessage.size()));

    const CURLcode result = curl_easy_perform(handles.easy);
    // A failure before the message was under way leaves no connection to keep.
    const bool sending = handles.stage == SmtpStage::Send && result != CURLE_LOGIN_DENIED;
    const std::exception_ptr failure = result != CURLE_OK ? handles.Failure(result) : nullptr;
    if (!sending) Disconnect();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace net
