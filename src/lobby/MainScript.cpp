/*
 * Drives the main menu from the moment its scene starts until a table is loaded. start settles
 * what the last table left in the session, then applies the latest stored profile or asks the
 * connection for one. Profiles arrive through ApllyOtvet, which copies them into MineInfo, Monets
 * and the session and redraws the header, while update refreshes what changes between profiles.
 * The session object outlives a single visit, so notes meant for one visit are consumed when read.
 * Button handlers look up the connection and services at the moment of use and cope with their
 * absence, and ShowLoadingOverlay is the way out to the room scene.
 */
#include "lobby/MainScript.h"

#include <algorithm>
#include <utility>

#include "core/ClientSript.h"
#include "core/alerts.h"
#include "core/commands.h"
#include "core/deployment_config.h"
#include "core/json_records.h"
#include "core/text_fields.h"
#include "core/unicode_text.h"
#include "lobby/FriendsList.h"
#include "lobby/Inventory.h"
#include "lobby/ListOfRooms.h"
#include "lobby/quick_game.h"
#include "lobby/ScrollMainMenu.h"
#include "lobby/Shop.h"
#include "lobby/menu_texts.h"
#include "platform/game_services.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/view.h"
#include "lobby/Setttings.h"
#include "startup/AchivmentsManager.h"
#include "startup/GPSManager.h"
#include "startup/LoadingScreen.h"
#include "startup/Savee.h"

namespace durak::lobby {

using core::GameManager;
using platform::Node;
using platform::log;
using startup::AchivmentsManager;

using platform::view::set_text;
using platform::view::show;

namespace {

// ShowLoadingOverlay loads this scene on each of its paths, through the loading screen or
// directly.
constexpr int kRoomScene = 2;

// The trios of the header show their value in their first child.
void set_value(Node* trio, std::string_view text) { set_text(trio ? trio->child(0) : nullptr, text); }

// The picture of the last catalogue entry whose picture has that name; empty when none has.
std::string last_picture_named(const std::vector<platform::Ref<Node>>& entries, const std::string& name)
{
    // The result can only be the requested name itself or empty, so the search really answers
    // whether the catalogue has that picture. Entries without a node or an image are skipped.
    std::string found;
    for (const auto& entry : entries)
        if (Node* e = entry.get(); e && e->image() && e->image()->sprite == name)
            found = e->image()->sprite;
    return found;
}

} // namespace

// ---- Reading -------------------------------------------------------------------------------------

void MainScript::ShowTransferCode(std::string_view digits)
{
    Node* panel = Settings.get();
    if (auto* settings = panel ? panel->get_component<Setttings>() : nullptr)
        settings->ShowTransferCode(digits);
}

core::ClientSript* MainScript::client() const
{
    // Looked up by object name on each call instead of being cached. The result may be null, so
    // callers test it before use.
    return engine().find_component<core::ClientSript>("Client");
}

bool MainScript::signed_in() const { return startup::GPSManager::of(engine()).isAuth(); }

bool MainScript::premium_video_due(GameManager::Time last, GameManager::Time now)
{
    // The comparison is strict: with the last video at 10:00, the offer is still refused at
    // exactly 12:00 and opens just after.
    return now > last + std::chrono::hours(2);
}

void MainScript::click()
{
    if (auto* strip = ScrollMenuScript.get())
        strip->ChponkVoid();
}

void MainScript::page(int index)
{
    // ButtonsKek also plays the click, so the panel openers that call page do not call click
    // themselves.
    if (auto* strip = ScrollMenuScript.get())
        strip->ButtonsKek(index);
}

// ---- Component -----------------------------------------------------------------------------------

void MainScript::start()
{
    auto& session = GameManager::of(engine());

    // A game identifier that is already set keeps its own testMode; the two are taken together,
    // from the deployment configuration or, without that service, from a default-constructed one.
    if (gameId.empty()) {
        const auto* config = engine().find_service<core::DeploymentConfig>();
        core::DeploymentConfig defaults;
        gameId = (config ? *config : defaults).ads_game_id;
        testMode = (config ? *config : defaults).ads_test_mode;
    }
    if (auto* video = engine().find_service<platform::RewardedVideo>()) {
        video->initialise(gameId, testMode);
        // Both callbacks capture this, so they must not run after the component is gone;
        // life_token() is handed over with them for that reason.
        video->add_listener(life_token(),
                            {[this](std::string_view placement) { on_video_ready(placement); },
                             [this](std::string_view placement, platform::VideoResult result) {
                                 on_video_finished(placement, result);
                             }});
    }

    core::ClientSript* connection = client();
    // Whichever way the player came back from a watched table (its leave button, its results, the
    // table closing), the watching ends here: the menu is no table.
    if (session.spectating) {
        // The flag is cleared first and the seat number goes back to 0 even without a connection,
        // so the session does not carry the watched table into the next one.
        session.spectating = false;
        session.yourNumver = 0;
        if (connection)
            connection->StopWatching();
    }
    // The connection holds the real speed setting; the picture is derived from it here, and
    // SetScor later reads the picture back as the switch's state. Without a connection it shows
    // off.
    if (Node* image = YskorIm.get())
        image->add_image().sprite = Yskor[connection && connection->speedOrNot ? 1 : 0];

    if (session.Jylik && signed_in())
        AchivmentsManager::Get4Achv(engine());
    if (signed_in())
        AchivmentsManager::Get1Achv(engine());

    if (Node* panel = Inventory.get())
        if (auto* inventory = panel->get_component<lobby::Inventory>()) {
            // The catalogues must be copied before the stored profile is applied below, because
            // ApllyOtvet searches Images and Ranaki for the avatar and frame pictures.
            Images = inventory->Avatars;
            Ranaki = inventory->Ramki;
        }

    session.ingame = false;

    // The profile is asked for once per run; a later visit shows the latest one received.
    if (session.last_profile) {
        // The copy is taken before the stored alert is cleared: ApllyOtvet still sees the alert
        // now, but the next visit to the menu will not show it again.
        core::Player latest = *session.last_profile;
        session.last_profile->Alert.clear();
        ApllyOtvet(latest);
    }
    // Why the table sent the player back says so here, over any later profile without an alert.
    if (!session.farewell.empty()) {
        // Exchanging empties the session's text, so the message appears on one visit only. The
        // member copy keeps update from hiding the panel until the player closes it.
        m_farewell = std::exchange(session.farewell, std::string());
        show_alert(m_farewell);
    }
    if (!session.SentInfo) {
        if (connection) {
            connection->start_routine(connection->GetInfoAboutName("Main"));
            // Marked as sent only when a connection took the request; otherwise the next start of
            // the menu tries again.
            session.SentInfo = true;
        } else {
            log("main menu: no game connection; the profile is not asked for");
        }
    }

    BgImage = engine().find("ImageBGBG");
    if (Node* bg = BgImage.get())
        BG_pos = bg->local_position().x;

    // The order here fixes the animator indexes: the level's animator lands at index 2, the one
    // update checks to decide whether a trio needs writing. A missing node or animator leaves an
    // empty reference.
    const std::array<NodeRef*, 3> first{&DonVal, &Val, &Lvl};
    const std::array<NodeRef*, 3> second{&DonVal2, &Val2, &Lvl2};
    for (std::size_t i = 0; i < 3; ++i) {
        Node* a = first[i]->get();
        Node* b = second[i]->get();
        anims[i] = a ? a->get_component<platform::Animator>() : nullptr;
        anims2[i] = b ? b->get_component<platform::Animator>() : nullptr;
    }
}

void MainScript::update(float)
{
    auto& session = GameManager::of(engine());

    if (Node* button = tratata.get())
        button->add_button().interactable = signed_in();

    // Neither button is touched until the service reports the placement ready. From then on the
    // two alternate: the premium one while its two hours have passed, the other one during the
    // wait.
    if (reklamaREadu) {
        bool due = premium_video_due(session.UsingReklama, engine().wall_now());
        show(REKLAMA, due);
        show(REKLAMAmon, !due);
    }
    // A new profile without an alert closes the panel on the next frame through this test, unless
    // a farewell is still unread. It only ever hides; opening is left to show_alert.
    if (MineInfo.Alert.empty() && m_farewell.empty())
        show(ALERT_PANEL, false);

    if (session.Scene != "main")
        session.Scene = "main";

    Node* strip = Content.get();
    if (strip) {
        BG_pos = strip->local_position().x;
        if (Node* bg = BgImage.get()) {
            platform::Vec3 at = bg->local_position();
            // The background eases toward the strip's x but is held within 500 either way: with
            // the strip at -1200 it goes no further than -500.
            at.x = std::clamp(platform::smoothstep(at.x, BG_pos, speedSmoth), -500.0f, 500.0f);
            bg->set_local_position(at);
        }
    }

    if (auto* paging = ScrollMenuScript.get()) {
        id = static_cast<float>(paging->ID);
        // Each trio is written only when its third animator is not already where it should be.
        auto set_trio = [](auto& trio, bool wanted) {
            // The third animator speaks for the whole trio, so when it is missing none of the
            // three is written.
            platform::Animator* third = trio[2].get();
            if (!third || third->get_bool("net") == wanted)
                return;
            for (auto& animator : trio)
                if (platform::Animator* a = animator.get())
                    a->set_bool("net", wanted);
        };
        // The flags are opposite: page 0 raises "net" on the first trio, and every other page
        // raises it on the second.
        set_trio(anims, paging->ID == 0);
        set_trio(anims2, paging->ID != 0);
    }
}

// ---- Profile -------------------------------------------------------------------------------------

void MainScript::ApllyOtvet(core::Player& sv)
{
    auto& session = GameManager::of(engine());
    // Stored before anything is drawn, since the shop below is refreshed from MineInfo and
    // LatestFriends answers from it.
    MineInfo = sv;
    Monets = sv.Monets;
    std::string coins = coin_text(sv.Monets);

    if (signed_in()) {
        AchivmentsManager::Get3Achv(engine(), sv.Monets);
        AchivmentsManager::Get2Achv(engine(), sv.Pobed);
        // More than 9 means the achievement is asked for from the tenth friend on.
        if (list_entries(sv.Friends).size() > 9)
            AchivmentsManager::Get6Achv(engine());
    }

    // The session keeps its own copy of the table, avatar, frame, level and points, so they stay
    // available after this menu is gone.
    session.Stol = sv.StolSprite;
    session.avatarka = sv.Avatar;
    session.Ramka = sv.Ramka;
    session.lvl = sv.Llv;
    session.NowPoints = sv.NowPoints;
    session.ToNextLvl = sv.To_Next_Llv;

    std::string premium = std::to_string(sv.DonMonets);
    std::string level = std::to_string(sv.Llv);
    set_value(DonVal2.get(), premium);
    set_value(DonVal.get(), premium);
    set_value(Lvl.get(), level);
    set_value(Val.get(), coins);
    set_value(Val2.get(), coins);
    // Lvl2 is built differently from the other trios, so set_value does not fit: its first child
    // is the progress bar and its second the level text.
    if (Node* trio = Lvl2.get()) {
        set_text(trio->child(1), level);
        if (Node* bar = trio->child(0)) {
            auto& progress = bar->add_slider();
            progress.min = 0;
            // A negative requirement is raised to 0 so that the bar's range never runs backwards.
            // The caption uses the raw numbers: 30 points of 100 read "30/100".
            progress.max = static_cast<float>(std::max(0, sv.To_Next_Llv));
            progress.set_value_without_notify(static_cast<float>(sv.NowPoints));
            set_text(bar->child(3), std::to_string(sv.NowPoints) + "/" + std::to_string(sv.To_Next_Llv));
        }
    }
    set_text(NameText.get(), sv.Name);

    session.anim = sv.Koloda;

    if (core::alert_to_show(sv.Alert))
        show_alert(sv.Alert);

    if (Node* panel = Inventory.get())
        if (auto* inventory = panel->get_component<lobby::Inventory>())
            inventory->SynsInventory();
    if (Node* panel = Shop.get())
        if (auto* shop = panel->get_component<lobby::Shop>())
            shop->Refresh_Shop(MineInfo);

    if (!is_no_frame(sv.Ramka)) {
        if (Node* frame = Ranka.get()) {
            // Catalogue pictures are named by the profile's value plus a suffix: frame "3" is
            // looked up as "3ramka", and avatar "7" below as "7avatarka". When nothing matches,
            // the picture already on the node stays.
            std::string picture = last_picture_named(Ranaki, sv.Ramka + "ramka");
            if (!picture.empty())
                frame->add_image().sprite = picture;
            frame->set_active(true);
        }
    }
    if (Node* avatar = Avatar.get()) {
        std::string picture = last_picture_named(Images, sv.Avatar + "avatarka");
        if (!picture.empty())
            avatar->add_image().sprite = picture;
    }
}

void MainScript::show_alert(const std::string& text)
{
    Node* panel = ALERT_PANEL.get();
    if (!panel)
        return;
    panel->set_active(true);
    // One panel serves both kinds of message. An invitation uses children 1 and 2, a plain notice
    // child 3, and the text goes into whichever of 1 and 3 is visible. ApllyInvite reads the
    // invitation back from child 1, so the two must agree on that index.
    bool invitation = is_invitation(text);
    show(panel->child(1), invitation);
    show(panel->child(2), invitation);
    show(panel->child(3), !invitation);
    set_text(panel->child(invitation ? 1 : 3), text);
}

void MainScript::SynsFriend(const std::string& json)
{
    // A list that cannot be parsed leaves the friends panel as it was.
    auto list = core::parse_friend_list(json);
    if (!list)
        return;  // parse_friend_list has logged why
    Node* panel = Friend_Panel.get();
    if (auto* friends = panel ? panel->get_component<FriendsList>() : nullptr)
        friends->Friends(std::move(list->FriendList));
}

// ---- Notifications and invitations -----------------------------------------------------------------

void MainScript::AlertPanel(std::string_view what)
{
    if (what != "CLOSE")
        return;
    // The farewell is dropped here because update would otherwise go on treating it as unread.
    // MineInfo.Alert may still hold its text, but update never reopens the panel, so it stays
    // closed until show_alert runs again.
    m_farewell.clear();
    show(ALERT_PANEL, false);
    if (auto* connection = client())
        connection->start_routine(connection->ClearAlert());
}

void MainScript::ApllyInvite()
{
    Node* panel = ALERT_PANEL.get();
    Node* invitation = panel ? panel->child(1) : nullptr;
    // The displayed text is the only source of the room code. It is copied out before the panel is
    // closed, and a missing panel or text gives an empty string, which goes through the same
    // checks below.
    std::string text = invitation && invitation->text() ? invitation->text()->text : std::string();
    AlertPanel("CLOSE");

    // The code is kept in two forms: the first ':' field as text, which goes to the connection,
    // and the parsed number, which finds the room in the list and is stored in the session. For
    // "1234:Anna" the text is "1234".
    std::string code(core::split_fields(text, ':').front());
    auto room = core::invitation_room(text);
    if (!room) {
        // Sending a code that is not a number would only put garbage on the wire and in the session.
        log("invitation refused: its room code \"", code, "\" is not a number");
        return;
    }
    auto* connection = client();
    if (!connection) {
        log("invitation refused: no game connection");
        return;
    }
    auto& session = GameManager::of(engine());
    connection->GoPlayRoom(code);
    // The stake is taken over only if the room list is present, knows this room and yields a stake
    // for it; joining does not depend on it.
    if (auto* rooms = engine().find_component<ListOfRooms>("SrollRooms"))
        if (const core::modelroom* line = rooms->find_in_allrooms(*room))
            if (auto stake = room_stake(*line))
                session.MineHowInRoom = *stake;
    session.room = *room;
    show(ALERT_PANEL, false);
}

// ---- Rewarded videos -----------------------------------------------------------------------------

void MainScript::LookReklama(int ind)
{
    if (ind != 0)
        return;
    auto* video = engine().find_service<platform::RewardedVideo>();
    if (!video || !video->is_ready("rewardedVideo"))
        return;
    video->show(myPlacementId);
    // Remembers which reward was asked for, because on_video_finished decides by this field and
    // not by the placement it is told.
    reklam = 0;
}

void MainScript::on_video_ready(std::string_view placement)
{
    if (placement == myPlacementId)
        reklamaREadu = true;
}

void MainScript::on_video_finished(std::string_view, platform::VideoResult result)
{
    // Any other result ends here: no time is stored and no reward is requested.
    if (result != platform::VideoResult::Watched)
        return;
    auto* connection = client();
    if (reklam == 0) {
        // The time is stored even when there is no connection to report the video to, and a
        // missing store does not stop the report.
        if (auto* storage = engine().find_component<startup::Savee>("Save"))
            storage->SaveTime();
        else
            log("main menu: no \"Save\"; the time of the premium video is not stored");
        if (connection)
            connection->LookReklama(core::kPremiumVideo);
    } else if (connection) {
        connection->LookReklama(core::kCoinVideo);
    }
}

// ---- Switches and panels -------------------------------------------------------------------------

void MainScript::SetScor()
{
    Node* image = YskorIm.get();
    auto* connection = client();
    // The picture is the switch's state: if it is the off picture, this press turns speed on. It
    // has to be read before the next step replaces it.
    bool was_off = image && image->image() && image->image()->sprite == Yskor[0];
    if (image)
        image->add_image().sprite = Yskor[was_off ? 1 : 0];
    if (connection)
        connection->speedOrNot = was_off;
}

void MainScript::OpenShop(int w)
{
    bool open = w != 0;
    show(CloseBut, !open);
    // Closing returns to page 0, opening goes to page 1. Since update reads the strip's ID, this
    // also decides which header trio is raised.
    page(open ? 1 : 0);
    show(Shop, open);
    show(back2, open);
    for (NodeRef* main : {&Prof, &Play, &Creat, &MainMenu})
        show(*main, !open);
    if (open)
        if (auto* strip = ScrollMenuScript.get())
            strip->ID = 1;
}

void MainScript::OpentInventory(int w)
{
    // Works like OpenShop, with the inventory panel and its own back button.
    bool open = w != 0;
    show(CloseBut, !open);
    page(open ? 1 : 0);
    show(Inventory, open);
    show(back, open);
    for (NodeRef* main : {&Prof, &Play, &Creat, &MainMenu})
        show(*main, !open);
    if (open)
        if (auto* strip = ScrollMenuScript.get())
            strip->ID = 1;
}

void MainScript::OpenFriendList(int w)
{
    // Unlike the shop and the inventory, this leaves Prof, Play, Creat and CloseBut untouched and
    // swaps only MainMenu for the friends panel.
    bool open = w != 0;
    page(open ? 1 : 0);
    show(Friend_Panel, open);
    show(MainMenu, !open);
    if (open)
        if (auto* strip = ScrollMenuScript.get())
            strip->ID = 1;
}

void MainScript::OpenSettings() { show(Settings, true); }

void MainScript::opetnUi()
{
    if (auto* services = engine().find_service<platform::GameServices>())
        services->show_achievements();
}

void MainScript::DeleteKey()
{
    auto* store = engine().find_service<platform::KeyValueStore>();
    if (!store) {
        log("main menu: no key-value store; nothing erased");
        return;
    }
    // The device's key stays: it is what the account on the server knows this device by, so the
    // player who types the nickname again gets the account back instead of losing it.
    const bool had_key = store->has_key(startup::Savee::kDeviceKey);
    // The key has to be read before delete_all, which removes it with the rest. Remembering
    // whether it existed keeps a device without a key from being given an empty one.
    const std::string device_key = had_key ? store->get_string(startup::Savee::kDeviceKey) : std::string();
    store->delete_all();
    if (had_key)
        store->set_string(startup::Savee::kDeviceKey, device_key);
}

void MainScript::CloseAplic() { engine().quit(); }

// ---- Room creation -------------------------------------------------------------------------------

void MainScript::CreateRoom(int i)
{
    Node* panel = ChoseKolods.get();
    if (i == 0) {
        Node* seats = engine().find("SliderPlayers");
        // Without a seats slider the value counts as 0, which leaves the small deck available.
        // With one, 4 seats still allow it and 5 do not.
        float value = seats && seats->slider() ? seats->slider()->value() : 0;
        // The small deck cannot deal six cards to five or six players.
        if (Node* small = panel ? panel->child(2) : nullptr)
            small->add_button().interactable = value <= 4;
        show(panel, true);
    } else {
        show(panel, false);
    }
    click();
}

void MainScript::ChooseKolods(std::string_view koloda)
{
    // Every button is repainted, so the previous choice goes back to the normal picture. The match
    // is by node name, which therefore has to equal the deck string passed in.
    for (auto& button : ButtonsKoloda)
        if (Node* b = button.get())
            b->add_image().sprite = ButonImag[b->name() == koloda ? 1 : 0];
    // ChosenDeck hands this string to the connection, so it must be set before ChosenRoom is asked
    // for the complete choice.
    Koloda.assign(koloda);
    if (auto* connection = client()) {
        const core::RoomChoice choice = connection->ChosenRoom();
        // Saved so that QuickGame can start from the same choice later.
        remember_quick_choice(engine(), choice);
        connection->CreateRoom(choice);
    } else
        log("room not created: no game connection");
    show(ChoseKolods, false);
    click();
}

void MainScript::QuickGame()
{
    click();
    core::ClientSript* connection = client();
    if (!connection) {
        log("quick game: no game connection");
        return;
    }
    auto* store = engine().find_service<platform::KeyValueStore>();
    // An empty in-memory store stands in when the platform has none, so the loading call below
    // always has something to read from.
    platform::MemoryKeyValueStore none;
    const core::RoomChoice wanted = load_quick_choice(store ? *store : none);
    const auto* rooms = engine().find_component<ListOfRooms>("SrollRooms");
    const core::modelroom* pick = nullptr;
    // The picker returns only a room code, so a second pass finds the record it belongs to.
    // Without a room list there is no code, pick stays null and a room is created instead.
    if (const auto code = rooms ? pick_quick_room(rooms->rooms, wanted, Monets) : std::nullopt)
        for (const core::modelroom& room : rooms->rooms)
            if (room.code == *code)
                pick = &room;
    if (!pick) {
        connection->CreateRoom(quick_room_to_create(wanted, Monets));
        return;
    }
    auto& session = core::GameManager::of(engine());
    // The stake and the player's coins go into the session before the join request is sent. A
    // stake that is not a decimal number counts as 0.
    session.MineHowInRoom = core::parse_decimal(pick->Stol).value_or(0);
    session.Monets = Monets;
    connection->GoPlayRoom(std::to_string(pick->code));
}

// ---- The way into a table ------------------------------------------------------------------------

void MainScript::ShowLoadingOverlay()
{
    Node* overlay = sl.get();
    if (!overlay) {
        log("main menu: no loading overlay; the room scene is loaded directly");
        engine().load_scene(kRoomScene);
        return;
    }
    // The overlay's active state doubles as the guard: a second call while it is showing does not
    // start a second load.
    if (overlay->active_self())
        return;  // already on its way
    // Activated before the routine starts, so the loading screen is already showing when loading
    // begins. An overlay without a LoadingScreen still leads to the room scene, by a direct load.
    overlay->set_active(true);
    if (auto* loader = overlay->get_component<startup::LoadingScreen>())
        loader->start_routine(loader->LoadScreen(kRoomScene));
    else
        engine().load_scene(kRoomScene);
}

} // namespace durak::lobby
