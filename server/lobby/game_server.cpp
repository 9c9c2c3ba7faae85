/*
 * Runs the game side of the server: it signs players in, serves their lobby, shop, friend and
 * table commands, and sends them what changed. A message passes the rate check, the reader and the
 * parser; apart from sign-in and device commands, its sender must then be signed in, and fields
 * naming the sender's own player, room or seat must match. m_connections and m_peer_of_account
 * hold the same bindings from two sides, so they change together at sign-in and disconnect. Leaves
 * asked for by tables are queued and done in after_tables(), while room lists wait for
 * after_poll().
 */
#include "server/lobby/game_server.h"

#include "core/commands.h"
#include "core/json_records.h"
#include "core/text_fields.h"
#include "platform/log.h"
#include "server/app/metrics.h"
#include "server/store/catalogue.h"
#include "server/net/replies.h"
#include "server/net/server_endpoint.h"
#include "server/game/table_texts.h"

#include <algorithm>
#include <random>

namespace durak::server {

namespace {

// The ':'-joined list of one kind in a `WhatBotToJson` text.
std::string_view owned_list(const core::WhatBotToJson& owned, ItemKind kind)
{
    // The view borrows from the parsed record, so the caller keeps that record in a local while it
    // searches. A kind outside these four gives an empty list, in which no item is found.
    switch (kind) {
    case ItemKind::Koloda: return owned.Kolods;
    case ItemKind::Avatar: return owned.Avatars;
    case ItemKind::Ramka: return owned.Ramki;
    case ItemKind::Stol: return owned.Stols;
    }
    return {};
}

bool owns(const PlayerProfile& profile, const CatalogueItem& item)
{
    // A profile whose list cannot be parsed counts as owning nothing.
    auto owned = core::parse_what_bot(profile.WhatBot);
    if (!owned)
        return false;
    // Ids are compared whole, piece by piece. In a list "12:15" the id "1" is not found, which a
    // plain substring search would get wrong.
    const auto ids = core::split_fields(owned_list(*owned, item.kind), ':');
    return std::find(ids.begin(), ids.end(), item.id) != ids.end();
}

// Whether a ':'-joined list of display names holds a nickname, compared in any letter case.
bool lists_name(std::string_view names, std::string_view key)
{
    // Empty pieces, such as the one in the middle of "a::b", are skipped before a key is made of
    // them. The caller passes a key that nickname_key() already made, so both sides are in the
    // same form.
    for (std::string_view name : core::split_fields(names, ':'))
        if (!name.empty() && nickname_key(name) == key)
            return true;
    return false;
}

} // namespace

// The initialisers read m_options and not the parameter, which has been moved from by then. An
// endpoint factory in the options takes the place of the usual endpoint, and the WebSocket port is
// then not passed on.
GameServer::GameServer(AccountStore& store, Clock& clock, GameServerOptions options)
    : m_store(store), m_clock(clock), m_options(std::move(options)), m_lobby(store),
      m_endpoint(m_options.endpoint ? m_options.endpoint(*this, endpoint_options(m_options.transport))
                                    : make_server_endpoint(*this, endpoint_options(m_options.transport),
                                                           m_options.websocket, kGamePath)),
      m_coin_videos(m_options.coin_videos)
{
    // Zero asks for a random seed and any other value is kept as given. One draw fills the upper
    // 32 bits and the second the lower 32, since random_device yields an unsigned int at a time.
    if (m_options.table.seed == 0) {
        std::random_device device;
        m_options.table.seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
}

GameServer::~GameServer()
{
    shutdown();
}

// --- Lifecycle ------------------------------------------------------------------------------------

platform::Status GameServer::start(const ListenAddress& address)
{
    // Stakes are returned before the endpoint listens, so no game of this run can have a stake
    // among them. If that fails the server does not start at all.
    if (auto refunded = m_store.refund_held_stakes(); !refunded)
        return platform::Error{"cannot return the stakes of the last run: " + refunded.error()};
    return m_endpoint->start_server(endpoint_settings(address, m_options.transport, m_options.transport.game_max_peers));
}

void GameServer::shutdown()
{
    // One last try for the results that wait; what the database still refuses stays held, and the
    // next start returns it.
    retry_results(MonotonicTime::max());
    // The lobby closes before the endpoint and the connection maps go, so whatever it still calls
    // on this server finds them in place. The change flag is then taken and dropped, because
    // nobody is left to send room lists to.
    m_lobby.shutdown();
    (void)m_lobby.take_changed();
    m_endpoint->stop();
    m_connections.clear();
    m_peer_of_account.clear();
}

std::uint16_t GameServer::local_port() const
{
    return m_endpoint->local_port();
}

void GameServer::poll_wait(std::chrono::milliseconds timeout)
{
    m_endpoint->poll_wait(timeout);
    after_poll();
}

void GameServer::serve()
{
    // The same turn as poll_wait(), but without a timeout. after_poll() has to follow in both, or
    // table timers, waiting results and room lists would stand still.
    m_endpoint->serve();
    after_poll();
}

void GameServer::after_poll()
{
    m_peer_log.report(m_clock.monotonic_now());
    // The order matters from here: a tick can make tables send players away, after_tables()
    // carries that out, and the lists are looked at last, so one broadcast covers all of it.
    m_lobby.tick(m_clock.monotonic_now());
    after_tables();
    retry_results(m_clock.monotonic_now());
    // Once per turn, however many rooms changed in it: a crowd leaving at once (a game broken
    // off takes its table's people back to the lobby) would otherwise send the lists to every
    // lobby connection once per leave.
    if (m_lobby.take_changed()) {
        end_watching_closed_tables();
        broadcast_room_lists();
    }
    // Friends and invitations that another server sharing the database gave a player connected
    // here; the lookup is cheap when nothing came.
    for (AccountId account : m_store.take_remote_changes())
        send_friends_and_profile(account);
}

void GameServer::after_tables()
{
    // A leave may make a table ask for more (a game broken off takes everybody away).
    while (!m_sent_away.empty()) {
        // The entry is copied and removed before leave() runs, since leave() may add to the same
        // queue. The loop goes on until the queue is empty, so those additions are served in the
        // same call.
        const auto [peer, farewell] = m_sent_away.front();
        m_sent_away.erase(m_sent_away.begin());
        // The player may have left or lost the connection since being queued; there is then no
        // seat to give up and no notice to send.
        if (!m_lobby.room_of(peer))
            continue;
        // The notice goes out before the seat is given up, so the client hears why before the
        // effects of leaving reach it.
        if (farewell == Farewell::GoAwayNotice)
            send_notice(peer, kGoAwayNotice);
        m_lobby.leave(peer);
    }
}

void GameServer::retry_results(MonotonicTime now)
{
    if (m_pending_results.empty())
        return;
    // The retry names the accounts whose players should see a new profile. Those not connected
    // here are passed over, as sign-in reads the profile from the store anyway.
    for (AccountId account : m_pending_results.retry(m_store, now))
        if (const auto peer = m_peer_of_account.find(account); peer != m_peer_of_account.end())
            send_profile(peer->second, account);
}

SessionState GameServer::session_state(std::string_view nickname) const
{
    // An unknown nickname, a failed lookup and an account without a connection here all give None.
    auto account = m_store.find_account(nickname);
    if (!account || !*account)
        return SessionState::None;
    auto bound = m_peer_of_account.find(**account);
    if (bound == m_peer_of_account.end())
        return SessionState::None;
    auto silence = m_endpoint->peer_silence(bound->second);
    // The limit itself already counts as silent: at a limit of 5000 ms, 4999 is Live and 5000 is
    // Silent. A silence that cannot be measured counts as Live. take_over() uses the same test, so
    // both agree on which connections may be replaced.
    return silence && *silence >= m_options.takeover_silence ? SessionState::Silent : SessionState::Live;
}

// --- Transport events -----------------------------------------------------------------------------

void GameServer::on_peer_connected(platform::PeerId peer)
{
    m_connections.try_emplace(peer, m_options.max_commands_per_second);
}

void GameServer::on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason)
{
    // Callers that disconnect a peer themselves also call this method directly. If the endpoint
    // reports the same disconnect as well, the second call ends here.
    auto found = m_connections.find(peer);
    if (found == m_connections.end())
        return;
    stop_watching(peer);
    // A connection that never signed in has no entry in the account map, so there is nothing to
    // unbind.
    if (found->second.identity)
        m_peer_of_account.erase(found->second.identity->account);
    m_connections.erase(found);
    const MonotonicTime now = m_clock.monotonic_now();
    // Both maps have forgotten the peer by now, so nothing sent by account during the drop can go
    // to the dead connection. The second time is when a seat kept for rejoining runs out: dropped
    // at 100 s with a grace of 60 s, it is held until 160 s.
    m_lobby.drop(peer, now, now + m_options.rejoin_grace);
    after_tables();
}

void GameServer::on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload)
{
    auto found = m_connections.find(peer);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    // The message is counted before it is read, so unreadable ones count as well.
    if (!connection.rate.admit(m_clock.monotonic_now())) {
        m_peer_log.line(*m_endpoint, peer, "rate", m_clock.monotonic_now(), who(peer), " sent more than ",
                        m_options.max_commands_per_second, " messages within a second; disconnected");
        m_endpoint->disconnect(peer);
        on_peer_disconnected(peer, platform::DisconnectReason::DisconnectCalled);
        return;
    }

    auto message = read_message(payload, RoomRecords::Accepted);
    if (!message) {
        refuse(peer, message.error());
        return;
    }
    if (const auto* text = std::get_if<std::string_view>(&*message))
        serve_command(peer, connection, *text);
    else
        serve_room_record(peer, connection, std::get<core::modelroom>(*message));
    // Tables may have queued leaves while the message was served. They are carried out after the
    // handler has returned, so it never has its room taken away while still using it.
    after_tables();
}

// --- Dispatch -------------------------------------------------------------------------------------

void GameServer::serve_command(platform::PeerId peer, Connection& connection, std::string_view text)
{
    auto parsed = parse_command(text, game_commands());
    if (!parsed) {
        refuse(peer, parsed.error());
        return;
    }
    const ParsedCommand& command = *parsed;
    // These three are served before the identity check, because they are what a connection uses to
    // get an identity. Everything after this switch may rely on connection.identity being set.
    switch (command.id()) {
    case CommandWord::MyNameInfo: my_name_info(peer, connection, command.field(0)); return;
    case CommandWord::DeviceNonce: device_nonce(peer, connection); return;
    case CommandWord::DeviceProof: device_proof(peer, connection, command); return;
    default: break;
    }
    if (!connection.identity) {
        refuse(peer, "\"" + std::string(command.form->word) + "\" before \"MyNameInfo:\"");
        return;
    }
    // Checked once here for every command, so the handlers below can take the sender's own name,
    // room and seat in a message as true.
    if (auto own = check_identity(peer, connection, command); !own) {
        refuse(peer, own.error());
        return;
    }
    // Table commands go to the game at the sender's table as a whole; this server does not read
    // their fields beyond the check above.
    if (command.form->table) {
        table_command(peer, command);
        return;
    }

    // Copied: a handler may send, and nothing may hold into the connection map meanwhile.
    const Identity me = *connection.identity;
    switch (command.id()) {
    case CommandWord::TakeRoom: take_room(peer, me, command.number(0)); break;
    case CommandWord::SetAccesss: set_access(peer, me, command.field(0), command.field(1)); break;
    case CommandWord::IBuyWhat: buy(peer, me, command.field(0)); break;
    case CommandWord::ILookedReklama: video(peer, me, command.field(1)); break;
    case CommandWord::SerchFriend: search_friend(peer, me, command.field(0)); break;
    case CommandWord::AddToFriend: add_friend(peer, me, command.field(0)); break;
    case CommandWord::DeleteFriend: delete_friend(peer, me, command.field(1)); break;
    case CommandWord::InviteToStol: invite(peer, me, command.field(0), command.number(1)); break;
    case CommandWord::ClearAlert: clear_alert(peer, me); break;
    case CommandWord::AchivmentSuccses: achievement(peer, me, command.number(0), 0); break;
    // The fields come in the opposite order to the parameters: the step is field 0 and the
    // achievement number is field 1. The plain command above passes step 0.
    case CommandWord::IncrementAchivmentSuccses: achievement(peer, me, command.number(1), command.number(0)); break;
    case CommandWord::TransferCode: transfer_code(peer, me); break;
    case CommandWord::Leaders: leaders(peer, me, command.number(0)); break;
    case CommandWord::PlayerStats: player_stats(peer, command.field(0)); break;
    case CommandWord::WatchRoom: watch_room(peer, me, command.number(0)); break;
    case CommandWord::StopWatching: stop_watching(peer); break;
    default: break; // MyNameInfo and the table commands are served above
    }
}

platform::Status GameServer::check_identity(platform::PeerId peer, const Connection& connection,
                                            const ParsedCommand& command)
{
    const Identity& me = *connection.identity;
    const std::string word = "\"" + std::string(command.form->word) + "\"";
    // May be null for a player who sits nowhere. Such a player fails any OwnRoom or OwnSeat field,
    // but can still send commands that have neither.
    Room* room = m_lobby.room_of(peer);
    for (std::size_t i = 0; i < command.form->field_count; ++i) {
        switch (command.form->fields[i]) {
        case FieldKind::OwnName:
            // Keys are compared and not the text, so the client may write its own name in another
            // letter case.
            if (nickname_key(command.field(i)) != me.key)
                return platform::Error{word + " names the player \"" + log_text(command.field(i)) +
                                       "\", not the connection's own"};
            break;
        case FieldKind::OwnRoom:
            if (!room || room->code() != command.number(i))
                return platform::Error{word + " names room " + std::to_string(command.number(i)) +
                                       ", where the connection does not sit"};
            break;
        case FieldKind::OwnSeat:
            // seat_of() may be empty, and an empty optional equals no number, so a peer without a
            // seat is refused here too.
            if (!room || room->seat_of(peer) != command.number(i))
                return platform::Error{word + " names seat " + std::to_string(command.number(i)) +
                                       ", not the connection's own"};
            break;
        case FieldKind::Text:
        case FieldKind::Number: break;
        }
    }
    return platform::ok_status();
}

void GameServer::serve_room_record(platform::PeerId peer, Connection& connection, const core::modelroom& record)
{
    if (!connection.identity) {
        refuse(peer, "a modelroom record before \"MyNameInfo:\"");
        return;
    }
    const Identity me = *connection.identity;
    // The record carries the creator's name as the client wrote it. The seat below is made from
    // the stored identity, so the name in the record is only checked.
    if (nickname_key(record.NameGlavnogo) != me.key) {
        refuse(peer, "a modelroom record names the creator \"" + log_text(record.NameGlavnogo) +
                         "\", not the connection's own player");
        return;
    }
    if (refused_for_drain(peer, me, "a new room"))
        return;
    // A client can go home from a table's results screen without a word; a player who creates a
    // room leaves the old one then, once the new one is sure.
    auto created = m_lobby.move_to_new_room(Seat{peer, me.account, me.name, false}, record);
    if (const auto* refusal = std::get_if<RoomRefusal>(&created)) {
        refuse(peer, "room not created: " + std::string(refusal_reason(*refusal)));
        send_profile(peer, me.account, refusal_alert(*refusal));
        return;
    }
    const int code = std::get<int>(created);
    // The room was created just above, so the lookup cannot come back empty.
    Room& room = *m_lobby.find_room(code);
    TableHost& host = *this;
    room.set_game(std::make_unique<TableSession>(room, host, m_options.table));
    // The room had no game when the lobby made it, so its timing has to be worked out again now
    // that it has one.
    m_lobby.reschedule(code);
    send_notice(peer, std::string(kCreatedPrefix) + std::to_string(code));
}

// --- Commands -------------------------------------------------------------------------------------

void GameServer::my_name_info(platform::PeerId peer, Connection& connection, std::string_view name)
{
    std::optional<PlayerProfile> signed_in;
    // A client may send its own name again later. It then skips the sign-in and gets a fresh copy
    // of everything, with the profile read anew because signed_in stays empty.
    if (connection.identity) {
        if (nickname_key(name) != connection.identity->key) {
            refuse(peer, "\"MyNameInfo\" names \"" + log_text(name) + "\" on a connection bound to another player");
            return;
        }
    } else {
        auto account = m_store.find_account(name);
        if (!account || !*account) {
            refuse(peer, "\"MyNameInfo\" names \"" + log_text(name) + "\", who has no account");
            return;
        }
        // Without a proof a player can sign in only where device keys are not required, and can
        // never replace another connection, which the test further down allows to proven devices
        // alone.
        const bool proven = connection.device.proves(**account);
        if (!proven && m_options.device_keys == DeviceKeys::Required) {
            refuse(peer, "\"MyNameInfo\" names \"" + log_text(name) + "\" without a proof of that account's device key");
            return;
        }
        // A takeover runs the full disconnect for the old peer, which removes its account entry,
        // so the account is free when it is bound again below.
        if (m_peer_of_account.contains(**account) && !(proven && take_over(peer, **account))) {
            refuse(peer, "\"MyNameInfo\" names \"" + log_text(name) + "\", who is bound to another live connection");
            return;
        }
        auto profile = m_store.load_profile(**account);
        if (!profile)
            return; // the store logged why
        // The entry server stores the nickname as the client registered it, lower-cased; this is
        // the form the player typed, which the table and the friends lists show.
        if (profile->Name != name && m_store.set_display_name(**account, name))
            profile->Name = std::string(name);
        // The identity and the account map are set together. The key is made from the name as it
        // now stands in the profile, and later checks of the player's own name compare with it.
        connection.identity = Identity{**account, *nickname_key(profile->Name), profile->Name};
        m_peer_of_account[**account] = peer;
        platform::log("game server: ", who(peer), " signed in");
        // What the store holds now, so the reply need not read it again.
        signed_in = std::move(*profile);
    }

    const AccountId account = connection.identity->account;
    std::vector<std::uint8_t> payload;
    if (signed_in ? !core::append_record(payload, player_record(*signed_in))
                  : !append_profile(payload, account, std::nullopt))
        return;
    // Profile, lists, friends and a possible rejoin notice travel in one payload in this order. A
    // friends list that cannot be built is left out and the rest is still sent.
    append_room_lists(payload);
    append_friends(payload, account);
    // Back after a lost connection: the seat is its own again. The client learns the room's code
    // as after creating a room and takes its seat the ordinary way ("TakeRoom:", which gives the
    // seat it holds), and the table's snapshot it then asks for shows its hand.
    if (auto back = m_lobby.rejoin(account, peer)) {
        platform::log("game server: ", who(peer), " is seated back at table ", back->first, ", seat ", back->second);
        (void)append_notice(payload, std::string(kCreatedPrefix) + std::to_string(back->first));
    }
    send(peer, payload);
}

void GameServer::device_nonce(platform::PeerId peer, Connection& connection)
{
    auto nonce = connection.device.issue_nonce();
    if (!nonce) {
        platform::log("game server: ", who(peer), ": no nonce: ", nonce.error());
        return;
    }
    send_notice(peer, *nonce);
}

void GameServer::device_proof(platform::PeerId peer, Connection& connection, const ParsedCommand& command)
{
    std::string why;
    const core::ProofAnswer answer = connection.device.check(m_store, core::DeviceRole::Game, command.field(0),
                                                             command.field(1), command.field(2), why);
    // On the game server a proof is for an account that exists; a new name registers at the entry.
    if (answer == core::ProofAnswer::New)
        why = "no account has that nickname";
    if (answer != core::ProofAnswer::Ok)
        refuse(peer, "the device proof for \"" + log_text(command.field(0)) + "\": " + why);
    send_notice(peer, core::proof_answer_text(answer == core::ProofAnswer::New ? core::ProofAnswer::Bad : answer));
}

void GameServer::sign_out(AccountId account)
{
    auto bound = m_peer_of_account.find(account);
    if (bound == m_peer_of_account.end())
        return;
    // Copied out because on_peer_disconnected() erases the map entry that `bound` points to. The
    // log line comes first, while who() can still add the player's name.
    const platform::PeerId peer = bound->second;
    platform::log("game server: ", who(peer), " is closed: its account moved to another device");
    m_endpoint->disconnect(peer);
    on_peer_disconnected(peer, platform::DisconnectReason::DisconnectCalled);
}

bool GameServer::take_over(platform::PeerId peer, AccountId account)
{
    // at() throws for an unbound account, so the caller has to check contains() first, as
    // my_name_info() does.
    const platform::PeerId old = m_peer_of_account.at(account);
    const auto silence = m_endpoint->peer_silence(old);
    // A silence that cannot be measured is treated like a live link, so the old connection stays.
    if (!silence || *silence < m_options.takeover_silence)
        return false;
    platform::log("game server: ", who(peer), " takes the account over from ", who(old), ", silent for ",
                  silence->count(), " ms");
    m_endpoint->disconnect(old);
    // As if the old link had dropped: a seat at a running game is kept for the account, which the
    // new connection takes back below.
    on_peer_disconnected(old, platform::DisconnectReason::DisconnectCalled);
    return true;
}

void GameServer::transfer_code(platform::PeerId peer, const Identity& me)
{
    auto code = new_transfer_code();
    if (!code) {
        platform::log("game server: ", who(peer), ": no transfer code: ", code.error());
        return;
    }
    // Calendar time, because the entry server holds the expiry against its own calendar clock when
    // the code is redeemed.
    const CalendarTime expires = m_clock.calendar_now() + kTransferCodeLifetime;
    // The store keeps a digest of the code and the player gets the code itself. It is sent only
    // after the store took the digest, so no player is shown a code that was never stored.
    if (!m_store.set_transfer_code(me.account, transfer_code_digest(*code), expires))
        return; // the store logged why
    platform::log("game server: ", who(peer), " was given a transfer code");
    send_notice(peer, std::string(core::kTransferCodePrefix) + *code);
}

void GameServer::take_room(platform::PeerId peer, const Identity& me, int code)
{
    if (refused_for_drain(peer, me, "a seat in room " + std::to_string(code)))
        return;
    // A player who takes another room leaves the old one (see serve_room_record).
    auto taken = m_lobby.move_to_room(code, Seat{peer, me.account, me.name, false});
    if (const auto* refusal = std::get_if<RoomRefusal>(&taken)) {
        refuse(peer, "no seat in room " + std::to_string(code) + ": " + std::string(refusal_reason(*refusal)));
        send_profile(peer, me.account, refusal_alert(*refusal));
        return;
    }
    stop_watching(peer);  // a player sits at one table and watches none
    std::vector<std::uint8_t> payload;
    (void)append_notice(payload, kTakeRoomOk);
    (void)append_notice(payload, std::string(kSeatPrefix) + std::to_string(std::get<int>(taken)));
    send(peer, payload);
}

void GameServer::set_access(platform::PeerId peer, const Identity& me, std::string_view kind_word,
                            std::string_view id)
{
    const auto kind = parse_item_kind(kind_word);
    // The kind is tested first because find_item() needs its value; an unknown kind and an unknown
    // id get the same alert.
    if (!kind || !find_item(*kind, id)) {
        refuse(peer, "no " + log_text(kind_word) + " item \"" + log_text(id) + "\" to choose");
        send_profile(peer, me.account, kAlertNoSuchItem);
        return;
    }
    // Whether the player owns the item is left to the store. Every failure there is shown as "not
    // owned", a database error included.
    if (!m_store.choose_item(me.account, *kind, id)) {
        send_profile(peer, me.account, kAlertNotOwned);
        return;
    }
    send_profile(peer, me.account);
}

void GameServer::buy(platform::PeerId peer, const Identity& me, std::string_view key)
{
    const CatalogueItem* item = find_item_by_key(key);
    if (!item) {
        refuse(peer, "no item \"" + log_text(key) + "\" to buy");
        send_profile(peer, me.account, kAlertNoSuchItem);
        return;
    }
    auto profile = m_store.load_profile(me.account);
    if (!profile)
        return;
    // These checks exist to pick the right alert. A price equal to the balance can be paid: with
    // 500 coins, an item for 500 passes and one for 501 is refused. Owning the item is tested
    // first, so an owner without money hears that it is already owned.
    std::optional<std::string_view> refusal;
    if (owns(*profile, *item))
        refusal = kAlertAlreadyOwned;
    else if (item->currency == Currency::Coins && profile->Monets < item->price)
        refusal = kAlertNoCoins;
    else if (item->currency == Currency::PremiumCoins && profile->DonMonets < item->price)
        refusal = kAlertNoPremiumCoins;
    if (refusal) {
        refuse(peer, "item \"" + log_text(key) + "\" not bought: " +
                         (*refusal == kAlertAlreadyOwned ? "already owned" : "not affordable"));
        send_profile(peer, me.account, *refusal);
        return;
    }
    // The store has the last word, since the profile read above may be out of date by now; any
    // refusal here is reported as a general failure.
    if (!m_store.buy_item(me.account, item->kind, item->id)) {
        send_profile(peer, me.account, kAlertFailed);
        return;
    }
    platform::log("game server: ", who(peer), ": bought \"", log_text(key), "\" for ", item->price,
                  item->currency == Currency::Coins ? " coins" : " premium coins");
    send_profile(peer, me.account);
}

void GameServer::video(platform::PeerId peer, const Identity& me, std::string_view word)
{
    // The game offer has a word of its own and pays a sum that depends on the offer, so it leaves
    // before the fixed rewards are parsed.
    if (word == core::kGameOfferVideo) {
        game_offer_video(peer, me);
        return;
    }
    const auto reward = parse_video_reward(word);
    if (!reward) {
        refuse(peer, "no video reward \"" + log_text(word) + "\"");
        send_profile(peer, me.account);
        return;
    }
    // The client's word is all the server hears of a coin video, so coin videos are paid at most
    // as often as one can be watched and up to a daily number (the premium video has its own
    // limit in the store). A real deployment would pay on the video provider's server-side
    // callback instead, which a client cannot forge.
    const CalendarTime now = m_clock.calendar_now();
    if (*reward == VideoReward::Mon) {
        // check() gives a value only when the video must not be paid, with a reason for the log
        // and an alert for the player.
        if (auto refused = m_coin_videos.check(me.account, now)) {
            refuse(peer, refused->reason);
            send_profile(peer, me.account, refused->alert);
            return;
        }
    }
    // For the premium video a failure is shown as "too soon", because its waiting time is kept by
    // the store; a coin video has already passed its limits, so there it is a general failure.
    if (!m_store.claim_video_reward(me.account, *reward, now)) {
        send_profile(peer, me.account, *reward == VideoReward::Don ? kAlertVideoTooSoon : kAlertFailed);
        return;
    }
    // Counted only after the store has paid, so a failed claim does not use up one of the day's
    // videos.
    if (*reward == VideoReward::Mon)
        m_coin_videos.paid(me.account, now);
    send_profile(peer, me.account);
}

void GameServer::game_offer_video(platform::PeerId peer, const Identity& me)
{
    // A coin-paying video like "mon", so it counts against the same limits.
    const CalendarTime now = m_clock.calendar_now();
    if (auto refused = m_coin_videos.check(me.account, now)) {
        refuse(peer, refused->reason);
        send_profile(peer, me.account, refused->alert);
        return;
    }
    // Claimed only after the limits have passed, so a player who is over them does not use up the
    // offer. Offers run on the monotonic clock, while the video limits go by calendar time.
    const auto sum = m_game_offers.claim(me.account, m_clock.monotonic_now());
    if (!sum) {
        refuse(peer, "no game offer to pay (none, claimed, or run out)");
        send_profile(peer, me.account, kAlertNoGameOffer);
        return;
    }
    // The coins are credited before the video is counted, so a failed payment costs nothing of the
    // daily number.
    if (!m_store.credit(me.account, Currency::Coins, *sum)) {
        send_profile(peer, me.account, kAlertFailed);
        return;
    }
    m_coin_videos.paid(me.account, now);
    platform::log("game server: ", who(peer), ": the game offer paid ", *sum, " coins");
    send_profile(peer, me.account);
}

void GameServer::search_friend(platform::PeerId peer, const Identity& me, std::string_view text)
{
    // "yes" is what opens the client's add button, so it means "can be added": an existing player
    // who is neither the searcher nor a friend already.
    bool addable = false;
    // Empty for text that cannot be a nickname. It is used below only once an account was found
    // under that text, which means that the key exists.
    const auto key = nickname_key(text);
    if (auto found = m_store.find_account(text); found && *found && key != me.key) {
        auto profile = m_store.load_profile(me.account);
        // A profile that cannot be read gives "no": the button stays closed when it is not known
        // whether the two are friends already.
        addable = profile && !lists_name(profile->Friends, *key);
    }
    send_notice(peer, addable ? kSearchYes : kSearchNo);
}

void GameServer::add_friend(platform::PeerId peer, const Identity& me, std::string_view name)
{
    auto other = m_store.find_account(name);
    // Two levels of result: an empty `other` is a failed lookup, which ends here without an
    // answer, and an empty *other is a name without an account, which gets an alert below.
    if (!other)
        return;
    std::optional<std::string_view> refusal;
    auto profile = m_store.load_profile(me.account);
    if (!profile)
        return;
    if (!*other)
        refusal = kAlertNoSuchPlayer;
    else if (**other == me.account)
        refusal = kAlertSelfFriend;
    else if (lists_name(profile->Friends, *nickname_key(name)))
        refusal = kAlertAlreadyFriend;
    if (refusal) {
        refuse(peer, "\"" + log_text(name) + "\" not added as a friend");
        send_profile(peer, me.account, *refusal);
        return;
    }
    if (!m_store.add_friend(me.account, name)) {
        send_profile(peer, me.account, kAlertFailed);
        return;
    }
    // Friendship shows on both sides, so both players get new lists. For one who is not connected
    // here the call does nothing.
    send_friends_and_profile(me.account);
    send_friends_and_profile(**other);
}

void GameServer::delete_friend(platform::PeerId peer, const Identity& me, std::string_view name)
{
    const auto key = nickname_key(name);
    // Compared as a key, so "Admin" in any letter case is caught as well, before the store is
    // asked for anything.
    if (key == "admin") {
        refuse(peer, "the friend \"admin\" cannot be removed");
        send_profile(peer, me.account, kAlertAdminStays);
        return;
    }
    auto profile = m_store.load_profile(me.account);
    if (!profile)
        return;
    auto other = m_store.find_account(name);
    if (!other)
        return;
    // All three mean that there is no such friend. The tests run from left to right, so the key is
    // read only after it is known to exist.
    if (!*other || !key || !lists_name(profile->Friends, *key)) {
        refuse(peer, "\"" + log_text(name) + "\" is not a friend to remove");
        send_profile(peer, me.account, kAlertNotFriend);
        return;
    }
    if (!m_store.remove_friend(me.account, name)) {
        send_profile(peer, me.account, kAlertFailed);
        return;
    }
    send_friends_and_profile(me.account);
    // The other player loses a friend as well and sees it at once if connected here.
    send_friends_and_profile(**other);
}

void GameServer::invite(platform::PeerId peer, const Identity& me, std::string_view name, int code)
{
    const auto key = nickname_key(name);
    auto profile = m_store.load_profile(me.account);
    if (!profile)
        return;
    if (!key || !lists_name(profile->Friends, *key)) {
        refuse(peer, "\"InviteToStol\" names \"" + log_text(name) + "\", who is not a friend");
        return;
    }
    const MonotonicTime now = m_clock.monotonic_now();
    if (auto last = m_last_invite.find(me.account);
        last != m_last_invite.end() && now - last->second < m_options.invite_interval) {
        refuse(peer, "another invitation within " + std::to_string(m_options.invite_interval.count()) + " s");
        return;
    }
    auto other = m_store.find_account(name);
    const Room* room = m_lobby.find_room(code);
    // Ends without a word to the sender when the lookup fails, the account is gone or the room has
    // closed.
    if (!other || !*other || !room)
        return;
    const AccountId friend_account = **other;
    // Friendship is mutual without being asked, so these limits keep a stranger who added a player
    // from flooding that player's one alert: one invitation a minute to the same friend, and none
    // over another sender's invitation that still stands.
    forget_old_invitations(now);
    if (m_last_invite_to.contains({me.account, friend_account})) {
        refuse(peer, "another invitation to \"" + log_text(name) + "\" within " +
                         std::to_string(m_options.same_friend_invite_interval.count()) + " s");
        return;
    }
    if (auto given = m_given_invitation.find(friend_account);
        given != m_given_invitation.end() && given->second.sender != me.account) {
        auto profile_of_friend = m_store.load_profile(friend_account);
        // The alert is compared with the text that was given. If the friend has cleared it or
        // another alert has replaced it, the earlier invitation no longer stands in the way.
        if (profile_of_friend && profile_of_friend->Alert == given->second.alert) {
            refuse(peer, "\"" + log_text(name) + "\" holds another player's invitation of less than " +
                             std::to_string(m_options.invite_interval.count()) + " s");
            return;
        }
    }
    std::string alert = invitation_alert(code, room->settings().stake, me.name);
    // The alert is stored before it is shown, so a friend who is offline finds it at the next
    // sign-in.
    if (!m_store.set_alert(friend_account, alert))
        return;
    // The three records are written only after the alert was stored, so a failed invitation does
    // not make the sender wait. The alert text is moved in the last of them and must not be used
    // after that.
    m_last_invite[me.account] = now;
    m_last_invite_to[{me.account, friend_account}] = now;
    m_given_invitation[friend_account] = GivenInvitation{me.account, now, std::move(alert)};
    if (auto bound = m_peer_of_account.find(friend_account); bound != m_peer_of_account.end())
        send_profile(bound->second, friend_account);
}

void GameServer::forget_old_invitations(MonotonicTime now)
{
    // The two maps have different lifetimes: a pair stays for the same-friend interval, a received
    // invitation for the shorter or longer general one. An entry exactly as old as its interval is
    // removed.
    std::erase_if(m_last_invite_to,
                  [&](const auto& sent) { return now - sent.second >= m_options.same_friend_invite_interval; });
    std::erase_if(m_given_invitation,
                  [&](const auto& given) { return now - given.second.at >= m_options.invite_interval; });
}

void GameServer::clear_alert(platform::PeerId peer, const Identity& me)
{
    if (m_store.clear_alert(me.account))
        send_profile(peer, me.account);
}

void GameServer::achievement(platform::PeerId, const Identity& me, int number, int step)
{
    // The store refuses a number or step out of range and logs it; nothing is answered either way.
    (void)m_store.record_achievement(me.account, number, step);
}

void GameServer::table_command(platform::PeerId peer, const ParsedCommand& command)
{
    Room* room = m_lobby.room_of(peer);
    if (!room) {
        refuse(peer, "\"" + std::string(command.form->word) + "\" from a player who sits at no table");
        return;
    }
    TableGame* game = room->game();
    if (!game) {
        refuse(peer, "\"" + std::string(command.form->word) + "\": room " + std::to_string(room->code()) +
                         " has no game to serve it");
        return;
    }
    // Taking the value of seat_of() relies on room_of() having found the peer at this table. The
    // game gets the room, the seat and the command, and gives its answers itself.
    game->on_command(*room, *room->seat_of(peer), command);
    // A move can change when the table next needs a tick, so the lobby works out its time again
    // after every table command.
    m_lobby.reschedule(room->code());
}

// --- Sending --------------------------------------------------------------------------------------

void GameServer::send(platform::PeerId peer, const std::vector<std::uint8_t>& payload)
{
    // An empty payload means that no record could be added, so there is nothing to send.
    if (payload.empty())
        return;
    if (auto sent = m_endpoint->send(peer, payload); !sent)
        platform::log("game server: ", who(peer), ": reply not sent: ", sent.error());
}

void GameServer::send_notice(platform::PeerId peer, std::string_view text)
{
    std::vector<std::uint8_t> payload;
    if (append_notice(payload, text))
        send(peer, payload);
}

void GameServer::send_profile(platform::PeerId peer, AccountId account, std::optional<std::string_view> alert)
{
    std::vector<std::uint8_t> payload;
    if (append_profile(payload, account, alert))
        send(peer, payload);
}

void GameServer::send_friends_and_profile(AccountId account)
{
    // Looked up by account and not by peer, because the callers often mean another player, who may
    // not be connected here.
    auto bound = m_peer_of_account.find(account);
    if (bound == m_peer_of_account.end())
        return;
    std::vector<std::uint8_t> payload;
    // The two records go together or not at all: if either cannot be built, nothing is sent and
    // the client keeps what it had.
    if (!append_friends(payload, account) || !append_profile(payload, account, std::nullopt))
        return;
    send(bound->second, payload);
}

bool GameServer::append_profile(std::vector<std::uint8_t>& out, AccountId account,
                                std::optional<std::string_view> alert)
{
    // Read from the store on each call, so a profile sent after a change shows the new balance,
    // items and friends.
    auto profile = m_store.load_profile(account);
    if (!profile)
        return false;
    core::Player record = player_record(*profile);
    // The alert replaces the stored one in this record only. A refusal is therefore shown once,
    // and the next profile without an alert of its own brings the stored text back.
    if (alert)
        record.Alert = std::string(*alert);
    return static_cast<bool>(core::append_record(out, record));
}

bool GameServer::append_friends(std::vector<std::uint8_t>& out, AccountId account)
{
    auto friends = m_store.load_friends(account);
    if (!friends)
        return false;
    // Encoding can fail as well as loading; this failure is logged here with the account.
    auto json = friend_list_json(*friends);
    if (!json) {
        platform::log("game server: friends list of account ", account, " not sent: ", json.error());
        return false;
    }
    return static_cast<bool>(append_notice(out, std::string(kFriendsPrefix) + *json));
}

void GameServer::append_room_lists(std::vector<std::uint8_t>& out) const
{
    // Both lists are far below the wire's limits: each line is under 600 bytes and rooms are
    // counted in the hundreds.
    (void)core::append_record(out, m_lobby.room_list());
    (void)core::append_record(out, m_lobby.all_rooms());
}

void GameServer::broadcast_room_lists()
{
    // Built once and sent to everybody, as the lists are the same for all. Players at a table are
    // left out, and so are connections that have not signed in.
    std::vector<std::uint8_t> payload;
    append_room_lists(payload);
    for (const auto& [peer, connection] : m_connections)
        if (connection.identity && !m_lobby.room_of(peer))
            send(peer, payload);
}

std::string GameServer::who(platform::PeerId peer) const
{
    std::string text = "peer " + std::to_string(peer);
    const auto address = m_endpoint->peer_address(peer);
    auto found = m_connections.find(peer);
    // The name is known only between sign-in and disconnect. Log lines about a closing connection
    // are therefore written before its entry is erased, or they would show the number alone.
    const bool named = found != m_connections.end() && found->second.identity;
    // The brackets appear only if there is something to put in them: "peer 7" alone, "peer 7
    // (Anna)" without an address, and both parts joined by a comma when both are known.
    if (address || named) {
        text += " (";
        if (address)
            text += address->to_string();
        if (named)
            text += (address ? ", " : "") + log_text(found->second.identity->name);
        text += ")";
    }
    return text;
}

void GameServer::begin_drain()
{
    // A second call changes nothing, so the log gets this line once.
    if (m_draining)
        return;
    // The flag is read where rooms are created and seats taken. Table commands do not look at it,
    // which is how running games can be played to their end.
    m_draining = true;
    platform::log("game server: draining: no new rooms or seats; ", tables_playing(), " games play on");
}

bool GameServer::refused_for_drain(platform::PeerId peer, const Identity& me, std::string_view what)
{
    if (!m_draining)
        return false;
    // True means that the player has already been answered, with a log line and an alert, so the
    // caller has only to return.
    refuse(peer, std::string(what) + " while the server drains before it stops");
    send_profile(peer, me.account, kDrainingAlert);
    return true;
}

int GameServer::tables_playing() const
{
    int playing = 0;
    // The comparison adds 1 for a running room and 0 for any other.
    for (const auto& [code, room] : m_lobby.rooms())
        playing += room.state() == RoomState::Running;
    return playing;
}

int GameServer::rooms_waiting() const
{
    // Every room that is not running counts as waiting: of 5 rooms with 2 running, 3 wait.
    return static_cast<int>(m_lobby.rooms().size()) - tables_playing();
}

void GameServer::refuse(platform::PeerId peer, std::string_view what)
{
    // The metric and the log line use the same kind, so the counts can be matched with the log.
    // Nothing is sent to the client here; a caller that wants the player to know sends an alert or
    // a notice as well.
    metrics().count_refusal(PeerLog::kind_of(what));
    m_peer_log.line(*m_endpoint, peer, PeerLog::kind_of(what), m_clock.monotonic_now(), who(peer), ": refused: ",
                    what);
}

} // namespace durak::server
