// A finished two-seat table settled by a process of its own, so that a test can kill it at each
// disk sync of the settlement (strace's fault injection) and look at what the database kept:
//   durak-settle-table DATABASE STAKE WINNER LOSER
// The winner takes both stakes. Exit status 0 when both seats were settled.

#include "server/store/sqlite_store.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace durak::server;
    if (argc != 5) {
        std::fputs("usage: durak-settle-table DATABASE STAKE WINNER LOSER\n", stderr);
        return 2;
    }
    const std::int64_t stake = std::atoll(argv[2]);
    const AccountId winner = std::atoll(argv[3]);
    const AccountId loser = std::atoll(argv[4]);
    // As the serving server: the lease first, then the table.
    auto store = SqliteStore::open(argv[1], {}, Lease::Hold);
    if (!store)
        return 1;
    const SeatSettlement table[] = {{winner, {2 * stake, 100, true, stake}}, {loser, {0, 100, false, stake}}};
    for (const auto& result : store->settle_table(table))
        if (!result)
            return 1;
    return 0;
}
