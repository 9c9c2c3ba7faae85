// RoomPlay: the table step, once per fixed step. It derives the rule state the move rules need
// between snapshots, shows what depends on it, finishes a take, opens the results screen or the
// leaving sequence, and moves every card that flies across the table. The concerns run in a fixed
// order; each is one function below.

#include <algorithm>
#include <cmath>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/move_legality.h"
#include "core/text_fields.h"
#include "platform/log.h"
#include "table/RoomPlay.h"
#include "table/Winer.h"
#include "table/card_model.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

using platform::Color;
using platform::Vec2;

namespace {

// The game's grey caption is a third of full alpha, which on the buttons' dark faces reads as an
// empty button; an unavailable skill says its name in a plain grey, and the button dims with it.
constexpr Color kGrey{0.62f, 0.62f, 0.62f, 1};
constexpr Color kOrange{1, 0.601f, 0.322f, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kDefenderTint{1, 0, 0, 0.8588235f};
constexpr Color kAttackerTint{0, 1, 0, 0.8588235f};
constexpr Color kOtherTint{1, 1, 1, 0.4627451f};

// The stop distances are radii in local units: fly() reports arrival once a card is this close, so
// cards end short of the target's centre.
constexpr float kDealStop = 258;
constexpr float kDiscardStop = 158;
constexpr float kSpecialThrowStop = 255.603f;
constexpr float kTransferBelowLast = 927.52f;
constexpr float kOpponentRaise = 400;

constexpr std::string_view kLeftText =
    "Нас покинул игрок. игрок теряет свою ставку, ставки остальных игроков возвращены.";

// An index outside the list, -1 for no seat included, reads as false, so callers need no bounds
// check of their own.
bool at(const std::vector<bool>& flags, int index)
{
    return index >= 0 && index < static_cast<int>(flags.size()) && flags[static_cast<std::size_t>(index)];
}

// Moves `from` toward `to` by at most `step`, never past it.
Vec3 step_toward(Vec3 from, Vec3 to, float step)
{
    // With a gap of 100 and a step of 30 the result lies 30 along the way; with a gap of 10 the
    // same step returns the target itself. The test for a zero gap keeps the division valid even
    // when the step is negative.
    Vec3 way = to - from;
    float left = way.length();
    if (left <= step || left <= 0)
        return to;
    return from + way * (step / left);
}

} // namespace

void RoomPlay::table_step()
{
    loop_throw_in();
    loop_waiting_room();
    loop_broken_game();
    if (GameOverStop)
        view::show(ReadyBut.get(), false);
    loop_game_over();
    loop_skill_buttons();
    loop_transfer_area();
    loop_deal();
    loop_tints();
    loop_stock_and_trump();
    loop_hand_out();
    loop_take();
    loop_discard();
    loop_flights();
    loop_glance(engine().fixed_delta_time());
    loop_status();
    loop_spectator();
}

// The distance is tested before the move, so arrival is reported without moving the object. With a
// stop distance of 258 and a step of 50, a card 300 away moves to 250 and gets false; the next
// call returns true and leaves it there. The measured distance stays in distalarek.
bool RoomPlay::fly(Node& object, Vec3 target, float flight_speed, float stop_distance)
{
    Vec3 now = object.local_position();
    distalarek = platform::distance(now, target);
    if (distalarek <= stop_distance)
        return true;
    object.set_local_position(step_toward(now, target, flight_speed * engine().fixed_delta_time()));
    return false;
}

// Gives a point above the seat's place, in the place's own local frame, with z forced to 0. A seat
// without a place gives no target, and both deals treat that as a card that has already arrived.
std::optional<Vec3> RoomPlay::opponent_target(int seat) const
{
    Node* place = place_of(seat);
    if (!place)
        return std::nullopt;
    Vec3 at = place->local_position();
    return Vec3{at.x, at.y + kOpponentRaise, 0};
}

// ---- 1. Throwing in --------------------------------------------------------------------------------

void RoomPlay::loop_throw_in()
{
    // Throwing in is open with no attacker (-1) or when this player attacks; otherwise it opens
    // once the attacker's flag in bito_pl is set. With attacker 2 and this player in seat 0, the
    // third flag decides.
    int attacker = table.cheyxos;
    CanPodkid = attacker == -1 || attacker == me() || at(table.bito_pl, attacker);
}

// ---- 2. Waiting room ------------------------------------------------------------------------------

void RoomPlay::loop_waiting_room()
{
    // A running game hides the waiting-room controls on every step, so nothing else can leave them
    // showing for longer than one step.
    if (table.nachalo) {
        view::show(KolvoPlayersText.get(), false);
        view::show(CloseRoom.get(), false);
        return;
    }
    // After an ending the controls are left as they are; without this return the step would show
    // them again over the notice or the results.
    if (table.GameOver || table.SomeWrong || GameOverStop)
        return;
    for (auto& marker : types)
        view::show(marker.get(), false);
    view::show(CloseRoom.get(), true);
    view::show(KolvoPlayersText.get(), true);
}

// ---- 3. Broken-off game ------------------------------------------------------------------------------

void RoomPlay::loop_broken_game()
{
    if (stopeshka || !table.SomeWrong || core::is_game_over_text(table.InfoAboutWinner))
        return;
    const core::EndNotice notice = core::read_end_notice(table.InfoAboutWinner);
    const std::optional<int> seat = notice.seat;
    if (notice.as_is) {
        view::set_text(SomeWrongText.get(), notice.text);
        view::show(KolvoPlayersText.get(), false);
        view::show(CloseRoom.get(), false);
    } else {
        view::set_text(SomeWrongText.get(), kLeftText);
    }
    // The notice lies on its panel in every case, so that it reads over the cards of a game that
    // had started too.
    view::show(SomeWrongPanel.get(), true);
    if (table.nachalo) {
        Node* place = seat && *seat != me() ? place_of(*seat) : nullptr;
        if (place) {
            view::show(place->child(5), true);
            if (Node* coins = ParticleMonets.get()) {
                coins->set_parent(place, platform::KeepWorld::No);
                coins->set_local_position({0, 0, 0});
                coins->set_active(true);
            }
        }
    } else {
        view::set_text(SomeWrongText.get(), table.InfoAboutWinner);
    }
    // A spectator stays at the table for the next game; a player goes back to the menu.
    start_routine(SomeWrong(spectating() ? 1 : 0));
    stopeshka = true;
}

// ---- 5. End of game ------------------------------------------------------------------------------------

void RoomPlay::loop_game_over()
{
    if (OVerStop || !table.GameOver)
        return;
    GameOverStop = true;
    OVerStop = true;
    flights.clear();  // nothing of the last bout flies over the results
    if (spectating()) {
        open_watched_results();
        return;
    }
    const int self = me();
    const auto& finishers = table.Table_Win;
    bool draw = table.Who_Win == -2;
    if (finishers.empty() && !draw)
        return;  // nobody to name: nothing is started
    Winer* screen = results_screen();
    if (!screen) {
        platform::log("table: the game is over but there is no results screen");
        return;
    }
    Ref<Node> first;
    if (!finishers.empty() && finishers[0] != self)
        first = place_of(finishers[0]);
    screen->coins_before = m_coins_at_start;
    screen->coins_after = m_coins_settled;
    screen->first_win = m_wins_at_start == 0 && m_wins_settled > 0;
    screen->server_offer = m_offer_settled;
    // The results cover the table: the hand does not show through them.
    view::show(MineStol.get(), false);
    std::string stake = std::to_string(core::GameManager::of(engine()).MineHowInRoom);
    int seats = table.MaxPlayersOnTable;
    auto mine = std::find(finishers.begin(), finishers.end(), self);
    // A seat not among those that came out is the one left holding cards, after all of them.
    screen->final_place = draw ? 0
                               : mine != finishers.end() ? static_cast<int>(mine - finishers.begin()) + 1
                                                         : std::min(static_cast<int>(finishers.size()) + 1, std::max(seats, 1));
    platform::RoutineId started = platform::kNoRoutine;
    if (draw)
        started = screen->start_routine(screen->FuckOff(first, -1, stake, seats, false, true));
    else if (mine != finishers.end())
        started = screen->start_routine(
            screen->FuckOff(first, static_cast<int>(mine - finishers.begin()), stake, seats, true, false));
    else
        started = screen->start_routine(screen->FuckOff(first, -1, stake, seats, false, false));
    // A loss opens the panel and hands on to the count-up within the first call, so its routine has
    // ended by now: the panel shows that it opened.
    m_results_started = started != platform::kNoRoutine || (screen->panel && screen->panel->active_self());
}

// ---- 6. Skill buttons -----------------------------------------------------------------------------------

void RoomPlay::loop_skill_buttons()
{
    auto set = [](Node* button, bool interactable, const Color* caption) {
        if (!button)
            return;
        button->add_button().interactable = interactable;
        if (caption)
            view::set_color(view::caption_of(button), *caption);
    };
    Node* give = SkillGive.get();
    Node* take = SkillTake.get();
    // A deck without animations has no skills: the two buttons are not there at all, rather than
    // standing dark beside the ones that work.
    const std::string& anim = core::GameManager::of(engine()).anim;
    const bool skills = anim != "def" && !anim.empty();
    view::show(give, skills);
    view::show(take, skills);
    if (!skills) {
        set(give, false, nullptr);
        set(take, false, nullptr);
        return;
    }
    const int self = me();
    if (table.Who_Deffense == self && kolvoTake < 1) {
        set(give, false, &kGrey);
        set(take, true, &kOrange);
    } else if (Xod_Numb == self && kolvoKin < 1) {
        set(take, false, &kGrey);
        if (!present_nodes(CartsOnStol).empty())
            set(give, false, &kGrey);
        else
            set(give, true, SKILL_KINUT ? &kGreen : &kOrange);
    } else {
        set(give, false, &kGrey);
        set(take, false, &kGrey);
    }
}

// ---- 7. Transfer area ----------------------------------------------------------------------------------

void RoomPlay::loop_transfer_area()
{
    // Seats that are out are skipped, as the server skips them when it passes the attack on.
    NextDefender = next_defender(table.cheyxos, table.MaxPlayersOnTable, NextDefender, table.Table_Win);
    Node* area = PerevodCart.get();
    if (!area)
        return;
    auto attacking = present_nodes(CartsOnStol);
    int next_cards = NextDefender >= 0 && NextDefender < static_cast<int>(cartsOponents.size())
                         ? cartsOponents[static_cast<std::size_t>(NextDefender)]
                         : 0;
    bool offered = PerevoitMojno && WhoDef == me() && Perevodnoi && !attacking.empty() && present_nodes(BitoCarts).empty() &&
                   core::next_defender_can_hold(static_cast<int>(attacking.size()), next_cards);
    if (!offered) {
        area->set_active(false);
        return;
    }
    LastPos = attacking.back()->local_position();
    if (area->local_position() != LastPos)
        area->set_local_position({LastPos.x, LastPos.y - kTransferBelowLast, area->local_position().z});
    // Offered while every attacking card has one rank, however many lie: a transfer matches them all.
    const auto pairs = bout();
    area->set_active(!pairs.empty() && core::transfer_matches(pairs, pairs.front().attack));
}

// ---- 8. Opening deal --------------------------------------------------------------------------------------

void RoomPlay::loop_deal()
{
    // One turn runs per step: it either moves on to the next seat or advances one card. `next`
    // counts finished turns, `psoi` is the seat being served and `pos` counts down the backs still
    // to fly.
    if (!razdacha)
        return;
    int seats = table.MaxPlayersOnTable;
    // Every sixth turn changes the seat instead of dealing, hence seven turns per seat in the end
    // test. With two seats and `next` starting at 0, turns 0 to 5 deal to the first seat, 6
    // changes over, 7 to 11 deal to the second, 12 is held at that seat by the clamp, and 13 deals
    // the twelfth card.
    if (next >= 1 && next % 6 == 0) {
        psoi = std::min(psoi + 1, std::max(seats - 1, 0));
        ++next;
    } else {
        auto target = psoi == me() ? std::optional<Vec3>(Pos[0]) : opponent_target(psoi);
        if (target)
            Pos[1] = *target;
        // The backs are used from the end of the list: `pos` 12 picks index 11. At `pos` 0 no back
        // is left, and the remaining turns pass without a flight.
        Node* back = pos >= 1 && pos - 1 < static_cast<int>(lareka.size()) ? lareka[static_cast<std::size_t>(pos - 1)].get()
                                                                              : nullptr;
        // A back that is missing, or bound for a seat without a place, counts as arrived, so the
        // deal always ends.
        if (!back || !target || fly(*back, *target, speed, kDealStop)) {
            if (back && target)
                play_effect(deal_clip, 0.5f);
            ++next;
            pos = std::max(pos - 1, 0);
        }
    }
    if (next >= 7 * seats) {
        // The real hand is built and the flag cleared before the fans are synchronised, because
        // the fans hold still for as long as the deal is marked as running.
        PokazKolod();
        razdacha = false;
        // The fans wait while the deal runs; the next snapshot may be a whole move away.
        sync_fans(table);
    }
}

void RoomPlay::PokazKolod()
{
    // The backs go first, so none remain even when the canvas or the hand is missing and the
    // method returns early.
    destroy_all(lareka);
    Node* canvas = scene_object("Canvas");
    Node* hand = hand_node();
    if (!canvas || !hand)
        return;
    // The list is cut to six before it is sorted, so the order decides where cards sit but not
    // which ones are shown.
    std::vector<int> indices = card_indices(MineKoloda);
    if (indices.size() > 6)
        indices.resize(6);
    indices = hand_order(std::move(indices));
    // The list only grows here; slots past the sixth keep their cards.
    if (mineKoloda.size() < 6)
        mineKoloda.resize(6);
    for (std::size_t i = 0; i < 6 && i < indices.size(); ++i) {
        // An index without a template leaves its slot untouched, with any card it already held.
        if (!card_template(indices[i]))
            continue;
        // A hand built while the deal ran is replaced, not left under the new cards.
        if (Node* old = mineKoloda[i].get())
            engine().destroy(*old);
        // The position is meant in canvas units, x from -300 to 200 in steps of 100, so the card
        // is placed under the canvas first and moved to the hand afterwards with its world
        // position kept.
        Node& card = copy_card(indices[i], *canvas);
        card.set_local_position({-300.0f + 100.0f * static_cast<float>(i), -1450, 0});
        card.set_rotation(0);
        card.set_parent(hand, platform::KeepWorld::Yes);
        mineKoloda[i] = &card;
    }
    // Where the deal left them the cards would overlap in a hand drawn larger than the canvas;
    // they take their places in the fan, as every later hand does.
    lay_out_hand();
}

void RoomPlay::OpenCarts()
{
    // The first card decides for all six, so an empty first slot makes the call do nothing.
    Node* first = !mineKoloda.empty() ? mineKoloda[0].get() : nullptr;
    if (!first)
        return;
    // The height of the first card is the only record of the state. The exact comparison holds
    // because the spread position writes this same constant; any other height leads to spreading.
    // Spread cards stand 60 apart, gathered ones 10 apart and 400 lower.
    bool spread = first->local_position().y != -1550.0f;
    for (std::size_t i = 0; i < 6 && i < mineKoloda.size(); ++i)
        if (Node* card = mineKoloda[i].get()) {
            float k = static_cast<float>(i);
            card->set_local_position(spread ? Vec3{-100 + 60 * k, -1550, 0} : Vec3{-100 + 10 * k, -1950, 0});
        }
}

// ---- 9. Turn tints ------------------------------------------------------------------------------------------

void RoomPlay::loop_tints()
{
    const int self = me();
    for (int s = 0; s < static_cast<int>(Posleds.size()); ++s) {
        Node* place = s == self ? nullptr : place_of(s);
        if (!place)
            continue;
        // The defender's tint wins if one seat is both WhoDef and Xod_Numb.
        place->set_color(s == WhoDef ? kDefenderTint : s == Xod_Numb ? kAttackerTint : kOtherTint);
    }
}

// ---- 10. Stock and trump -------------------------------------------------------------------------------------

void RoomPlay::loop_stock_and_trump()
{
    auto suit_icon = [this] {
        int icon = suit_icon_index(mast.empty() ? '\0' : mast[0]);
        if (Node* badge = GameMast.get()) {
            if (icon >= 0)
                view::set_sprite(badge, Masti[static_cast<std::size_t>(icon)]);
            badge->set_active(true);
        }
    };
    auto letter = [this](std::size_t i) { return i < kozrstr.size() ? kozrstr.substr(i, 1) : std::string(); };
    // The server's rules switch to the trump card's suit by the same rule. `kozrstr` holds one
    // letter in the ordinary game, and the second trump's letter first with two trumps; the
    // ordinary game's suit holds even when the stock was empty from the deal on.
    const bool second_in_force = core::second_trump_in_force(Jylik, kolvoInKoloda);
    mast = letter(Jylik && !second_in_force ? 1 : 0);
    if (Node* sign = trump_sign.get()) {
        int icon = suit_icon_index(mast.empty() ? '\0' : mast[0]);
        bool shown = icon >= 0 && table.nachalo && !table.GameOver && !GameOverStop;
        if (shown)
            view::set_sprite(sign->child(0), Masti[static_cast<std::size_t>(icon)]);
        view::show(sign, shown);
    }
    Node* pile = rybaxa.get();
    if (!Jylik) {
        view::show(pile, kolvoInKoloda >= 1);
        if (kolvoInKoloda < 0) {
            view::show(KozurInGame1.get(), false);
            suit_icon();
        }
        return;
    }
    view::show(KozurInGame1.get(), second_in_force);
    if (kolvoInKoloda >= 0)
        view::show(pile, kolvoInKoloda >= 2);
    if (kolvoInKoloda == 0) {
        view::show(KozurInGame2.get(), true);
    } else if (kolvoInKoloda < 0) {
        view::show(KozurInGame2.get(), false);
        suit_icon();
    }
}

// ---- 11. Hand-out after a bout ---------------------------------------------------------------------------------

void RoomPlay::loop_hand_out()
{
    // Cards go out one at a time, entry by entry: `whowho` is the entry being served and `pos` the
    // card within it. Unreadable entries keep their position in the list, so `whowho` still points
    // at the right one.
    if (razdachaCarts) {
        // An entry that cannot be read flies no card (the hand-out counted none for it).
        std::vector<core::Refill> entries;
        for (const auto& entry : razracha)
            entries.push_back(core::read_refill(entry).value_or(core::Refill{}));
        auto end_hand_out = [this] {
            razdachaCarts = false;
            razdachastop = true;
        };
        if (whowho >= static_cast<int>(entries.size()) || pos == razKol) {
            end_hand_out();
        } else {
            const core::Refill& entry = entries[static_cast<std::size_t>(whowho)];
            razWho = entry.seat;
            auto target = razWho == me() ? std::optional<Vec3>(Pos[0]) : opponent_target(razWho);
            // The backs lie in one list across all entries, so the counts of the earlier entries
            // are added up. With counts 2, 0, 3, the second card of the third entry is slot 1 + 2
            // = 3.
            int before = 0;
            for (int i = 0; i < whowho; ++i)
                before += entries[static_cast<std::size_t>(i)].count;
            int slot = pos + before;
            Node* back = entry.count > 0 && slot < static_cast<int>(lareka.size()) ? lareka[static_cast<std::size_t>(slot)].get()
                                                                                   : nullptr;
            // An entry with no cards also lands here with no back, and the test on `pos` below
            // then moves on to the next entry instead of waiting.
            if (!back || !target || fly(*back, *target, speed, kDealStop)) {
                if (back && target)
                    play_effect(deal_clip, 0.5f);
                if (pos + 1 >= entry.count) {
                    if (whowho + 1 < static_cast<int>(entries.size())) {
                        ++whowho;
                        pos = 0;
                    } else {
                        end_hand_out();
                    }
                } else {
                    ++pos;
                }
            }
        }
    }
    // Runs in the same step that ended the hand-out, so the backs disappear at once and the
    // counters are ready for the next one.
    if (razdachastop) {
        destroy_all(lareka);
        razWho = -1;
        razKol = 0;
        whowho = 0;
        razdachastop = false;
    }
}

// ---- 12. Take -------------------------------------------------------------------------------------------------

void RoomPlay::loop_take()
{
    if (!takeBool)
        return;
    const int self = me();
    int seats = std::max(table.MaxPlayersOnTable, static_cast<int>(bito_plcl.size()));
    for (int s = 0; s < seats; ++s) {
        if (s == self)
            continue;
        Node* label = place_child(s, 2);
        if (!at(bito_plcl, s)) {
            view::show(label, false);
            return;  // the take waits for this seat
        }
        view::set_text(label, "БИТО");
        view::show(label, true);
    }
    if (!otadCarts) {
        ITakeCarts();
        return;
    }
    Node* stol = scene_object("STOL");
    Node* hand = scene_object("OurKoloda");
    if (stol && hand) {
        Vec2 goal = stol->world_to_local(hand->world_position().xy());
        for (Node* card : present_nodes(CartsOnStol))
            fly(*card, {goal, 0}, speed - 10, kDealStop);
    }
    konecOtdat = true;
    if (auto* client = connection())
        client->TakeCarts();
    m_taken_table = table.carts_onStol;
    play_effect(take_clip);
    view::set_color(view::caption_of(ButBit.get()), kOrange);
    otadCarts = false;
    konecOtdat = false;
    takeBool = false;
}

void RoomPlay::ITakeCarts()
{
    flights.clear();
    for (Node* card : present_nodes(CartsOnStol)) {
        view::set_sprite(card, Rybashka);
        card->set_local_position({0, 0, 0});
        for (std::size_t i = 0; i < card->child_count(); ++i) {
            Node* cover = card->child(i);
            view::set_sprite(cover, Rybashka);
            cover->set_local_position({0, 0, 0});
        }
    }
    otadCarts = true;
}

// ---- 13. Discard ------------------------------------------------------------------------------------------------

void RoomPlay::loop_discard()
{
    // The backs leave one after another, with `schet` as the index of the one in flight; the next
    // starts only when this one has arrived.
    if (bitobool) {
        Node* canvas = scene_object("Canvas");
        auto arrived = [this] {
            ++schet;
            if (schet >= static_cast<int>(BitoCartsIn.size())) {
                bitobool = false;
                konbitobol = true;
            }
        };
        // Covers an empty list, which would otherwise be indexed below.
        if (schet >= static_cast<int>(BitoCartsIn.size())) {
            bitobool = false;
            konbitobol = true;
        } else if (Node* back = BitoCartsIn[static_cast<std::size_t>(schet)].get(); back && canvas) {
            // PosBito is compared with the local position, so the back must hang on the canvas;
            // keeping its world position avoids a jump when it changes parent.
            if (back->parent() != canvas)
                back->set_parent(canvas, platform::KeepWorld::Yes);
            if (fly(*back, PosBito, speed - 4, kDiscardStop))
                arrived();
        } else {
            // A missing back, or a missing canvas, counts as arrived, so the discard cannot stall.
            arrived();
        }
    }
    if (konbitobol) {
        schet = 0;
        konbitobol = false;
    }
}

// ---- 14. Cards thrown by others, and the special throw ------------------------------------------------------------

platform::Vec2 RoomPlay::next_slot() const
{
    Vec2 stol_at = Stol ? Stol->local_position().xy() : Vec2{};
    auto slot = throw_target(static_cast<int>(present_nodes(CartsOnStol).size()), stol_at);
    return slot ? *slot : Pos[1].xy();
}

void RoomPlay::loop_flights()
{
    // Worked out anew on each step, since the slot depends on how many cards lie on the table at
    // that moment.
    Vec2 slot = next_slot();
    Pos[1] = {slot.x, slot.y, 0};
    float step = engine().fixed_delta_time();

    // Other players' cards: they fly in a fixed time and end where the table laid them.
    flights.step(step);
    // These two mirror the flights after they have advanced, so they already reflect a card that
    // landed in this step.
    kladetNaStol = flights.flying();
    KartaNaStol = flights.latest();
    if (!kladetNaStol)
        PositionDlyaKIdka = {};

    if (AnimKidaet) {
        Node* card = KartaAnimKinut.get();
        // The card flies toward the next free slot and grows by 35 each way per step, a fixed
        // amount that does not scale with the step's length.
        if (card && platform::distance(card->local_position(), Pos[1]) > kSpecialThrowStop) {
            card->set_local_position(step_toward(card->local_position(), Pos[1], (speed - 20) * step));
            card->set_size(card->size() + Vec2{35, 35});
        } else {
            // Only the client whose player threw the card reports it, and only if ffas parses as a
            // number. The card is destroyed and the flag cleared right after, so the report goes
            // out once.
            if (card && animwhokinul == me())
                if (auto index = core::parse_decimal(ffas))
                    if (auto* client = connection())
                        client->Send_ServerKart(*index, "0");
            if (card)
                engine().destroy(*card);
            AnimKidaet = false;
        }
    }
}

// ---- At a glance (beyond the game's own concerns) --------------------------------------------------

bool RoomPlay::seat_out(int seat) const
{
    if (!table.nachalo || table.GameOver)
        return false;
    // A seat already among the finishers is out, whatever its hand string says.
    if (std::find(table.Table_Win.begin(), table.Table_Win.end(), seat) != table.Table_Win.end())
        return true;
    bool hand_empty = seat >= 0 && seat < static_cast<int>(table.playerKarts.size()) &&
                      is_empty_hand(trim_colons(table.playerKarts[static_cast<std::size_t>(seat)]));
    // An empty hand alone is not enough: while the count has not dropped below 0, the seat may
    // still be refilled after the bout.
    return hand_empty && kolvoInKoloda < 0;
}

void RoomPlay::loop_glance(float dt)
{
    if (m_hand_layout_due && !hand_held())
        lay_out_hand();
    const int self = me();
    bool running = table.nachalo && !table.GameOver && !GameOverStop && table.timerXoda > 1;
    std::size_t covered = present_nodes(BitoCarts).size();

    // The buttons look pressable only when a press would send something (TAKE, BitoRed).
    auto available = [](Node* button, bool on) {
        if (button)
            button->add_button().interactable = on;
    };
    available(take_button.get(), running && can_take());
    available(ButBit.get(), running && WhoDef != self && !at(bito_plcl, self) && (heTakee || covered >= 1));

    // The move's time empties on the place of whoever must act: the defender while a card lies
    // unbeaten and no take stands, else whoever may still add a card.
    m_turn_left = std::max(0.0f, m_turn_left - dt);
    int acting = acting_seat();
    float left = m_turn_full > 0 ? std::clamp(m_turn_left / m_turn_full, 0.0f, 1.0f) : 0.0f;
    platform::Color colour = left > 0.35f ? platform::Color{0.35f, 0.9f, 0.35f, 0.95f} : platform::Color{0.95f, 0.3f, 0.2f, 0.95f};
    for (int s = 0; s < static_cast<int>(Posleds.size()) || s <= self; ++s) {
        Node* bar = s == self ? own_turn_bar.get() : place_child(s, kPlaceTurnBar);
        if (!bar)
            continue;
        bool shown = running && s == acting && !seat_out(s);
        bar->set_active(shown);
        if (shown) {
            bar->add_image().fill_amount = left;
            bar->set_color(colour);
        }
    }

    // Each opponent's cards, counted; a seat that came out says so instead, and shows no "БИТО".
    for (int s = 0; s < static_cast<int>(Posleds.size()); ++s) {
        Node* count = s == self ? nullptr : place_child(s, kPlaceCount);
        if (!count)
            continue;
        int cards = s < static_cast<int>(cartsOponents.size()) ? cartsOponents[static_cast<std::size_t>(s)] : 0;
        if (seat_out(s)) {
            view::set_text(view::caption_of(count), "ВЫШЕЛ");
            count->set_active(true);
            if (Node* status = place_child(s, 2); status && view::text_of(status) == "БИТО")
                status->set_active(false);
        } else if (table.nachalo && !table.GameOver && cards > 0) {
            view::set_text(view::caption_of(count), std::to_string(cards));
            count->set_active(true);
        } else {
            count->set_active(false);
        }
    }
}

} // namespace durak::table
