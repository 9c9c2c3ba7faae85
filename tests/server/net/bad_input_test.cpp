// Bad input over real ENet: each kind is refused, logged with the connection, changes nothing, and
// leaves that connection and every other one working. A connection above the command rate is
// disconnected.

#include "server/support/server_fixture.h"

#include "core/message_writer.h"
#include "platform/log.h"
#include "server/net/rate_limiter.h"

namespace durak::server::testing {
namespace {

using namespace std::chrono_literals;

// Puts the text into the message form of one wire string. The tests change or send the resulting
// bytes directly, so a message can be wrong in ways that send_command would not produce.
std::vector<std::uint8_t> wire(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(core::write_command(bytes, text));
    return bytes;
}

class BadInputTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // Set before start_server() so that the accounts registered below open with this balance;
        // CommandsBeforeMyNameInfoAreRefused reads exactly 100 000 back as its sign that nothing
        // was spent or earned.
        settings.store.start_coins = 100'000;
        start_server();
        register_player("alice");
        register_player("bob");
    }
};

TEST_F(BadInputTest, EachKindIsRefusedLoggedAndChangesNothing)
{
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    // One byte above the 256 that a field may hold, so the limit is tested right at its edge.
    const std::string long_text(257, 'x');

    // The command itself is valid; the extra byte lies outside the string's own count and must be
    // refused rather than ignored.
    std::vector<std::uint8_t> trailing = wire("IBuyWhat:2avatarka:alice");
    trailing.push_back('!');
    core::modelroom room;
    room.NameGlavnogo = "alice";
    room.MaxPLayers = 2;
    room.Stol = "100";
    room.max_in_koloda = "36";
    room.Type = "0:0:0";
    std::vector<std::uint8_t> cut_room;
    ASSERT_TRUE(core::write_record(cut_room, room));
    // Dropping the last three bytes leaves a record that starts correctly and runs out of data
    // while its fields are being read.
    cut_room.resize(cut_room.size() - 3);

    const struct {
        const char* kind;
        std::vector<std::uint8_t> bytes;
        // The part of the log line that names the check which refused the message; a case refused
        // for another reason fails here.
        std::string_view logged;
    } cases[] = {
        {"unknown command", wire("IBuyEverything:alice"), "unknown command \"IBuyEverything\""},
        {"too few fields", wire("IBuyWhat:2avatarka"), "\"IBuyWhat\" takes 2 field(s), got 1"},
        {"too many fields", wire("IBuyWhat:2avatarka:alice:x"), "\"IBuyWhat\" takes 2 field(s), got 3"},
        {"non-numeric number", wire("IncrementAchivmentSuccses:one:2:alice"), "is not a decimal number"},
        {"over-long item", wire("IBuyWhat:" + long_text + ":alice"), "longer than 256 bytes"},
        {"over-long name", wire("ClearAlert:" + long_text), "longer than 256 bytes"},
        {"command over 4 KiB", wire("SerchFriend:" + std::string(4100, 'a')), "above the limit of 4096"},
        {"bytes after the command", trailing, "not exactly one wire string"},
        {"invalid UTF-8", wire("SetAccesss:avatar:\xFF\xFE:alice"), "not valid UTF-8"},
        {"record cut short", cut_room, "modelroom record ends early"},
        {"no wire string at all", {0x01, 0x02}, "is not a wire string"},
    };

    // Taken once before the loop and compared after the last case, so a change made by any of the
    // refused messages would show at the end.
    const core::Player before = *alice.last_player();
    for (const auto& c : cases) {
        // A new capture for each case, so that a line logged for an earlier one cannot satisfy
        // these checks.
        platform::LogCapture log;
        alice.clear();
        alice.send_bytes(c.bytes);
        // Silence proves something only once the server has worked through the message, so the
        // connection is settled before received() is looked at.
        settle(alice);
        EXPECT_TRUE(alice.received().empty()) << c.kind << ": no answer";
        EXPECT_TRUE(log.contains("game server: peer ")) << c.kind << ": " << log.text();
        EXPECT_TRUE(log.contains(", alice): refused: ")) << c.kind << ": " << log.text();
        EXPECT_TRUE(log.contains(c.logged)) << c.kind << ": " << log.text();
        EXPECT_TRUE(alice.connected()) << c.kind;
        // The other connection is exercised after every refusal, not once at the end, which ties a
        // failure to the kind that caused it.
        settle(bob);
    }

    alice.clear();
    command(alice, "MyNameInfo:alice", 4);
    EXPECT_EQ(std::get<core::Player>(alice.received()[0]), before);
    EXPECT_TRUE(server().game().lobby().rooms().empty());
}

TEST_F(BadInputTest, CommandsBeforeMyNameInfoAreRefused)
{
    platform::LogCapture log;
    ProtocolClient& early = connect_game();
    // Served, these three messages would buy an avatar, pay for a video and open a room with a
    // stake, so each has its own trace to look for below.
    early.send_command("IBuyWhat:2avatarka:alice");
    early.send_command("ILookedReklama:alice:mon");
    core::modelroom room;
    room.NameGlavnogo = "alice";
    room.MaxPLayers = 2;
    room.Stol = "100";
    room.max_in_koloda = "36";
    room.Type = "0:0:0";
    early.send_room(room);
    ASSERT_EQ(prove(early, "alice"), "DeviceProof:ok");
    // Drops the proof's answer, so that the first message received afterwards is the player
    // record.
    early.clear();
    early.send_command("MyNameInfo:alice");
    ASSERT_TRUE(pump_until([&] { return early.received().size() >= 4; }));
    const auto& player = std::get<core::Player>(early.received()[0]);
    EXPECT_EQ(player.Monets, 100'000) << "nothing was bought, paid or staked";
    // The closing quote after 12 matters: a bought avatar 2 would make the list "1:12:2" and the
    // search would fail.
    EXPECT_NE(player.WhatBot.find(R"("Avatars":"1:12")"), std::string::npos) << player.WhatBot;
    EXPECT_TRUE(server().game().lobby().rooms().empty());
    EXPECT_TRUE(log.contains("refused: \"IBuyWhat\" before \"MyNameInfo:\"")) << log.text();
    EXPECT_TRUE(log.contains("refused: a modelroom record before \"MyNameInfo:\"")) << log.text();
}

TEST_F(BadInputTest, AConnectionAboveFiftyCommandsASecondIsDisconnected)
{
    platform::LogCapture log;
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    // Moves the sign-in messages out of the sliding second, so the rounds below start with an
    // empty count.
    clock.advance(1s);

    // Fifty in a second, second after second, is allowed: 49 searches and the probe that waits
    // for them, so every one of them is served before the clock moves on.
    for (int second = 0; second < 3; ++second) {
        for (int i = 0; i < 49; ++i)
            alice.send_command("SerchFriend:bob");
        settle(alice);
        clock.advance(1s);
    }
    // Three rounds of fifty make 150 messages, so the limit concerns the last second and not the
    // connection's total.
    EXPECT_TRUE(alice.connected());

    // The clock stands still here, so all 51 fall into one instant. The test waits for the
    // disconnection instead of settling, as a probe on this connection may get no answer.
    for (int i = 0; i < 51; ++i)
        alice.send_command("SerchFriend:bob");
    ASSERT_TRUE(pump_until([&] { return alice.disconnected().has_value(); }));
    EXPECT_FALSE(server().game().has_live_session("alice"));
    EXPECT_TRUE(log.contains("alice) sent more than 50 messages within a second; disconnected")) << log.text();
    settle(bob);
    EXPECT_TRUE(bob.connected());

    // The entry server applies the same limit to its own connections, even before anybody has
    // signed in.
    ProtocolClient& entry = connect_entry();
    for (int i = 0; i < 51; ++i)
        entry.send_command("ChechSesion:bob");
    ASSERT_TRUE(pump_until([&] { return entry.disconnected().has_value(); }));
    EXPECT_TRUE(log.contains("entry server: peer")) << log.text();
}

TEST(RateLimiter, CountsASlidingSecond)
{
    RateLimiter limiter(50);
    // Starting at 900 ms puts the next step at 1100 ms, past a full second, where a counter reset
    // on whole seconds would wrongly start again from zero.
    MonotonicTime now{900};
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(limiter.admit(now));
    now += 200ms; // a new calendar second, but the same sliding one
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(limiter.admit(now));
    EXPECT_FALSE(limiter.admit(now)) << "51 within 200 ms";
    // The 20 admitted at 1100 ms still count, leaving room for 30. The refused call at 1100 ms
    // must not have been counted, or only 29 would fit; and a message exactly 1000 ms old is
    // already outside the window.
    now = MonotonicTime{1900}; // the first 30 are a second old now
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(limiter.admit(now));
    EXPECT_FALSE(limiter.admit(now));
}

} // namespace
} // namespace durak::server::testing
