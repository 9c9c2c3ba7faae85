/*
 * Brings up one private PostgreSQL server per test process and hands out databases on it. The
 * first call of shared() finds the programs, makes a temporary folder, runs initdb and starts the
 * server; the outcome, good or bad, is remembered in statics, so later calls repeat neither the
 * work nor a failed attempt. Commands go through run(), which collects their output in one log in
 * that folder, the source of the failure texts. SQL goes through short-lived libpq connections
 * built from uri(). The destructor stops a running server before it deletes the folder.
 */
#include "server/support/postgres_cluster.h"
#include "server/support/run_program.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace durak::server::testing {

namespace {

namespace fs = std::filesystem;

// The newest installed server version's programs (Debian keeps them out of PATH), else PATH's.
std::string find_bin_folder()
{
    std::error_code error;
    fs::path best;
    // Starting below zero lets a folder whose name is not a number (atoi gives 0) win when nothing
    // better exists. With 15 and 17 installed, 17 wins in whatever order the iterator lists them.
    int best_version = -1;
    // With the error_code argument a missing folder gives an empty loop instead of an exception,
    // and the search moves on to PATH.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string name = entry.path().filename().string();
        const int version = std::atoi(name.c_str());
        if (version > best_version && fs::exists(entry.path() / "bin" / "initdb"))
            best = entry.path() / "bin", best_version = version;
    }
    if (best_version >= 0)
        return best.string();
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path folder = rest.substr(0, colon);
        if (fs::exists(folder / "initdb") && fs::exists(folder / "pg_ctl"))
            return folder.string();
        // The last entry has no colon: substr(0, npos) has then taken all of it, and the empty
        // rest ends the loop.
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return {};
}

// Runs a program without a shell, its output appended to `log`; the exit status, or -1.
int run(std::vector<std::string> argv, const std::string& log)
{
    const int status = run_program(std::move(argv), log);
    // A program killed by a signal has no exit status and gives -1 too, so callers need only
    // compare with 0.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file reads as an empty string, so a failure text can be put together even when a log
// was never created.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<PostgresCluster>& instance()
{
    // Destroyed at normal process exit, which runs the destructor that stops the server.
    static std::unique_ptr<PostgresCluster> cluster;
    return cluster;
}

} // namespace

PostgresCluster* PostgresCluster::shared(std::string& why)
{
    static std::string failure;
    static bool tried = false;
    // After a success `failure` is still empty, so a repeated call clears `why` and returns the
    // same cluster.
    if (tried) {
        why = failure;
        return instance().get();
    }
    tried = true;

    // Owned locally until the server is up: each early return below destroys it, and with it
    // whatever folder exists by then. The constructor is private, so std::make_unique cannot be
    // used.
    std::unique_ptr<PostgresCluster> cluster(new PostgresCluster);
    cluster->m_bin = find_bin_folder();
    if (cluster->m_bin.empty()) {
        failure = why = "PostgreSQL is not installed here (no initdb and pg_ctl; scripts/setup installs Debian's "
                        "postgresql package)";
        return nullptr;
    }
    std::string pattern = (fs::temp_directory_path() / "durak-pg-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        failure = why = "no temporary folder for the cluster";
        return nullptr;
    }
    cluster->m_folder = pattern;
    // PostgreSQL refuses to run as root; the package's own user runs it then.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        // mkdtemp opens the folder to its owner alone, so the other user could not enter it
        // without this chown.
        if (user == nullptr || ::chown(pattern.c_str(), user->pw_uid, user->pw_gid) != 0) {
            failure = why = "running as root, and there is no user \"postgres\" to run the cluster";
            return nullptr;
        }
        cluster->m_as_postgres = true;
    }
    const auto as_owner = [&](std::vector<std::string> argv) {
        if (cluster->m_as_postgres)
            argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
        return argv;
    };
    const std::string log = cluster->m_folder + "/commands.log";
    const std::string data = cluster->m_folder + "/data";
    // The "trust" method and the superuser "durak" are what uri() relies on: it names that user
    // and gives no password.
    if (run(as_owner({cluster->m_bin + "/initdb", "-D", data, "-A", "trust", "-U", "durak", "-E", "UTF8",
                      "--locale=C", "--no-sync"}),
            log) != 0) {
        failure = why = "initdb failed: " + read_file(log);
        return nullptr;
    }
    // Only the socket in the folder: nothing listens on the network.
    cluster->m_port = 20000 + ::getpid() % 40000;
    if (!cluster->start()) {
        failure = why = "pg_ctl start failed: " + read_file(log) + read_file(cluster->m_folder + "/server.log");
        return nullptr;
    }
    instance() = std::move(cluster);
    return instance().get();
}

std::vector<std::string> PostgresCluster::pg_ctl(std::vector<std::string> args) const
{
    std::vector<std::string> argv{m_bin + "/pg_ctl", "-D", m_folder + "/data"};
    argv.insert(argv.end(), args.begin(), args.end());
    // PostgreSQL refuses to run as root; the package's own user runs it then.
    if (m_as_postgres)
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
}

bool PostgresCluster::start()
{
    // pg_ctl passes this single string on to the server's command line. Giving up fsync costs
    // durability in a system crash, which throw-away data does not need.
    const std::string options = "-k " + m_folder + " -c listen_addresses='' -c fsync=off"
                                " -c max_connections=200 -c port=" + std::to_string(m_port);
    // With -w pg_ctl returns once the server accepts connections, so after true a test can connect
    // at once.
    m_running = run(pg_ctl({"-o", options, "-l", m_folder + "/server.log", "-w", "-s", "start"}),
                    m_folder + "/commands.log") == 0;
    return m_running;
}

bool PostgresCluster::stop()
{
    // On failure m_running stays true, so the destructor tries again. The folder and port are kept
    // either way, so URIs handed out earlier work again after start().
    if (run(pg_ctl({"-m", "fast", "-w", "-s", "stop"}), m_folder + "/commands.log") != 0)
        return false;
    m_running = false;
    return true;
}

PostgresCluster::~PostgresCluster()
{
    // An immediate stop skips the final checkpoint, which is wasted work on data about to be
    // deleted.
    if (m_running)
        run(pg_ctl({"-m", "immediate", "-w", "-s", "stop"}), m_folder + "/commands.log");
    std::error_code ignored;
    if (!m_folder.empty())
        fs::remove_all(m_folder, ignored);
}

std::string PostgresCluster::uri(const std::string& database) const
{
    return "postgresql:///" + database + "?host=" + m_folder + "&port=" + std::to_string(m_port) + "&user=durak";
}

bool PostgresCluster::run_sql(const std::string& database, const std::string& sql, std::string* why) const
{
    PGconn* conn = PQconnectdb(uri(database).c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(result);
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        PQclear(result);
    }
    // The message belongs to the connection, so it is copied before PQfinish frees it. A failed
    // connection also needs PQfinish.
    if (!ok && why != nullptr)
        *why = PQerrorMessage(conn);
    PQfinish(conn);
    return ok;
}

long long PostgresCluster::query_integer(const std::string& database, const std::string& sql) const
{
    PGconn* conn = PQconnectdb(uri(database).c_str());
    long long value = -1;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* result = PQexec(conn, sql.c_str());
        // No rows or a NULL also leave -1, so a query whose true answer is -1 looks like a
        // failure.
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 && !PQgetisnull(result, 0, 0))
            value = std::atoll(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
    PQfinish(conn);
    return value;
}

std::string PostgresCluster::create_database()
{
    // The counter only grows, so a name is not used twice within a cluster.
    const std::string name = "test_" + std::to_string(++m_databases);
    run_sql("postgres", "CREATE DATABASE " + name);
    return uri(name);
}

} // namespace durak::server::testing
