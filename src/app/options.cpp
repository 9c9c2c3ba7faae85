/*
 * Turns the command line into one Options value, or into an error that names what was wrong, and
 * holds the help text for the same options. The arguments are walked once from left to right; two
 * small lambdas in the loop fetch an option's value and move the shared index past it. Limits on a
 * single value are checked as it is read. Conflicts between options are checked after the loop,
 * when the whole line is known, so the order in which options are typed does not matter. The first
 * problem met ends the parse.
 */
#include "app/options.h"

#include <charconv>

#include "core/text_fields.h"

namespace durak::app {

using platform::Error;

namespace {

// Accepts exactly three fields, each the single character 0 or 1. "1:0:0" passes; "1:0" fails on
// the count, and "1:2:0" fails on its second field.
bool parse_rules(std::string_view text)
{
    auto parts = core::split_fields(text, ':');
    if (parts.size() != 3)
        return false;
    for (auto part : parts)
        if (part != "0" && part != "1")
            return false;
    return true;
}

} // namespace

platform::Result<Options> parse_options(const std::vector<std::string_view>& args)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Stays on the option's own name while `i` moves on to its value, so the messages built
        // below name the option and not the value.
        std::string_view arg = args[i];
        // Captures `i` by reference: taking the value advances the loop, so the value is not read
        // again as an option. The bound is checked first, so a value missing at the end of the
        // line is an error. The next argument is taken whatever it looks like: "--name --quick"
        // gives the name "--quick".
        auto value = [&](std::string_view what) -> platform::Result<std::string> {
            if (i + 1 >= args.size())
                return Error{std::string(arg) + " needs " + std::string(what)};
            return std::string(args[++i]);
        };
        // Reads through value(), so a missing number and a bad one get different messages. Both
        // limits are included: with 2 and 6, "--create 6" passes and "--create 7" is refused with
        // the range in the text.
        auto number = [&](int min, int max) -> platform::Result<int> {
            auto text = value("a number");
            if (!text)
                return Error{text.error()};
            auto parsed = core::parse_decimal(*text);
            if (!parsed || *parsed < min || *parsed > max)
                return Error{std::string(arg) + " takes a whole number from " + std::to_string(min) + " to " +
                             std::to_string(max)};
            return *parsed;
        };

        // Only sets the flag. Parsing goes on, so a bad option elsewhere on the line is still
        // reported as an error.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--autoplay") {
            options.autoplay = true;
        } else if (arg == "--join-any") {
            options.join_any = true;
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--lobby-tour") {
            options.lobby_tour = true;
        } else if (arg == "--skill") {
            options.skill = true;
        } else if (arg == "--offer") {
            options.offer = true;
        } else if (arg == "--chat") {
            options.chat = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--accept-invite") {
            options.accept_invite = true;
        } else if (arg == "--idle-after-first-move") {
            options.idle_after_first_move = true;
        } else if (arg == "--invite") {
            auto text = value("a nickname");
            if (!text)
                return Error{text.error()};
            if (text->empty() || text->find(':') != std::string::npos)
                return Error{"--invite takes a nickname without ':'"};
            // `text` is known to hold a value here: the failed result has returned above. The same
            // pattern guards each option with a value below.
            options.invite = *text;
        } else if (arg == "--data" || arg == "--config" || arg == "--screenshot" || arg == "--name" ||
                   arg == "--game" || arg == "--entry" || arg == "--deck" || arg == "--rules" || arg == "--friend") {
            auto text = value("a value");
            if (!text)
                return Error{text.error()};
            if (arg == "--data")
                options.data_dir = *text;
            else if (arg == "--config")
                options.config = *text;
            else if (arg == "--screenshot")
                options.screenshot = *text;
            else if (arg == "--name")
                options.name = *text;
            else if (arg == "--friend")
                options.friend_name = *text;
            else if (arg == "--game")
                options.game = *text;
            else if (arg == "--entry")
                options.entry = *text;
            else if (arg == "--deck") {
                // Compared as text, so "036" is refused although it is the same number. The deck
                // stays a string because LobbyPilotOptions carries it as one and create_room looks
                // up a node by it.
                if (*text != "24" && *text != "36" && *text != "52")
                    return Error{"--deck takes 24, 36 or 52"};
                options.deck = *text;
            } else {
                // What reaches this branch is --rules, the one name of the outer condition not
                // tested above. A name added to that condition needs its own branch here, or its
                // value is parsed as rules.
                if (!parse_rules(*text))
                    return Error{"--rules takes three flags 0 or 1 joined by ':', for example 1:0:0"};
                options.rules = *text;
            }
        } else if (arg == "--games") {
            // Zero is a valid count with its own meaning, a run that ends at the menu, so the
            // range starts there and not at 1.
            auto n = number(0, 100000);
            if (!n)
                return Error{n.error()};
            options.games = *n;
        } else if (arg == "--drop-after") {
            // Starting at 1 keeps 0 free to mean "not given", which the checks after the loop rely
            // on when they test drop_after as a condition.
            auto n = number(1, 3600);
            if (!n)
                return Error{n.error()};
            options.drop_after = *n;
        } else if (arg == "--create") {
            // The lower limit of 2 leaves 0 to mean that no room is created; the checks below read
            // create_seats as a yes or no.
            auto n = number(2, 6);
            if (!n)
                return Error{n.error()};
            options.create_seats = *n;
        } else if (arg == "--stake") {
            auto n = number(0, 13);
            if (!n)
                return Error{n.error()};
            options.stake_position = *n;
        } else if (arg == "--time-scale") {
            auto text = value("a factor");
            if (!text)
                return Error{text.error()};
            double factor = 0;
            // from_chars ignores the locale, so the decimal sign is a point everywhere, and it
            // skips no leading spaces.
            auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), factor);
            // The whole text must be used up: "2x" parses as 2 but stops at the x and is refused.
            // The range is written as a negated "inside" test because from_chars accepts "nan",
            // and a NaN fails both comparisons; testing for "below or above" would let it through.
            if (ec != std::errc{} || end != text->data() + text->size() || !(factor >= 0.1 && factor <= 1000))
                return Error{"--time-scale takes a factor from 0.1 to 1000"};
            options.time_scale = factor;
        } else {
            return Error{"unknown option " + std::string(arg) + " (see --help)"};
        }
    }
    // From here on only combinations are checked. "--drop-after 5 --autoplay" passes because both
    // fields are filled in by now.
    if (options.drop_after && !options.autoplay)
        return Error{"--drop-after is a part of --autoplay"};
    // The tour is ruled out too, since it plays no table and so has no first move.
    if (options.idle_after_first_move && (!options.autoplay || options.lobby_tour))
        return Error{"--idle-after-first-move is a part of --autoplay at a table"};
    if (options.lobby_tour && (options.create_seats || options.join_any))
        return Error{"--lobby-tour plays no table: it excludes --create and --join-any"};
    if (!options.friend_name.empty() && !options.lobby_tour)
        return Error{"--friend is a part of --lobby-tour"};
    if (options.create_seats && options.join_any)
        return Error{"--create and --join-any exclude each other"};
    if (options.accept_invite && (options.create_seats || options.join_any))
        return Error{"--accept-invite joins the table it is invited to: not with --create or --join-any"};
    if (options.quick && (options.create_seats || options.join_any || options.lobby_tour))
        return Error{"--quick excludes --create, --join-any and --lobby-tour"};
    // Watching takes no seat, so whatever needs a seat, or another way of getting to a table, is
    // refused together with it. A new option of that kind belongs in this condition and in the
    // message.
    if (options.watch && (options.create_seats || options.join_any || options.quick || options.lobby_tour ||
                          options.accept_invite || options.chat || options.drop_after || options.idle_after_first_move))
        return Error{"--watch takes no seat: it excludes --create, --join-any, --quick, --lobby-tour, "
                     "--accept-invite, --chat, --drop-after and --idle-after-first-move"};
    return options;
}

std::string usage()
{
    // One string made of adjacent literals. The ranges and defaults in it are written by hand, so
    // a change to a limit in parse_options, such as 2 to 6 seats or 0 to 13 for the stake, has to
    // be repeated here.
    return "usage: durak [options]\n"
           "\n"
           "Plays Durak. With no servers configured it starts the game's own server inside the\n"
           "program, with bots, so a table is a few taps away.\n"
           "\n"
           "  --headless          run without a window\n"
           "  --autoplay          let the built-in pilot play, as a finger would\n"
           "  --data DIR          keep per-device storage in DIR (default: $XDG_DATA_HOME/durak)\n"
           "  --config FILE       deployment configuration (servers, keys); default DIR/config.json\n"
           "  --screenshot FILE   with --autoplay: save a PNG at each scene change and game end\n"
           "  --name NICK         the nickname the pilot registers\n"
           "  --game HOST:PORT    the game server (key from DURAK_GAME_KEY)\n"
           "  --entry HOST:PORT   the entry server (key from DURAK_ENTRY_KEY)\n"
           "  --games N           games the pilot plays (0: stop once the menu shows)\n"
           "  --create SEATS      the pilot creates a room of 2 to 6 seats ...\n"
           "  --deck 24|36|52     ... with this deck ...\n"
           "  --rules A:B:C       ... and these rules (transfer, throw-in by all, two trumps) ...\n"
           "  --stake P           ... and the stake slider at position P, 0 (free) to 13\n"
           "  --join-any          the pilot joins any open room instead\n"
           "  --quick             the pilot starts its games with the quick game button\n"
           "  --lobby-tour        the pilot tours the menu instead: buys and chooses a deck\n"
           "                      cosmetic, chooses an avatar, adds --friend NICK, sets preset 4\n"
           "  --time-scale X      headless: run the client's clock X times faster\n"
           "  --skill             the pilot makes one skill throw a game (needs a deck with animations)\n"
           "  --offer             the pilot takes the results' offer (a video, then the game's sum\n"
           "                      once more) whenever there is one\n"
           "  --chat              the pilot says one quick phrase a game and waits to see its bubble\n"
           "  --watch             the pilot takes no seat: it watches a running table from the\n"
           "                      room browser until --games N games there have ended\n"
           "  --invite NICK       the pilot invites the friend NICK while its table waits\n"
           "  --accept-invite     the pilot waits in the menu for an invitation and joins that table\n"
           "  --drop-after S      the pilot's process ends without a word S seconds into its\n"
           "                      first game, as a lost connection would\n"
           "  --idle-after-first-move  the pilot does nothing after its first move until the\n"
           "                      server's bot takes its seat, then presses \"Вернуться в игру\"\n"
           "                      and plays on\n"
           "  --help              this text\n";
}

} // namespace durak::app
