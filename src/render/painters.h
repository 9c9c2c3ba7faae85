#pragma once
// The painters behind paint_sprite, one per family of pictures. Each paints into a canvas whose
// design size is the sprite's full-resolution size (the canvas itself may be smaller).

#include <string_view>
#include <vector>

#include "render/canvas.h"
#include "render/sprites.h"

namespace durak::render::paint {

// ---- Cards (design 250 × 350) ----------------------------------------------------------------------
void card_face(Canvas& canvas, CardName card, const Fonts* fonts);
void card_back(Canvas& canvas, int design);                  // 0..5: "def", "ay", "kv", "jk", "pk", "pr"
// A deck cosmetic's catalogue entry: the set's card back with the medallion of its animations.
void deck_cosmetic(Canvas& canvas, int design);             // 0..5, as card_back
// A suit sign `height` design units high centred on `centre`; turned upside down when flipped.
void suit(Canvas& canvas, char suit, Vec2 centre, float height, Color color, bool flipped = false);
Color suit_color(char suit);

// ---- People (design 256 × 256) ---------------------------------------------------------------------
void avatar(Canvas& canvas, int id);                         // 1..20
void frame(Canvas& canvas, int id);                          // 1..8

// ---- The table (design 1024 × 576) -----------------------------------------------------------------
void table(Canvas& canvas, int id);                          // 1..6
void table_frame(Canvas& canvas, int id);                    // 1..6

// ---- Icons and user-interface pieces ----------------------------------------------------------------
// Returns false for a name it does not paint.
bool icon(Canvas& canvas, std::string_view name, const Fonts* fonts);
bool ui_piece(Canvas& canvas, std::string_view name);

// ---- The special throws' figures (src/render/paint_special.cpp) -----------------------------------
struct SpecialSprite {
    const char* name;
    int width, height;
};
const std::vector<SpecialSprite>& special_sprites();         // in the order of docs/sprites.md
bool special(Canvas& canvas, std::string_view name);         // false for a name it does not paint

// A jagged line through `count` points, `half_width` thick: lightning and sparks.
float zigzag(Vec2 p, const Vec2* points, int count, float half_width);

// The rounded card outline every card picture shares (negative inside).
float card_outline(Vec2 p);

} // namespace durak::render::paint
