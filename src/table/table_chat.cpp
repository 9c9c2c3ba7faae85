/*
 * Carries quick phrases between the players at the table and shows them as timed bubbles, with
 * muting and the figures of the person whose panel is open. A phrase goes out through say and is
 * displayed when quick_phrase is called with the speaker's seat; update then ages the bubble and
 * hides it. Seats, names and places are read from the RoomPlay in `room`, so without it the
 * lookups find nobody. Mutes and figures are tied to lower-cased names rather than seats.
 */
#include "table/table_chat.h"

#include <algorithm>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/leaderboards.h"
#include "core/quick_phrases.h"
#include "core/unicode_text.h"
#include "platform/view.h"
#include "table/RoomPlay.h"

namespace durak::table {

namespace view = platform::view;
using platform::Node;

void TableChat::open_panel(bool shown)
{
    if (Node* p = panel.get()) {
        p->set_active(shown);
        if (shown)
            p->set_as_last_sibling();
    }
}

bool TableChat::say(int number)
{
    RoomPlay* table = room.get();
    core::ClientSript* client = table ? table->connection() : nullptr;
    const auto& session = core::GameManager::of(engine());
    // A refused phrase changes nothing: the panel stays open and the gap since the last one keeps
    // running.
    if (!client || !core::valid_quick_phrase(number) || session.room <= 0 || m_since_sent < kSendGapSeconds)
        return false;
    client->QuickPhrase(number);
    m_since_sent = 0;
    open_panel(false);
    return true;
}

// Goes from a seat to its place node, then to the avatar that is the same node; the avatar's index
// is also the bubble's. The own seat is settled first, as it has a bubble of its own. Null means
// that the seat has nowhere to speak from.
Node* TableChat::bubble_of(int seat) const
{
    const RoomPlay* table = room.get();
    if (!table || seat < 0)
        return nullptr;
    if (seat == table->me())
        return bubbles[kOwnBubble].get();
    if (static_cast<std::size_t>(seat) >= table->Posleds.size())
        return nullptr;
    const Node* place = table->Posleds[static_cast<std::size_t>(seat)].get();
    // A spectator's seat 0 sits where the own avatar is, beside the own bubble.
    if (place && place == table->spectator_place.get())
        return bubbles[kOwnBubble].get();
    for (std::size_t i = 0; i < table->Avatars.size(); ++i)
        if (place && table->Avatars[i].get() == place)
            return bubbles[i].get();
    return nullptr;
}

std::string TableChat::name_of(int seat) const
{
    const RoomPlay* table = room.get();
    if (!table || seat < 0 || static_cast<std::size_t>(seat) >= table->ListPlayersOStol.size())
        return {};
    return core::lower_case(table->ListPlayersOStol[static_cast<std::size_t>(seat)].Name);
}

bool TableChat::muted(int seat) const
{
    const std::string name = name_of(seat);
    // The empty name that name_of gives for an unknown seat counts as not muted.
    return !name.empty() && std::find(m_muted.begin(), m_muted.end(), name) != m_muted.end();
}

void TableChat::quick_phrase(int seat, int number)
{
    // Tested before a bubble is touched, so a muted person's phrase neither sounds nor cuts short
    // what is on the screen.
    if (muted(seat))
        return;
    Node* bubble = bubble_of(seat);
    if (!bubble)
        return;
    const bool emoji = core::is_emoji(number);
    view::set_text(bubble->find_child("Text"), core::phrase_text(number));
    // Text and picture exclude each other, and both are set each time because the bubble is reused
    // and may still show the other kind.
    view::show(bubble->find_child("Text"), !emoji);
    if (Node* picture = bubble->find_child("Emoji")) {
        view::set_sprite(picture, core::emoji_sprite(number));
        picture->set_active(emoji);
    }
    bubble->set_active(true);
    bubble->set_as_last_sibling();
    // A new phrase in a bubble that is still up restarts its full time instead of inheriting the
    // rest of the old one.
    for (std::size_t i = 0; i < bubbles.size(); ++i)
        if (bubbles[i].get() == bubble)
            m_life[i] = kBubbleSeconds;
    if (RoomPlay* table = room.get()) {
        table->play_effect(clip, 0.6f);
        if (seat == table->me())
            ++m_own_seen;
    }
}

void TableChat::spectators(int count)
{
    view::set_text(watchers, "Зрители: " + std::to_string(count));
    view::show(watchers, count > 0);
}

// Finds the seat by comparing the name written on the open panel with the seated players' names.
// The own seat is skipped, so the player's own panel gives -1, as does a closed panel or a name no
// longer at the table.
int TableChat::panel_person() const
{
    const RoomPlay* table = room.get();
    const Node* about = table ? table->PanelAbout.get() : nullptr;
    if (!about || !about->active_in_hierarchy())
        return -1;
    const std::string shown = core::lower_case(view::text_of(about->child(3)));
    for (int seat = 0; seat < static_cast<int>(table->ListPlayersOStol.size()); ++seat)
        if (seat != table->me() && !shown.empty() && name_of(seat) == shown)
            return seat;
    return -1;
}

void TableChat::toggle_mute()
{
    const std::string name = name_of(panel_person());
    if (name.empty())
        return;
    // Unmuting only lifts the block for later phrases; the bubble hidden on muting is not brought
    // back.
    if (auto it = std::find(m_muted.begin(), m_muted.end(), name); it != m_muted.end()) {
        m_muted.erase(it);
        return;
    }
    m_muted.push_back(name);
    // What that person said a moment ago goes too.
    if (Node* bubble = bubble_of(panel_person()))
        bubble->set_active(false);
}

void TableChat::update(float dt)
{
    m_since_sent += dt;
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        // Spent timers are skipped, so a bubble is hidden once, on the step in which its time
        // crosses zero.
        if (m_life[i] <= 0)
            continue;
        m_life[i] -= dt;
        if (m_life[i] <= 0)
            view::show(bubbles[i], false);
    }
    for (std::size_t number = 0; number < choices.size(); ++number)
        view::set_available(choices[number], m_since_sent >= kSendGapSeconds);
    // The players' panel offers muting whoever it shows, but never the player.
    const int person = panel_person();
    view::show(mute_button, person >= 0);
    if (person >= 0)
        view::set_text(view::caption_of(mute_button.get()), muted(person) ? "Включить" : "Заглушить");
    // ... and the figures of a person with an account (a bot's name holds a space, a nickname none).
    const std::string name = person >= 0 ? name_of(person) : std::string();
    // Asks for the figures on a change of person, not on each step. Closing the panel makes the
    // name empty, which clears the old figures and lets the same person be asked about again on
    // the next opening.
    if (name != m_figures_of) {
        m_figures_of = name;
        view::set_text(figures, "");
        RoomPlay* table = room.get();
        core::ClientSript* client = table ? table->connection() : nullptr;
        if (client && !name.empty() && name.find(' ') == std::string::npos)
            client->PlayerStats(name);
    }
}

void TableChat::player_figures(const core::PlayerFigures& f)
{
    // An answer may arrive after the panel has moved on to someone else or closed; it is dropped
    // unless it names the person now shown.
    if (core::lower_case(f.Name) != m_figures_of || m_figures_of.empty())
        return;
    view::set_text(figures, "Игр: " + std::to_string(f.games) + " · Побед: " + std::to_string(f.wins) + " (" +
                                std::to_string(core::win_rate_percent(f)) + "%)\nЛучшая серия: " +
                                std::to_string(f.best_streak) + " · За неделю: " + std::to_string(f.week_wins));
}

} // namespace durak::table
