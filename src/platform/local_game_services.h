#pragma once
// The desktop's game services: no online account, a stand-in that keeps what a real service keeps
// in files of its own under the data directory, each rewritten atomically (atomic_file.h):
//
//   game_services/account.json        {"signed_in":true,"sign_in_fails":false}
//   game_services/saved_games.json    {"Save":{"description":"…","played_ms":1234,"data":"<Base64>"}}
//   game_services/achievements.json   {"<achievement id>":25.0}
//
// Sign-in succeeds unless the settings or "sign_in_fails" in account.json say it fails, so the
// paths of a failed sign-in can be tried on the desktop. Saved games are opened by name (one copy
// each, so there is never a conflict to settle), read, and committed with their description and
// played time. The picker chooses without asking: the first save by name, or "new save" when there
// is none and creating is allowed, else it is closed. Progress only ever grows, as on a real
// service. The achievements view is an overlay listing the progress, with a close button.
//
// A damaged file is logged once and read as empty; the next write replaces it. A file that exists
// but cannot be read is never overwritten: requests that would write it fail with InternalError.
// A write that fails leaves file and memory as they were and fails the request.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <string_view>

#include "platform/game_services.h"
#include "platform/handle.h"
#include "platform/node.h"
#include "platform/result.h"

namespace durak::platform {

struct LocalGameServicesSettings {
    bool sign_in_fails = false;  // every sign-in fails (the program's switch for trying that path)
};

class LocalGameServices final : public GameServices {
public:
    static constexpr std::string_view kFolder = "game_services";
    static constexpr std::string_view kAccountFile = "account.json";
    static constexpr std::string_view kSavesFile = "saved_games.json";
    static constexpr std::string_view kAchievementsFile = "achievements.json";
    static constexpr std::string_view kOverlayName = "AchievementsOverlay";  // children "Title", "Line<n>", "Close"

    // Reads what the files hold now; nothing is written until something changes. The engine must
    // outlive the provider (it is normally the engine's own service).
    LocalGameServices(Engine& engine, const std::filesystem::path& data_dir, LocalGameServicesSettings settings = {});

    void initialise(GameServicesOptions options) override;
    bool initialised() const override { return m_initialised; }
    void sign_in(SignInHandler done) override;
    bool signed_in() const override { return m_signed_in; }
    void open_saved_game(std::string_view name, DataSource source, ConflictRule rule, OpenHandler done) override;
    void read_saved_game(const SavedGameMetadata& game, ReadHandler done) override;
    void commit_saved_game(const SavedGameMetadata& game, SavedGameUpdate update, Bytes data,
                           CommitHandler done) override;
    void show_saved_games(PickerOptions options, PickerHandler done) override;
    void report_progress(std::string_view achievement_id, double percent, ReportHandler done) override;
    // Lists every titled achievement in the titles' order with its progress (0 % when none is
    // recorded), then any other recorded one by its identifier.
    void show_achievements() override;
    void poll() override { m_answers.run_due(); }

    // What the achievements view calls each achievement, as a real service's console would hold it.
    struct AchievementTitle {
        std::string id;
        std::string title;
    };
    void set_achievement_titles(std::vector<AchievementTitle> titles) { m_titles = std::move(titles); }

    // ---- What it keeps (for the program and tests) ------------------------------------------------
    const std::filesystem::path& folder() const { return m_folder; }
    double progress(std::string_view achievement_id) const;  // 0 when never reported
    Node* achievements_overlay() const { return m_overlay.get(); }

private:
    struct Save {
        std::string description;
        std::int64_t played_ms = 0;
        Bytes data;
    };
    // Whether a file may be written: false when it exists but could not be read.
    struct FileState {
        bool writable = true;
    };

    void load();
    bool ready() const { return m_initialised && m_signed_in; }
    Status write_account(bool signed_in);
    Status write_saves(const std::map<std::string, Save, std::less<>>& saves);
    Status write_achievements(const std::map<std::string, double, std::less<>>& progress);
    Status write(std::string_view file, const FileState& state, const std::string& text);

    Engine& m_engine;
    std::filesystem::path m_folder;
    LocalGameServicesSettings m_settings;
    CompletionQueue m_answers;
    bool m_initialised = false;
    bool m_signed_in = false;
    bool m_debug_log = false;

    bool m_file_says_fail = false;
    std::map<std::string, Save, std::less<>> m_saves;
    std::map<std::string, double, std::less<>> m_progress;
    std::vector<AchievementTitle> m_titles;
    std::set<std::string, std::less<>> m_open;  // saves opened in this run
    FileState m_account_file, m_saves_file, m_achievements_file;
    Ref<Node> m_overlay;
};

} // namespace durak::platform
