/*
 * Builds the table of sprites and turns one of its entries into pixels. The table is made on first
 * use and then stays unchanged, so the lookup can hand out pointers into it. Painting goes by an
 * entry's kind, and for several kinds it recovers the design or number from the entry's name, so
 * the name patterns used to build the table and those used to paint must change together. The card
 * shadow is painted apart from the table, and the card helpers at the end turn names, suits and
 * ranks into what gets drawn.
 */
#include "render/sprites.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string>
#include <unordered_map>

#include "core/cards.h"
#include "core/quick_phrases.h"
#include "render/painters.h"

namespace durak::render {

namespace {

// Deck cosmetics in the order of their back designs.
constexpr std::string_view kBacks[6] = {"def", "ay", "kv", "jk", "pk", "pr"};
constexpr int kAvatars = 20;
constexpr int kFrames = 8;
constexpr int kTables = 6;

std::vector<SpriteInfo> build_catalogue()
{
    std::vector<SpriteInfo> all;
    // The border comes last so that it can default to 0, although SpriteInfo stores it before the
    // kind.
    auto add = [&](std::string name, int w, int h, SpriteKind kind, int border = 0) {
        all.push_back(SpriteInfo{std::move(name), w, h, border, kind});
    };
    for (int position = 0; position < core::kCardsInFullDeck; ++position)
        add(core::card_name(core::Card{static_cast<std::uint8_t>(position)}), 250, 350, SpriteKind::CardFace);
    for (std::string_view back : kBacks)
        add(std::string(back), 250, 350, SpriteKind::CardBack);
    for (std::string_view back : kBacks)
        add("anim_" + std::string(back), 250, 350, SpriteKind::DeckCosmetic);
    // Numbers start at 1 and go before the word, "1avatarka" to "20avatarka"; number_after() takes
    // the same pattern apart when painting.
    for (int i = 1; i <= kAvatars; ++i)
        add(std::to_string(i) + "avatarka", 256, 256, SpriteKind::Avatar);
    for (int i = 1; i <= kFrames; ++i)
        add(std::to_string(i) + "ramka", 256, 256, SpriteKind::Frame);
    for (int i = 1; i <= kTables; ++i)
        add("stol" + std::to_string(i), 1024, 576, SpriteKind::Table);
    for (int i = 1; i <= kTables; ++i)
        add("ramkastol" + std::to_string(i), 1024, 576, SpriteKind::TableFrame);
    for (char suit : core::kSuitLetters)
        add(std::string("suit_") + suit, 128, 128, SpriteKind::Icon);
    for (const char* name : {"star_on", "star_off", "coin", "coin_premium", "lock_open", "lock_closed", "check",
                             "speed_off", "speed_on"})
        add(name, 128, 128, SpriteKind::Icon);
    for (std::string_view name : core::kEmojiSprites)
        add(std::string(name), 128, 128, SpriteKind::Icon);
    add("level_badge", 160, 160, SpriteKind::Icon);
    add("burst", 256, 256, SpriteKind::Icon);
    add("panel", 128, 128, SpriteKind::Ui, 40);
    add("panel_light", 128, 128, SpriteKind::Ui, 40);
    for (const char* name : {"button", "button_green", "button_blue", "button_red", "button_grey", "button_dark"})
        add(name, 192, 96, SpriteKind::Ui, 40);
    add("field", 128, 64, SpriteKind::Ui, 24);
    add("tab", 128, 64, SpriteKind::Ui, 24);
    add("tab_current", 128, 64, SpriteKind::Ui, 24);
    // Two borders of 11 leave a middle 2 pixels high in the 24-pixel picture, so a larger border
    // would soon leave nothing to stretch.
    add("bar", 64, 24, SpriteKind::Ui, 11);
    add("knob", 64, 64, SpriteKind::Ui);
    add("checkbox", 64, 64, SpriteKind::Ui);
    add("checkmark", 64, 64, SpriteKind::Ui);
    add("arrow_down", 32, 32, SpriteKind::Ui);
    for (const paint::SpecialSprite& special : paint::special_sprites())
        add(special.name, special.width, special.height, SpriteKind::Special);
    return all;
}

int number_after(std::string_view text, std::string_view prefix, std::string_view suffix)
{
    // The size test comes first: it keeps both substr() calls in range, stops prefix and suffix
    // from overlapping, and demands at least one character between them, so "avatarka" alone gives
    // -1.
    if (text.size() <= prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix ||
        text.substr(text.size() - suffix.size()) != suffix)
        return -1;
    std::string_view digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    int value = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole middle must be a number: "12avatarka" gives 12, while "1xavatarka" stops at the x
    // and gives -1, as does a number too large for int.
    return (ec == std::errc() && end == digits.data() + digits.size()) ? value : -1;
}

} // namespace

const std::vector<SpriteInfo>& sprite_catalogue()
{
    static const std::vector<SpriteInfo> catalogue = build_catalogue();
    return catalogue;
}

const SpriteInfo* find_sprite(std::string_view name)
{
    // Keys are views of the names inside the catalogue, and values point at its elements; both
    // hold only because that static vector is never changed after it is built. If a name occurs
    // twice, emplace() keeps the first.
    static const std::unordered_map<std::string_view, const SpriteInfo*> index = [] {
        std::unordered_map<std::string_view, const SpriteInfo*> map;
        for (const SpriteInfo& s : sprite_catalogue())
            map.emplace(s.name, &s);
        return map;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

int reduced_size(int full, int reduction)
{
    int r = std::clamp(reduction, 0, 3);
    // Each level halves by a shift that rounds down: 350 at level 3 gives 43, and 24 gives 3,
    // which is raised to 4. Levels outside 0..3 are clamped.
    return std::max(4, full >> r);
}

Pixmap paint_sprite(const SpriteInfo& sprite, int reduction, const Fonts* fonts)
{
    // The third argument is the full width at every level, so painters work in the same units
    // whatever the pixel size.
    Canvas canvas(reduced_size(sprite.width, reduction), reduced_size(sprite.height, reduction),
                  static_cast<float>(sprite.width));
    const std::string& name = sprite.name;
    switch (sprite.kind) {
    case SpriteKind::CardFace: {
        CardName card;
        if (parse_card_name(name, card))
            paint::card_face(canvas, card, fonts);
        break;
    }
    case SpriteKind::CardBack: {
        auto it = std::find(std::begin(kBacks), std::end(kBacks), name);
        paint::card_back(canvas, static_cast<int>(it - std::begin(kBacks)));
        break;
    }
    case SpriteKind::DeckCosmetic: {
        // Skips the five characters of "anim_", so "anim_jk" is looked up as "jk" and gives design
        // 3.
        auto it = std::find(std::begin(kBacks), std::end(kBacks), std::string_view(name).substr(5));
        paint::deck_cosmetic(canvas, static_cast<int>(it - std::begin(kBacks)));
        break;
    }
    case SpriteKind::Avatar: paint::avatar(canvas, number_after(name, "", "avatarka")); break;
    case SpriteKind::Frame: paint::frame(canvas, number_after(name, "", "ramka")); break;
    case SpriteKind::Table: paint::table(canvas, number_after(name, "stol", "")); break;
    case SpriteKind::TableFrame: paint::table_frame(canvas, number_after(name, "ramkastol", "")); break;
    case SpriteKind::Icon: paint::icon(canvas, name, fonts); break;
    case SpriteKind::Ui: paint::ui_piece(canvas, name); break;
    case SpriteKind::Special: paint::special(canvas, name); break;
    }
    return canvas.to_pixmap();
}

Pixmap paint_card_shadow(int width, bool soft, float blur_units)
{
    // The card is 250 × 350; the shadow's picture adds a margin of 25 on every side for the blur.
    width = std::max(8, width);
    // The width includes both margins: 250 + 2 × 25 = 300 by 350 + 2 × 25 = 400 units, so a card
    // 250 pixels wide needs a width of 300.
    int height = width * 400 / 300;
    Canvas canvas(width, height, 300);
    canvas.fill({0, 0, 300, 400}, [](Vec2 p) { return paint::card_outline(p - Vec2{25, 25}); }, Color{0, 0, 0, 1});
    // Converts units to pixels, with at least 1: a blur of 6 units at width 150 gives 3 pixels.
    if (soft)
        canvas.blur(blur_units > 0 ? std::max(1, static_cast<int>(std::lround(blur_units * static_cast<float>(width) / 300)))
                                   : std::max(1, width / 40));
    return canvas.to_pixmap();
}

// ---- Cards -----------------------------------------------------------------------------------------

bool parse_card_name(std::string_view name, CardName& out)
{
    // On failure the caller's card is left as it was.
    auto card = core::parse_card_name(name);
    if (!card)
        return false;
    out = {core::card_rank(*card), core::suit_letter(core::card_suit(*card))};
    return true;
}

bool is_red_suit(char suit) { return suit == 'h' || suit == 'b'; }

std::string_view suit_sign(char suit)
{
    switch (suit) {
    case 'p': return "\u2660";
    case 'h': return "\u2665";
    case 'b': return "\u2666";
    case 'k': return "\u2663";
    default: return {};
    }
}

std::string_view rank_label(int rank)
{
    static constexpr std::string_view labels[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    // Rank 2 sits at index 0, so 11 reads index 9, "J"; ranks outside 2..14 give an empty label.
    return (rank >= 2 && rank <= 14) ? labels[rank - 2] : std::string_view{};
}

} // namespace durak::render
