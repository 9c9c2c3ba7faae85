#pragma once
// The whole server in the test's own thread, over real ENet on 127.0.0.1 with ephemeral ports, a
// temporary database and a clock that moves only when the test says. Clients are ProtocolClients;
// pump_until() polls the server and every client until a condition holds or a real-time deadline
// of 10 s passes (a deadline, not a timing: the condition ends the loop).

#include "server/support/protocol_client.h"
#include "server/app/server_app.h"
#include "server/app/server_clock.h"
#include "server/app/server_settings.h"
#include "core/device_proof.h"
#include "platform/crypto.h"
#include "server/net/server_endpoint.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace durak::server::testing {

inline constexpr std::string_view kGameKey = "TestGame1";
inline constexpr std::string_view kEntryKey = "TestEntry1";

// A fresh directory under the test's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A room-creation record for a table with no rule flags and 36 cards.
core::modelroom room_request(std::string creator, std::string stake, int seats = 2);

class ServerFixture : public ::testing::Test {
protected:
    ServerFixture();
    ~ServerFixture() override;

    // The settings the server opens with; a test may change them before start_server().
    ServerSettings settings;
    ManualClock clock;

    void start_server();           // opens the server with `settings`
    void restart_server();         // closes it and opens it again on the same database
    // Closes the server, writes a keyless account straight into its SQLite store (as a server from
    // before device keys left it), and opens the server again.
    void restart_with_account(std::string_view name);
    ServerApp& server() { return *m_app; }
    // The database as the server leaves it once the store calls it handed its store's thread have
    // run (a settlement, for one): open it only after this.
    void finish_store_calls();
    // While held, pumping serves the game server alone and leaves what the store's thread
    // answered waiting, as a busy store would (its jobs still run): a test makes things happen
    // between a job and its answer. finish_store_calls() takes them all.
    void hold_store_answers(bool held) { m_answers_held = held; }
    const std::filesystem::path& database() const { return settings.database; }

    // Clients, owned by the fixture; over UDP, or over the server's WebSocket port (its
    // `settings.websocket` set) as a browser connects
    ProtocolClient& connect_game(std::string_view key = kGameKey, Over over = Over::Udp);
    ProtocolClient& connect_entry(std::string_view key = kEntryKey, Over over = Over::Udp);
    // Registers through the entry server, proving the player's device first, and expects
    // "OkIAmRegistedYou".
    void register_player(std::string_view name, std::string_view avatar = "1", Over over = Over::Udp);
    // A registered player's game connection after its device proof, "MyNameInfo:" and its whole
    // answer.
    ProtocolClient& sign_in(std::string_view name, Over over = Over::Udp);
    // The device a player's proofs are signed with: one per nickname (any letter case), made the
    // first time it is asked for.
    const platform::Ed25519KeyPair& device_of(std::string_view name);
    // Asks for a nonce on that connection and proves `device` (the player's own by default) for
    // `name`; the server's answer ("DeviceProof:ok", …), empty when none came.
    std::string prove(ProtocolClient& client, std::string_view name, core::DeviceRole role = core::DeviceRole::Game,
                      const platform::Ed25519KeyPair* device = nullptr);
    // The nonce text a connection is sent after "DeviceNonce"; empty when none came.
    std::string nonce(ProtocolClient& client);
    // Sends a command and waits for `answers` more records to arrive on that client.
    void command(ProtocolClient& client, std::string_view text, std::size_t answers = 1);
    // Sends a harmless probe and waits for its answer: whatever the client sent before it has been
    // served, so what did not arrive by then never will.
    void settle(ProtocolClient& client);

    // Polls the server and every client until `done` holds; false after 10 s.
    bool pump_until(const std::function<bool()>& done);

private:
    ProtocolClient& connect_client(std::uint16_t port, std::string_view key, Over over, const char* path);

    TempDir m_dir;
    std::unique_ptr<ServerApp> m_app;
    bool m_answers_held = false;
    std::deque<std::unique_ptr<ProtocolClient>> m_clients;
    std::map<std::string, platform::Ed25519KeyPair> m_devices;
};

} // namespace durak::server::testing
