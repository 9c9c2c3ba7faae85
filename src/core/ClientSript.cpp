/*
 * Keeps one connection to the game server across scene loads and carries traffic between it and
 * the scene's components. The update method polls the endpoint; received payloads go through
 * m_reader to the typed handlers or to dispatch_notification, and after_payload then settles the
 * rejoin state. Outgoing calls become command text and pass through send_buffer, which drops them
 * while server is kNoPeer. After a loss, retry_routine reconnects, the device proof precedes the
 * profile request, and m_rejoin with m_lost_at tracks whether the seat or watched table comes
 * back. Name, room, seat and scene come from the shared GameManager session.
 */
#include "core/ClientSript.h"

#include <algorithm>
#include <cctype>

#include "core/GameManager.h"
#include "core/commands.h"
#include "core/connection_targets.h"
#include "core/deployment_config.h"
#include "core/device_proof.h"
#include "core/json_records.h"
#include "core/leaderboards.h"
#include "core/message_writer.h"
#include "core/quick_phrases.h"
#include "core/spectators.h"
#include "core/room_lines.h"
#include "core/snapshot_formats.h"
#include "core/stakes.h"
#include "core/text_fields.h"
#include "platform/endpoint_factory.h"
#include "platform/log.h"
#include "platform/network_clock.h"

namespace durak::core {

using platform::Node;
using platform::log;

namespace {

// The routine is started on the target component itself, not on this client, which outlives
// scenes. The cast is made at run time; if the target is not a platform::Component, the routine is
// dropped without being started.
template <typename T>
void start_on(T* target, platform::Routine routine)
{
    if (auto* component = dynamic_cast<platform::Component*>(target))
        component->start_routine(std::move(routine));
}

std::string to_lower_ascii(std::string_view text)
{
    // Works on its own copy, so the caller's view stays untouched. The lambda takes unsigned char
    // because std::tolower has undefined behaviour for negative values, which the bytes of
    // Cyrillic text would give where char is signed.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Command fields are separated by ':', so a typed "ann:5" would reach the server as two fields;
// callers use this to refuse such text.
bool holds_colon(std::string_view typed) { return typed.find(':') != std::string_view::npos; }

// The schedule of attempts: a pause that doubles from the first to the longest, for a budget of
// network seconds; an attempt that neither connects nor fails within its own window is abandoned.
constexpr double kFirstPause = 1;
// With attempts that fail at once, a first connect is tried at 0, 1, 3, 7, 15 and 23 s; the next
// would begin at 31 s, past the 30 s budget, so six attempts are made.
constexpr double kLongestPause = 8;
// Limits when an attempt may begin, not when it must end. If each attempt uses its full 6 s
// window, they begin at 0, 7, 15 and 25 s, and the last one runs on to 31 s.
constexpr double kRetryBudget = 30;
// Must stay longer than the endpoint's own limit, so that a failure is normally reported by the
// endpoint before the window closes.
constexpr double kAttemptSeconds = 6;  // the endpoint itself gives up after 5 s
// A profile request that the server left unanswered (the old connection not yet silent long enough
// to be taken over) is asked again after this long.
constexpr double kProfileAnswerSeconds = 3;

// Compares without regard to case, so "Room" and "room" both count as the table scene; the tests
// for "main" elsewhere are exact.
bool at_table(const GameManager& session) { return to_lower_ascii(session.Scene) == "room"; }

} // namespace

// MineTable starts at an empty table, so a reader has something valid to look at before the first
// Tables record arrives.
ClientSript::ClientSript() : MineTable(&m_empty_table) {}

ClientSript::~ClientSript() = default;

// ---- Lifecycle -----------------------------------------------------------------------------------

void ClientSript::awake()
{
    // The first client registers itself in the session and is kept across scene loads. The early
    // return matters: a duplicate must not overwrite session.Client or read the configuration.
    auto& session = GameManager::of(engine());
    if (session.Client) {
        // A scene loaded again brings a second "Client"; the first one keeps the connection.
        engine().destroy(node());
        return;
    }
    session.Client = &node();
    engine().keep_on_load(node());
    // An address that is already set wins, and then none of the deployment settings are applied,
    // neither port and key nor the grace and silence limits. Without a DeploymentConfig service,
    // the defaults of a fresh DeploymentConfig are used.
    if (serverIP.empty()) {
        const auto* config = engine().find_service<DeploymentConfig>();
        DeploymentConfig defaults;
        const DeploymentConfig& use = config ? *config : defaults;
        serverIP = use.game.host;
        serverPort = use.game.port;
        connection_key = use.game.key;
        grace_seconds = use.rejoin_grace_seconds;
        silent_link = std::chrono::milliseconds(use.silent_link_ms);
    }
}

void ClientSript::start()
{
    // Creates the endpoint, starts the retry schedule and hooks up the record handlers. If the
    // transport fails to start, it returns early, and begin_retrying then refuses to run because
    // the endpoint is not running.
    dataWriter.clear();
    m_endpoint = platform::make_endpoint(engine(), *this, platform::ServerRole::Game);
    if (auto status = m_endpoint->start(); !status) {
        log("game connection: the transport did not start: ", status.error());
        return;
    }
    m_endpoint->set_update_interval(platform::kDefaultUpdateInterval);
    // The first connect is the first attempt of the schedule, watched as every later one is.
    begin_retrying();
    (void)m_reader.subscribe<roomlist>([this](roomlist& r, platform::PeerId) { on_roomlist(r); });
    (void)m_reader.subscribe<info>([this](info& r, platform::PeerId) { dispatch_notification(r.infstr); });
    (void)m_reader.subscribe<allrooms>([this](allrooms& r, platform::PeerId) { on_allrooms(r); });
    (void)m_reader.subscribe<modelroom>([this](modelroom& r, platform::PeerId) { on_modelroom(r); });
    (void)m_reader.subscribe<Tables>([this](Tables& r, platform::PeerId) { on_tables(r); });
    (void)m_reader.subscribe<Player>([this](Player& r, platform::PeerId) { on_player(r); });
}

void ClientSript::connect()
{
    // The range is checked before the cast below, which would otherwise wrap: 65536 would become
    // port 0.
    if (serverPort < 1 || serverPort > 65535) {
        log("game connection: port ", serverPort, " refused");
        return;
    }
    auto peer = m_endpoint->connect(serverIP, static_cast<std::uint16_t>(serverPort), connection_key);
    if (!peer) {
        log("game connection: connect to ", serverIP, " failed: ", peer.error());
        // The failure is known at once, so the retry routine is released from its wait instead of
        // sitting out the 6 s window. The begin_retrying call matters only when connect was called
        // from outside that routine; while the routine runs, it does nothing.
        m_attempt_over = true;
        begin_retrying();
    }
}

void ClientSript::begin_retrying()
{
    // Keeps a single retry routine at a time. Once the budget is spent, m_given_up blocks further
    // schedules until a connection succeeds, since on_peer_connected is what clears it.
    if (m_retrying || m_given_up || !m_endpoint || !m_endpoint->running())
        return;
    start_routine(retry_routine());
}

platform::Routine ClientSript::retry_routine()
{
    // Set for the whole life of the schedule: it keeps begin_retrying from starting a second one
    // and silences the disconnect log for attempts that fail.
    m_retrying = true;
    const double began = platform::network_seconds(engine());
    // After a loss the server keeps the seat for its grace, which is worth waiting out, and the
    // menu the table then leads to goes on trying a while longer.
    const double budget = serverOK ? grace_seconds + kRetryBudget : kRetryBudget;
    // The very first connect goes out at once, while a reconnect waits one second first. serverOK
    // tells the two apart, because it turns true on the first connection and is not reset by a
    // loss.
    double pause = serverOK ? kFirstPause : 0;
    int attempt = 0;
    // The loop ends when on_peer_connected sets server or when the budget is spent. The budget
    // test adds the coming pause: 23 s elapsed plus a pause of 8 s makes 31 s, so with a budget of
    // 30 s it gives up right away instead of waiting in vain.
    while (server == platform::kNoPeer) {
        // An attempt that would begin after the budget is not made.
        if (platform::network_seconds(engine()) + pause - began > budget) {
            log("game connection: no connection after ", attempt, " attempts in ",
                platform::network_seconds(engine()) - began, " s; giving up");
            m_given_up = true;
            break;
        }
        if (pause > 0) {
            m_wake_at = platform::network_seconds(engine()) + pause;
            // The wait also ends when a connection arrives by another way, such as a connect made
            // on a discovery response; the check after it then avoids opening a second one.
            co_await platform::wait_until(
                [this] { return server != platform::kNoPeer || platform::network_seconds(engine()) >= m_wake_at; });
            if (server != platform::kNoPeer)
                break;
        }
        if (attempt++ > 0 || serverOK)
            log("game connection: attempt ", attempt, " to connect again");
        // Must be cleared before connect, which can set it again before returning when the attempt
        // fails immediately. Clearing it afterwards would lose that failure and cost the full
        // window.
        m_attempt_over = false;
        m_wake_at = platform::network_seconds(engine()) + kAttemptSeconds;
        connect();
        co_await platform::wait_until([this] {
            return server != platform::kNoPeer || m_attempt_over || platform::network_seconds(engine()) >= m_wake_at;
        });
        // Doubles the pause up to the cap: 0, 1, 2, 4, 8, 8. Zero is handled apart because
        // doubling it would stay at zero and retry without any pause.
        pause = pause == 0 ? kFirstPause : std::min(pause * 2, kLongestPause);
    }
    m_retrying = false;
}

platform::Routine ClientSript::rejoin_routine()
{
    // Asks for the profile again every 3 s for as long as the state is SigningIn. after_payload, a
    // refused device proof or a lost link moves the state on and so ends the loop.
    m_rejoin = Rejoin::SigningIn;
    while (m_rejoin == Rejoin::SigningIn && server != platform::kNoPeer) {
        // Repeats the scene label of the last request, or "Main" when there was none, so the
        // sign-in after a loss looks like the earlier one.
        start_routine(GetInfoAboutName(Scene.empty() ? "Main" : Scene));
        m_ask_until = platform::network_seconds(engine()) + kProfileAnswerSeconds;
        co_await platform::wait_until([this] {
            return m_rejoin != Rejoin::SigningIn || server == platform::kNoPeer ||
                   platform::network_seconds(engine()) >= m_ask_until;
        });
    }
}

void ClientSript::forget_lost_seat()
{
    // Clears both halves of the loss together. A leftover m_lost_at of zero or more would make the
    // next profile without a room count as a lost seat.
    m_rejoin = Rejoin::None;
    m_lost_at = -1;
}

void ClientSript::update(float)
{
    // There is no endpoint before start has run, and for a duplicate client that awake destroyed
    // there may never be one.
    if (!m_endpoint)
        return;
    m_endpoint->poll();
    // Tested after the poll, because the callbacks that run there can set or clear server.
    if (server == platform::kNoPeer)
        return;
    // The keep-alive is answered twice a second on a live link, however lossy; this much silence
    // is a dead one, and the player at the table should not wait for ENet's slower verdict.
    if (auto silence = m_endpoint->peer_silence(server); silence && *silence >= silent_link) {
        log("game connection: nothing from the server for ", silence->count(), " ms; the link is dead");
        // The id is copied because on_peer_disconnected clears server. The handler is called
        // directly so that the state is reset and retrying begins in this same update.
        const platform::PeerId gone = server;
        m_endpoint->disconnect(gone);
        on_peer_disconnected(gone, platform::DisconnectReason::Timeout);
    }
}

void ClientSript::on_destroy()
{
    if (m_endpoint)
        m_endpoint->stop();
}

// ---- Transport events ------------------------------------------------------------------------------

void ClientSript::on_peer_connected(platform::PeerId peer)
{
    // Runs for first and later connections alike. The nonce is asked for each time, since the
    // proof belongs to one connection and on_peer_disconnected withdraws it.
    server = peer;
    // The exchange returns the old value, so again is false only for the first connection; the
    // steps below it are for reconnects.
    const bool again = std::exchange(serverOK, true);
    m_given_up = false;
    ask_nonce();
    if (!again)
        return;
    ++reconnected;
    log("game connection: connected again (", reconnected, ")");
    // Signed in again as the same player: the profile, the room lists and, when the server kept
    // the seat, the room to take back come with the answer.
    if (m_profile_asked)
        start_routine(rejoin_routine());
}

void ClientSript::ask_nonce()
{
    // With no key, m_proof_sent becomes true at once. GetInfoAboutName waits for that flag, so
    // leaving it false would hold back the sign-in of a player without a key.
    const auto& session = GameManager::of(engine());
    // Without a key there is nothing to prove, and the server decides what an unproven
    // connection may do.
    m_proof_sent = session.device_seed.empty();
    if (!m_proof_sent)
        send_command(command_text(CommandWord::DeviceNonce, {}));
}

void ClientSript::prove_device(std::string_view nonce_hex)
{
    const auto& session = GameManager::of(engine());
    // A nonce is answered once per connection; a repeated one is ignored until a disconnect clears
    // m_proof_sent.
    if (m_proof_sent || session.device_seed.empty())
        return;
    auto proof = device_proof_command(session.device_seed, DeviceRole::Game, nonce_hex, session.Name);
    if (!proof) {
        log("game connection: no device proof: ", proof.error());
        return;
    }
    // The proof is sent before the flag is raised, because the flag releases the waiting profile
    // request, which must reach the server after the proof.
    send_command(*proof);
    m_proof_sent = true;
}

void ClientSript::on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason)
{
    // While connected, an event about another peer is ignored. While not connected, every event
    // passes, since that is how a failed attempt reports itself.
    if (peer != server && server != platform::kNoPeer)
        return;
    // Read before server is cleared, because it separates the loss of a live connection from an
    // attempt that never connected. Only a real loss resets the rejoin state and records the time.
    const bool was_connected = server != platform::kNoPeer;
    if (was_connected || !m_retrying)
        log("game connection: disconnected (", platform::to_string(reason), ")");
    server = platform::kNoPeer;
    // Sign-in belongs to one connection. With these flags cleared, profile requests wait for a new
    // proof and commands from send_after_profile wait for a new profile request.
    m_profile_sent = false;
    m_proof_sent = false;
    m_attempt_over = true;
    if (was_connected) {
        const auto& session = GameManager::of(engine());
        m_rejoin = Rejoin::None;
        // Only a loss at the table is recorded, and the first time is kept: if the link drops
        // again before the seat is back, m_lost_at is already zero or more and stays as it was. A
        // negative value means no loss is pending.
        if (at_table(session) && m_lost_at < 0)
            m_lost_at = platform::network_seconds(engine());
    }
    begin_retrying();
}

void ClientSript::on_data_received(platform::PeerId, std::span<const std::uint8_t> payload) { receive(payload); }

void ClientSript::on_unconnected_message(const platform::NetAddress&, platform::UnconnectedMessageType type)
{
    // A discovery answer is used only while no peer is connected, so it cannot open a second
    // connection beside a working one.
    if (type == platform::UnconnectedMessageType::DiscoveryResponse && m_endpoint && m_endpoint->connected_peers() == 0)
        connect();
}

void ClientSript::receive(std::span<const std::uint8_t> payload)
{
    // Both flags describe a single payload. They are cleared before reading, set by on_player and
    // the GoToCreatedRoom notice, and judged only after the whole payload has been read, so the
    // order of profile and room within it does not matter.
    m_profile_in_payload = false;
    m_room_in_payload = false;
    m_reader.read(payload, server);
    after_payload();
}

// The server answers a sign-in with the profile and, in the same message, the room of a seat it
// kept; a profile alone after a loss at the table means the seat is gone.
void ClientSript::after_payload()
{
    // The server's watching notice sets the state to None. If a profile comes while the state is
    // still Rewatching, that notice has not arrived, and the table counts as lost.
    if (m_rejoin == Rejoin::Rewatching && m_profile_in_payload) {
        log("game connection: back, but the watched table is gone");
        m_rejoin = Rejoin::SeatLost;
        return;
    }
    if (m_rejoin != Rejoin::SigningIn || !m_profile_in_payload)
        return;
    // The cases run from best to worst: a room in the same payload means the seat was kept, a
    // spectator asks to watch again, a player with a recorded loss has lost the seat, and anyone
    // else was not at a table and needs nothing.
    if (m_room_in_payload) {
        m_rejoin = Rejoin::TakingSeat;
    } else if (m_lost_at >= 0 && GameManager::of(engine()).spectating) {
        // Watching ended with the old connection; the same table is asked for again.
        m_rejoin = Rejoin::Rewatching;
        WatchRoom(GameManager::of(engine()).room);
    } else if (m_lost_at >= 0) {
        log("game connection: back, but the server no longer holds the seat");
        m_rejoin = Rejoin::SeatLost;
    } else {
        m_rejoin = Rejoin::None;
    }
}

// ---- Sending ---------------------------------------------------------------------------------------

void ClientSript::send_buffer(const std::vector<std::uint8_t>& payload)
{
    // Commands are not queued. One that is sent while disconnected is logged and lost, so those
    // that must wait do so in a routine before calling this.
    if (server == platform::kNoPeer || !m_endpoint) {
        log("game connection: a command was dropped: not connected");
        return;
    }
    if (auto status = m_endpoint->send(server, payload); !status)
        log("game connection: send failed: ", status.error());
}

void ClientSript::send_command(std::string_view text)
{
    // dataWriter is shared by the commands sent from here and is overwritten by the next one.
    // Routines that wait before sending therefore fill a buffer of their own or keep the text.
    if (auto status = write_command(dataWriter, text); !status) {
        log("game connection: command not sent: ", status.error());
        return;
    }
    send_buffer(dataWriter);
}

void ClientSript::GoPlayRoom(std::string_view code)
{
    // The room number is stored before the server agrees, because the TakeRoomRespon:OK handler
    // asks about session.room. A code that is not a number leaves the old room in place but is
    // still sent.
    auto& session = GameManager::of(engine());
    if (auto room = parse_decimal(code))
        session.room = *room;
    send_command(command_text(CommandWord::TakeRoom, {code, session.Name}));
}

RoomChoice ClientSript::ChosenRoom()
{
    // A missing object or slider reads as 0, and the cast drops fractions, so 2.9 becomes 2. Only
    // the stake is then translated from a slider position; the others are used as they are.
    auto slider_value = [this](std::string_view name) {
        Node* node = engine().find(name);
        return node && node->slider() ? static_cast<int>(node->slider()->value()) : 0;
    };
    RoomChoice choice;
    choice.stake = stake_of_position(slider_value("SliderCost"));
    choice.seats = slider_value("SliderPlayers");
    choice.transfer = slider_value("1TYPESlid");
    choice.throw_in_all = slider_value("2TYPESlid");
    choice.two_trumps = slider_value("3TYPESlid");
    auto* menu = engine().find_component<MainScriptCalls>("Main Camera");
    choice.deck = menu ? menu->ChosenDeck() : std::string();
    return choice;
}

void ClientSript::CreateRoom()
{
    CreateRoom(ChosenRoom());
}

void ClientSript::CreateRoom(const RoomChoice& choice)
{
    auto& session = GameManager::of(engine());
    // The stake is remembered in the session before sending, so it stays set even if the record
    // cannot be written.
    session.MineHowInRoom = choice.stake;
    modelroom room;
    room.NameRoom = "Комната";
    room.NameGlavnogo = session.Name;
    // The three choices come as slider numbers; any value other than 0 switches its rule on, and
    // together they form one text field.
    room.Type = rule_flags_text(RuleFlags{choice.transfer != 0, choice.throw_in_all != 0, choice.two_trumps != 0});
    room.GoSpeed = speedOrNot;
    room.MaxPLayers = choice.seats;
    room.Stol = std::to_string(choice.stake);
    room.max_in_koloda = choice.deck;
    if (auto status = write_record(m_record_buffer, room); !status) {
        log("game connection: room not sent: ", status.error());
        return;
    }
    send_buffer(m_record_buffer);
}

platform::Routine ClientSript::GetInfoAboutName(std::string scene_label)
{
    // Kept in the member so that rejoin_routine can repeat the request with the same label.
    Scene = std::move(scene_label);
    // The request is built before the wait, so it carries the name held at the moment of the call.
    // It needs its own buffer, since dataWriter may be reused by other commands in the meantime.
    std::vector<std::uint8_t> buffer;
    (void)write_command(buffer, command_text(CommandWord::MyNameInfo, {GameManager::of(engine()).Name}));
    // Set before the wait, so that a reconnect knows the player has signed in or is trying to, and
    // starts rejoin_routine.
    m_profile_asked = true;
    // Waits for the link and for the proof, so the server sees the device proven before it is
    // asked for the profile.
    co_await platform::wait_until([this] { return server != platform::kNoPeer && m_proof_sent; });
    send_buffer(buffer);
    m_profile_sent = true;
}

void ClientSript::send_after_profile(std::string text)
{
    // The command goes straight out if the profile request has already been sent. It also goes
    // straight on when disconnected, where send_buffer logs and drops it; only a live link that is
    // still signing in makes it wait.
    if (m_profile_sent || server == platform::kNoPeer) {
        send_command(text);
        return;
    }
    start_routine(send_when_profile_sent(std::move(text)));
}

platform::Routine ClientSript::send_when_profile_sent(std::string text)
{
    // The text is held by value, since a view could dangle during the wait. The wait looks only at
    // m_profile_sent, so a command caught by a disconnect here goes out after the next sign-in.
    co_await platform::wait_until([this] { return m_profile_sent; });
    send_command(text);
}

platform::Routine ClientSript::ClearAlert()
{
    // Waits for the connection only, not for the device proof or the profile request.
    co_await platform::wait_until([this] { return server != platform::kNoPeer; });
    std::vector<std::uint8_t> buffer;
    (void)write_command(buffer, command_text(CommandWord::ClearAlert, {GameManager::of(engine()).Name}));
    send_buffer(buffer);
}

namespace {
// The room and seat fields that every table command carries, in that order.
struct SeatFields {
    // Reads the session at the time of the call. In room 42 at seat 1 it gives "42" and "1"; while
    // watching, the seat is "-1". The strings are members so that the views passed to command_text
    // stay valid.
    explicit SeatFields(platform::Engine& engine)
        : room(std::to_string(GameManager::of(engine).room)),
          seat(std::to_string(GameManager::of(engine).yourNumver))
    {
    }
    std::string room, seat;
};
} // namespace

void ClientSript::AboutStol(int code) { send_command(command_text(CommandWord::AboutMyroomPLs, {std::to_string(code)})); }

void ClientSript::Send_ServerKart(int card, std::string_view flag)
{
    // The card comes before room and seat here and in Perervod_Carts and AnimKinut, while
    // AnimationVzyat starts with the room. The server reads fields by position, so their order
    // must not change.
    SeatFields at(engine());
    send_command(command_text(CommandWord::AddKartInRoom, {std::to_string(card), at.room, at.seat, flag}));
}

void ClientSript::Perervod_Carts(int card)
{
    SeatFields at(engine());
    send_command(command_text(CommandWord::PerevodKart, {std::to_string(card), at.room, at.seat}));
}

void ClientSript::BitCarts(std::string_view defence)
{
    SeatFields at(engine());
    send_command(command_text(CommandWord::BitoCarts, {defence, at.room, at.seat}));
}

void ClientSript::ReadyOrNot(bool ready)
{
    SeatFields at(engine());
    send_command(command_text(CommandWord::IAmReady, {ready ? "true" : "false", at.room, at.seat}));
}

void ClientSript::send_seat_command(CommandWord word)
{
    SeatFields at(engine());
    send_command(command_text(word, {at.room, at.seat}));
}

void ClientSript::BitoCle() { send_seat_command(CommandWord::IAmBito); }

void ClientSript::TakeCartsMB() { send_seat_command(CommandWord::TakeMB); }

void ClientSript::TakeCarts() { send_seat_command(CommandWord::TakeCarts); }

void ClientSript::AnimationVzyat(std::string_view animation)
{
    SeatFields at(engine());
    send_command(command_text(CommandWord::AnimationVzyat, {at.room, at.seat, animation}));
}

void ClientSript::AnimKinut(std::string_view animation, int card)
{
    SeatFields at(engine());
    send_command(command_text(CommandWord::AnimKinut, {std::to_string(card), at.room, at.seat, animation}));
}

void ClientSript::LivedRoom() { send_command(command_text(CommandWord::ILivedFormStol, {})); }

void ClientSript::IAmBack() { send_seat_command(CommandWord::IAmBack); }

void ClientSript::WatchRoom(int code)
{
    send_command(command_text(CommandWord::WatchRoom, {std::to_string(code), GameManager::of(engine()).Name}));
}

void ClientSript::StopWatching() { send_command(command_text(CommandWord::StopWatching, {})); }
void ClientSript::Leaders(int board)
{
    send_command(command_text(CommandWord::Leaders, {std::to_string(board), GameManager::of(engine()).Name}));
}

void ClientSript::PlayerStats(std::string_view name)
{
    // A nickname holds no ':' (registration refuses it), so it travels as one field.
    if (name.find(':') == std::string_view::npos && !name.empty())
        send_command(command_text(CommandWord::PlayerStats, {name}));
}

void ClientSript::QuickPhrase(int number)
{
    const auto& session = GameManager::of(engine());
    send_command(command_text(CommandWord::QuickPhrase,
                              {std::to_string(number), std::to_string(session.room), std::to_string(session.yourNumver)}));
}

void ClientSript::Invite(std::string_view name, std::string_view code)
{
    send_command(command_text(CommandWord::InviteToStol, {name, code, GameManager::of(engine()).Name}));
}

void ClientSript::AddToFriend(std::string_view name)
{
    // Refused silently: a name with ':' would push the player's own name out of its place in the
    // command.
    if (holds_colon(name))
        return;
    send_command(command_text(CommandWord::AddToFriend, {name, GameManager::of(engine()).Name}));
}

void ClientSript::SearchFriend(std::string_view text)
{
    if (holds_colon(text))
        return;
    send_command(command_text(CommandWord::SerchFriend, {text}));
}

// The pair is the view's own "own name:friend" text and goes out as the command's two fields.
void ClientSript::DeleteFriend(std::string_view pair) { send_command(command_text(CommandWord::DeleteFriend, {pair})); }

void ClientSript::SerAcces(std::string_view kind, std::string_view item)
{
    send_command(command_text(CommandWord::SetAccesss, {kind, item, GameManager::of(engine()).Name}));
}

void ClientSript::BuyWhat(std::string_view item)
{
    send_command(command_text(CommandWord::IBuyWhat, {item, GameManager::of(engine()).Name}));
}

void ClientSript::LookReklama(std::string_view reward)
{
    // Here the player's name comes before the reward, whereas BuyWhat and SerAcces put it last.
    send_command(command_text(CommandWord::ILookedReklama, {GameManager::of(engine()).Name, reward}));
}

void ClientSript::TransferCode() { send_command(command_text(CommandWord::TransferCode, {})); }

void ClientSript::AchivmentSuccses(int number)
{
    // Goes through send_after_profile, so an achievement earned while signing in is held until the
    // profile request is out.
    send_after_profile(command_text(CommandWord::AchivmentSuccses, {std::to_string(number), GameManager::of(engine()).Name}));
}

void ClientSript::IncrementAchivmentSuccses(int step, int number)
{
    send_after_profile(command_text(CommandWord::IncrementAchivmentSuccses,
                                    {std::to_string(step), std::to_string(number), GameManager::of(engine()).Name}));
}

// ---- Typed records ---------------------------------------------------------------------------------

void ClientSript::on_roomlist(roomlist& record)
{
    // Outside the scene that holds this list, the record is dropped. The rooms are stored first,
    // because the refresh that follows works on them.
    auto* rooms = engine().find_component<ListOfRoomsCalls>("SrollRooms");
    if (!rooms)
        return;
    rooms->set_rooms(parse_room_lines(record.arrrooms, RoomLineForm::Long));
    rooms->AsynsRooms();
}

void ClientSript::on_allrooms(allrooms& record)
{
    auto* rooms = engine().find_component<ListOfRoomsCalls>("SrollRooms");
    if (!rooms)
        return;
    // The same text is parsed twice, once for the rooms and once for their statuses; both must be
    // set before the refresh.
    rooms->set_allrooms(parse_room_lines(record.alrom, RoomLineForm::Short));
    rooms->set_statuses(parse_room_statuses(record.alrom));
    rooms->SynsRooms();
}

void ClientSript::on_modelroom(modelroom& record)
{
    // The label is looked up on first use and kept; when the handle is empty it is searched for
    // again, and with no such object the state text is not shown.
    if (!textInfo)
        textInfo = engine().find("WhatNow");
    if (Node* text = textInfo.get())
        text->add_text().text = record.state;
}

void ClientSript::on_tables(Tables& record)
{
    // Keeps the address of the record, not a copy, so the record has to outlive this handler.
    MineTable = &record;
    if (auto* room = engine().find_component<RoomPlayCalls>("Main Camera Room"))
        room->SynsStol(record);
}

void ClientSript::on_player(Player& record)
{
    auto& session = GameManager::of(engine());
    // A copy is kept in the session in every scene, and the payload flag is set before the early
    // return, so after_payload notices the profile wherever the player is.
    session.last_profile = record;
    m_profile_in_payload = true;
    if (session.Scene == "main") {
        if (auto* menu = engine().find_component<MainScriptCalls>("Main Camera")) {
            menu->ApllyOtvet(record);
            // Cleared only in the stored copy and only once the menu has taken the record. Without
            // a menu the alert stays in last_profile.
            session.last_profile->Alert.clear();  // shown
        }
        return;
    }
    if (auto* room = engine().find_component<RoomPlayCalls>("Main Camera Room"))
        room->ApllyOtvet(record);
}

// ---- Notifications ---------------------------------------------------------------------------------

void ClientSript::dispatch_notification(std::string_view text)
{
    platform::Engine& e = engine();
    auto& session = GameManager::of(e);
    auto contains = [text](std::string_view pattern) { return text.find(pattern) != std::string_view::npos; };
    // Gives one field as a view into text, or nothing if there are too few: for "SomeTakeCarts:2",
    // index 1 is "2" and index 2 is empty. Callers must copy what a routine will use later.
    auto field = [text](char separator, std::size_t index) -> std::optional<std::string_view> {
        auto fields = split_fields(text, separator);
        if (index >= fields.size())
            return std::nullopt;
        return fields[index];
    };
    auto number = [&](std::size_t index) -> std::optional<int> {
        auto f = field(':', index);
        return f ? parse_decimal(*f) : std::nullopt;
    };
    auto table = [&e] { return e.find_component<RoomPlayCalls>("Main Camera Room"); };
    // The table sees each notification before the branches below, including those that return
    // early.
    if (auto* room = table())
        room->table_notice(text);

    // The device proof's exchange comes first, before any notification the Parts' order tests.
    if (auto nonce = nonce_of(text)) {
        prove_device(*nonce);
        return;
    }
    if (auto answer = parse_proof_answer(text)) {
        if (*answer != ProofAnswer::Ok) {
            // Leaving SigningIn also stops rejoin_routine, which would otherwise repeat the
            // profile request every 3 s.
            log("game connection: the server did not accept this device's key (", text, ")");
            // Nothing will seat this device again (the account moved to another one).
            if (m_rejoin == Rejoin::SigningIn)
                m_rejoin = m_lost_at >= 0 ? Rejoin::SeatLost : Rejoin::None;
        }
        return;
    }
    if (text.starts_with(kLeadersNotice) || text.starts_with(kPlayerStatsNotice)) {
        auto* host = e.find_component<LeadersCalls>(kLeadersHost);
        // The menu's host is tried first, then the table's camera. The text is parsed as a board
        // and, failing that, as player figures; with no host it is dropped.
        if (!host)
            host = e.find_component<LeadersCalls>("Main Camera Room");
        if (auto board = parse_leaders_notice(text); board && host)
            host->leaders(*board);
        else if (auto figures = parse_player_stats_notice(text); figures && host)
            host->player_figures(*figures);
        return;
    }
    if (text.starts_with(kGameOfferNotice))
        return; // the table read it above
    if (text.starts_with(kSpectatorsNotice)) {
        // The count is what follows the prefix; a text that is not a number, or a negative one, is
        // ignored.
        auto count = parse_decimal(text.substr(kSpectatorsNotice.size()));
        if (auto* chat = e.find_component<TableChatCalls>("Main Camera Room"); chat && count && *count >= 0)
            chat->spectators(*count);
        return;
    }
    if (text.starts_with(kWatchingNotice)) {
        // The server lets this connection watch that table: from the menu, into the table scene,
        // which asks for the table's view again once it is there. At the table it is that view.
        auto code = parse_decimal(text.substr(kWatchingNotice.size()));
        if (!code || *code <= 0)
            return;
        session.spectating = true;
        session.room = *code;
        // Seat -1 stands for no seat. No seat numbered from 0 equals it, so a spectator is shown
        // every player's take, including those a seated player would skip as their own.
        session.yourNumver = -1;
        session.ingame = false;
        if (m_rejoin == Rejoin::Rewatching) {
            log("game connection: watching table ", *code, " again");
            m_rejoin = Rejoin::None;
            m_lost_at = -1;
        }
        if (session.Scene == "main")
            if (auto* menu = e.find_component<MainScriptCalls>("Main Camera")) {
                // Only in the menu: the overlay covers the change of scene, and the friends list
                // is saved in the session, which outlives the menu.
                menu->ShowLoadingOverlay();
                session.Friends = menu->LatestFriends();
            }
        return;
    }
    if (auto phrase = parse_quick_phrase_notice(text)) {
        if (auto* chat = e.find_component<TableChatCalls>("Main Camera Room"))
            chat->quick_phrase(phrase->seat, phrase->number);
        return;
    }
    if (text.starts_with(kTransferCodePrefix)) {
        if (auto* menu = e.find_component<MainScriptCalls>("Main Camera"))
            menu->ShowTransferCode(text.substr(kTransferCodePrefix.size()));
        return;
    }

    // The first pattern the text contains wins; the order is part of the protocol.
    if (contains("TakeRoomRespon:OK")) {
        session.ingame = true;
        session.spectating = false;  // the server ended the watching when it gave the seat
        // The table scene is still loaded, so only the state is asked for. The early return keeps
        // the code below from treating this answer as an unexpected one and starting SomeWrong.
        if (m_rejoin == Rejoin::TakingSeat && at_table(session)) {
            // The table never went away: it asks for its state, and the next snapshot lays it.
            m_rejoin = Rejoin::Seated;
            m_lost_at = -1;
            log("game connection: seated back at table ", session.room);
            AboutStol(session.room);
            return;
        }
        // The seat was granted away from the table, so the rejoin ends here and the ordinary way
        // in from the menu follows.
        if (m_rejoin == Rejoin::TakingSeat)
            m_rejoin = Rejoin::None;
        if (session.Scene == "main") {
            if (auto* menu = e.find_component<MainScriptCalls>("Main Camera")) {
                menu->ShowLoadingOverlay();
                session.Friends = menu->LatestFriends();
            }
        } else if (auto* room = table()) {
            start_on(room, room->SomeWrong(1));
        }
    } else if (contains("YourNumberInRoom")) {
        if (auto seat = number(1))
            session.yourNumver = *seat;
    } else if (contains("GoToCreatedRoom")) {
        auto code = field(':', 1);
        if (code && parse_decimal(*code)) {
            // Tells after_payload that the server kept a room for this player. The answer to
            // GoPlayRoom can only come in a later payload, by which time the state is TakingSeat.
            m_room_in_payload = true;
            GoPlayRoom(*code);
        }
    } else if (contains("SomeTakeCarts")) {
        auto seat = number(1);
        auto* room = table();
        if (!seat || !room)
            return;
        // The table is told of each take, but the SomeTakeCarts routine runs only for others. With
        // own seat 2, "SomeTakeCarts:2" skips it and "SomeTakeCarts:0" starts it.
        room->take_announced(*seat);
        if (*seat != session.yourNumver)
            start_on(room, room->SomeTakeCarts(*seat));
        start_on(room, room->Info("ВЗЯЛ"));
    } else if (contains("CartsBito")) {
        if (auto* room = table()) {
            room->BitoCart();
            start_on(room, room->Info("БИТО"));
        }
    } else if (contains("GiveCartsFor")) {
        auto pieces = field(':', 1);
        auto* room = table();
        if (!pieces || !room)
            return;
        // The pieces are split at '-' and copied into strings, so "GiveCartsFor:a-b-c" hands three
        // entries to the table.
        std::vector<std::string> what;
        for (std::string_view piece : split_fields(*pieces, '-'))
            what.emplace_back(piece);
        room->VudachaCarts(what);
    } else if (contains("AnimationVzyat")) {
        auto seat = number(1);
        auto animation = field(':', 2);
        auto* room = table();
        if (!seat || !animation || !room)
            return;
        room->take_announced(*seat);
        if (*seat != session.yourNumver)
            start_on(room, room->SomeTakeCarts(*seat));
        start_on(room, room->Info("ВЗЯЛ"));
        start_on(room, room->PicachuAnimationsTake(*seat, std::string(*animation)));
    } else if (contains("KinulCarts")) {
        auto seat = number(1);
        auto card = number(2);
        auto target = field(':', 3);
        // A throw by this player's own seat is not passed on; only those of other seats reach
        // WhoKinulCarts.
        if (!seat || !card || !target || *seat == session.yourNumver)
            return;
        if (auto* room = table())
            room->WhoKinulCarts(*seat, *card, std::string(*target));
    } else if (contains("AnimKinut")) {
        auto seat = number(1);
        auto card = number(2);
        auto animation = field(':', 3);
        auto* room = table();
        if (seat && card && animation && room)
            start_on(room, room->AnimationKinut(*seat, *card, std::string(*animation)));
    } else if (contains("INFO_FREIND")) {
        // Split at '|' because JSON is full of ':' and would be cut after its first key. For the
        // same reason AboutYourStolLst uses '!'.
        auto json = field('|', 1);
        if (json && session.Scene == "main")
            if (auto* menu = e.find_component<MainScriptCalls>("Main Camera"))
                menu->SynsFriend(std::string(*json));
    } else if (contains("INFO_ABOUTSTOLPLAYRES")) {
        auto json = field('|', 1);
        if (auto* room = table(); json && room)
            room->SynsListPlayers(std::string(*json));
    } else if (contains("AboutYourStolLst")) {
        auto json = field('!', 1);
        auto* room = table();
        if (!json || !room)
            return;
        // A text that is not a TablesV2 is refused, with its own log line, by the parser.
        if (auto design = parse_tables_v2(*json))
            room->DesignStol(*design);
    } else if (contains("Achivment")) {
        auto which = field(':', 1);
        auto* reporter = e.find_service<AchievementReporter>();
        // Only the exact texts "5" and "7" are reported; other numbers are ignored, as is the
        // notice when no reporter service exists.
        if (which && reporter && (*which == "5" || *which == "7"))
            reporter->report(*which == "5" ? 5 : 7);
    } else if (contains("InfoAboutStolik")) {
        auto seated = field(':', 1);
        auto seats = field(':', 2);
        if (seated && seats && to_lower_ascii(session.Scene) == "room")
            if (auto* room = table())
                room->setTextKolvoPl(std::string(*seated), std::string(*seats));
    } else if (contains("SerchFriend")) {
        auto answer = field(':', 1);
        auto* friends = e.find_component<FriendsListCalls>("Firiends");
        if (answer && friends)
            start_on(friends, friends->whatWant(2, std::string(*answer)));
    } else if (contains("BotPlaysFor")) {
        auto seat = number(1);
        auto state = field(':', 2);
        // Applies only to the player's own seat and only to the exact words: at seat 2,
        // "BotPlaysFor:2:on" gives true and "BotPlaysFor:2:off" gives false, while a notice for
        // seat 1 changes nothing.
        if (seat && state && *seat == session.yourNumver && (*state == "on" || *state == "off"))
            if (auto* room = table())
                room->bot_plays(*state == "on");
    } else if (contains("ReadyWait")) {
        // Zero seconds is passed on as a valid deadline; negative or unreadable values are
        // dropped.
        if (auto seconds = number(1); seconds && *seconds >= 0)
            if (auto* room = table())
                room->ready_deadline(*seconds);
    } else if (contains("GoAwatPls!!")) {
        if (auto* room = table())
            room->GoAway();
    }
}

} // namespace durak::core
