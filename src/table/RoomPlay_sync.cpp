// RoomPlay: bringing the table's picture up to date from one snapshot, and the three notifications
// that fill in the people and the look of the table.

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "core/text_fields.h"
#include "platform/expected_sprites.h"
#include "platform/log.h"
#include "table/BitScript.h"
#include "table/RoomPlay.h"
#include "table/card_model.h"
#include "table/teststipt.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

using platform::Vec2;

namespace {

// Where a covering card lies on the card it covers, and how big it is.
constexpr Vec3 kCoverOffset{0, -1.7f, 0};
constexpr float kCoverRotation = -8.76f;
constexpr Vec2 kCoverSize{364.9319f, 481.3983f};
constexpr Vec2 kCoverTriggerOffset{0.05746007f, 0.847605f};
constexpr Vec2 kCoverTriggerSize{1.704503f, 1.488049f};

// An attacking card on "STOL" (its size is kTableCardSize).
constexpr Vec2 kTableCardTriggerOffset{-0.001689464f, -0.8439373f};
constexpr Vec2 kTableCardTriggerSize{1.200399f, 1.587076f};

// The trump cards beside the stock.
constexpr float kTrumpScale = 296.4344f;
constexpr Vec2 kTrumpSize{1.6f, 2.2f};

// A back in an opponent's fan.
constexpr Vec2 kFanBackSize{140.8f, 197.3f};
// A back that leaves the stock is the pile's size less this.
constexpr Vec2 kBackShrink{300, 420};

// A seat outside the list gives an empty view, so callers can pass me() unchecked. The view points
// into `at` and must not outlive that record's hands.
std::string_view hand_of(const core::Tables& at, int seat)
{
    if (seat < 0 || seat >= static_cast<int>(at.playerKarts.size()))
        return {};
    return at.playerKarts[static_cast<std::size_t>(seat)];
}

} // namespace

// ---- A. The whole update ---------------------------------------------------------------------------

void RoomPlay::SynsStol(core::Tables& at)
{
    // A game's last snapshot and the waiting table's first can arrive between two steps (a browser
    // hands over every message it queued while a frame was slow): the end is taken first, or the
    // second would overwrite it and the game would end without its results.
    if (table.GameOver && !OVerStop)
        loop_game_over();
    if (GameOverStop)
        return;
    log_own_moves(table, at);
    move_log.set_defender(at.Who_Deffense);
    table = at;
    sync_take(at);
    const int self = me();
    if (at.carts_onStol != m_taken_table)
        m_taken_table.clear();

    if (at.nachalo) {
        core::RuleFlags flags = core::read_rule_flags(at.Type).flags;
        // At 2 and 3 seats every other seat is the defender's neighbour, so who throws in tells
        // the player nothing there.
        const bool throw_in_matters = at.MaxPlayersOnTable >= 4;
        // The markers shown stand one under another from the first row down, with no gap where
        // one is left out.
        Node* first = types[0].get();
        Node* second = types[2].get();
        const float top = first ? first->local_position().y : 0;
        const float row = first && second ? first->local_position().y - second->local_position().y : 0;
        int rows = 0;
        for (int k = 0; k < 3; ++k) {
            bool shown = k != 1 || throw_in_matters;
            for (int on = 0; on < 2; ++on) {
                Node* marker = types[static_cast<std::size_t>(2 * k + on)].get();
                const bool this_one = shown && flags.on(k) == (on == 1);
                view::show(marker, this_one);
                if (marker && this_one) {
                    Vec3 at_now = marker->local_position();
                    marker->set_local_position({at_now.x, top - row * static_cast<float>(rows), at_now.z});
                }
            }
            rows += shown ? 1 : 0;
        }
    }

    auto entries = core::table_entries(at.carts_onStol);
    WhoDef = at.Who_Deffense;
    kolvoInKoloda = at.kolvoVKolode;

    // The deck comes before the table cards: a first snapshot that already holds cards must name
    // them from the deck it plays with.
    sync_deck(at);
    if (!m_deck_expected && core::parse_deck_size(at.max_in_koloda)) {
        // The faces are painted in the frames before the deal, not all in the deal's frame.
        m_deck_expected = true;
        platform::ExpectedSprites::of(engine()).expect(sprites);
    }

    if (core::is_empty_table(at.carts_onStol)) {
        clear_table_cards();
        CartsOnTable.assign(1, std::string());
    } else if (entries.size() != CartsOnTable.size() || entries.size() != present_nodes(CartsOnStol).size()) {
        CartsOnTable.assign(entries.begin(), entries.end());
        SynsTableCart();
    }

    sync_status_labels(at);
    sync_ready_button(at);
    view::set_text(KolvoCart.get(), std::to_string(kolvoInKoloda + 1));

    if (!TakePosled && at.MaxPlayersOnTable == at.PlayersNow) {
        for (int place : used_places(at.MaxPlayersOnTable))
            view::show(Avatars[static_cast<std::size_t>(place)].get(), true);
        Posledovat(at.MaxPlayersOnTable);
    }

    if (at.bito != bito)
        Syns_Bito(at.bito);

    sync_opening_deal(at);

    std::string_view hand = trim_colons(hand_of(at, self));
    if (trim_colons(MineKoloda) != hand) {
        MineKoloda.assign(hand);
        SynsInHand(MineKoloda);
    }

    Xod_Numb = at.cheyxos;
    sync_turn_texts(at);
    // A new move starts with more time than the last snapshot left.
    if (at.timerXoda > m_turn_left + 0.5f || m_turn_full <= 0)
        m_turn_full = at.timerXoda;
    m_turn_left = at.timerXoda;

    core::RuleFlagsReading rules = core::read_rule_flags(table.Type);
    if (!rules.complete)
        note_bad_input("rule flags", table.Type);
    Perevodnoi = rules.flags.transfer;
    AllPodkit = rules.flags.throw_in_by_all;
    Jylik = rules.flags.two_trumps;
    core::GameManager::of(engine()).Jylik = Jylik;

    sync_ticking(at);
    sync_fans(at);
}

void RoomPlay::clear_table_cards()
{
    destroy_all(CartsOnStol);  // the covering cards lie on them and go with them
    destroy_all(BitoCarts);
    flights.clear();           // no copy outlives an empty table
}

void RoomPlay::sync_deck(const core::Tables& at)
{
    auto deck = core::parse_deck_size(at.max_in_koloda);
    // Koloda52 holds the deck in play, whatever its size. It is replaced only when the announced
    // size can be read and differs from the current count, so repeated snapshots with the same
    // size cost nothing.
    if (!deck || core::deck_card_count(*deck) == static_cast<int>(Koloda52.size()))
        return;
    if (*deck == core::DeckSize::Cards36) {
        Koloda52 = Koloda36;
        // Deck and sprites change together because one card index serves for both, as in
        // sync_trump(). The sprites are derived from the full m_sprites52 set, so an earlier
        // reduction has no effect on this one.
        sprites = derive_deck(m_sprites52, 36);
    } else if (*deck == core::DeckSize::Cards24) {
        Koloda52 = Koloda24;
        sprites = derive_deck(m_sprites52, 24);
    }
}

void RoomPlay::sync_status_labels(const core::Tables& at)
{
    const int self = me();
    // Labels follow the snapshot only while more than one second is left. Otherwise the seats
    // marked in bito_plcl have their labels hidden and the list keeps its last values.
    if (at.timerXoda > 1) {
        for (int j = 0; j < static_cast<int>(at.bito_pl.size()); ++j) {
            // The children of a place are used by number: 0 is the fan, 1 the avatar, 2 this
            // status label, 3 the frame and 4 the name. The player's own seat is left out.
            Node* label = j == self ? nullptr : place_child(j, 2);
            if (!label)
                continue;
            if (at.bito_pl[static_cast<std::size_t>(j)]) {
                view::set_text(label, "БИТО");
                view::show(label, !seat_out(j));  // a seat that came out is marked so instead
            } else if (view::text_of(label) != "БЕРУ") {
                // A take announced by that player stays visible until its own routine hides it.
                view::show(label, false);
            }
        }
        bito_plcl = at.bito_pl;
        return;
    }
    for (int j = 0; j < static_cast<int>(bito_plcl.size()); ++j)
        if (j != self && bito_plcl[static_cast<std::size_t>(j)])
            view::show(place_child(j, 2), false);
}

void RoomPlay::sync_ready_button(const core::Tables& at)
{
    if (at.MaxPlayersOnTable != at.PlayersNow) {
        PressedRead = false;
        view::show(ReadyBut.get(), false);
    } else if (at.nachalo && !at.GameOver) {
        // Seated back at a game under way after a lost connection: nobody is asked to be ready
        // or to invite.
        view::show(ReadyBut.get(), false);
        view::show(ButtonInvioteFriend.get(), false);
    } else if (PressedRead) {
        view::show(ReadyBut.get(), false);
    } else {
        if (view::shown(ButtonInvioteFriend.get()))
            view::show(ButtonInvioteFriend.get(), false);
        view::show(ReadyBut.get(), true);
    }
}

void RoomPlay::sync_opening_deal(const core::Tables& at)
{
    if (static_cast<int>(kolods.size()) >= at.MaxPlayersOnTable || !at.Can_Play)
        return;
    Node* canvas = scene_object("Canvas");
    Node* stock = scene_object("Rybaxa");
    if (canvas && rybaxa) {
        destroy_all(lareka);
        Vec2 from = stock ? stock->local_position().xy() : rybaxa->local_position().xy();
        // Six backs for each seat, all stacked where the stock lies: four seats make 24 copies,
        // and `pos` then starts at 24.
        for (int i = 0; i < at.MaxPlayersOnTable * 6; ++i) {
            Node& back = copy_back(*canvas);
            back.set_local_position({from, 0});
            back.set_size(back.size() - kBackShrink);
            lareka.emplace_back(&back);
        }
    }
    pos = static_cast<int>(lareka.size());
    if (Node* hand = scene_object("OurKoloda"))
        Pos[0] = hand->local_position();
    if (Node* opponent = scene_object("Oponent"))
        Pos[1] = opponent->local_position();
    // While this is set, sync_fans() passes on only empty hands, so the fans are not filled ahead
    // of the deal.
    razdacha = true;
    // Storing the hand here makes the comparison that follows in SynsStol() find no change.
    // Without it, SynsInHand() would lay out the whole hand at once, in the middle of the deal.
    MineKoloda.assign(trim_colons(hand_of(at, me())));
    // One entry per seat at least, so that the deal starts once per scene whatever the record says.
    kolods.assign(std::max<std::size_t>(at.playerKarts.size(), static_cast<std::size_t>(std::max(at.MaxPlayersOnTable, 0))),
                  std::string());
    sync_trump(at);
}

void RoomPlay::sync_trump(const core::Tables& at)
{
    Node* model = Kozur.get();
    if (!model)
        return;
    auto make = [&](int index) -> Node* {
        // An index without a sprite is noted and gives no node, so the trump slot stays empty.
        if (index < 0 || index >= static_cast<int>(sprites.size())) {
            note_bad_input("trump card", std::to_string(index));
            return nullptr;
        }
        Node& trump = engine().instantiate(*model, model->parent());
        trump.add_image().sprite = sprites[static_cast<std::size_t>(index)];
        trump.set_scale({kTrumpScale, kTrumpScale});
        trump.set_size(kTrumpSize);
        trump.set_local_position(model->local_position());
        trump.set_active(true);
        return &trump;
    };
    // A card that is missing or has no suit letter gives a space, which keeps both positions of
    // kozrstr filled.
    auto suit_of = [&](int index) {
        const Node* card = card_template(index);
        char letter = card ? suit_letter(card->name()) : '\0';
        return letter ? letter : ' ';
    };
    // The characters are written by index below, so both must exist first.
    if (kozrstr.size() < 2)
        kozrstr.resize(2, ' ');
    // With two trumps, kozr2 goes with KozurInGame1 and character 0, and kozr with KozurInGame2
    // and character 1. With one trump, kozr takes the first slot. A trump already laid is kept, so
    // a second call does not stack another node on it.
    if (Jylik) {
        if (KozurInGame1 || KozurInGame2)
            return;
        KozurInGame2 = make(at.kozr);
        KozurInGame1 = make(at.kozr2);
        kozrstr[0] = suit_of(at.kozr2);
        kozrstr[1] = suit_of(at.kozr);
    } else if (!KozurInGame1) {
        KozurInGame1 = make(at.kozr);
        kozrstr[0] = suit_of(at.kozr);
    }
}

void RoomPlay::sync_turn_texts(const core::Tables& at)
{
    // `table` is `at` by now; the message also knows of a take that stands.
    view::set_text(cheyxod.get(), turn_message());
    view::set_text(timer.get(), std::to_string(static_cast<long>(std::floor(at.timerXoda))));
}

void RoomPlay::sync_ticking(const core::Tables& at)
{
    platform::AudioSource* sound = Mus.get();
    if (!sound)
        return;
    // The sound starts below 6 seconds and stops above 6; at exactly 6 it is left as it is. The
    // is_playing() test keeps each new snapshot from starting the clip over.
    if (at.nachalo && at.timerXoda != 1.0F && at.timerXoda < 6) {
        if (!sound->is_playing()) {
            sound->clip = Timer;
            sound->play();
        }
    } else if (at.timerXoda > 6) {
        sound->stop();
    }
}

void RoomPlay::sync_fans(const core::Tables& at)
{
    const int self = me();
    // A change in the number of seats resets all counts to 0, so each opponent holding cards is
    // passed on to be drawn again. SendKart() reads the same list for the defender's room.
    if (cartsOponents.size() != at.playerKarts.size())
        cartsOponents.assign(at.playerKarts.size(), 0);
    for (int who = 0; who < static_cast<int>(at.playerKarts.size()); ++who) {
        if (who == self)
            continue;
        std::string_view t = trim_colons(at.playerKarts[static_cast<std::size_t>(who)]);
        int c = core::hand_card_count(t);
        // A count that differs from the recorded one updates the fan. When it is equal, or while
        // the deal runs, only an empty hand is passed on, so that leftover backs are cleared.
        if (razdacha || cartsOponents[static_cast<std::size_t>(who)] == c) {
            if (is_empty_hand(t))
                SynsKartsAvatrs(0, who, c, std::string(t));
        } else {
            SynsKartsAvatrs(0, who, c, std::string(t));
        }
    }
}

// ---- B. Attacking cards ------------------------------------------------------------------------------

void RoomPlay::SynsTableCart()
{
    // Another player's card in flight does not hold the table back: the card is laid now, with
    // its drop zone, and its flight ends on it (CardFlights). A special throw's card is sent only
    // when it lands, so nothing here can wait for it.
    if (AnimKidaet)
        return;  // the next snapshot rebuilds
    destroy_all(CartsOnStol);
    if (Node* flying = KartaAnimKinut.get())
        engine().destroy(*flying);

    Node* stol = scene_object("STOL");
    if (!stol)
        return;
    for (const std::string& entry : CartsOnTable) {
        auto index = core::read_card_index(entry);
        if (!index || !card_template(*index)) {
            note_bad_input("table card", entry);
            continue;
        }
        Node& card = copy_card(*index, *stol);
        if (auto* behaviour = card.get_component<teststipt>())
            behaviour->DestroyScript();
        else
            card.add_component<BitScript>();
        card.set_tag("Untagged");
        card.set_anchors({0.5f, 1});
        card.set_pivot({0.5f, 1});
        card.set_local_position({0, 0, 0});
        card.set_size(kTableCardSize);
        card.set_scale({card_scale_on_table, card_scale_on_table});
        auto& area = card.add_trigger();
        area.offset = kTableCardTriggerOffset;
        area.size = kTableCardTriggerSize;
        card.set_active(true);
        CartsOnStol.emplace_back(&card);
    }
    const auto& layout = table_layout(static_cast<int>(CartsOnStol.size()));
    for (std::size_t i = 0; i < layout.size() && i < CartsOnStol.size(); ++i)
        CartsOnStol[i]->set_anchored_position(layout[i]);
    // Named to the flights once they stand where they stay.
    for (Node* card : present_nodes(CartsOnStol))
        flights.laid(index_of_name(card->name()), *card);

    stol->set_rotation(std::atan2(stolSizeRG.y, stolSizeRG.x) * 180.0f / 3.14159265358979323846f);
    Syns_Bito(bito);
}

// ---- C. Covering cards -------------------------------------------------------------------------------

void RoomPlay::Syns_Bito(std::string what)
{
    if (AnimKidaet)
        return;  // `bito` keeps its old value, so the next snapshot tries again
    // The cards laid for the previous text go, so that each pair shows one covering card.
    destroy_all(BitoCarts);
    if (Node* flying = KartaAnimKinut.get())
        engine().destroy(*flying);

    auto entries = core::covered_entries(what);
    if (!entries.empty()) {
        auto table_cards = present_nodes(CartsOnStol);
        for (std::string_view entry : entries) {
            auto pair = core::parse_covered_entry(entry);
            if (!pair || !card_template(pair->cover_index)) {
                note_bad_input("covered pair", entry);
                continue;
            }
            const int index = pair->cover_index;
            std::string clone_name = std::string(pair->attack_name) + std::string(kCloneSuffix);
            auto covered = std::find_if(table_cards.begin(), table_cards.end(),
                                        [&](const Node* card) { return card->name() == clone_name; });
            if (covered == table_cards.end())
                continue;  // that card is not on the table (any more)
            Node& cover = copy_card(index, **covered);
            cover.set_tag("Untagged");
            cover.set_local_position(kCoverOffset);
            cover.set_rotation(kCoverRotation);
            cover.set_size(kCoverSize);
            // Drawn at the size of a hand card, whatever the scale of the card it lies on.
            float scale = card_scale_on_table > 0 ? 1 / card_scale_on_table : 1;
            cover.set_scale({scale, scale});
            auto& area = cover.add_trigger();
            area.offset = kCoverTriggerOffset;
            area.size = kCoverTriggerSize;
            if (auto* behaviour = cover.get_component<teststipt>())
                behaviour->DestroyScriptForBit();
            BitoCarts.emplace_back(&cover);
            flights.laid(index, cover);
        }
    }
    bito = std::move(what);
}

// ---- D. The hand -------------------------------------------------------------------------------------

void RoomPlay::SynsInHand(std::string)
{
    Node* area = MineStol.get();
    if (area && !area->active_self() && m_hand_holds == 0)
        area->set_active(true);

    bool bad = false;
    std::vector<int> indices = card_indices(MineKoloda, &bad);
    std::erase_if(indices, [this, &bad](int index) {
        bool missing = card_template(index) == nullptr;
        bad = bad || missing;
        return missing;
    });
    if (bad)
        note_bad_input("hand", MineKoloda);

    // The cards that stay in the hand are the same objects: one in a finger stays in it, and the
    // others keep their homes while the finger rests (lay_out_hand).
    std::vector<Ref<Node>> before = std::move(mineKoloda);
    mineKoloda.clear();
    if (Node* hand = hand_node()) {
        for (int index : hand_order(std::move(indices))) {
            Node* card = nullptr;
            for (auto& kept : before)
                if (Node* old = kept.get();
                    old && !old->destroy_requested() && old->parent() == hand && index_of_name(old->name()) == index) {
                    card = old;
                    kept.reset();
                    break;
                }
            if (!card)
                card = &copy_card(index, *hand);
            card->set_tag("Cart");
            // Each card is drawn over the one on its left.
            card->set_as_last_sibling();
            mineKoloda.emplace_back(card);
        }
        lay_out_hand();
    }
    destroy_all(before);
    run_sort();
}

// ---- E. Places ---------------------------------------------------------------------------------------

void RoomPlay::Posledovat(int maxPlr)
{
    if (maxPlr < 0)
        maxPlr = 0;
    // A spectator sees the table as seat 0 would, with seat 0 itself at the spectator's place.
    const bool watching = spectating();
    const int self = watching ? 0 : me();
    Posleds.assign(static_cast<std::size_t>(maxPlr), Ref<Node>());
    if (watching && maxPlr > 0) {
        Posleds[0] = spectator_place;
        view::show(spectator_place.get(), true);
    }
    std::vector<int> others;
    std::size_t place = 0;
    for (int j = 0; j < maxPlr; ++j) {
        if (j == self)
            continue;
        others.push_back(j);
        while (place < Avatars.size() && !view::shown(Avatars[place].get()))
            ++place;
        if (place < Avatars.size())
            Posleds[static_cast<std::size_t>(j)] = Avatars[place++];
    }
    // Where each used place stands now, before any of them moves.
    std::vector<Vec3> spot(static_cast<std::size_t>(maxPlr));
    for (int s : others)
        if (Node* p = place_of(s))
            spot[static_cast<std::size_t>(s)] = p->local_position();
    for (int s : others) {
        auto k = static_cast<std::size_t>(place_order(s, self, maxPlr));
        Node* p = place_of(s);
        if (!p || k >= others.size())
            continue;
        Vec3 to = spot[static_cast<std::size_t>(others[k])];
        p->set_local_position({to.x, to.y, p->local_position().z});
    }
    TakePosled = true;
}

// ---- F. One opponent's fan ---------------------------------------------------------------------------

void RoomPlay::SynsKartsAvatrs(int, int who, int karts, std::string strokaKAts)
{
    if (ListPlayersOStol.empty())
        return;  // the players list has not arrived yet
    if (who < 0 || who >= static_cast<int>(ListPlayersOStol.size()))
        return;
    Node* fan = place_child(who, 0);
    if (!fan || !rybaxa)
        return;
    std::string back = sprite_in(Rybashki, ListPlayersOStol[static_cast<std::size_t>(who)].Koloda);

    // Children already marked for destruction are still in the list, so they are left out of the
    // count. Otherwise a fan cleared a moment ago would look full and not be drawn.
    std::size_t held = 0;
    for (std::size_t i = 0; i < fan->child_count(); ++i)
        if (!fan->child(i)->destroy_requested())
            ++held;
    bool empty = is_empty_hand(strokaKAts);
    if (static_cast<int>(held) == karts && !empty)
        return;

    for (std::size_t i = 0; i < fan->child_count(); ++i)
        engine().destroy(*fan->child(i));
    if (!empty) {
        int angle = karts == 1 ? 0 : -20;
        // The backs start at -20 degrees and share 55 degrees in whole steps. Six cards turn by 9
        // each and run from -20 to 25, while a single card stands straight. The test for zero
        // guards the division.
        int turn = karts > 0 ? 55 / karts : 0;
        for (int i = 0; i < karts; ++i) {
            Node& card = copy_back(*fan);
            card.set_anchors({0.5f, 1});
            card.set_pivot({0.5f, 1});
            card.set_size(kFanBackSize);
            card.set_local_position({0, -50, 0});
            card.add_image().sprite = back;
            card.set_rotation(static_cast<float>(angle));
            card.set_active(true);
            angle += turn;
        }
    }
    // The new count is what sync_fans() compares with next time, and what SendKart() takes as this
    // seat's hand size.
    if (who < static_cast<int>(cartsOponents.size()))
        cartsOponents[static_cast<std::size_t>(who)] = karts;
}

// ---- G. People at the table --------------------------------------------------------------------------

void RoomPlay::SynsListPlayers(const std::string& v)
{
    // A text that cannot be read leaves the previous people and their pictures in place.
    auto parsed = core::parse_people_on_table(v);
    if (!parsed)
        return;  // the reader logged why
    About_People_OnTable = std::move(*parsed);
    ListPlayersOStol = About_People_OnTable.ListOnStol;
    std::vector<std::string> names;
    for (const core::Friend& person : ListPlayersOStol)
        names.push_back(person.Name);
    move_log.set_names(std::move(names));
    const int self = me();
    // The index in the list is the seat number, which is why it can be compared with me() and
    // passed to place_of().
    for (int i = 0; i < static_cast<int>(ListPlayersOStol.size()); ++i) {
        const core::Friend& person = ListPlayersOStol[static_cast<std::size_t>(i)];
        bool has_avatar = false, has_frame = false;
        // The sprite name is the player's value with a fixed ending: "3" looks up "3avatarka". If
        // it is not found, the picture already shown stays.
        std::string avatar = sprite_in(Avatarki, person.Avatar + "avatarka", &has_avatar);
        std::string frame = sprite_in(Ramki, person.Ramka + "ramka", &has_frame);
        if (i == self) {
            Node* mine = MyAvatar.get();
            if (!mine)
                continue;
            if (has_avatar)
                view::set_sprite(mine, avatar);
            // The player's own frame is child 0 of the avatar, unlike an opponent's, which is
            // child 3 of the place.
            if (Node* border = mine->child(0)) {
                if (has_frame)
                    view::set_sprite(border, frame);
                view::show(border, true);
            }
            continue;
        }
        // Other seats have no place until Posledovat() has given them one, and are passed over
        // here until then.
        if (!place_of(i))
            continue;
        if (has_avatar)
            view::set_sprite(place_child(i, 1), avatar);
        if (Node* border = place_child(i, 3)) {
            if (has_frame)
                view::set_sprite(border, frame);
            view::show(border, true);
        }
        if (Node* name = place_child(i, 4)) {
            view::set_text(name, person.Name);
            view::show(name, true);
        }
    }
}

// ---- H. Table design ---------------------------------------------------------------------------------

void RoomPlay::DesignStol(const core::TablesV2& tv)
{
    // The text holds the card back and the table design, split by a colon. "2:5" looks up back
    // "2", background "stol5" and frame "ramkastol5". Without a second field the design is empty,
    // and a name that is not found leaves the old sprite.
    auto parts = core::split_fields(tv.KolodaAndStol, ':');
    std::string_view back = parts[0];
    std::string_view design = parts.size() > 1 ? parts[1] : std::string_view();
    bool found = false;
    if (std::string sprite = sprite_in(Rybashki, back, &found); found)
        view::set_sprite(Rybashxa.get(), sprite);
    if (std::string sprite = sprite_in(BGStola, "stol" + std::string(design), &found); found)
        view::set_sprite(StolImg.get(), sprite);
    if (std::string sprite = sprite_in(RamkiStola, "ramkastol" + std::string(design), &found); found)
        view::set_sprite(Ramka.get(), sprite);
}

// ---- I. Seated count ---------------------------------------------------------------------------------

void RoomPlay::setTextKolvoPl(const std::string& kl, const std::string& mx)
{
    auto seated = core::parse_decimal(kl);
    auto seats = core::parse_decimal(mx);
    if (seated && seats && *seated == *seats) {
        view::show(ReadyBut.get(), !(table.nachalo && !table.GameOver));
    } else {
        view::show(ReadyBut.get(), false);
        PressedRead = false;
    }
    view::set_text(KolvoPlayersText.get(), "Количество игроков в комнате " + kl + "/" + mx);
}

// Gives the card a trigger of the size used for covering cards and leaves its offset as created.
void RoomPlay::normCart(Node& cart) { cart.add_trigger().size = kCoverTriggerSize; }

} // namespace durak::table
