#include "scenes/startup_scene.h"

#include "scenes/scene_widgets.h"
#include "startup/AchivmentsManager.h"
#include "startup/ClientLoad.h"
#include "startup/Savee.h"
#include "platform/handlers.h"

namespace durak::scenes {

using platform::Color;
using platform::Node;
using platform::call_on;
using startup::ClientLoad;

namespace {

constexpr Color kFelt{0.05f, 0.27f, 0.13f, 1};
constexpr Color kGold{0.95f, 0.75f, 0.2f, 1};
constexpr Color kDim{0.7f, 0.7f, 0.7f, 1};
constexpr Color kWarning{1, 0.45f, 0.35f, 1};
constexpr Color kTile{0.02f, 0.15f, 0.07f, 1};
constexpr Color kRimColour{0.72f, 0.56f, 0.2f, 1};
constexpr Color kShade{0, 0, 0, 0.8f};

// The lock stands on a square tile that fills with gold from below while the start-up runs. The
// controller raises the fill's vertical position from kFillStart through its stage marks, the
// last at kFillEnd; the fill's pivot is its top edge, so that position is the level of the gold,
// and the tile spans exactly from the start to the last mark: empty at first, full at the end.
constexpr float kFillStart = -240;
constexpr float kFillEnd = 105;
constexpr float kTileSide = kFillEnd - kFillStart;
constexpr platform::Vec2 kTileAt{0, (kFillStart + kFillEnd) / 2};

// The persistent objects come with the first load of this scene and stay for the run.
Node& persistent(platform::Engine& engine, std::string_view name, bool& made)
{
    made = false;
    if (Node* existing = engine.find(name))
        return *existing;
    made = true;
    return engine.create_node(name);
}

} // namespace

void build_startup_scene(platform::Engine& engine)
{
    bool made = false;
    Node& save = persistent(engine, "Save", made);
    if (made)
        save.add_component<startup::Savee>();

    Node& canvas = make_canvas(engine);
    image(canvas, "Background", {0, 0}, kReferenceResolution, "", kFelt);

    // The tile, the fill, then two strips of the background's colour that hide the fill outside
    // the tile, then the lock over them.
    image(canvas, "Tile", kTileAt, {kTileSide, kTileSide}, "", kTile).set_raycast_target(false);
    Node& fill = image(canvas, "Fiil", {0, kFillStart}, {kTileSide, kTileSide + 20}, "", kGold);
    fill.set_pivot({0.5f, 1});
    fill.set_local_position({0, kFillStart, 0});
    fill.set_raycast_target(false);
    image(canvas, "FiilCoverBelow", {0, kFillStart - 200}, {kTileSide + 40, 400}, "", kFelt).set_raycast_target(false);
    image(canvas, "FiilCoverAbove", {0, kFillEnd + 30}, {kTileSide + 40, 60}, "", kFelt).set_raycast_target(false);
    // A thin rim around the tile, over the strips' edges.
    constexpr float kRim = 8;
    const platform::Vec2 edges[4][2] = {
        {{0, kFillEnd + kRim / 2}, {kTileSide + 2 * kRim, kRim}},
        {{0, kFillStart - kRim / 2}, {kTileSide + 2 * kRim, kRim}},
        {{-(kTileSide + kRim) / 2, kTileAt.y}, {kRim, kTileSide}},
        {{(kTileSide + kRim) / 2, kTileAt.y}, {kRim, kTileSide}},
    };
    for (const auto& edge : edges)
        image(canvas, "TileRim", edge[0], edge[1], "", kRimColour).set_raycast_target(false);
    label(canvas, "Title", {0, 400}, {1400, 160}, "БИТО!", 110).text()->bold = true;
    Node& lock = image(canvas, "zamok", kTileAt, {kTileSide - 50, kTileSide - 50}, "lock_closed");
    lock.set_raycast_target(false);
    Node& info = label(canvas, "info", {0, kFillStart - 95}, {1400, 90}, "", 52);
    Node& debug = label(canvas, "DebugText", {0, -500}, {1800, 50}, "", 22);
    debug.set_color(kDim);
    Node& saves = button(canvas, "OpenUI", {-780, -470}, {300, 80}, "Сохранения", "button_blue", 30);
    Node& video = button(canvas, "LookReklama", {780, -470}, {300, 80}, "Реклама", "button_blue", 30);

    // The name panel: shown when the player has no nickname yet, over a shade that keeps the
    // lock and the progress text from showing through it.
    Node& name_shade = backdrop(canvas, "NameShade", kShade);
    Node& name_panel = image(canvas, "PnaleWithName", {0, -50}, {1000, 920}, "panel");
    shade_while_shown(name_shade, name_panel);
    label(name_panel, "Title", {0, 380}, {900, 80}, "Придумайте себе имя", 52);
    Node& name_input = text_input(name_panel, "nameInp", {0, 265}, {700, 110}, "Никнейм", 16);
    label(name_panel, "AvatarTitle", {0, 165}, {900, 60}, "Выберите аватар", 36);
    Node& male = button(name_panel, "Mavatar", {-150, 25}, {190, 190}, "", "panel_light");
    image(male, "Picture", {0, 0}, {170, 170}, "1avatarka").set_raycast_target(false);
    image(male, "Marker", {70, -70}, {60, 60}, "check").set_raycast_target(false);
    Node& female = button(name_panel, "Javatr", {150, 25}, {190, 190}, "", "panel_light");
    image(female, "Picture", {0, 0}, {170, 170}, "12avatarka").set_raycast_target(false);
    image(female, "Marker", {70, -70}, {60, 60}, "check").set_raycast_target(false);
    female.child(1)->set_active(false);
    Node& alert_text = label(name_panel, "AlertText", {0, -110}, {900, 60}, "", 36);
    alert_text.set_color(kWarning);
    Node& send = button(name_panel, "SendName", {0, -205}, {420, 100}, "Отправить", "button_green");
    // A player whose account lives on another device moves it here with the code that device's
    // settings show, typing the nickname above.
    label(name_panel, "TransferTitle", {0, -295}, {940, 50}, "Аккаунт на другом устройстве? Введите ник и код:", 28);
    Node& transfer_input = text_input(name_panel, "transferInp", {-170, -380}, {460, 100}, "Код переноса", 11);
    Node& transfer = button(name_panel, "SendTransfer", {270, -380}, {340, 100}, "Перенести", "button_blue");
    name_panel.set_active(false);

    // The game services' alert: shown when signing in failed, over its own shade.
    Node& alert_shade = backdrop(canvas, "AlertShade", kShade);
    Node& alert = image(canvas, "ALERT", {0, 0}, {1100, 520}, "panel");
    shade_while_shown(alert_shade, alert);
    label(alert, "Message", {0, 100}, {1000, 240},
          "Не удалось войти в игровые сервисы. Облачное сохранение и достижения недоступны.", 42);
    Node& go_on = button(alert, "Continue", {-230, -160}, {420, 100}, "Продолжить", "button_green");
    Node& dismiss = button(alert, "Dismiss", {230, -160}, {420, 100}, "Понятно", "button_grey");
    alert.set_active(false);

    Node& controller_node = engine.create_node("ClientLoad");
    auto& load = controller_node.add_component<ClientLoad>();
    load.info = &info;
    load.Fiil = &fill;
    load.zamok = &lock;
    load.OpZamok = "lock_open";
    load.PnaleWithName = &name_panel;
    load.nameInp = &name_input;
    load.transferInp = &transfer_input;
    load.AlertText = &alert_text;
    load.ALERT = &alert;
    load.Mavatar = &male;
    load.Javatr = &female;
    load.DebugText = &debug;
    load.Save = &save;

    clicks(send).on_click.add(call_on(load, [](ClientLoad& c) { c.SendName(); }));
    clicks(transfer).on_click.add(call_on(load, [](ClientLoad& c) { c.SendTransfer(); }));
    clicks(male).on_click.add(call_on(load, [](ClientLoad& c) { c.SetAvatar(0); }));
    clicks(female).on_click.add(call_on(load, [](ClientLoad& c) { c.SetAvatar(1); }));
    clicks(go_on).on_click.add(call_on(load, [](ClientLoad& c) { c.Close(1); }));
    clicks(dismiss).on_click.add(call_on(load, [](ClientLoad& c) { c.Close(0); }));
    clicks(saves).on_click.add(call_on(load, [](ClientLoad& c) { c.OpenUI(); }));
    clicks(video).on_click.add(call_on(load, [](ClientLoad& c) { c.LookReklama(); }));

    // After the controller, so that its start initialises the game services before the
    // achievements' start signs in.
    Node& services = persistent(engine, "GPS.MANEGER", made);
    if (made)
        services.add_component<startup::AchivmentsManager>();
}

} // namespace durak::scenes
