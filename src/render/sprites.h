#pragma once
// The game's pictures, painted by code: every sprite name a scene may put into an Image, its size
// and how it is drawn. docs/sprites.md lists the same names in one table.
//
// Names follow the game's own keys where it has them: card faces are card names ("2p" .. "14k"),
// card backs are deck cosmetics ("def", "ay", …), avatars are identifier + "avatarka", frames
// identifier + "ramka", table designs "stol" + identifier and their rails "ramkastol" + identifier.

#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"

namespace durak::render {

class Fonts;

enum class SpriteKind : std::uint8_t {
    CardFace,     // gets the card shadow when shadows are on
    CardBack,     // likewise
    DeckCosmetic, // "anim_" + a deck cosmetic: the inventory's and the shop's entries
    Avatar,
    Frame,
    Table,
    TableFrame,
    Icon,
    Ui,           // panels and buttons: drawn in nine slices when border > 0
    Special,      // the figures of the special throws and takes
};

struct SpriteInfo {
    std::string name;
    int width = 0;             // at full texture resolution
    int height = 0;
    int border = 0;            // nine-slice border in full-resolution pixels; 0 stretches the whole picture
    SpriteKind kind = SpriteKind::Icon;
};

// ---- The catalogue ---------------------------------------------------------------------------------

const std::vector<SpriteInfo>& sprite_catalogue();           // every sprite, in the order of docs/sprites.md
const SpriteInfo* find_sprite(std::string_view name);         // nullptr for a name not in the catalogue

// ---- Painting --------------------------------------------------------------------------------------

// Texture levels 0..3 paint at full, half, quarter and eighth size (never below 4 pixels).
int reduced_size(int full, int reduction);

// The sprite at its texture level. Card indices and other lettering need fonts; without them the
// picture is painted without its letters.
Pixmap paint_sprite(const SpriteInfo& sprite, int reduction, const Fonts* fonts);

// The soft (or, with soft false, hard-edged) shadow drawn under cards: a dark card silhouette with
// a transparent margin of one tenth of the card's width on every side; size is its width in pixels.
// blur_units, when above 0, is the soft shadow's blur radius in the card's design units (a card is
// 250 wide); 0 keeps the usual radius of a fortieth of the picture.
Pixmap paint_card_shadow(int width, bool soft, float blur_units = 0);

// ---- Cards -----------------------------------------------------------------------------------------

// A card name: rank 2..14 in decimal, then its suit letter. The letters are those of the game:
// "p" пики ♠, "h" черви ♥, "b" бубны ♦, "k" крести ♣ (the order of the suit icons, and of the
// 13-card blocks of the deck).
struct CardName {
    int rank = 0;
    char suit = 0;
};
bool parse_card_name(std::string_view name, CardName& out);
bool is_red_suit(char suit);
std::string_view suit_sign(char suit);                        // "♠", "♥", "♦", "♣"; empty for another letter
std::string_view rank_label(int rank);                       // "2" .. "10", "J", "Q", "K", "A"

} // namespace durak::render
