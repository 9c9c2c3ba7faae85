#pragma once
// The room scene's special throws and takes: the five sets' scenes with their extra figures, the
// clips, the table-wide motions that the animator parameter "What" of "ALL" selects, and the two
// panels of the table that go with them: the skill strip "SkillKInyt" and the invite list
// "FriendList". build_room_scene calls these once it has laid out the table.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace durak::table {
class RoomPlay;
}

namespace durak::scenes {

// ---- Motions -----------------------------------------------------------------------------------------

// The table-wide motions on "ALL": −1 none, 0 a crackling shake (the "pk" take's lightning), 1 a
// zoom punch (the "pk" throw), 2 a sway (the "pr" throw, the "jk" take), 3 a recoil (the "kv"
// take's shots), 4 a thump (the "ay" take's bat). Each runs from the moment "What" takes its value;
// −1 puts "ALL" back where it was.
class TableMotion final : public platform::ComponentOf<TableMotion> {
public:
    void update(float dt) override;
    int current() const { return m_what; }

private:
    void apply(float t);
    int m_what = -1;
    std::size_t m_seen = 0;        // entries of the animator's history already read
    float m_time = 0;
    bool m_rest_known = false;
    platform::Vec3 m_rest_position;
    float m_rest_rotation = 0;
    platform::Vec2 m_rest_scale{1, 1};
};

// Moves the children of a scene along short tracks, timed from the moment the scene is shown.
struct Track {
    std::size_t child = 0;
    float delay = 0, duration = 0.01f;
    platform::Vec2 from, to;                 // local positions
    float turn_from = 0, turn_to = 0;        // local rotations
    float grow_from = 1, grow_to = 1;        // uniform scales
    float flip_x = 1;                        // -1: mirrored left to right
};

class SceneMotion final : public platform::ComponentOf<SceneMotion> {
public:
    std::vector<Track> tracks;
    void update(float dt) override;

private:
    std::uint64_t m_last_frame = 0;
    float m_time = 0;
};

// The skill panel's opener beside the hand: shown while the player owns an animation set and a
// game runs, available while the strip would list a card and no skill throw was made.
class SkillOpener final : public platform::ComponentOf<SkillOpener> {
public:
    platform::Ref<table::RoomPlay> room;
    platform::Ref<platform::Node> button, panel;
    void update(float dt) override;
};

// The move log's panel: while shown, its lines are the whole log, the newest bout at the top; the
// view holds kLines of them and scrolls (wheel or drag) over the rest.
class MoveLogPanel final : public platform::ComponentOf<MoveLogPanel> {
public:
    static constexpr std::size_t kLines = 9;
    static constexpr float kLineStep = 68;
    // The characters a row holds at its font size however wide its letters: a longer entry (a long
    // nickname that throws in) goes on in the next row rather than wrapping over it.
    static constexpr std::size_t kRowCharacters = 20;
    static std::vector<std::string> rows_of(std::string_view entry);
    platform::Ref<table::RoomPlay> room;
    platform::Ref<platform::Node> content;             // the scrolled node: the lines, top to bottom
    std::vector<platform::Ref<platform::Node>> lines;  // "Line0" ...: at least kLines, more as the log grows
    void update(float dt) override;

private:
    platform::Node& add_line();
};

// ---- Building ----------------------------------------------------------------------------------------

// The scenes of AnimationScript under "ALL", over the cards and under the panels.
void make_special_scenes(platform::Engine& engine, table::RoomPlay& room, platform::Node& all);
// The skill panel "SkillKInyt" with its opener, the move log "MoveLog" with its button "MoveLogOpen",
// and the invite panel "FriendList", over the table.
void make_table_panels(platform::Engine& engine, table::RoomPlay& room, platform::Node& all);

inline constexpr const char* kSkillOpenButton = "SkillKinutOpen";   // opens "SkillKInyt"
inline constexpr const char* kSkillPanel = "SkillKInyt";
inline constexpr const char* kInvitePanel = "FriendList";
inline constexpr const char* kMoveLogOpenButton = "MoveLogOpen";  // opens "MoveLog"
inline constexpr const char* kMoveLogPanel = "MoveLog";

} // namespace durak::scenes
