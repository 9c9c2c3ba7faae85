// The game server's lobby over real ENet: signing in and the identity bound to a connection, rooms
// and the room lists, cosmetics, videos, friends, invitations, alerts and achievements.

#include "server/support/server_fixture.h"

#include "core/json_records.h"
#include "core/room_lines.h"
#include "core/text_fields.h"
#include "platform/log.h"
#include "platform/log_limiter.h"

namespace durak::server::testing {
namespace {

// Stake and deck travel as strings, so a test can also ask for a stake that is no number. The
// defaults make a request the server accepts from an account holding the starting coins; each test
// overrides just the field it is about.
core::modelroom room_request(std::string creator, int seats = 2, std::string stake = "100", std::string deck = "36")
{
    core::modelroom room;
    room.NameRoom = "Комната";
    room.NameGlavnogo = std::move(creator);
    room.Type = "1:0:0";
    room.MaxPLayers = seats;
    room.Stol = std::move(stake);
    room.max_in_koloda = std::move(deck);
    return room;
}

// The pointer to member picks one list of the parsed WhatBot record, so the same helper reads
// avatars, card decks and so on. The ids keep their stored order, and the callers compare whole
// vectors: a newly bought item is expected at the end, as in "1", "12", "2".
std::vector<std::string> owned(const core::Player& player, std::string core::WhatBotToJson::*kind)
{
    auto what = core::parse_what_bot(player.WhatBot);
    EXPECT_TRUE(what);
    std::vector<std::string> ids;
    for (std::string_view id : core::split_fields((*what).*kind, ':'))
        ids.emplace_back(id);
    return ids;
}

// Fixture for all the lobby tests below. Each test begins with a running server and the accounts
// alice, bob and carol registered but not connected; a test signs in those it needs. Settings
// changed in a test body come after the server has started, so such a test calls restart_server()
// before relying on them.
class GameServerTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // This has to be set before the accounts are registered. The balances expected throughout
        // are worked out from it by hand, for example 97'500 after a stake of 2500 or 95'000 after
        // buying an avatar for 5000, so changing it means changing those numbers too.
        settings.store.start_coins = 100'000;
        start_server();
        for (const char* name : {"alice", "bob", "carol"})
            register_player(name);
    }

    // Creates a room and waits for "GoToCreatedRoom:"; gives the code.
    int create_room(ProtocolClient& client, const core::modelroom& room)
    {
        // The count is taken before sending, so the wait ends on a notice that arrives after the
        // request and an older one cannot pass for the reply.
        const std::size_t before = client.notices().size();
        client.send_room(room);
        EXPECT_TRUE(pump_until([&] { return client.notices().size() > before; }));
        const std::string reply = client.notices().back();
        EXPECT_TRUE(reply.starts_with("GoToCreatedRoom:")) << reply;
        // The code is the last field of the reply: "GoToCreatedRoom:7" gives 7. A reply without a
        // readable number gives -1, and the test then goes on with a code that names no room.
        return core::parse_decimal(core::split_fields(reply, ':').back()).value_or(-1);
    }

    // The last Player record after a command that answers with one.
    core::Player profile_after(ProtocolClient& client, std::string_view text)
    {
        // Counting the records first tells the new answer from one already received. Use this
        // helper only for commands answered with a Player record, refusals with an alert included;
        // after a command the server drops silently the wait would run out and fail the test. The
        // record is returned by value, so a caller can keep it and compare it with a later one.
        const std::size_t before = client.players();
        client.send_command(text);
        EXPECT_TRUE(pump_until([&] { return client.players() > before; })) << text;
        return client.last_player() ? *client.last_player() : core::Player{};
    }
};

TEST_F(GameServerTest, MyNameInfoAnswersProfileRoomListsAndFriends)
{
    ProtocolClient& alice = sign_in("Alice"); // any letter case finds the account
    ASSERT_EQ(alice.received().size(), 4U);
    // std::get throws when the record has another type, so these indexes check the order of the
    // answer as well: profile, room list, list of all rooms, friends.
    const auto& player = std::get<core::Player>(alice.received()[0]);
    EXPECT_EQ(player.Name, "Alice") << "the nickname as typed becomes the display form";
    EXPECT_EQ(player.Monets, 100'000);
    EXPECT_EQ(player.Llv, 1);
    EXPECT_EQ(player.Koloda, "def");
    // Later tests build on these starting items: avatar 12 can be chosen at once, while avatar 2
    // must be bought first.
    EXPECT_EQ(owned(player, &core::WhatBotToJson::Avatars), (std::vector<std::string>{"1", "12"}));
    EXPECT_EQ(owned(player, &core::WhatBotToJson::Kolods), (std::vector<std::string>{"def"}));
    EXPECT_TRUE(std::holds_alternative<core::roomlist>(alice.received()[1]));
    EXPECT_TRUE(std::holds_alternative<core::allrooms>(alice.received()[2]));
    EXPECT_EQ(std::get<core::info>(alice.received()[3]).infstr, R"(INFO_FREIND|{"FriendList":[]})");

    // The table asks again from the room scene: the same answer, the binding unchanged.
    alice.clear();
    command(alice, "MyNameInfo:alice", 4);
    EXPECT_EQ(std::get<core::Player>(alice.received()[0]).Name, "Alice");
}

// The binding is tried from both sides: a second connection asks for a name in use, then a bound
// connection asks for another name. Both are refused without an answer, so the test reads the
// reason from the log.
TEST_F(GameServerTest, ANicknameBindsToOneLiveConnection)
{
    platform::LogCapture log;
    ProtocolClient& alice = sign_in("alice");

    ProtocolClient& second = connect_game();
    ASSERT_EQ(prove(second, "alice"), "DeviceProof:ok") << "the owner's own device, but a live first session";
    // The capitals show that the check for a live session ignores letter case, just as the account
    // lookup does.
    second.send_command("MyNameInfo:ALICE");
    second.send_command("SerchFriend:bob"); // refused as well: the connection is not bound
    ProtocolClient& carol = sign_in("carol");
    // Silence cannot be waited for directly. A whole sign-in and a settled exchange on another
    // connection come first, so that the server has had its turn with the two commands above
    // before the empty list is checked.
    settle(carol);
    EXPECT_TRUE(second.received().empty());
    EXPECT_TRUE(log.contains("who is bound to another live connection")) << log.text();
    EXPECT_TRUE(log.contains("\"SerchFriend\" before \"MyNameInfo:\"")) << log.text();

    // A bound connection cannot switch to another player either.
    alice.clear();
    alice.send_command("MyNameInfo:bob");
    settle(alice);
    EXPECT_TRUE(alice.received().empty());
    EXPECT_TRUE(log.contains("bound to another player")) << log.text();

    // Once the first connection is gone the nickname binds again.
    alice.disconnect();
    // The server must have noticed the loss before the name is asked for again. A request sent too
    // early would be refused, and nothing here would repeat it.
    ASSERT_TRUE(pump_until([&] { return !server().game().has_live_session("alice"); }));
    // No new proof is needed: the one this connection gave at the start, before its first refused
    // attempt, still counts.
    second.send_command("MyNameInfo:alice");
    EXPECT_TRUE(pump_until([&] { return second.last_player() != nullptr; }));
}

TEST_F(GameServerTest, OnlyTheAccountsOwnDeviceSignsIn)
{
    platform::LogCapture log;
    ProtocolClient& bob = sign_in("bob");
    // A copy is kept because the connection goes away; the record received at the very end is
    // compared with it field by field.
    const core::Player bob_before = *bob.last_player();
    bob.disconnect();
    // With bob's session gone, a live connection can no longer be the reason for a refusal. What
    // is left to stop the attempts below is the missing proof.
    ASSERT_TRUE(pump_until([&] { return !server().game().has_live_session("bob"); }));

    // A stranger who knows the nickname: without a proof, with its own device, with a proof made for
    // another account, with a replayed proof of bob's: refused every time, nothing answered.
    auto stranger = platform::ed25519_generate();
    ProtocolClient& bare = connect_game();
    bare.send_command("MyNameInfo:bob");
    bare.send_command("ILookedReklama:bob:mon");
    ProtocolClient& own_device = connect_game();
    // The proof is made with the stranger's own key, while bob's account already belongs to
    // another device key, so the answer is "taken" and not "bad".
    EXPECT_EQ(prove(own_device, "bob", core::DeviceRole::Game, &*stranger), "DeviceProof:taken");
    own_device.send_command("MyNameInfo:bob");
    ProtocolClient& other_account = connect_game();
    EXPECT_EQ(prove(other_account, "alice"), "DeviceProof:ok");
    other_account.send_command("MyNameInfo:bob");
    ProtocolClient& watched = connect_game();
    // The proof is built by hand with bob's real key over the nonce of this one connection.
    // Keeping the text lets the test send exactly the same bytes again from another connection.
    const std::string proof =
        *core::device_proof_command(device_of("bob").seed, core::DeviceRole::Game, nonce(watched), "bob");
    watched.send_command(proof);
    // This connection asks for a nonce and ignores it. It then has one of its own, which differs
    // from the nonce the copied proof signed.
    ProtocolClient& replay = connect_game();
    (void)nonce(replay);
    replay.send_command(proof);
    replay.send_command("MyNameInfo:bob");
    watched.disconnect();
    // A nonce is answered on any connection: once it came, what was sent before has been served.
    for (ProtocolClient* c : {&bare, &own_device, &other_account, &replay})
        EXPECT_FALSE(nonce(*c).empty());
    for (ProtocolClient* c : {&bare, &own_device, &other_account, &replay})
        EXPECT_EQ(c->last_player(), nullptr) << "nobody but bob's device is bob";
    EXPECT_TRUE(replay.has_notice("DeviceProof:bad")) << "a proof is good for the nonce it signed only";
    EXPECT_TRUE(log.contains("without a proof of that account's device key")) << log.text();

    ProtocolClient& back = sign_in("bob");
    EXPECT_EQ(*back.last_player(), bob_before) << "coins, items, friends unchanged";
    // The capture was opened before bob's first sign-in, so the search covers the good proof, the
    // replayed one and all the refusals. Both the start of the command and its full text are
    // looked for.
    for (const char* secret : {"DeviceProof:bob:", proof.c_str()})
        EXPECT_FALSE(log.contains(secret)) << "no key or signature in the log";
}

TEST_F(GameServerTest, TheOwnersNewSignInTakesOverASilentConnection)
{
    // A short silence keeps the test quick. The server from SetUp is already running with the
    // former value, hence the restart.
    settings.takeover_silence = std::chrono::milliseconds(600);
    restart_server();
    platform::LogCapture log;
    ProtocolClient& crashed = sign_in("alice");
    ProtocolClient& live_twin = connect_game();
    ASSERT_EQ(prove(live_twin, "alice"), "DeviceProof:ok");
    live_twin.send_command("MyNameInfo:alice");
    // Asking for a nonce serves as a barrier: its answer shows that the "MyNameInfo:" sent before
    // it has been handled, so the missing profile is a refusal and not a delay.
    EXPECT_FALSE(nonce(live_twin).empty());
    EXPECT_EQ(live_twin.last_player(), nullptr) << "a live session still refuses a second one";

    crashed.freeze();
    // The session is still there but has gone quiet, which is a state of its own beside Live.
    // Signing in before it is reached would meet the same refusal as the twin above.
    ASSERT_TRUE(pump_until([&] { return server().game().session_state("alice") == SessionState::Silent; }));
    ProtocolClient& restarted = sign_in("alice");
    ASSERT_NE(restarted.last_player(), nullptr) << "no waiting for the link's time-out";
    EXPECT_TRUE(log.contains("takes the account over from")) << log.text();
    EXPECT_EQ(server().game().session_state("alice"), SessionState::Live);
}

TEST_F(GameServerTest, AnUnknownNicknameIsNotBound)
{
    platform::LogCapture log;
    ProtocolClient& ghost = connect_game();
    ghost.send_command("MyNameInfo:ghost");
    // This connection is bound to nobody yet, so the command must not be answered either. The
    // check that bob's profile is the first record received covers both commands at once.
    ghost.send_command("ClearAlert:ghost");
    ASSERT_EQ(prove(ghost, "bob"), "DeviceProof:ok");
    ghost.send_command("MyNameInfo:bob"); // the same connection may still sign in properly
    ASSERT_TRUE(pump_until([&] { return ghost.received().size() >= 4; }));
    EXPECT_EQ(std::get<core::Player>(ghost.received()[0]).Name, "bob") << "nothing came before bob's profile";
    EXPECT_TRUE(log.contains("\"MyNameInfo\" names \"ghost\", who has no account")) << log.text();
}

// Bob is properly signed in, yet each command carries alice's name where the acting player
// belongs. The test compares alice's whole profile before and after, then the rooms, and last the
// reasons in the log.
TEST_F(GameServerTest, ACommandNamingAnotherPlayerChangesNothingForThem)
{
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    command(alice, "AddToFriend:carol:alice", 2); // alice's friends list and profile; carol is not connected
    // Bob's open room gives the forged "TakeRoom:" a real free seat to aim at, and alice's
    // friendship with carol gives the forged "DeleteFriend:" something to remove. Without them
    // those commands would fail for another reason and prove nothing.
    const int code = create_room(bob, room_request("bob"));
    // Taken after the friendship is made, so that the one intended change is already part of the
    // record compared later.
    const core::Player alice_before = profile_after(alice, "MyNameInfo:alice");

    platform::LogCapture log;
    const std::string room = std::to_string(code);
    // If accepted, these would show up as another avatar, spent or gained coins, a changed friends
    // list, a new achievement or a second person in the room.
    const std::string cases[] = {
        "SetAccesss:avatar:12:alice",
        "IBuyWhat:2avatarka:alice",
        "ILookedReklama:alice:mon",
        "ILookedReklama:alice:don",
        "AddToFriend:bob:alice",
        "DeleteFriend:alice:carol",
        "ClearAlert:alice",
        "AchivmentSuccses:1:alice",
        "IncrementAchivmentSuccses:1:2:alice",
        "TakeRoom:" + room + ":alice",
        "InviteToStol:carol:" + room + ":alice",
    };
    for (const std::string& text : cases)
        bob.send_command(text);
    core::modelroom forged = room_request("alice");
    bob.send_room(forged);
    settle(bob);

    EXPECT_EQ(profile_after(alice, "MyNameInfo:alice"), alice_before);
    // The one seat taken is bob's, who sits in the room he created. A single room in the lobby
    // means that the request forged in alice's name opened none.
    EXPECT_EQ(server().game().lobby().find_room(code)->seated(), 1);
    EXPECT_EQ(server().game().lobby().rooms().size(), 1U);
    EXPECT_TRUE(log.contains("names the player \"alice\", not the connection's own")) << log.text();
    EXPECT_TRUE(log.contains("names the creator \"alice\"")) << log.text();
}

TEST_F(GameServerTest, CreatingAndTakingARoom)
{
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    ProtocolClient& carol = sign_in("carol");
    alice.clear();
    bob.clear();
    carol.clear();

    // Seats, stake and deck all differ from the defaults of room_request(), so the checks of the
    // room line below could not pass on default values.
    const int code = create_room(alice, room_request("alice", 3, "2500", "52"));
    // The client answers "GoToCreatedRoom:" by taking the room, where its creator already sits.
    command(alice, "TakeRoom:" + std::to_string(code) + ":alice", 2);
    // The whole list is compared, which fixes the order and rules out extra notices. Seats are
    // numbered from 0: the creator has 0 and bob, the next to come, gets 1.
    EXPECT_EQ(alice.notices(), (std::vector<std::string>{"GoToCreatedRoom:" + std::to_string(code),
                                                         "TakeRoomRespon:OK", "YourNumberInRoom:0"}));

    // The lobby connections hear of the new room.
    ASSERT_TRUE(pump_until([&] { return bob.last_roomlist() && carol.last_roomlist(); }));
    ASSERT_EQ(bob.last_roomlist()->arrrooms.size(), 1U);
    auto line = core::parse_room_line(bob.last_roomlist()->arrrooms[0], core::RoomLineForm::Long);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->code, code);
    EXPECT_EQ(line->NameGlavnogo, "alice");
    EXPECT_EQ(line->Stol, "2500");
    EXPECT_EQ(line->max_in_koloda, "52");
    EXPECT_EQ(line->MaxPLayers, 3);
    EXPECT_EQ(line->kolvoPlayers, 1);
    EXPECT_EQ(line->Type, "1:0:0");
    ASSERT_EQ(bob.last_allrooms()->alrom.size(), 1U);

    bob.clear();
    command(bob, "TakeRoom:" + std::to_string(code) + ":bob", 2);
    EXPECT_EQ(bob.notices(), (std::vector<std::string>{"TakeRoomRespon:OK", "YourNumberInRoom:1"}));
    // A later list replaces the one before it, so the condition fetches the pointer afresh on each
    // try and checks it for null. In the raw line ":3:2:" is the number of seats followed by the
    // number of players.
    ASSERT_TRUE(pump_until([&] {
        auto* list = carol.last_roomlist();
        return list && list->arrrooms.size() == 1 && list->arrrooms[0].find(":3:2:") != std::string::npos;
    })) << "carol sees two of three seats taken";
    // 100'000 less the stake of 2500. The coins leave the balance on taking the seat, before a
    // game has begun.
    EXPECT_EQ(profile_after(bob, "MyNameInfo:bob").Monets, 97'500) << "the stake is held";

    // Leaving by losing the connection frees the seat and returns the stake.
    bob.disconnect();
    ASSERT_TRUE(pump_until([&] {
        auto* list = carol.last_roomlist();
        return list && list->arrrooms.size() == 1 && list->arrrooms[0].find(":3:1:") != std::string::npos;
    }));
    alice.disconnect();
    // Bob signs in again only after the room is gone from carol's list, so the balance of 100'000
    // read below is the one after his stake came back.
    ASSERT_TRUE(pump_until([&] { return carol.last_roomlist() && carol.last_roomlist()->arrrooms.empty(); }))
        << "an empty room closes";
    ProtocolClient& bob_again = sign_in("bob");
    EXPECT_EQ(bob_again.last_player()->Monets, 100'000);
}

TEST_F(GameServerTest, RoomRefusalsAreShownAsAlerts)
{
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    // Each request breaks one rule and keeps the others, so its alert can come from that rule
    // alone. The stake of 100001 is one coin more than alice has, and the deck of 24 is allowed as
    // such but not for five players.
    const struct {
        core::modelroom room;
        std::string_view alert;
    } cases[] = {
        {room_request("alice", 1), "от 2 до 6"},
        {room_request("alice", 7), "от 2 до 6"},
        {room_request("alice", 2, "100", "30"), "24, 36 или 52"},
        {room_request("alice", 5, "100", "24"), "до 4 игроков"},
        {room_request("alice", 2, "сто"), "неверная ставка"},
        {room_request("alice", 2, "100001"), "Недостаточно монет"},
    };
    // A refused room is answered with a Player record carrying the alert, not with a notice, so
    // the loop counts those records. The unchanged balance shows that no stake was held.
    for (const auto& c : cases) {
        const std::size_t before = alice.players();
        alice.send_room(c.room);
        ASSERT_TRUE(pump_until([&] { return alice.players() > before; }));
        EXPECT_NE(alice.last_player()->Alert.find(c.alert), std::string::npos) << alice.last_player()->Alert;
        EXPECT_EQ(alice.last_player()->Monets, 100'000);
    }
    core::modelroom bad_rules = room_request("alice");
    // The rules have two fields here instead of three. This request is not expected to bring an
    // alert, so the test settles the connection and looks at the server's rooms.
    bad_rules.Type = "1:1";
    alice.send_room(bad_rules);
    settle(alice);
    EXPECT_TRUE(server().game().lobby().rooms().empty());
    EXPECT_FALSE(alice.has_notice("GoToCreatedRoom:1"));

    const int full = create_room(bob, room_request("bob", 2, "100"));
    ProtocolClient& carol = sign_in("carol");
    // Carol takes the second of two seats. That makes the room full for alice, and it also gives
    // carol a room of her own to invite from further down, though bob created it.
    command(carol, "TakeRoom:" + std::to_string(full) + ":carol", 2);
    const struct {
        std::string text;
        std::string_view alert;
    } takes[] = {
        {"TakeRoom:" + std::to_string(full) + ":alice", "нет свободных мест"},
        {"TakeRoom:999:alice", "Такой комнаты больше нет"},
    };
    for (const auto& t : takes) {
        const core::Player answer = profile_after(alice, t.text);
        EXPECT_NE(answer.Alert.find(t.alert), std::string::npos) << t.text << ": " << answer.Alert;
    }
    EXPECT_FALSE(alice.has_notice("TakeRoomRespon:OK"));

    // A stored alert is only replaced in the refusal's record, never in the store.
    command(carol, "AddToFriend:alice:carol", 2);
    command(carol, "InviteToStol:alice:" + std::to_string(full) + ":carol", 0);
    ASSERT_TRUE(pump_until([&] { return alice.last_player()->Alert.find("Вас пригласили") != std::string::npos; }));
    // The two lines belong together: the refusal shows its own alert, and the next plain profile
    // shows the invitation again. Storing the refusal would have wiped out an invitation alice had
    // not answered yet.
    EXPECT_NE(profile_after(alice, "TakeRoom:999:alice").Alert.find("Такой комнаты"), std::string::npos);
    EXPECT_NE(profile_after(alice, "MyNameInfo:alice").Alert.find("Вас пригласили"), std::string::npos);
}

TEST_F(GameServerTest, RoomsAboveTheCoinsCannotBeTaken)
{
    ProtocolClient& alice = sign_in("alice");
    // The stake equals alice's whole balance, which is allowed: a stake is refused only when it is
    // above the coins at hand.
    const int code = create_room(alice, room_request("alice", 2, "100000"));
    ProtocolClient& bob = sign_in("bob");
    command(bob, "ILookedReklama:bob:mon"); // 100 200 coins: enough
    ProtocolClient& carol = sign_in("carol");
    command(carol, "IBuyWhat:jkavatarka:carol"); // not an item: nothing is spent
    command(carol, "IBuyWhat:jk:carol");         // 100 000 coins spent: nothing left
    EXPECT_EQ(carol.last_player()->Monets, 0);

    EXPECT_NE(profile_after(carol, "TakeRoom:" + std::to_string(code) + ":carol").Alert.find("Недостаточно монет"),
              std::string::npos);
    command(bob, "TakeRoom:" + std::to_string(code) + ":bob", 2);
    EXPECT_TRUE(bob.has_notice("TakeRoomRespon:OK"));
}

TEST_F(GameServerTest, ChoosingAndBuyingCosmetics)
{
    ProtocolClient& alice = sign_in("alice");
    EXPECT_EQ(profile_after(alice, "SetAccesss:avatar:12:alice").Avatar, "12");

    // A refusal still answers with the full profile, so the test sees in one record that the
    // avatar is unchanged and why. An item not owned and an unknown kind of item get different
    // alerts.
    core::Player refused = profile_after(alice, "SetAccesss:avatar:2:alice");
    EXPECT_EQ(refused.Avatar, "12");
    EXPECT_EQ(refused.Alert, "Этот предмет ещё не куплен");
    EXPECT_EQ(profile_after(alice, "SetAccesss:hat:1:alice").Alert, "Такого предмета нет");

    platform::LogCapture log;
    core::Player bought = profile_after(alice, "IBuyWhat:2avatarka:alice");
    EXPECT_EQ(bought.Monets, 95'000);
    EXPECT_TRUE(log.contains("alice): bought \"2avatarka\" for 5000 coins")) << "each purchase is logged: " << log.text();
    // The purchase names the item "2avatarka", while the list of owned avatars and the later
    // choice use the bare id "2".
    EXPECT_EQ(owned(bought, &core::WhatBotToJson::Avatars), (std::vector<std::string>{"1", "12", "2"}));
    EXPECT_EQ(profile_after(alice, "SetAccesss:avatar:2:alice").Avatar, "2");
    EXPECT_EQ(profile_after(alice, "IBuyWhat:pk:alice").Koloda, "def") << "bought, not chosen";
    EXPECT_EQ(owned(*alice.last_player(), &core::WhatBotToJson::Kolods), (std::vector<std::string>{"def"}))
        << "25 premium coins were not there";

    // The balance is checked after each refusal, since buying an owned item again must not cost
    // another 5000. The last case is an id without a kind, which is not an item.
    const struct {
        std::string_view text;
        std::string_view alert;
    } cases[] = {
        {"IBuyWhat:2avatarka:alice", "Этот предмет уже куплен"},
        {"IBuyWhat:pk:alice", "Недостаточно премиум-монет для покупки"},
        {"IBuyWhat:stol9:alice", "Такого предмета нет"},
        {"IBuyWhat:2:alice", "Такого предмета нет"},
    };
    for (const auto& c : cases) {
        const core::Player answer = profile_after(alice, c.text);
        EXPECT_EQ(answer.Alert, c.alert) << c.text;
        EXPECT_EQ(answer.Monets, 95'000) << c.text;
    }
    // 95'000 less 30'000 for the table. In the purchase the kind stands before the id, in "stol2",
    // and the choice below names the two as separate fields.
    EXPECT_EQ(profile_after(alice, "IBuyWhat:stol2:alice").Monets, 65'000);
    EXPECT_EQ(profile_after(alice, "SetAccesss:stol:2:alice").StolSprite, "2");
}

TEST_F(GameServerTest, RewardedVideosPayOnTheServersClock)
{
    ProtocolClient& alice = sign_in("alice");
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:don").DonMonets, 2);
    const core::Player too_soon = profile_after(alice, "ILookedReklama:alice:don");
    EXPECT_EQ(too_soon.DonMonets, 2);
    EXPECT_EQ(too_soon.Alert, "Награду за этот ролик можно получить раз в 2 часа");
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:mon").Monets, 100'200) << "coins any time";

    // The wait is tried on both sides of its edge: one second short pays nothing, the full two
    // hours pay 2 more. The early claim does not restart the wait, otherwise the one a second
    // later would be refused as well.
    clock.advance(std::chrono::hours(2) - std::chrono::seconds(1));
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:don").DonMonets, 2);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:don").DonMonets, 4);
    // An unknown kind of video pays nothing but is still answered with the profile.
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:gold").DonMonets, 4);
}

TEST_F(GameServerTest, CoinVideosPayOncePerVideoLengthAndUpToADailyNumber)
{
    // A video length of 30 s and three paid videos a day, small enough to reach both limits in a
    // few steps. The restart makes the server use them.
    settings.coin_videos = CoinVideoSettings{std::chrono::seconds(30), 3};
    restart_server();
    ProtocolClient& alice = sign_in("alice");
    platform::LogCapture log;
    // Twenty claims in a row pay one video, not twenty.
    for (int i = 0; i < 20; ++i)
        command(alice, "ILookedReklama:alice:mon");
    // At 200 coins a video, twenty paid claims would have given 104'000.
    EXPECT_EQ(alice.last_player()->Monets, 100'200);
    EXPECT_EQ(alice.last_player()->Alert, "Следующий ролик можно посмотреть через 30 с");
    EXPECT_TRUE(log.contains("refused: coin video: the last one was paid less than 30 s ago"));

    // Paid at 0 s, refused at 29 s, paid at 30 s: the refused claim does not push the next payment
    // back. The payment at 60 s is the third and uses up the day.
    clock.advance(std::chrono::seconds(29));
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:mon").Monets, 100'200);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:mon").Monets, 100'400) << "one video length later";
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:mon").Monets, 100'600);

    // The fourth of the day is refused however long the wait; the next day pays again.
    clock.advance(std::chrono::minutes(10));
    const core::Player capped = profile_after(alice, "ILookedReklama:alice:mon");
    EXPECT_EQ(capped.Monets, 100'600);
    EXPECT_EQ(capped.Alert, "Награды за ролики на сегодня закончились");
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:don").DonMonets, 2) << "the premium video has its own limit";
    clock.advance(std::chrono::hours(24));
    EXPECT_EQ(profile_after(alice, "ILookedReklama:alice:mon").Monets, 100'800);
}

TEST_F(GameServerTest, RepeatedRefusalsFromOneAddressAreLoggedAFewTimesAndCounted)
{
    ProtocolClient& alice = sign_in("alice");
    platform::LogCapture log;
    // Each command has a different name, yet all forty are expected to count as one kind of
    // refusal. A limit keyed on the full text would let a client fill the log by varying it.
    for (int i = 0; i < 40; ++i)
        command(alice, "NoSuchCommand" + std::to_string(i) + ":x", 0);
    settle(alice);
    std::size_t lines = 0;
    // Counts the matches in the captured text; each search starts one character past the last
    // match, so the loop moves on and ends when none is left.
    for (auto at = log.text().find("refused: unknown command"); at != std::string::npos;
         at = log.text().find("refused: unknown command", at + 1))
        ++lines;
    EXPECT_EQ(lines, platform::LogLimiter::Limits{}.lines_per_window);
    // The count of dropped lines is expected once the window is over. Forty refusals less the 5
    // written leave 35, and that number is fixed in the text below, so a change of the default
    // limit needs a change there.
    clock.advance(platform::LogLimiter::Limits{}.window);
    settle(alice);
    EXPECT_TRUE(log.contains("game server: left out 35 more lines of \"unknown command \" from 127.0.0.1"))
        << log.text();
}

TEST_F(GameServerTest, FriendsAreSearchedAddedAndRemovedBothWays)
{
    register_player("admin");
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    // The answer is "yes" only for someone who can be added now. An unknown name, the player's own
    // name and an empty one all give "no", and so does a friend already on the list, as checked
    // further down.
    const struct {
        std::string_view text;
        std::string_view answer;
    } searches[] = {
        {"SerchFriend:bob", "SerchFriend:yes"},   {"SerchFriend:BOB", "SerchFriend:yes"},
        {"SerchFriend:nobody", "SerchFriend:no"}, {"SerchFriend:alice", "SerchFriend:no"},
        {"SerchFriend:", "SerchFriend:no"},
    };
    for (const auto& s : searches) {
        alice.clear();
        command(alice, s.text);
        EXPECT_EQ(alice.notices(), std::vector<std::string>{std::string(s.answer)}) << s.text;
    }

    alice.clear();
    bob.clear();
    command(alice, "AddToFriend:bob:alice", 2);
    // Bob sent nothing, but a friendship is entered on both sides at once, so he too is sent a new
    // list and profile.
    ASSERT_TRUE(pump_until([&] { return bob.players() == 1; }));
    for (ProtocolClient* side : {&alice, &bob}) {
        // The notice is a tag and a JSON list parted by '|', so the second field is the list.
        auto friends = core::parse_friend_list(core::split_fields(side->notices().at(0), '|').at(1));
        ASSERT_TRUE(friends);
        ASSERT_EQ(friends->FriendList.size(), 1U);
        EXPECT_EQ(friends->FriendList[0].Name, side == &alice ? "bob" : "alice");
        EXPECT_EQ(side->last_player()->Friends, side == &alice ? "bob" : "alice");
    }
    alice.clear();
    command(alice, "SerchFriend:bob");
    EXPECT_EQ(alice.notices().back(), "SerchFriend:no") << "already a friend";

    // Mind the order of the fields: "AddToFriend:" names the friend first and the player second,
    // "DeleteFriend:" the player first and the friend second.
    const struct {
        std::string_view text;
        std::string_view alert;
    } refusals[] = {
        {"AddToFriend:bob:alice", "Этот игрок уже у вас в друзьях"},
        {"AddToFriend:alice:alice", "Нельзя добавить в друзья самого себя"},
        {"AddToFriend:nobody:alice", "Такого игрока нет"},
        {"DeleteFriend:alice:carol", "Этого игрока нет в списке друзей"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(profile_after(alice, r.text).Alert, r.alert) << r.text;

    command(alice, "AddToFriend:admin:alice", 2);
    // The account is registered as "admin"; the capital letter shows that the protection cannot be
    // passed by spelling the name differently.
    EXPECT_EQ(profile_after(alice, "DeleteFriend:alice:Admin").Alert, "Этого друга удалить нельзя");
    EXPECT_EQ(alice.last_player()->Friends, "bob:admin");

    alice.clear();
    bob.clear();
    command(alice, "DeleteFriend:alice:bob", 2);
    ASSERT_TRUE(pump_until([&] { return bob.players() == 1; }));
    EXPECT_EQ(alice.last_player()->Friends, "admin");
    EXPECT_EQ(bob.last_player()->Friends, "");
    EXPECT_EQ(bob.notices().at(0), R"(INFO_FREIND|{"FriendList":[]})");
}

TEST_F(GameServerTest, InvitationsGoToFriendsAtMostOnceIn15Seconds)
{
    platform::LogCapture log;
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    command(alice, "AddToFriend:bob:alice", 2);
    command(alice, "AddToFriend:carol:alice", 2);
    const int code = create_room(alice, room_request("alice", 4, "500"));
    const std::string room = std::to_string(code);

    // Cleared so that the single Player record waited for is the one that brings the invitation.
    bob.clear();
    command(alice, "InviteToStol:bob:" + room + ":alice", 0);
    ASSERT_TRUE(pump_until([&] { return bob.players() == 1; }));
    const std::string alert = bob.last_player()->Alert;
    // The alert begins with the room's code and a colon, then comes the text for the player, which
    // also mentions the stake of 500.
    EXPECT_TRUE(alert.starts_with(room + ":")) << alert;
    EXPECT_NE(alert.find("Вас пригласили"), std::string::npos);
    EXPECT_NE(alert.find("500"), std::string::npos);

    // Too soon for another one, even to another friend; carol, not connected, finds it on sign-in.
    command(alice, "InviteToStol:carol:" + room + ":alice", 0);
    settle(alice);
    EXPECT_TRUE(log.contains("another invitation within 15 s")) << log.text();
    // Exactly 15 s are enough. The attempt refused just before does not count as an invitation, so
    // it does not start a new wait.
    clock.advance(std::chrono::seconds(15));
    command(alice, "InviteToStol:carol:" + room + ":alice", 0);
    settle(alice);
    ProtocolClient& carol = sign_in("carol");
    EXPECT_TRUE(carol.last_player()->Alert.starts_with(room + ":Вас пригласили"));

    // Only friends, and only to the inviter's own room.
    clock.advance(std::chrono::seconds(15));
    // Carol sits at no table, so her invitation fails on the room before friendship matters. Alice
    // does sit in the room, so hers fails on the name. The clock was moved on first, to keep the
    // 15 s limit from being the reason.
    command(carol, "InviteToStol:bob:" + room + ":carol", 0);
    command(alice, "InviteToStol:nobody:" + room + ":alice", 0);
    settle(alice);
    EXPECT_TRUE(log.contains("names room " + room + ", where the connection does not sit")) << log.text();
    EXPECT_TRUE(log.contains("\"InviteToStol\" names \"nobody\", who is not a friend")) << log.text();

    EXPECT_EQ(profile_after(bob, "ClearAlert:bob").Alert, "");
    EXPECT_EQ(profile_after(bob, "MyNameInfo:bob").Alert, "") << "cleared in the store";
}

// Three limits meet here: 15 s between one sender's invitations, 15 s during which an invitation
// is kept from being replaced by another sender's, and 60 s before the same sender may invite the
// same friend again. The clock runs through 0, 15 and 60 s.
TEST_F(GameServerTest, AnInvitationNeitherFloodsAFriendNorReplacesAnotherSendersStandingOne)
{
    platform::LogCapture log;
    register_player("dave");
    register_player("erin");
    ProtocolClient& alice = sign_in("alice");
    ProtocolClient& bob = sign_in("bob");
    ProtocolClient& dave = sign_in("dave");
    ProtocolClient& erin = sign_in("erin");
    // Strangers make themselves bob's friends: friendship needs no asking.
    for (auto [sender, name] : {std::pair{&alice, "alice"}, std::pair{&dave, "dave"}, std::pair{&erin, "erin"}})
        command(*sender, std::string("AddToFriend:bob:") + name, 2);
    // An inviter must sit in the room named, so each of the three needs a room. The different
    // codes also tell whose invitation bob holds, as the alert starts with the code.
    const std::string alices = std::to_string(create_room(alice, room_request("alice", 4, "500")));
    const std::string daves = std::to_string(create_room(dave, room_request("dave", 4, "100")));
    const std::string erins = std::to_string(create_room(erin, room_request("erin", 4, "100")));
    // Asks the server for the profile on every call, so it reads the stored alert and not the last
    // one pushed to bob.
    auto bobs_alert = [&] { return profile_after(bob, "MyNameInfo:bob").Alert; };

    command(alice, "InviteToStol:bob:" + alices + ":alice", 0);
    settle(alice);
    ASSERT_TRUE(bobs_alert().starts_with(alices + ":")) << bobs_alert();

    command(dave, "InviteToStol:bob:" + daves + ":dave", 0);
    settle(dave);
    EXPECT_TRUE(bobs_alert().starts_with(alices + ":")) << "alice's invitation still stands";
    EXPECT_TRUE(log.contains("\"bob\" holds another player's invitation of less than 15 s")) << log.text();

    clock.advance(std::chrono::seconds(15));
    command(alice, "InviteToStol:bob:" + alices + ":alice", 0);
    settle(alice);
    EXPECT_TRUE(log.contains("another invitation to \"bob\" within 60 s")) << log.text();
    // Dave's refused attempt at 0 s did not start his own 60 s for bob, otherwise this one would
    // fail.
    command(dave, "InviteToStol:bob:" + daves + ":dave", 0);
    settle(dave);
    EXPECT_TRUE(bobs_alert().starts_with(daves + ":")) << "alice's stood its 15 s: dave's replaces it";

    // Cleared, an invitation no longer stands, however young.
    EXPECT_EQ(profile_after(bob, "ClearAlert:bob").Alert, "");
    command(erin, "InviteToStol:bob:" + erins + ":erin", 0);
    settle(erin);
    EXPECT_TRUE(bobs_alert().starts_with(erins + ":")) << bobs_alert();

    // A minute after alice's first, hers goes out again over erin's, which stood its 15 s.
    clock.advance(std::chrono::seconds(45));
    command(alice, "InviteToStol:bob:" + alices + ":alice", 0);
    settle(alice);
    EXPECT_TRUE(bobs_alert().starts_with(alices + ":")) << bobs_alert();

    // The friend who never asked ends the friendship for both.
    command(bob, "DeleteFriend:bob:alice", 2);
    EXPECT_EQ(profile_after(bob, "MyNameInfo:bob").Friends, "dave:erin");
    EXPECT_EQ(profile_after(alice, "MyNameInfo:alice").Friends, "");
}

TEST_F(GameServerTest, AchievementsAreRecordedOncePerStep)
{
    platform::LogCapture log;
    ProtocolClient& alice = sign_in("alice");
    for (const char* text : {"AchivmentSuccses:1:alice", "AchivmentSuccses:1:alice", "IncrementAchivmentSuccses:1:2:alice",
                             "IncrementAchivmentSuccses:2:2:alice", "AchivmentSuccses:9:alice",
                             "AchivmentSuccses:2:alice", "IncrementAchivmentSuccses:5:3:alice"})
        alice.send_command(text);
    // Entries are parted by ':' and a stepped one is stored as number-step, the reverse of the
    // command: "IncrementAchivmentSuccses:1:2" is step 1 of achievement 2 and becomes "2-1". The
    // repeated 1 adds nothing, and the last three commands leave no entry.
    EXPECT_EQ(profile_after(alice, "MyNameInfo:alice").Dostijeniy, "1:2-1:2-2");
    EXPECT_TRUE(log.contains("achievement number 9 is not 1 to 7")) << log.text();
}

TEST_F(GameServerTest, TableCommandsNeedASeatOfTheirOwn)
{
    platform::LogCapture log;
    ProtocolClient& alice = sign_in("alice");
    // Sent while alice has no room, so it must be refused for the missing seat. It has to come
    // before create_room(), which seats her.
    command(alice, "ILivedFormStol", 0);
    const int code = create_room(alice, room_request("alice"));
    const std::string room = std::to_string(code);
    // As the creator alice has seat 0, so the room in the command is right and the seat number
    // alone is wrong. The command gets no answer; settling the connection comes before the log is
    // read.
    command(alice, "IAmReady:true:" + room + ":1", 0); // not alice's seat
    settle(alice);
    EXPECT_TRUE(log.contains("\"ILivedFormStol\" from a player who sits at no table")) << log.text();
    EXPECT_TRUE(log.contains("names seat 1, not the connection's own")) << log.text();
}

} // namespace
} // namespace durak::server::testing
