// RoomPlay: what other players do at the table (takes, discards, hand-outs, thrown cards, special
// throws and takes), the short info text, the skill buttons, leaving the room scene, the own
// profile and the players' panel.

#include <algorithm>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/alerts.h"
#include "core/text_fields.h"
#include "platform/gestures.h"
#include "platform/log.h"
#include "core/unicode_text.h"
#include "table/AnimationScript.h"
#include "table/BitScript.h"
#include "table/CartScript.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "table/teststipt.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

using platform::Vec2;

namespace {

constexpr platform::Color kAskDone{0, 1, 0.3215686f, 1};
// Subtracted from a back's width and height when it is copied onto the canvas, where backs are
// drawn smaller than their template.
constexpr Vec2 kBackShrink{300, 420};
constexpr Vec2 kThrowStartOffset{-0.25f, -0.7f};     // world units from the thrower's place
constexpr Vec3 kSpecialThrowStart{4, 428, 0};       // under "ALL"

// These codes send a card flying after the animation. With another code AnimationKinut only hides
// the table, waits and shows it again.
bool has_throw_card(std::string_view code)
{
    return code == "pk" || code == "pr" || code == "jk" || code == "kv" || code == "ay";
}

} // namespace

// ---- Somebody takes ------------------------------------------------------------------------------

platform::Routine RoomPlay::SomeTakeCarts(int id)
{
    heTakee = true;
    WhoTkeCarts = id;
    play_effect(take_clip);
    view::set_color(view::caption_of(ButBit.get()), kAskDone);
    if (Node* label = place_child(id, 2)) {
        view::set_text(label, "БЕРУ");
        label->set_active(true);
    }
    co_await platform::wait_seconds(1.2);
    // The mark stays while the take stands (the table step keeps it); it goes with its bout.
    if (take_by == id && take_stands())
        co_return;
    if (Node* label = place_child(id, 2)) {
        view::set_text(label, "");
        label->set_active(false);
    }
}

platform::Routine RoomPlay::Info(std::string wha)
{
    view::set_text(InFoText.get(), wha);
    view::show(InFoText.get(), true);
    co_await platform::wait_seconds(1.3);
    view::show(InFoText.get(), false);
}

// ---- The table is discarded --------------------------------------------------------------------------

void RoomPlay::BitoCart()
{
    Node* stol = scene_object("STOL");
    if (!stol || !rybaxa)
        return;
    BitoCartsIn.clear();
    flights.clear();  // the discarded cards go to the pile as backs
    for (Node* card : present_nodes(CartsOnStol)) {
        Node& back = copy_back(*stol);
        back.set_anchors(card->anchor_min(), card->anchor_max());
        back.set_pivot(card->pivot());
        back.set_scale(card->scale());
        back.set_local_position(card->local_position());
        back.set_size(card->size());
        BitoCartsIn.emplace_back(&back);
    }
    bitobool = true;
    play_effect(discard_clip);
}

// ---- Cards handed out after a bout ---------------------------------------------------------------------

void RoomPlay::VudachaCarts(const std::vector<std::string>& what)
{
    razracha = what;
    int total = 0;
    for (const auto& entry : what) {
        auto refill = core::read_refill(entry);
        if (!refill) {
            note_bad_input("hand-out", entry);
            continue;
        }
        total += refill->count;
    }
    Node* canvas = scene_object("Canvas");
    Node* stock = scene_object("Rybaxa");
    // A hand-out that arrives while the last one still flies replaces it: its backs go.
    destroy_all(lareka);
    if (canvas && rybaxa) {
        Vec2 from = stock ? stock->local_position().xy() : rybaxa->local_position().xy();
        for (int i = 0; i < total; ++i) {
            Node& back = copy_back(*canvas);
            back.set_local_position({from, 0});
            back.set_size(back.size() - kBackShrink);
            lareka.emplace_back(&back);
        }
    }
    pos = 0;
    razKol = total;
    whowho = 0;
    razdachaCarts = true;
}

// ---- Another player's card ------------------------------------------------------------------------------

void RoomPlay::WhoKinulCarts(int who, int cart, const std::string& kyda)
{
    Node* covered = nullptr;
    if (kyda != "no") {
        for (Node* card : present_nodes(CartsOnStol))
            if (card->name() + std::string(kCloneSuffix) == kyda) {
                covered = card;
                PositionDlyaKIdka = {card->local_position().x, card->local_position().y, 0};
                break;
            }
    }
    Node* place = place_of(who);
    Node* stol = scene_object("STOL");
    if (!place || !stol)
        return;  // a seat without a place: the snapshot shows the card
    if (!card_template(cart)) {
        note_bad_input("thrown card", std::to_string(cart));
        return;
    }
    whoKladet = who;
    // The card itself, posed as it lies on the table, without the hand's behaviours.
    Node& copy = copy_card(cart, *stol);
    copy.remove_component<teststipt>();
    copy.remove_component<CartScript>();
    copy.remove_component<platform::DragTranslate>();
    copy.remove_component<platform::Selectable>();
    if (platform::Trigger* area = copy.trigger())
        area->enabled = false;
    copy.set_tag("Untagged");
    copy.set_raycast_target(false);
    copy.set_anchors({0.5f, 1});
    copy.set_pivot({0.5f, 1});
    copy.set_size(kTableCardSize);
    copy.set_scale({card_scale_on_table, card_scale_on_table});
    copy.set_rotation(0);
    copy.set_active(true);

    Vec3 from = place->world_position();
    Vec2 start{from.x + kThrowStartOffset.x, from.y + kThrowStartOffset.y};
    Vec2 slot = covered ? covered->world_position().xy() : stol->local_to_world(next_slot());
    flights.launch(copy, cart, start, slot);
    play_effect(covered ? beat_clip : throw_clip);
    KartaNaStol = &copy;
    kladetNaStol = true;
    // A snapshot that came first has laid the card already: the flight ends on it.
    for (const auto* list : {&CartsOnStol, &BitoCarts})
        for (Node* card : present_nodes(*list))
            if (index_of_name(card->name()) == cart)
                flights.laid(cart, *card);
}

// ---- Special take ---------------------------------------------------------------------------------------

platform::Routine RoomPlay::PicachuAnimationsTake(int who, std::string anim)
{
    const int self = me();
    auto everybody_else_done = [this] {
        for (int s = 0; s < static_cast<int>(bito_plcl.size()); ++s)
            if (s != WhoDef && !bito_plcl[static_cast<std::size_t>(s)])
                return false;
        return true;
    };
    do {
        co_await platform::wait_seconds(0.1);
        if (who != self && table.timerXoda < 4)
            BitoRed();
    } while (!everybody_else_done());

    InHand.reset();
    HandHold hold(*this);
    view::show(MineStol.get(), false);
    if (AnimationScript* shows = animations()) {
        if (anim == "pk") {
            view::show(shows->Pokemon[1].get(), true);
            shows->start_routine(shows->PikaTake());
        } else if (anim == "pr") {
            shows->start_routine(shows->DragonTake(who));
        } else if (anim == "jk") {
            shows->start_routine(shows->JockerTake(who));
        } else if (anim == "kv") {
            shows->start_routine(shows->Revolver());
        } else if (anim == "ay") {
            shows->start_routine(shows->BITA(who == self ? 0.0f : -180.0f));
        }
    }
    co_await platform::wait_seconds(1);

    if (anim == "pk") {
        set_animator("What", 0);
        view::show(Tolkach.get(), true);
    }
    co_await platform::wait_seconds(0.85);

    for (Node* card : present_nodes(CartsOnStol))
        if (auto* zone = card->get_component<BitScript>())
            zone->delete_();
    if (anim == "pk") {
        if (AnimationScript* shows = animations())
            view::show(shows->Pokemon[1].get(), false);
        view::show(Tolkach.get(), false);
    }
    if (who == self)
        TAKE();
    else
        BitoRed();
    co_await platform::wait_seconds(0.5);

    set_animator("What", -1);
    view::show(MineStol.get(), true);
}

// ---- Special throw --------------------------------------------------------------------------------------

platform::Routine RoomPlay::AnimationKinut(int who, int kart, std::string anim)
{
    const int self = me();
    // The held card moves to PreDelete before InHand is cleared, so it remains reachable although
    // the move in progress has ended.
    if (InHand) {
        PreDelete = InHand;
        InHand.reset();
    }
    HandHold hold(*this);
    view::show(MineStol.get(), false);
    ffas = std::to_string(kart);
    animwhokinul = who;
    // The shows that take an angle are turned by -180 degrees when the thrower is somebody else.
    float rotate = who == self ? 0.0f : -180.0f;
    if (AnimationScript* shows = animations()) {
        if (anim == "pk") {
            view::show(shows->Pokemon[0].get(), true);
            shows->start_routine(shows->PikaBall());
            set_animator("What", 1);
        } else if (anim == "pr") {
            shows->start_routine(shows->Arbalet(rotate));
        } else if (anim == "jk") {
            shows->start_routine(shows->JockerKinut(rotate));
        } else if (anim == "kv") {
            shows->start_routine(shows->NOJ());
        } else if (anim == "ay") {
            shows->start_routine(shows->SIGARET());
        }
    }
    co_await platform::wait_seconds(1.3);

    if (has_throw_card(anim)) {
        // While an earlier special card still exists no second one is created, because
        // KartaAnimKinut can refer to just one.
        if (!KartaAnimKinut) {
            Node* canvas = scene_object("Canvas");
            Node* all = ALL.get();
            Node* stol = scene_object("STOL");
            // The index is checked against the active deck's faces: with 36 of them, 0 to 35 are
            // valid, and 36 is logged instead of read.
            if (kart < 0 || kart >= static_cast<int>(sprites.size())) {
                note_bad_input("special throw card", ffas);
            } else if (canvas && all && stol && rybaxa) {
                Node& card = copy_back(*canvas);
                // The card goes under "ALL" because kSpecialThrowStart is given in that object's
                // local units. Moving it on to "STOL" afterwards with its world pose kept leaves
                // it in the same spot, now expressed in the table's space for the flight.
                card.set_parent(all, platform::KeepWorld::Yes);
                card.set_rotation(0);
                // The copy is made from a back, so its picture is replaced with the face of the
                // thrown card.
                card.add_image().sprite = sprites[static_cast<std::size_t>(kart)];
                card.set_local_position(kSpecialThrowStart);
                card.set_size(card.size() - kBackShrink);
                card.set_parent(stol, platform::KeepWorld::Yes);
                card.set_active(true);
                KartaAnimKinut = &card;
            }
        }
        AnimKidaet = true;
        // The component is fetched again after the wait instead of reusing the pointer from the
        // first half.
        if (AnimationScript* shows = animations()) {
            if (anim == "pk")
                view::show(shows->Pokemon[0].get(), false);
            else if (anim == "pr")
                view::show(shows->GameOfPrestol[1].get(), false);
        }
    }
    co_await platform::wait_seconds(0.3);

    // The table returns for each code, also for one that threw no card, so an unknown code cannot
    // leave it hidden.
    set_animator("What", -1);
    view::show(MineStol.get(), true);
}

// ---- Skill buttons --------------------------------------------------------------------------------------

void RoomPlay::OpenKidSkill(int)
{
    // Works as a toggle until a skill throw has been used: with kolvoKin 0 the first press arms
    // and the second disarms. From 1 on, a press leaves it disarmed.
    SKILL_KINUT = kolvoKin <= 0 ? !SKILL_KINUT : false;
}

void RoomPlay::SkillButTake()
{
    if (kolvoTake > 0 || WhoDef != me())
        return;
    std::size_t attacking = present_nodes(CartsOnStol).size();
    if (attacking >= 1 && present_nodes(BitoCarts).size() < attacking) {
        if (auto* client = connection())
            client->AnimationVzyat(core::GameManager::of(engine()).anim);
        ++kolvoTake;
    }
}

// ---- Leaving --------------------------------------------------------------------------------------------

void RoomPlay::GoAway()
{
    // The server says why it takes the seat in the profile just before: the menu says it again,
    // since the plate that showed it goes with this scene.
    if (!m_plate_alert.empty() && engine().time() - m_plate_alert_at <= kRefusalSeconds)
        core::GameManager::of(engine()).farewell = m_plate_alert;
    load_with_progress(1);
}

platform::Routine RoomPlay::SomeWrong(int i)
{
    // Held weakly across the waits, so a results screen destroyed meanwhile reads as empty and
    // ends the loop below instead of being dereferenced.
    Ref<Winer> screen = results_screen();
    co_await platform::wait_seconds(3);
    // Waiting for a results screen that never opened would keep the player here for good.
    if (GameOverStop && m_results_started) {
        // NOTE: a plain loop, not wait_until with a capturing lambda: g++ 12 destroys the captures of
        // a temporary awaited in a coroutine twice.
        while (screen && !screen->Konmec)
            co_await platform::next_frame();
        engine().load_scene(2);
    } else if (i == 1) {
        platform::log("ЗАТО ДВА");
        engine().load_scene(2);
    } else {
        // Only this way out shows the loading screen; both routes to scene 2 load it directly.
        load_with_progress(1);
    }
}

void RoomPlay::LiveRoom()
{
    if (spectating()) {
        // A spectator may go whenever it likes: it holds no seat and no stake.
        auto& session = core::GameManager::of(engine());
        session.spectating = false;
        session.yourNumver = 0;
        if (auto* client = connection())
            client->StopWatching();
        load_with_progress(1);
        return;
    }
    if (table.nachalo)
        return;  // refused while a game runs
    if (auto* client = connection())
        client->LivedRoom();
    load_with_progress(1);
}

// ---- The own profile -------------------------------------------------------------------------------------

void RoomPlay::ApllyOtvet(core::Player& sv)
{
    auto& session = core::GameManager::of(engine());
    session.anim = sv.Koloda;
    session.Monets = sv.Monets;
    if (table.GameOver) {
        // The profile the server sends once the game is settled: the results show what it paid.
        m_coins_settled = sv.Monets;
        m_wins_settled = sv.Pobed;
        if (Winer* screen = results_screen(); screen && m_results_started) {
            screen->coins_after = sv.Monets;
            screen->first_win = m_wins_at_start == 0 && sv.Pobed > 0;
        }
    }
    const int self = me();
    if (!ListPlayersOStol.empty() && self >= 0 && self < static_cast<int>(ListPlayersOStol.size()))
        ListPlayersOStol[static_cast<std::size_t>(self)].Friends = sv.Friends;
    // The players' panel follows a friend just added.
    if (Node* panel = PanelAbout.get(); panel && panel->active_self())
        mark_friend(*panel);
    // What the server refused here (a friend it cannot add, a video too soon) shows on the table's
    // plate at once, and is cleared so that the menu does not bring it up again later; an
    // invitation waits for the menu.
    if (core::alert_to_show(sv.Alert) && !core::is_invitation(sv.Alert)) {
        show_refusal(sv.Alert);
        m_plate_alert = sv.Alert;
        m_plate_alert_at = engine().time();
        if (auto& kept = session.last_profile)
            kept->Alert.clear();
        if (auto* client = connection())
            client->start_routine(client->ClearAlert());
    }
}

// ---- Players' panel -----------------------------------------------------------------------------------------

void RoomPlay::GetInfoAboutPeople(int)
{
    if (auto* client = connection())
        client->start_routine(client->GetInfoAboutName("Room"));
}

void RoomPlay::AboutPeople(std::string names)
{
    // The panel is opened by the name of a place object, which is matched against the places to
    // get the seat. The same number then indexes the players list, so both lists must use the same
    // seat order.
    int seat = 0;
    for (int s = 0; s < static_cast<int>(Posleds.size()); ++s)
        if (Node* place = place_of(s); place && place->name() == names) {
            seat = s;
            break;
        }
    Node* panel = PanelAbout.get();
    if (!panel)
        return;
    // Hidden first and shown only once filled, so a missing players list leaves no panel with
    // somebody else's details open.
    panel->set_active(false);
    if (seat >= static_cast<int>(ListPlayersOStol.size()))
        return;  // the players list has not arrived yet
    const core::Friend& person = ListPlayersOStol[static_cast<std::size_t>(seat)];
    bool found = false;
    if (Node* picture = panel->child(0)) {
        // Sprite names are the stored value plus a suffix, so an Avatar of "3" looks for
        // "3avatarka". A name outside the set leaves the current picture in place.
        if (std::string avatar = sprite_in(Avatarki, person.Avatar + "avatarka", &found); found)
            view::set_sprite(picture, avatar);
        if (!person.Ramka.empty() && person.Ramka != " ")
            if (Node* border = picture->child(0)) {
                if (std::string frame = sprite_in(Ramki, person.Ramka + "ramka", &found); found)
                    view::set_sprite(border, frame);
                border->set_active(true);
            }
    }
    if (Node* level = panel->child(1))
        view::set_text(level->child(0), std::to_string(person.Llv));
    view::set_text(panel->child(3), person.Name);

    // Has to follow the name text above, since mark_friend reads the person's name back from the
    // panel.
    mark_friend(*panel);
    panel->set_active(true);
}

// Compares the name shown on the panel with the local player's friends and sets the add button to
// match. It relies on nothing but the panel and the players list, so it can be run again whenever
// the friends change while the panel is open.
void RoomPlay::mark_friend(Node& panel)
{
    Node* add = panel.child(2);
    const int self = me();
    if (!add || self < 0 || self >= static_cast<int>(ListPlayersOStol.size()))
        return;
    // The button's own caption, kept before it is first replaced: a panel opened for a friend, then
    // for somebody else, offers to add that other person again.
    if (m_add_friend_caption.empty())
        m_add_friend_caption = view::text_of(add->child(0));
    const std::string name = view::text_of(panel.child(3));
    bool already = false;
    // The friends are one colon-separated string. "anna:boris" yields two entries, and a panel
    // showing "boris" then gets a disabled button.
    std::string_view friends = trim_colons(ListPlayersOStol[static_cast<std::size_t>(self)].Friends);
    for (std::string_view entry : core::split_fields(friends, ':'))
        already = already || core::lower_case(entry) == name;
    // Button state and caption are written in both cases, so a panel reopened for another person
    // does not inherit the last one's.
    add->add_button().interactable = !already;
    view::set_text(add->child(0), already ? std::string("Уже в друзьях") : m_add_friend_caption);
}

void RoomPlay::CloseInfo() { view::show(PanelAbout.get(), false); }

void RoomPlay::AddToFriend()
{
    Node* panel = PanelAbout.get();
    if (!panel)
        return;
    // The name sent is the text on the panel, so that label is data as well as display and must
    // hold the plain name.
    if (auto* client = connection())
        client->AddToFriend(view::text_of(panel->child(3)));
}

// ---- The move log ------------------------------------------------------------------------------------

void RoomPlay::table_notice(std::string_view text)
{
    if (text.starts_with(core::kGameOfferNotice)) {
        if (auto offer = core::parse_decimal(text.substr(core::kGameOfferNotice.size())); offer && *offer >= 0) {
            m_offer_settled = *offer;
            if (Winer* screen = results_screen(); screen && m_results_started)
                screen->offer_settled(*offer);
        }
        return;
    }
    // A server that echoes the own card back would log it twice: the snapshot already confirms it.
    const auto fields = core::split_fields(text, ':');
    if (fields.size() >= 2 && fields[0] == "KinulCarts" && core::parse_decimal(fields[1]) == me())
        return;
    if (!fields.empty() && (fields[0] == "CartsBito" || fields[0].starts_with("GiveCartsFor"))) {
        for (const auto& [index, cover] : m_log_sent)
            move_log.on_own_card(me(), index, cover);
        m_log_sent.clear();
    }
    move_log.on_notice(text);
}

namespace {

// Attacking cards and covers are written differently in a snapshot, so each needs its own parser;
// a hand is read like attacking cards.
std::vector<int> indices_in(std::string_view text, bool covering)
{
    return covering ? core::cover_indices(text) : core::card_indices(text);
}

bool holds(const std::vector<int>& indices, int index)
{
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

} // namespace

void RoomPlay::log_sent(int index, SentAs as)
{
    std::erase_if(m_log_sent, [index](const auto& sent) { return sent.first == index; });
    m_log_sent.emplace_back(index, as == SentAs::Cover);
}

// Finds the own moves by comparing two successive snapshots, so a card is logged when the server
// shows it on the table rather than when it is sent.
void RoomPlay::log_own_moves(const core::Tables& before, const core::Tables& now)
{
    // The change of nachalo from false to true marks a new game. Returning here avoids comparing
    // the new table with the old game's hand; an unreadable deck size counts as 36 cards.
    if (now.nachalo && !before.nachalo) {
        m_log_sent.clear();
        auto deck = core::parse_deck_size(now.max_in_koloda);
        move_log.restart(deck ? *deck : core::DeckSize::Cards36);
        return;
    }
    const int self = me();
    if (self < 0 || self >= static_cast<int>(before.playerKarts.size()))
        return;
    // The hand comes from the earlier snapshot because a card just played is already missing from
    // the later one.
    const auto hand = indices_in(before.playerKarts[static_cast<std::size_t>(self)], false);
    // A card counts once it left the own hand for the table: new there, and held before.
    for (bool covering : {false, true}) {
        // With 4, 9 and 12 in hand before, and the table going from 7 to 7 and 9, only 9 is both
        // new and previously held, so it is logged as an attack. Attacks are handled before
        // covers.
        const auto was = indices_in(covering ? before.bito : before.carts_onStol, covering);
        for (int index : indices_in(covering ? now.bito : now.carts_onStol, covering))
            if (!holds(was, index) && holds(hand, index)) {
                move_log.on_own_card(self, index, covering);
                // The snapshot has confirmed this card, so its pending entry goes; otherwise the
                // end of the bout would log it a second time.
                std::erase_if(m_log_sent, [index](const auto& sent) { return sent.first == index; });
            }
    }
}

} // namespace durak::table
