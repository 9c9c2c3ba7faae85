// The `durak` program's command line.

#include <gtest/gtest.h>

#include "app/options.h"

using durak::app::Options;
using durak::app::parse_options;

// Runs parse_options on argument lists that leave out the program's name and checks the Options or
// the error text that comes back. Accepted lists are checked field by field, including switches
// that were not given. Refused lists must name the option at fault, and an empty list shows the
// defaults of a plain run.
TEST(Options, AWholePilotRun)
{
    auto options = parse_options({"--headless", "--autoplay", "--name", "pilot1", "--game", "127.0.0.1:9000",
                                  "--entry", "127.0.0.1:9001", "--games", "3", "--create", "4", "--deck", "24",
                                  "--rules", "1:0:1", "--stake", "3", "--offer", "--time-scale", "8", "--data", "/tmp/p1"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_TRUE(options->headless);
    EXPECT_TRUE(options->autoplay);
    EXPECT_EQ(options->name, "pilot1");
    EXPECT_EQ(options->game, "127.0.0.1:9000");
    EXPECT_EQ(options->entry, "127.0.0.1:9001");
    EXPECT_EQ(options->games, 3);
    EXPECT_EQ(options->create_seats, 4);
    EXPECT_EQ(options->deck, "24");
    EXPECT_EQ(options->rules, "1:0:1");
    EXPECT_EQ(options->stake_position, 3);
    EXPECT_TRUE(options->offer);
    EXPECT_DOUBLE_EQ(options->time_scale, 8);
    EXPECT_EQ(options->data_dir, "/tmp/p1");
    // These three were not on the command line, so they must keep their defaults whatever else was
    // given.
    EXPECT_FALSE(options->skill);
    EXPECT_TRUE(options->invite.empty());
    EXPECT_FALSE(options->accept_invite);
}

TEST(Options, SkillThrowsAndInvitations)
{
    // An invitation goes with a created table here; the invited side below accepts without
    // --create, a pair that the refusals further down exclude.
    auto inviter = parse_options({"--autoplay", "--create", "2", "--skill", "--invite", "dina"});
    ASSERT_TRUE(inviter) << inviter.error();
    EXPECT_TRUE(inviter->skill);
    EXPECT_EQ(inviter->invite, "dina");
    auto invited = parse_options({"--autoplay", "--accept-invite"});
    ASSERT_TRUE(invited) << invited.error();
    EXPECT_TRUE(invited->accept_invite);
    // The same switch is refused without --autoplay, and also with --autoplay when --lobby-tour is
    // there.
    auto idle = parse_options({"--autoplay", "--quick", "--idle-after-first-move"});
    ASSERT_TRUE(idle) << idle.error();
    EXPECT_TRUE(idle->idle_after_first_move);
    // Looks at an earlier result again: the switch is off unless its own list had it.
    EXPECT_FALSE(invited->idle_after_first_move);
    auto watcher = parse_options({"--autoplay", "--watch", "--games", "2"});
    ASSERT_TRUE(watcher) << watcher.error();
    EXPECT_TRUE(watcher->watch);
    EXPECT_FALSE(invited->watch);
}

TEST(Options, BadValuesAreRefusedByName)
{
    // The texts follow the kind of mistake: "needs" for a missing value, "takes" for a value out
    // of range or malformed, and other wording for options that cannot go together. Only this part
    // of the message is fixed, so the rest of it may change freely.
    const struct {
        std::vector<std::string_view> args;
        const char* mentions;
    } cases[] = {
        {{"--games"}, "--games needs"},
        {{"--games", "x"}, "--games takes"},
        {{"--create", "7"}, "--create takes"},
        {{"--deck", "30"}, "--deck takes"},
        {{"--stake", "14"}, "--stake takes"},
        {{"--rules", "1:0"}, "--rules takes"},
        {{"--rules", "1:2:0"}, "--rules takes"},
        {{"--time-scale", "0"}, "--time-scale takes"},
        {{"--time-scale", "fast"}, "--time-scale takes"},
        {{"--create", "2", "--join-any"}, "exclude"},
        {{"--invite"}, "--invite needs"},
        {{"--invite", "a:b"}, "--invite takes"},
        {{"--accept-invite", "--create", "2"}, "--accept-invite joins"},
        {{"--accept-invite", "--join-any"}, "--accept-invite joins"},
        {{"--idle-after-first-move"}, "--idle-after-first-move is a part of --autoplay"},
        {{"--autoplay", "--lobby-tour", "--idle-after-first-move"}, "--idle-after-first-move is a part"},
        {{"--watch", "--create", "2"}, "--watch takes no seat"},
        {{"--watch", "--quick"}, "--watch takes no seat"},
        {{"--watch", "--chat"}, "--watch takes no seat"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    // An accepted bad list ends the test at once, as there is no error to read, while a wrong
    // message is reported and the loop goes on to the next case.
    for (const auto& c : cases) {
        auto options = parse_options(c.args);
        ASSERT_FALSE(options) << c.mentions;
        EXPECT_NE(options.error().find(c.mentions), std::string::npos) << options.error();
    }
}

TEST(Options, DefaultsPlayOneGame)
{
    auto options = parse_options({});
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->headless);
    EXPECT_EQ(options->games, 1);
    EXPECT_EQ(options->deck, "36");
    EXPECT_EQ(options->rules, "0:0:0");
    // Asking for help is a successful parse with a flag set, not an error.
    EXPECT_TRUE(parse_options({"--help"})->help);
}
