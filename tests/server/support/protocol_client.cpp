/*
 * Wraps one client connection and turns what the server sends into a list that tests can inspect.
 * Received payloads come in through on_data_received(), the reader decodes them, and the handlers
 * subscribed in the constructor append a copy of each record to m_received. While a device proof
 * is pending, info records first pass through proving_exchange(), which takes the nonce and the
 * proof's answer out of that stream. Sending requires an established connection, so a test
 * connects and polls until connected() before its first command.
 */
#include "server/support/protocol_client.h"

#include "core/unicode_text.h"

#include "core/message_writer.h"
#include "platform/websocket_endpoint.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace durak::server::testing {

platform::Bytes device_seed_of(std::string_view name)
{
    // Lower-casing before hashing gives "Anna" and "ANNA" one seed, and SHA-256's 32 bytes are the
    // length of an Ed25519 seed.
    return platform::sha256(platform::bytes_of("test device " + core::lower_case(name)));
}

ProtocolClient::ProtocolClient(std::string websocket_path)
    : m_endpoint(websocket_path.empty() ? platform::create_enet_endpoint(*this)
                                        : platform::create_websocket_endpoint(*this, {}, {websocket_path, nullptr}))
{
    EXPECT_TRUE(m_endpoint->start());
    auto keep = [this](auto& record, platform::PeerId) { m_received.emplace_back(record); };
    EXPECT_TRUE(m_reader.subscribe<core::roomlist>(keep));
    // The proof's messages arrive as ordinary info records, so this type needs its own handler. A
    // notice that proving_exchange() does not claim is kept even while a proof is pending.
    EXPECT_TRUE(m_reader.subscribe<core::info>([this](core::info& notice, platform::PeerId) {
        if (!m_proving || !proving_exchange(notice.infstr))
            m_received.emplace_back(notice);
    }));
    EXPECT_TRUE(m_reader.subscribe<core::allrooms>(keep));
    EXPECT_TRUE(m_reader.subscribe<core::modelroom>(keep));
    EXPECT_TRUE(m_reader.subscribe<core::Tables>(keep));
    EXPECT_TRUE(m_reader.subscribe<core::Player>(keep));
}

ProtocolClient::~ProtocolClient()
{
    // m_endpoint is declared before the reader and the record list, so it is destroyed after them.
    // Stopping it here means they still exist if it calls back.
    m_endpoint->stop();
}

void ProtocolClient::connect(std::uint16_t port, std::string_view key)
{
    auto peer = m_endpoint->connect("127.0.0.1", port, key);
    ASSERT_TRUE(peer) << peer.error();
    // The callbacks compare their peer with this id. The connection is not usable yet: m_connected
    // turns true only in on_peer_connected().
    m_server = *peer;
}

void ProtocolClient::poll(std::chrono::milliseconds wait)
{
    if (m_frozen)
        return;
    if (wait.count() > 0)
        m_endpoint->poll_wait(wait);
    else
        m_endpoint->poll();
}

void ProtocolClient::disconnect()
{
    m_endpoint->disconnect(m_server);
}

void ProtocolClient::send_command(std::string_view text)
{
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(core::write_command(payload, text));
    send_bytes(payload);
}

void ProtocolClient::prove_then(std::string_view name, core::DeviceRole role, const platform::Bytes& seed,
                                std::string then)
{
    m_proving = Proving{std::string(name), role, seed, std::move(then)};
    // Without this reset, a wait for proof_answer() would be satisfied at once by the answer to an
    // earlier proof.
    m_proof_answer.reset();
    send_command("DeviceNonce");
}

bool ProtocolClient::proving_exchange(std::string_view text)
{
    if (auto nonce = core::nonce_of(text)) {
        auto proof = core::device_proof_command(m_proving->seed, m_proving->role, *nonce, m_proving->name);
        EXPECT_TRUE(proof) << proof.error();
        send_command(*proof);
        // The follow-up goes out right behind the proof, without waiting for its answer. m_proving
        // stays set until that answer arrives.
        if (!m_proving->then.empty())
            send_command(m_proving->then);
        return true;
    }
    if (auto answer = core::parse_proof_answer(text)) {
        m_proof_answer = *answer;
        // Ends the interception: from here on info records reach m_received again, including a
        // nonce that a test requests by hand.
        m_proving.reset();
        return true;
    }
    return false;
}

void ProtocolClient::send_room(const core::modelroom& room)
{
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(core::write_record(payload, room));
    send_bytes(payload);
}

void ProtocolClient::send_bytes(std::span<const std::uint8_t> bytes)
{
    // The assertion returns from this function, so a premature call fails the test and sends
    // nothing.
    ASSERT_TRUE(m_connected) << "send before the connection is up";
    auto sent = m_endpoint->send(m_server, bytes);
    ASSERT_TRUE(sent) << sent.error();
}

std::vector<std::string> ProtocolClient::notices() const
{
    std::vector<std::string> texts;
    for (const Received& r : m_received)
        if (const auto* notice = std::get_if<core::info>(&r))
            texts.push_back(notice->infstr);
    return texts;
}

bool ProtocolClient::has_notice(std::string_view text) const
{
    const auto texts = notices();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// `from` counts records of every type, not just notices: with a Player and then two equal notices,
// 2 removes the second notice. Later records move down by one position.
bool ProtocolClient::take_notice(std::string_view text, std::size_t from)
{
    for (std::size_t i = from; i < m_received.size(); ++i) {
        const auto* notice = std::get_if<core::info>(&m_received[i]);
        if (notice && notice->infstr == text) {
            m_received.erase(m_received.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Searches from the newest record back. The pointer leads into m_received, so it must not be kept
// across a poll, take_notice() or clear().
template <typename Kind>
const Kind* ProtocolClient::last_of() const
{
    for (auto it = m_received.rbegin(); it != m_received.rend(); ++it)
        if (const auto* record = std::get_if<Kind>(&*it))
            return record;
    return nullptr;
}

const core::Player* ProtocolClient::last_player() const
{
    return last_of<core::Player>();
}

std::size_t ProtocolClient::players() const
{
    return static_cast<std::size_t>(std::count_if(m_received.begin(), m_received.end(), [](const Received& r) {
        return std::holds_alternative<core::Player>(r);
    }));
}

const core::roomlist* ProtocolClient::last_roomlist() const
{
    return last_of<core::roomlist>();
}

const core::allrooms* ProtocolClient::last_allrooms() const
{
    return last_of<core::allrooms>();
}

void ProtocolClient::on_peer_connected(platform::PeerId peer)
{
    if (peer == m_server)
        m_connected = true;
}

void ProtocolClient::on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason)
{
    if (peer != m_server)
        return;
    m_connected = false;
    // Keeping the reason separately from the flag lets a waiting test tell a connection that has
    // ended from one that is not up yet.
    m_disconnected = reason;
}

void ProtocolClient::on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload)
{
    auto outcome = m_reader.read(payload, peer);
    // One payload may carry several records; the reader has to get through them all, and stopping
    // earlier for another reason fails the test.
    EXPECT_EQ(outcome.end, core::ReadEnd::EndOfPayload) << "the server sent a payload the client cannot read";
}

} // namespace durak::server::testing
