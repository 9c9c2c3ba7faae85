// The main menu's controller: the profile in the header and the session, notifications and
// invitations, the rewarded-video offer and its reward, panel switching, the speed switch, the deck
// choice with the room it creates, and the way into a table.

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/message_reader.h"
#include "menu_fixture.h"

using namespace durak;
using namespace durak::lobby_test;
using platform::Node;
using std::chrono::hours;
using std::chrono::seconds;

namespace {

// Returns the text of the node's first child, which is where the header keeps its figure; the
// child and its text component must exist, because nothing is checked here.
std::string value_of(const platform::Ref<Node>& trio) { return trio->child(0)->text()->text; }

// Adds nothing to the fixture and only gives the suite its name. Each test gets a fresh engine,
// session and menu from SetUp, so nothing carries over between tests.
class Menu : public MenuFixture {};

} // namespace

// Hands the record straight to ApllyOtvet, without the connection, so that what is checked is the
// controller's own copying into the header nodes and the session.
TEST_F(Menu, AProfileFillsTheHeaderAndTheSession)
{
    core::Player p = profile();
    menu->ApllyOtvet(p);

    // The controller keeps the exact number; only the header texts are shortened.
    EXPECT_EQ(menu->Monets, 123456);
    // 123456 is 123.456 thousand and the tail is cut, not rounded: rounding would have given
    // 123.5K.
    EXPECT_EQ(value_of(menu->Val), "123.4K");
    EXPECT_EQ(value_of(menu->Val2), "123.4K");
    EXPECT_EQ(value_of(menu->DonVal), "7");
    EXPECT_EQ(value_of(menu->DonVal2), "7");
    EXPECT_EQ(value_of(menu->Lvl), "3");
    EXPECT_EQ(menu->Lvl2->child(1)->text()->text, "3");
    Node& bar = *menu->Lvl2->child(0);
    // To_Next_Llv becomes the slider's maximum and NowPoints its value, so the bar works in points
    // and not in a fraction of 1.
    EXPECT_FLOAT_EQ(bar.slider()->max, 100);
    EXPECT_FLOAT_EQ(bar.slider()->value(), 30);
    EXPECT_EQ(bar.child(3)->text()->text, "30/100");
    EXPECT_EQ(menu->NameText->text()->text, "Вася");
    // The sprite name is the profile's id followed by a fixed ending: "5" gives "5avatarka", and
    // the frame "2" gives "2ramka".
    EXPECT_EQ(menu->Avatar->image()->sprite, "5avatarka");
    EXPECT_TRUE(menu->Ranka->active_self());
    EXPECT_EQ(menu->Ranka->image()->sprite, "2ramka");

    // Some values change their name on the way: StolSprite "4" arrives as Stol, and Koloda "pk"
    // arrives as anim.
    EXPECT_EQ(session().Stol, "4");
    EXPECT_EQ(session().avatarka, "5");
    EXPECT_EQ(session().Ramka, "2");
    EXPECT_EQ(session().lvl, 3);
    EXPECT_EQ(session().NowPoints, 30);
    EXPECT_EQ(session().ToNextLvl, 100);
    EXPECT_EQ(session().anim, "pk");
    // The friends list is kept as it came, with its outer separators; splitting and trimming are
    // left to whoever reads it.
    EXPECT_EQ(menu->LatestFriends(), ":anna:boris:");
}

TEST_F(Menu, PicturesWithoutACatalogueEntryKeepTheOldOnes)
{
    // The avatar and the frame are decided separately: an id without a picture leaves the sprite
    // alone, while the frame's visibility depends only on whether the value means "no frame". So
    // "77" shows Ranka with the earlier "1ramka".
    const struct {
        const char* avatar;
        const char* ramka;
        const char* avatar_shown;
        bool frame_shown;
        const char* frame_picture;
    } cases[] = {
        {"99", "-1", "1avatarka", false, "1ramka"},  // no frame: Ranka stays hidden
        {"12", "", "12avatarka", false, "1ramka"},
        {"3", " ", "3avatarka", false, "1ramka"},
        {"99", "77", "1avatarka", true, "1ramka"},   // an unknown frame is still shown
        {"2", "3", "2avatarka", true, "3ramka"},
    };
    for (const auto& c : cases) {
        // The cases share one menu, so the pictures go back to known ones first; otherwise "the
        // old one" would be whatever the previous case had set.
        menu->Avatar->image()->sprite = "1avatarka";
        menu->Ranka->image()->sprite = "1ramka";
        // Starting hidden means that a shown frame was switched on by ApllyOtvet in this very
        // case.
        menu->Ranka->set_active(false);
        core::Player p = profile();
        p.Avatar = c.avatar;
        p.Ramka = c.ramka;
        menu->ApllyOtvet(p);
        EXPECT_EQ(menu->Avatar->image()->sprite, c.avatar_shown) << c.avatar;
        EXPECT_EQ(menu->Ranka->active_self(), c.frame_shown) << '"' << c.ramka << '"';
        EXPECT_EQ(menu->Ranka->image()->sprite, c.frame_picture) << '"' << c.ramka << '"';
    }
}

TEST_F(Menu, AnAlertOpensTheInvitationOrThePlainNotice)
{
    // The length is counted in characters, not bytes: "Я" is two bytes but one character and opens
    // nothing. The capitals in the second case show that the invitation wording is matched without
    // regard to case, Cyrillic included.
    const struct {
        const char* alert;
        bool opened;
        bool invitation;
    } cases[] = {
        {"1234:Вас пригласили за стол", true, true},
        {"1234:ВАС ПРИГЛАСИЛИ", true, true},
        {"Ок", true, false},   // two characters (four bytes) open a plain notice
        {"Я", false, false},
    };
    Node& panel = *menu->ALERT_PANEL;
    for (const auto& c : cases) {
        // Closed before each case, so an open panel can only come from the alert being applied.
        panel.set_active(false);
        core::Player p = profile();
        p.Alert = c.alert;
        menu->ApllyOtvet(p);
        ASSERT_EQ(panel.active_self(), c.opened) << c.alert;
        if (!c.opened)
            continue;
        // Children 1 and 2 belong to the invitation and child 3 to the plain notice. The two sets
        // exclude each other, and the alert's text goes into child 1 or child 3 accordingly.
        EXPECT_EQ(panel.child(1)->active_self(), c.invitation) << c.alert;
        EXPECT_EQ(panel.child(2)->active_self(), c.invitation) << c.alert;
        EXPECT_EQ(panel.child(3)->active_self(), !c.invitation) << c.alert;
        EXPECT_EQ(panel.child(c.invitation ? 1 : 3)->text()->text, c.alert);
    }

    // The profile goes in first and the panel is opened by hand afterwards, so it is the frame's
    // update, not ApllyOtvet, that closes it again.
    core::Player cleared = profile();
    menu->ApllyOtvet(cleared);
    panel.set_active(true);
    engine.step(0.02);
    EXPECT_FALSE(panel.active_self()) << "an empty alert keeps the panel closed every frame";
}

TEST_F(Menu, WhyTheTableTookTheSeatShowsWhenTheMenuIsBackUntilClosed)
{
    // The table keeps the server's reason; the profile the table's plate cleared comes after it.
    const std::string why = "Вы не нажали «ГОТОВ» вовремя, и место за столом освободилось.";
    // Has to be set before the scene loads, because the menu that is built next picks it up from
    // the session.
    session().farewell = why;
    engine.load_scene(scenes::kMenuScene);
    engine.step(0.02);
    engine.step(0.02);
    // The fixture's menu pointer was taken from the first load, so the controller of the new scene
    // is looked up again.
    auto* again = engine.find_component<lobby::MainScript>("Main Camera");
    ASSERT_NE(again, nullptr);
    Node& panel = *again->ALERT_PANEL;
    ASSERT_TRUE(panel.active_self());
    EXPECT_EQ(panel.child(3)->text()->text, why);
    // Showing the reason also empties it in the session, so a later return to the menu would not
    // repeat it.
    EXPECT_TRUE(session().farewell.empty()) << "said once";

    // This time the profile travels as bytes through the endpoint, the way a server's answer does,
    // and has to be read and dispatched before it reaches the menu.
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(core::append_record(payload, profile()).ok());
    endpoint().deliver(payload);
    engine.step(0.02);
    engine.step(0.02);
    EXPECT_TRUE(panel.active_self()) << "a profile without an alert does not hide it";
    // The farewell outlives an empty alert, so an explicit CLOSE is what ends it.
    again->AlertPanel("CLOSE");
    engine.step(0.02);
    EXPECT_FALSE(panel.active_self());
}

TEST_F(Menu, AcceptingAnInvitationJoinsItsRoomWithTheStakeFromAllRooms)
{
    // The invitation carries only the room's number, the part before the colon; the stake has to
    // be looked up by that code in the list of all rooms.
    core::modelroom line;
    line.code = 1234;
    line.Stol = "500";
    rooms->set_allrooms({line});
    // A stake that no room here has, so the 500 checked below must have come from the list.
    session().MineHowInRoom = 77;

    core::Player p = profile();
    p.Alert = "1234:Вас пригласили за стол";
    menu->ApllyOtvet(p);
    menu->ApllyInvite();
    engine.step(0.02);

    // MyNameInfo is the request made during SetUp. The seat is asked for before the alert is
    // cleared, and the order of the commands is part of the check.
    EXPECT_EQ(sent(), (std::vector<std::string>{"MyNameInfo:vasya", "TakeRoom:1234:vasya", "ClearAlert:vasya"}));
    EXPECT_EQ(session().room, 1234);
    EXPECT_EQ(session().MineHowInRoom, 500);
    EXPECT_FALSE(menu->ALERT_PANEL->active_self());

    // A room the browser does not know is still joined; only the stake stays.
    p.Alert = "99:вас пригласили";
    // Room 99 is not in the list, so the stake of 500 left by the first invitation stays in the
    // session. Index 3 follows the three commands checked above, and TakeRoom is there without a
    // frame having run.
    menu->ApllyOtvet(p);
    menu->ApllyInvite();
    EXPECT_EQ(sent().at(3), "TakeRoom:99:vasya");
    EXPECT_EQ(session().room, 99);
    EXPECT_EQ(session().MineHowInRoom, 500);
}

// "стол" stands where the room number should be. No TakeRoom goes out and the session's room stays
// 0, but the alert is still cleared, so the same bad invitation is not kept.
TEST_F(Menu, AnInvitationWithoutANumberIsRefused)
{
    core::Player p = profile();
    p.Alert = "стол:Вас пригласили";
    menu->ApllyOtvet(p);
    platform::LogCapture log;
    menu->ApllyInvite();
    engine.step(0.02);
    EXPECT_TRUE(log.contains("invitation refused"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"MyNameInfo:vasya", "ClearAlert:vasya"}));
    EXPECT_EQ(session().room, 0);
}

TEST_F(Menu, OnlyCloseClosesTheNotice)
{
    menu->ALERT_PANEL->set_active(true);
    // Set by hand because an empty alert closes the panel on every frame; without it the panel
    // would vanish after "OK" as well and the check would prove nothing.
    menu->MineInfo.Alert = "Привет";
    menu->AlertPanel("OK");
    engine.step(0.02);
    EXPECT_TRUE(menu->ALERT_PANEL->active_self());
    menu->AlertPanel("CLOSE");
    engine.step(0.02);
    EXPECT_FALSE(menu->ALERT_PANEL->active_self());
    // Closing also tells the server to drop the alert.
    EXPECT_EQ(sent().back(), "ClearAlert:vasya");
}

TEST_F(Menu, ThePremiumVideoIsOfferedOnceTwoHoursHavePassed)
{
    // The smallest time stands for a video never watched. Subtracting it from the present would
    // overflow the clock's count, so the rule must give "due" for it without that subtraction.
    EXPECT_TRUE(lobby::MainScript::premium_video_due(core::GameManager::Time::min(), std::chrono::system_clock::now()));

    // A fixed moment fifty 365-day years after the clock's epoch, so the test does not depend on
    // the real time.
    auto last = std::chrono::system_clock::time_point{} + hours(24 * 365 * 50);
    session().UsingReklama = last;
    auto now = last + hours(2);
    // The clock reads now by reference, so changing the variable later moves the engine's time
    // without installing it again.
    engine.set_wall_clock([&now] { return now; });
    engine.step(0.02);
    EXPECT_FALSE(menu->REKLAMA->active_self()) << "nothing is offered before the service is ready";
    EXPECT_FALSE(menu->REKLAMAmon->active_self());

    video->make_ready("rewardedVideo");
    // Readiness gets two frames to reach the menu and its buttons; the change of time further down
    // needs only one.
    engine.step(0.02);
    engine.step(0.02);
    ASSERT_TRUE(menu->reklamaREadu);
    EXPECT_FALSE(menu->REKLAMA->active_self()) << "exactly 2 hours is not yet later";
    EXPECT_TRUE(menu->REKLAMAmon->active_self());

    // Two hours and one second is strictly more than the limit, so the offers swap: REKLAMA
    // appears and REKLAMAmon goes, the two never being shown together here.
    now += seconds(1);
    engine.step(0.02);
    EXPECT_TRUE(menu->REKLAMA->active_self());
    EXPECT_FALSE(menu->REKLAMAmon->active_self());
}

TEST_F(Menu, AWatchedPremiumVideoIsRewardedAndRemembered)
{
    auto now = std::chrono::system_clock::time_point{} + hours(24 * 365 * 50);
    engine.set_wall_clock([&now] { return now; });

    // Watched stands last on purpose: each round empties the sent list, and the checks after the
    // loop read what the final round left there.
    const struct {
        platform::VideoResult result;
        bool rewarded;
    } cases[] = {
        {platform::VideoResult::Skipped, false},
        {platform::VideoResult::Failed, false},
        {platform::VideoResult::Watched, true},
    };
    for (const auto& c : cases) {
        endpoint().sent.clear();
        store->clear_calls();
        video->make_ready("rewardedVideo");
        engine.step(0.02);
        // The outcome must be chosen before the video is shown, and it reaches the menu only in
        // the frames stepped afterwards.
        video->result_on_show = c.result;
        menu->LookReklama(0);
        EXPECT_EQ(video->showing(), "rewardedVideo");
        engine.step(0.02);
        engine.step(0.02);
        EXPECT_EQ(!endpoint().sent.empty(), c.rewarded) << platform::to_string(c.result);
        // SaveTime is the stored moment of the last reward. A skipped or failed video must not
        // write it, or the player would wait two hours for nothing.
        EXPECT_EQ(store->values().count("SaveTime"), c.rewarded ? 1u : 0u) << platform::to_string(c.result);
    }
    EXPECT_EQ(sent(), (std::vector<std::string>{"ILookedReklama:vasya:don"}));
    // The session holds the same moment as the engine's clock, which stands still in this test.
    EXPECT_EQ(session().UsingReklama, now);
}

TEST_F(Menu, OnlyThePremiumVideoCanBeAskedFor)
{
    video->make_ready("rewardedVideo");
    engine.step(0.02);
    menu->LookReklama(1);
    EXPECT_EQ(video->showing(), "");
    // The call log is checked as well as showing(), which would miss a video that had started and
    // already ended.
    EXPECT_EQ(std::count(video->calls.begin(), video->calls.end(), "show rewardedVideo"), 0);
    // A wrong kind is planted first, so the 0 below must have been written by LookReklama.
    menu->reklam = 3;
    menu->LookReklama(0);
    EXPECT_EQ(menu->reklam, 0) << "the premium video records its kind";
}

TEST_F(Menu, AchievementsFollowTheProfileWhileSignedIn)
{
    // The friends' achievement needs ten names. The second list has ten separators but only nine
    // names, so counting separators or untrimmed parts would report it too early.
    const struct {
        const char* friends;
        bool signed_in;
        bool friends_reported;
    } cases[] = {
        {"a:b:c:d:e:f:g:h:i:j", true, true},
        {":a:b:c:d:e:f:g:h:i:", true, false},
        {"a:b:c:d:e:f:g:h:i:j", false, false},
    };
    for (const auto& c : cases) {
        // Reports and the sign-in are reset in each case, since the last case must run signed out
        // after two signed-in ones.
        services->reports.clear();
        services->set_signed_in(false);
        if (c.signed_in)
            sign_in();
        core::Player p = profile();
        p.Friends = c.friends;
        menu->ApllyOtvet(p);
        bool reported = std::any_of(services->reports.begin(), services->reports.end(),
                                    [](const auto& r) { return r.id == "durak_achievement_6"; });
        EXPECT_EQ(reported, c.friends_reported) << c.friends << (c.signed_in ? " signed in" : " signed out");
        // The fixture's profile has 12 wins and 123456 coins, so something is always due to be
        // reported once the player is signed in, whatever the friends list says.
        EXPECT_EQ(services->reports.empty(), !c.signed_in) << "wins and coins are reported only while signed in";
    }
}

TEST_F(Menu, TheProfileIsAskedForOncePerRun)
{
    // The one request comes from SetUp, and SentInfo in the session remembers it.
    EXPECT_EQ(sent(), (std::vector<std::string>{"MyNameInfo:vasya"}));
    EXPECT_TRUE(session().SentInfo);
    EXPECT_EQ(session().Scene, "main");

    // Leaves the session as a return from a table would, so the resets below are visible.
    session().ingame = true;
    session().Scene = "room";
    // A second controller on the same engine shares the session and finds SentInfo already set, so
    // it does not ask again, but it still resets ingame and Scene.
    Node& again = engine.create_node("Main Camera");
    again.add_component<lobby::MainScript>();
    engine.step(0.02);
    engine.step(0.02);
    EXPECT_EQ(sent(), (std::vector<std::string>{"MyNameInfo:vasya"}));
    EXPECT_FALSE(session().ingame);
    EXPECT_EQ(session().Scene, "main");
}

TEST_F(Menu, TheSpeedSwitchTogglesItsPictureAndTheConnectionsFlag)
{
    EXPECT_EQ(menu->YskorIm->image()->sprite, "speed_off");
    // One call changes both the picture and the connection's flag; they must stay in step, because
    // the picture is how the player sees the setting.
    menu->SetScor();
    EXPECT_EQ(menu->YskorIm->image()->sprite, "speed_on");
    EXPECT_TRUE(client->speedOrNot);
    menu->SetScor();
    EXPECT_EQ(menu->YskorIm->image()->sprite, "speed_off");
    EXPECT_FALSE(client->speedOrNot);
}

TEST_F(Menu, PanelsOpenOnPageOneAndCloseBackToTheMainPage)
{
    // Both openers follow the same convention, 1 to open and 0 to close, so one body can test
    // them.
    struct Case {
        const char* what;
        std::function<void(int)> open;
        Node* panel;
        Node* back;
    };
    lobby::MainScript& m = *menu;
    const Case cases[] = {
        {"shop", [&m](int w) { m.OpenShop(w); }, menu->Shop.get(), menu->back2.get()},
        {"inventory", [&m](int w) { m.OpentInventory(w); }, menu->Inventory.get(), menu->back.get()},
    };
    Node& strip_node = *menu->Content;
    for (const Case& c : cases) {
        c.open(1);
        // Page 1 of the strip lies one width of 1920 to the left, and the strip's ID has to agree
        // with that position.
        EXPECT_FLOAT_EQ(strip_node.local_position().x, -1920) << c.what;
        EXPECT_EQ(strip->ID, 1) << c.what;
        EXPECT_TRUE(c.panel->active_self()) << c.what;
        EXPECT_TRUE(c.back->active_self()) << c.what;
        // These nodes are hidden along with the move and must all come back on closing, or the
        // main page would be left with holes.
        for (Node* main : main_page)
            EXPECT_FALSE(main->active_self()) << c.what << ": " << main->name();

        c.open(0);
        EXPECT_FLOAT_EQ(strip_node.local_position().x, 0) << c.what;
        EXPECT_FALSE(c.panel->active_self()) << c.what;
        EXPECT_FALSE(c.back->active_self()) << c.what;
        for (Node* main : main_page)
            EXPECT_TRUE(main->active_self()) << c.what << ": " << main->name();
    }

    menu->OpenFriendList(1);
    EXPECT_TRUE(menu->Friend_Panel->active_self());
    EXPECT_FALSE(menu->MainMenu->active_self());
    // The friends panel hides less than the shop and the inventory do, which is why it stands
    // outside the table above.
    EXPECT_TRUE(menu->CloseBut->active_self()) << "the friends panel leaves the exit button";
    menu->OpenFriendList(0);
    EXPECT_FALSE(menu->Friend_Panel->active_self());
    EXPECT_TRUE(menu->MainMenu->active_self());
}

TEST_F(Menu, TheFriendsListGoesToTheFriendsPanel)
{
    menu->SynsFriend(R"({"FriendList":[{"Name":"anna","Llv":4},{"Name":"boris","Llv":9}]})");
    ASSERT_EQ(friends_list->Frinds.size(), 2u);
    EXPECT_EQ(friends_list->Frinds[1].Name, "boris");

    platform::LogCapture log;
    // The earlier two friends are still in the list, so a failed parse must leave them as they
    // were and say so in the log.
    menu->SynsFriend("not json");
    EXPECT_EQ(friends_list->Frinds.size(), 2u) << "a list that does not parse changes nothing";
    EXPECT_FALSE(log.text().empty());
}

TEST_F(Menu, TheSmallDeckIsOfferedUpToFourSeats)
{
    Node& seats = *strip->CostPlayers[1];
    const struct {
        float seats;
        bool small_deck;
    } cases[] = {{2, true}, {4, true}, {5, false}, {6, false}};
    for (const auto& c : cases) {
        // Set without notifying, so no slider handler runs: CreateRoom has to read the seats
        // itself at the moment the choice opens.
        seats.slider()->set_value_without_notify(c.seats);
        menu->CreateRoom(0);
        EXPECT_TRUE(menu->ChoseKolods->active_self());
        EXPECT_EQ(menu->ChoseKolods->child(2)->button()->interactable, c.small_deck) << c.seats << " seats";
        // Closes the choice so that the next case opens it anew with its own number of seats.
        menu->CreateRoom(1);
        EXPECT_FALSE(menu->ChoseKolods->active_self());
    }
}

TEST_F(Menu, ChoosingADeckSendsTheNewRoom)
{
    // Position 13 is the highest stake, 1000000, and the second slider holds the number of seats.
    strip->CostPlayers[0]->slider()->set_value_without_notify(13);
    strip->CostPlayers[1]->slider()->set_value_without_notify(4);
    // Only the first and third switches are on; the untouched second one gives the 0 in the middle
    // of "1:0:1".
    strip->types[0]->slider()->set_value_without_notify(1);
    strip->types[2]->slider()->set_value_without_notify(1);
    menu->SetScor();
    menu->CreateRoom(0);
    menu->ChooseKolods("52");

    EXPECT_FALSE(menu->ChoseKolods->active_self());
    EXPECT_EQ(menu->Koloda, "52");
    // The chosen deck's button gets picture 1 and the other picture 0, so exactly one looks
    // selected.
    EXPECT_EQ(menu->ButtonsKoloda[0]->image()->sprite, menu->ButonImag[1]);
    EXPECT_EQ(menu->ButtonsKoloda[1]->image()->sprite, menu->ButonImag[0]);
    EXPECT_EQ(session().MineHowInRoom, 1000000);

    // The payload is decoded with the game's own reader, so the check covers the fields and not a
    // byte layout. The handler copies the room out for use after read returns.
    core::MessageReader reader;
    core::modelroom room;
    (void)reader.subscribe<core::modelroom>([&room](core::modelroom& r, platform::PeerId) { room = r; });
    reader.read(endpoint().sent.back(), 7);
    EXPECT_EQ(room.NameRoom, "Комната");
    EXPECT_EQ(room.NameGlavnogo, "vasya");
    EXPECT_EQ(room.Type, "1:0:1");
    EXPECT_TRUE(room.GoSpeed);
    EXPECT_EQ(room.MaxPLayers, 4);
    EXPECT_EQ(room.Stol, "1000000");
    EXPECT_EQ(room.max_in_koloda, "52");
    EXPECT_EQ(room.code, 0);
    EXPECT_EQ(room.kolvoPlayers, 0);
}

TEST_F(Menu, TakingATableShowsTheOverlayThatLoadsTheRoomScene)
{
    // Spreads the scene load over several frames, so it is not finished the moment it is asked
    // for.
    engine.set_async_load_frames(3);
    menu->ShowLoadingOverlay();
    EXPECT_TRUE(menu->sl->active_self());
    menu->ShowLoadingOverlay();  // a second answer does not start a second load
    // Ten frames of 0.02 seconds, well beyond the three that the load takes.
    engine.advance(0.2, 0.02);
    EXPECT_EQ(engine.scene_index(), 2);
    EXPECT_NE(engine.find("Main Camera Room"), nullptr);
}

TEST_F(Menu, DeleteKeyErasesEveryStoredKey)
{
    // One text and one number, to show that the kind of value does not matter.
    store->set_string("SaveName", "x");
    store->set_int("InfoPanel", 1);
    menu->DeleteKey();
    EXPECT_TRUE(store->values().empty());
}
