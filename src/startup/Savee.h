#pragma once
// Savee: what the client remembers on this device between runs, on the persistent object "Save":
// the nickname (encrypted, nickname_cipher.h) under "SaveName", the time of the last rewarded video
// for premium coins under "SaveTime" ("dd/MM/yyyy HH:mm:ss", local time) and whether the main
// menu's hint panel has been shown under "InfoPanel" (1), and this device's key under "DeviceKey"
// (the private half of the Ed25519 key that proves the device to the servers, in hex, under the
// nickname's cipher; core/device_proof.h).
//
// The store is the engine's KeyValueStore service, which the program installs under that type
// (set_service<platform::KeyValueStore>; tests install a MemoryKeyValueStore so); without one
// nothing is read or stored, and that is logged. The cipher's values come from the DeploymentConfig
// service (its defaults without one). The nickname is stored again whenever the app is paused,
// resumed or quits: the program says so through AppLifecycle (app_lifecycle.h), which this
// component listens to from awake on.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/key_value_store.h"
#include "startup/nickname_cipher.h"

namespace durak::startup {

class Savee final : public platform::ComponentOf<Savee> {
public:
    using Time = std::chrono::system_clock::time_point;

    static constexpr std::string_view kSaveName = "SaveName";
    static constexpr std::string_view kSaveTime = "SaveTime";
    static constexpr std::string_view kInfoPanel = "InfoPanel";
    static constexpr std::string_view kDeviceKey = "DeviceKey";

    // ---- State -------------------------------------------------------------------------------
    std::string dataTime;  // the cipher's pass phrase: a secret, never logged; awake fills it

    // ---- Operations --------------------------------------------------------------------------
    // Reads the stored nickname into GameManager.Name; whether it is there, not empty and not " ".
    // A stored value that is not Base64 or not UTF-8 counts as none (logged; Name is left alone).
    bool GetName();
    // Stores GameManager.Name, encrypted, when it is not empty.
    void JustSave();
    // Now (local time) becomes GameManager.UsingReklama and is stored under "SaveTime".
    void SaveTime();
    // Stores "InfoPanel" = 1.
    void SaveInfoPanel();
    // Reads this device's key into GameManager.device_seed, or makes one and stores it when there
    // is none (or the stored one does not decrypt). False only when no key could be had at all.
    bool EnsureDeviceKey();

    // ---- The app's life (AppLifecycle calls these; the program may call them itself) ----------
    void OnApplicationPause(bool paused);   // paused or resumed: JustSave
    void OnApplicationQuit();               // JustSave

    // ---- Component ---------------------------------------------------------------------------
    void awake() override;   // marks "Save" persistent, reads the cipher values, listens to AppLifecycle
    void start() override;   // restores UsingReklama from "SaveTime" and InfoPanelRead from "InfoPanel"

    // ---- The "SaveTime" text -------------------------------------------------------------------
    // "dd/MM/yyyy HH:mm:ss" in local time, whole seconds.
    static std::string format_save_time(Time time);
    // The same pattern, with '.' read as '/'; nullopt for anything else (or a date that does not exist).
    static std::optional<Time> parse_save_time(std::string_view text);

private:
    platform::KeyValueStore* store(std::string_view why);
    NicknameSecrets secrets();

    std::string m_salt;  // secrets as well
    std::string m_iv;
};

} // namespace durak::startup
