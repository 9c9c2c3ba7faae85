#pragma once
// Positions for the server rules tests, written with card names: laid_out(config, {"7h 9b", "8h"},
// "6p 11k", "6p", 0) seats two hands, a stock whose bottom card is the trump 6p, and seat 0 attacks.
// Helpers throw on a position or move that the rules refuse, so a broken fixture fails the test
// with the rules' own reason.

#include "server/game/cards.h"
#include "server/game/game_rules.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace durak::server::testing {

inline Card card(std::string_view name)
{
    auto parsed = parse_card_name(name);
    if (!parsed) {
        throw std::invalid_argument(parsed.error());
    }
    return *parsed;
}

inline std::vector<Card> cards(std::string_view names)
{
    std::vector<Card> out;
    std::size_t begin = 0;
    while (begin < names.size()) {
        std::size_t end = names.find(' ', begin);
        if (end == std::string_view::npos) {
            end = names.size();
        }
        if (end > begin) {
            out.push_back(card(names.substr(begin, end - begin)));
        }
        begin = end + 1;
    }
    return out;
}

inline TableConfig table_of(int seats, RuleFlags flags = {}, DeckSize deck = DeckSize::Cards36)
{
    return TableConfig{seats, deck, flags};
}

inline GameRules laid_out(const TableConfig& config, std::initializer_list<std::string_view> hands,
                          std::string_view stock, std::string_view trump, int attacker,
                          std::string_view second_trump = {}, std::vector<int> finished = {})
{
    Arrangement position;
    for (std::string_view hand : hands) {
        position.hands.push_back(cards(hand));
    }
    position.stock = cards(stock);
    position.trump = card(trump);
    if (!second_trump.empty()) {
        position.second_trump = card(second_trump);
    }
    position.attacker = attacker;
    position.finished = std::move(finished);
    auto game = GameRules::arrange(config, position);
    if (!game) {
        throw std::invalid_argument(game.error());
    }
    return std::move(*game);
}

inline MoveOutcome done_ok(platform::Result<MoveOutcome> result)
{
    if (!result) {
        throw std::logic_error("move refused: " + result.error());
    }
    return std::move(*result);
}

} // namespace durak::server::testing
