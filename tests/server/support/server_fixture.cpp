/*
 * Drives a real server and its clients from the test's thread. A test adjusts the settings, calls
 * start_server() and then opens clients, which m_clients owns; the helpers send a command and wait
 * in pump_until(), which serves both sides in turn until the expected records are there.
 * Restarting drops the clients before the server, so references to them obtained earlier become
 * invalid. Device keys stay in m_devices for the whole test, so a player can prove the same device
 * after a restart.
 */
#include "server/support/server_fixture.h"

#include "core/unicode_text.h"
#include "server/store/sqlite_store.h"

#include <cstdlib>
#include <string>

namespace durak::server::testing {

namespace {

constexpr std::string_view kProbe = "SerchFriend:~"; // never a nickname, so always "SerchFriend:no"

} // namespace

core::modelroom room_request(std::string creator, std::string stake, int seats)
{
    core::modelroom room;
    room.NameGlavnogo = std::move(creator);
    room.Type = "0:0:0";
    room.MaxPLayers = seats;
    room.Stol = std::move(stake);
    room.max_in_koloda = "36";
    return room;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "durak-server-XXXXXX").string();
    // The ASSERT macros return from the function, which a constructor does not allow, so the
    // failure is only recorded.
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ServerFixture::ServerFixture()
{
    // Port 0 lets the system pick a free port, so tests can run side by side; the real numbers are
    // asked of the server once it is open.
    settings.game = ListenAddress{"127.0.0.1", 0, std::string(kGameKey)};
    settings.entry = ListenAddress{"127.0.0.1", 0, std::string(kEntryKey)};
    settings.database = m_dir.path() / "accounts.sqlite3";
}

ServerFixture::~ServerFixture()
{
    m_clients.clear();
    // m_dir is destroyed after this body, so the server has let go of the database before its
    // folder is removed.
    m_app.reset();
}

void ServerFixture::start_server()
{
    auto app = ServerApp::open(settings, clock);
    ASSERT_TRUE(app) << app.error();
    m_app = std::move(*app);
}

void ServerFixture::finish_store_calls()
{
    if (m_app)
        m_app->finish_store_calls();
}

void ServerFixture::restart_server()
{
    m_clients.clear();
    // The old server must be gone before the new one opens the same database file.
    m_app.reset();
    start_server();
}

void ServerFixture::restart_with_account(std::string_view name)
{
    m_clients.clear();
    m_app.reset();
    {
        // The inner block closes this store before the server opens the file again.
        auto store = SqliteStore::open(database());
        ASSERT_TRUE(store) << store.error();
        ASSERT_TRUE(store->register_account(name, "1")) << name;
    }
    start_server();
}

ProtocolClient& ServerFixture::connect_game(std::string_view key, Over over)
{
    // Over UDP the game and entry servers have a port each; over WebSocket they share one and the
    // path tells them apart.
    return connect_client(over == Over::Udp ? m_app->game_port() : m_app->websocket_port(), key, over, kGamePath);
}

ProtocolClient& ServerFixture::connect_entry(std::string_view key, Over over)
{
    return connect_client(over == Over::Udp ? m_app->entry_port() : m_app->websocket_port(), key, over, kEntryPath);
}

ProtocolClient& ServerFixture::connect_client(std::uint16_t port, std::string_view key, Over over, const char* path)
{
    // The deque holds pointers, so the returned reference stays valid as more clients are added.
    auto& client = *m_clients.emplace_back(std::make_unique<ProtocolClient>(over == Over::Udp ? "" : path));
    client.connect(port, key);
    // A disconnection also ends the wait, so a refused client comes back without using up the
    // deadline; the caller checks connected().
    EXPECT_TRUE(pump_until([&] { return client.connected() || client.disconnected(); }));
    return client;
}

const platform::Ed25519KeyPair& ServerFixture::device_of(std::string_view name)
{
    const std::string key = core::lower_case(name);
    // References into a std::map survive later insertions, so callers may hold on to a returned
    // key pair while other players are added.
    auto found = m_devices.find(key);
    if (found == m_devices.end()) {
        platform::Bytes seed = device_seed_of(name);
        auto public_key = platform::ed25519_public_key(seed);
        EXPECT_TRUE(public_key) << public_key.error();
        found = m_devices.emplace(key, platform::Ed25519KeyPair{std::move(seed), public_key ? *public_key : platform::Bytes{}}).first;
    }
    return found->second;
}

std::string ServerFixture::nonce(ProtocolClient& client)
{
    // Notices that were already there are skipped, so an old nonce is not returned again. No proof
    // may be pending on this client, or it would keep the nonce to itself.
    const std::size_t before = client.notices().size();
    client.send_command("DeviceNonce");
    std::string hex;
    pump_until([&] {
        const auto notices = client.notices();
        for (std::size_t i = before; i < notices.size(); ++i)
            if (auto found = core::nonce_of(notices[i]))
                hex = *found;
        return !hex.empty();
    });
    return hex;
}

std::string ServerFixture::prove(ProtocolClient& client, std::string_view name, core::DeviceRole role,
                                 const platform::Ed25519KeyPair* device)
{
    client.prove_then(name, role, (device ? *device : device_of(name)).seed);
    EXPECT_TRUE(pump_until([&] { return client.proof_answer().has_value(); })) << "no answer to the proof for " << name;
    return client.proof_answer() ? std::string(core::proof_answer_text(*client.proof_answer())) : std::string();
}

void ServerFixture::register_player(std::string_view name, std::string_view avatar, Over over)
{
    ProtocolClient& entry = connect_entry(kEntryKey, over);
    ASSERT_TRUE(entry.connected());
    // The client keeps the proof's own messages out of notices(), so the first notice is the reply
    // to "Register:".
    entry.prove_then(name, core::DeviceRole::Entry, device_of(name).seed,
                     "Register:" + std::string(name) + ":" + std::string(avatar));
    ASSERT_TRUE(pump_until([&] { return !entry.notices().empty(); }));
    ASSERT_EQ(entry.notices().front(), "OkIAmRegistedYou") << name;
    entry.disconnect();
}

ProtocolClient& ServerFixture::sign_in(std::string_view name, Over over)
{
    ProtocolClient& client = connect_game(kGameKey, over);
    EXPECT_TRUE(client.connected());
    client.prove_then(name, core::DeviceRole::Game, device_of(name).seed, "MyNameInfo:" + std::string(name));
    // The answer is one payload: Player, roomlist, allrooms and the friends notice.
    EXPECT_TRUE(pump_until([&] { return client.received().size() >= 4; })) << name;
    return client;
}

void ServerFixture::command(ProtocolClient& client, std::string_view text, std::size_t answers)
{
    // Counts records of every type and accepts more than asked for. With `answers` 0 the condition
    // holds at once and nothing is pumped.
    const std::size_t before = client.received().size();
    client.send_command(text);
    EXPECT_TRUE(pump_until([&] { return client.received().size() >= before + answers; })) << text;
}

void ServerFixture::settle(ProtocolClient& client)
{
    const std::size_t before = client.received().size();
    client.send_command(kProbe);
    // Searching from `before` leaves an equal, earlier answer alone, and taking the probe's answer
    // out keeps it from disturbing the test's record counts.
    ASSERT_TRUE(pump_until([&] { return client.take_notice("SerchFriend:no", before); }));
}

bool ServerFixture::pump_until(const std::function<bool()>& done)
{
    // Real time, not the test's manual clock, which would never reach the deadline by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before any polling, so one that already holds returns true without
    // serving anyone.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (m_app && m_answers_held)
            m_app->game().poll_wait(std::chrono::milliseconds(0));
        else if (m_app)
            m_app->run_once(std::chrono::milliseconds(0));
        // Only the last client waits, up to 1 ms, which keeps the loop from spinning without
        // adding a wait per client: three clients cost 1 ms a round, not 3.
        for (std::size_t i = 0; i < m_clients.size(); ++i)
            m_clients[i]->poll(i + 1 == m_clients.size() ? std::chrono::milliseconds(1) : std::chrono::milliseconds(0));
    }
    return true;
}

} // namespace durak::server::testing
