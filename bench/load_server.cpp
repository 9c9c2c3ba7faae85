// load_server: many players at once against a running game server, over loopback ENet. It starts no
// server. Each player is a protocol client that speaks the transport directly (not the full
// client): it signs in, sits at a 6-seat table with five others (one of them creates the room),
// says it is ready, and then plays random legal moves read from its own snapshots, game after
// game. After everybody sits, it measures for the given time and prints one line:
//
//   load: players=N moves_per_s=X p50_ms=Y p99_ms=Z messages_per_move=F [server_cpu_us_per_move=C]
//
// players: signed in and seated at the end; moves_per_s: commands answered by a snapshot, per
// second; p50/p99: from sending a command to the first snapshot that arrives after it;
// messages_per_move: the messages the players received over the measured time, per move (the
// fan-out bench/echo_compare.sh gives the echo server);
// server_cpu_us_per_move, with --server-pid: the server process's CPU time (user and system, read
// from /proc) over the measured time, per move. It exits 1, saying why on standard error, when
// fewer players than asked took part (nobody registered, the server refused the sign-ins or the
// seats) or no move was answered: a figure that does not describe the load asked for is no figure.
//
//   load_server --game HOST:PORT [--entry HOST:PORT] --players N --seconds S [--server-pid PID]
//               [--seat-seconds W] [--first K]
//
// W (60 by default) is how long the players may take to sit down before the measuring starts.
//
// The game server takes only registered nicknames, so with --entry the players ("load00001", …)
// are registered through the entry server first (a name registered by an earlier run is used as
// it is). --first K starts the names at number K, so two runs against two shards of one database
// play as different players. Keys: DURAK_GAME_KEY and DURAK_ENTRY_KEY, else the local game's defaults; never printed.
//
// A player thinks 100 to 400 ms before each move: about ten times faster than people play, and
// within the server's limit of 50 commands a second per connection, which a client that answered
// every snapshot at once would break within a few games.

#include "core/device_proof.h"
#include "core/message_reader.h"
#include "core/move_legality.h"
#include "core/seats.h"
#include "core/message_writer.h"
#include "core/records.h"
#include "core/text_fields.h"
#include "platform/endpoint.h"
#include "server/game/cards.h"
#include "server/app/server_settings.h"
#include "process_cpu.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using namespace durak;
using bench::process_cpu_seconds;
using server::Card;
using server::DeckSize;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSeats = 6;
constexpr std::size_t kPlayersPerThread = 250;
constexpr milliseconds kAnswerLimit{2000};  // a command unanswered by then was refused
constexpr milliseconds kSignInLimit{10'000}; // a sign-in unanswered by then was refused
// All the players come from one address, and a server takes only a few handshakes under way from
// one address at a time (8 by default; a connect beyond is dropped): the players connect a few at
// a time, as people behind one address would not all press "play" in the same millisecond.
constexpr int kHandshakesAtOnce = 4;
constexpr int kThinkMinMs = 100;
constexpr int kThinkSpanMs = 300;
// The rule variants the tables are made with, in turn.
constexpr std::string_view kVariants[] = {"0:0:0", "1:0:0", "0:1:0", "0:0:1", "1:1:1"};

struct Options {
    server::ListenAddress game{"127.0.0.1", 8080, "DurakGame"};
    std::optional<server::ListenAddress> entry;
    int players = 0;
    int seconds = 0;
    int server_pid = 0; // 0: no CPU figure
    int seat_seconds = 60;
    int first_name = 0; // the number of the first player's name
};

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "load_server: %s needs a value\n", argv[i]);
            return false;
        }
        const std::string_view value = argv[++i];
        if (flag == "--game") {
            if (!server::parse_listen_address(value, options.game))
                return false;
        } else if (flag == "--entry") {
            options.entry = server::ListenAddress{"127.0.0.1", 8081, "DurakEntry"};
            if (!server::parse_listen_address(value, *options.entry))
                return false;
        } else if (flag == "--players") {
            options.players = core::parse_decimal(value).value_or(0);
        } else if (flag == "--seconds") {
            options.seconds = core::parse_decimal(value).value_or(0);
        } else if (flag == "--seat-seconds") {
            options.seat_seconds = core::parse_decimal(value).value_or(0);
            if (options.seat_seconds <= 0)
                return false;
        } else if (flag == "--server-pid") {
            options.server_pid = core::parse_decimal(value).value_or(0);
            if (options.server_pid <= 0)
                return false;
        } else if (flag == "--first") {
            options.first_name = core::parse_decimal(value).value_or(-1);
        } else {
            std::fprintf(stderr, "load_server: unknown option %s\n", argv[i - 1]);
            return false;
        }
    }
    if (auto key = environment("DURAK_GAME_KEY"))
        options.game.key = *key;
    if (options.entry)
        if (auto key = environment("DURAK_ENTRY_KEY"))
            options.entry->key = *key;
    return options.players > 0 && options.seconds > 0 && options.first_name >= 0 &&
           options.first_name + options.players <= 100'000;
}

std::string player_name(const Options& options, int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "load%05d", options.first_name + index);
    return name;
}

std::vector<std::uint8_t> command_bytes(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    (void)core::write_command(bytes, text);
    return bytes;
}

// Each load player's device key, the same on every run so that a second run signs in as the first
// registered: the seed is the digest of its name. A load tool's players need no secret.
platform::Bytes device_seed(std::string_view name)
{
    return platform::sha256(platform::bytes_of("load device " + std::string(name)));
}

// The proof of a player's device for the nonce in `text` and `command`, two messages to send in
// that order; nothing when `text` is no nonce.
std::optional<std::array<std::vector<std::uint8_t>, 2>> proof_then(std::string_view text, core::DeviceRole role,
                                                                   std::string_view name, std::string_view command)
{
    auto nonce = core::nonce_of(text);
    if (!nonce)
        return std::nullopt;
    auto proof = core::device_proof_command(device_seed(name), role, *nonce, name);
    if (!proof)
        return std::nullopt;
    return std::array{command_bytes(*proof), command_bytes(command)};
}

// --- Registration ---------------------------------------------------------------------------------

class Registrar final : private platform::EndpointListener {
public:
    Registrar(const server::ListenAddress& entry, const Options& options) : m_entry(entry), m_options(options)
    {
        (void)m_reader.subscribe<core::info>([this](core::info& notice, platform::PeerId peer) { answer(notice, peer); });
    }

    // Registers every name, a batch at a time on a fresh endpoint (the entry server takes a few
    // hundred connections). Gives the number answered; "taken" counts, since the name is then
    // there to sign in with.
    int register_all(int players)
    {
        int answered = 0;
        for (int first = 0; first < players; first += static_cast<int>(kBatch)) {
            const int last = std::min(players, first + static_cast<int>(kBatch));
            platform::EndpointOptions options;
            options.client_peer_slots = kBatch;
            m_endpoint = platform::create_enet_endpoint(*this, options);
            (void)m_endpoint->start();
            int next = first;
            const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
            while ((next < last || !m_pending.empty()) && SteadyClock::now() < deadline) {
                for (; next < last && m_handshakes.size() < kHandshakesAtOnce; ++next) {
                    if (auto peer = m_endpoint->connect(m_entry.host, m_entry.port, m_entry.key)) {
                        m_pending[*peer] = player_name(m_options, next);
                        m_handshakes.insert(*peer);
                    }
                }
                m_endpoint->poll_wait(milliseconds(1));
            }
            m_handshakes.clear();
            m_pending.clear();
            m_endpoint->stop();
            answered += std::exchange(m_answered, 0);
        }
        return answered;
    }

private:
    static constexpr std::size_t kBatch = 100;

    void on_peer_connected(platform::PeerId peer) override
    {
        auto found = m_pending.find(peer);
        m_handshakes.erase(peer);
        if (found != m_pending.end())
            (void)m_endpoint->send(peer, command_bytes("DeviceNonce"));
    }
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason) override
    {
        m_pending.erase(peer);
        m_handshakes.erase(peer);
    }
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override
    {
        (void)m_reader.read(payload, peer);
    }
    void answer(const core::info& notice, platform::PeerId peer)
    {
        auto found = m_pending.find(peer);
        if (found == m_pending.end())
            return;
        if (auto bytes = proof_then(notice.infstr, core::DeviceRole::Entry, found->second,
                                    "Register:" + found->second + ":1")) {
            for (const auto& message : *bytes)
                (void)m_endpoint->send(peer, message);
            return;
        }
        if (core::parse_proof_answer(notice.infstr))
            return; // the registration's own answer follows
        finish(peer);
    }
    void finish(platform::PeerId peer)
    {
        if (m_pending.erase(peer) > 0) {
            ++m_answered;
            m_endpoint->disconnect(peer);
        }
    }

    server::ListenAddress m_entry;
    const Options& m_options;
    std::unique_ptr<platform::Endpoint> m_endpoint;
    core::MessageReader m_reader;
    std::unordered_map<platform::PeerId, std::string> m_pending;
    std::unordered_set<platform::PeerId> m_handshakes; // connects not completed yet
    int m_answered = 0;
};

// --- The moves a snapshot allows ------------------------------------------------------------------

// A player's picture of its table, read from its last snapshot.
struct TableView {
    DeckSize deck = DeckSize::Cards36;
    int seats = 0;
    int me = 0;
    int attacker = -1;
    int defender = -1;
    bool transfer = false, throw_in_all = false;
    server::Suit trump = server::Suit::P;
    std::vector<Card> hand;
    std::vector<int> counts; // cards in every seat's hand
    std::vector<core::TablePair> table; // the attacking cards in the order played, with their covers
    std::vector<bool> done;
    std::vector<int> finishers;
};

std::vector<std::string_view> entries(std::string_view text)
{
    std::vector<std::string_view> out;
    for (std::string_view entry : core::split_fields(text, ':'))
        if (!entry.empty())
            out.push_back(entry);
    return out;
}

std::optional<TableView> read_view(const core::Tables& t, int me)
{
    TableView v;
    auto deck = server::parse_deck_size(t.max_in_koloda);
    const auto flags = core::split_fields(t.Type, ':');
    if (!deck || flags.size() != 3 || me < 0 || me >= t.MaxPlayersOnTable ||
        t.playerKarts.size() != static_cast<std::size_t>(t.MaxPlayersOnTable))
        return std::nullopt;
    v.deck = *deck;
    v.seats = t.MaxPlayersOnTable;
    v.me = me;
    v.attacker = t.cheyxos;
    v.defender = t.Who_Deffense;
    v.transfer = flags[0] != "0";
    v.throw_in_all = flags[1] != "0";
    const bool two_trumps = flags[2] != "0";
    // The second trump rules while the stock holds it and the trump card, as on the table.
    auto trump = server::card_at_index(v.deck, two_trumps && t.kolvoVKolode >= 1 ? t.kozr2 : t.kozr);
    if (!trump)
        return std::nullopt;
    v.trump = server::card_suit(*trump);
    for (std::size_t seat = 0; seat < t.playerKarts.size(); ++seat)
        v.counts.push_back(static_cast<int>(entries(t.playerKarts[seat]).size()));
    for (std::string_view index : entries(t.playerKarts[static_cast<std::size_t>(me)]))
        if (auto card = server::parse_card_index(v.deck, index))
            v.hand.push_back(*card);
    for (std::string_view index : entries(t.carts_onStol))
        if (auto card = server::parse_card_index(v.deck, index))
            v.table.push_back({*card, std::nullopt});
    for (std::string_view pair : entries(t.bito)) {
        const auto parts = core::split_fields(pair, '!');
        if (parts.size() != 2)
            continue;
        auto attack = server::parse_card_name(parts[0]);
        auto cover = server::parse_card_index(v.deck, parts[1]);
        for (std::size_t i = 0; attack && cover && i < v.table.size(); ++i)
            if (v.table[i].attack == *attack)
                v.table[i].cover = *cover;
    }
    v.finishers = t.Table_Win;
    v.done = t.bito_pl;
    v.done.resize(static_cast<std::size_t>(v.seats), false);
    return v;
}

std::string index_text(const TableView& v, Card card)
{
    return std::to_string(*server::card_index(v.deck, card));
}

int cards_of(const TableView& v, int seat)
{
    return seat >= 0 && seat < v.seats ? v.counts[static_cast<std::size_t>(seat)] : 0;
}

// Every command the player may send now, by its own reading of the rules; `taking` when the
// defender has announced a take in this bout.
std::vector<std::string> candidates(const TableView& v, bool taking, const std::string& tail)
{
    std::vector<std::string> out;
    const int unbeaten = core::unbeaten_count(v.table);
    const int attacking = static_cast<int>(v.table.size());
    if (v.me == v.defender) {
        if (taking) {
            bool others_done = true;
            for (int seat = 0; seat < v.seats; ++seat)
                others_done = others_done && (seat == v.me || v.done[static_cast<std::size_t>(seat)]);
            if (others_done)
                out.push_back("TakeCarts" + tail);
            return out;
        }
        if (unbeaten == 0)
            return out;
        for (const core::TablePair& pair : v.table)
            if (!pair.cover)
                for (Card card : v.hand)
                    if (server::beats(card, pair.attack, v.trump))
                        out.push_back("BitoCarts:" + server::card_name(pair.attack) + "!" + index_text(v, card) + tail);
        const int next = core::next_defender(v.attacker, v.seats, v.finishers);
        if (v.transfer && core::next_defender_can_hold(attacking, cards_of(v, next)))
            for (Card card : v.hand)
                if (core::transfer_matches(v.table, card))
                    out.push_back("PerevodKart:" + index_text(v, card) + tail);
        out.push_back("TakeMB" + tail);
        return out;
    }
    if (v.table.empty()) {
        if (v.me == v.attacker)
            for (Card card : v.hand)
                out.push_back("AddKartInRoom:" + index_text(v, card) + tail + ":1");
        return out;
    }
    if (v.done[static_cast<std::size_t>(v.me)])
        return out;
    const bool attacker_done = v.attacker >= 0 && v.attacker < v.seats && v.done[static_cast<std::size_t>(v.attacker)];
    const bool may_add = v.me == v.attacker ||
                         (attacker_done && core::may_throw_in(v.me, v.attacker, v.defender, v.seats, v.throw_in_all, v.finishers));
    if (may_add && core::room_for_another_attack(attacking) &&
        core::defender_can_face_another(unbeaten, cards_of(v, v.defender)))
        for (Card card : v.hand)
            if (core::rank_on_table(v.table, card))
                out.push_back("AddKartInRoom:" + index_text(v, card) + tail + ":1");
    out.push_back("IAmBito" + tail);
    return out;
}

// --- The players ----------------------------------------------------------------------------------

struct Results {
    std::mutex lock;
    std::vector<double> latencies_ms;
    std::atomic<long long> moves{0};
    std::atomic<long long> messages{0}; // every message from the server while measuring
    std::atomic<int> seated{0};
    std::atomic<int> in_lobby{0}; // players other than room creators connecting or without a seat
    std::atomic<int> handshaking{0}; // connects not completed yet, across all threads
    std::atomic<bool> measuring{false};
};

struct Player {
    std::string name;
    int group = 0;
    bool leader = false;
    platform::PeerId peer = platform::kNoPeer;
    bool signed_in = false;
    int room = -1;
    int seat = -1;
    bool counted = false;      // among the seated
    bool in_lobby = false;     // among those connecting or without a seat
    bool game_over = false;
    bool handshaking = false;  // connecting, not connected yet
    bool taking = false;       // the defender announced a take in this bout
    std::optional<core::Tables> table;
    SteadyClock::time_point connected_at;
    std::optional<SteadyClock::time_point> sent_at;
    std::optional<SteadyClock::time_point> act_at;
};

class Worker final : private platform::EndpointListener {
public:
    Worker(const Options& options, int first, int count, Results& results)
        : m_options(options), m_results(results), m_random(static_cast<std::uint64_t>(first) * 7919 + 1)
    {
        for (int i = 0; i < count; ++i) {
            Player player;
            player.name = player_name(options, first + i);
            player.group = i / kSeats;
            player.leader = i % kSeats == 0;
            m_players.push_back(std::move(player));
        }
        m_codes.assign(static_cast<std::size_t>((count + kSeats - 1) / kSeats), -1);
        platform::EndpointOptions endpoint;
        endpoint.client_peer_slots = static_cast<std::size_t>(count);
        m_endpoint = platform::create_enet_endpoint(*this, endpoint);
        (void)m_endpoint->start();
        const auto keep = [this](auto& record, platform::PeerId peer) { receive(record, peer); };
        (void)m_reader.subscribe<core::roomlist>(nullptr);
        (void)m_reader.subscribe<core::info>(keep);
        (void)m_reader.subscribe<core::allrooms>(nullptr);
        (void)m_reader.subscribe<core::modelroom>(nullptr);
        (void)m_reader.subscribe<core::Tables>(keep);
        (void)m_reader.subscribe<core::Player>(keep);
    }
    ~Worker() override { m_endpoint->stop(); }

    void run(const std::atomic<bool>& stop)
    {
        std::size_t next = 0;
        while (!stop.load()) {
            // Only a table's worth of players at a time, across all threads, are in the lobby:
            // the lobby sends its room lists to every connection there at every room change,
            // which thousands of players signing in at once would turn into a flood.
            // Leaders count for nothing: their rooms are what the others wait for.
            while (!m_retry.empty() || next < m_players.size()) {
                const bool retry = !m_retry.empty();
                const std::size_t index = retry ? m_retry.back() : next;
                if (!m_players[index].leader && m_results.in_lobby.load() >= kInLobbyAtOnce)
                    break;
                // A handshake is reserved before the connect, so the threads together never have
                // more under way than the server takes.
                int under_way = m_results.handshaking.load();
                while (under_way < kHandshakesAtOnce &&
                       !m_results.handshaking.compare_exchange_weak(under_way, under_way + 1)) {
                }
                if (under_way >= kHandshakesAtOnce)
                    break;
                if (retry)
                    m_retry.pop_back();
                else
                    ++next;
                auto peer = m_endpoint->connect(m_options.game.host, m_options.game.port, m_options.game.key);
                if (peer) {
                    m_players[index].peer = *peer;
                    m_players[index].connected_at = SteadyClock::now();
                    m_players[index].handshaking = true;
                    m_by_peer[*peer] = index;
                    enter_lobby(m_players[index], true);
                } else {
                    --m_results.handshaking;
                }
            }
            m_endpoint->poll_wait(milliseconds(1));
            const auto now = SteadyClock::now();
            for (Player& player : m_players) {
                // The server answers a refused sign-in with nothing (the name may still be bound
                // to a connection it has not seen close); the player tries again later.
                if (player.peer != platform::kNoPeer && !player.signed_in && now - player.connected_at > kSignInLimit)
                    m_endpoint->disconnect(player.peer);
                if (player.sent_at && now - *player.sent_at > kAnswerLimit) {
                    player.sent_at.reset();
                    player.act_at = now;
                }
                if (player.act_at && now >= *player.act_at && !player.sent_at) {
                    player.act_at.reset();
                    act(player, now);
                }
            }
        }
        // Orderly closes, served until the server has had them: a connection it still thinks live
        // would keep the name bound for the next run.
        m_stopping = true;
        for (const Player& player : m_players)
            if (player.peer != platform::kNoPeer)
                m_endpoint->disconnect(player.peer);
        const auto closing = SteadyClock::now() + std::chrono::seconds(2);
        while (SteadyClock::now() < closing)
            m_endpoint->poll_wait(milliseconds(10));
    }

    // Adds this thread's samples to the results; after run() has returned.
    void hand_in_latencies()
    {
        std::lock_guard guard(m_results.lock);
        m_results.latencies_ms.insert(m_results.latencies_ms.end(), m_latencies.begin(), m_latencies.end());
    }

private:
    static constexpr int kInLobbyAtOnce = kSeats;

    void enter_lobby(Player& player, bool in)
    {
        if (player.leader)
            return;
        if (player.in_lobby != in)
            m_results.in_lobby += in ? 1 : -1;
        player.in_lobby = in;
    }

    Player* player_of(platform::PeerId peer)
    {
        auto found = m_by_peer.find(peer);
        return found == m_by_peer.end() ? nullptr : &m_players[found->second];
    }

    void send(Player& player, std::string_view text) { (void)m_endpoint->send(player.peer, command_bytes(text)); }

    std::string tail(const Player& player) const
    {
        return ":" + std::to_string(player.room) + ":" + std::to_string(player.seat);
    }

    void handshake_done(Player& player)
    {
        if (player.handshaking) {
            player.handshaking = false;
            --m_results.handshaking;
        }
    }

    void on_peer_connected(platform::PeerId peer) override
    {
        if (Player* player = player_of(peer)) {
            handshake_done(*player);
            send(*player, "DeviceNonce");
        }
    }
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason) override
    {
        if (Player* player = player_of(peer)) {
            handshake_done(*player);
            player->peer = platform::kNoPeer;
            enter_lobby(*player, false);
            if (player->counted)
                --m_results.seated;
            player->counted = false;
            // A connection lost in the crowd of the first seconds is tried again.
            if (!player->signed_in && !m_stopping)
                m_retry.push_back(m_by_peer[peer]);
        }
        m_by_peer.erase(peer);
    }
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override
    {
        if (m_results.measuring.load(std::memory_order_relaxed))
            m_results.messages.fetch_add(1, std::memory_order_relaxed);
        (void)m_reader.read(payload, peer);
    }

    void take_seat(Player& player)
    {
        const int code = m_codes[static_cast<std::size_t>(player.group)];
        if (player.signed_in && player.room < 0 && code > 0) {
            player.room = code;
            send(player, "TakeRoom:" + std::to_string(code) + ":" + player.name);
        }
    }

    void receive(core::Player&, platform::PeerId peer)
    {
        Player* player = player_of(peer);
        if (!player || player->signed_in)
            return;
        player->signed_in = true;
        if (player->leader) {
            core::modelroom room;
            room.NameRoom = "Нагрузка";
            room.NameGlavnogo = player->name;
            room.Type = std::string(kVariants[static_cast<std::size_t>(player->group) % std::size(kVariants)]);
            room.MaxPLayers = kSeats;
            room.Stol = "0";
            room.max_in_koloda = player->group % 2 == 0 ? "36" : "52";
            std::vector<std::uint8_t> bytes;
            (void)core::write_record(bytes, room);
            (void)m_endpoint->send(player->peer, bytes);
        }
        take_seat(*player);
    }

    void receive(core::info& notice, platform::PeerId peer)
    {
        Player* player = player_of(peer);
        if (!player)
            return;
        const std::string_view text = notice.infstr;
        if (auto bytes = proof_then(text, core::DeviceRole::Game, player->name, "MyNameInfo:" + player->name)) {
            for (const auto& message : *bytes)
                (void)m_endpoint->send(player->peer, message);
            return;
        }
        if (text.starts_with("GoToCreatedRoom:")) {
            m_codes[static_cast<std::size_t>(player->group)] = core::parse_decimal(text.substr(16)).value_or(-1);
            for (Player& member : m_players)
                if (member.group == player->group)
                    take_seat(member);
        } else if (text.starts_with("YourNumberInRoom:")) {
            player->seat = core::parse_decimal(text.substr(17)).value_or(-1);
            player->game_over = false;
            player->table.reset();
            if (!player->counted) {
                player->counted = true;
                ++m_results.seated;
            }
            enter_lobby(*player, false);
            send(*player, "AboutMyroomPLs:" + std::to_string(player->room));
            send(*player, "IAmReady:true" + tail(*player));
        } else if (text.starts_with("SomeTakeCarts:") && player->table) {
            if (core::parse_decimal(text.substr(14)) == player->table->Who_Deffense)
                player->taking = true;
        }
    }

    void receive(core::Tables& table, platform::PeerId peer)
    {
        Player* player = player_of(peer);
        if (!player)
            return;
        const auto now = SteadyClock::now();
        if (player->sent_at) {
            if (m_results.measuring.load()) {
                const double ms = std::chrono::duration<double, std::milli>(now - *player->sent_at).count();
                m_latencies.push_back(ms);
                ++m_results.moves;
            }
            player->sent_at.reset();
        }
        if (table.carts_onStol.empty())
            player->taking = false;
        player->table = table;
        if (table.GameOver || table.SomeWrong) {
            player->game_over = true;
            player->act_at.reset();
            return;
        }
        if (table.nachalo && !player->act_at)
            player->act_at = now + milliseconds(kThinkMinMs + static_cast<int>(m_random.below(kThinkSpanMs)));
    }

    void act(Player& player, SteadyClock::time_point now)
    {
        if (!player.table || player.game_over || player.seat < 0)
            return;
        auto view = read_view(*player.table, player.seat);
        if (!view)
            return;
        const auto options = candidates(*view, player.taking, tail(player));
        if (options.empty())
            return;
        const std::string& chosen = options[m_random.below(static_cast<std::uint32_t>(options.size()))];
        if (chosen.starts_with("TakeMB"))
            player.taking = true;
        send(player, chosen);
        player.sent_at = now;
    }

    const Options& m_options;
    Results& m_results;
    server::SeededRandom m_random;
    std::unique_ptr<platform::Endpoint> m_endpoint;
    core::MessageReader m_reader;
    std::vector<Player> m_players;
    std::unordered_map<platform::PeerId, std::size_t> m_by_peer;
    std::vector<int> m_codes; // by group
    std::vector<std::size_t> m_retry; // players whose connection failed before signing in
    bool m_stopping = false;
    std::vector<double> m_latencies;
};

double percentile(std::vector<double>& values, double p)
{
    if (values.empty())
        return 0.0;
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return values[rank];
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs("usage: load_server --game HOST:PORT [--entry HOST:PORT] --players N --seconds S"
                   " [--server-pid PID] [--seat-seconds W] [--first K]\n"
                   "keys: DURAK_GAME_KEY, DURAK_ENTRY_KEY\n",
                   stderr);
        return 2;
    }
    if (options.entry) {
        Registrar registrar(*options.entry, options);
        const int answered = registrar.register_all(options.players);
        std::fprintf(stderr, "load_server: %d of %d names registered or there already\n", answered, options.players);
    }

    Results results;
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;
    // Whole tables per thread, so that a room's six players share one endpoint.
    const int per_thread = static_cast<int>(kPlayersPerThread / kSeats * kSeats);
    for (int first = 0; first < options.players; first += per_thread) {
        workers.push_back(std::make_unique<Worker>(options, first, std::min(per_thread, options.players - first), results));
        threads.emplace_back([&stop, worker = workers.back().get()] { worker->run(stop); });
    }

    // Everybody seated, or as many as sat within the seating time.
    const auto seating_deadline = SteadyClock::now() + std::chrono::seconds(options.seat_seconds);
    while (results.seated.load() < options.players && SteadyClock::now() < seating_deadline)
        std::this_thread::sleep_for(milliseconds(50));
    if (results.seated.load() < options.players)
        std::fprintf(stderr, "load_server: only %d of %d players sat down within %d s\n", results.seated.load(),
                     options.players, options.seat_seconds);

    std::fprintf(stderr, "load_server: measuring for %d s\n", options.seconds);
    const auto cpu_before = options.server_pid ? process_cpu_seconds(options.server_pid) : std::nullopt;
    results.measuring.store(true);
    const auto started = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    results.measuring.store(false);
    const auto cpu_after = options.server_pid ? process_cpu_seconds(options.server_pid) : std::nullopt;
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - started).count();
    const int seated = results.seated.load();
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    for (auto& worker : workers)
        worker->hand_in_latencies();

    std::vector<double>& latencies = results.latencies_ms;
    const double p50 = percentile(latencies, 0.50);
    const double p99 = percentile(latencies, 0.99);
    const auto moves = results.moves.load();
    std::printf("load: players=%d moves_per_s=%.0f p50_ms=%.2f p99_ms=%.2f", seated,
                static_cast<double>(moves) / elapsed, p50, p99);
    if (moves > 0)
        std::printf(" messages_per_move=%.1f", static_cast<double>(results.messages.load()) / static_cast<double>(moves));
    if (cpu_before && cpu_after && moves > 0)
        std::printf(" server_cpu_us_per_move=%.1f", (*cpu_after - *cpu_before) * 1e6 / static_cast<double>(moves));
    std::printf("\n");
    std::fflush(stdout);
    if (options.server_pid && !(cpu_before && cpu_after))
        std::fprintf(stderr, "load_server: the CPU time of process %d could not be read\n", options.server_pid);

    if (seated < options.players) {
        std::fprintf(stderr,
                     "load_server: failed: %d of %d players took part; %s\n", seated, options.players,
                     options.entry ? "see above for the names registered and the players seated"
                                   : "without --entry the names must have been registered by an earlier run");
        return 1;
    }
    if (moves == 0) {
        std::fprintf(stderr, "load_server: failed: no move was answered within the %d s\n", options.seconds);
        return 1;
    }
    return 0;
}
