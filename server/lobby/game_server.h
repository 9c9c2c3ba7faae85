#pragma once
// The game server's lobby side: connections, the identity bound to each, command parsing and
// dispatch, the command rate, and every lobby command (profile, rooms, cosmetics, videos, friends,
// invitations, achievements). Table commands of a seated player go to the game of that player's
// room (room.h). docs/server-protocol.md describes every command and notification.
//
// Access control: a connection proves the device key of an account ("DeviceProof:" over a fresh
// nonce, device_proofs.h); the first "MyNameInfo:" of that account then binds it to the connection
// (one live connection per account, or the owner's new one taking over a silent one), and from then
// on every nickname, room and seat a command carries must be the connection's own.
//
// Who owns what: the game server owns its endpoint and its lobby; the account store and the clock
// it is given must outlive it. One thread: poll it from the thread that started it.

#include "platform/endpoint.h"
#include "platform/result.h"
#include "platform/websocket_endpoint.h"
#include "server/store/account_store.h"
#include "server/net/command.h"
#include "server/game/game_offers.h"
#include "server/game/settlement.h"
#include "server/lobby/lobby.h"
#include "server/lobby/leaderboards.h"
#include "server/net/peer_log.h"
#include "server/net/rate_limiter.h"
#include "server/app/server_clock.h"
#include "server/app/server_settings.h"
#include "server/game/table_game.h"
#include "server/lobby/device_proofs.h"
#include "server/lobby/video_limits.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace durak::server {

// Makes the server's endpoint; empty: ENet. A harness may serve the server from memory instead.
using EndpointMaker =
    std::function<std::unique_ptr<platform::Endpoint>(platform::EndpointListener&, platform::EndpointOptions)>;

struct GameServerOptions {
    std::size_t max_commands_per_second = 50;
    std::chrono::seconds invite_interval{15};        // between two invitations from one player
    std::chrono::seconds same_friend_invite_interval{60}; // between two from one player to one friend
    TransportSettings transport;        // the peer limit is its game_max_peers
    CoinVideoSettings coin_videos;
    TableSettings table;                // seed 0: a fresh seed from the system at construction
    // How long the seat of a person whose connection was lost mid-game waits for the account to
    // sign in again; 0: a lost connection leaves the table at once.
    std::chrono::seconds rejoin_grace{60};
    // How long a bound connection must have been silent before the owner's device, signing in
    // again, takes the account over from it (a crashed client restarted at once).
    std::chrono::milliseconds takeover_silence{5'000};
    DeviceKeys device_keys = DeviceKeys::Required;
    EndpointMaker endpoint;
    // When set (and `endpoint` is empty), the game role is served at /game on this port too.
    std::shared_ptr<platform::WebSocketPort> websocket;
};

class GameServer final : private platform::EndpointListener, private TableHost {
public:
    GameServer(AccountStore& store, Clock& clock, GameServerOptions options = {});
    ~GameServer() override;
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Lifecycle
    // Returns the stakes a previous run left held (no table survives a restart), then listens.
    platform::Status start(const ListenAddress& address);
    // Ends every table as broken off with the stakes returned, and closes every connection.
    void shutdown();
    std::uint16_t local_port() const; // the bound port; 0 when stopped

    // Serves what has arrived, waiting up to `timeout` for something to arrive first, then lets
    // time pass at the tables (move timers, bots, waits).
    void poll_wait(std::chrono::milliseconds timeout);
    // For the server's own loop: serves what has arrived without waiting, what it sends left for
    // the next pass over the peers (platform::wait_for_input), then lets time pass at the tables.
    void serve();
    // The nearest time the tables or kept seats have something to do; nothing when none waits.
    std::optional<MonotonicTime> next_deadline() const { return m_lobby.next_deadline(); }
    platform::Endpoint& endpoint() { return *m_endpoint; }

    // Sessions
    // Whether a nickname (any letter case) is bound to a live connection; the entry server asks.
    bool has_live_session(std::string_view nickname) const { return session_state(nickname) != SessionState::None; }
    // The same, telling a connection that has gone silent for `takeover_silence` apart.
    SessionState session_state(std::string_view nickname) const;
    // Closes the account's connection, if it has one here: its device no longer holds it (a
    // transfer code moved it). A seat at a running game is kept, as for a lost connection.
    void sign_out(AccountId account);

    Lobby& lobby() { return m_lobby; }

    // Draining before a stop: new rooms and seats are refused (with kDrainingAlert), the games
    // under way play on.
    void begin_drain();
    bool draining() const { return m_draining; }
    // Rooms whose game is running, and the rest; connections bound to a player.
    int tables_playing() const;
    int rooms_waiting() const;
    std::size_t players_connected() const { return m_peer_of_account.size(); }

private:
    struct Identity {
        AccountId account = 0;
        std::string key;  // the nickname's lower-case form, for comparisons
        std::string name; // its display form
    };
    struct Connection {
        explicit Connection(std::size_t per_second) : rate(per_second) {}
        RateLimiter rate;
        std::optional<Identity> identity; // set by the first accepted "MyNameInfo:"
        DeviceProofs device;
    };

    // The tables' host
    AccountStore& table_store() override { return m_store; }
    MonotonicTime table_now() override { return m_clock.monotonic_now(); }
    CalendarTime table_calendar() override { return m_clock.calendar_now(); }
    void send_to(platform::PeerId peer, const std::vector<std::uint8_t>& payload) override
    {
        if (peer != platform::kNoPeer) // a seat kept for a person who lost the connection
            send(peer, payload);
    }
    void send_away(platform::PeerId peer, Farewell farewell) override { m_sent_away.push_back({peer, farewell}); }
    void room_changed() override { m_lobby.mark_changed(); }
    void game_offer(AccountId account, std::int32_t sum) override { m_game_offers.offer(account, sum, m_clock.monotonic_now()); }
    void settle_later(int table, std::vector<SeatSettlement> seats) override
    {
        m_pending_results.add(table, std::move(seats), m_clock.monotonic_now());
    }
    // Stores the tables' results that wait for the database, when their time has come.
    void retry_results(MonotonicTime now);
    // Takes away the people the tables asked to.
    void after_poll(); // the tables' time, their leavers, the room lists, other servers' news
    void after_tables();

    // Transport events
    void on_peer_connected(platform::PeerId peer) override;
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason) override;
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override;

    // Dispatch
    void serve_command(platform::PeerId peer, Connection& connection, std::string_view text);
    platform::Status check_identity(platform::PeerId peer, const Connection& connection,
                                    const ParsedCommand& command);
    void serve_room_record(platform::PeerId peer, Connection& connection, const core::modelroom& record);

    // Commands
    void my_name_info(platform::PeerId peer, Connection& connection, std::string_view name);
    void device_nonce(platform::PeerId peer, Connection& connection);
    void device_proof(platform::PeerId peer, Connection& connection, const ParsedCommand& command);
    // Closes a bound connection of `account` that has gone silent, keeping its seat for the
    // account's new one; false when the connection is live.
    bool take_over(platform::PeerId peer, AccountId account);
    void transfer_code(platform::PeerId peer, const Identity& me);
    void take_room(platform::PeerId peer, const Identity& me, int code);
    void set_access(platform::PeerId peer, const Identity& me, std::string_view kind, std::string_view item);
    void buy(platform::PeerId peer, const Identity& me, std::string_view key);
    void video(platform::PeerId peer, const Identity& me, std::string_view reward);
    void game_offer_video(platform::PeerId peer, const Identity& me);
    void search_friend(platform::PeerId peer, const Identity& me, std::string_view text);
    void add_friend(platform::PeerId peer, const Identity& me, std::string_view name);
    void delete_friend(platform::PeerId peer, const Identity& me, std::string_view name);
    void invite(platform::PeerId peer, const Identity& me, std::string_view name, int code);
    void forget_old_invitations(MonotonicTime now); // what no longer limits an invitation
    void clear_alert(platform::PeerId peer, const Identity& me);
    void achievement(platform::PeerId peer, const Identity& me, int number, int step);
    void table_command(platform::PeerId peer, const ParsedCommand& command);
    // Statistics (server/lobby/leaderboards.cpp)
    void leaders(platform::PeerId peer, const Identity& me, int board);
    void player_stats(platform::PeerId peer, std::string_view name);
    // Spectators (server/lobby/watching.cpp)
    void watch_room(platform::PeerId peer, const Identity& me, int code);
    void stop_watching(platform::PeerId peer);
    void end_watching_closed_tables();  // their spectators go back to the menu

    // Sending
    void send(platform::PeerId peer, const std::vector<std::uint8_t>& payload);
    void send_notice(platform::PeerId peer, std::string_view text);
    // A fresh `Player` record; `alert`, when given, replaces the stored alert in this record only.
    void send_profile(platform::PeerId peer, AccountId account, std::optional<std::string_view> alert = {});
    // Both parts of a friendship change: each side connected gets its friends list and `Player`.
    void send_friends_and_profile(AccountId account);
    bool append_profile(std::vector<std::uint8_t>& out, AccountId account, std::optional<std::string_view> alert);
    bool append_friends(std::vector<std::uint8_t>& out, AccountId account);
    void append_room_lists(std::vector<std::uint8_t>& out) const;
    void broadcast_room_lists(); // to every bound connection not seated at a table

    std::string who(platform::PeerId peer) const; // "peer 3 (127.0.0.1:50123, bob)" for log lines
    void refuse(platform::PeerId peer, std::string_view what); // logged, limited per source

    AccountStore& m_store;
    Clock& m_clock;
    GameServerOptions m_options;
    Lobby m_lobby;
    std::unique_ptr<platform::Endpoint> m_endpoint;
    std::unordered_map<platform::PeerId, Connection> m_connections;
    std::unordered_map<AccountId, platform::PeerId> m_peer_of_account; // bound identities
    std::unordered_map<AccountId, MonotonicTime> m_last_invite;
    // The last invitation each sender sent each friend, by (sender, friend).
    std::map<std::pair<AccountId, AccountId>, MonotonicTime> m_last_invite_to;
    // The invitation each player was last given: who sent it, when, and its alert text, so that a
    // newer one from somebody else does not replace it while it still stands.
    struct GivenInvitation {
        AccountId sender = 0;
        MonotonicTime at{};
        std::string alert;
    };
    std::unordered_map<AccountId, GivenInvitation> m_given_invitation;
    CoinVideoLimits m_coin_videos;
    GameOffers m_game_offers;
    PendingResults m_pending_results;
    LeaderboardCache m_leaders;
    std::unordered_map<platform::PeerId, int> m_watching; // spectators: the room each watches
    PeerLog m_peer_log{"game server: "};
    std::vector<std::pair<platform::PeerId, Farewell>> m_sent_away; // asked by tables
    bool m_draining = false;
    // True, with the refusal sent, while draining.
    bool refused_for_drain(platform::PeerId peer, const Identity& me, std::string_view what);
};

} // namespace durak::server
