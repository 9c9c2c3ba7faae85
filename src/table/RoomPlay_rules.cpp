// RoomPlay: the moves the client checks before it sends them, and the table's buttons. The server
// stays the judge: a sent move shows only in the next snapshot.

#include <algorithm>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/move_legality.h"
#include "core/seats.h"
#include "platform/log.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

namespace {

// Press() and UpBat() switch a button's caption between these two colours.
constexpr platform::Color kCaptionPressed{1, 0.4521213f, 0.07075471f, 1};
constexpr platform::Color kCaptionNormal{1, 0.601f, 0.322f, 1};

} // namespace

// Why a card came back, as the player reads it.
constexpr std::string_view kTooMany = "У защищающегося не хватит карт";
constexpr std::string_view kSixCards = "Больше шести карт подкинуть нельзя";
constexpr std::string_view kNoSuchRank = "Подкинуть можно карту того же достоинства";
constexpr std::string_view kDoesNotBeat = "Эта карта не бьёт";
constexpr std::string_view kOntoACard = "Положите карту на карту, которую бьёте";
constexpr std::string_view kNoTransfer = "Перевести нельзя";
constexpr std::string_view kNotANeighbour = "Подкидывают только соседи защищающегося";
constexpr std::string_view kAttackerFirst = "Подкинуть можно, когда атакующий скажет «Бито»";
constexpr std::string_view kNoMove = "Сейчас ход не идёт";
constexpr std::string_view kDoneAlready = "Вы уже сказали «Бито»";
constexpr std::string_view kTaking = "Вы берёте карты";

// Besides returning false, this lays the hand out again and lets go of the held card, so the next
// SendKart() call starts with nothing held. An empty reason skips the message and its sound but
// still does the rest.
bool RoomPlay::reject(std::string_view why)
{
    if (!why.empty())
        show_refusal(why);
    run_sort();
    InHand.reset();
    OnStol_Bool = false;
    return false;
}

// InHand and OnStol_Bool stay as they were and the hand is not sorted, unlike in reject().
bool RoomPlay::ignore(std::string_view why)
{
    // Only a card let go over the table was meant as a move; one dropped elsewhere just goes home.
    if (InHand && OnStol_Bool)
        show_refusal(why);
    return false;
}

void RoomPlay::show_refusal(std::string_view why)
{
    if (Node* plate = refusal_text.get()) {
        view::set_text(view::caption_of(plate), why);
        plate->set_active(true);
        // Each message takes a new number, so an older hide routine cannot remove a newer text. If
        // a second refusal comes while the first still waits, the first routine wakes with 1 while
        // m_refusals is 2 and does nothing; the second one hides the plate.
        start_routine(hide_refusal(++m_refusals));
    }
    play_effect(refusal_clip, 0.5f);
}

platform::Routine RoomPlay::hide_refusal(int shown)
{
    co_await platform::wait_seconds(kRefusalSeconds);
    if (shown == m_refusals)
        view::show(refusal_text.get(), false);
}

void RoomPlay::play_effect(const std::string& clip, float volume)
{
    if (platform::AudioSource* source = effects.get()) {
        // The volume is written for each clip because the source is shared; otherwise the 0.5 of a
        // refusal would stay on for the next effect.
        source->volume = volume;
        source->play_one_shot(clip);
    } else {
        engine().audio().play(clip, volume);
    }
}

std::vector<core::TablePair> RoomPlay::bout() const
{
    // Each attacking card on "STOL" is a copy of the template of its entry of `CartsOnTable`, so
    // its name tells the card; an entry that names no card was never laid (nor logged twice).
    std::vector<core::TablePair> pairs;
    std::vector<const Node*> laid;
    for (const Node* attack : present_nodes(CartsOnStol))
        if (auto face = card_of(attack->name())) {
            pairs.push_back({*face, std::nullopt});
            laid.push_back(attack);
        }
    // A covering card lies on the card it beats, so its parent tells which pair it completes.
    for (const Node* cover : present_nodes(BitoCarts)) {
        auto at = std::find(laid.begin(), laid.end(), cover->parent());
        if (auto face = card_of(cover->name()); face && at != laid.end())
            pairs[static_cast<std::size_t>(at - laid.begin())].cover = *face;
    }
    return pairs;
}

// Lets go of the card once a move has gone out. The hand itself is not rebuilt here: SynsStol()
// does that when a snapshot brings a different one.
bool RoomPlay::sent()
{
    InHand.reset();
    OnStol_Bool = false;
    return true;
}

// ---- Playing a card ---------------------------------------------------------------------------------

bool RoomPlay::SendKart(int kart)
{
    const int self = me();
    auto* client = connection();
    const int seats = table.MaxPlayersOnTable;
    // The server counts a seat that may not throw in on this defender as done too; such a seat has
    // said nothing, and the neighbour rule below tells it why its card comes back.
    const bool may_add = self == WhoDef || core::may_throw_in(self, Xod_Numb, WhoDef, seats, AllPodkit, table.Table_Win);
    bool done_already = may_add && self >= 0 && self < static_cast<int>(bito_plcl.size()) &&
                        bito_plcl[static_cast<std::size_t>(self)];
    // Ignored: the card flies back and stays the one held.
    if (table.GameOver || table.timerXoda <= 1)
        return ignore(kNoMove);
    if (takeBool)
        return ignore(kTaking);
    if (done_already)
        return ignore(kDoneAlready);

    auto on_table = present_nodes(CartsOnStol);
    auto covering = present_nodes(BitoCarts);
    Node* held = InHand.get();
    bool over_table = held && OnStol_Bool;

    if (SKILL_KINUT) {
        if (kolvoKin >= 1) {
            SKILL_KINUT = false;
            return reject();
        }
        if (!over_table || !on_table.empty())
            return false;
        int index = index_of_name(held->name());
        InHand.reset();
        view::show(MineStol.get(), false);
        SKILL_KINUT = false;
        if (client)
            client->AnimKinut(core::GameManager::of(engine()).anim, index);
        ++kolvoKin;
        return true;
    }

    if (!over_table) {
        if (kart == -1)
            return reject();
        if (client)
            client->Send_ServerKart(kart, "1");
        log_sent(kart, SentAs::Attack);
        return true;
    }

    int index = index_of_name(held->name());
    const auto held_card = card_of(held->name());
    if (index < 0 || !held_card) {
        platform::log("table: the held card \"", held->name(), "\" is not in the deck");
        return reject();
    }
    const core::Card card = *held_card;

    const std::vector<core::TablePair> pairs = bout();
    bitoOnStol.clear();
    for (const Node* cover : covering)
        bitoOnStol.emplace_back(rank_text(cover->name()));

    int defender_cards = WhoDef >= 0 && WhoDef < static_cast<int>(cartsOponents.size())
                             ? cartsOponents[static_cast<std::size_t>(WhoDef)]
                             : 0;
    const bool open = core::defender_can_face_another(core::unbeaten_count(pairs), defender_cards);
    // The server refuses a seventh attacking card whatever the defender holds.
    const bool room_left = core::room_for_another_attack(static_cast<int>(on_table.size()));
    const bool fits = core::rank_on_table(pairs, card);

    auto play = [&] {
        if (client)
            client->Send_ServerKart(index, "1");
        log_sent(index, SentAs::Attack);
        play_effect(throw_clip);
        return sent();
    };

    if (WhoDef == self) {
        if (Perevod) {
            if (on_table.size() >= 1 && on_table.size() <= 3 && core::transfer_matches(pairs, card)) {
                if (client)
                    client->Perervod_Carts(index);
                log_sent(index, SentAs::Attack);
                play_effect(throw_clip);
                return sent();
            }
            // Refused without a new layout of the hand: the card flies home by itself.
            show_refusal(kNoTransfer);
            InHand.reset();
            OnStol_Bool = false;
            return false;
        }
        if (Node* target = DefCart.get(); target && AtacCart) {
            std::string entry = std::string(card_name_of(target->name())) + "!" + std::to_string(index);
            if (client)
                client->BitCarts(entry);
            log_sent(index, SentAs::Cover);
            play_effect(beat_clip);
            return sent();
        }
        return reject(DefCart ? kDoesNotBeat : kOntoACard);
    }

    if (Xod_Numb == self) {
        if (!open)
            return reject(kTooMany);
        if (!room_left)
            return reject(kSixCards);
        return on_table.empty() || fits ? play() : reject(kNoSuchRank);
    }

    // A seat beside no defender may not throw in all bout long: that reason first, so that it is
    // not sent to wait for the attacker's "Бито" only to be told it after.
    if (!may_add)
        return reject(kNotANeighbour);
    if (!open)
        return reject(kTooMany);
    if (!room_left)
        return reject(kSixCards);
    if (!CanPodkid)
        return ignore(kAttackerFirst);  // the attacker has not declared done yet
    return fits ? play() : reject(kNoSuchRank);
}

// ---- Buttons ---------------------------------------------------------------------------------------

bool RoomPlay::can_take() const
{
    std::size_t attacking = present_nodes(CartsOnStol).size();
    std::size_t covered = present_nodes(BitoCarts).size();
    // Cards already taken still lie here until the snapshot that shows them gone.
    bool taken = !m_taken_table.empty() && table.carts_onStol == m_taken_table;
    return WhoDef == me() && attacking >= 1 && covered < attacking && !takeBool && !taken;
}

void RoomPlay::TAKE()
{
    if (can_take()) {
        // While this is set, can_take() refuses a second press and SendKart() turns cards away.
        takeBool = true;
        if (auto* client = connection())
            client->TakeCartsMB();
        return;
    }
    platform::log("Нечего брать в руку");
}

void RoomPlay::BitoRed()
{
    if (!heTakee && present_nodes(BitoCarts).empty())
        return;
    const int self = me();
    bool done_already = self >= 0 && self < static_cast<int>(bito_plcl.size()) && bito_plcl[static_cast<std::size_t>(self)];
    if (WhoDef == self || done_already)
        return;
    if (auto* client = connection())
        client->BitoCle();
    heTakee = false;
}

void RoomPlay::ReadyOrNot(bool what)
{
    if (auto* client = connection())
        client->ReadyOrNot(what);
    // While this is set, sync_ready_button() keeps the button hidden. It is cleared there once the
    // table is no longer full.
    PressedRead = true;
    view::show(ReadyBut.get(), false);
}

void RoomPlay::Press(int k)
{
    if (k >= 0 && k < static_cast<int>(butText.size()))
        view::set_color(butText[static_cast<std::size_t>(k)].get(), kCaptionPressed);
}

void RoomPlay::UpBat(int k)
{
    if (k >= 0 && k < static_cast<int>(butText.size()))
        view::set_color(butText[static_cast<std::size_t>(k)].get(), kCaptionNormal);
}

// Being over the table counts only with a card in hand, so a pointer that enters with nothing held
// leaves the flag false.
void RoomPlay::OnStol(bool what) { OnStol_Bool = what && InHand; }

void RoomPlay::Choose(std::string) {}

void RoomPlay::TakeUs() {}

} // namespace durak::table
