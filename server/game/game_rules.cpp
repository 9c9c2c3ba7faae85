/*
 * Runs one game of Durak from the deal, or from a laid-out position, to the result. A move enters
 * through apply, which asks check for the verdict and only then changes hands and table. The
 * checks are const and word a reason only when given a string, so check and allows share one path.
 * Both a held defence and a completed take lead to end_bout, which refills hands, retires seats,
 * sets the result and picks the next attacker and defender. Seat searches read m_finishers while
 * in_game reads m_out, so the two must change together.
 */
#include "server/game/game_rules.h"

#include "core/move_legality.h"
#include "core/seats.h"

#include <algorithm>
#include <set>
#include <string>

namespace durak::server {

using platform::Error;
using platform::Ok;
using platform::Result;
using platform::Status;

namespace {

std::string seat_text(int seat)
{
    return "seat " + std::to_string(seat);
}

std::size_t seat_index(int seat)
{
    return static_cast<std::size_t>(seat);
}

// Refuses with a reason that is only put into words when somebody asks for it: the advisor probes
// many moves and needs only the verdict.
template <typename Words>
bool refuse(std::string* why, Words words)
{
    if (why) {
        *why = words();
    }
    return false;
}

} // namespace

// --- Setting up -----------------------------------------------------------------------------------

GameRules::GameRules(const TableConfig& config)
    : m_config(config),
      m_hands(seat_index(config.seats)),
      m_declared_done(seat_index(config.seats), false),
      m_out(seat_index(config.seats), false),
      m_emptied_at(seat_index(config.seats), 0)
{
}

// The order of the steps is part of the result: shuffle, deal, then perhaps one more draw from the
// same generator. Changing how many random numbers are drawn, or when, gives another game for the
// same seed.
Result<GameRules> GameRules::start(const TableConfig& config, std::uint64_t seed)
{
    if (config.seats < kMinSeats || config.seats > kMaxSeats) {
        return Error{"table of " + std::to_string(config.seats) + " seats: 2 to 6 seats expected"};
    }
    GameRules game(config);
    SeededRandom random(seed);
    game.m_stock = deck_cards(config.deck);
    random.shuffle(game.m_stock);
    // Read before the deal, because the deal can use up the stock: 36 cards at six seats leave
    // none.
    game.m_trump = game.m_stock[0];
    if (config.flags.two_trumps) {
        game.m_second_trump = game.m_stock[1];
    }

    // Six each where the deck allows it; a 24-card deck at five or six seats cannot, and an even
    // share keeps the game fair rather than refusing the table.
    int per_seat = std::min(kHandSize, deck_card_count(config.deck) / config.seats);
    // One card to each seat a round, taken from the back, so the trump cards at the front go last.
    // A deck of 24 gives four rounds at five seats and leaves four cards; at six seats it leaves
    // none.
    for (int round = 0; round < per_seat; ++round) {
        for (auto& hand : game.m_hands) {
            hand.push_back(game.m_stock.back());
            game.m_stock.pop_back();
        }
    }

    Suit trump = game.trump_suit();
    // One above the highest rank, so the first trump found is accepted. Two cards of one suit
    // cannot share a rank, so the strict comparison leaves no ties to settle.
    int lowest_rank = kHighestRank + 1;
    int first = -1;
    for (int seat = 0; seat < config.seats; ++seat) {
        for (Card card : game.hand(seat)) {
            if (card_suit(card) == trump && card_rank(card) < lowest_rank) {
                lowest_rank = card_rank(card);
                first = seat;
            }
        }
    }
    if (first < 0) {
        first = static_cast<int>(random.below(static_cast<std::uint32_t>(config.seats)));
    }
    game.m_attacker = first;
    game.m_bout_opener = first;
    game.m_defender = game.next_in_game(first);
    return game;
}

Result<GameRules> GameRules::arrange(const TableConfig& config, const Arrangement& position)
{
    if (config.seats < kMinSeats || config.seats > kMaxSeats) {
        return Error{"table of " + std::to_string(config.seats) + " seats: 2 to 6 seats expected"};
    }
    if (position.hands.size() != seat_index(config.seats)) {
        return Error{"arrangement: one hand per seat expected"};
    }
    // Serves twice: a failed insert reveals a repeated card, and further down the cards of the
    // deck that are not in the set make up the discard pile.
    std::set<Card> placed;
    auto place = [&](Card card) -> Status {
        if (!deck_contains(config.deck, card)) {
            return Error{"arrangement: " + card_name(card) + " is not in the deck"};
        }
        if (!placed.insert(card).second) {
            return Error{"arrangement: " + card_name(card) + " is placed twice"};
        }
        return Ok{};
    };
    for (const auto& hand : position.hands) {
        for (Card card : hand) {
            if (auto placed_ok = place(card); !placed_ok) {
                return Error{placed_ok.error()};
            }
        }
    }
    for (Card card : position.stock) {
        if (auto placed_ok = place(card); !placed_ok) {
            return Error{placed_ok.error()};
        }
    }
    if (!deck_contains(config.deck, position.trump)) {
        return Error{"arrangement: the trump card is not in the deck"};
    }
    // An empty stock passes: the trump card has then been drawn and may be in a hand or discarded,
    // but it still names the suit.
    if (!position.stock.empty() && position.stock[0] != position.trump) {
        return Error{"arrangement: the stock's bottom card must be the trump card"};
    }
    if (config.flags.two_trumps != position.second_trump.has_value()) {
        return Error{"arrangement: a second trump card exactly when the table plays two trumps"};
    }
    if (position.second_trump) {
        if (!deck_contains(config.deck, *position.second_trump) || *position.second_trump == position.trump) {
            return Error{"arrangement: the second trump card must be another card of the deck"};
        }
        // With one card left in the stock the second trump card has been drawn already, so its
        // place is tested only from two cards up.
        if (position.stock.size() >= 2 && position.stock[1] != *position.second_trump) {
            return Error{"arrangement: the second trump card must lie just above the trump card"};
        }
    }

    GameRules game(config);
    for (int seat = 0; seat < config.seats; ++seat) {
        game.m_hands[seat_index(seat)] = position.hands[seat_index(seat)];
    }
    game.m_stock = position.stock;
    game.m_trump = position.trump;
    game.m_second_trump = position.second_trump;
    for (Card card : deck_cards(config.deck)) {
        if (!placed.contains(card)) {
            game.m_discard.push_back(card);
        }
    }
    // m_out is filled as the loop goes, so a seat listed twice is refused the second time. The
    // range is tested first because the seat indexes m_out, and hands and stock must be in place
    // already for the test that they are empty.
    for (int seat : position.finished) {
        if (seat < 0 || seat >= config.seats || game.m_out[seat_index(seat)]) {
            return Error{"arrangement: finished seats must be distinct seats of the table"};
        }
        if (!game.hand(seat).empty() || !game.m_stock.empty()) {
            return Error{"arrangement: a finished " + seat_text(seat) + " holds no cards and the stock is empty"};
        }
        game.m_out[seat_index(seat)] = true;
        game.m_finishers.push_back(seat);
    }
    int playing = 0;
    for (int seat = 0; seat < config.seats; ++seat) {
        if (game.in_game(seat)) {
            // An empty hand is accepted while the stock lasts, since the seat can still draw.
            // Without a stock the seat would be out and belongs in the finished list.
            if (game.hand(seat).empty() && game.m_stock.empty()) {
                return Error{"arrangement: " + seat_text(seat) + " holds no cards with the stock empty"};
            }
            ++playing;
        }
    }
    if (playing < 2) {
        return Error{"arrangement: at least two seats must still be in the game"};
    }
    if (position.attacker < 0 || position.attacker >= config.seats || !game.in_game(position.attacker)) {
        return Error{"arrangement: the attacker must be a seat still in the game"};
    }
    game.m_attacker = position.attacker;
    game.m_bout_opener = position.attacker;
    game.m_defender = game.next_in_game(position.attacker);
    return game;
}

// --- Reading the state ----------------------------------------------------------------------------

int GameRules::unbeaten_count() const
{
    return core::unbeaten_count(m_table);
}

// Cards are drawn only when a bout ends, so the trump cannot change while cards lie on the table.
// The count passed on leaves out the trump card: with two trumps, a stock of two passes 1 and
// keeps the second suit in force, while a stock of one passes 0 and brings back the first.
Suit GameRules::trump_suit() const
{
    // The same rule tells the table which trump card to show, so both sides switch at one card.
    if (core::second_trump_in_force(m_second_trump.has_value(), static_cast<int>(m_stock.size()) - 1)) {
        return card_suit(*m_second_trump);
    }
    return card_suit(m_trump);
}

// Worked out at each call, not stored, so a seat that throws in its last card becomes done without
// declaring it. The defender gets false, so a loop that waits for the other seats has to skip it.
bool GameRules::counts_as_done(int seat) const
{
    if (m_over || seat == m_defender) {
        return false;
    }
    return !in_game(seat) || declared_done(seat) || hand(seat).empty() || !may_throw_in_on_defender(seat);
}

int GameRules::transfer_target() const
{
    // The defender is always the next seat in the game after the attacker, so this is the seat
    // after the defender, as the client counts it.
    return m_over ? -1 : core::next_defender(m_attacker, seats(), m_finishers);
}

// --- Checks ---------------------------------------------------------------------------------------

Status GameRules::check(int seat, const Move& move) const
{
    std::string why;
    if (!verdict(seat, move, &why)) {
        return Error{why};
    }
    return Ok{};
}

bool GameRules::allows(int seat, const Move& move) const
{
    return verdict(seat, move, nullptr);
}

bool GameRules::verdict(int seat, const Move& move, std::string* why) const
{
    switch (move.kind) {
    case MoveKind::Play: return check_play(seat, move.card, why);
    case MoveKind::Defend: return check_defend(seat, move.target, move.card, why);
    case MoveKind::Transfer: return check_transfer(seat, move.card, why);
    case MoveKind::AnnounceTake: return check_announce_take(seat, why);
    case MoveKind::CompleteTake: return check_complete_take(seat, why);
    case MoveKind::DeclareDone: return check_declare_done(seat, why);
    }
    return refuse(why, [] { return std::string("unknown move"); });
}

// Runs first in each check. The range is tested before in_game, which indexes m_out by seat, and
// later tests index the hands by m_defender, which is -1 once the game is over.
bool GameRules::check_seat(int seat, std::string* why) const
{
    if (m_over) {
        return refuse(why, [] { return std::string("the game is over"); });
    }
    if (seat < 0 || seat >= seats()) {
        return refuse(why, [&] { return seat_text(seat) + " is not a seat of this table"; });
    }
    if (!in_game(seat)) {
        return refuse(why, [&] { return seat_text(seat) + " is out of the game"; });
    }
    return true;
}

// One kind of move both opens a bout and adds to it. An announced take is not tested here, so
// seats may go on adding cards to what the defender will take, within the same limits.
bool GameRules::check_play(int seat, Card card, std::string* why) const
{
    if (!check_seat(seat, why)) {
        return false;
    }
    if (seat == m_defender) {
        return refuse(why, [&] { return seat_text(seat) + " defends and cannot attack"; });
    }
    if (!holds(seat, card)) {
        return refuse(why, [&] { return card_name(card) + " is not in the hand of " + seat_text(seat); });
    }
    if (declared_done(seat)) {
        return refuse(why, [&] { return seat_text(seat) + " has declared done for this bout"; });
    }
    if (m_table.empty()) {
        if (seat != m_attacker) {
            return refuse(why, [&] { return "only the attacker, " + seat_text(m_attacker) + ", opens the bout"; });
        }
    } else {
        if (seat != m_attacker) {
            if (!may_throw_in_on_defender(seat)) {
                return refuse(why, [&] { return seat_text(seat) + " may not throw in on " + seat_text(m_defender); });
            }
            // Asks counts_as_done, not declared_done, so an attacker with an empty hand does not
            // hold the others up.
            if (!counts_as_done(m_attacker)) {
                return refuse(why, [&] {
                    return seat_text(seat) + " may throw in only after the attacker has declared done";
                });
            }
        }
        if (!core::rank_on_table(m_table, card)) {
            return refuse(why, [&] { return card_name(card) + ": its rank is not on the table"; });
        }
    }
    if (!core::room_for_another_attack(static_cast<int>(m_table.size()))) {
        return refuse(why, [] { return std::string("six attacking cards lie on the table already"); });
    }
    // Beaten cards do not count against the defender. With two cards in hand and one attack
    // unbeaten, another may come; with two unbeaten, none may.
    if (!core::defender_can_face_another(unbeaten_count(), static_cast<int>(hand(m_defender).size()))) {
        return refuse(why, [&] {
            return "the defender holds " + std::to_string(hand(m_defender).size()) +
                   " cards and cannot face another unbeaten card";
        });
    }
    return true;
}

// Beating is closed once a take is announced, which keeps at least one card unbeaten until the
// take is completed.
bool GameRules::check_defend(int seat, Card attack, Card cover, std::string* why) const
{
    if (!check_seat(seat, why)) {
        return false;
    }
    if (seat != m_defender) {
        return refuse(why, [&] { return "only the defender, " + seat_text(m_defender) + ", beats cards"; });
    }
    if (m_take_announced) {
        return refuse(why, [] { return std::string("the defender has announced a take"); });
    }
    if (!holds(seat, cover)) {
        return refuse(why, [&] { return card_name(cover) + " is not in the hand of " + seat_text(seat); });
    }
    auto pair = std::find_if(m_table.begin(), m_table.end(),
                             [&](const TablePair& p) { return p.attack == attack; });
    if (pair == m_table.end()) {
        return refuse(why, [&] { return card_name(attack) + " is not an attacking card on the table"; });
    }
    if (pair->cover) {
        return refuse(why, [&] { return card_name(attack) + " is beaten already"; });
    }
    if (!beats(cover, attack, trump_suit())) {
        return refuse(why, [&] { return card_name(cover) + " does not beat " + card_name(attack); });
    }
    return true;
}

bool GameRules::check_transfer(int seat, Card card, std::string* why) const
{
    if (!check_seat(seat, why)) {
        return false;
    }
    if (!m_config.flags.transfer) {
        return refuse(why, [] { return std::string("this table plays without transfers"); });
    }
    if (seat != m_defender) {
        return refuse(why, [&] { return "only the defender, " + seat_text(m_defender) + ", transfers"; });
    }
    if (m_take_announced) {
        return refuse(why, [] { return std::string("the defender has announced a take"); });
    }
    if (!holds(seat, card)) {
        return refuse(why, [&] { return card_name(card) + " is not in the hand of " + seat_text(seat); });
    }
    if (m_table.empty()) {
        return refuse(why, [] { return std::string("there is nothing on the table to transfer"); });
    }
    if (!core::transfer_matches(m_table, card)) {
        if (unbeaten_count() < static_cast<int>(m_table.size())) {
            return refuse(why, [] { return std::string("a card is beaten already; the attack cannot be passed on"); });
        }
        return refuse(why, [&] { return card_name(card) + ": a transfer needs the attacking cards' rank"; });
    }
    const int target = transfer_target();
    const int attacking = static_cast<int>(m_table.size());
    if (!core::room_for_another_attack(attacking)) {
        return refuse(why, [] { return std::string("six attacking cards lie on the table already"); });
    }
    // The transferring card joins the attack, so the target must hold one card more than lie there
    // now: against two cards on the table a hand of two is refused and a hand of three accepted.
    if (!core::next_defender_can_hold(attacking, static_cast<int>(hand(target).size()))) {
        return refuse(why, [&] {
            return seat_text(target) + " holds " + std::to_string(hand(target).size()) + " cards, fewer than the " +
                   std::to_string(attacking + 1) + " that would lie on the table";
        });
    }
    return true;
}

// The announcement moves no cards. It closes beating and transferring to the defender, while the
// other seats may throw in until they count as done.
bool GameRules::check_announce_take(int seat, std::string* why) const
{
    if (!check_seat(seat, why)) {
        return false;
    }
    if (seat != m_defender) {
        return refuse(why, [&] { return "only the defender, " + seat_text(m_defender) + ", takes"; });
    }
    if (m_take_announced) {
        return refuse(why, [] { return std::string("the take has been announced already"); });
    }
    if (unbeaten_count() == 0) {
        return refuse(why, [] { return std::string("nothing unbeaten lies on the table to take"); });
    }
    return true;
}

bool GameRules::check_complete_take(int seat, std::string* why) const
{
    if (!check_seat(seat, why)) {
        return false;
    }
    if (seat != m_defender) {
        return refuse(why, [&] { return "only the defender, " + seat_text(m_defender) + ", takes"; });
    }
    if (!m_take_announced) {
        return refuse(why, [] { return std::string("the take has not been announced"); });
    }
    // The taker is skipped because counts_as_done is false for the defender, which would refuse
    // the take for good. One other seat that may still add a card is enough to hold it back.
    for (int other = 0; other < seats(); ++other) {
        if (other != seat && !counts_as_done(other)) {
            return refuse(why, [&] { return seat_text(other) + " has not declared done yet"; });
        }
    }
    return true;
}

// Allowed while cards are still unbeaten; the declaration is kept and counts when the defender
// beats the last one.
bool GameRules::check_declare_done(int seat, std::string* why) const
{
    if (!check_seat(seat, why)) {
        return false;
    }
    if (seat == m_defender) {
        return refuse(why, [&] { return seat_text(seat) + " defends and does not declare done"; });
    }
    if (m_table.empty()) {
        return refuse(why, [] { return std::string("no bout is on the table yet"); });
    }
    if (declared_done(seat)) {
        return refuse(why, [&] { return seat_text(seat) + " has declared done already"; });
    }
    return true;
}

// --- Moves ----------------------------------------------------------------------------------------

Result<MoveOutcome> GameRules::apply(int seat, const Move& move)
{
    if (auto ok = check(seat, move); !ok) {
        return Error{ok.error()};
    }
    // Counted before a card leaves the hand, so the stamp put in m_emptied_at is at least 1 and
    // differs from move to move.
    ++m_moves;
    MoveOutcome outcome;
    switch (move.kind) {
    case MoveKind::Play:
        take_from_hand(seat, move.card);
        // No test for the bout's end follows, because the new card is unbeaten.
        m_table.push_back(TablePair{move.card, std::nullopt});
        break;
    case MoveKind::Defend:
        take_from_hand(seat, move.card);
        for (TablePair& pair : m_table) {
            if (pair.attack == move.target) {
                pair.cover = move.card;
            }
        }
        // The other seats may all be done before the last card is beaten, so a defence can end the
        // bout just as a declaration can.
        end_bout_if_discarded(outcome);
        break;
    case MoveKind::Transfer:
        take_from_hand(seat, move.card);
        m_table.push_back(TablePair{move.card, std::nullopt});
        // The seat that passed the attack on now attacks, so the client's reading of the next
        // defender (the seat after the defender) stays true for a second transfer.
        m_defender = transfer_target();
        // Set only after transfer_target, which counts from the old attacker. With four seats and
        // 0 attacking 1, seat 1 passes the attack to 2; had the attacker been changed first, the
        // target would have been 3.
        m_attacker = seat;
        // The earlier declarations were made against another defender. Left standing, they would
        // keep those seats from adding cards against the new one.
        std::fill(m_declared_done.begin(), m_declared_done.end(), false);
        break;
    case MoveKind::AnnounceTake:
        m_take_announced = true;
        break;
    case MoveKind::CompleteTake:
        end_bout(BoutEnd::Take, outcome);
        break;
    case MoveKind::DeclareDone:
        m_declared_done[seat_index(seat)] = true;
        end_bout_if_discarded(outcome);
        break;
    }
    return outcome;
}

Result<MoveOutcome> GameRules::play(int seat, Card card)
{
    return apply(seat, Move{MoveKind::Play, card, {}});
}

Result<MoveOutcome> GameRules::defend(int seat, Card attack, Card cover)
{
    return apply(seat, Move{MoveKind::Defend, cover, attack});
}

Result<MoveOutcome> GameRules::transfer(int seat, Card card)
{
    return apply(seat, Move{MoveKind::Transfer, card, {}});
}

Result<MoveOutcome> GameRules::announce_take(int seat)
{
    return apply(seat, Move{MoveKind::AnnounceTake, {}, {}});
}

Result<MoveOutcome> GameRules::complete_take(int seat)
{
    return apply(seat, Move{MoveKind::CompleteTake, {}, {}});
}

Result<MoveOutcome> GameRules::declare_done(int seat)
{
    return apply(seat, Move{MoveKind::DeclareDone, {}, {}});
}

// --- Helpers --------------------------------------------------------------------------------------

bool GameRules::holds(int seat, Card card) const
{
    const auto& cards = hand(seat);
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

bool GameRules::may_throw_in_on_defender(int seat) const
{
    // The client checks the same predicate: a seat that is out does not separate the seats beside
    // the defender.
    return core::may_throw_in(seat, m_attacker, m_defender, seats(), m_config.flags.throw_in_by_all, m_finishers);
}

int GameRules::next_in_game(int seat) const
{
    return core::next_seat_in_game(seat, seats(), m_finishers);
}

// The card must be in the hand, which the checks have made sure of: otherwise find gives the end
// iterator, which erase does not accept.
void GameRules::take_from_hand(int seat, Card card)
{
    auto& cards = m_hands[seat_index(seat)];
    cards.erase(std::find(cards.begin(), cards.end(), card));
    // A hand that is emptied, refilled and emptied again keeps the later stamp, the one that
    // decides the order of leaving.
    if (cards.empty()) {
        m_emptied_at[seat_index(seat)] = m_moves;
    }
}

void GameRules::end_bout_if_discarded(MoveOutcome& outcome)
{
    // After an announced take a card stays unbeaten, so this returns and the bout ends only
    // through CompleteTake.
    if (unbeaten_count() > 0) {
        return;
    }
    for (int seat = 0; seat < seats(); ++seat) {
        if (seat != m_defender && !counts_as_done(seat)) {
            return;
        }
    }
    end_bout(BoutEnd::Discard, outcome);
}

// The steps build on one another. The table goes to its new owner before the refill, so a taker's
// new cards count towards its six. The refill comes before seats leave, so a hand that can still
// draw stays in. Seats leave before the next attacker is sought, so the search passes over them.
void GameRules::end_bout(BoutEnd kind, MoveOutcome& outcome)
{
    auto& destination = kind == BoutEnd::Discard ? m_discard : m_hands[seat_index(m_defender)];
    for (const TablePair& pair : m_table) {
        destination.push_back(pair.attack);
        if (pair.cover) {
            destination.push_back(*pair.cover);
        }
    }
    m_table.clear();
    outcome.bout_end = kind;
    if (kind == BoutEnd::Take) {
        outcome.taker = m_defender;
    }

    // The bout's first attacker draws first, then the others round the table from it, the
    // defender last. A transfer made another seat the attacker, but not the one who opened the
    // bout; at two seats it can even make the opener the defender, who still draws last.
    const int first = in_game(m_bout_opener) ? m_bout_opener : m_attacker;
    // With four seats, opener 2 and defender 3, the order is 2, 0, 1, 3.
    std::vector<int> order;
    for (int step = 0; step < seats(); ++step) {
        int seat = (first + step) % seats();
        if (seat != m_defender && in_game(seat)) {
            order.push_back(seat);
        }
    }
    order.push_back(m_defender);
    // Each seat fills its hand before the next one draws. If the first two hold four cards each
    // and three are left in the stock, they get two and one, and the rest get none.
    for (int seat : order) {
        auto& cards = m_hands[seat_index(seat)];
        int drawn = 0;
        while (cards.size() < kHandSize && !m_stock.empty()) {
            cards.push_back(m_stock.back());
            m_stock.pop_back();
            ++drawn;
        }
        if (drawn > 0) {
            outcome.refill.push_back(Refill{seat, drawn});
        }
    }

    if (m_stock.empty()) {
        std::vector<int> leaving;
        for (int seat = 0; seat < seats(); ++seat) {
            if (in_game(seat) && hand(seat).empty()) {
                leaving.push_back(seat);
            }
        }
        // The seats were gathered by number and are now ordered by when their hands ran out: seat
        // 0 emptied at move 40 and seat 2 at move 38 finish as 2, then 0.
        std::stable_sort(leaving.begin(), leaving.end(),
                         [&](int a, int b) { return m_emptied_at[seat_index(a)] < m_emptied_at[seat_index(b)]; });
        for (int seat : leaving) {
            m_out[seat_index(seat)] = true;
            m_finishers.push_back(seat);
        }
        outcome.finished = leaving;
    }

    int defender = m_defender;
    // Declarations and the announced take belong to one bout; left standing, they would refuse
    // attacks and defences in the next.
    std::fill(m_declared_done.begin(), m_declared_done.end(), false);
    m_take_announced = false;

    // The count can be zero as well as one. When the last seats run out at the same bout's end
    // nobody loses, and only that last group shares the draw.
    int playing = static_cast<int>(std::count(m_out.begin(), m_out.end(), false));
    if (m_stock.empty() && playing <= 1) {
        m_over = true;
        m_loser = -1;
        for (int seat = 0; seat < seats(); ++seat) {
            if (in_game(seat)) {
                m_loser = seat;
            }
        }
        if (m_loser < 0) {
            m_drawn = outcome.finished;
        }
        m_attacker = -1;
        m_defender = -1;
        outcome.game_over = true;
        return;
    }
    if (kind == BoutEnd::Discard) {
        // The defence held: the defender attacks next, or the next seat if the defender came out.
        m_attacker = in_game(defender) ? defender : next_in_game(defender);
    } else {
        // The taker loses its turn to attack. With seats 0, 1 and 2 in the game and 1 taking, 2
        // attacks and 0 defends; with two left, the taker defends again.
        m_attacker = next_in_game(defender);
    }
    m_bout_opener = m_attacker;
    m_defender = next_in_game(m_attacker);
}

} // namespace durak::server
