// The entry server over real ENet: registration behind the device's proof, the session check
// against live game connections, moving an account to a new device, and the keys checked in the
// transport's handshake.

#include "server/support/server_fixture.h"

#include "platform/log.h"

namespace durak::server::testing {
namespace {

class EntryServerTest : public ServerFixture {
protected:
    // Every test starts with a running server; a test that needs other settings or a ready-made
    // account restarts it.
    void SetUp() override { start_server(); }

    // One command on a fresh entry connection, and its one reply.
    std::string ask(std::string_view text)
    {
        ProtocolClient& entry = connect_entry();
        EXPECT_TRUE(entry.connected());
        entry.send_command(text);
        // EXPECT rather than ASSERT, because a fatal check cannot be used in a function that
        // returns a value. When no reply comes the test is marked as failed and the caller gets an
        // empty string.
        EXPECT_TRUE(pump_until([&] { return !entry.notices().empty(); })) << text;
        entry.disconnect();
        return entry.notices().empty() ? std::string() : entry.notices().front();
    }

    // A registration on a fresh entry connection, its device proven for `name` first (the proof's
    // own answer is not waited for: a malformed name may leave it unanswered); the registration's
    // answer.
    std::string register_as(std::string_view name, std::string_view text,
                            const platform::Ed25519KeyPair* device = nullptr)
    {
        ProtocolClient& entry = connect_entry();
        EXPECT_TRUE(entry.connected());
        const std::string hex = nonce(entry);
        // Without a device given, the key belonging to the name signs, so repeated calls for one
        // name come from the same device. Passing another key plays a stranger who claims that
        // name.
        auto proof = core::device_proof_command((device ? *device : device_of(name)).seed, core::DeviceRole::Entry,
                                                hex, name);
        EXPECT_TRUE(proof);
        entry.send_command(*proof);
        // Sent after the proof on the same connection, because a registration that no proof came
        // before is refused.
        entry.send_command(text);
        std::string answer;
        EXPECT_TRUE(pump_until([&] {
            // The nonce and the proof's answer are notices on this connection too, so the
            // registration's answer is picked out by its text and not by its position.
            for (const std::string& notice : entry.notices())
                if (notice == "OkIAmRegistedYou" || notice == "BadNameBad")
                    answer = notice;
            return !answer.empty();
        })) << text;
        entry.disconnect();
        return answer;
    }
};

TEST_F(EntryServerTest, RegistersNewNicknamesOnce)
{
    EXPECT_EQ(register_as("abc", "Register:abc:1"), "OkIAmRegistedYou");
    EXPECT_EQ(register_as("ирина_2", "Register:ирина_2:12"), "OkIAmRegistedYou");
    auto stranger = platform::ed25519_generate();
    ASSERT_TRUE(stranger);
    // The stranger's proof is for the right name but made with another key, so what refuses it is
    // that the name already belongs to the first device.
    EXPECT_EQ(register_as("abc", "Register:abc:1", &*stranger), "BadNameBad") << "another device";
    EXPECT_EQ(register_as("ABC", "Register:ABC:12", &*stranger), "BadNameBad") << "taken in another letter case";
    EXPECT_EQ(register_as("abc", "Register:abc:1"), "OkIAmRegistedYou")
        << "the owner's own device registering again (its storage erased) is answered as registered";

    // The last field of the registration comes back as the avatar. It is still "1" here, so the
    // refused "Register:ABC:12" has not changed the account.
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
    // Each pair is the name the device proves and the text then sent. Not all cases have a bad
    // name: "abc" is refused once for the 7 and once for the missing field, and "a:b:c" has a
    // field too many.
    const std::pair<std::string, std::string> cases[] = {
        {"ab", "Register:ab:1"},          {too_long, "Register:" + too_long + ":1"},
        {"a b c", "Register:a b c:1"},    {"a.b.c", "Register:a.b.c:1"},
        {"abc", "Register:abc:7"},        {"", "Register::1"},
        {"a", "Register:a:b:c"},          {"abc", "Register:abc"},
        {"cartsbito", "Register:cartsbito:1"}, {std::string(300, 'x'), "Register:" + std::string(300, 'x') + ":1"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(register_as(name, text), "BadNameBad") << text;
    EXPECT_TRUE(log.contains("entry server: peer")) << log.text();
    // "abc" was refused twice in the table above, so its success now shows that a refusal does not
    // use up the name.
    EXPECT_EQ(register_as("abc", "Register:abc:1"), "OkIAmRegistedYou") << "none of the refused names was stored";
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
    // The server learns of the disconnect only while events are pumped; asking before it has
    // dropped the session could still be answered with yes.
    ASSERT_TRUE(pump_until([&] { return !server().game().has_live_session("alice"); }));
    EXPECT_EQ(ask("ChechSesion:alice"), "ChechSesion:no");
}

TEST_F(EntryServerTest, ARegistrationNeedsItsDevicesProof)
{
    platform::LogCapture log;
    EXPECT_EQ(ask("Register:abc:1"), "BadNameBad") << "no proof at all";
    EXPECT_TRUE(log.contains("without a device proof")) << log.text();
    // The proof itself is for "other", so a connection that has proven one name cannot register a
    // different one.
    EXPECT_EQ(register_as("other", "Register:abc:1"), "BadNameBad") << "a proof for another name";

    // A proof seen once is worth nothing again: not on another connection, not for another nonce,
    // not twice on its own connection.
    ProtocolClient& first = connect_entry();
    const std::string hex = nonce(first);
    // Made for the first connection's nonce but not sent there yet. The replays below therefore
    // fail because the proof is tied to that connection and nonce, not because it has been used
    // already.
    const std::string proof = *core::device_proof_command(device_of("abc").seed, core::DeviceRole::Entry, hex, "abc");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Attempt 0 replays the proof on a connection that never asked for a nonce, attempt 1 on
        // one that holds a different nonce.
        ProtocolClient& replay = connect_entry();
        if (attempt == 1)
            (void)nonce(replay);  // a fresh nonce of its own
        replay.send_command(proof);
        replay.send_command("Register:abc:1");
        ASSERT_TRUE(pump_until([&] { return replay.has_notice("BadNameBad"); })) << attempt;
        EXPECT_TRUE(replay.has_notice("DeviceProof:bad")) << attempt;
    }
    first.send_command(proof);
    first.send_command(proof);
    // Three notices are expected: the nonce at index 0, then one answer for each proof. The first
    // is "new" and not "ok" because every registration of "abc" so far was refused, so there is no
    // such account.
    ASSERT_TRUE(pump_until([&] { return first.notices().size() >= 3; }));
    EXPECT_EQ(first.notices()[1], "DeviceProof:new");
    EXPECT_EQ(first.notices()[2], "DeviceProof:bad") << "a nonce is good for one proof";
    // A game-server proof does not sign anybody in at the entry server, nor the other way round.
    ProtocolClient& crossed = connect_entry();
    const std::string crossed_nonce = nonce(crossed);
    // Device, name and nonce all fit this connection; only the role differs, so the role has to be
    // part of what is signed.
    crossed.send_command(*core::device_proof_command(device_of("abc").seed, core::DeviceRole::Game, crossed_nonce, "abc"));
    ASSERT_TRUE(pump_until([&] { return crossed.has_notice("DeviceProof:bad"); }));
    EXPECT_FALSE(log.contains(hex)) << "no nonce in the log";
}

TEST_F(EntryServerTest, AnAccountMadeBeforeDeviceKeysTakesTheFirstDeviceThatSignsIn)
{
    // Written straight into the store, as the accounts of a server from before device keys are.
    restart_with_account("veteran");
    // The order matters: the account has no key yet and takes that of the first device to prove
    // itself, so the owner goes before the stranger.
    ProtocolClient& first = connect_entry();
    EXPECT_EQ(prove(first, "veteran", core::DeviceRole::Entry), "DeviceProof:ok") << "the key is given to the account";
    auto stranger = platform::ed25519_generate();
    ProtocolClient& second = connect_entry();
    EXPECT_EQ(prove(second, "veteran", core::DeviceRole::Entry, &*stranger), "DeviceProof:taken");
    ProtocolClient& again = connect_entry();
    EXPECT_EQ(prove(again, "Veteran", core::DeviceRole::Entry), "DeviceProof:ok") << "the owner, in any letter case";
}

TEST_F(EntryServerTest, SilentGameConnectionsGiveWayToTheOwnersDevice)
{
    // Set before the restart, so that the server started there runs with it.
    settings.takeover_silence = std::chrono::milliseconds(600);
    restart_server();
    register_player("alice");
    ProtocolClient& game = sign_in("alice");
    // Asks as the owner: the proof comes first on the same connection and the check follows it.
    // The plain ask() sends no proof and so stands for anybody else.
    auto owner_asks = [&] {
        ProtocolClient& entry = connect_entry();
        EXPECT_EQ(prove(entry, "alice", core::DeviceRole::Entry), "DeviceProof:ok");
        entry.send_command("ChechSesion:alice");
        std::string answer;
        EXPECT_TRUE(pump_until([&] {
            for (const std::string& n : entry.notices())
                if (n.starts_with("ChechSesion"))
                    answer = n;
            return !answer.empty();
        }));
        return answer;
    };
    EXPECT_EQ(owner_asks(), "ChechSesion:yes") << "a live session is still a second session";
    // The client stops answering (a crash): once its link has been silent long enough, the owner's
    // device is let through, while anybody else still hears of the session.
    game.freeze();
    // Silent is a state between live and gone: the server still keeps the session, but has heard
    // nothing on its link for the takeover time.
    ASSERT_TRUE(pump_until([&] { return server().game().session_state("alice") == SessionState::Silent; }));
    // The same silent session gives two answers: no to the proven owner, who may then sign in, and
    // yes to a connection without a proof.
    EXPECT_EQ(owner_asks(), "ChechSesion:no");
    EXPECT_EQ(ask("ChechSesion:alice"), "ChechSesion:yes");
}

TEST_F(EntryServerTest, ATransferCodeMovesTheAccountToANewDeviceOnce)
{
    register_player("alice");
    ProtocolClient& game = sign_in("alice");
    command(game, "TransferCode", 1);
    const std::string shown = game.notices().back();
    ASSERT_TRUE(shown.starts_with("TransferCode:")) << shown;
    // 13 is the length of "TransferCode:", so what remains is the bare code.
    const std::string code = shown.substr(13);
    ASSERT_EQ(code.size(), 9U);

    auto fresh = platform::ed25519_generate();
    ASSERT_TRUE(fresh);
    auto transfer = [&](std::string_view typed) {
        ProtocolClient& entry = connect_entry();
        const std::string hex = nonce(entry);
        // Signed with the new device's key over this connection's nonce; the typed code is what
        // ties the request to the old device's account.
        entry.send_command(*core::device_transfer_command(fresh->seed, hex, "alice", typed));
        std::string answer;
        EXPECT_TRUE(pump_until([&] {
            for (const std::string& n : entry.notices())
                if (n == "OkIAmRegistedYou" || n == "DeviceTransfer:bad")
                    answer = n;
            return !answer.empty();
        }));
        entry.disconnect();
        return answer;
    };
    // Chosen so that it can never equal the real code: "000000000" unless that is the code itself,
    // then "000000001".
    const std::string wrong = code == "000000000" ? "000000001" : "000000000";
    EXPECT_EQ(transfer(wrong), "DeviceTransfer:bad");
    EXPECT_EQ(transfer(code), "OkIAmRegistedYou") << "one wrong guess does not void the code";
    EXPECT_EQ(transfer(code), "DeviceTransfer:bad") << "used up";

    // The old device's game connection is closed, the new device holds the account now, and the
    // old device's key stops working.
    EXPECT_TRUE(pump_until([&] { return game.disconnected().has_value(); }));
    EXPECT_FALSE(server().game().has_live_session("alice"));
    ProtocolClient& new_device = connect_entry();
    // Both sides of the move are checked: the new key is accepted for the name, and the old one is
    // now answered like a stranger's.
    EXPECT_EQ(prove(new_device, "alice", core::DeviceRole::Entry, &*fresh), "DeviceProof:ok");
    ProtocolClient& old_device = connect_entry();
    EXPECT_EQ(prove(old_device, "alice", core::DeviceRole::Entry), "DeviceProof:taken");
}

TEST_F(EntryServerTest, FiveWrongTransferCodesVoidTheCode)
{
    register_player("alice");
    ProtocolClient& game = sign_in("alice");
    command(game, "TransferCode", 1);
    const std::string code = game.notices().back().substr(13);
    auto fresh = platform::ed25519_generate();
    auto transfer = [&](std::string_view typed) {
        ProtocolClient& entry = connect_entry();
        // Each guess opens its own connection with its own nonce, so the wrong guesses have to be
        // counted across connections for the code to become void.
        entry.send_command(*core::device_transfer_command(fresh->seed, nonce(entry), "alice", typed));
        EXPECT_TRUE(pump_until([&] { return entry.has_notice("OkIAmRegistedYou") || entry.has_notice("DeviceTransfer:bad"); }));
        return entry.has_notice("OkIAmRegistedYou");
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(transfer(code == "111111111" ? "222222222" : "111111111"));
    // The right code now gets the same refusal as a wrong one. A single wrong guess leaves a code
    // usable, as the test before this one shows.
    EXPECT_FALSE(transfer(code)) << "a code guessed at five times is void";
}

TEST_F(EntryServerTest, WrongKeysAreRejectedInTheHandshake)
{
    for (bool entry : {true, false}) {
        ProtocolClient& client = entry ? connect_entry("DurakEntry") : connect_game("DurakGame");
        // disconnected() is an optional, so a client that was let in holds no reason and fails the
        // comparison as well.
        EXPECT_EQ(client.disconnected(), platform::DisconnectReason::ConnectionRejected) << entry;
    }
}

TEST_F(EntryServerTest, IgnoresWhatItDoesNotServe)
{
    platform::LogCapture log;
    ProtocolClient& entry = connect_entry();
    entry.send_command("MyNameInfo:abc");
    entry.send_command("ChechSesion");
    // The one valid command goes last: its reply ends the wait, and a list of exactly one notice
    // then shows that the two before it were logged but not answered.
    entry.send_command("ChechSesion:abc");
    ASSERT_TRUE(pump_until([&] { return !entry.notices().empty(); }));
    EXPECT_EQ(entry.notices(), std::vector<std::string>{"ChechSesion:no"}) << "only the well-formed check is answered";
    EXPECT_TRUE(log.contains("unknown command \"MyNameInfo\"")) << log.text();
    EXPECT_TRUE(log.contains("\"ChechSesion\" takes 1 field(s), got 0")) << log.text();
}

} // namespace
} // namespace durak::server::testing
