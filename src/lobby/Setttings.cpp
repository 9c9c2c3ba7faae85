/*
 * Ties the settings panel's controls to the platform's graphics options and to the values kept on
 * the device. awake fetches the platform's lists first, then loads the stored values, fills the
 * drop-downs and attaches the handlers, since the later steps look things up in those lists. After
 * that, data moves in two directions: a preset writes to GraphicsSettings and the controls are set
 * from it, while ApplySettings reads the controls, writes to GraphicsSettings and ends in Save.
 * Sound, hand order, sign-in and the transfer code share the panel but take no part in that
 * exchange.
 */
#include "lobby/Setttings.h"

#include <algorithm>
#include <span>

#include "core/ClientSript.h"
#include "core/device_prefs.h"
#include "core/device_proof.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/view.h"
#include "startup/AchivmentsManager.h"
#include "startup/GPSManager.h"

namespace durak::lobby {

using platform::Node;

namespace {

// Both views point at string literals in the constant tables below, so a pair owns nothing and the
// tables need no set-up at run time.
struct NamePair {
    std::string_view platform;
    std::string_view shown;
};

// Exact, case-sensitive search, first match wins: "HardOnly" in kShadowNames gives "Низкое", while
// "hardonly" gives "Error". The order of a table therefore has no effect on the drop-downs, whose
// order comes from the platform's lists.
std::string shown_name(std::span<const NamePair> table, std::string_view name)
{
    for (const NamePair& pair : table)
        if (pair.platform == name)
            return std::string(pair.shown);
    return "Error";
}

constexpr NamePair kShadowNames[] = {{"Disable", "Выключено"}, {"HardOnly", "Низкое"}, {"All", "Высокое"}};
constexpr NamePair kShadowResolutionNames[] = {
    {"Low", "Низкое"}, {"Medium", "Среднее"}, {"High", "Высокое"}, {"VeryHigh", "Максимальное"}};
constexpr NamePair kQualityNames[] = {{"Fastest", "Минимум"}, {"Fast", "Низко"},          {"Simple", "Средне"},
                                      {"Good", "Высоко"},     {"Beautiful", "Очень высоко"}, {"Fantastic", "Максимально"}};

// Null both when the reference leads to no node and when the node has no drop-down, so callers
// need a single check.
platform::Dropdown* dropdown_of(const platform::Ref<Node>& ref)
{
    Node* node = ref.get();
    return node ? node->dropdown() : nullptr;
}

platform::Toggle* toggle_of(const platform::Ref<Node>& ref)
{
    Node* node = ref.get();
    return node ? node->toggle() : nullptr;
}

// A missing drop-down reads as entry 0, the same as a real first choice; callers cannot tell the
// two apart.
int choice(const platform::Ref<Node>& ref)
{
    platform::Dropdown* list = dropdown_of(ref);
    return list ? list->value() : 0;
}

// Sets the entry without raising on_value_changed. That matters for qualityPreset, whose handler
// runs ApplyPresets: showing the current level while the panel is built must not count as the
// player picking a preset.
void choose(const platform::Ref<Node>& ref, int value)
{
    if (platform::Dropdown* list = dropdown_of(ref))
        list->set_value_without_notify(value);
}

// Replacing the options also resets the choice to entry 0, because an old index could lie past the
// end of the new list. Code that wants another entry has to call choose after fill, not before.
void fill(const platform::Ref<Node>& ref, std::vector<std::string> options)
{
    if (platform::Dropdown* list = dropdown_of(ref)) {
        list->options = std::move(options);
        list->set_value_without_notify(0);
    }
}

// The entry of `values` at `index`, or the last one when the index lies past the end.
int at_or_last(const std::vector<int>& values, int index)
{
    // With no entries the upper bound below would be -1, under the lower bound 0, and std::clamp
    // is undefined for such a range.
    if (values.empty())
        return 0;
    // For af, index 2 gives 4, index 9 gives 16 and index -1 gives the first entry, 0.
    return values[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(values.size()) - 1))];
}

// Turns an option's value back into its drop-down position, or -1 when the list does not offer it:
// in aliasing, 4 is at position 2 and 3 gives -1.
int index_of_value(const std::vector<int>& values, int value)
{
    auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

} // namespace

// ---- Names ---------------------------------------------------------------------------------------

std::string anti_aliasing_name(int samples)
{
    return samples == 0 ? "Выключено" : std::to_string(samples) + "x Multi Sampling";
}

std::string texture_name(int reduction)
{
    // The order is part of the meaning: the reduction is the index, so 0 is the best texture level
    // and 3 the poorest.
    static constexpr std::string_view kNames[] = {"Высокое", "Среднее", "Низкое", "Минимальное"};
    return reduction >= 0 && reduction < 4 ? std::string(kNames[reduction]) : "Error";
}

std::string anisotropic_name(int level) { return level == 0 ? "Выключено" : std::to_string(level) + "x"; }
std::string shadow_name(std::string_view level) { return shown_name(kShadowNames, level); }
std::string shadow_resolution_name(std::string_view level) { return shown_name(kShadowResolutionNames, level); }
std::string quality_name(std::string_view level) { return shown_name(kQualityNames, level); }

std::string resolution_name(platform::Resolution r)
{
    return std::to_string(r.width) + " x " + std::to_string(r.height);
}

// A preset's position is the quality drop-down's entry, and ApplyPresets passes the same number to
// the platform as its quality level, so the platform's list has to run in this order. The shadow
// fields hold platform names, which must match its spelling to take effect. Preset 3, for
// instance, stands for no vertical sync, no anti-aliasing, texture level 0, "All" shadows at
// "Medium" resolution and af[2], which is 4.
const std::array<GraphicsPreset, 6>& graphics_presets()
{
    static const std::array<GraphicsPreset, 6> presets{{
        {0, 0, 3, "Disable", "Low", 0},
        {0, 0, 2, "HardOnly", "Low", 0},
        {0, 0, 1, "All", "Medium", 1},
        {0, 0, 0, "All", "Medium", 2},
        {1, 2, 0, "All", "High", 3},
        {1, 4, 0, "All", "VeryHigh", 4},
    }};
    return presets;
}

// ---- Creation ------------------------------------------------------------------------------------

platform::GraphicsSettings& Setttings::graphics() { return engine().graphics(); }

// Gives the platform's level number for a name, or -1. Callers test for level >= 0 before use, so
// an unknown name leaves the current level alone.
int Setttings::index_of(const std::vector<std::string>& names, std::string_view name)
{
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The order of the steps matters. The lists come before load, which searches them for the stored
// shadow names, and load comes before build_choices, which selects entries from the platform's
// resulting levels and from aniso.
void Setttings::awake()
{
    bool signed_in = startup::GPSManager::of(engine()).isAuth();
    if (Node* status = PlText.get())
        status->add_text().text.assign(signed_in ? kSignedIn : kNotSignedIn);
    if (Node* button = authButton.get())
        button->add_button().interactable = !signed_in;

    platform::GraphicsSettings& g = graphics();
    resolutionsList = g.resolutions();
    qualityNamesList = g.quality_names();
    shadowQualityList = g.shadow_names();
    shadowResolutionList = g.shadow_resolution_names();

    load();
    build_choices();
    AnisoFiltering(0);
    wire_device_choices();
}

// Each stored option is applied only if its key exists, so on a first run the platform's own
// levels remain. The two toggles are set from the platform afterwards, and so show what is in
// force whether or not there is a store.
void Setttings::load()
{
    platform::GraphicsSettings& g = graphics();
    auto* store = engine().find_service<platform::KeyValueStore>();
    if (!store) {
        platform::log("settings: no key-value store; the platform's options stay");
    } else {
        // A stored name the platform does not know keeps the platform's own level.
        if (store->has_key(kShadowQualityKey)) {
            // Shadow levels are stored by name and looked up again here, so a stored choice still
            // finds its level if the platform's list is ordered differently.
            std::string name = store->get_string(kShadowQualityKey);
            if (int level = index_of(shadowQualityList, name); level >= 0)
                g.set_shadows(level);
            else
                platform::log("settings: stored shadow level \"", name, "\" is unknown; kept the current one");
        }
        if (store->has_key(kVSyncKey))
            g.set_vsync_count(store->get_int(kVSyncKey));
        if (store->has_key(kAliasingKey))
            g.set_anti_aliasing(store->get_int(kAliasingKey));
        if (store->has_key(kTexResKey))
            g.set_texture_reduction(store->get_int(kTexResKey));
        if (store->has_key(kShadowResKey)) {
            std::string name = store->get_string(kShadowResKey);
            if (int level = index_of(shadowResolutionList, name); level >= 0)
                g.set_shadow_resolution(level);
            else
                platform::log("settings: stored shadow resolution \"", name, "\" is unknown; kept the current one");
        }
        // Without a stored value this is 16, the member's initial value as well; build_choices
        // later uses it to select the drop-down's entry.
        aniso = store->get_int(kAnisoKey, 16);
    }
    AnisoFiltering(aniso);
    if (platform::Toggle* vsync = toggle_of(vSyncToggle))
        vsync->set_is_on_without_notify(g.vsync_count() > 0);
    if (platform::Toggle* full = toggle_of(fullscreenToggle))
        full->set_is_on_without_notify(g.full_screen());
}

// Every list follows the same pattern: collect the captions, fill the drop-down, then choose the
// entry in force. Captions keep the order of the list they come from, because ApplySettings and
// Save use the chosen position as an index into that same list.
void Setttings::build_choices()
{
    platform::GraphicsSettings& g = graphics();
    std::vector<std::string> options;

    platform::Resolution now = g.current_resolution();
    // Stays 0 when the current resolution is not in the list, so the first entry is shown. If the
    // list holds it more than once, the last match is selected.
    int current = 0;
    for (std::size_t i = 0; i < resolutionsList.size(); ++i) {
        options.push_back(resolution_name(resolutionsList[i]));
        if (resolutionsList[i] == now)
            current = static_cast<int>(i);
    }
    fill(resolutions, std::move(options));
    choose(resolutions, current);

    // fill took the vector by move, which leaves its contents unspecified; clear makes it empty
    // and usable again.
    options.clear();
    for (const std::string& name : qualityNamesList)
        options.push_back(quality_name(name));
    fill(qualityPreset, std::move(options));

    options.clear();
    for (int samples : aliasing)
        options.push_back(anti_aliasing_name(samples));
    fill(antiAliasing, std::move(options));
    // A sample count outside aliasing leaves the entry at 0, where fill put it.
    if (int i = index_of_value(aliasing, g.anti_aliasing()); i >= 0)
        choose(antiAliasing, i);

    options.clear();
    for (int level : texRes)
        options.push_back(texture_name(level));
    fill(textureRes, std::move(options));

    options.clear();
    for (int level : af)
        options.push_back(anisotropic_name(level));
    fill(anisotropic, std::move(options));
    if (int i = index_of_value(af, aniso); i >= 0)
        choose(anisotropic, i);

    options.clear();
    for (const std::string& name : shadowQualityList)
        options.push_back(shadow_name(name));
    fill(shadowQuality, std::move(options));
    options.clear();
    for (const std::string& name : shadowResolutionList)
        options.push_back(shadow_resolution_name(name));
    fill(shadowRes, std::move(options));
    // Levels serve directly as positions here and below: the shadow and quality drop-downs were
    // built in the platform's order, and texRes holds 0 to 3, each at its own index.
    choose(shadowRes, g.shadow_resolution());

    choose(shadowQuality, g.shadows());
    choose(textureRes, g.texture_reduction());
    choose(qualityPreset, g.quality_level());
    wire();
}

// Handlers are added, not replaced, so a second call would make each event run its action twice.
// Revert goes back to the chosen preset's options, not to the stored ones.
void Setttings::wire()
{
    if (platform::Dropdown* preset = dropdown_of(qualityPreset))
        preset->on_value_changed.add([this](int) { ApplyPresets(); });
    if (Node* apply = applyButton.get())
        apply->add_button().on_click.add([this] { ApplySettings(); });
    if (Node* revert = revertButton.get())
        revert->add_button().on_click.add([this] { PresetsSettings(); });
}

void Setttings::wire_device_choices()
{
    auto* store = engine().find_service<platform::KeyValueStore>();
    // Both switches count as on until the player turns them off: a missing key reads as 1, and so
    // does a missing store.
    auto stored = [store](std::string_view key) { return !store || store->get_int(key, 1) != 0; };
    // Looks the store up at each change, since it runs long after this method has returned. The
    // handlers hold their own copy of it for the same reason.
    auto keep = [this](std::string_view key, bool on) {
        auto* kv = engine().find_service<platform::KeyValueStore>();
        if (!kv)
            return;
        kv->set_int(key, on ? 1 : 0);
        if (auto saved = kv->save(); !saved)
            platform::log("settings: the choice is not stored: ", saved.error());
    };
    if (platform::Toggle* sound = toggle_of(soundToggle)) {
        // Set before the handler is attached and without notifying, so showing the stored state
        // does not write it again.
        sound->set_is_on_without_notify(stored(core::kSoundOnKey));
        sound->on_value_changed.add([this, keep](bool on) {
            engine().audio().set_muted(!on);
            keep(core::kSoundOnKey, on);
        });
    }
    if (platform::Toggle* sort = toggle_of(sortHandToggle)) {
        sort->set_is_on_without_notify(stored(core::kSortHandKey));
        // Only the stored value changes here, whereas the sound switch also mutes or unmutes the
        // audio at once.
        sort->on_value_changed.add([keep](bool on) { keep(core::kSortHandKey, on); });
    }
}

// ---- Presets, apply, save ------------------------------------------------------------------------

void Setttings::ApplyPresets()
{
    // The platform's quality level goes first so that the preset's individual options, set by the
    // next call, have the last word over anything the level changes.
    graphics().set_quality_level(choice(qualityPreset), true);
    PresetsSettings();
}

// Serves both a preset change and the revert button. A choice outside 0 to 5 changes no option,
// but the controls are still brought in line with the platform.
void Setttings::PresetsSettings()
{
    platform::GraphicsSettings& g = graphics();
    int p = choice(qualityPreset);
    const auto& presets = graphics_presets();
    if (p >= 0 && p < static_cast<int>(presets.size())) {
        const GraphicsPreset& preset = presets[static_cast<std::size_t>(p)];
        g.set_vsync_count(preset.vsync);
        g.set_anti_aliasing(preset.anti_aliasing);
        g.set_texture_reduction(preset.texture_reduction);
        // A shadow name the platform does not offer is skipped, and the level already in force
        // stays.
        if (int level = index_of(shadowQualityList, preset.shadows); level >= 0)
            g.set_shadows(level);
        if (int level = index_of(shadowResolutionList, preset.shadow_resolution); level >= 0)
            g.set_shadow_resolution(level);
        // The preset holds a position in af, not a level: for preset 5 the drop-down goes to entry
        // 4 and AnisoFiltering receives 16.
        choose(anisotropic, preset.anisotropic_choice);
        AnisoFiltering(at_or_last(af, preset.anisotropic_choice));
    }
    // The controls are set from what the platform reports, not from the preset, so they show the
    // levels that were really taken.
    choose(shadowRes, g.shadow_resolution());
    if (platform::Toggle* vsync = toggle_of(vSyncToggle))
        vsync->set_is_on_without_notify(g.vsync_count() > 0);
    choose(textureRes, g.texture_reduction());
    choose(shadowQuality, g.shadows());
    if (int i = index_of_value(aliasing, g.anti_aliasing()); i >= 0)
        choose(antiAliasing, i);
}

// Reads every control and writes to the platform before calling Save, which takes most of its
// values back from there.
void Setttings::ApplySettings()
{
    platform::GraphicsSettings& g = graphics();
    AnisoFiltering(at_or_last(af, choice(anisotropic)));
    platform::Toggle* vsync = toggle_of(vSyncToggle);
    // A missing toggle counts as off.
    g.set_vsync_count(vsync && vsync->is_on() ? 1 : 0);
    g.set_texture_reduction(at_or_last(texRes, choice(textureRes)));
    // The cast turns a negative choice into a very large number, so one comparison rejects both
    // ends of the range, and an empty list too.
    if (std::size_t i = static_cast<std::size_t>(choice(shadowQuality)); i < shadowQualityList.size())
        g.set_shadows(static_cast<int>(i));
    if (std::size_t i = static_cast<std::size_t>(choice(shadowRes)); i < shadowResolutionList.size())
        g.set_shadow_resolution(static_cast<int>(i));
    g.set_anti_aliasing(at_or_last(aliasing, choice(antiAliasing)));
    if (std::size_t i = static_cast<std::size_t>(choice(resolutions)); i < resolutionsList.size()) {
        platform::Toggle* full = toggle_of(fullscreenToggle);
        // Resolution and full screen are set together, so the full-screen toggle has an effect
        // only when the chosen resolution is valid.
        g.set_resolution(resolutionsList[i], full && full->is_on());
    }
    Save();
}

// Vertical sync, texture and shadow levels are read from the platform, but anti-aliasing and
// anisotropic filtering from their drop-downs. The two sources agree after ApplySettings; calling
// this after moving a drop-down without applying would store a choice that is not in force.
void Setttings::Save()
{
    auto* store = engine().find_service<platform::KeyValueStore>();
    if (!store) {
        platform::log("settings: no key-value store; nothing stored");
        return;
    }
    platform::GraphicsSettings& g = graphics();
    store->set_int(kVSyncKey, g.vsync_count());
    store->set_int(kAliasingKey, at_or_last(aliasing, choice(antiAliasing)));
    store->set_int(kTexResKey, g.texture_reduction());
    // Writes the name that load searches for. A level outside the list writes nothing, which
    // leaves an earlier stored name in place.
    if (std::size_t i = static_cast<std::size_t>(g.shadow_resolution()); i < shadowResolutionList.size())
        store->set_string(kShadowResKey, shadowResolutionList[i]);
    if (std::size_t i = static_cast<std::size_t>(g.shadows()); i < shadowQualityList.size())
        store->set_string(kShadowQualityKey, shadowQualityList[i]);
    store->set_int(kAnisoKey, at_or_last(af, choice(anisotropic)));
    if (auto saved = store->save(); !saved)
        platform::log("settings: the options are not stored: ", saved.error());
}

void Setttings::AnisoFiltering(int value)
{
    if (value <= 0)
        graphics().set_anisotropic(0, 0);
    else
        graphics().set_anisotropic(value, 16);
}

// ---- Sign-in and closing -------------------------------------------------------------------------

void Setttings::Auth()
{
    auto& services = startup::GPSManager::of(engine());
    if (services.isAuth())
        return;
    if (Node* status = Textt.get())
        status->set_active(false);
    // The answer may come after the panel is gone, so the callback holds a reference it can test
    // instead of a bare `this`.
    platform::Ref<Setttings> self(this);
    services.Auth([self](bool success) {
        Setttings* me = self.get();
        if (!me)
            return;
        if (Node* status = me->Textt.get())
            status->set_active(false);
        if (success)
            startup::AchivmentsManager::Get1Achv(me->engine());
        // The status and the button are updated before Textt is shown again. After a failure the
        // button stays usable, so the player can try once more.
        if (Node* text = me->PlText.get())
            text->add_text().text.assign(success ? kSignedIn : kNotSignedIn);
        if (Node* button = me->authButton.get())
            button->add_button().interactable = !success;
        if (Node* status = me->Textt.get())
            status->set_active(true);
    });
}

void Setttings::CloseSettings() { node().set_active(false); }

void Setttings::AskTransferCode()
{
    // The waiting text is written before the request goes out, so it cannot overwrite a code that
    // arrives quickly.
    platform::view::show(transferPanel, true);
    if (Node* text = transferText.get())
        text->add_text().text.assign(kTransferAsked);
    if (auto* client = engine().find_component<core::ClientSript>("Client"))
        client->TransferCode();
    else
        platform::log("settings: no game connection; no transfer code asked for");
}

void Setttings::ShowTransferCode(std::string_view digits)
{
    // Checked before anything is shown, so a malformed answer leaves the dialog's text as it was.
    // The log line does not include the received text.
    if (!core::transfer_code_digits(digits)) {
        platform::log("settings: a transfer code that is not nine digits was ignored");
        return;
    }
    Node* text = transferText.get();
    if (!text)
        return;
    text->add_text().text = "Код переноса: " + core::transfer_code_shown(digits) +
                            "\nВведите его с ником на первом экране нового устройства в течение 15 минут. "
                            "Код действует один раз, и после переноса это устройство выйдет из аккаунта.";
}

} // namespace durak::lobby
