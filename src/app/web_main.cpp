// The game in a page: the `durak` program's entry point in the browser build. The page's address
// takes the place of the command line (?autoplay=1&games=1&name=NICK&quick=1&server=ws://HOST:PORT,
// create=SEATS or join=1 as --create and --join-any, chat=1 and watch=1 as --chat and --watch),
// the per-device storage lives in the browser's IndexedDB, and the frames run on the browser's
// animation frames, on the page's one thread.

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "app/client_app.h"
#include "app/options.h"
#include "core/text_fields.h"
#include "platform/log.h"

namespace {

// The page's query and where it came from, as the browser has them.
EM_JS(char*, page_value, (int which), {
    const text = which == 0 ? location.search : which == 1 ? location.protocol : location.host;
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});

std::string take_page_value(int which)
{
    char* raw = page_value(which);
    std::string text(raw);
    std::free(raw);
    return text;
}

// The per-device folder in IndexedDB: read back in before the game looks at it (then the page's
// durak_storage_ready starts the game), written out every two seconds and whenever the page is
// hidden or left, so a reload keeps the nickname and whatever identifies the device.
EM_JS(void, mount_storage, (const char* folder), {
    const path = UTF8ToString(folder);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, failed => {
        let writing = false;
        const persist = () => {
            if (writing)
                return;
            writing = true;
            FS.syncfs(false, () => { writing = false; });
        };
        setInterval(persist, 2000);
        addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') persist(); });
        addEventListener('pagehide', persist);
        _durak_storage_ready(failed ? 0 : 1);
    });
});

durak::app::Options g_options;

constexpr const char* kStorageFolder = "/durak";

std::string decode_component(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// `server`: ws://HOST[:PORT] or wss://HOST[:PORT]; the entry and the game server are its /entry
// and /game. False when it is neither.
bool apply_server(std::string_view server, durak::app::Options& options, bool& secure)
{
    std::string_view rest;
    if (server.starts_with("wss://")) {
        secure = true;
        rest = server.substr(6);
    } else if (server.starts_with("ws://")) {
        secure = false;
        rest = server.substr(5);
    } else {
        return false;
    }
    if (auto slash = rest.find('/'); slash != std::string_view::npos)
        rest = rest.substr(0, slash);
    if (rest.empty())
        return false;
    std::string address(rest);
    const bool bracketed = address.front() == '[';
    const auto colon = address.rfind(':');
    if (colon == std::string::npos || (bracketed && colon < address.find(']')))
        address += secure ? ":443" : ":80";
    options.game = address;
    options.entry = address;
    return true;
}

} // namespace

extern "C" void durak_link_sdl_helpers();  // src/app/web/library_durak.js

extern "C" EMSCRIPTEN_KEEPALIVE void durak_storage_ready(int read)
{
    if (!read)
        durak::platform::log("durak: the browser's storage could not be read; this visit starts afresh");
    durak::app::start_client_in_page(g_options);
}

int main()
{
    using durak::platform::log;
    durak::app::Options& options = g_options;
    durak_link_sdl_helpers();
    bool secure = false;
    // Without a server named, the page's own origin serves both paths (an operator's proxy).
    const std::string origin = take_page_value(1) == "https:" ? "wss://" : "ws://";
    apply_server(origin + take_page_value(2), options, secure);

    std::string query = take_page_value(0);
    if (!query.empty() && query.front() == '?')
        query.erase(0, 1);
    for (std::string_view pair : durak::core::split_fields(query, '&')) {
        const auto equals = pair.find('=');
        const std::string name = decode_component(pair.substr(0, equals));
        const std::string value = equals == std::string_view::npos ? "" : decode_component(pair.substr(equals + 1));
        // The pilot's switches, each as its flag: 1 turns it on.
        static constexpr std::pair<std::string_view, bool durak::app::Options::*> kSwitches[] = {
            {"autoplay", &durak::app::Options::autoplay}, {"quick", &durak::app::Options::quick},
            {"join", &durak::app::Options::join_any},     {"chat", &durak::app::Options::chat},
            {"watch", &durak::app::Options::watch}};
        const auto* on_off = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                          [&](const auto& entry) { return entry.first == name; });
        if (on_off != std::end(kSwitches)) {
            options.*(on_off->second) = value == "1";
        } else if (name == "create") {
            auto seats = durak::core::parse_decimal(value);
            if (!seats || *seats < 2 || *seats > 6) {
                log("durak: create takes the seats of a table, 2 to 6, not \"", value, "\"");
                return 2;
            }
            options.create_seats = static_cast<int>(*seats);
        } else if (name == "name") {
            options.name = value;
        } else if (name == "games") {
            auto games = durak::core::parse_decimal(value);
            if (!games || *games < 0 || *games > 1000) {
                log("durak: games must be a whole number from 0 to 1000, not \"", value, "\"");
                return 2;
            }
            options.games = static_cast<int>(*games);
        } else if (name == "server") {
            if (!apply_server(value, options, secure)) {
                log("durak: server must be ws://HOST:PORT or wss://HOST:PORT, not \"", value, "\"");
                return 2;
            }
        } else if (!name.empty()) {
            log("durak: the page's address has an unknown parameter \"", name, "\"; it is ignored");
        }
    }

    options.data_dir = kStorageFolder;
    options.secure_websocket = secure;
    mount_storage(kStorageFolder);
    return 0;
}

#endif
