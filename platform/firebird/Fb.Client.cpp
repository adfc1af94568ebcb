/*
 * Attaches to Firebird servers through the client library's C API and runs single statements on
 * the attachment. ConnectionString turns a server, port and database into a TCP address;
 * OpenDatabase packs the credentials into a Dpb and hands both to an Attachment that the
 * Connection owns. ExecuteSql and SelectColumn each open a Transaction of their own. SelectColumn
 * also prepares a Statement and binds one OutputColumn, whose buffers every fetch refills. Every
 * Firebird failure goes through Raise, which turns the status vector into an EFirebirdError
 * carrying its first error code.
 */
#include "platform/firebird/Fb.Client.h"

#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/net/Net.LocalServer.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Ports.h"

#include <ibase.h>

#include <charconv>
#include <cstring>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace fb {
namespace {

// Every local server is reached at this loopback address, so the attachment uses TCP as it would
// for a remote server.
constexpr const char* kLocalAddress = "127.0.0.1";
// A drive path needs a letter, a colon and a separator of either kind: "C:\db.fdb" and "c:/db"
// pass, while "C:db" and "\\srv\db" fail and reach Firebird unchanged.
bool IsDrivePath(std::string_view path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// The lines of a status vector, joined by CR LF.
std::string StatusText(const ISC_STATUS* status) {
    std::string text;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    // fb_interpret moves cursor past each message it formats and returns 0 when none is left; a
    // vector it formats nothing from falls back to its first error code, status[1].
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        if (!text.empty()) text += "\r\n";
        text += buffer;
    }
    return text.empty() ? "Firebird error " + std::to_string(status[1]) : text;
}

// extraLine becomes one more CR LF line of the message, and status[1] is the code that callers
// compare with kErrorNetwork and kErrorShutdown.
[[noreturn]] void Raise(const ISC_STATUS* status, const std::string& extraLine = "") {
    std::string message = StatusText(status);
    if (!extraLine.empty()) message += "\r\n" + extraLine;
    throw EFirebirdError(message, static_cast<long>(status[1]));
}

// A database parameter buffer.
class Dpb {
public:
    // The buffer starts with its version byte, and tagged items follow.
    Dpb() : FBytes{static_cast<char>(isc_dpb_version1)} {}
    void AddString(int tag, const std::string& value) {
        // A string item stores its length in a single byte, which caps each value at 255 bytes.
        if (value.size() > 255) throw Exception("A connection parameter is longer than 255 bytes");
        FBytes.push_back(static_cast<char>(tag));
        FBytes.push_back(static_cast<char>(value.size()));
        FBytes.insert(FBytes.end(), value.begin(), value.end());
    }
    void AddInt(int tag, int value) {
        FBytes.push_back(static_cast<char>(tag));
        // After the tag and the length 4 comes the value as four bytes, low byte first: a timeout
        // of 5 is stored as 05 00 00 00.
        FBytes.push_back(4);
        for (int shift = 0; shift < 32; shift += 8) FBytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    const char* Data() const { return FBytes.data(); }
    // The attach call takes the size as a short; user, password, "UTF8" and the timeout come to
    // less than 800 bytes.
    short Size() const { return static_cast<short>(FBytes.size()); }

private:
    std::vector<char> FBytes;
};

// A transaction, rolled back by the destructor unless committed.
class Transaction {
public:
    explicit Transaction(isc_db_handle* database) {
        ISC_STATUS_ARRAY status;
        // One database, with a parameter buffer of length 0, so the server's default transaction
        // parameters apply.
        if (isc_start_transaction(status, &FHandle, 1, database, 0, nullptr) != 0) Raise(status);
    }
    ~Transaction() {
        // The handle is 0 after a successful commit, so only an uncommitted transaction is rolled
        // back; a failing rollback is ignored because a destructor must not throw.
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

// A prepared statement, freed by the destructor.
class Statement {
public:
    explicit Statement(isc_db_handle* database) {
        ISC_STATUS_ARRAY status;
        if (isc_dsql_allocate_statement(status, database, &FHandle) != 0) Raise(status);
    }
    ~Statement() {
        ISC_STATUS_ARRAY status;
        // DSQL_drop releases the handle itself, not only its cursor; the status is ignored, as in
        // Transaction.
        isc_dsql_free_statement(status, &FHandle, DSQL_drop);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    isc_stmt_handle* Handle() { return &FHandle; }

private:
    isc_stmt_handle FHandle = 0;
};

// One output column of a statement: its descriptor and the buffers that fetches fill.
class OutputColumn {
public:
    // The descriptor has room for a single XSQLVAR (sqln = 1), so prepare describes only the first
    // column, and sqld then reports how many columns the statement really has.
    OutputColumn() : FDescriptor(XSQLDA_LENGTH(1)) {
        Sqlda()->version = SQLDA_VERSION1;
        Sqlda()->sqln = 1;
    }
    XSQLDA* Sqlda() { return reinterpret_cast<XSQLDA*>(FDescriptor.data()); }

    // After the statement is prepared: checks the column's type and points it at the buffers.
    void Bind() {
        // sqld is 0 for a statement without a result set, such as an UPDATE.
        if (Sqlda()->sqld < 1) throw Exception("The statement gives no column");
        XSQLVAR& column = Sqlda()->sqlvar[0];
        // The low bit of sqltype only marks a nullable column and is masked off; a scaled integer
        // such as NUMERIC(9,2) is refused, because its digits would need the scale applied.
        FType = column.sqltype & ~1;
        const bool integer = FType == SQL_SHORT || FType == SQL_LONG || FType == SQL_INT64;
        if (!(FType == SQL_TEXT || FType == SQL_VARYING || (integer && column.sqlscale == 0)))
            throw Exception("The column " + std::string(column.sqlname, static_cast<std::size_t>(column.sqlname_length)) +
                            " is neither text nor an integer");
        // The buffer holds sqllen bytes plus a short, which leaves room for a VARCHAR's 2-byte
        // length prefix: 12 bytes for CHAR(10). column.sqldata points into FData, so FData must
        // not be reallocated after Bind.
        FData.assign(static_cast<std::size_t>(column.sqllen) + sizeof(short), '\0');
        column.sqldata = FData.data();
        // Each fetch sets FNull negative for a NULL value.
        column.sqlind = &FNull;
    }

    // The fetched value as text.
    std::string Value() {
        if (FNull < 0) return "";
        const XSQLVAR& column = Sqlda()->sqlvar[0];
        switch (FType) {
            case SQL_TEXT: {
                // CHAR arrives padded with blanks up to sqllen, and the blanks are trimmed: "ab
                // " becomes "ab"; an all-blank value gives npos + 1 = 0 and so an empty text.
                std::string text(FData.data(), static_cast<std::size_t>(column.sqllen));
                return text.erase(text.find_last_not_of(' ') + 1);
            }
            case SQL_VARYING: {
                short length = 0;
                // A VARCHAR begins with its length as a short, which is copied out rather than
                // read in place; the text follows it.
                std::memcpy(&length, FData.data(), sizeof length);
                return std::string(FData.data() + sizeof length, static_cast<std::size_t>(length));
            }
            case SQL_SHORT: return std::to_string(Integer<ISC_SHORT>());
            case SQL_LONG: return std::to_string(Integer<ISC_LONG>());
            // After Bind's check only SQL_INT64 reaches the default, so the value is read as 8
            // bytes.
            default: return std::to_string(Integer<ISC_INT64>());
        }
    }

private:
    template <typename T>
    T Integer() const {
        // The value is copied from the buffer, not read through a cast pointer, so no unaligned
        // read occurs.
        T value{};
        std::memcpy(&value, FData.data(), sizeof value);
        return value;
    }

    std::vector<char> FDescriptor;
    std::vector<char> FData;
    short FNull = 0;
    int FType = 0;
};

// "/<port>" on the host for a port of this machine (empty: Firebird's 3050), through the prefix's
// record of the host port that serves it; a service name ("gds_db") passes unchanged.
std::string LocalPortPart(const std::string& port) {
    // A numeric port must parse completely: "3051" is mapped through HostPort, while "gds_db" or
    // "3051x" goes out as written. An empty port maps kFirebirdPort the same way, so the part
    // always names a port.
    int machinePort = win::kFirebirdPort;
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), machinePort);
        if (error != std::errc() || end != port.data() + port.size()) return std::string("/").append(port);
    }
    return std::string("/").append(std::to_string(win::HostPort(machinePort)));
}

}  // namespace

// An attached database, detached by the destructor.
class Connection::Attachment {
public:
    Attachment(const std::string& address, const Dpb& dpb) {
        ISC_STATUS_ARRAY status;
        // The timer covers the whole attach call. When the call failed after at least
        // kConnectTimeoutSeconds, the message gains a line saying the server did not answer.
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
        // This destructor never raises, which Connection::Close relies on for its noexcept.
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
    const std::string trimmedPort(TrimBlanks(port));
    const std::string path(TrimBlanks(database));
    if (!net::IsLocalServer(server, net::ServerNameMatch::AnySpelling)) {
        return std::string(TrimBlanks(server)) + (trimmedPort.empty() ? "" : "/" + trimmedPort) + ":" + path;
    }
    return kLocalAddress + LocalPortPart(trimmedPort) + ":" + (IsDrivePath(path) ? win::ToHostPath(path).string() : path);
}

Connection::Connection() = default;

Connection::Connection(const ConnectionDefs& definitions) : FDefinitions(&definitions) {}

Connection::~Connection() { Close(); }

void Connection::Open(const std::string& name, const std::string& user, const std::string& password) {
    // Closing first means that a failed lookup also leaves the connection closed. Param raises for
    // an unknown name or inactive definitions, and a missing key reads as an empty text.
    Close();
    if (FDefinitions == nullptr) throw Exception("The connection \"" + name + "\" cannot be opened: no connection definitions");
    const std::string driver = FDefinitions->Param(name, "DriverID").value_or("");
    // DriverID is compared with kFirebirdDriverId without regard to case.
    if (!win::SameNameIgnoringCase(driver, kFirebirdDriverId)) {
        throw Exception("The connection definition \"" + name + "\" is not a Firebird definition (DriverID=" + driver +
                        ")");
    }
    const std::string database = FDefinitions->Param(name, "Database").value_or("");
    // A Database made only of blanks counts as missing.
    if (TrimBlanks(database).empty()) throw Exception("The connection definition \"" + name + "\" names no database");
    OpenDatabase(FDefinitions->Param(name, "Server").value_or(""), FDefinitions->Param(name, "Port").value_or(""),
                 database, user, password);
}

void Connection::OpenDatabase(const std::string& server, const std::string& port, const std::string& database,
                              const std::string& user, const std::string& password) {
    // Closing first means a failed attach leaves the connection closed. FAttachment and FAddress
    // are set only after Attachment's constructor returns, so a raise leaves both empty.
    Close();
    const std::string address = ConnectionString(server, port, database);
    Dpb dpb;
    dpb.AddString(isc_dpb_user_name, user);
    dpb.AddString(isc_dpb_password, password);
    // The character set is always UTF8, and the timeout tells the server how long to wait for the
    // connection.
    dpb.AddString(isc_dpb_lc_ctype, "UTF8");
    dpb.AddInt(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    FAttachment = std::make_unique<Attachment>(address, dpb);
    FAddress = address;
}

bool ServerAnswers(const std::string& server, const std::string& port, const std::string& probeDatabase,
                   const std::string& user, const std::string& password) {
    // The probe connection detaches when it leaves scope. Only kErrorNetwork counts as no answer,
    // because a refused login or a missing database still reached the server. Any other Exception,
    // such as a parameter over 255 bytes, propagates.
    try {
        Connection connection;
        connection.OpenDatabase(server, port, probeDatabase, user, password);
        return true;
    } catch (const EFirebirdError& error) {
        return error.ErrorCode() != kErrorNetwork;
    }
}

void Connection::Close() noexcept {
    // Resetting the pointer runs Attachment's destructor, which detaches.
    FAttachment.reset();
    FAddress.clear();
}

bool Connection::Connected() const { return FAttachment != nullptr; }

void Connection::ExecuteSql(const std::string& statement) {
    if (!FAttachment) throw Exception("The database connection is not open");
    // The text is passed as a C string, so anything after an embedded NUL would be dropped.
    if (statement.find('\0') != std::string::npos) throw EArgumentException("The SQL statement holds a NUL character");
    // When execution fails, Raise leaves this scope and the Transaction destructor rolls back; the
    // commit is reached only after success.
    Transaction transaction(FAttachment->Handle());
    ISC_STATUS_ARRAY status;
    // Length 0: the text ends at its NUL, so statements longer than 64 KiB are not cut.
    if (isc_dsql_execute_immediate(status, FAttachment->Handle(), transaction.Handle(), 0, statement.c_str(),
                                   SQL_DIALECT_V6, nullptr) != 0) {
        Raise(status);
    }
    transaction.Commit();
}

std::vector<std::string> Connection::SelectColumn(const std::string& statement) {
    if (!FAttachment) throw Exception("The database connection is not open");
    if (statement.find('\0') != std::string::npos) throw EArgumentException("The SQL statement holds a NUL character");
    // Objects are destroyed in reverse order: the statement is freed before its transaction, which
    // is never committed and so is rolled back by its destructor.
    Transaction transaction(FAttachment->Handle());
    Statement prepared(FAttachment->Handle());
    OutputColumn column;
    ISC_STATUS_ARRAY status;
    // Prepare fills the column's descriptor with the type, length and name of the first column,
    // which Bind needs.
    if (isc_dsql_prepare(status, transaction.Handle(), prepared.Handle(), 0, statement.c_str(), SQL_DIALECT_V6,
                         column.Sqlda()) != 0) {
        Raise(status);
    }
    column.Bind();
    if (isc_dsql_execute(status, transaction.Handle(), prepared.Handle(), SQL_DIALECT_V6, nullptr) != 0) Raise(status);
    std::vector<std::string> values;
    for (;;) {
        const ISC_STATUS fetched = isc_dsql_fetch(status, prepared.Handle(), SQL_DIALECT_V6, column.Sqlda());
        // A fetch returns 100 at the end of the rows, and any other nonzero value is a failure.
        // Every fetch rewrites the same buffer, so Value copies each row out before the next.
        if (fetched == 100) break;
        if (fetched != 0) Raise(status);
        values.push_back(column.Value());
    }
    return values;
}

}  // namespace fb
