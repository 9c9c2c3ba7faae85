// durak-render-demo: a test scene for the window, with something of everything the renderer draws:
// the felt and its rail, a fan of eight cards, cards on the table (covered ones turned a little),
// a card in flight, the stock with the trump under it, the opponents with their avatars, frames
// and card backs, the header with level badge, stars and coins, buttons (one unavailable), a
// slider, a toggle, a drop-down, a text input and a scroll list that clips its rows.
//
//   durak-render-demo                          opens a window
//   durak-render-demo --screenshot FILE.png    draws one frame offscreen and saves it
//       [--open-dropdown] [--type TEXT]        ... with the list open / text typed into the input
//       [--quality 0..5]                       ... at a quality level (texture level, shadows, ...)
//   durak-render-demo --frames N [--screenshot FILE.png]
//                                              opens a window for N frames (and saves the last)
//   durak-render-demo --sprites FILE.png       every sprite of the catalogue on one sheet

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/widgets.h"
#include "render/fonts.h"
#include "render/png.h"
#include "render/sprites.h"
#include "render/window.h"

using namespace durak;
using platform::Color;
using platform::Engine;
using platform::Node;
using platform::TextAlign;
using platform::Vec2;

namespace {

// ---- Small builders ----------------------------------------------------------------------------------

Node& box(Engine& engine, Node& parent, const char* name, Vec2 at, Vec2 size, float degrees = 0)
{
    // The builders return the new node so that callers can hang children under it or override its
    // anchors and pivot afterwards.
    Node& n = engine.create_node(name, &parent);
    n.set_anchored_position(at);
    n.set_size(size);
    n.set_rotation(degrees);
    return n;
}

// Adds an image and a tint to box(). The default white suits sprites that bring their own colours;
// rectangles and tinted icons pass a colour instead.
Node& picture(Engine& engine, Node& parent, const char* name, const std::string& sprite, Vec2 at, Vec2 size,
              float degrees = 0, Color color = {1, 1, 1, 1})
{
    Node& n = box(engine, parent, name, at, size, degrees);
    n.add_image().sprite = sprite;
    n.set_color(color);
    return n;
}

Node& label(Engine& engine, Node& parent, const char* name, const std::string& text, Vec2 at, Vec2 size, float font,
            TextAlign align = TextAlign::MiddleCenter, bool bold = false, Color color = {1, 1, 1, 1})
{
    // The font size is separate from the box size: the box decides where the alignment puts the
    // text, so a left-aligned label starts at the left side of its box.
    Node& n = box(engine, parent, name, at, size);
    platform::Text& t = n.add_text();
    t.text = text;
    t.font_size = font;
    t.align = align;
    t.bold = bold;
    n.set_color(color);
    return n;
}

Node& button(Engine& engine, Node& parent, const char* name, const std::string& sprite, const std::string& caption,
             Vec2 at, Vec2 size, bool available = true)
{
    // The picture carries the button component, and the caption is a child of it, so moving the
    // button takes its text along.
    Node& n = picture(engine, parent, name, sprite, at, size);
    n.add_button().interactable = available;
    // The handler keeps a reference to the engine, which therefore has to outlive the node. It is
    // attached to unavailable buttons too; interactable is what marks them.
    n.button()->on_click.add([&engine] { engine.audio().play("click", 1); });
    // The caption's font follows the button's height: 74 units give a font size of about 31, and
    // the 50-unit buttons in the friends list give 21.
    Node& text = label(engine, n, "Text", caption, {0, 3}, size, size.y * 0.42f, TextAlign::MiddleCenter, true);
    // Anchoring to opposite corners with no extra size ties the caption to the button's own
    // rectangle and replaces the size passed to label().
    text.set_anchors({0, 0}, {1, 1});
    text.set_size_delta({0, 0});
    return n;
}

// A component that keeps a node moving, so the window shows the frame step at work.
class Sway final : public platform::ComponentOf<Sway> {
public:
    Sway(float degrees, float speed) : m_degrees(degrees), m_speed(speed) {}
    // The resting angle is read once, before the first change. Reading it in update() would add
    // each swing to the one before, and the node would drift away.
    void start() override { m_base = node().rotation(); }
    void update(float) override
    {
        // The angle is computed from the engine's time rather than accumulated, so uneven frames
        // cause no error. The flying card, resting at -28 with an amplitude of 6, moves between
        // -34 and -22.
        node().set_rotation(m_base + m_degrees * std::sin(static_cast<float>(engine().time()) * m_speed));
    }

private:
    float m_degrees, m_speed, m_base = 0;
};

void avatar_with_frame(Engine& engine, Node& parent, Vec2 at, float size, int avatar, int frame)
{
    // Sprite names are built from the numbers, so 7 becomes "7avatarka". The frame is a child
    // centred on the picture and 8 percent larger, 86.4 units around an avatar of 80, so its ring
    // surrounds the face.
    Node& a = picture(engine, parent, "Avatar", std::to_string(avatar) + "avatarka", at, {size, size});
    picture(engine, a, "Ramka", std::to_string(frame) + "ramka", {0, 0}, {size * 1.08f, size * 1.08f});
}

// ---- The scene -------------------------------------------------------------------------------------

void build_scene(Engine& engine)
{
    // Half of the canvas height below: the view is 1080 units high, which makes one unit one pixel
    // in the 1920 by 1080 offscreen picture. Positions count from the middle, with y upwards.
    engine.camera().half_height = 540;
    engine.camera().center = {0, 0};
    Node& canvas = engine.create_node("Canvas");
    canvas.set_size({1920, 1080});

    // The zero size is a placeholder; the anchors and the zero size delta that follow stretch the
    // felt over the whole canvas. The rail is handled the same way.
    Node& felt = picture(engine, canvas, "StolImg", "stol1", {0, 0}, {0, 0});
    felt.set_anchors({0, 0}, {1, 1});
    felt.set_size_delta({0, 0});
    Node& rail = picture(engine, canvas, "Ramka", "ramkastol1", {0, 0}, {0, 0});
    rail.set_anchors({0, 0}, {1, 1});
    rail.set_size_delta({0, 0});

    // Header: the player, level, stars and money.
    Node& header = picture(engine, canvas, "Header", "panel", {0, 478}, {1840, 104});
    avatar_with_frame(engine, header, {-860, 0}, 80, 7, 6);
    label(engine, header, "NameText", "Иван Дураков", {-600, 18}, {380, 40}, 32, TextAlign::MiddleLeft, true);
    Node& bar_back = picture(engine, header, "Progress", "", {-620, -22}, {340, 16}, 0, {0.1f, 0.12f, 0.2f, 1});
    Node& bar = picture(engine, bar_back, "Fill", "", {0, 0}, {340, 16}, 0, {0.98f, 0.75f, 0.2f, 1});
    // Has to agree with the text beside it by hand: 620 of 1000 is 0.62.
    bar.image()->fill_amount = 0.62f;
    label(engine, bar_back, "Points", "620/1000", {0, 0}, {340, 16}, 14, TextAlign::MiddleCenter, true, {0.1f, 0.1f, 0.1f, 1});
    Node& badge = picture(engine, header, "Lvl", "level_badge", {-340, 0}, {88, 88});
    label(engine, badge, "Level", "12", {0, 2}, {88, 88}, 36, TextAlign::MiddleCenter, true);
    picture(engine, header, "Star1", "star_on", {-120, -2}, {64, 64}, -8);
    picture(engine, header, "Star0", "star_on", {-40, 8}, {80, 80});
    picture(engine, header, "Star2", "star_off", {40, -2}, {64, 64}, 8);
    picture(engine, header, "Coin", "coin", {260, 0}, {60, 60});
    label(engine, header, "Val", "12.5K", {360, 0}, {120, 50}, 34, TextAlign::MiddleLeft, true, {1.0f, 0.88f, 0.45f, 1});
    picture(engine, header, "DonCoin", "coin_premium", {520, 0}, {60, 60});
    label(engine, header, "DonVal", "25", {610, 0}, {100, 50}, 34, TextAlign::MiddleLeft, true, {0.6f, 0.88f, 1, 1});
    picture(engine, header, "Zamok", "lock_closed", {760, 0}, {56, 56});
    picture(engine, header, "ZamokOpen", "lock_open", {840, 0}, {56, 56}, 0, {0.45f, 0.95f, 0.5f, 1});

    // Opponents: avatar, frame, name, and a fan of backs.
    struct Opponent {
        Vec2 at;
        int avatar, frame, cards;
        const char* back;
        const char* name;
        const char* status;
    };
    const Opponent opponents[3] = {{{-560, 250}, 3, 2, 6, "ay", "Ольга", ""},
                                   {{0, 300}, 14, 5, 4, "kv", "Пётр", "БЕРУ"},
                                   {{560, 250}, 19, 8, 5, "pk", "Маша", "БИТО"}};
    for (const Opponent& o : opponents) {
        Node& place = box(engine, canvas, "Place", o.at, {160, 160});
        // A holder without size, so its origin serves as the common point around which the backs
        // are turned.
        Node& fan = box(engine, place, "Fan", {0, 20}, {0, 0});
        // Whole degrees between neighbouring cards, so a larger hand is packed tighter: 6 cards
        // give 9, 5 give 11 and 4 give 13. The number of cards must not be zero.
        int step = 55 / o.cards;
        for (int i = 0; i < o.cards; ++i) {
            // The two 20s cancel out, which leaves a fan centred on zero: 6 cards with a step of 9
            // run from -22.5 to 22.5.
            float degrees = static_cast<float>(-20 + i * step) - static_cast<float>((o.cards - 1) * step) / 2 + 20;
            Node& back = picture(engine, fan, "Rybaxa", o.back, {0, 0}, {70, 98}, -degrees);
            // Turning about a point close to the lower edge spreads the tops of the cards and
            // keeps their bottoms together.
            back.set_pivot({0.5f, 0.1f});
        }
        avatar_with_frame(engine, place, {0, -20}, 110, o.avatar, o.frame);
        Node& name = picture(engine, place, "NamePlate", "panel", {0, -100}, {150, 38});
        label(engine, name, "Name", o.name, {0, 0}, {150, 38}, 22, TextAlign::MiddleCenter, true);
        // An empty status creates no label. The texts are compared by content, because equal
        // string literals need not share an address.
        if (*o.status)
            label(engine, place, "Status", o.status, {120, -20}, {120, 40}, 30, TextAlign::MiddleLeft, true,
                  std::strcmp(o.status, "БЕРУ") == 0 ? Color{1, 0.45f, 0.4f, 1} : Color{0.55f, 1, 0.6f, 1});
    }

    // The stock with the trump under it, the trump's suit, and the discarded cards.
    Node& stock = box(engine, canvas, "OurKoloda", {-770, 120}, {0, 0});
    // Created before the backs, so that they cover it. Turned by 90 degrees, the card is 196 wide
    // around x = 70 and reaches to 168, while the stock ends at 70: about half of it stays
    // visible.
    picture(engine, stock, "Kozur", "14h", {70, 0}, {140, 196}, 90);
    // Each further back is shifted 3 units to the left and up, which gives the pile its thickness;
    // the count below is centred on the last one, at x = -6.
    for (int i = 0; i < 3; ++i)
        picture(engine, stock, "Rybaxa", "def", {static_cast<float>(-i * 3), static_cast<float>(i * 3)}, {140, 196});
    label(engine, stock, "KolvoCart", "12", {-6, -140}, {120, 50}, 40, TextAlign::MiddleCenter, true);
    picture(engine, canvas, "GameMast", "suit_h", {-800, 290}, {64, 64});
    Node& discard = box(engine, canvas, "BITOSTOL", {770, 120}, {0, 0});
    // The angles look random but are the same in each run, so screenshots can be compared: i * 23
    // % 40 - 18 gives -18, 5, -12 and 11.
    for (int i = 0; i < 4; ++i)
        picture(engine, discard, "Bito", "def", {static_cast<float>(i * 6 - 9), static_cast<float>(i * 4)}, {140, 196},
                static_cast<float>(i * 23 % 40 - 18));

    // The table: three attacks, two of them covered.
    Node& stol = box(engine, canvas, "STOL", {-40, 40}, {0, 0});
    const char* attacks[3] = {"7k", "9h", "12p"};
    const char* covers[3] = {"10k", "13h", nullptr};
    for (int i = 0; i < 3; ++i) {
        // The cards stand 210 units apart, at -210, 0 and 210, and each node is named after its
        // sprite.
        Node& card = picture(engine, stol, attacks[i], attacks[i], {static_cast<float>(i * 210 - 210), 0}, {150, 210});
        // A null cover means an attack still open. The covering card is a child of the attack, so
        // the pair moves as one; the tilts are -14 and -8 degrees.
        if (covers[i])
            picture(engine, card, covers[i], covers[i], {26, -30}, {150, 210}, -14 + static_cast<float>(i) * 6);
    }
    // A card in flight, turned.
    Node& flying = picture(engine, canvas, "KartaNaStol", "11b", {420, -40}, {150, 210}, -28);
    flying.add_component<Sway>(6.0f, 2.0f);

    // The hand: eight cards in a fan.
    const char* hand[8] = {"6p", "8h", "10b", "11k", "12h", "13b", "14p", "2k"};
    // This point lies below the visible area, which ends at -540. The cards still show, because
    // their pivot sits under them and lifts them by more than their own height.
    Node& hand_area = box(engine, canvas, "MineStol", {0, -690}, {0, 0});
    for (int i = 0; i < 8; ++i) {
        // Distance from the middle of the hand, from -3.5 to 3.5. It drives the sideways position,
        // the tilt of up to 19.25 degrees and the drop at the ends.
        float k = static_cast<float>(i) - 3.5f;
        Node& card = picture(engine, hand_area, hand[i], hand[i], {k * 92, 0}, {170, 238}, -k * 5.5f);
        card.set_pivot({0.5f, -0.55f});
        // Replaces the position given to picture(). The square lowers the outer cards into an arc:
        // 39.2 units at the ends against 0.8 for the two in the middle.
        card.set_anchored_position({k * 92, -k * k * 3.2f});
    }

    // The move buttons, one unavailable.
    button(engine, canvas, "ButBit", "button", "БИТО", {-250, -250}, {210, 74});
    button(engine, canvas, "Take", "button_red", "БЕРУ", {0, -250}, {210, 74});
    button(engine, canvas, "ReadyBut", "button_green", "ГОТОВ", {250, -250}, {210, 74}, false);

    // Settings: slider, toggle, drop-down, text input.
    Node& settings = picture(engine, canvas, "Settings", "panel", {-722, -318}, {440, 420});
    label(engine, settings, "Title", "Настройки", {0, 168}, {400, 50}, 34, TextAlign::MiddleCenter, true);
    label(engine, settings, "VolumeText", "Громкость", {-100, 112}, {200, 40}, 24, TextAlign::MiddleLeft);
    Node& slider = box(engine, settings, "Volume", {20, 72}, {360, 44});
    // The starting values of the slider, the toggle and the drop-down are set without
    // notification, so building the scene plays none of their sounds.
    slider.add_slider().set_value_without_notify(0.7f);
    slider.slider()->on_value_changed.add([&engine](float) { engine.audio().play("Timer", 0.6f); });
    Node& toggle = box(engine, settings, "fullscreenToggle", {-150, 18}, {40, 40});
    toggle.add_toggle().set_is_on_without_notify(true);
    toggle.toggle()->on_value_changed.add([&engine](bool) { engine.audio().play("coin", 0.8f); });
    toggle.set_raycast_target(true);
    label(engine, settings, "FullText", "Полный экран", {40, 18}, {300, 40}, 24, TextAlign::MiddleLeft);
    Node& dropdown = box(engine, settings, "resolutions", {0, -44}, {360, 52});
    dropdown.add_dropdown().options = {"1280 x 720", "1366 x 768", "1600 x 900", "1920 x 1080", "2560 x 1440"};
    // An index into the options assigned just above, so the list has to be filled first; 3 selects
    // "1920 x 1080".
    dropdown.dropdown()->set_value_without_notify(3);
    dropdown.dropdown()->on_value_changed.add([&engine](int) { engine.audio().play("flick", 1); });
    // main() finds this input, the drop-down "resolutions" and the "Viewport" below by name, and
    // skips the simulated input when a name is not found. Renaming one of them here has to be
    // matched there.
    Node& input = box(engine, settings, "nameInp", {0, -110}, {360, 52});
    input.add_text_input().placeholder = "Введите имя";
    input.text_input()->character_limit = 16;
    // main() types into the first input alone; this second one stays empty and shows the
    // placeholder.
    Node& empty = box(engine, settings, "nameInp2", {0, -172}, {360, 52});
    empty.add_text_input().placeholder = "Введите имя";

    // Friends: a scroll list whose rows are clipped by its viewport.
    Node& friends = picture(engine, canvas, "Firiends", "panel", {722, -318}, {440, 420});
    label(engine, friends, "Title", "Друзья", {0, 168}, {400, 50}, 34, TextAlign::MiddleCenter, true);
    Node& view = picture(engine, friends, "Viewport", "", {0, -30}, {400, 330}, 0, {0, 0, 0, 0.25f});
    Node& content = box(engine, view, "Content", {0, 0}, {0, 0});
    // Anchors and pivot at the upper edge make the list hang from the top of the viewport, as wide
    // as the view, so the first row is the one seen before scrolling.
    content.set_anchors({0, 1}, {1, 1});
    content.set_pivot({0.5f, 1});
    // Eight rows of 84 units make 672, against a viewport of 330, so there is something to scroll.
    // The 8 has to follow the number of names and the loop below.
    content.set_size_delta({0, 8 * 84.0f});
    const char* names[8] = {"Алёна", "Борис", "Вика", "Глеб", "Даша", "Егор", "Женя", "Зоя"};
    for (int i = 0; i < 8; ++i) {
        // Positions are row centres, measured down from the top of the content: -42, -126 and so
        // on. At 78 units high, the rows leave a gap of 6 between them.
        Node& row = box(engine, content, "Friend", {0, -42 - 84.0f * static_cast<float>(i)}, {390, 78});
        row.set_anchors({0.5f, 1});
        picture(engine, row, "RowBack", "", {0, 0}, {390, 76}, 0, {1, 1, 1, i % 2 ? 0.06f : 0.12f});
        // Gives each row a different pair of pictures: avatars 2, 4 and so on up to 16, with
        // frames 1 to 8.
        avatar_with_frame(engine, row, {-155, 0}, 62, i * 2 + 2, i % 8 + 1);
        label(engine, row, "Name", names[i], {-20, 10}, {180, 34}, 26, TextAlign::MiddleLeft, true);
        label(engine, row, "Level", "Уровень " + std::to_string(3 + i * 4), {-20, -18}, {180, 26}, 18, TextAlign::MiddleLeft,
              false, {0.75f, 0.8f, 0.95f, 1});
        // The third row shows the unavailable state of the button inside the list.
        button(engine, row, "Invite", "button_blue", "Позвать", {125, 0}, {120, 50}, i != 2);
    }
    view.add_scroll_area().content = platform::Ref<Node>(&content);
}

// A point of a node in viewport pixels, for the taps the demo makes itself.
Vec2 screen_of(Engine& engine, const Node& node) { return engine.camera().world_to_screen(node.world_position().xy()); }

int save_sprite_sheet(const char* path)
{
    // A failure to open the fonts is not fatal: the sprites are then painted with a null pointer,
    // for which the canvas leaves the text out.
    auto fonts = render::Fonts::open();
    std::vector<render::Pixmap> pictures;
    for (const render::SpriteInfo& s : render::sprite_catalogue())
        pictures.push_back(render::paint_sprite(s, s.width > 300 ? 2 : 1, fonts ? fonts->get() : nullptr));
    const int cols = 12, cell = 140;
    // Rounds up, so a partly filled last row still gets its space: 25 pictures need (25 + 11) / 12
    // = 3 rows.
    int rows = (static_cast<int>(pictures.size()) + cols - 1) / cols;
    render::Pixmap sheet;
    sheet.width = cols * cell;
    sheet.height = rows * cell;
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * sheet.width + x) * 4;
            // A checkerboard of 10-pixel squares in two dark greys makes the transparent parts of
            // the sprites visible.
            std::uint8_t v = ((x / 10 + y / 10) % 2) ? 70 : 55;
            sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = v;
            sheet.rgba[i + 3] = 255;
        }
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const render::Pixmap& p = pictures[k];
        // Shrink to the cell by whole steps of sampling.
        int step = std::max({1, (p.width + cell - 9) / (cell - 8), (p.height + cell - 9) / (cell - 8)});
        int w = p.width / step, h = p.height / step;
        // Column and row come from the running number; half of the space left over in the cell
        // centres the picture.
        int ox = static_cast<int>(k % cols) * cell + (cell - w) / 2, oy = static_cast<int>(k / cols) * cell + (cell - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Takes one pixel out of each step instead of averaging, which is enough for an
                // overview sheet.
                platform::Color c = p.pixel(x * step, y * step);
                std::size_t d = (static_cast<std::size_t>(oy + y) * sheet.width + ox + x) * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    float src = ch == 0 ? c.r : ch == 1 ? c.g : c.b;
                    // pixel() returns straight alpha, so the colour is weighted here. The
                    // checkerboard below is opaque, so the alpha byte can stay at 255.
                    sheet.rgba[d + ch] = static_cast<std::uint8_t>(src * 255 * c.a + sheet.rgba[d + ch] * (1 - c.a));
                }
            }
    }
    auto saved = render::save_png(path, sheet);
    // main() returns this value as the exit status, so scripts can tell a failed save from a
    // finished sheet.
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error().c_str());
        return 1;
    }
    std::printf("%zu sprites saved to %s\n", pictures.size(), path);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* screenshot = nullptr;
    const char* typed = "Дурак";
    bool open_dropdown = false;
    // 0 means that no frame count was given. atoi() turns text that is not a number into 0 too, so
    // such a value acts as if the option were absent.
    int frames = 0;
    // -1 leaves the engine's own quality level alone, since 0 is a valid level.
    int quality = -1;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value matches only if another argument follows. As the last word
        // it falls through to the usage text and exit status 2. --sprites returns at once, so
        // arguments after it are not read and no window is opened.
        if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = argv[++i];
        else if (!std::strcmp(argv[i], "--sprites") && i + 1 < argc)
            return save_sprite_sheet(argv[++i]);
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--quality") && i + 1 < argc)
            quality = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--open-dropdown"))
            open_dropdown = true;
        else if (!std::strcmp(argv[i], "--type") && i + 1 < argc)
            typed = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--quality 0-5] [--screenshot FILE.png [--open-dropdown] [--type TEXT]]"
                         " [--sprites FILE.png]\n",
                         argv[0]);
            return 2;
        }
    }

    // Declared before the window, so the engine is destroyed after it.
    Engine engine;
    render::Window window;
    render::WindowOptions options;
    options.title = "Дурак — демонстрация";
    // A screenshot together with a frame count still uses a real window; offscreen drawing is for
    // a single picture without --frames.
    options.offscreen = screenshot != nullptr && frames <= 0;
    options.width = options.offscreen ? 1920 : 1280;
    options.height = options.offscreen ? 1080 : 720;
    if (auto opened = window.open(engine, options); !opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    if (quality >= 0)
        engine.graphics().set_quality_level(quality, true);
    build_scene(engine);
    // One fixed step before the simulated input and one after it. In the offscreen case these are
    // the only steps, so the picture does not depend on how fast the machine is.
    engine.step(1.0 / 60);

    // Type into the input as a player would: tap it, type, and leave the caret blinking.
    platform::Widgets& widgets = platform::Widgets::of(engine);
    if (Node* input = engine.find("nameInp")) {
        // Press and release at the same point with the same pointer number form a tap. It has to
        // come before type_text(), which names no input itself.
        Vec2 at = screen_of(engine, *input);
        widgets.pointer_down(engine, -1, at);
        widgets.pointer_up(engine, -1, at);
        widgets.type_text(typed);
    }
    // Scroll the friends a little, so the list shows a row cut by its viewport.
    if (Node* view = engine.find("Viewport")) {
        widgets.update(engine);
        widgets.wheel(engine, screen_of(engine, *view), -0.6f);
    }
    if (open_dropdown)
        if (Node* dropdown = engine.find("resolutions")) {
            // The tap goes through the same widget calls as the one on the input, so the list
            // opens by way of its normal handling.
            Vec2 at = screen_of(engine, *dropdown);
            widgets.pointer_down(engine, -1, at);
            widgets.pointer_up(engine, -1, at);
        }
    engine.step(1.0 / 60);

    if (frames > 0) {
        for (int i = 0; i < frames; ++i) {
            // The request is made before the last frame runs, so that this frame can be saved. If
            // run_frame() returns false earlier, the loop ends and no picture has been requested.
            if (screenshot && i == frames - 1)
                window.request_screenshot(screenshot);
            if (!window.run_frame(engine))
                break;
        }
        return 0;
    }
    if (screenshot) {
        // Reached without a frame count, so nothing has been drawn yet; the picture has to be
        // drawn before it can be saved.
        window.draw(engine);
        auto saved = window.save_screenshot(screenshot);
        if (!saved) {
            std::fprintf(stderr, "%s\n", saved.error().c_str());
            return 1;
        }
        // Read after the draw above, so the printed counts let two runs of the same scene be
        // compared.
        const auto& stats = window.renderer().stats();
        std::printf("saved %s: %d nodes, %d quads, %d sprites painted, %d texts rendered\n", screenshot, stats.nodes,
                    stats.quads, stats.sprites_painted, stats.texts_rendered);
        return 0;
    }
    // With neither a frame count nor a screenshot, the window keeps control until run() returns.
    window.run(engine);
    return 0;
}
