#include "server/game/move_advisor.h"

#include <algorithm>

namespace durak::server {

namespace {

// Cards are spent cheapest first: any card that is not a trump before any trump, lower ranks
// before higher ones.
struct Cost {
    bool trump;
    int rank;

    friend auto operator<=>(const Cost&, const Cost&) = default;
};

Cost cost(Card card, Suit trump)
{
    return Cost{card_suit(card) == trump, card_rank(card)};
}

// A defence costs too much while the stock still refills hands: the trumps are worth more later.
constexpr int kDearTrumpRank = 12; // queen
constexpr int kDearTrumpCount = 2;

bool seat_is_playing(const GameRules& game, int seat)
{
    return !game.game_over() && seat >= 0 && seat < game.seats() && game.in_game(seat);
}

std::optional<Move> if_legal(const GameRules& game, int seat, const Move& move)
{
    if (game.allows(seat, move)) {
        return move;
    }
    return std::nullopt;
}

// The cheapest card of the hand for which `move_for` gives a legal move, optionally skipping trumps.
template <typename MakeMove>
std::optional<Move> cheapest(const GameRules& game, int seat, bool allow_trumps, MakeMove move_for)
{
    Suit trump = game.trump_suit();
    std::optional<Move> best;
    std::optional<Cost> best_cost;
    for (Card card : game.hand(seat)) {
        if (!allow_trumps && card_suit(card) == trump) {
            continue;
        }
        Move move = move_for(card);
        if (!game.allows(seat, move)) {
            continue;
        }
        if (!best_cost || cost(card, trump) < *best_cost) {
            best = move;
            best_cost = cost(card, trump);
        }
    }
    return best;
}

std::optional<Move> lowest_opening(const GameRules& game, int seat)
{
    return cheapest(game, seat, true, [](Card card) { return Move{MoveKind::Play, card, {}}; });
}

std::optional<Move> suggest_defence(const GameRules& game, int seat)
{
    if (game.take_announced()) {
        return if_legal(game, seat, Move{MoveKind::CompleteTake, {}, {}});
    }
    if (game.unbeaten_count() == 0) {
        return std::nullopt;
    }
    if (auto pass_on = cheapest(game, seat, false, [](Card card) { return Move{MoveKind::Transfer, card, {}}; })) {
        return pass_on;
    }

    // Plan the whole defence before the first card: the dearest attacking cards choose first, each
    // taking the cheapest card that beats it.
    Suit trump = game.trump_suit();
    std::vector<Card> attacks;
    for (const TablePair& pair : game.table()) {
        if (!pair.cover) {
            attacks.push_back(pair.attack);
        }
    }
    std::stable_sort(attacks.begin(), attacks.end(),
                     [&](Card a, Card b) { return cost(b, trump) < cost(a, trump); });
    std::vector<Card> spare = game.hand(seat);
    std::vector<Move> plan;
    int trumps_spent = 0;
    bool dear = false;
    for (Card attack : attacks) {
        auto best = spare.end();
        for (auto it = spare.begin(); it != spare.end(); ++it) {
            if (beats(*it, attack, trump) && (best == spare.end() || cost(*it, trump) < cost(*best, trump))) {
                best = it;
            }
        }
        if (best == spare.end()) {
            return if_legal(game, seat, Move{MoveKind::AnnounceTake, {}, {}});
        }
        if (card_suit(*best) == trump) {
            ++trumps_spent;
            dear = dear || card_rank(*best) >= kDearTrumpRank;
        }
        plan.push_back(Move{MoveKind::Defend, *best, attack});
        spare.erase(best);
    }
    if (!game.stock().empty() && (dear || trumps_spent >= kDearTrumpCount)) {
        return if_legal(game, seat, Move{MoveKind::AnnounceTake, {}, {}});
    }
    return if_legal(game, seat, plan.front());
}

} // namespace

std::vector<Move> legal_moves(const GameRules& game, int seat)
{
    std::vector<Move> moves;
    if (!seat_is_playing(game, seat)) {
        return moves;
    }
    auto keep = [&](const Move& move) {
        if (game.allows(seat, move)) {
            moves.push_back(move);
        }
    };
    const auto& hand = game.hand(seat);
    // Only the defender beats, transfers and takes; only the others play cards and declare done.
    if (seat != game.defender()) {
        for (Card card : hand) {
            keep(Move{MoveKind::Play, card, {}});
        }
        keep(Move{MoveKind::DeclareDone, {}, {}});
        return moves;
    }
    for (const TablePair& pair : game.table()) {
        if (!pair.cover) {
            for (Card card : hand) {
                keep(Move{MoveKind::Defend, card, pair.attack});
            }
        }
    }
    for (Card card : hand) {
        keep(Move{MoveKind::Transfer, card, {}});
    }
    keep(Move{MoveKind::AnnounceTake, {}, {}});
    keep(Move{MoveKind::CompleteTake, {}, {}});
    return moves;
}

std::optional<Move> suggest_move(const GameRules& game, int seat)
{
    if (!seat_is_playing(game, seat)) {
        return std::nullopt;
    }
    if (seat == game.defender()) {
        return suggest_defence(game, seat);
    }
    if (game.table().empty()) {
        return seat == game.attacker() ? lowest_opening(game, seat) : std::nullopt;
    }
    // A seat with nothing to add says nothing more, and a thrower-in waits for the attacker to be
    // done rather than giving up its turn to throw in.
    if (game.counts_as_done(seat) || (seat != game.attacker() && !game.counts_as_done(game.attacker()))) {
        return std::nullopt;
    }
    if (auto add = cheapest(game, seat, false, [](Card card) { return Move{MoveKind::Play, card, {}}; })) {
        return add;
    }
    return if_legal(game, seat, Move{MoveKind::DeclareDone, {}, {}});
}

std::optional<Move> timeout_move(const GameRules& game, int seat)
{
    if (!seat_is_playing(game, seat)) {
        return std::nullopt;
    }
    if (seat == game.defender()) {
        if (game.take_announced()) {
            return if_legal(game, seat, Move{MoveKind::CompleteTake, {}, {}});
        }
        return if_legal(game, seat, Move{MoveKind::AnnounceTake, {}, {}});
    }
    if (game.table().empty()) {
        return seat == game.attacker() ? lowest_opening(game, seat) : std::nullopt;
    }
    if (game.counts_as_done(seat)) {
        return std::nullopt;
    }
    return if_legal(game, seat, Move{MoveKind::DeclareDone, {}, {}});
}

} // namespace durak::server
