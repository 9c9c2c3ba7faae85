/*
 * Plays one seat at the card table with a simulated finger, taking its turn from a per-frame tick.
 * Each tick finds the RoomPlay, records a finished game, carries on a drag already begun, and
 * otherwise waits for the last answer or picks one new thing to do. Card moves run as a gesture
 * over several ticks (press, drag, release), while buttons are pressed and lifted in one call.
 * Whatever is sent is followed by a wait that ends when the digest of the position changes or time
 * runs out. Cards that came to nothing are remembered together with that digest, so the same card
 * is not tried again in the same position.
 */
#include "app/pilot/table_pilot.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/quick_phrases.h"
#include "core/move_legality.h"
#include "core/seats.h"
#include "scenes/room_scene.h"
#include "scenes/room_chat.h"
#include "scenes/room_specials.h"
#include "table/BitScript.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "table/table_chat.h"
#include "table/teststipt.h"

namespace durak::app {

using platform::Node;
using platform::Vec2;
using table::RoomPlay;

namespace {

// Drags and taps share this one pointer, which is why tick() starts nothing new while a gesture
// holds it down.
constexpr int kFinger = 0;
// Compared with > after the count is raised, so a press is given up on its 11th tick.
constexpr int kPressFrames = 10;     // frames a pressed card has to come into the hand's grip
// Counted afresh from the moment the drag begins. When it runs out the card is dropped anyway and
// the table's reaction decides.
constexpr int kDragFrames = 40;      // frames the zones have to report the held card

// A hand card in two readings: `face` for suit and rank comparisons and for beats(), `value` for
// the core move rules. The pointer is meant for one decision only; a gesture keeps its own handle.
struct Face {
    Node* card = nullptr;
    table::CardFace face;
    core::Card value{};
};

// Empty when the node's name does not read as a card; callers test for that before using the face.
std::optional<table::CardFace> face_of(const Node& card)
{
    return table::parse_zone_name(table::zone_name(card.name()));
}

// Cheapest first: cards of other suits than the trump by rank, then trumps by rank.
bool cheaper(const Face& a, const Face& b, const std::string& trump)
{
    bool at = a.face.suit == trump, bt = b.face.suit == trump;
    // When exactly one of the two is a trump, the other goes first whatever the ranks: the lowest
    // trump sorts behind the highest plain card.
    if (at != bt)
        return !at;
    return a.face.rank < b.face.rank;
}

// A cover hangs as a child of the card it beats. Children already marked for destruction can still
// be attached, so they do not count.
bool covered(const Node& attacking)
{
    for (std::size_t i = 0; i < attacking.child_count(); ++i)
        if (!attacking.child(i)->destroy_requested())
            return true;
    return false;
}

// The first object of that name below `parent`, at any depth.
Node* find_below(const Node& parent, std::string_view name)
{
    // Depth first: a child is tested, then everything below it, and only then its next sibling.
    for (std::size_t i = 0; i < parent.child_count(); ++i) {
        Node* child = parent.child(i);
        if (child->name() == name && !child->destroy_requested())
            return child;
        if (Node* deeper = find_below(*child, name))
            return deeper;
    }
    return nullptr;
}

int me(platform::Engine& engine) { return core::GameManager::of(engine).yourNumver; }

// An index outside the vector, a negative seat included, reads as false.
bool flag_at(const std::vector<bool>& flags, int index)
{
    return index >= 0 && index < static_cast<int>(flags.size()) && flags[static_cast<std::size_t>(index)];
}

} // namespace

std::string_view to_string(TableOutcome outcome)
{
    switch (outcome) {
    case TableOutcome::Won: return "won";
    case TableOutcome::Lost: return "lost";
    case TableOutcome::Draw: return "draw";
    case TableOutcome::Broken: return "broken";
    case TableOutcome::Watched: return "watched";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

namespace {
// Null when there is no client object or it lacks the component, so callers must check.
const core::ClientSript* connection(platform::Engine& engine)
{
    platform::Node* client = core::GameManager::of(engine).Client.get();
    return client ? client->get_component<core::ClientSript>() : nullptr;
}
} // namespace

TablePilot::TablePilot(platform::Engine& engine, TablePilotOptions options) : m_engine(engine), m_options(options) {}

std::string TablePilot::summary() const
{
    return "games=" + std::to_string(m_stats.games) + " won=" + std::to_string(m_stats.won) +
           " lost=" + std::to_string(m_stats.lost) + " draw=" + std::to_string(m_stats.draw) +
           " broken=" + std::to_string(m_stats.broken) + " moves=" + std::to_string(m_stats.moves) +
           " refused=" + std::to_string(m_stats.refused) + " unanswered=" + std::to_string(m_stats.unanswered) +
           " skill=" + std::to_string(m_stats.skill) +
           " invited=" + std::to_string(m_stats.invited) + " offers=" + std::to_string(m_stats.offers) +
           " chat=" + std::to_string(m_stats.chat);
}

// Gestures keep the finger in world coordinates; it is converted at the moment of each pointer
// call.
platform::Vec2 TablePilot::screen(Vec2 world) const { return m_engine.camera().world_to_screen(world); }

// ---- The frame ---------------------------------------------------------------------------------------

void TablePilot::tick()
{
    RoomPlay* room = m_engine.find_component<RoomPlay>("Main Camera Room");
    if (!room) {
        // The table went away in the middle of a drag. Without this lift the pointer would stay
        // down with no gesture left to release it.
        if (m_gesture.step != Step::None)
            m_engine.pointer_up(kFinger, screen(m_gesture.finger));
        m_gesture = {};
        m_room.reset();
        return;
    }
    // A RoomPlay other than the remembered one means another table, and state belonging to the old
    // one must go before anything below reads it.
    if (m_room.get() != room)
        on_new_table(*room);
    // Runs ahead of the spectator return because watched games are counted in there too.
    note_outcome(*room);
    if (room->spectating())
        return;  // nothing a spectator's finger could do here
    // Checked before the gesture branch, so a bubble that appears during a drag is still noticed.
    watch_own_bubble(*room);
    // A running gesture ignores the thinking pause and the answer wait; it has to be advanced on
    // each tick until the finger is up.
    if (m_gesture.step != Step::None) {
        continue_gesture(*room);
        return;
    }
    // waiting() changes state when an answer arrives or times out, and it is not asked until the
    // thinking pause is over.
    if (m_engine.time() < m_next_action || waiting(*room))
        return;
    if (room->GameOverStop || room->stopeshka) {
        // True means the offer still needs the results on screen, so the skip button must not be
        // pressed yet.
        if (take_offer())
            return;
        if (m_options.skip_results && tap_named(scenes::kSkipButton))
            m_next_action = m_engine.time() + m_options.think_seconds;
        return;
    }
    // Taking the seat back comes before the looking-away test, since that tap is what ends the
    // time away.
    if (take_seat_back(*room) || looking_away())
        return;
    Node* ready = room->ReadyBut.get();
    if (ready && ready->active_in_hierarchy() && tap(*ready)) {
        wait_for_answer(*room, Sent::Command);
        return;
    }
    // Each of these returns true when it has used this tick or wants play held up, and the rest is
    // then left for a later tick.
    if (invite_friend(*room) || look_at_log(*room) || say_phrase(*room))
        return;
    if (ready_to_play(*room))
        act(*room);
}

// Away lasts from the first move until take_seat_back() lands its tap. Meanwhile the pilot neither
// readies up nor plays.
bool TablePilot::looking_away() const
{
    return m_options.idle_after_first_move && m_idle == Idle::Away;
}

bool TablePilot::take_seat_back(RoomPlay& room)
{
    // tick() gets here only with no answer pending, so a first move that was refused has already
    // been taken off the count.
    if (m_options.idle_after_first_move && m_idle == Idle::NotYet && m_stats.moves >= 1)
        m_idle = Idle::Away;
    Node* back = room.takeover_button.get();
    if (!back || !room.takeover_panel || !room.takeover_panel->active_in_hierarchy() || !tap(*back))
        return false;
    ++m_stats.retook;
    if (m_idle == Idle::Away)
        m_idle = Idle::Back;
    return true;
}

// Resets what belongs to one table. The statistics, the idle state and the log look run on across
// tables, and the offer and chat steps restart by the game count instead.
void TablePilot::on_new_table(RoomPlay& room)
{
    m_room = &room;
    m_outcome_noted = false;
    m_gesture = {};
    // The keys contain digests of positions at the old table.
    m_refused_keys.clear();
    m_waiting = false;
    m_skill_done = false;
    m_invite_done = false;
    m_next_action = m_engine.time() + m_options.think_seconds;
}

// Counts a table's result once; m_outcome_noted blocks further counting until on_new_table()
// clears it.
void TablePilot::note_outcome(RoomPlay& room)
{
    if (m_outcome_noted)
        return;
    std::optional<TableOutcome> outcome;
    const auto& t = room.table;
    if (room.spectating()) {
        // Only a game seen to its results counts; a broken-off one is followed by the next.
        if (!room.GameOverStop)
            return;
        m_outcome_noted = true;
        ++m_stats.watched;
        if (m_on_game_end)
            m_on_game_end(TableOutcome::Watched, m_stats);
        return;
    }
    if (room.GameOverStop) {
        const int self = me(m_engine);
        // The draw marker is tested before the winners' list. Otherwise own membership in
        // Table_Win decides: with winners {0, 2}, seat 1 has lost.
        if (t.Who_Win == -2)
            outcome = TableOutcome::Draw;
        else if (std::find(t.Table_Win.begin(), t.Table_Win.end(), self) != t.Table_Win.end())
            outcome = TableOutcome::Won;
        else
            outcome = TableOutcome::Lost;
    } else if (room.stopeshka) {
        // Taken only when GameOverStop is not set, so with both flags up the game counts by its
        // results.
        outcome = TableOutcome::Broken;
    }
    if (!outcome)
        return;
    m_outcome_noted = true;
    ++m_stats.games;
    switch (*outcome) {
    case TableOutcome::Won: ++m_stats.won; break;
    case TableOutcome::Lost: ++m_stats.lost; break;
    case TableOutcome::Draw: ++m_stats.draw; break;
    case TableOutcome::Broken: ++m_stats.broken; break;
    case TableOutcome::Watched: break;  // counted above, at a watched table
    }
    // Called after the counters are raised, so the receiver sees totals that include this game.
    if (m_on_game_end)
        m_on_game_end(*outcome, m_stats);
}

// ---- Reading the table ------------------------------------------------------------------------------------

bool TablePilot::ready_to_play(const RoomPlay& room) const
{
    const auto& t = room.table;
    const int self = me(m_engine);
    // Every condition must be clear before a card is touched. A turn timer at 1 or below counts as
    // too late to begin a drag.
    if (!t.nachalo || t.GameOver || t.timerXoda <= 1 || room.takeBool || flag_at(room.bito_plcl, self))
        return false;
    // The table is still busy with cards, or one is already held in the hand's grip.
    if (room.razdacha || room.kladetNaStol || room.AnimKidaet || room.InHand)
        return false;
    if (!room.MineStol || !room.MineStol->active_in_hierarchy())
        return false;
    // One hand card with `ok` set, or without its behaviour, holds up the whole move. The same
    // flag later tells end_gesture() whether a dropped card was sent back.
    for (Node* card : RoomPlay::present_nodes(room.mineKoloda))
        if (auto* behaviour = card->get_component<table::teststipt>(); !behaviour || behaviour->ok)
            return false;  // a card is still on its way home
    return true;
}

// Serves two purposes: a change in it counts as the server's answer, and it is part of each
// refused key. With cheyxos 0, Who_Deffense 1, two unset flags, no take and the game running, it
// ends in "|0|1|00|-n".
std::string TablePilot::position_digest(const RoomPlay& room) const
{
    std::string digest = room.MineKoloda + "|" + room.table.carts_onStol + "|" + room.table.bito + "|" +
                         std::to_string(room.table.cheyxos) + "|" + std::to_string(room.table.Who_Deffense) + "|";
    for (bool done : room.bito_plcl)
        digest += done ? '1' : '0';
    digest += room.takeBool ? "|t" : "|-";
    digest += room.table.nachalo ? "n" : "w";
    return digest;
}

// Must be called right after sending, because the digest stored here is the one the answer is
// measured against. For a card move the caller also sets m_waiting_key.
void TablePilot::wait_for_answer(const RoomPlay& room, Sent sent)
{
    m_waiting = true;
    m_waiting_for = sent;
    m_digest_before = position_digest(room);
    m_waiting_since = m_engine.time();
    if (const core::ClientSript* client = connection(m_engine))
        m_reconnects_at_send = client->reconnected;
    m_next_action = m_engine.time() + m_options.think_seconds;
}

// True while an answer is still awaited. It also settles the wait, so on a timeout it corrects the
// counters before returning false.
bool TablePilot::waiting(const RoomPlay& room)
{
    if (!m_waiting)
        return false;
    // Any change of the position ends the wait, not only one caused by the own move.
    if (position_digest(room) != m_digest_before) {
        m_waiting = false;
        return false;
    }
    if (m_engine.time() - m_waiting_since < m_options.answer_seconds)
        return true;
    // The table did not change: the server refused the move, unless the link went away meanwhile
    // and the move never reached it (or its answer never came back).
    m_waiting = false;
    // Only card moves were added to `moves` when sent, so only they are taken back; a command that
    // times out just ends the wait.
    if (m_waiting_for == Sent::CardMove) {
        --m_stats.moves;
        const core::ClientSript* client = connection(m_engine);
        // The link counts as unbroken only if there is a peer, no loss is recorded, and the
        // reconnect count is unchanged. With 1 at sending and 2 now, the move goes down as
        // unanswered and the card may be tried again.
        const bool link_stayed = client && client->server != platform::kNoPeer && client->lost_at() < 0 &&
                                 client->reconnected == m_reconnects_at_send;
        if (link_stayed) {
            ++m_stats.refused;
            m_refused_keys.insert(m_waiting_key);
        } else {
            ++m_stats.unanswered;
        }
    }
    return false;
}

// ---- Choosing a move -----------------------------------------------------------------------------------------

void TablePilot::act(RoomPlay& room)
{
    const int self = me(m_engine);
    // The defender's role is tested first, then the attacker's; everyone else at the table can
    // only throw in.
    if (room.WhoDef == self)
        defend(room);
    else if (room.Xod_Numb == self)
        attack(room);
    else
        throw_in(room);
}

namespace {

// A snapshot for one decision, read anew each time because its node pointers may not outlive the
// frame. Each attacking card is either counted in `covering` or listed in `unbeaten`.
struct View {
    std::vector<Face> hand;
    std::vector<Node*> attacking;
    std::vector<Node*> unbeaten;
    std::vector<core::TablePair> bout;  // the attacking cards with their covers, as the move rules read them
    int covering = 0;
    bool open = false;
    std::string trump;
};

View read_view(const RoomPlay& room)
{
    View v;
    v.trump = room.mast;
    for (Node* card : RoomPlay::present_nodes(room.mineKoloda)) {
        auto face = face_of(*card);
        auto value = table::card_of(card->name());
        // A card must yield both readings to be playable; otherwise it is left out of the hand.
        if (face && value)
            v.hand.push_back({card, *face, *value});
    }
    // Sorted once here, so the searches below can simply take the first card that fits.
    std::sort(v.hand.begin(), v.hand.end(), [&](const Face& a, const Face& b) { return cheaper(a, b, v.trump); });
    v.attacking = RoomPlay::present_nodes(room.CartsOnStol);
    for (Node* card : v.attacking) {
        if (covered(*card))
            ++v.covering;
        else
            v.unbeaten.push_back(card);
    }
    v.bout = room.bout();
    // If WhoDef lies outside cartsOponents, the defender is taken to hold no cards.
    int defender_cards = room.WhoDef >= 0 && room.WhoDef < static_cast<int>(room.cartsOponents.size())
                             ? room.cartsOponents[static_cast<std::size_t>(room.WhoDef)]
                             : 0;
    v.open = core::defender_can_face_another(static_cast<int>(v.unbeaten.size()), defender_cards);
    return v;
}

} // namespace

// Drags the cheapest plain card whose rank already lies on the table. True means such a card was
// found, even if start_gesture() could not grip it yet; the caller then does not declare done, and
// the search is repeated after the pause.
bool TablePilot::play_matching(RoomPlay& room)
{
    View v = read_view(room);
    if (!v.open || v.attacking.empty() || !core::room_for_another_attack(static_cast<int>(v.attacking.size())))
        return false;
    Node* stol = m_engine.find("STOL");
    if (!stol)
        return false;
    std::string digest = position_digest(room);
    for (const Face& card : v.hand) {
        if (card.face.suit == v.trump)
            continue;  // trumps are kept
        if (!core::rank_on_table(v.bout, card.value))
            continue;
        // Must be put together exactly as start_gesture() builds its key, or refused cards would
        // be picked again and again.
        if (m_refused_keys.count(card.card->name() + "#play#" + digest))
            continue;
        start_gesture(room, *card.card, Kind::Play, *stol);
        return true;
    }
    return false;
}

bool TablePilot::declare_done(RoomPlay& room)
{
    View v = read_view(room);
    // Done is pressed only when the defender is taking or at least one attacking card is covered.
    if (!room.heTakee && v.covering == 0)
        return false;  // nothing would be sent
    if (!tap_named(scenes::kDoneButton))
        return false;
    wait_for_answer(room, Sent::Command);
    return true;
}

void TablePilot::attack(RoomPlay& room)
{
    View v = read_view(room);
    if (!v.open) {
        // Throwing in is closed (the defender holds no more cards than lie unbeaten, or has
        // announced a take): nothing more can go on, so the bout waits for the attacker's done.
        declare_done(room);
        return;
    }
    // An empty table arms the throw and a table with cards uses the strip. Either one returning
    // true has used up this tick.
    if (v.attacking.empty() ? skill_from_empty_table(room) : skill_from_strip(room))
        return;
    if (v.attacking.empty()) {
        Node* stol = m_engine.find("STOL");
        std::string digest = position_digest(room);
        // Any card may open a bout, so this takes the cheapest not yet refused here, a trump only
        // when no plain card is left.
        for (const Face& card : v.hand)
            if (stol && !m_refused_keys.count(card.card->name() + "#play#" + digest)) {
                start_gesture(room, *card.card, Kind::Play, *stol);
                return;
            }
        return;
    }
    if (!play_matching(room))
        declare_done(room);
}

void TablePilot::throw_in(RoomPlay& room)
{
    if (!room.CanPodkid)
        return;  // the attacker is not done yet
    const bool allowed = core::may_throw_in(me(m_engine), room.Xod_Numb, room.WhoDef, room.table.MaxPlayersOnTable,
                                            room.AllPodkit, room.table.Table_Win);
    if (allowed && play_matching(room))
        return;
    // Reached both when throwing in is not allowed and when no card matches.
    declare_done(room);
}

// Tries the replies in order: pass the attack on, beat a card, take. Only one is begun per call,
// and the next call reads the table again.
void TablePilot::defend(RoomPlay& room)
{
    View v = read_view(room);
    if (v.unbeaten.empty())
        return;
    std::string digest = position_digest(room);

    Node* area = room.PerevodCart.get();
    // Transferring is considered only while no attacking card is covered, and only with plain
    // cards.
    if (area && area->active_in_hierarchy() && v.covering == 0) {
        for (const Face& card : v.hand)
            if (card.face.suit != v.trump && core::transfer_matches(v.bout, card.value) &&
                !m_refused_keys.count(card.card->name() + "#transfer#" + digest)) {
                start_gesture(room, *card.card, Kind::Transfer, *area);
                return;
            }
    }

    // One unbeaten card is dealt with at a time; the others follow once this move is answered.
    Node* target = v.unbeaten.front();
    auto* zone = target->get_component<table::BitScript>();
    std::string trump = zone ? zone->mast : v.trump;  // the zone judges with its own copy
    auto attacked = face_of(*target);
    if (attacked) {
        std::vector<Face> beaters;
        for (const Face& card : v.hand)
            if (table::beats(card.face, *attacked, trump) &&
                !m_refused_keys.count(card.card->name() + "#defend#" + digest))
                beaters.push_back(card);
        if (!beaters.empty()) {
            // The hand is sorted, so the first beater is also the cheapest.
            start_gesture(room, *beaters.front().card, Kind::Defend, *target);
            return;
        }
    }
    // Reached when nothing beats the card, when its name cannot be read, or when every beater was
    // refused in this position.
    if (tap_named(scenes::kTakeButton))
        wait_for_answer(room, Sent::Command);
}

// ---- Skill throws and invitations ------------------------------------------------------------------------------

bool TablePilot::skill_from_empty_table(RoomPlay& room)
{
    // At most one skill throw per table by this pilot, and none once kolvoKin shows one.
    if (!m_options.skill || m_skill_done || room.kolvoKin >= 1)
        return false;
    if (room.SKILL_KINUT)
        return false;  // armed: the next card dragged onto the table goes as the skill throw
    Node* arm = room.SkillGive.get();
    return arm && tap(*arm);
}

// Works over several ticks: one call opens the panel, a later one finds it and taps the first
// entry of its strip.
bool TablePilot::skill_from_strip(RoomPlay& room)
{
    if (!m_options.skill || m_skill_done || room.kolvoKin >= 1)
        return false;
    View v = read_view(room);
    if (!core::room_for_another_attack(static_cast<int>(v.attacking.size())))
        return false;
    if (Node* panel = m_engine.find(scenes::kSkillPanel)) {
        Node* strip = find_below(*panel, "Strip");
        Node* first = nullptr;
        // The loop condition also covers a panel without a strip, and it stops at the first entry
        // not being destroyed.
        for (std::size_t i = 0; strip && i < strip->child_count() && !first; ++i)
            if (!strip->child(i)->destroy_requested())
                first = strip->child(i);
        if (first && tap(*first)) {
            ++m_stats.skill;
            m_skill_done = true;
            wait_for_answer(room, Sent::Command);
            return true;
        }
        // Nothing to tap: close the panel and play on.
        if (Node* close = panel->find_child("Close"))
            tap(*close);
        // Returns true although nothing was thrown, so that attack() does not start a drag in the
        // same tick under the panel.
        return true;
    }
    Node* open = m_engine.find(scenes::kSkillOpenButton);
    return open && tap(*open);
}

// Runs only before the game starts, one tap per call: open the panel, tap the entry named after
// the friend, close the panel.
bool TablePilot::invite_friend(RoomPlay& room)
{
    if (m_options.invite.empty() || room.table.nachalo)
        return false;
    Node* panel = m_engine.find(scenes::kInvitePanel);
    // Set after an invitation and also when the friend was not found; either way only closing the
    // panel remains.
    if (m_invite_done) {
        if (!panel)
            return false;
        Node* close = panel->find_child("Close");
        return close && tap(*close);
    }
    if (!panel) {
        Node* open = room.ButtonInvioteFriend.get();
        return open && tap(*open);
    }
    if (Node* entry = find_below(*panel, m_options.invite); entry && entry->active_self() && tap(*entry)) {
        ++m_stats.invited;
        m_invite_done = true;
        return true;
    }
    // The friend is not in the list: nobody to invite at this table.
    m_invite_done = true;
    return true;
}

// A few moves into its first game the pilot opens the move log, holds still while it shows (so a
// picture sees it and no drag passes under it), and closes it again.
namespace {

constexpr double kOfferLook = 3;   // results without an offer by then offer none
constexpr double kVideoWait = 8;   // a video plays a few seconds over the results

} // namespace

// While the results show: the offer pressed once a game, then its video waited for; a video that
// ended without a claim is left at that.
bool TablePilot::take_offer()
{
    // Returns true for as long as the results should stay up, which keeps tick() from pressing
    // skip.
    if (!m_options.offer)
        return false;
    const table::Winer* results = m_engine.find_component<table::Winer>("GameOver");
    if (!results)
        return false;
    const double now = m_engine.time();
    // note_outcome() has already raised the game count in this tick, so a new number marks fresh
    // results and restarts the steps.
    if (m_offer_game != m_stats.games) {
        m_offer_game = m_stats.games;
        m_offer_seen_at = now;
        m_offer_pressed_at = 0;
        m_offer_done = false;
    }
    if (m_offer_done)
        return false;
    // Zero stands for "not pressed yet".
    if (m_offer_pressed_at == 0) {
        if (results->offer_available() && tap_named(scenes::kOfferButton)) {
            m_offer_pressed_at = now;
            return true;
        }
        // With results first seen at 10.0, a look at 12.5 still waits, while one at 13.1 gives up
        // and lets tick() skip.
        m_offer_done = now - m_offer_seen_at > kOfferLook;
        return !m_offer_done;
    }
    if (results->offer_claimed()) {
        ++m_stats.offers;
        m_offer_done = true;
        return false;
    }
    m_offer_done = now - m_offer_pressed_at > kVideoWait;
    return !m_offer_done;
}

bool TablePilot::busy_with_offer() const
{
    if (!m_options.offer || m_stats.games == 0)
        return false;
    if (m_offer_game != m_stats.games)
        return at_table();  // its results have not been looked at yet
    // The time limit, 3 + 8 + 1 = 12 seconds after the results were first seen, ends the busy
    // state even if take_offer() is no longer called.
    return !m_offer_done && m_engine.time() - m_offer_seen_at < kOfferLook + kVideoWait + 1;
}

bool TablePilot::say_phrase(RoomPlay& room)
{
    if (!m_options.chat || !room.table.nachalo || room.table.GameOver)
        return false;
    auto* chat = room.node().get_component<table::TableChat>();
    if (!chat)
        return false;
    // The count rises when a game ends, so a new number at a running game means that no phrase has
    // been sent in it.
    if (m_chat_game != m_stats.games) {
        m_chat_game = m_stats.games;
        m_chat_step = ChatStep::Due;
    }
    switch (m_chat_step) {
    case ChatStep::Due:
        if (!tap_named(scenes::kPhraseOpenButton))
            return false;
        m_chat_step = ChatStep::PanelOpen;
        m_next_action = m_engine.time() + m_options.think_seconds;
        return true;
    // The panel was opened by an earlier call; this one taps the phrase. If the count were 6, a
    // total of 7 games would give "Phrase1".
    case ChatStep::PanelOpen: {
        // Each game another one, the emoji included.
        const std::string name = "Phrase" + std::to_string(m_stats.games % core::kQuickPhraseCount);
        Node* panel = m_engine.find(scenes::kPhrasePanel);
        Node* choice = panel ? panel->find_child(name) : nullptr;
        if (!choice || !tap(*choice)) {
            m_chat_step = ChatStep::Due;  // the panel closed under the finger: open it again
            return false;
        }
        m_chat_step = ChatStep::Sent;
        // Only bubbles beyond this number are taken as proof that the phrase came back.
        m_chat_seen_before = chat->own_bubbles_seen();
        m_chat_sent_at = m_engine.time();
        m_next_action = m_engine.time() + m_options.think_seconds;
        return true;
    }
    case ChatStep::Sent:
    // Waiting for the bubble does not hold up play; watch_own_bubble() finishes this step.
    case ChatStep::Done: return false;
    }
    return false;
}

void TablePilot::watch_own_bubble(RoomPlay& room)
{
    if (m_chat_step != ChatStep::Sent)
        return;
    auto* chat = room.node().get_component<table::TableChat>();
    if (chat && chat->own_bubbles_seen() > m_chat_seen_before) {
        ++m_stats.chat;
        m_chat_step = ChatStep::Done;
    }
}

// After five seconds this stops reporting busy, but the step stays at Sent, so a later bubble can
// still be counted.
bool TablePilot::busy_with_chat() const
{
    constexpr double kPatience = 5;
    return m_chat_step == ChatStep::Sent && m_engine.time() - m_chat_sent_at < kPatience;
}

bool TablePilot::look_at_log(RoomPlay& room)
{
    constexpr double kLookSeconds = 1.5;
    constexpr std::size_t kLinesWorthALook = 4;
    // This state is not reset by on_new_table(), so the log is looked at once in the pilot's life.
    switch (m_log_look) {
    case LogLook::Due: {
        if (!room.table.nachalo || m_stats.moves < 2 || room.move_log.lines().size() < kLinesWorthALook)
            return false;
        if (!tap_named(scenes::kMoveLogOpenButton))
            return false;
        m_log_look = LogLook::Open;
        m_log_close_at = m_engine.time() + kLookSeconds;
        m_picture = true;
        return true;
    }
    case LogLook::Open: {
        Node* panel = m_engine.find(scenes::kMoveLogPanel);
        // The panel was closed by something else, so the look is over and play goes on.
        if (!panel) {
            m_log_look = LogLook::Done;
            return false;
        }
        // Returning true on each tick until the time is up keeps act() from starting a drag.
        if (m_engine.time() < m_log_close_at)
            return true;
        Node* close = panel->find_child("Close");
        m_log_look = LogLook::Done;
        return close && tap(*close);
    }
    case LogLook::Done:
        return false;
    }
    return false;
}

// ---- The finger ------------------------------------------------------------------------------------------------

void TablePilot::start_gesture(RoomPlay& room, Node& card, Kind kind, Node& target)
{
    // Press where the card shows: its left strip, which its right neighbour leaves free.
    Vec2 grip = card.local_to_world({-card.size().x / 2 + 40, card.size().y / 2});
    // The card itself must be the topmost hit, or the press would go to something else. For a 200
    // by 300 card the first try is at (-60, 150), 40 in from the left edge, and the second at (0,
    // 150).
    if (m_engine.hit_test(grip) != &card) {
        grip = card.local_to_world({0, card.size().y / 2});
        if (m_engine.hit_test(grip) != &card) {
            m_next_action = m_engine.time() + m_options.think_seconds;
            return;  // covered by something: look again later
        }
    }
    // Indexed by the value of Kind, so the order must follow that enum, and the texts must equal
    // those in the refused-key lookups.
    static constexpr const char* kKindNames[] = {"#play#", "#defend#", "#transfer#"};
    m_gesture = {};
    m_gesture.step = Step::Pressing;
    m_gesture.kind = kind;
    m_gesture.card = &card;
    m_gesture.target = &target;
    m_gesture.key = card.name() + kKindNames[static_cast<int>(kind)] + position_digest(room);
    // Copied at the press, so that end_gesture() counts the throw by how the drag began.
    m_gesture.skill = room.SKILL_KINUT;
    m_gesture.finger = grip;
    // The pointer stays down from here until continue_gesture() lifts it.
    m_engine.pointer_down(kFinger, screen(grip));
}

// Whether the table's own flags already report the held card over the intended place, so that
// letting go there makes the intended move.
bool TablePilot::held_where_meant(const RoomPlay& room) const
{
    switch (m_gesture.kind) {
    case Kind::Play: return room.OnStol_Bool;
    case Kind::Defend: return room.DefCart == m_gesture.target.get() && room.AtacCart == m_gesture.card.get();
    case Kind::Transfer: return room.Perevod && room.OnStol_Bool;
    }
    return false;
}

void TablePilot::continue_gesture(RoomPlay& room)
{
    Gesture& g = m_gesture;
    ++g.frames;
    Node* card = g.card.get();
    switch (g.step) {
    case Step::Pressing: {
        // The drag may begin only once the table itself reports the card as held; moving earlier
        // would drag nothing.
        if (card && room.InHand == card) {
            Node* target = g.target.get();
            if (!target || !card->trigger()) {
                m_engine.pointer_up(kFinger, screen(g.finger));
                g.step = Step::Releasing;
                return;
            }
            // Bring the held card's rectangle over the middle of the target's.
            Vec2 reach = card->local_to_world(card->trigger()->offset) - g.finger;
            Vec2 spot = target->trigger() ? target->local_to_world(target->trigger()->offset)
                                          : target->world_position().xy();
            // Keeps the offset between finger and card. With the finger at (100, 50), the card's
            // middle at (160, 50) and the target's at (400, 300), the finger goes to (340, 300)
            // and the card's middle lands on the target's.
            g.finger = spot - reach;
            m_engine.pointer_move(kFinger, screen(g.finger));
            g.step = Step::Dragging;
            g.fixed_mark = m_engine.fixed_step_count();
            g.frames = 0;
        } else if (g.frames > kPressFrames) {
            // The grip never came. The card is not marked as refused, so it can be chosen again
            // after the pause.
            m_engine.pointer_up(kFinger, screen(g.finger));
            m_gesture = {};
            m_next_action = m_engine.time() + m_options.think_seconds;
        }
        return;
    }
    case Step::Dragging: {
        // Two fixed steps must pass after the move, so that the flags describe the new spot and
        // not the old one. With a mark of 500, they are read from step 502 on.
        bool seen = m_engine.fixed_step_count() >= g.fixed_mark + 2;
        if (seen && (held_where_meant(room) || g.frames > kDragFrames || !card)) {
            m_engine.pointer_up(kFinger, screen(g.finger));
            g.step = Step::Releasing;
            g.frames = 0;
        }
        return;
    }
    case Step::Releasing: {
        // The result is read no earlier than the tick after the lift, which gives the table time
        // to react to the drop.
        if (g.frames < 1)
            return;
        auto* behaviour = card ? card->get_component<table::teststipt>() : nullptr;
        // A set `ok` means the card is on its way home. A card that is gone or has lost its
        // behaviour counts as played.
        end_gesture(!behaviour || !behaviour->ok);
        return;
    }
    case Step::None: return;
    }
}

void TablePilot::end_gesture(bool sent)
{
    // Copied out first, because the next lines clear the gesture.
    std::string key = m_gesture.key;
    bool skill = m_gesture.skill;
    m_gesture = {};
    RoomPlay* room = m_room.get();
    if (sent) {
        // Counted before the server has answered; waiting() takes it off again if no answer comes.
        ++m_stats.moves;
        if (skill) {
            ++m_stats.skill;
            m_skill_done = true;
        }
        if (room) {
            wait_for_answer(*room, Sent::CardMove);
            // waiting() stores this key as refused if the position does not change in time.
            m_waiting_key = key;
        }
    } else {
        // The table's own rules sent it home: nothing went to the server.
        m_refused_keys.insert(key);
        m_next_action = m_engine.time() + m_options.think_seconds;
    }
}

bool TablePilot::tap(const Node& control)
{
    if (!control.active_in_hierarchy())
        return false;
    if (control.button() && !control.button()->interactable)
        return false;
    // The middle of its rectangle, wherever its pivot lies (a card's is its bottom edge).
    Vec2 middle{(0.5f - control.pivot().x) * control.size().x, (0.5f - control.pivot().y) * control.size().y};
    // For a 100 by 150 control with its pivot at (0.5, 0), the local middle is (0, 75).
    Vec2 at = control.local_to_world(middle);
    Node* hit = m_engine.hit_test(at);
    // A hit on something inside the control, such as its label, counts as a hit on the control.
    if (!hit || !hit->is_descendant_of(control))
        return false;  // something lies over it
    m_engine.pointer_down(kFinger, screen(at));
    m_engine.pointer_up(kFinger, screen(at));
    // Every tap that lands starts the thinking pause, so callers need not set it for their own
    // taps.
    m_next_action = m_engine.time() + m_options.think_seconds;
    return true;
}

// False both when no such control exists and when the tap could not land, so callers simply try
// again on a later tick.
bool TablePilot::tap_named(const char* name)
{
    Node* control = m_engine.find(name);
    return control && tap(*control);
}

} // namespace durak::app
