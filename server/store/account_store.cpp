/*
 * Holds the account rules that do not depend on a database, and picks the database. Nicknames are
 * checked as Unicode text rather than bytes. Opening chooses the backend from the form of the
 * `store` text and returns either one behind the same interface.
 */
#include "server/store/account_store.h"

#include "platform/log.h"
#include "server/store/postgres_store.h"
#include "server/store/sqlite_store.h"
#include "core/commands.h"
#include "core/unicode_text.h"

namespace durak::server {

using platform::Error;
using platform::Ok;
using platform::Result;
using platform::Status;

namespace {

constexpr std::size_t kMinNicknameLength = 3;
constexpr std::size_t kMaxNicknameLength = 16;

} // namespace

// --- Nicknames ------------------------------------------------------------------------------------

std::optional<VideoReward> parse_video_reward(std::string_view word)
{
    if (word == core::kPremiumVideo)
        return VideoReward::Don;
    if (word == core::kCoinVideo)
        return VideoReward::Mon;
    return std::nullopt;
}

Status validate_nickname(std::string_view nickname)
{
    const auto code_points = core::decode_utf8(nickname);
    if (!code_points)
        return Error{"nickname is not valid UTF-8"};
    // Counts code points, not bytes: sixteen Cyrillic letters take 32 bytes and still pass.
    if (code_points->size() < kMinNicknameLength || code_points->size() > kMaxNicknameLength)
        return Error{"nickname must be 3 to 16 characters"};
    for (char32_t c : *code_points) {
        if (!core::is_letter(c) && !core::is_decimal_digit(c) && c != U'_' && c != U'-')
            return Error{"nickname may hold only letters, digits, '_' and '-'"};
    }
    return Ok{};
}

// Length and allowed characters are not checked here, so text that `validate_nickname` refuses can
// still get a key.
std::optional<std::string> nickname_key(std::string_view nickname)
{
    return core::lower_utf8(nickname);
}

std::filesystem::path AccountStore::default_path(const std::filesystem::path& data_directory)
{
    return data_directory / "accounts.sqlite3";
}

// --- Choosing one -----------------------------------------------------------------------------------

bool is_postgres_uri(std::string_view store)
{
    // Only these lower-case prefixes count; anything else goes to SQLite as a file path.
    return store.starts_with("postgresql://") || store.starts_with("postgres://");
}

Result<std::unique_ptr<AccountStore>> open_account_store(std::string_view store,
                                                         const std::filesystem::path& default_file,
                                                         const StoreSettings& settings, std::string_view server_name,
                                                         Lease lease)
{
    if (is_postgres_uri(store)) {
        auto opened = PostgresStore::open(store, settings, server_name, lease);
        // The backend's error goes on as it is, without the URI added; the SQLite branch does name
        // its file.
        if (!opened)
            return Error{opened.error()};
        return std::unique_ptr<AccountStore>(std::move(*opened));
    }
    const std::filesystem::path file = store.empty() ? default_file : std::filesystem::path(store);
    auto opened = SqliteStore::open(file, settings, lease);
    if (!opened)
        return Error{"cannot open the database " + file.string() + ": " + opened.error()};
    // `open` gives the SQLite store by value, so it is moved to the heap here to be owned through
    // the base pointer.
    return std::unique_ptr<AccountStore>(std::make_unique<SqliteStore>(std::move(*opened)));
}

} // namespace durak::server
