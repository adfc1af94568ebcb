#pragma once
// A Firebird database connection over the Firebird client library (fbclient), opened by the
// name of a connection definition (Fb.ConnectionDefs.h). See docs/firebird.md.
//
// The definition gives "Server", "Port" and "Database". A server that names this machine
// (net::IsLocalServer in any spelling: "127.0.0.1", "localhost", an address of its interfaces or
// the computer name, ignoring case and blanks; an empty one too) is reached at 127.0.0.1, and a
// drive path of the database ("C:\...") becomes its host path in the machine prefix
// (win::ToHostPath). Every attachment goes through TCP, since the server is a separate
// process: "<server>/<port>:<path>", without "/<port>" when the port is empty (Firebird's
// default, 3050). The connection never prompts: the caller gives user and password.
//
// Failures of Firebird raise EFirebirdError with Firebird's own message (the lines of its status
// vector as fb_interpret gives them, joined by CR LF); faults found before Firebird is called (an
// unknown definition, no database, not connected) raise Exception. An attachment waits at most
// kConnectTimeoutSeconds for the server; a failure after a wait that long ends with a line
// saying so.
//
// Not thread-safe; one thread uses a connection at a time.

#include "platform/rtl/Rtl.Exceptions.h"

#include <memory>
#include <string>
#include <vector>

namespace fb {

class ConnectionDefs;

inline constexpr int kConnectTimeoutSeconds = 5;

// A failure reported by Firebird. ErrorCode is the first error code of the status vector
// (isc_login, isc_network_error, ...).
class EFirebirdError : public Exception {
public:
    EFirebirdError(const std::string& message, long errorCode) : Exception(message), FErrorCode(errorCode) {}
    long ErrorCode() const { return FErrorCode; }

private:
    long FErrorCode;
};

// First error codes that callers tell apart.
inline constexpr long kErrorShutdown = 335544528L;  // isc_shutdown: the database is shut down
inline constexpr long kErrorNetwork = 335544721L;   // isc_network_error: no server was reached

// Whether a Firebird server answers at server:port: an attachment to `probeDatabase` with the
// given credentials that reaches the server counts, whatever the server answers (a missing
// database, a refused login); only a failure to reach it (kErrorNetwork) does not.
bool ServerAnswers(const std::string& server, const std::string& port, const std::string& probeDatabase,
                   const std::string& user, const std::string& password);

// The Firebird connection string of a database on a server (see above).
std::string ConnectionString(const std::string& server, const std::string& port, const std::string& database);

// A database connection, closed by the destructor. Made with a store of definitions (which must
// outlive it) it opens them by name; without one it opens databases by address only.
class Connection {
public:
    Connection();
    explicit Connection(const ConnectionDefs& definitions);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes any open attachment, then attaches to the database of the definition `name` (which
    // must exist and have DriverID "FB" and a Database) with the given credentials. On failure
    // the connection stays closed. Raises Exception for a connection made without definitions.
    void Open(const std::string& name, const std::string& user, const std::string& password);
    // Closes any open attachment, then attaches to `database` on `server`:`port` as a definition
    // giving them would (ConnectionString). On failure the connection stays closed.
    void OpenDatabase(const std::string& server, const std::string& port, const std::string& database,
                      const std::string& user, const std::string& password);
    // Detaches. Idempotent and never raises: a detach the server cannot hear (a lost connection)
    // still gives the attachment up, and nothing is pending since each statement commits.
    void Close() noexcept;
    bool Connected() const;
    // The connection string of the open attachment; empty when closed.
    const std::string& Address() const { return FAddress; }

    // Executes one SQL statement (DDL or DML without a result set, such as CREATE TRIGGER with
    // its body) in a transaction of its own, committed on success and rolled back on failure.
    // Raises Exception when closed and EFirebirdError when the statement fails.
    void ExecuteSql(const std::string& statement);
    // The first column of every row that the SELECT `statement` gives, as text: CHAR without its
    // padding blanks, VARCHAR as stored, integers (any size, scale 0) in decimal, NULL as an empty
    // text. Runs in a transaction of its own, which it rolls back. Raises Exception when closed or for a
    // column of another type, EFirebirdError when the statement fails.
    std::vector<std::string> SelectColumn(const std::string& statement);

private:
    class Attachment;

    const ConnectionDefs* FDefinitions = nullptr;
    std::unique_ptr<Attachment> FAttachment;
    std::string FAddress;
};

}  // namespace fb
