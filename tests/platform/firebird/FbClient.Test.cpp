/*
 * Tests the Firebird client layer against a private server. fb::ConnectionString turns a server,
 * port and database into a connection string, sending this machine's names to the loopback with
 * host paths and host ports. fb::Connection opens by name through the definitions store, or by
 * address, and runs statements, each committed or rolled back alone. FbClientDefinitions gives
 * each test a prefix, a store and a connection; FbClient adds one server for the suite and a fresh
 * database per test, and Define must be called before any Open because it reopens the store.
 */
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/net/Net.Interfaces.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Environment.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Ports.h"
#include "support/Firebird.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using testing_support::FirebirdServer;

namespace {

// Paths as the code under test sees them; databaseHost below is the same database file inside the
// prefix's drive C.
const std::string kDefsFile = "C:\\Tovra Sistemas\\FDConnectionDefs.ini";
const std::string kDatabase = "C:\\Tovra Sistemas\\TOVRA.FDB";

// A scratch prefix with the definitions file in C:\Tovra Sistemas\, its store and a connection.
class FbClientDefinitions : public ::testing::Test {
protected:
    // The folder must exist before Define writes the definitions file into it.
    FbClientDefinitions() { fs::create_directories(prefix.DriveC() / "Tovra Sistemas"); }

    // Writes the definitions file with one FB definition "Tovra" and reopens the store.
    void Define(const std::string& serverName, const std::string& port, const std::string& database = kDatabase) {
        // Binary mode keeps the CR LF line ends exactly as written.
        std::ofstream(prefix.DriveC() / "Tovra Sistemas" / "FDConnectionDefs.ini", std::ios::binary)
            << "[Tovra]\r\nDriverID=FB\r\nServer=" << serverName << "\r\nPort=" << port << "\r\nDatabase=" << database
            << "\r\n";
        // Reopening rereads the file; without it the store would keep the definitions it had
        // before.
        store.Open();
    }

    testing_support::ScratchPrefix prefix;
    fb::ConnectionDefs store{{kDefsFile}};
    // Declared after store, so the store exists when the connection is built over it.
    fb::Connection connection{store};
};

// With one private server for the suite; each test has its own prefix and database.
class FbClient : public FbClientDefinitions {
protected:
    // One server is started before the suite's first test and stopped after its last.
    static void SetUpTestSuite() { server = std::make_unique<FirebirdServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // The base class, and with it the prefix, is built first, so the database is created inside
    // this test's own prefix.
    FbClient() { server->CreateDatabase(databaseHost); }

    void DefineLocal() { Define("127.0.0.1", std::to_string(server->Port())); }
    std::string Isql(const std::string& sql) const { return server->Isql(databaseHost, sql); }

    static std::unique_ptr<FirebirdServer> server;
    const fs::path databaseHost = prefix.DriveC() / "Tovra Sistemas" / "TOVRA.FDB";
};
std::unique_ptr<FirebirdServer> FbClient::server;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The message of the Exception that `action` raises ("" when it raises none).
template <typename Action>
std::string ErrorOf(Action action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

TEST(FbConnectionString, LocalServersAreReachedAtTheLoopbackWithHostPaths) {
    const testing_support::ScratchPrefix prefix;
    fs::create_directories(prefix.DriveC() / "Dados");
    const std::string host = (prefix.DriveC() / "Dados" / "BASE.FDB").string();
    struct Case {
        std::string server, port, database, expected;
    };
    const Case cases[] = {
        // this machine, by any of its names: loopback, host path resolved ignoring case
        {"127.0.0.1", "3050", "C:\\dados\\BASE.FDB", "127.0.0.1/3050:" + host},
        {"localhost", "3051", "c:/Dados/BASE.FDB", "127.0.0.1/3051:" + host},
        {" LocalHost ", "3050", "C:\\Dados\\BASE.FDB", "127.0.0.1/3050:" + host},
        {Lower(win::ComputerName()), "3050", "C:\\Dados\\BASE.FDB", "127.0.0.1/3050:" + host},
        {"", "", "C:\\Dados\\BASE.FDB", "127.0.0.1/3050:" + host},  // no server: this machine; no port: 3050
        {"localhost", "3050", "employee", "127.0.0.1/3050:employee"},  // an alias is not a path
        {net::FirstInterfaceAddress(), "3050", "C:\\Dados\\BASE.FDB", "127.0.0.1/3050:" + host},  // its address
        // another machine: its own path, untouched
        {"SRV01", "3050", "C:\\dados\\BASE.FDB", "SRV01/3050:C:\\dados\\BASE.FDB"},
        {"10.0.0.7", "", "D:\\x.fdb", "10.0.0.7:D:\\x.fdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server + " " + c.port + " " + c.database);
        EXPECT_EQ(fb::ConnectionString(c.server, c.port, c.database), c.expected);
    }
}

TEST(FbConnectionString, ThisMachinesPortsReachTheHostPortsThePrefixRecords) {
    const testing_support::ScratchPrefix prefix;
    // Records that this machine's port 3050 is reached at host port 41873, so local strings use
    // 41873 while other ports and remote servers stay unmapped.
    win::SetHostPort(3050, 41873);
    struct Case {
        std::string server, port, expected;
    };
    const Case cases[] = {
        {"localhost", "3050", "127.0.0.1/41873:employee"},
        {"", "", "127.0.0.1/41873:employee"},               // Firebird's default port is 3050
        {"localhost", "3051", "127.0.0.1/3051:employee"},   // nothing recorded: the same port
        {"localhost", "gds_db", "127.0.0.1/gds_db:employee"},  // a service name is not mapped
        {"SRV01", "3050", "SRV01/3050:employee"},           // another machine has its own ports
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server + " " + c.port);
        EXPECT_EQ(fb::ConnectionString(c.server, c.port, "employee"), c.expected);
    }
    // Mapping the port to itself gives the plain port back.
    win::SetHostPort(3050, 3050);
    EXPECT_EQ(fb::ConnectionString("localhost", "3050", "employee"), "127.0.0.1/3050:employee");

    // A malformed entry raises an error quoting the entry instead of falling back to an unmapped
    // port.
    std::ofstream(prefix.Root() / "ports.ini") << "[Ports]\r\n3050=4x\r\n";  // never some other server
    EXPECT_TRUE(Contains(ErrorOf([] { fb::ConnectionString("localhost", "3050", "employee"); }), "3050=4x"));
    // A host port beyond 65535 is refused.
    EXPECT_THROW(win::SetHostPort(3050, 70000), EArgumentException);
}

TEST_F(FbClient, OpensByDefinitionOnTheLocalServer) {
    const std::string port = std::to_string(server->Port());
    const std::string expected = server->Address(databaseHost);
    // The machine's own network address too, as a definition written on another machine names it.
    const std::string names[] = {"127.0.0.1", "localhost", Lower(win::ComputerName()), net::FirstInterfaceAddress()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The path is written in lower case, so the definition must still find the database
        // whatever the case.
        Define(name, port, "c:\\tovra sistemas\\tovra.fdb");  // found whatever its case
        connection.Open("TOVRA", "SYSDBA", testing_support::kFirebirdPassword);
        EXPECT_TRUE(connection.Connected());
        EXPECT_EQ(connection.Address(), expected);
        // IsFileInUse shows the server holds this very file while attached, and has let it go
        // after Close.
        EXPECT_TRUE(win::IsFileInUse(kDatabase));  // the server holds that very file
        connection.Close();
        EXPECT_FALSE(connection.Connected());
        EXPECT_EQ(connection.Address(), "");
        EXPECT_FALSE(win::IsFileInUse(kDatabase));
        connection.Close();  // idempotent
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(FbClient, FailedOpenLeavesTheConnectionClosed) {
    DefineLocal();
    // The second Open with a bad password runs while the first attachment is still open.
    connection.Open("Tovra", "SYSDBA", testing_support::kFirebirdPassword);
    try {
        connection.Open("Tovra", "SYSDBA", "wrong");
        FAIL() << "no error";
    } catch (const fb::EFirebirdError& e) {
        EXPECT_EQ(e.Message(), "Your user name and password are not defined. Ask your database administrator to set "
                               "up a Firebird login.");
        // The Firebird status code is kept beside the message, here isc_login.
        EXPECT_EQ(e.ErrorCode(), isc_login);
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(win::IsFileInUse(kDatabase));  // the earlier attachment was closed first
}

TEST_F(FbClientDefinitions, DefinitionFaultsRaiseBeforeAttaching) {
    // Written without CR, and with one definition of another driver and one without Database, so
    // each fault is raised before any network work.
    std::ofstream(prefix.DriveC() / "Tovra Sistemas" / "FDConnectionDefs.ini")
        << "[Sql]\nDriverID=MSSQL\nDatabase=x\n[SemBanco]\nDriverID=FB\nServer=127.0.0.1\n";
    store.Open();
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"Outro", "The connection definition \"Outro\" does not exist"},
        {"Sql", "The connection definition \"Sql\" is not a Firebird definition (DriverID=MSSQL)"},
        {"SemBanco", "The connection definition \"SemBanco\" names no database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf([&] { connection.Open(c.name, "SYSDBA", testing_support::kFirebirdPassword); }), c.message);
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(FbClientDefinitions, ClosedPortFailsAtOnce) {
    // Nothing listens on a free port, so the refusal must come back at once, well under 2 seconds.
    Define("127.0.0.1", std::to_string(testing_support::FreeLocalPort()));
    const auto started = std::chrono::steady_clock::now();
    const std::string message = ErrorOf([&] { connection.Open("Tovra", "SYSDBA", "x"); });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(message, "Unable to complete network request to host \"127.0.0.1\".\r\nFailed to establish a connection.");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(FbClientDefinitions, SilentServerFailsAfterTheConnectTimeout) {
    // A listening socket that never answers: the handshake completes in the kernel's backlog.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    // With a backlog the kernel completes the TCP handshake, but nothing ever accepts or answers,
    // so Open can only end by its own connect timeout.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    Define("localhost", std::to_string(ntohs(address.sin_port)));

    const auto started = std::chrono::steady_clock::now();
    const std::string message = ErrorOf([&] { connection.Open("Tovra", "SYSDBA", "x"); });
    const auto waited = std::chrono::steady_clock::now() - started;
    ::close(listener);
    // The wait must reach kConnectTimeoutSeconds but stay within 3 seconds after it.
    EXPECT_GE(waited, std::chrono::seconds(fb::kConnectTimeoutSeconds));
    EXPECT_LT(waited, std::chrono::seconds(fb::kConnectTimeoutSeconds + 3));
    EXPECT_EQ(message, "connection rejected by remote interface\r\nThe server did not answer within 5 seconds.");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(FbClient, ExecutesStatementsEachInItsOwnCommittedTransaction) {
    DefineLocal();
    connection.Open("Tovra", "SYSDBA", testing_support::kFirebirdPassword);
    connection.ExecuteSql("CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    // A non-ASCII name given as UTF-8 bytes, read back below through Isql.
    connection.ExecuteSql("INSERT INTO CLIENTE VALUES (1, 'Jo\xC3\xA3o')");
    connection.ExecuteSql("INSERT INTO CLIENTE VALUES (2, 'Maria')");
    // a statement with a body and CR LF line breaks, run twice: replaced, not doubled
    const std::string trigger =
        "CREATE OR ALTER TRIGGER TOVRA_TESTE \r\nACTIVE ON CONNECT POSITION 0 \r\nAS BEGIN \r\n"
        "  rdb$set_context('USER_SESSION', 'MARCA', 'ligada'); \r\nEND";
    connection.ExecuteSql(trigger);
    // Running CREATE OR ALTER twice replaces the trigger, so the count below is 1.
    connection.ExecuteSql(trigger);
    connection.Close();

    // Isql reads from outside this connection after it is closed, so it sees only what each
    // statement committed.
    const std::string out = Isql(
        "set list on;\n"
        "select count(*) as linhas, cast(list(nome, '|') as varchar(100)) as nomes from (select nome from cliente order by id);\n"
        "select count(*) as gatilhos, min(rdb$trigger_type) as tipo from rdb$triggers "
        "where rdb$trigger_name = 'TOVRA_TESTE';\n"
        "select rdb$get_context('USER_SESSION', 'MARCA') as marca from rdb$database;\n");
    EXPECT_PRED2(Contains, out, "LINHAS                          2");
    EXPECT_PRED2(Contains, out, "NOMES                           Jo\xC3\xA3o|Maria");
    EXPECT_PRED2(Contains, out, "GATILHOS                        1");
    EXPECT_PRED2(Contains, out, "TIPO                            8192");  // on connect
    EXPECT_PRED2(Contains, out, "MARCA                           ligada");  // it fires
}

TEST_F(FbClient, FailingStatementRaisesFirebirdsMessageAndRollsBack) {
    DefineLocal();
    connection.Open("Tovra", "SYSDBA", testing_support::kFirebirdPassword);
    connection.ExecuteSql("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    connection.ExecuteSql("INSERT INTO T VALUES (1)");
    struct Case {
        const char* statement;
        const char* message;
    };
    // The last case inserts 2 and then fails on the duplicate 1; the later list "1,3" shows the 2
    // was rolled back.
    const Case cases[] = {
        {"CREATE TABLE", "Dynamic SQL Error\r\nSQL error code = -104\r\nUnexpected end of command - line 1, column 8"},
        {"INSERT INTO NENHUMA VALUES (1)",
         "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNENHUMA\r\nAt line 1, column 13"},
        {"INSERT INTO T VALUES (1)",
         "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\"\r\nProblematic key value is "
         "(\"ID\" = 1)"},
        // a block that changes data, then fails: nothing of it stays
        {"EXECUTE BLOCK AS BEGIN INSERT INTO T VALUES (2); INSERT INTO T VALUES (1); END",
         "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\"\r\nProblematic key value is "
         "(\"ID\" = 1)\r\nAt block line: 1, col: 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            connection.ExecuteSql(c.statement);
            ADD_FAILURE() << "no error";
        } catch (const fb::EFirebirdError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_NE(e.ErrorCode(), 0);
        }
        // A failing statement does not close the connection, so the next case and the insert of 3
        // still run on it.
        EXPECT_TRUE(connection.Connected());  // still usable
    }
    connection.ExecuteSql("INSERT INTO T VALUES (3)");
    connection.Close();
    EXPECT_PRED2(Contains, Isql("set list on;\nselect cast(list(id, ',') as varchar(100)) as ids from (select id from t order by id);\n"), "IDS                             1,3");
    // After Close, statements raise an Exception instead of reaching the server.
    EXPECT_EQ(ErrorOf([&] { connection.ExecuteSql("INSERT INTO T VALUES (4)"); }),
              "The database connection is not open");
}

}  // namespace

TEST_F(FbClient, SelectColumnGivesTheFirstColumnAsText) {
    Isql("create table t (c char(6) character set utf8, v varchar(10), s smallint, i integer, b bigint, n numeric(9,2));"
         "insert into t values ('ação', 'x y ', -7, 2147483647, 9007199254740993, 1.5);"
         "insert into t values (null, null, null, null, null, null);");
    // This connection's store has no definitions, so Open by name fails, while OpenDatabase
    // reaches the file by server, port and path.
    fb::Connection byAddress;  // no definitions: the restore's verification opens databases by address
    EXPECT_THROW(byAddress.Open("Tovra", "SYSDBA", testing_support::kFirebirdPassword), Exception);
    byAddress.OpenDatabase("localhost", std::to_string(server->Port()), kDatabase, "SYSDBA",
                           testing_support::kFirebirdPassword);
    struct Case {
        const char* column;
        std::vector<std::string> values;
    };
    // NULL gives "", CHAR loses its padding while VARCHAR keeps its trailing space, and
    // 9007199254740993 (2^53 + 1) must come back exactly. "nulls last" puts the NULL row second.
    const Case cases[] = {
        {"c", {"a\xC3\xA7\xC3\xA3o", ""}},  // CHAR without its padding
        {"v", {"x y ", ""}},
        {"s", {"-7", ""}},
        {"i", {"2147483647", ""}},
        {"b", {"9007199254740993", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(byAddress.SelectColumn(std::string("select ") + c.column + " from t order by i nulls last"), c.values);
    }
    EXPECT_EQ(byAddress.SelectColumn("select count(*) from t"), std::vector<std::string>{"2"});
    // A query with no rows gives an empty list, not an error.
    EXPECT_EQ(byAddress.SelectColumn("select i from t where i = 0"), std::vector<std::string>{});
    // NUMERIC is neither text nor an integer, so SelectColumn refuses it.
    EXPECT_PRED2(Contains, ErrorOf([&] { byAddress.SelectColumn("select n from t"); }), "neither text nor an integer");
    EXPECT_PRED2(Contains, ErrorOf([&] { byAddress.SelectColumn("select x from t"); }), "Column unknown");
    byAddress.Close();
    EXPECT_PRED2(Contains, ErrorOf([&] { byAddress.SelectColumn("select i from t"); }), "not open");
}
