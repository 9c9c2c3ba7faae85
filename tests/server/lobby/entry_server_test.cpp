// The entry server over real ENet: registration, the session check against live game connections,
// and the keys checked in the transport's handshake.

#include "server/support/server_fixture.h"

#include "platform/log.h"

namespace durak::server::testing {
namespace {

class EntryServerTest : public ServerFixture {
protected:
    void SetUp() override { start_server(); }

    // One command on a fresh entry connection, and its one reply.
    std::string ask(std::string_view text)
    {
        ProtocolClient& entry = connect_entry();
        EXPECT_TRUE(entry.connected());
        entry.send_command(text);
        EXPECT_TRUE(pump_until([&] { return !entry.notices().empty(); })) << text;
        entry.disconnect();
        return entry.notices().empty() ? std::string() : entry.notices().front();
    }
};

TEST_F(EntryServerTest, RegistersNewNicknamesOnce)
{
    EXPECT_EQ(ask("Register:abc:1"), "OkIAmRegistedYou");
    EXPECT_EQ(ask("Register:ирина_2:12"), "OkIAmRegistedYou");
    EXPECT_EQ(ask("Register:abc:1"), "BadNameBad");
    EXPECT_EQ(ask("Register:ABC:12"), "BadNameBad") << "taken in another letter case";

    ProtocolClient& game = sign_in("abc");
    const core::Player* player = game.last_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Name, "abc");
    EXPECT_EQ(player->Monets, 1000);
    EXPECT_EQ(player->Avatar, "1");
}

TEST_F(EntryServerTest, RefusesInvalidNicknamesWithBadNameBad)
{
    platform::LogCapture log;
    const std::string too_long(17, 'a');
    for (const std::string& text : std::vector<std::string>{"Register:ab:1", "Register:" + too_long + ":1", "Register:a b c:1",
                             "Register:a.b.c:1", "Register:abc:7", "Register::1", "Register:a:b:c",
                             "Register:abc", "Register:cartsbito:1", "Register:" + std::string(300, 'x') + ":1"})
        EXPECT_EQ(ask(text), "BadNameBad") << text;
    EXPECT_TRUE(log.contains("entry server: peer")) << log.text();
    EXPECT_EQ(ask("Register:abc:1"), "OkIAmRegistedYou") << "none of the refused names was stored";
}

TEST_F(EntryServerTest, SessionCheckSaysWhetherTheNicknamePlaysNow)
{
    EXPECT_EQ(ask("ChechSesion:nobody"), "ChechSesion:no") << "unknown nickname";
    register_player("alice");
    EXPECT_EQ(ask("ChechSesion:alice"), "ChechSesion:no") << "registered, not connected";

    ProtocolClient& game = sign_in("alice");
    EXPECT_EQ(ask("ChechSesion:alice"), "ChechSesion:yes");
    EXPECT_EQ(ask("ChechSesion:ALICE"), "ChechSesion:yes");

    game.disconnect();
    ASSERT_TRUE(pump_until([&] { return !server().game().has_live_session("alice"); }));
    EXPECT_EQ(ask("ChechSesion:alice"), "ChechSesion:no");
}

TEST_F(EntryServerTest, WrongKeysAreRejectedInTheHandshake)
{
    for (bool entry : {true, false}) {
        ProtocolClient& client = entry ? connect_entry("DurakEntry") : connect_game("DurakGame");
        EXPECT_EQ(client.disconnected(), platform::DisconnectReason::ConnectionRejected) << entry;
    }
}

TEST_F(EntryServerTest, IgnoresWhatItDoesNotServe)
{
    platform::LogCapture log;
    ProtocolClient& entry = connect_entry();
    entry.send_command("MyNameInfo:abc");
    entry.send_command("ChechSesion");
    entry.send_command("ChechSesion:abc");
    ASSERT_TRUE(pump_until([&] { return !entry.notices().empty(); }));
    EXPECT_EQ(entry.notices(), std::vector<std::string>{"ChechSesion:no"}) << "only the well-formed check is answered";
    EXPECT_TRUE(log.contains("unknown command \"MyNameInfo\"")) << log.text();
    EXPECT_TRUE(log.contains("\"ChechSesion\" takes 1 field(s), got 0")) << log.text();
}

} // namespace
} // namespace durak::server::testing
