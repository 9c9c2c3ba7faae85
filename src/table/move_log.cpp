/*
 * Turns table notices and the own player's moves into lines grouped by bout. Card notices and own
 * cards both go through card_line, which words the move from the defender's seat and from whether
 * a bout is open. Every line ends in add, which opens a bout when none is open. Closing a bout
 * only clears the flag, so the next line starts a new group and no empty bout is stored.
 */
#include "table/move_log.h"

#include "core/text_fields.h"

namespace durak::table {

std::string card_text(core::DeckSize deck, int card_index)
{
    auto card = core::card_at_index(deck, card_index);
    if (!card)
        return "?";
    // Rank 2 sits at index 0, so rank 11 gives kRanks[9], "В", and rank 14 gives "Т".
    static constexpr const char* kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "В", "Д", "К", "Т"};
    static constexpr const char* kSuits[] = {"♠", "♥", "♦", "♣"}; // p, h, b, k
    const int rank = core::card_rank(*card);
    return std::string(kRanks[rank - 2]) + kSuits[static_cast<int>(core::card_suit(*card))];
}

void MoveLog::restart(core::DeckSize deck)
{
    m_deck = deck;
    m_bouts.clear();
    m_bout_open = false;
    m_defender = -1;
}

void MoveLog::on_notice(std::string_view text)
{
    const auto fields = core::split_fields(text, ':');
    const auto number = [&](std::size_t i) {
        return i < fields.size() ? core::parse_decimal(fields[i]) : std::nullopt;
    };
    const std::string_view word = fields.empty() ? std::string_view{} : fields[0];
    if (word == "KinulCarts") {
        const auto seat = number(1);
        const auto card = number(2);
        // "KinulCarts:1:5:no" logs card 5 of seat 1 as laid down; a fourth field other than "no"
        // means it covers.
        if (seat && card && fields.size() >= 4)
            card_line(*seat, *card, fields[3] != "no");
    } else if (word == "SomeTakeCarts" || word == "AnimationVzyat") {
        if (const auto seat = number(1))
            add(name(*seat) + " берёт карты");
    } else if (word == "CartsBito") {
        add("Бито: отбился");
        // The line goes in first: after end_bout it would open a bout of its own.
        end_bout();
    } else if (word.starts_with("GiveCartsFor")) {
        // The refill closes a bout that ended in a take.
        end_bout();
    }
}

void MoveLog::on_own_card(int seat, int card_index, bool cover)
{
    card_line(seat, card_index, cover);
}

std::vector<std::string> MoveLog::lines() const
{
    std::vector<std::string> out;
    // i drops inside the condition, so the unsigned index stops at 0: two bouts give "Ход 2", then
    // "Ход 1".
    for (std::size_t i = m_bouts.size(); i-- > 0;) {
        out.push_back("Ход " + std::to_string(i + 1));
        out.insert(out.end(), m_bouts[i].begin(), m_bouts[i].end());
    }
    return out;
}

void MoveLog::card_line(int seat, int card_index, bool cover)
{
    // The wording is picked before add runs, because add opens the bout and the opening card would
    // no longer be told from a later one.
    const std::string card = card_text(m_deck, card_index);
    if (cover)
        add(name(seat) + " кроет " + card);
    else if (!m_bout_open)
        add(name(seat) + " ходит " + card);
    else if (seat == m_defender)
        add(name(seat) + " переводит " + card);
    else
        add(name(seat) + " подкидывает " + card);
}

void MoveLog::add(std::string line)
{
    if (!m_bout_open) {
        m_bouts.emplace_back();
        m_bout_open = true;
    }
    m_bouts.back().push_back(std::move(line));
}

void MoveLog::end_bout()
{
    m_bout_open = false;
}

std::string MoveLog::name(int seat) const
{
    if (seat >= 0 && static_cast<std::size_t>(seat) < m_names.size() && !m_names[static_cast<std::size_t>(seat)].empty())
        return m_names[static_cast<std::size_t>(seat)];
    return "Игрок " + std::to_string(seat + 1);
}

} // namespace durak::table
