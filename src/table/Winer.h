#pragma once
// Winer: the results screen, on the scene object "GameOver". When a game ends the table loop opens
// it with the outcome; it names the outcome by table size, lights three stars, lets fifteen coins
// fly to the first prize winner's place (or the own avatar), counts the coins and the experience
// up, shows a level-up when the points reach the next level, and finally sets `Konmec`, which the
// table events wait for before they load the table scene afresh.
//
// The count-up changes only the session's display copies GameManager.Monets and
// GameManager.NowPoints; the next profile from the server overwrites them.

#include <array>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/engine.h"
#include "platform/rewarded_video.h"

namespace durak::table {

// ---- The results' arithmetic ----------------------------------------------------------------------

// Prizes, points and level thresholds are the game's own table, shared with the server:
// core/prizes.h.
// How much one count-up step adds so that a count over `distance` takes at most kCountSteps steps.
inline constexpr int kCountSteps = 300;
int count_step(int distance);

// ---- The component ---------------------------------------------------------------------------------

class Winer final : public platform::ComponentOf<Winer> {
public:
    Winer() = default;
    Winer(const Winer&) = delete;

    // ---- View elements (scene references) ----------------------------------------------------------
    platform::Ref<platform::Node> panel;                  // what the screen shows; shown when it opens
    std::array<platform::Ref<platform::Node>, 3> Stars;
    platform::Ref<platform::Node> coin;                   // the coin template
    std::array<platform::Ref<platform::Node>, 15> prefbs; // the coins of the shower
    platform::Ref<platform::Node> InfoPanel;              // coin and point counters
    platform::Ref<platform::AudioSource> Audio;           // effects
    platform::Ref<platform::AudioSource> AudioMus;        // music
    std::string MonetkaTake = "MonetkaTake";              // clips
    std::string Fereverk = "Fereverk";
    std::string MusWin = "MusWin";
    platform::Ref<platform::Node> WhatWrong, WhatLose, ButText, Monets, Oput;  // texts
    platform::Ref<platform::Node> sl;                     // the loading screen
    platform::Ref<platform::Node> avatar;                 // the own avatar
    platform::Ref<platform::Node> LVL;                    // level-up badge: burst, level text
    platform::Ref<platform::Node> ButtonStop;             // the skip button
    platform::Ref<platform::Node> OfferButton;            // the button ButText captions; none on a draw
    // Beyond the game's own elements, the game's figures: the place at the table, and the level
    // with a bar of the points towards the next one.
    platform::Ref<platform::Node> place_text, level_line, level_bar;
    // A spectator's results: every seat's place, one line each, where a player's figures stand.
    platform::Ref<platform::Node> watched_places;
    // The menu button beside the offer; alone in the middle when there is no offer.
    platform::Ref<platform::Node> HomeButton;
    std::string placement = "rewardedVideo";              // the offer's video

    // ---- State ---------------------------------------------------------------------------------------
    bool over = false;              // the coin shower is running
    int ff = 0;                     // the coin that flies now
    platform::Vec3 pos;             // world position the coins fly to
    float speed = 24;               // coins move at speed − 4 world units per second
    float distanc = 0.6f;           // a coin this close has arrived
    int maxPlayerds = 0;
    int Places = -1;
    bool pobedil = false;
    bool nichysaa = false;
    bool Konmec = false;            // the display has finished

    // What the server paid, as the table saw it: the balance before the game (the own profile the
    // scene started with, whose stake was not yet held) and after it (the profile the server
    // sends once the game is settled). The coin line shows the difference; -1 while unknown.
    int coins_before = -1;
    int coins_after = -1;
    // The settled profile counts the player's first win: its bonus (core::kFirstWinBonus) is in
    // what was paid but not in the game's sum, which the offer pays once more.
    bool first_win = false;
    // What the server says the offer pays ("GameOffer:"), -1 until it said; it decides over the
    // coins' arithmetic, which cannot tell a bonus from the game's sum.
    int server_offer = -1;
    void offer_settled(int sum);
    // The own place at the table, from 1; 0 when the game has none (a draw). The table sets it.
    int final_place = 0;
    // The panel shows at least this long before the next game may replace it, unless the player
    // presses on.
    static constexpr double kShowSeconds = 10;
    // How long the count-up waits for the settled profile before it counts from the stake.
    static constexpr double kSettlementWait = 3;

    // ---- Operations ----------------------------------------------------------------------------------
    // Opens the results: the first winner's place (none for the own seat), the own place among the
    // winners (-1 when absent), the stake as text, the table size, win and draw.
    platform::Routine FuckOff(platform::Ref<platform::Node> who, int place, std::string how, int maxPlayers,
                              bool win, bool nichya);
    // The results as a spectator sees them: "ИГРА ОКОНЧЕНА", who was left holding cards (the
    // outcome line) and every seat's place; no coins, no experience, no offer. It ends (`Konmec`) after kShowSeconds or
    // "ДАЛЕЕ", and the table goes on to the next game.
    platform::Routine Watched(std::string outcome, std::string places);
    static constexpr std::string_view kWatchedTitle = "ИГРА ОКОНЧЕНА";
    void Winner(platform::Ref<platform::Node> who);       // starts the coin shower toward `who`
    platform::Routine Denga();                            // the count-up and the level-up
    void StopCorotines();                                 // ends the display at once
    void GoToHome();                                      // to the main menu through the loader
    void ShowResulwt(platform::VideoResult result);       // into the table scene through the loader
    // The offer button: a rewarded video, after which the server pays the game's sum once more
    // (the winnings after a win, the stake after a loss). Offered while there is a sum to pay and
    // a video to show, once a game.
    void Offer();
    bool offer_available() const;
    bool offer_claimed() const { return m_offer_claimed; }

    // ---- Component -----------------------------------------------------------------------------------
    void start() override;                                // initialises the advertising service
    void update(float dt) override;                       // the coin flight

private:
    void play(platform::Ref<platform::AudioSource>& source, const std::string& clip, float volume);
    void set_outcome_line(bool win, const std::string& stake);
    // The coins the game paid the player, as far as the table knows now: what the server paid
    // once its settled profile is here, else the prize less the stake.
    int coins_paid(bool win, int stake) const;
    void show_level(int points, int threshold, int level);
    void show_offer(bool shown);
    void keep_over_the_table();
    float m_home_x = 0;            // where the scene put the menu button, beside the offer
    void on_video_finished(std::string_view placement, platform::VideoResult result);
    void update_offer();
    int m_offer_sum = 0;           // what the offer would pay as the table sees it; 0 offers nothing
    bool m_offer_showing = false;  // its video is playing
    bool m_offer_claimed = false;  // watched and asked for
    int m_coins_shown = -1;        // the balance the coin line ended on
    double m_opened_at = 0;
    bool m_win = false;
    void set_text(platform::Ref<platform::Node>& node, const std::string& text);
    void load_through_loader(int scene);
};

} // namespace durak::table
