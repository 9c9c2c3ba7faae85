// The special throws' scenes. Every scene is a group centred on the middle of the table, so that
// turning it by 180 degrees (another player's throw) puts the thrower's side at the top; a throw
// scene aims at the point where the thrown card appears, (4, 428) on "ALL", and runs its motions
// from the moment it is shown. The times below are those of the sequences in AnimationScript: a
// scene moves while it is shown and its figure arrives when the sequence's clip says it does.

#include "scenes/room_specials.h"

#include <algorithm>
#include <cmath>

#include "scenes/scene_widgets.h"
#include "core/GameManager.h"
#include "platform/handlers.h"
#include "platform/ui.h"
#include "platform/view.h"
#include "table/AnimationScript.h"
#include "table/ForButton.h"
#include "table/ScrollFriendInvite.h"
#include "table/ScrollSkillCarts.h"
#include "table/RoomPlay.h"

namespace durak::scenes {

using platform::Node;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr Vec2 kTableMiddle{-200, 175};
// Where the thrown card appears, seen from the table's middle.
constexpr Vec2 kThrowTarget{4 - kTableMiddle.x, 428 - kTableMiddle.y};
constexpr Vec2 kSceneSize{4400, 2800};
constexpr float kPi = 3.14159265f;

float ease(float t)
{
    float c = std::clamp(t, 0.0f, 1.0f);
    return c * c * (3 - 2 * c);
}

Node& picture(Node& parent, std::string_view name, Vec2 at, Vec2 size, std::string_view sprite)
{
    Node& node = image(parent, name, at, size, sprite);
    node.set_raycast_target(false);
    return node;
}

Node& scene(Node& all, std::string_view name)
{
    Node& node = group(all, name, kTableMiddle, kSceneSize);
    node.set_active(false);
    return node;
}

SceneMotion& motion(Node& node) { return node.add_component<SceneMotion>(); }

} // namespace

// ---- Table-wide motions ---------------------------------------------------------------------------------

void TableMotion::update(float dt)
{
    Node& all = node();
    if (auto* animator = all.get_component<platform::Animator>()) {
        const auto& history = animator->history;
        for (; m_seen < history.size(); ++m_seen)
            if (history[m_seen].first == "What") {
                if (m_what == -1 && !m_rest_known) {
                    m_rest_position = all.local_position();
                    m_rest_rotation = all.rotation();
                    m_rest_scale = all.scale();
                    m_rest_known = true;
                }
                m_what = history[m_seen].second;
                m_time = 0;
            }
    }
    if (!m_rest_known)
        return;
    if (m_what == -1) {
        all.set_local_position(m_rest_position);
        all.set_rotation(m_rest_rotation);
        all.set_scale(m_rest_scale);
        m_rest_known = false;
        return;
    }
    m_time += dt;
    apply(m_time);
}

void TableMotion::apply(float t)
{
    Vec2 offset{0, 0};
    float turn = 0, grow = 1;
    switch (m_what) {
    case 0: {  // lightning: a fine, uneven crackle
        float fade = std::max(0.0f, 1 - t / 1.2f);
        offset = {std::sin(t * 97) * 28 * fade + std::sin(t * 151) * 12 * fade, std::cos(t * 83) * 24 * fade};
        break;
    }
    case 1: {  // the ball lands: a quick zoom in, then back
        float k = t < 0.12f ? t / 0.12f : std::max(0.0f, 1 - (t - 0.12f) / 0.45f);
        grow = 1 + 0.06f * k;
        break;
    }
    case 2:  // a slow sway
        turn = 1.6f * std::sin(t * 2 * kPi * 1.4f) * std::min(1.0f, t * 4);
        offset = {22 * std::sin(t * 2 * kPi * 0.7f), 0};
        break;
    case 3: {  // a shot's recoil, once for each of the two shots
        float shot = t < 0.27f ? std::max(0.0f, t) : t - 0.27f;
        float kick = std::exp(-shot * 14) * (shot < 0.02f ? shot / 0.02f : 1);
        offset = {0, 60 * kick};
        turn = -1.2f * kick;
        break;
    }
    case 4: {  // the bat's thumps at 0.65 s and 0.49 s after it
        float since = t >= 0.65f ? (t >= 1.14f ? t - 1.14f : t - 0.65f) : 1;
        float hit = std::exp(-since * 10);
        offset = {std::sin(since * 70) * 40 * hit, -50 * hit};
        break;
    }
    default: break;
    }
    node().set_local_position({m_rest_position.x + offset.x, m_rest_position.y + offset.y, m_rest_position.z});
    node().set_rotation(m_rest_rotation + turn);
    node().set_scale({m_rest_scale.x * grow, m_rest_scale.y * grow});
}

// ---- Scene motions -----------------------------------------------------------------------------------------

void SceneMotion::update(float dt)
{
    // A scene shown afresh starts its motions from the beginning.
    if (engine().frame_count() != m_last_frame + 1)
        m_time = 0;
    else
        m_time += dt;
    m_last_frame = engine().frame_count();
    Node& self = node();
    for (std::size_t child = 0; child < self.child_count(); ++child) {
        const Track* now = nullptr;
        for (const Track& track : tracks)
            if (track.child == child && (track.delay <= m_time || !now))
                now = &track;
        Node* target = self.child(child);
        if (!now || !target)
            continue;
        float k = ease((m_time - now->delay) / now->duration);
        Vec2 at = now->from + (now->to - now->from) * k;
        target->set_local_position({at, 0});
        target->set_rotation(now->turn_from + (now->turn_to - now->turn_from) * k);
        float g = now->grow_from + (now->grow_to - now->grow_from) * k;
        target->set_scale({g * now->flip_x, g});
    }
}

// ---- The scenes ---------------------------------------------------------------------------------------------

void make_special_scenes(platform::Engine&, table::RoomPlay& room, Node& all)
{
    auto& shows = *room.node().get_component<table::AnimationScript>();
    shows.ALL = &all;
    all.add_component<TableMotion>();
    auto& audio = room.node().add_component<platform::AudioSource>();
    shows.Audio = &audio;
    shows.Cigaret = "Cigaret";
    shows.ArbaletS = "ArbaletS";
    shows.Shar = "Shar";
    shows.Pika = "Pika";
    shows.BabAx = "BabAx";
    shows.SmexJoker = "SmexJoker";
    shows.DragonFire = "DragonFire";
    shows.GirlSmex = "GirlSmex";
    shows.KyklaZavod = "KyklaZavod";
    shows.Molniya = "Molniya";
    shows.NojVotknyl = "NojVotknyl";
    shows.RevolFire = "RevolFire";
    shows.TakeNojm = "TakeNojm";
    shows.Bita = "Bita";

    // "pk" throw: a ball thrown from the player's side, spinning, with a spark as it lands.
    Node& pk_throw = scene(all, "PokemonThrow");
    picture(pk_throw, "Ball", {0, -1100}, {380, 380}, "pk_ball");
    picture(pk_throw, "Spark", kThrowTarget, {700, 700}, "pk_bolt");
    motion(pk_throw).tracks = {
        {0, 0.1f, 1.0f, {0, -1100}, kThrowTarget, 0, 900, 0.8f, 1.0f},
        {1, 0, 0.01f, kThrowTarget, kThrowTarget, 0, 0, 0, 0},
        {1, 1.0f, 0.2f, kThrowTarget, kThrowTarget, 0, 10, 0.2f, 1.1f},
    };
    // "pk" take: three bolts strike the table one after another.
    Node& pk_take = scene(all, "PokemonTake");
    picture(pk_take, "Ball", {0, -900}, {340, 340}, "pk_ball");
    for (int i = 0; i < 3; ++i)
        picture(pk_take, "Bolt" + std::to_string(i), {-500.0f + 500.0f * static_cast<float>(i), 300}, {520, 1040},
                "pk_bolt");
    motion(pk_take).tracks = {
        {0, 0, 0.5f, {0, -1500}, {0, -900}, -30, 30, 0.8f, 1.0f},
        {1, 0, 0.01f, {-500, 900}, {-500, 900}, 0, 0, 0, 0},
        {1, 0.6f, 0.15f, {-500, 900}, {-500, 300}, 0, 0, 0.3f, 1.0f},
        {2, 0, 0.01f, {0, 900}, {0, 900}, 0, 0, 0, 0},
        {2, 0.8f, 0.15f, {0, 900}, {0, 300}, 0, 0, 0.3f, 1.1f},
        {3, 0, 0.01f, {500, 900}, {500, 900}, 0, 0, 0, 0},
        {3, 1.0f, 0.15f, {500, 900}, {500, 300}, 0, 0, 0.3f, 1.0f},
    };
    shows.Pokemon = {&pk_throw, &pk_take};
    // The pusher that RoomPlay shows over the "pk" take: a bolt across the cards.
    if (Node* pusher = room.Tolkach.get()) {
        pusher->set_size({900, 1600});
        pusher->set_local_position({kTableMiddle + Vec2{200, 100}, 0});
        pusher->add_image().sprite = "pk_bolt";
        pusher->set_raycast_target(false);
    }

    // "pr" throw: a crossbow at the thrower's side; its bolt leaves with the twang at 1.05 s.
    Node& pr_throw = scene(all, "CrossbowThrow");
    picture(pr_throw, "Crossbow", {0, -1000}, {1000, 750}, "pr_crossbow");
    picture(pr_throw, "Bolt", {0, -900}, {140, 560}, "pr_bolt");
    motion(pr_throw).tracks = {
        {0, 0, 0.5f, {0, -1700}, {0, -1000}, 0, 0, 1, 1},
        {0, 1.05f, 0.12f, {0, -1000}, {0, -1080}, 0, 0, 1, 1},
        {1, 0, 0.5f, {0, -1600}, {0, -900}, 0, 0, 1, 1},
        {1, 1.05f, 0.2f, {0, -900}, kThrowTarget, 0, 0, 1, 0.8f},
    };
    // "pr" take: a dragon glides in over the table and breathes fire on the cards.
    Node& pr_take = scene(all, "DragonTake");
    picture(pr_take, "Dragon", {-300, 700}, {1900, 1260}, "pr_dragon");
    Node& fire = picture(pr_take, "Fire", {150, 0}, {1500, 760}, "pr_fire");
    fire.set_active(false);
    motion(pr_take).tracks = {
        {0, 0, 0.6f, {-2600, 1100}, {-300, 700}, -12, 0, 0.7f, 1.0f},
        {0, 0.6f, 1.7f, {-300, 700}, {-150, 760}, 0, 4, 1.0f, 1.02f},
        {1, 0, 0.01f, {100, 150}, {100, 150}, -40, -40, 0.4f, 0.4f},
        {1, 0.4f, 0.3f, {100, 150}, {150, -50}, -40, -30, 0.4f, 1.0f},
        {1, 0.7f, 1.2f, {150, -50}, {170, -40}, -30, -26, 1.0f, 1.08f},
    };
    shows.GameOfPrestol = {&pr_take, &pr_throw};
    shows.TolkachVShar = &fire;

    // "jk" take: a wind-up jester that hops across the table laughing.
    Node& jk_take = scene(all, "JesterTake");
    picture(jk_take, "Jester", {-900, -300}, {900, 1200}, "jk_jester");
    motion(jk_take).tracks = {
        {0, 0, 0.3f, {-900, -1600}, {-900, -300}, 0, 0, 0.6f, 1.0f},
        {0, 0.5f, 0.25f, {-900, -300}, {-500, 100}, 0, -8, 1, 1},
        {0, 0.75f, 0.25f, {-500, 100}, {-100, -300}, -8, 8, 1, 1},
        {0, 1.0f, 0.25f, {-100, -300}, {300, 100}, 8, -8, 1, 1},
        {0, 1.25f, 0.25f, {300, 100}, {700, -300}, -8, 0, 1, 1},
        {0, 2.4f, 0.6f, {700, -300}, {700, -1700}, 0, 20, 1, 0.6f},
    };
    // "jk" throw: the jester pops up at the thrower's side and tosses the card.
    Node& jk_throw = scene(all, "JesterThrow");
    picture(jk_throw, "Jester", {0, -800}, {900, 1200}, "jk_jester");
    motion(jk_throw).tracks = {
        {0, 0, 0.25f, {0, -1500}, {0, -800}, -10, 0, 0.3f, 1.15f},
        {0, 0.25f, 0.2f, {0, -800}, {0, -760}, 0, 6, 1.15f, 1.0f},
        {0, 0.45f, 0.5f, {0, -760}, {0, -800}, 6, -6, 1.0f, 1.0f},
    };
    shows.Joker = {&jk_take, &jk_throw};

    // "kv" take: two revolvers fire one after the other at the cards.
    Node& kv_take = scene(all, "RevolverTake");
    Node& left = picture(kv_take, "Left", {-1300, -500}, {1000, 625}, "kv_revolver");
    picture(kv_take, "Right", {1300, -500}, {1000, 625}, "kv_revolver");
    left.set_scale({-1, 1});  // mirrored, so that both muzzles point at the table
    Node& flashes = group(kv_take, "Flashes", {0, 0}, {10, 10});
    Node& flash_left = picture(flashes, "FlashLeft", {-700, -300}, {520, 520}, "kv_flash");
    Node& flash_right = picture(flashes, "FlashRight", {700, -300}, {520, 520}, "kv_flash");
    flash_left.set_active(false);
    flash_right.set_active(false);
    motion(kv_take).tracks = {
        {0, 0, 0.2f, {-2400, -500}, {-1300, -500}, 0, 0, 1, 1, -1},
        {0, 0.5f, 0.08f, {-1300, -500}, {-1360, -460}, 0, -14, 1, 1, -1},
        {0, 0.6f, 0.3f, {-1360, -460}, {-1300, -500}, -14, 0, 1, 1, -1},
        {1, 0, 0.2f, {2400, -500}, {1300, -500}, 0, 0, 1, 1},
        {1, 0.23f, 0.08f, {1300, -500}, {1360, -460}, 0, 14, 1, 1},
        {1, 0.33f, 0.3f, {1360, -460}, {1300, -500}, 14, 0, 1, 1},
    };
    // "kv" throw: a knife spins from the thrower's hand and sticks into the table at 0.55 s.
    Node& kv_throw = scene(all, "KnifeThrow");
    picture(kv_throw, "Knife", {0, -1400}, {720, 240}, "kv_knife");
    motion(kv_throw).tracks = {
        {0, 0, 0.1f, {0, -1500}, {0, -1400}, 90, 90, 1, 1},
        {0, 0.1f, 0.45f, {0, -1400}, kThrowTarget + Vec2{0, -180}, 90, 90 + 720 + 45, 1, 1},
    };
    shows.Kovboy = {&kv_take, &kv_throw};
    shows.TolkachRevolver = &flashes;
    // The right revolver fires first (child 1), the left one second (child 0).

    // "ay" take: a bat swings in twice and knocks the cards off the table.
    Node& ay_take = scene(all, "BatTake");
    Node& bat_arm = group(ay_take, "Arm", {900, -900}, {10, 10});
    picture(bat_arm, "Bat", {-520, 0}, {1100, 280}, "ay_bat");
    Node& hit = picture(ay_take, "Hit", {0, -250}, {700, 700}, "ay_hit");
    hit.set_active(false);
    motion(ay_take).tracks = {
        {0, 0, 0.3f, {1600, -1400}, {900, -900}, -70, -70, 1, 1},
        {0, 0.45f, 0.2f, {900, -900}, {900, -900}, -70, 25, 1, 1},
        {0, 0.85f, 0.2f, {900, -900}, {900, -900}, 25, -70, 1, 1},
        {0, 0.94f, 0.2f, {900, -900}, {900, -900}, -70, 25, 1, 1},
        {1, 0, 0.01f, {0, -250}, {0, -250}, 0, 0, 1, 1},
        {1, 0.65f, 0.2f, {0, -250}, {0, -250}, 0, 30, 0.5f, 1.2f},
        {1, 1.14f, 0.15f, {40, -200}, {40, -200}, 0, 30, 0.5f, 1.3f},
    };
    // "ay" throw: a cigarette flicked onto the table, trailing smoke.
    Node& ay_throw = scene(all, "CigaretteThrow");
    picture(ay_throw, "Cigarette", {0, -1200}, {760, 190}, "ay_cigarette");
    for (int i = 0; i < 3; ++i)
        picture(ay_throw, "Smoke" + std::to_string(i), {0, -1200}, {500, 500}, "ay_smoke");
    motion(ay_throw).tracks = {
        {0, 0, 0.3f, {0, -1700}, {0, -1200}, 20, 20, 1, 1},
        {0, 0.3f, 0.7f, {0, -1200}, kThrowTarget + Vec2{0, -250}, 20, 20 + 540, 1, 0.8f},
        {1, 0.3f, 1.6f, {-60, -1150}, {-260, 200}, 0, 40, 0.3f, 1.6f},
        {2, 0.6f, 1.6f, {60, -900}, {240, 500}, 0, -40, 0.3f, 1.8f},
        {3, 1.0f, 1.3f, {0, -400}, {-80, 900}, 0, 30, 0.3f, 2.0f},
    };
    shows.AYE = {&ay_take, &ay_throw};
    shows.Tolkach = &hit;
}

// ---- The skill panel and the invite panel ---------------------------------------------------------------

void SkillOpener::update(float)
{
    table::RoomPlay* r = room.get();
    Node* open = button.get();
    if (!r || !open)
        return;
    const auto& session = core::GameManager::of(engine());
    bool game = r->table.nachalo && !r->table.GameOver;
    bool shown = session.anim != "def" && !session.anim.empty() && game && !(panel && panel->active_self());
    if (open->active_self() != shown)
        open->set_active(shown);
    if (!shown)
        return;
    bool can = r->kolvoKin < 1 && r->table.timerXoda > 1 &&
               !table::ScrollSkillCarts::candidates(*r, r->Koloda52).empty();
    open->add_button().interactable = can;
}

Node& MoveLogPanel::add_line()
{
    const std::size_t i = lines.size();
    const float y = -kLineStep * (static_cast<float>(i) + 0.5f);
    Node& line = label(*content, "Line" + std::to_string(i), {0, y}, {content->size().x, kLineStep - 2}, "", 48,
                       platform::TextAlign::MiddleLeft);
    // Held to the content's top, which stays put while the content grows downwards.
    line.set_anchors({0.5f, 1});
    line.set_anchored_position({0, y});
    line.set_color({0.93f, 0.93f, 0.88f, 1});
    line.set_raycast_target(false);
    line.text()->wrap = false;  // rows_of has broken the entry into rows already
    lines.emplace_back(&line);
    return line;
}

std::vector<std::string> MoveLogPanel::rows_of(std::string_view entry)
{
    std::vector<std::string> rows;
    std::string_view rest = entry;
    const std::string_view indent = "   ";
    while (!rest.empty()) {
        const std::size_t room_left = kRowCharacters - (rows.empty() ? 0 : indent.size());
        std::string_view row = platform::utf8_prefix(rest, static_cast<int>(room_left));
        if (row.size() < rest.size()) {
            // At the last space that fits, so that no word is cut in two; a word longer than a
            // row is cut where the row ends.
            if (std::size_t space = row.rfind(' '); space != std::string_view::npos && space > 0)
                row = row.substr(0, space);
        }
        rows.push_back(rows.empty() ? std::string(row) : std::string(indent) + std::string(row));
        rest.remove_prefix(row.size());
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
    }
    if (rows.empty())
        rows.emplace_back();
    return rows;
}

void MoveLogPanel::update(float)
{
    if (!room || !content)
        return;
    std::vector<std::string> all;
    for (const std::string& entry : room->move_log.lines())
        for (std::string& row : rows_of(entry))
            all.push_back(std::move(row));
    while (lines.size() < std::max(kLines, all.size()))
        add_line();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (Node* line = lines[i].get())
            platform::view::set_text(line, i < all.size() ? all[i] : std::string());
    const float height = kLineStep * static_cast<float>(std::max(kLines, all.size()));
    if (content->size().y != height)
        content->set_size({content->size().x, height});
}

void make_table_panels(platform::Engine&, table::RoomPlay& room, Node& all)
{
    using platform::call_on;
    // ---- The skill panel, right of the table: a strip of cards in a scrolling view ----
    // Between the table's cards and the button column, under the places of the opponents at the
    // top and above the hand.
    Node& panel = image(all, kSkillPanel, {1050, 130}, {640, 1460}, "panel");
    // The title stops short of the close button in the corner.
    label(panel, "Title", {-60, 675}, {480, 110}, "Карта с анимацией", 42);
    Node& viewport = group(panel, "Viewport", {0, -50}, {560, 1320});
    Node& content = group(viewport, "Strip", {0, 280}, {560, 100});
    content.set_scale({0.75f, 0.75f});  // three cards show at once, large enough to tell; the rest scroll
    auto& strip = content.add_component<table::ScrollSkillCarts>();
    strip.Camera = &room.node();
    viewport.add_scroll_area().content = &content;
    panel.set_active(false);

    // Above the own avatar, left of the hand however wide it spreads.
    Node& open = button(all, kSkillOpenButton, {-2250, -880}, {560, 150}, "СУПЕРБРОСОК", "button_blue", 50);
    open.set_active(false);
    strip.ShowAfterThrow = &open;
    clicks(open).on_click.add([panel = platform::Ref<Node>(&panel), open = platform::Ref<Node>(&open),
                               strip = platform::Ref<table::ScrollSkillCarts>(&strip)] {
        if (!panel || !strip)
            return;
        panel->set_active(true);
        if (open)
            open->set_active(false);
        strip->rebuild_from_table();
    });
    Node& close = button(panel, "Close", {250, 675}, {110, 110}, "X", "button_red", 54);
    clicks(close).on_click.add([panel = platform::Ref<Node>(&panel)] {
        if (panel)
            panel->set_active(false);
    });
    auto& opener = all.add_component<SkillOpener>();
    opener.room = &room;
    opener.button = &open;
    opener.panel = &panel;

    // ---- The move log, left of the table's cards: above the stock and the trump, right of the
    // leftmost opponent's place with its fan and below the top ones; opened and closed by hand ----
    constexpr Vec2 kLogSize{700, 780};
    constexpr float kLogWidth = kLogSize.x - 30;
    Node& log = image(all, kMoveLogPanel, {-1090, 470}, kLogSize, "panel", {0.08f, 0.09f, 0.12f, 0.94f});
    const float title_y = kLogSize.y / 2 - 55;
    label(log, "Title", {-60, title_y}, {kLogWidth - 200, 100}, "Ходы", 56);
    auto& log_view = log.add_component<MoveLogPanel>();
    log_view.room = &room;
    const float view_height = MoveLogPanel::kLineStep * MoveLogPanel::kLines;
    const float view_top = title_y - 60;
    Node& log_viewport = group(log, "Viewport", {0, view_top - view_height / 2}, {kLogWidth, view_height});
    Node& log_lines = group(log_viewport, "Content", {0, view_height / 2}, {kLogWidth, view_height});
    log_lines.set_pivot({0.5f, 1});
    log_lines.set_local_position({0, view_height / 2, 0});
    log_viewport.add_scroll_area().content = &log_lines;
    log_view.content = &log_lines;
    Node& close_log = button(log, "Close", {kLogSize.x / 2 - 70, title_y}, {100, 100}, "X", "button_red", 50);
    clicks(close_log).on_click.add([log = platform::Ref<Node>(&log)] {
        if (log)
            log->set_active(false);
    });
    log.set_active(false);
    Node& open_log = button(all, kMoveLogOpenButton, {-1950, 900}, {380, 120}, "ХОДЫ", "button_blue", 50);
    clicks(open_log).on_click.add([log = platform::Ref<Node>(&log)] {
        if (!log)
            return;
        log->set_active(!log->active_self());
        // Over whatever the table laid after the panels were built.
        log->set_as_last_sibling();
    });

    // ---- The invite panel: its list on the first child of the first child of its first child ----
    Node& invites = image(all, kInvitePanel, {0, 100}, {1500, 2000}, "panel");
    Node& view = group(invites, "View", {0, -80}, {1300, 1600});
    Node& list_view = group(view, "Viewport", {0, 0}, {1300, 1600});
    list_view.set_pivot({0.5f, 1});
    list_view.set_local_position({0, 800, 0});
    Node& list_content = group(list_view, "Content", {0, 0}, {1300, 100});
    auto& list = list_content.add_component<table::ScrollFriendInvite>();
    list.Content = &list_content;
    list_view.add_scroll_area().content = &list_content;
    Node& entry = button(list_content, "Pref", {0, table::ScrollFriendInvite::kFirstY}, {1100, 170}, " ", "button", 56);
    entry.add_component<table::ForButton>();
    entry.set_active(false);
    list.Pref = &entry;
    label(invites, "Title", {0, 880}, {1200, 120}, "Пригласить друга", 64);
    Node& close_invites = button(invites, "Close", {650, 880}, {140, 140}, "X", "button_red", 60);
    clicks(close_invites).on_click.add(call_on(room, [](table::RoomPlay& r) { r.CloseInvite(); }));
    invites.set_active(false);
    room.ListFriendPanel = &invites;
    // Over the table's other panels.
    if (Node* about = room.PanelAbout.get())
        about->set_as_last_sibling();
}

} // namespace durak::scenes
