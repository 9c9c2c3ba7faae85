#pragma once
// A throw-away PostgreSQL cluster for tests: initdb and pg_ctl in a temporary folder, reached on a
// Unix socket in that folder (no TCP port is opened), stopped and removed when the test process
// ends. Each test takes a fresh database of it.

#include <memory>
#include <string>
#include <vector>

namespace durak::server::testing {

class PostgresCluster {
public:
    // The process's cluster, started on first use. Nothing, with the reason in `why`, when
    // PostgreSQL's programs are not installed here or the cluster does not start.
    static PostgresCluster* shared(std::string& why);

    ~PostgresCluster(); // stops the cluster at once and removes its folder
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Creates an empty database and returns its connection URI (no password: the cluster trusts
    // local connections).
    std::string create_database();
    std::string uri(const std::string& database) const;
    // Runs SQL on a database as the cluster's owner; false (and the message in `why`) on failure.
    bool run_sql(const std::string& database, const std::string& sql, std::string* why = nullptr) const;
    // An integer the query's first row holds; -1 on failure.
    long long query_integer(const std::string& database, const std::string& sql) const;
    // Stops the cluster as an operator would (fast: open sessions are ended) and starts it again,
    // with its databases; false when pg_ctl failed.
    bool stop();
    bool start();

private:
    PostgresCluster() = default;
    // pg_ctl's arguments, as the cluster's owner
    std::vector<std::string> pg_ctl(std::vector<std::string> args) const;
    std::string m_folder;
    std::string m_bin;   // the folder of initdb and pg_ctl
    bool m_as_postgres = false;
    int m_databases = 0;
    int m_port = 0;
    bool m_running = false;
};

} // namespace durak::server::testing
