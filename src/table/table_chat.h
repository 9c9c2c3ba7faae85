#pragma once
// TableChat: the table's quick phrases on the client, beside RoomPlay on "Main Camera Room". A tap
// on the phrase panel sends a number of the fixed set (core/quick_phrases.h); what the server
// relays shows as a bubble at the sender's place for kBubbleSeconds, with a soft sound, unless the
// player muted that person for this game (the players' panel's "Заглушить" / "Включить"). The own
// phrase shows only when the server sends it back, so the bubble says that the others saw it too.
//
// The scene makes the opener, the panel and one bubble per place (src/scenes/room_chat.cpp) and
// wires them here. All references are weak.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/connection_targets.h"
#include "platform/engine.h"

namespace durak::table {

class RoomPlay;

class TableChat final : public platform::ComponentOf<TableChat>, public core::TableChatCalls, public core::LeadersCalls {
public:
    static constexpr float kBubbleSeconds = 3;
    static constexpr float kSendGapSeconds = 3;   // as the server's gap: a tap sooner sends nothing
    static constexpr std::size_t kOwnBubble = 5;  // bubbles 0..4 sit at RoomPlay::Avatars, 5 at the own avatar

    // ---- Scene references ----------------------------------------------------------------------
    platform::Ref<RoomPlay> room;
    platform::Ref<platform::Node> opener, panel;           // the "ФРАЗЫ" button and its panel
    std::vector<platform::Ref<platform::Node>> choices;    // the panel's buttons, by number
    std::array<platform::Ref<platform::Node>, 6> bubbles;  // children: "Text", "Emoji"
    platform::Ref<platform::Node> mute_button;             // on the players' panel
    platform::Ref<platform::Node> figures;                 // the shown player's figures, on that panel
    platform::Ref<platform::Node> watchers;                // "Зрители: N", while anybody watches
    std::string clip = "bubble";

    // ---- Operations ------------------------------------------------------------------------------
    void open_panel(bool shown);
    // Sends the phrase or emoji of that number and closes the panel; false when nothing was sent
    // (no table, no connection, within the gap).
    bool say(int number);
    void quick_phrase(int seat, int number) override;  // the server's relay
    void spectators(int count) override;
    // The person the players' panel shows, muted or heard again.
    void toggle_mute();
    bool muted(int seat) const;
    // The players' panel asks for the figures of whoever it shows and shows them when they come.
    void leaders(const core::LeadersBoard&) override {}
    void player_figures(const core::PlayerFigures& figures) override;

    // ---- Reading, for the pilot and tests ----------------------------------------------------------
    int own_bubbles_seen() const { return m_own_seen; }
    // The bubble a seat's phrase shows in: its place's, the own one, or nothing (no such place).
    platform::Node* bubble_of(int seat) const;
    int panel_person() const;  // the seat the players' panel shows; -1 when it is closed

    void update(float dt) override;

private:
    std::string name_of(int seat) const;
    std::array<float, 6> m_life{};        // seconds each bubble still shows
    std::vector<std::string> m_muted;     // lower-case names, for this game's scene
    float m_since_sent = kSendGapSeconds;
    int m_own_seen = 0;
    std::string m_figures_of;             // lower-case name whose figures were asked for
};

} // namespace durak::table
