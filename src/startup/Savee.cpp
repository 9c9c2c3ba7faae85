/*
 * Moves a few values between the running session in GameManager and the device's key-value store,
 * encrypting the nickname and the device key on the way. awake loads the cipher values and
 * subscribes to the app's events, start restores the plain values, and GetName and EnsureDeviceKey
 * are called separately for the encrypted ones. Each operation goes through store(), which logs
 * what was skipped when there is no store, and each use of the cipher goes through secrets().
 * Unreadable stored values are logged and treated as absent.
 */
#include "startup/Savee.h"

#include <cstdio>
#include <ctime>

#include "core/GameManager.h"
#include "core/deployment_config.h"
#include "platform/crypto.h"
#include "platform/log.h"
#include "startup/app_lifecycle.h"

namespace durak::startup {

using core::GameManager;
using platform::log;

// ---- Lifecycle ---------------------------------------------------------------------------------------

void Savee::awake()
{
    engine().keep_on_load(node());
    // Called for its effect: it fills dataTime, m_salt and m_iv. The returned views are not needed
    // here.
    secrets();
    // The handler runs only while this component lives.
    AppLifecycle::of(engine()).listen(life_token(), [this](AppEvent event) {
        if (event == AppEvent::Quitting)
            OnApplicationQuit();
        else
            OnApplicationPause(event == AppEvent::Paused);
    });
}

void Savee::start()
{
    auto* kv = store("nothing restored");
    if (!kv)
        return;
    auto& session = GameManager::of(engine());
    if (kv->has_key(kSaveTime)) {
        std::string text = kv->get_string(kSaveTime);
        // Text that does not parse leaves UsingReklama as it was; an absent key does the same
        // without a log line.
        if (auto when = parse_save_time(text))
            session.UsingReklama = *when;
        else
            log("stored \"SaveTime\" ignored: not dd/MM/yyyy HH:mm:ss");
    }
    if (kv->has_key(kInfoPanel))
        session.InfoPanelRead = kv->get_int(kInfoPanel);
    else
        log("Ключа НЕТ");
}

void Savee::OnApplicationPause(bool) { JustSave(); }

void Savee::OnApplicationQuit() { JustSave(); }

// ---- Operations --------------------------------------------------------------------------------------

bool Savee::GetName()
{
    auto* kv = store("no stored nickname");
    if (!kv || !kv->has_key(kSaveName))
        return false;
    auto name = decrypt_nickname(kv->get_string(kSaveName), secrets());
    if (!name) {
        log("stored nickname ignored: ", name.error());
        return false;
    }
    auto& session = GameManager::of(engine());
    // Name is replaced before the check below, so a stored " " ends up in the session although the
    // result is false.
    session.Name = std::move(*name);
    return !session.Name.empty() && session.Name != " ";
}

void Savee::JustSave()
{
    const std::string& name = GameManager::of(engine()).Name;
    // An empty name never overwrites a nickname stored earlier.
    if (name.empty())
        return;
    auto* kv = store("nickname not stored");
    if (!kv)
        return;
    auto stored = encrypt_nickname(name, secrets());
    // On failure the previously stored value stays in place.
    if (!stored) {
        log("nickname not stored: ", stored.error());
        return;
    }
    kv->set_string(kSaveName, *stored);
}

// Tries the cheapest source first: the seed already in the session, then the stored one, then a
// new pair. Without a store it gives up before generating, since a key that cannot be kept would
// be different on the next run.
bool Savee::EnsureDeviceKey()
{
    auto& session = GameManager::of(engine());
    if (!session.device_seed.empty())
        return true;
    auto* kv = store("no device key");
    if (!kv)
        return false;
    if (kv->has_key(kDeviceKey)) {
        auto hex = decrypt_nickname(kv->get_string(kDeviceKey), secrets());
        // A failed decryption is carried on as a failed decode, so one test below covers a bad
        // cipher text, bad hex and a wrong length. A 32-byte seed is 64 hex digits, exactly four
        // cipher blocks, so it needs no padding.
        auto seed = hex ? platform::hex_decode(*hex) : platform::Result<platform::Bytes>(platform::Error{hex.error()});
        if (seed && seed->size() == platform::kEd25519SeedSize) {
            session.device_seed = std::move(*seed);
            return true;
        }
        log("stored device key ignored: it does not decrypt to a key; this device makes a new one");
    }
    auto pair = platform::ed25519_generate();
    if (!pair) {
        log("no device key: ", pair.error());
        return false;
    }
    auto stored = encrypt_nickname(platform::hex_encode(pair->seed), secrets());
    if (!stored) {
        log("device key not stored: ", stored.error());
        return false;
    }
    kv->set_string(kDeviceKey, *stored);
    // The session gets the seed only after it was encrypted and handed to the store, so a failed
    // encryption leaves device_seed empty.
    session.device_seed = std::move(pair->seed);
    return true;
}

void Savee::SaveTime()
{
    Time now = engine().wall_now();
    // The session is updated even without a store. It keeps fractions of a second that the stored
    // text drops, so 12:00:05.7 comes back as 12:00:05 after a restart.
    GameManager::of(engine()).UsingReklama = now;
    if (auto* kv = store("\"SaveTime\" not stored"))
        kv->set_string(kSaveTime, format_save_time(now));
}

void Savee::SaveInfoPanel()
{
    if (auto* kv = store("\"InfoPanel\" not stored"))
        kv->set_int(kInfoPanel, 1);
}

// ---- Helpers -----------------------------------------------------------------------------------------

platform::KeyValueStore* Savee::store(std::string_view why)
{
    auto* kv = engine().find_service<platform::KeyValueStore>();
    if (!kv)
        log("local storage: no key-value store installed; ", why);
    return kv;
}

NicknameSecrets Savee::secrets()
{
    // Loaded while the salt is empty, normally once. A pass phrase already set in dataTime is
    // kept; the salt and IV are taken from the config.
    if (m_salt.empty()) {
        const auto* config = engine().find_service<core::DeploymentConfig>();
        core::DeploymentConfig defaults;
        const core::DeploymentConfig& use = config ? *config : defaults;
        if (dataTime.empty())
            dataTime = use.cipher_pass_phrase;
        m_salt = use.cipher_salt;
        m_iv = use.cipher_iv;
    }
    // The views borrow from this component's members, not from the local defaults, so they stay
    // valid after the return until those strings change or the component goes.
    return {dataTime, m_salt, m_iv};
}

// ---- "SaveTime" ----------------------------------------------------------------------------------------

std::string Savee::format_save_time(Time time)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    char text[80];
    // tm counts months from 0 and years from 1900: 5 March 2024 is held as 5, 2, 124 and printed
    // as 05/03/2024.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::optional<Savee::Time> Savee::parse_save_time(std::string_view text)
{
    // dd/MM/yyyy HH:mm:ss
    static constexpr std::string_view kPattern = "00/00/0000 00:00:00";
    // The exact length of 19 lets everything below index the text without bounds checks.
    if (text.size() != kPattern.size())
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i] == '.' ? '/' : text[i];
        // A '0' in the pattern stands for any digit; other characters must match. So "05.03.2024
        // 10:20:30" passes, while a dot between the hours and minutes does not.
        if (kPattern[i] == '0' ? (c < '0' || c > '9') : c != kPattern[i])
            return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    // Checked here because mktime would accept and shift a date that does not exist: 31/02/2024
    // would silently become 2 March. Negative values cannot occur, as only digits were let
    // through.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // whatever the zone says for that date
    std::time_t seconds = std::mktime(&local);
    // mktime returns -1 for failure, but also for the last second before 1970 UTC. Depending on
    // the zone that second falls in local 1969 or 1970, so in those years -1 is taken as a real
    // time.
    if (seconds == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

} // namespace durak::startup
