#include "platform/firebird/Fb.Client.h"

#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/net/Net.LocalServer.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"

#include <ibase.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace fb {
namespace {

constexpr const char* kLocalAddress = "127.0.0.1";
constexpr int kFirebirdPort = 3050;

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

bool IsDrivePath(std::string_view path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// The lines of a status vector, joined by CR LF.
std::string StatusText(const ISC_STATUS* status) {
    std::string text;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        if (!text.empty()) text += "\r\n";
        text += buffer;
    }
    return text.empty() ? "Firebird error " + std::to_string(status[1]) : text;
}

[[noreturn]] void Raise(const ISC_STATUS* status, const std::string& extraLine = "") {
    std::string message = StatusText(status);
    if (!extraLine.empty()) message += "\r\n" + extraLine;
    throw EFirebirdError(message, static_cast<long>(status[1]));
}

// A database parameter buffer.
class Dpb {
public:
    Dpb() : FBytes{static_cast<char>(isc_dpb_version1)} {}
    void AddString(int tag, const std::string& value) {
        if (value.size() > 255) throw Exception("A connection parameter is longer than 255 bytes");
        FBytes.push_back(static_cast<char>(tag));
        FBytes.push_back(static_cast<char>(value.size()));
        FBytes.insert(FBytes.end(), value.begin(), value.end());
    }
    void AddInt(int tag, int value) {
        FBytes.push_back(static_cast<char>(tag));
        FBytes.push_back(4);
        for (int shift = 0; shift < 32; shift += 8) FBytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    const char* Data() const { return FBytes.data(); }
    short Size() const { return static_cast<short>(FBytes.size()); }

private:
    std::vector<char> FBytes;
};

// A transaction, rolled back by the destructor unless committed.
class Transaction {
public:
    explicit Transaction(isc_db_handle* database) {
        ISC_STATUS_ARRAY status;
        if (isc_start_transaction(status, &FHandle, 1, database, 0, nullptr) != 0) Raise(status);
    }
    ~Transaction() {
        if (FHandle == 0) return;
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &FHandle);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    isc_tr_handle* Handle() { return &FHandle; }
    void Commit() {
        ISC_STATUS_ARRAY status;
        if (isc_commit_transaction(status, &FHandle) != 0) Raise(status);
    }

private:
    isc_tr_handle FHandle = 0;
};

// "/<port>" on the host for a port of this machine (empty: Firebird's 3050), through the prefix's
// record of the host port that serves it; a service name ("gds_db") passes unchanged.
std::string LocalPortPart(const std::string& port) {
    int machinePort = kFirebirdPort;
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), machinePort);
        if (error != std::errc() || end != port.data() + port.size()) return "/" + port;
    }
    std::string part = "/";  // not a literal before a temporary: GCC 12's -Wrestrict false positive
    part += std::to_string(win::HostPort(machinePort));
    return part;
}

}  // namespace

// An attached database, detached by the destructor.
class Connection::Attachment {
public:
    Attachment(const std::string& address, const Dpb& dpb) {
        ISC_STATUS_ARRAY status;
        const auto started = std::chrono::steady_clock::now();
        if (isc_attach_database(status, 0, address.c_str(), &FHandle, dpb.Size(), dpb.Data()) == 0) return;
        FHandle = 0;
        // A silent server ends with a bare "connection rejected": say that it did not answer.
        const auto waited = std::chrono::steady_clock::now() - started;
        Raise(status, waited >= std::chrono::seconds(kConnectTimeoutSeconds)
                          ? "The server did not answer within " + std::to_string(kConnectTimeoutSeconds) + " seconds."
                          : "");
    }
    ~Attachment() {
        if (FHandle == 0) return;
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &FHandle);  // a failed detach still gives the attachment up
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    isc_db_handle* Handle() { return &FHandle; }

private:
    isc_db_handle FHandle = 0;
};

std::string ConnectionString(const std::string& server, const std::string& port, const std::string& database) {
    const std::string trimmedPort = Trimmed(port);
    const std::string path = Trimmed(database);
    if (!net::IsLocalServer(server, net::ServerNameMatch::AnySpelling)) {
        return Trimmed(server) + (trimmedPort.empty() ? "" : "/" + trimmedPort) + ":" + path;
    }
    return kLocalAddress + LocalPortPart(trimmedPort) + ":" + (IsDrivePath(path) ? win::ToHostPath(path).string() : path);
}

Connection::Connection(const ConnectionDefs& definitions) : FDefinitions(definitions) {}

Connection::~Connection() { Close(); }

void Connection::Open(const std::string& name, const std::string& user, const std::string& password) {
    Close();
    const std::string driver = FDefinitions.Param(name, "DriverID").value_or("");
    if (!win::SameNameIgnoringCase(driver, kFirebirdDriverId)) {
        throw Exception("The connection definition \"" + name + "\" is not a Firebird definition (DriverID=" + driver +
                        ")");
    }
    const std::string database = FDefinitions.Param(name, "Database").value_or("");
    if (Trimmed(database).empty()) throw Exception("The connection definition \"" + name + "\" names no database");
    const std::string address = ConnectionString(FDefinitions.Param(name, "Server").value_or(""),
                                                 FDefinitions.Param(name, "Port").value_or(""), database);
    Dpb dpb;
    dpb.AddString(isc_dpb_user_name, user);
    dpb.AddString(isc_dpb_password, password);
    dpb.AddString(isc_dpb_lc_ctype, "UTF8");
    dpb.AddInt(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    FAttachment = std::make_unique<Attachment>(address, dpb);
    FAddress = address;
}

void Connection::Close() noexcept {
    FAttachment.reset();
    FAddress.clear();
}

bool Connection::Connected() const { return FAttachment != nullptr; }

void Connection::ExecuteSql(const std::string& statement) {
    if (!FAttachment) throw Exception("The database connection is not open");
    if (statement.find('\0') != std::string::npos) throw EArgumentException("The SQL statement holds a NUL character");
    Transaction transaction(FAttachment->Handle());
    ISC_STATUS_ARRAY status;
    // Length 0: the text ends at its NUL, so statements longer than 64 KiB are not cut.
    if (isc_dsql_execute_immediate(status, FAttachment->Handle(), transaction.Handle(), 0, statement.c_str(),
                                   SQL_DIALECT_V6, nullptr) != 0) {
        Raise(status);
    }
    transaction.Commit();
}

}  // namespace fb
