// The room scene's content.
//
// The canvas. A root "Canvas" whose local units are a reference screen 3000 units high (16:9 gives
// 5333 wide), origin at the centre, y up, scaled so that its height fills the height the engine's
// camera sees. 3000 is chosen so that one world unit is 300 canvas units: the table's cards and
// the trump are sized in world-sized units (1.3 × 1.7, 1.6 × 2.2 at a scale near 300) while hand
// cards (364.9 × 481.4) and every position are canvas units. Everything that flies is measured in
// the local units of "Canvas" or "STOL"; "ALL" and "MineStol" are containers at the canvas's
// origin with no scale, so their children's positions are canvas positions too.
//
// The hand. The fan's values inside "OurKoloda" are the game's (x from −300 in steps of 100 for a
// small hand, y = −350), made for cards seen at canvas size; at 1280 × 720 that shows a strip of
// 24 pixels of each card. So "OurKoloda" itself is enlarged (kHandScale) and raised until the
// bottom of its cards sits just above the screen's edge. Two things must not grow with it: the
// rectangle of the card held in the finger stays at canvas size (teststipt's held_zone_scale),
// since the table's drop zones (the table, the attacking cards, the transfer area) are measured
// against a held card of that size and a bigger one would lie over two attacking cards at once,
// while the card itself keeps the size the player picked up; and the opening deal, which lays its
// six cards on the canvas and hands them to "OurKoloda" keeping their size on the screen, gets
// cards of the hand's size like every later hand (HandCardSize).
//
// The screen at 16:9, left to right: the stock with the trump beside it and the own avatar below
// them; the table's cards in the middle, the opponents' places around its top; the discard pile,
// the turn texts and the buttons on the right; the hand along the bottom.
//
// Speeds and stop distances. Flights run in fixed steps of 1/50 s at `speed` = 7500 units per
// second, 150 units a step: below every stop distance the table uses (258 for deals, 158 for the
// discard, 255.6 for a special throw), so every flight arrives. A hand card flies home at 4000
// units per second and snaps home within 90 (67 units a frame at 60 frames per second); coins fly
// at 20 world units per second and arrive within 0.6.

#include "scenes/room_scene.h"
#include "scenes/room_reconnect.h"

#include <string>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "platform/gestures.h"
#include "scenes/room_chat.h"
#include "scenes/room_specials.h"
#include "scenes/table_notices.h"
#include "scenes/scene_widgets.h"
#include "startup/LoadingScreen.h"
#include "platform/handlers.h"
#include "table/AnimationScript.h"
#include "table/BitScript.h"
#include "table/CartScript.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "table/teststipt.h"

namespace durak::scenes {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::call_on;
using table::RoomPlay;
using table::Winer;

namespace {

// ---- Layout values of this scene ------------------------------------------------------------------

constexpr Vec2 kCardSize{364.9319f, 481.3983f};
constexpr Vec2 kPileSize{440.8f, 617.3f};    // a back leaving it shrinks to 140.8 × 197.3
constexpr Vec2 kStolAt{-200, 850};           // "STOL", pivoted at its top centre
constexpr Vec2 kStolSize{1600, 1350};
// The drop zone is the felt where a player lays a card, wherever the laid cards lie: from the
// trump to the button column, from above the hand to below the opponents' places at the top, over
// the transfer area too. A card dropped outside it (back on the hand, over the stock) goes home.
constexpr Vec2 kStolZoneOffset{355, -750};
constexpr Vec2 kStolZoneSize{2390, 1500};
constexpr Vec2 kHandAt{-150, -980};          // "OurKoloda": its cards' bottom at −1470
constexpr float kHandScale = 1.4f;
// The width the hand's fan may use, in the hand's units: from beside the own avatar to the button
// column, centred on the hand, with room left for a picked-up card's neighbours, which move 100
// hand units aside.
constexpr float kHandWidth = 2000;
constexpr Vec2 kPlaceAt[5] = {{-1850, 560}, {-1250, 1060}, {-200, 1080}, {850, 1060}, {1750, 560}};
constexpr Vec2 kPlaceSize{300, 300};
constexpr Vec2 kSpectatorPlaceAt{-2250, -1150};
// The stock and the trump lie side by side: a copy of the trump is drawn over what came before it.
constexpr Vec2 kPileAt{-1960, -200};
constexpr Vec2 kTrumpAt{-1390, -200};
// The trump's suit as a sign below the trump card, for the whole game: the card lies turned and
// half under the stock, and its corner is small.
constexpr Vec2 kTrumpSignAt{-1390, -640};
constexpr Vec2 kTrumpSignSize{230, 230};
constexpr float kTrumpSignSuit = 0.78f;   // the suit's share of its plate
constexpr Vec2 kDiscardAt{1900, 200};
constexpr Vec2 kTurnTextAt{1650, -690};
constexpr Vec2 kInfoAt{1150, 420};
constexpr Vec2 kRefusalAt{-200, -560};
constexpr Color kFeltShade{1, 1, 1, 1};
constexpr Color kCaptionColour{1, 0.601f, 0.322f, 1};
// The buttons whose captions the table colours (orange, green, grey) get a dark face.
constexpr const char* kCaptionedFace = "button_dark";
constexpr Color kPanelText{1, 1, 1, 1};
constexpr Vec2 kResultsSize{2600, 2000};

const char* const kBacks[] = {"def", "ay", "kv", "jk", "pk", "pr"};

// Presses and releases of a button colour its caption, through RoomPlay.Press and RoomPlay.UpBat.
class CaptionFeedback final : public platform::ComponentOf<CaptionFeedback> {
public:
    CaptionFeedback(platform::Ref<RoomPlay> room, int k) : m_room(room), m_k(k) {}
    void on_pointer_down(const platform::PointerEvent&) override
    {
        if (RoomPlay* r = m_room.get())
            r->Press(m_k);
    }
    void on_pointer_up(const platform::PointerEvent&) override
    {
        if (RoomPlay* r = m_room.get())
            r->UpBat(m_k);
    }

private:
    platform::Ref<RoomPlay> m_room;
    int m_k;
};

Node& make_room_canvas(platform::Engine& engine)
{
    const platform::Camera& camera = engine.camera();
    float aspect = camera.screen_size.y > 0 ? camera.screen_size.x / camera.screen_size.y : 16.0f / 9.0f;
    float scale = camera.half_height * 2 / kRoomReferenceHeight;
    Node& canvas = engine.create_node("Canvas");
    canvas.set_size({kRoomReferenceHeight * aspect, kRoomReferenceHeight});
    canvas.set_scale({scale, scale});
    canvas.set_local_position({camera.center, 0});
    return canvas;
}

Node& decor(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view sprite, Color colour = platform::kWhite)
{
    // Pictures behind the cards never catch the finger.
    Node& node = image(parent, name, at, size, sprite, colour);
    node.set_raycast_target(false);
    return node;
}

Node& caption(Node& button_node) { return *button_node.child(0); }

// Every card of the enlarged hand at the hand's size, whatever size it came in with.
class HandCardSize final : public platform::ComponentOf<HandCardSize> {
public:
    void update(float) override
    {
        Node& hand = node();
        for (std::size_t i = 0; i < hand.child_count(); ++i)
            if (Node* card = hand.child(i); card && card->scale() != Vec2{1, 1})
                card->set_scale({1, 1});
    }
};

// ---- The card templates ------------------------------------------------------------------------------

void make_card_templates(platform::Engine& engine, RoomPlay& room)
{
    for (int position = 0; position < table::kFullDeck; ++position) {
        std::string name = table::card_template_name(position);
        Node& card = engine.create_prefab(name);
        card.set_size(kCardSize);
        card.set_pivot({0.5f, 0});
        card.add_image().sprite = name;
        // At rest a card's rectangle is its face; picked up, it takes the held rectangle.
        auto& area = card.add_trigger();
        area.offset = {0, kCardSize.y / 2};
        area.size = kCardSize;
        card.add_component<table::teststipt>().held_zone_scale = 1 / kHandScale;
        card.add_component<table::CartScript>().set_enabled(false);
        card.add_component<platform::Selectable>();
        card.add_component<platform::DragTranslate>();
        room.Koloda52[static_cast<std::size_t>(position)] = &card;
        room.sprites[static_cast<std::size_t>(position)] = name;
    }
}

// ---- Opponent places -----------------------------------------------------------------------------------

Node& make_place(Node& parent, RoomPlay& room, std::string_view place_name, Vec2 at)
{
    Node& place = image(parent, place_name, at, kPlaceSize, "panel", {1, 1, 1, 0.4627451f});
    place.set_raycast_target(false);
    // The children in the order the table reads them: fan, avatar, status, frame, name, marker.
    Node& fan = group(place, "Fan", {260, 120}, {10, 10});
    (void)fan;
    Node& avatar = image(place, "Avatar", {0, 20}, {220, 220}, "1avatarka");
    avatar.add_button().on_click.add(call_on(room, [name = std::string(place_name)](RoomPlay& r) {
        r.GetInfoAboutPeople(0);
        r.AboutPeople(name);
    }));
    // "БИТО" or "БЕРУ" over the avatar, on a dark plate so that it reads over any picture.
    Node& status = label(place, "Status", {0, -40}, {260, 84}, "", 64);
    status.add_image().sprite = "panel";
    status.set_raycast_target(false);
    status.set_color({1, 0.85f, 0.2f, 1});
    status.set_active(false);
    Node& frame = decor(place, "Frame", {0, 20}, {220, 220}, "1ramka");
    frame.set_active(false);
    // Above the place: the card an opponent throws starts below and to the left of it.
    Node& name = label(place, "Name", {0, 198}, {600, 76}, "", 60);
    name.text()->wrap = false;
    name.set_active(false);
    decor(place, "Marker", {0, 20}, {160, 160}, "coin").set_active(false);
    // Beyond the game's six: the cards the opponent holds, on a plate at the avatar's corner, and
    // the bar that empties with the time of a move this seat must make.
    Node& count = decor(place, "Count", {150, -110}, {130, 100}, "panel");
    // One line at a size where "ВЫШЕЛ" (a seat that came out) fits the plate as a count does.
    Node& count_text = label(count, "Text", {0, 0}, {130, 100}, "", 44);
    count_text.set_color({1, 0.95f, 0.8f, 1});
    count_text.text()->wrap = false;
    count.set_active(false);
    Node& bar = decor(place, "TurnBar", {0, -172}, {260, 26}, "");
    bar.set_active(false);
    place.set_active(false);
    return place;
}

// ---- The results screen ---------------------------------------------------------------------------------

void make_results(platform::Engine& engine, Node& canvas, Node& avatar, Node& loading)
{
    Node& holder = group(canvas, "GameOver", {0, 0}, {10, 10});
    auto& results = holder.add_component<Winer>();
    // Over a shade of the whole table, so nothing of the game shows through or around it.
    Node& panel = group(holder, "Panel", {0, 0}, kResultsSize);
    decor(panel, "Shade", {0, 0}, {canvas.size().x * 1.5f, canvas.size().y * 1.5f}, "", {0.02f, 0.03f, 0.05f, 0.82f});
    decor(panel, "Face", {0, 0}, kResultsSize, "panel", {0.85f, 0.85f, 0.9f, 1});
    results.panel = &panel;
    for (int i = 0; i < 3; ++i) {
        Node& star = image(panel, "Star" + std::to_string(i), {-330.0f + 330.0f * static_cast<float>(i), 780}, {260, 260},
                           "star_on");
        star.set_active(false);
        results.Stars[static_cast<std::size_t>(i)] = &star;
    }
    // One line, whatever the outcome: the longest headline fits at this size.
    results.WhatWrong = &label(panel, "WhatWrong", {0, 560}, {2500, 140}, "", 80);
    results.WhatWrong->text()->wrap = false;
    results.WhatLose = &label(panel, "WhatLose", {0, 420}, {2400, 110}, "", 66);

    // The game's figures, a row each: the place, the coins, the experience, the level.
    Node& info = group(panel, "InfoPanel", {-150, 20}, {1700, 600});
    auto row = [&](int i, std::string_view name, std::string_view title, std::string_view icon) -> Node& {
        const float y = 225 - 150 * static_cast<float>(i);
        if (!icon.empty())
            decor(info, std::string(name) + "Icon", {-720, y}, {110, 110}, icon);
        label(info, std::string(name) + "Title", {-380, y}, {520, 110}, title, 60, platform::TextAlign::MiddleLeft)
            .set_color({0.75f, 0.8f, 0.95f, 1});
        Node& value = label(info, name, {420, y}, {900, 110}, "", 70, platform::TextAlign::MiddleLeft);
        return value;
    };
    results.place_text = &row(0, "Place", "Место", "");
    results.Monets = &row(1, "Monets", "Монеты", "coin");
    results.Oput = &row(2, "Oput", "Опыт", "level_badge");
    Node& level = label(info, "LevelLine", {-380, -225}, {520, 110}, "", 60, platform::TextAlign::MiddleLeft);
    level.set_color({0.75f, 0.8f, 0.95f, 1});
    results.level_line = &level;
    decor(info, "LevelTrack", {420, -225}, {820, 44}, "bar", {0.15f, 0.18f, 0.3f, 1});
    Node& fill = decor(info, "LevelBar", {420, -225}, {820, 44}, "bar", {0.35f, 0.75f, 1, 1});
    fill.add_image().fill_amount = 0;
    results.level_bar = &fill;
    info.set_active(false);
    results.InfoPanel = &info;
    // Where a player's figures stand, a spectator reads every seat's place.
    Node& places = label(panel, "WatchedPlaces", {0, 20}, {1700, 600}, "", 64);
    places.set_active(false);
    results.watched_places = &places;
    Node& badge = group(panel, "LVL", {950, 20}, {300, 300});
    decor(badge, "Burst", {0, 0}, {300, 300}, "burst").set_active(false);
    Node& badge_level = image(badge, "Level", {0, 0}, {200, 200}, "level_badge");
    badge_level.add_text().font_size = 80;
    badge_level.add_component<platform::Animator>();
    badge.set_active(false);
    results.LVL = &badge;

    // The way on is the panel's main button, the offer and the menu beside it.
    Node& skip = button(panel, kSkipButton, {0, -520}, {1100, 220}, "ДАЛЕЕ", "button", 76);
    clicks(skip).on_click.add(call_on(results, [](Winer& w) { w.StopCorotines(); }));
    results.ButtonStop = &skip;
    Node& offer = button(panel, kOfferButton, {-560, -800}, {960, 170}, " ", "button_green", 54);
    results.ButText = offer.child(0);
    results.OfferButton = &offer;
    clicks(offer).on_click.add(call_on(results, [](Winer& w) { w.Offer(); }));
    Node& home = button(panel, kHomeButton, {560, -800}, {960, 170}, "В МЕНЮ", "button_blue", 54);
    clicks(home).on_click.add(call_on(results, [](Winer& w) { w.GoToHome(); }));
    results.HomeButton = &home;
    panel.set_active(false);

    Node& coin = engine.create_prefab("Coin");
    coin.add_image().sprite = "coin";
    coin.set_scale({180, 180});  // 0.5 × 0.5 as the shower sizes it: 90 units
    results.coin = &coin;
    results.avatar = &avatar;
    results.sl = &loading;
    auto& effects = holder.add_component<platform::AudioSource>();
    auto& music = holder.add_component<platform::AudioSource>();
    results.Audio = &effects;
    results.AudioMus = &music;
    results.MonetkaTake = "coin";
    results.Fereverk = "firework";
    results.MusWin = "win";
    results.speed = 24;
    results.distanc = 0.6f;
}

// ---- The loading screen -------------------------------------------------------------------------------------

Node& make_loading(Node& canvas)
{
    Node& loading = image(canvas, "LoadScreen", {0, 0}, canvas.size(), "", {0.05f, 0.05f, 0.08f, 1});
    Node& progress = slider(loading, "Slider", {0, -300}, {2400, 80}, 0, 1, 0, false);
    Node& percent = label(loading, "TextLoad", {0, -150}, {800, 120}, "0%", 80);
    auto& loader = loading.add_component<startup::LoadingScreen>();
    loader.slider = &progress;
    loader.textLoad = &percent;
    loading.set_active(false);
    return loading;
}

} // namespace

void build_room_scene(platform::Engine& engine)
{
    if (!core::GameManager::of(engine).Client) {
        Node& client = engine.create_node("Client");
        client.add_component<core::ClientSript>();
    }

    Node& controller = engine.create_node("Main Camera Room");
    auto& room = controller.add_component<RoomPlay>();
    controller.add_component<table::AnimationScript>();
    auto& ticking = controller.add_component<platform::AudioSource>();
    room.Mus = &ticking;
    room.Timer = "Timer";
    room.effects = &controller.add_component<platform::AudioSource>();
    room.speed = 7500;
    room.card_scale_on_table = kRoomUnitsPerWorld;
    room.hand_width = kHandWidth;
    room.hand_card_width = kCardSize.x;

    Node& canvas = make_room_canvas(engine);
    Node& all = group(canvas, "ALL", {0, 0}, canvas.size());
    all.add_component<platform::Animator>();
    room.ALL = &all;

    // ---- The table ----------------------------------------------------------------------------------
    // The felt is a plain rectangle: smaller than the rail, so its corners stay under it.
    room.StolImg = &decor(all, "StolImg", {0, 100}, {4480, 2470}, "stol1", kFeltShade);
    room.Ramka = &decor(all, "RamkaStola", {0, 100}, {4800, 2760}, "ramkastol1");
    Node& stol = group(all, "STOL", kStolAt, kStolSize);
    stol.set_pivot({0.5f, 1});
    stol.set_local_position({kStolAt, 0});
    auto& table_zone = stol.add_trigger();
    table_zone.offset = kStolZoneOffset;
    table_zone.size = kStolZoneSize;
    stol.add_component<table::BitScript>();
    room.Stol = &group(stol, "Stol", {150, -323}, {10, 10});
    Node& transfer = image(stol, "Perevod", {0, -1050}, {326, 431.7f}, "panel_light", {0.6f, 1, 0.6f, 0.8f});
    transfer.set_raycast_target(false);
    transfer.add_trigger().size = {326, 431.7f};
    transfer.add_component<table::BitScript>();
    transfer.set_active(false);
    room.PerevodCart = &transfer;

    // ---- Places, stock, trump, discard ----------------------------------------------------------------------
    for (int p = 0; p < table::kPlaces; ++p)
        room.Avatars[static_cast<std::size_t>(p)] = &make_place(all, room, kPlaceName[p], kPlaceAt[p]);
    // A spectator's seat 0 sits where the own avatar stands: the spectator has no hand of its own.
    room.spectator_place = &make_place(all, room, kSpectatorPlace, kSpectatorPlaceAt);
    group(all, "Oponent", {-200, 1300}, {10, 10});
    Node& pile = decor(all, "Rybaxa", kPileAt, kPileSize, "def");
    room.rybaxa = &pile;
    room.Rybashxa = &pile;
    room.KolvoCart = &label(all, "KolvoCart", {kPileAt.x, kPileAt.y - kPileSize.y / 2 - 70}, {400, 100}, "", 72);
    Node& trump = decor(all, "Kozur", kTrumpAt, {1.6f, 2.2f}, "");
    trump.set_rotation(-90);
    trump.set_active(false);
    room.Kozur = &trump;
    // The trump's suit, shown once the stock and the trump are gone: on the trump's sign, which
    // shows the same suit the whole game, so that the table never shows two of them.
    Node& suit = decor(all, "GameMast", kTrumpSignAt, kTrumpSignSize * kTrumpSignSuit, "suit_p");
    suit.set_active(false);
    room.GameMast = &suit;
    room.BITOSTOL = &group(all, "BITOSTOL", kDiscardAt, {300, 420});
    // On a light plate: a black suit reads on it as well as a red one.
    Node& sign = decor(all, "TrumpSign", kTrumpSignAt, kTrumpSignSize, "panel_light");
    decor(sign, "Suit", {0, 0}, kTrumpSignSize * kTrumpSignSuit, "suit_p");
    sign.set_active(false);
    room.trump_sign = &sign;

    // ---- Texts -----------------------------------------------------------------------------------------------
    room.cheyxod = &label(all, "cheyxod", kTurnTextAt, {1300, 110}, "", 76);
    room.timer = &label(all, "timer", {kTurnTextAt.x, kTurnTextAt.y - 115}, {400, 110}, "", 76);
    room.KolvoPlayersText = &label(all, "KolvoPlayersText", {-200, -330}, {2400, 120}, "", 84);
    // "ВЗЯЛ" and "БИТО" right of the table, where no card lies; why a card came back, between
    // the table and the hand.
    Node& info = label(all, "InFoText", kInfoAt, {1100, 200}, "", 120);
    info.set_color({1, 0.85f, 0.2f, 1});
    info.set_active(false);
    room.InFoText = &info;
    Node& refusal = image(all, "Refusal", kRefusalAt, {1900, 130}, "panel", {0.12f, 0.1f, 0.1f, 0.9f});
    refusal.set_raycast_target(false);
    label(refusal, "Text", {0, 0}, {1850, 120}, "", 58).set_color({1, 0.75f, 0.6f, 1});
    refusal.set_active(false);
    room.refusal_text = &refusal;
    const char* marker_texts[6] = {"Подкидной", "Переводной", "Подкидывают соседи", "Подкидывают все", "Один козырь",
                                   "Два козыря"};
    for (int i = 0; i < 6; ++i) {
        Node& marker = label(all, "Type" + std::to_string(i), {-1800, 1180.0f - 80.0f * static_cast<float>(i / 2)},
                             {700, 80}, marker_texts[i], 54, platform::TextAlign::MiddleLeft);
        marker.set_active(false);
        room.types[static_cast<std::size_t>(i)] = &marker;
    }

    // ---- The hand ------------------------------------------------------------------------------------------------
    Node& hand_area = group(all, "MineStol", {0, 0}, canvas.size());
    room.MineStol = &hand_area;
    Node& hand = group(hand_area, "OurKoloda", kHandAt, {10, 10});
    hand.set_scale({kHandScale, kHandScale});
    hand.add_component<HandCardSize>();
    group(hand, "TookMe", {0, 0}, {10, 10});  // the hand's first child; the cards follow it
    Node& mine = image(all, "MyAvatar", {-2330, -1200}, {300, 300}, "1avatarka");
    mine.set_raycast_target(false);
    decor(mine, "Frame", {0, 0}, {300, 300}, "1ramka").set_active(false);
    room.MyAvatar = &mine;
    Node& own_bar = decor(all, "OwnTurnBar", {-2330, -1372}, {280, 26}, "");
    own_bar.set_active(false);
    room.own_turn_bar = &own_bar;

    // ---- Buttons -------------------------------------------------------------------------------------------------
    Node& ready = button(all, kReadyButton, {-200, 150}, {700, 200}, "ГОТОВ", kCaptionedFace, 76);
    clicks(ready).on_click.add(call_on(room, [](RoomPlay& r) { r.ReadyOrNot(true); }));
    ready.set_active(false);
    room.ReadyBut = &ready;
    Node& invite = button(all, "ButtonInvioteFriend", {-200, -80}, {700, 160}, "ПРИГЛАСИТЬ", "button_blue", 56);
    clicks(invite).on_click.add(call_on(room, [](RoomPlay& r) { r.InviteFriend(); }));
    room.ButtonInvioteFriend = &invite;
    Node& take = button(all, kTakeButton, {2250, -1050}, {560, 190}, "ВЗЯТЬ", kCaptionedFace, 68);
    clicks(take).on_click.add(call_on(room, [](RoomPlay& r) { r.TAKE(); }));
    room.take_button = &take;
    Node& done = button(all, kDoneButton, {2250, -1300}, {560, 190}, "БИТО", kCaptionedFace, 68);
    clicks(done).on_click.add(call_on(room, [](RoomPlay& r) { r.BitoRed(); }));
    room.ButBit = &done;
    Node& leave = button(all, kLeaveButton, {-2350, 1380}, {440, 150}, "ВЫЙТИ", kCaptionedFace, 60);
    clicks(leave).on_click.add(call_on(room, [](RoomPlay& r) { r.LiveRoom(); }));
    room.CloseRoom = &leave;
    Node& give_skill = button(all, "SkillGive", {1650, -1050}, {480, 190}, "КИНУТЬ", kCaptionedFace, 56);
    clicks(give_skill).on_click.add(call_on(room, [](RoomPlay& r) { r.OpenKidSkill(0); }));
    room.SkillGive = &give_skill;
    Node& take_skill = button(all, "SkillTake", {1650, -1300}, {480, 190}, "ЗАБРАТЬ", kCaptionedFace, 56);
    clicks(take_skill).on_click.add(call_on(room, [](RoomPlay& r) { r.SkillButTake(); }));
    room.SkillTake = &take_skill;
    Node* captioned[4] = {&ready, &take, &done, &leave};
    platform::Ref<RoomPlay> room_ref(&room);
    for (int k = 0; k < 4; ++k) {
        Node& text = caption(*captioned[k]);
        text.set_color(kCaptionColour);
        room.butText[static_cast<std::size_t>(k)] = &text;
        captioned[k]->add_component<CaptionFeedback>(room_ref, k);
    }

    // ---- Panels --------------------------------------------------------------------------------------------------
    Node& wrong_panel = image(all, "SomeWrongPanel", {0, 0}, {2600, 1000}, "panel");
    wrong_panel.set_active(false);
    room.SomeWrongPanel = &wrong_panel;
    Node& wrong_text = label(all, "SomeWrongText", {0, 0}, {2400, 800}, "", 64);
    wrong_text.set_color(kPanelText);
    room.SomeWrongText = &wrong_text;

    Node& about = image(all, "PanelAbout", {0, 0}, {1500, 1100}, "panel");
    Node& picture = image(about, "Avatar", {-400, 150}, {380, 380}, "1avatarka");
    decor(picture, "Frame", {0, 0}, {380, 380}, "1ramka").set_active(false);
    Node& level_badge = decor(about, "Level", {-400, -230}, {200, 200}, "level_badge");
    label(level_badge, "Text", {0, 0}, {200, 200}, "", 70);
    Node& befriend = button(about, "AddFriend", {300, -250}, {700, 170}, "В ДРУЗЬЯ", "button_green", 52);
    clicks(befriend).on_click.add(call_on(room, [](RoomPlay& r) { r.AddToFriend(); }));
    label(about, "Name", {300, 150}, {800, 120}, "", 70);
    Node& close_about = button(about, "Close", {650, 470}, {140, 140}, "X", "button_red", 60);
    clicks(close_about).on_click.add(call_on(room, [](RoomPlay& r) { r.CloseInfo(); }));
    about.set_active(false);
    room.PanelAbout = &about;

    Node& coins = decor(all, "ParticleMonets", {0, 0}, {200, 200}, "coin");
    coins.set_active(false);
    room.ParticleMonets = &coins;
    Node& pusher = group(all, "Tolkach", {0, 0}, {10, 10});
    pusher.set_active(false);
    room.Tolkach = &pusher;
    make_special_scenes(engine, room, all);
    make_table_panels(engine, room, all);
    make_table_notices(room, all);
    make_table_chat(engine, room, all);
    // Why a move or a request was refused, and the short "ВЗЯЛ" or "БИТО", read over any panel of
    // the table (the skill strip lies where the banner shows).
    info.set_as_last_sibling();
    refusal.set_as_last_sibling();

    // ---- Sprite sets ---------------------------------------------------------------------------------------------
    for (const char* back : kBacks)
        room.Rybashki.emplace_back(back);
    for (int i = 1; i <= 20; ++i)
        room.Avatarki.push_back(std::to_string(i) + "avatarka");
    for (int i = 1; i <= 8; ++i)
        room.Ramki.push_back(std::to_string(i) + "ramka");
    for (int i = 1; i <= 6; ++i) {
        room.BGStola.push_back("stol" + std::to_string(i));
        room.RamkiStola.push_back("ramkastol" + std::to_string(i));
    }
    room.Rybashka = "def";
    room.Masti = {"suit_p", "suit_h", "suit_b", "suit_k"};
    make_card_templates(engine, room);

    // ---- Results and loading, over the table ----------------------------------------------------------------------
    make_reconnect_overlay(canvas);
    Node& loading = make_loading(canvas);
    make_results(engine, canvas, mine, loading);
    loading.set_as_last_sibling();
    room.LoadScreen = &loading;
}

} // namespace durak::scenes
