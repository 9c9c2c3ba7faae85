/*
 * Takes a client's message through three gates in turn, the connection's message rate, the record
 * reader and the command parser, and then answers it with the help of the account store. What a
 * connection has proven about its device is kept in its Connection entry, so the order of commands
 * matters: a registration needs a proof for that name made earlier on the same connection, while a
 * transfer brings a signature of its own. Refusals are logged with their reasons, while the client
 * gets a short fixed text or nothing.
 */
#include "server/lobby/entry_server.h"

#include "platform/log.h"
#include "server/net/command.h"
#include "server/net/replies.h"
#include "server/net/server_endpoint.h"

namespace durak::server {

EntryServer::EntryServer(AccountStore& store, SessionQuery live_session, Clock& clock,
                         std::size_t max_commands_per_second, TransportSettings transport,
                         std::shared_ptr<platform::WebSocketPort> websocket)
    : m_store(store), m_live_session(std::move(live_session)), m_clock(clock), m_per_second(max_commands_per_second),
      m_transport(transport),
      m_endpoint(make_server_endpoint(*this, endpoint_options(transport), std::move(websocket), kEntryPath))
{
}

EntryServer::~EntryServer()
{
    // m_connections is declared after m_endpoint and is therefore destroyed before it. Stopping
    // here ends the endpoint's work while the map its callbacks use still exists.
    stop();
}

platform::Status EntryServer::start(const ListenAddress& address)
{
    return m_endpoint->start_server(endpoint_settings(address, m_transport, m_transport.entry_max_peers));
}

void EntryServer::stop()
{
    // The endpoint stops first, because a disconnect callback looks its peer up in m_connections;
    // the clear then drops whatever is left.
    m_endpoint->stop();
    m_connections.clear();
}

std::uint16_t EntryServer::local_port() const
{
    return m_endpoint->local_port();
}

void EntryServer::poll_wait(std::chrono::milliseconds timeout)
{
    m_endpoint->poll_wait(timeout);
    m_peer_log.report(m_clock.monotonic_now());
}

void EntryServer::on_peer_connected(platform::PeerId peer)
{
    // Every connection starts with a fresh rate count and no device proof, so nothing proven on an
    // earlier connection carries over.
    m_connections.try_emplace(peer, m_per_second);
}

void EntryServer::on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason)
{
    m_connections.erase(peer);
}

void EntryServer::on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload)
{
    auto found = m_connections.find(peer);
    if (found == m_connections.end())
        return;
    // The rate is counted before the payload is read, so malformed messages use up the allowance
    // too.
    if (!found->second.rate.admit(m_clock.monotonic_now())) {
        m_peer_log.line(*m_endpoint, peer, "rate", m_clock.monotonic_now(), who(peer), " sent more than ",
                        m_per_second, " messages within a second; disconnected");
        m_endpoint->disconnect(peer);
        m_connections.erase(found);
        return;
    }
    auto message = read_message(payload, RoomRecords::Refused);
    if (!message) {
        m_peer_log.line(*m_endpoint, peer, PeerLog::kind_of(message.error()), m_clock.monotonic_now(), who(peer),
                        ": refused a message: ", message.error());
        return;
    }
    // std::get relies on RoomRecords::Refused above: with room records turned away by the reader,
    // text is the one alternative left, and any other would throw here.
    serve(peer, found->second, std::get<std::string_view>(*message));
}

void EntryServer::serve(platform::PeerId peer, Connection& connection, std::string_view text)
{
    auto command = parse_command(text, entry_commands());
    if (!command) {
        m_peer_log.line(*m_endpoint, peer, PeerLog::kind_of(command.error()), m_clock.monotonic_now(), who(peer),
                        ": refused: ", command.error());
        // The name panel waits for an answer to its registration, so even a malformed one gets
        // the refusal it can show.
        if (text.starts_with("Register:"))
            reply(peer, kBadName);
        return;
    }

    switch (command->id()) {
    case CommandWord::DeviceNonce: {
        auto nonce = connection.device.issue_nonce();
        if (!nonce) {
            platform::log("entry server: ", who(peer), ": no nonce: ", nonce.error());
            return;
        }
        reply(peer, *nonce);
        return;
    }
    case CommandWord::DeviceProof: {
        std::string why;
        const core::ProofAnswer answer = connection.device.check(m_store, core::DeviceRole::Entry, command->field(0),
                                                                 command->field(1), command->field(2), why);
        // ProofAnswer::New is not logged as a refusal, since a proof for a name without an account
        // is the normal step before registering it.
        if (answer == core::ProofAnswer::Bad || answer == core::ProofAnswer::Taken)
            m_peer_log.line(*m_endpoint, peer, "device proof", m_clock.monotonic_now(), who(peer),
                            ": refused the device proof for \"", log_text(command->field(0)), "\": ", why);
        reply(peer, core::proof_answer_text(answer));
        return;
    }
    case CommandWord::Register: register_name(peer, connection, command->field(0), command->field(1)); return;
    case CommandWord::DeviceTransfer: transfer(peer, connection, *command); return;
    case CommandWord::ChechSesion: {
        // The owner's device, proven on this connection, may take over a game connection of its
        // account that went silent (a crash, a dead link); anybody else hears of any session.
        const std::string_view name = command->field(0);
        const SessionState state = m_live_session(name);
        const auto& proven = connection.device.proven();
        // A proof may stand for a name that has no account yet, so the key alone is not enough to
        // be the owner.
        const bool owner = proven && proven->account && nickname_key(name) == proven->key;
        // For a session that went silent the owner hears "no" and may sign in, while anybody else
        // hears "yes". A live session is "yes" for both, and no session is "no" for both.
        const bool refused = owner ? state == SessionState::Live : state != SessionState::None;
        reply(peer, refused ? kSessionYes : kSessionNo);
        return;
    }
    default:
        return; // the entry table holds only the commands above
    }
}

void EntryServer::register_name(platform::PeerId peer, Connection& connection, std::string_view name,
                                std::string_view avatar)
{
    if (holds_notification_pattern(name)) {
        m_peer_log.line(*m_endpoint, peer, "notification pattern", m_clock.monotonic_now(), who(peer),
                        ": refused to register \"", log_text(name),
                        "\": the name holds a word the client reads as a notification");
        reply(peer, kBadName);
        return;
    }
    // The owner's own device registering its nickname again (its storage was erased, the key was
    // kept) is answered as a registration, and changes nothing.
    const auto& proven = connection.device.proven();
    // This comes before the proves_new() test below, which asks for a proof of a new name and not
    // of one that already has an account.
    if (proven && proven->account && nickname_key(name) == proven->key) {
        reply(peer, kRegistered);
        return;
    }
    if (!connection.device.proves_new(name)) {
        m_peer_log.line(*m_endpoint, peer, "device proof", m_clock.monotonic_now(), who(peer),
                        ": refused to register \"", log_text(name), "\" without a device proof for that name");
        reply(peer, kBadName);
        return;
    }
    // The store refuses an invalid, taken or badly avatared name and logs why; the key goes in
    // with the account, in the same transaction.
    auto registered = m_store.register_account(name, avatar, std::nullopt, proven->public_key);
    // From here on the connection counts as the account's owner, so a repeated "Register:" or a
    // "ChechSesion:" on it takes the owner's branch.
    if (registered)
        connection.device.now_holds(*registered);
    reply(peer, registered ? kRegistered : kBadName);
}

void EntryServer::transfer(platform::PeerId peer, Connection& connection, const ParsedCommand& command)
{
    const std::string_view name = command.field(0);
    std::string why;
    auto refuse = [&](std::string_view reason) {
        m_peer_log.line(*m_endpoint, peer, "device transfer", m_clock.monotonic_now(), who(peer),
                        ": refused to move \"", log_text(name), "\" to a new device: ", reason);
        reply(peer, core::kTransferRefused);
    };
    // The signature is checked before the code is looked at, so a sender who cannot sign with the
    // new key never gets to try a code.
    if (!connection.device.check_signature(core::DeviceRole::Entry, name, command.field(2), command.field(3), why))
        return refuse(why);
    const auto digits = core::transfer_code_digits(command.field(1));
    if (!digits)
        return refuse("the code is not nine digits");
    auto account = m_store.find_account(name);
    // A failed lookup and a missing account are answered alike; the double test is needed because
    // the result wraps an optional.
    if (!account || !*account)
        return refuse("no such account");
    // The store is given the digest of the code, never its digits, together with the new device's
    // key and the calendar time to hold against the code's expiry.
    auto moved = m_store.redeem_transfer_code(**account, transfer_code_digest(*digits), command.field(2),
                                              m_clock.calendar_now());
    // Two failures are told apart for the log: an empty result is a store error with its own text,
    // while a false value means the code was not accepted.
    if (!moved || !*moved)
        return refuse(moved ? "the code is wrong, used or out of date" : moved.error());
    // The connection now counts as proven with the new key. Taking the value of nickname_key()
    // relies on the account having been found under this name.
    connection.device.accept(ProvenDevice{*nickname_key(name), std::string(command.field(2)), **account});
    platform::log("entry server: ", who(peer), " moved an account to a new device");
    // Runs before the reply, so the old device's game connection can be closed by the time the
    // client hears that the move worked.
    if (m_account_moved)
        m_account_moved(**account);
    reply(peer, kRegistered);
}

void EntryServer::reply(platform::PeerId peer, std::string_view text)
{
    std::vector<std::uint8_t> payload;
    if (auto appended = append_notice(payload, text); !appended)
        return;
    if (auto sent = m_endpoint->send(peer, payload); !sent)
        platform::log("entry server: ", who(peer), ": reply not sent: ", sent.error());
}

std::string EntryServer::who(platform::PeerId peer) const
{
    const auto address = m_endpoint->peer_address(peer);
    return "peer " + std::to_string(peer) + (address ? " (" + address->to_string() + ")" : std::string());
}

} // namespace durak::server
