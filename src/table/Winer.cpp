#include "table/Winer.h"

#include <algorithm>

#include "core/ClientSript.h"
#include "core/GameManager.h"
#include "core/commands.h"
#include "core/prizes.h"
#include "core/text_fields.h"
#include "core/deployment_config.h"
#include "startup/LoadingScreen.h"
#include "platform/log.h"
#include "platform/view.h"

namespace durak::table {

namespace view = platform::view;

using platform::Node;
using platform::Vec2;
using platform::Vec3;

namespace {

// The first three are in seconds: between stars, between counter ticks, and for reading a finished
// step.
constexpr double kStarGap = 0.2;
constexpr double kCountTick = 0.03;
constexpr double kPause = 2;
constexpr int kCoins = 15;
constexpr Vec2 kCoinSize{0.5f, 0.5f};

// Four to six seats have several prize places, so the texts speak of a prize place instead of
// winning or losing.
bool large_table(int seats) { return seats >= 4 && seats <= 6; }

} // namespace

// ---- Arithmetic ---------------------------------------------------------------------------------------

int count_step(int distance)
{
    // A large stake would otherwise count one coin per tick for hours.
    return std::max(1, (distance + kCountSteps - 1) / kCountSteps);
}

// ---- Helpers ----------------------------------------------------------------------------------------------

void Winer::play(platform::Ref<platform::AudioSource>& source, const std::string& clip, float volume)
{
    if (platform::AudioSource* s = source.get()) {
        s->volume = volume;
        s->play_one_shot(clip);
    }
}

void Winer::set_text(platform::Ref<Node>& node, const std::string& text) { view::set_text(node.get(), text); }

void Winer::load_through_loader(int scene)
{
    // Without a loading screen the scene is loaded directly. Otherwise the screen is made active
    // first, and the routine is started on the loader instead of this component.
    Node* screen = sl.get();
    auto* loader = screen ? screen->get_component<startup::LoadingScreen>() : nullptr;
    if (!loader) {
        engine().load_scene(scene);
        return;
    }
    screen->set_active(true);
    loader->start_routine(loader->LoadScreen(scene));
}

// ---- Component -----------------------------------------------------------------------------------------------

void Winer::start()
{
    auto* video = engine().find_service<platform::RewardedVideo>();
    if (!video)
        return;  // no advertising on this device
    const auto* config = engine().find_service<core::DeploymentConfig>();
    core::DeploymentConfig defaults;
    video->initialise(config ? config->ads_game_id : defaults.ads_game_id, false);
    // The callback captures this, which is why the listener is registered with the component's
    // life token.
    video->add_listener(life_token(), {nullptr, [this](std::string_view placement, platform::VideoResult result) {
                                           on_video_finished(placement, result);
                                       }});
}

// ---- The offer --------------------------------------------------------------------------------------------------

bool Winer::offer_available() const
{
    const auto* video = engine().find_service<platform::RewardedVideo>();
    // The offer needs a sum above zero, no earlier claim, no video on screen and a loaded one. As
    // update_offer asks this each frame, the button follows the video's readiness.
    return m_offer_sum > 0 && !m_offer_claimed && !m_offer_showing && video && video->is_ready(placement);
}

void Winer::Offer()
{
    if (!offer_available()) {
        platform::log("results: the offer is not available now");
        return;
    }
    // Set before the video is shown, because on_video_finished drops a result that arrives while
    // this flag is off.
    m_offer_showing = true;
    engine().find_service<platform::RewardedVideo>()->show(placement);
}

void Winer::on_video_finished(std::string_view shown, platform::VideoResult result)
{
    if (!m_offer_showing || shown != placement)
        return;
    // Cleared for every outcome, so a video that was broken off leaves the offer open for another
    // try.
    m_offer_showing = false;
    if (result != platform::VideoResult::Watched)
        return;
    auto* connection = engine().find_component<core::ClientSript>("Client");
    if (!connection) {
        platform::log("results: the video was watched but there is no game connection to claim the offer");
        return;
    }
    connection->LookReklama(core::kGameOfferVideo);
    // Reached only after the claim was sent; without a connection the offer stays unclaimed.
    m_offer_claimed = true;
}

void Winer::update_offer()
{
    // A hidden button is left alone.
    if (Node* button = OfferButton.get(); button && button->active_self())
        if (platform::Button* press = button->button())
            press->interactable = offer_available();
    // The server pays the offer with a fresh profile: the coin line follows it.
    if (m_offer_claimed && m_coins_shown >= 0 && coins_after > m_coins_shown) {
        // Raising the shown amount along with the line makes each increase play its sound once.
        // Until Denga has finished the coin count the shown amount is -1, which keeps this from
        // interfering with the counter.
        m_coins_shown = coins_after;
        core::GameManager::of(engine()).Monets = coins_after;
        set_text(Monets, std::to_string(coins_after));
        play(Audio, MonetkaTake, 0.5f);
    }
}

// ---- Opening --------------------------------------------------------------------------------------------------

platform::Routine Winer::FuckOff(platform::Ref<Node> who, int place, std::string how, int maxPlayers, bool win,
                                 bool nichya)
{
    view::show(panel.get(), true);
    maxPlayerds = maxPlayers;
    Places = place;
    nichysaa = nichya;
    bool large = large_table(maxPlayers);
    if (nichya) {
        set_text(WhatWrong, "НИЧЬЯ");
        set_text(ButText, "");
        set_text(WhatLose, "");
    } else if (win) {
        pobedil = true;
        set_text(WhatWrong, large ? "ВЫ ЗАНЯЛИ ОДНО ИЗ ПРИЗОВЫХ МЕСТ! ПОЗДРАВЛЯЕМ!" : "ВЫ ВЫИГРАЛИ");
        set_text(ButText, "УДВОИТЬ СУММУ");
    } else {
        set_text(WhatWrong, large ? "ВЫ НЕ ЗАНЯЛИ НЕ ОДНО ИЗ ПРИЗОВЫХ МЕСТ!" : "ВЫ ПРОИГРАЛИ");
        set_text(ButText, "ВЕРНУТЬ СТАВКУ");
    }
    // A draw has nothing to offer, and its button would stand there without a caption; nor has a
    // free table. The settled profile may still find the sum to be nothing.
    m_offer_claimed = false;
    m_offer_showing = false;
    m_coins_shown = -1;
    m_offer_sum = nichya ? 0 : core::parse_decimal(how).value_or(0);
    show_offer(m_offer_sum > 0);
    m_win = win;
    m_opened_at = engine().time();
    keep_over_the_table();
    const auto& session = core::GameManager::of(engine());
    if (Node* place = place_text.get()) {
        view::set_text(place, final_place > 0 ? std::to_string(final_place) + " из " + std::to_string(maxPlayers)
                                              : std::string("ничья"));
    }
    show_level(session.NowPoints, session.ToNextLvl, session.lvl);
    if (!nichya)
        set_outcome_line(win, how);
    if (platform::AudioSource* effects = Audio.get())
        effects->volume = 1;
    // Only a win that paid is celebrated: a draw, a free table or a place that only returned the
    // stake is no reason for stars, a coin shower and a fanfare. What the server paid is waited
    // for a little, as the count-up does.
    const double asked = engine().time();
    while (win && !nichya && coins_before >= 0 && coins_after < 0 && engine().time() - asked < kSettlementWait)
        co_await platform::next_frame();
    const bool celebrate = win && !nichya && coins_paid(win, core::parse_decimal(how).value_or(0)) > 0;
    if (!celebrate) {
        view::show(InfoPanel.get(), true);
        start_routine(Denga());
        co_return;
    }
    if (platform::AudioSource* music = AudioMus.get()) {
        music->clip = MusWin;
        music->play();
    }
    play(Audio, Fereverk, 1);
    view::show(Stars[1].get(), true);
    co_await platform::wait_seconds(kStarGap);
    play(Audio, Fereverk, 1);
    view::show(Stars[0].get(), true);
    co_await platform::wait_seconds(kStarGap);
    play(Audio, Fereverk, 1);
    view::show(Stars[2].get(), true);
    Winner(who);
}

platform::Routine Winer::Watched(std::string outcome, std::string places)
{
    view::show(panel.get(), true);
    view::show(InfoPanel.get(), false);
    set_text(WhatWrong, std::string(kWatchedTitle));
    set_text(WhatLose, outcome);
    set_text(watched_places, places);
    view::show(watched_places.get(), !places.empty());
    m_offer_sum = 0;
    show_offer(false);
    m_opened_at = engine().time();
    keep_over_the_table();
    while (engine().time() - m_opened_at < kShowSeconds)
        co_await platform::next_frame();
    Konmec = true;
}

// ---- Coin shower ----------------------------------------------------------------------------------------------

void Winer::Winner(platform::Ref<Node> who)
{
    Node* canvas = engine().find("Canvas");
    Vec2 area = canvas ? canvas->size() : Vec2{};
    Node* target = who ? who.get() : avatar.get();
    // The goal is fixed once, so coins fly to where the target stood when the shower began, or to
    // the origin if there is none.
    pos = target ? target->world_position() : Vec3{};
    Node* holder = panel ? panel.get() : &node();
    auto& random = engine().random();
    for (int i = 0; i < kCoins; ++i) {
        // The slot is emptied even without a coin template. update treats an empty slot as a
        // landed coin, so the sequence still reaches the counters.
        prefbs[static_cast<std::size_t>(i)].reset();
        if (!coin)
            continue;
        Node& piece = engine().instantiate(*coin, holder);
        // Coins are scattered around the holder's centre: an 800 by 600 canvas gives x from -400
        // to 400 and y from -300 to 300.
        piece.set_local_position({random.range(-area.x / 2, area.x / 2), random.range(-area.y / 2, area.y / 2), 0});
        piece.set_size(kCoinSize);
        piece.set_active(true);
        prefbs[static_cast<std::size_t>(i)] = &piece;
    }
    ff = 0;
    over = true;
}

void Winer::keep_over_the_table()
{
    // The whole table lies under the panel's shade, what was laid on it after the panel was built
    // too (the discard pile's backs, a hand-out that arrives with the end); the loading screen
    // stays over everything.
    Node* holder = &node();
    Node* parent = holder->parent();
    Node* loader = sl.get();
    if (!parent || parent->child_count() == 0)
        return;
    Node* last = parent->child(parent->child_count() - 1);
    Node* before_last = parent->child_count() >= 2 ? parent->child(parent->child_count() - 2) : nullptr;
    if (last == holder || (last == loader && before_last == holder))
        return;
    holder->set_as_last_sibling();
    if (loader && loader->parent() == parent)
        loader->set_as_last_sibling();
}

void Winer::update(float dt)
{
    update_offer();
    if (panel && panel->active_self())
        keep_over_the_table();
    if (!over)
        return;
    Node* piece = ff < kCoins ? prefbs[static_cast<std::size_t>(ff)].get() : nullptr;
    if (piece) {
        Vec3 at = piece->world_position();
        Vec3 to{pos.x, pos.y, at.z};
        float left = platform::distance(at, to);
        if (left > distanc) {
            float step = std::min((speed - 4) * dt, left);
            piece->set_world_position(at + (to - at).normalized() * step);
            return;
        }
    }
    if (platform::AudioSource* effects = Audio.get())
        effects->volume = 0.5f;
    play(Audio, MonetkaTake, 0.5f);
    if (piece)
        engine().destroy(*piece);
    if (ff >= kCoins - 1) {
        view::show(InfoPanel.get(), true);
        over = false;
        start_routine(Denga());
    } else {
        ++ff;
    }
}

// ---- Count-up -------------------------------------------------------------------------------------------------

platform::Routine Winer::Denga()
{
    auto& session = core::GameManager::of(engine());
    const int stake = session.MineHowInRoom;
    const int points = core::table_points(maxPlayerds);

    // The settled profile normally comes with the end of the game; a slow one is waited for a
    // little, and without it the coins are counted from the stake as the table size says.
    const double asked = engine().time();
    while (coins_before >= 0 && coins_after < 0 && engine().time() - asked < kSettlementWait)
        co_await platform::next_frame();
    // Where the coin counter starts and where it ends.
    int from = session.Monets, to = session.Monets;
    if (coins_before >= 0 && coins_after >= 0) {
        if (!nichysaa)
            set_outcome_line(pobedil, std::to_string(stake));
        from = coins_before;
        to = coins_after;
    } else if (pobedil) {
        from = session.Monets - stake;
        to = from + static_cast<int>(core::place_prize(maxPlayerds, Places, stake)) - stake;
    } else if (nichysaa) {
        from = to = session.Monets - stake;
    }
    // A loss without the settled profile changes no coins; the line still shows them.
    session.Monets = from;
    set_text(Monets, std::to_string(from));
    if (platform::AudioSource* effects = Audio.get())
        effects->volume = 0.2f;
    if (to > from) {
        int step = count_step(to - from);
        while (session.Monets < to) {
            co_await platform::wait_seconds(kCountTick);
            session.Monets = std::min(to, session.Monets + step);
            set_text(Monets, std::to_string(session.Monets) + "/" + std::to_string(to));
            play(Audio, MonetkaTake, 0.2f);
        }
        co_await platform::wait_seconds(kPause);
    } else {
        session.Monets = to;
        set_text(Monets, std::to_string(to));
    }
    m_coins_shown = to;

    int target = session.NowPoints + points;
    auto show_points = [&] {
        set_text(Oput, std::to_string(session.NowPoints) + "/" + std::to_string(session.ToNextLvl));
        show_level(session.NowPoints, session.ToNextLvl, session.lvl);
    };
    show_points();
    int step = count_step(target - session.NowPoints);
    while (session.NowPoints < target) {
        co_await platform::wait_seconds(kCountTick);
        session.NowPoints = std::min(target, session.NowPoints + step);
        show_points();
        play(Audio, MonetkaTake, 0.2f);
    }
    co_await platform::wait_seconds(kPause);

    const int reached = session.NowPoints;
    const int threshold = session.ToNextLvl;
    const int level = session.lvl;
    if (reached >= threshold) {
        const int next_threshold = core::next_level_threshold(threshold);
        set_text(Oput, std::to_string(reached - threshold) + "/" + std::to_string(next_threshold));
        Node* badge = LVL.get();
        Node* burst = badge ? badge->child(0) : nullptr;
        Node* level_text = badge ? badge->child(1) : nullptr;
        view::set_text(level_text, std::to_string(level));
        view::show(badge, true);
        co_await platform::wait_seconds(kPause);
        if (level_text)
            if (auto* animation = level_text->get_component<platform::Animator>())
                animation->set_bool("Play", true);
        play(Audio, Fereverk, 1);
        view::show(burst, true);
        co_await platform::wait_seconds(0.1);
        view::set_text(level_text, std::to_string(level + 1));
        show_level(reached - threshold, next_threshold, level + 1);
        co_await platform::wait_seconds(kPause);
    }

    // The skip button stays as the way on: the panel waits for it, or for the next game once it
    // has shown long enough to be read.
    co_await platform::wait_seconds(kPause);
    while (engine().time() - m_opened_at < kShowSeconds)
        co_await platform::next_frame();
    Konmec = true;
}

int Winer::coins_paid(bool win, int stake) const
{
    if (coins_before >= 0 && coins_after >= 0)
        return coins_after - coins_before;
    if (!win)
        return -stake;
    return static_cast<int>(core::place_prize(maxPlayerds, Places, stake)) - stake;
}

void Winer::show_offer(bool shown)
{
    view::show(OfferButton.get(), shown);
    Node* home = HomeButton.get();
    if (!home)
        return;
    if (m_home_x == 0)
        m_home_x = home->local_position().x;
    const platform::Vec3 at = home->local_position();
    home->set_local_position({shown ? m_home_x : 0.0f, at.y, at.z});
}

void Winer::show_level(int points, int threshold, int level)
{
    view::set_text(level_line.get(), "Уровень " + std::to_string(level));
    if (Node* bar = level_bar.get())
        bar->add_image().fill_amount = threshold > 0 ? std::clamp(static_cast<float>(points) / static_cast<float>(threshold), 0.0f, 1.0f) : 0.0f;
}

void Winer::offer_settled(int sum)
{
    server_offer = sum;
    if (m_coins_shown < 0 && coins_after < 0)
        return; // the outcome line, when it is written, takes it
    m_offer_sum = sum;
    show_offer(sum > 0);
}

void Winer::set_outcome_line(bool win, const std::string& stake)
{
    // What the server paid when its settled profile is here; the stake until then.
    std::string figure = stake;
    if (coins_before >= 0 && coins_after >= 0) {
        int paid = coins_after - coins_before;
        if (paid != 0)
            win = paid > 0;
        figure = std::to_string(paid >= 0 ? paid : -paid);
        // What the server would pay once more is what it paid, or took, less a first win's bonus.
        m_offer_sum = paid >= 0 ? paid : -paid;
        if (first_win && paid > 0)
            m_offer_sum = std::max(0, paid - core::kFirstWinBonus);
        if (server_offer >= 0)
            m_offer_sum = server_offer;
        if (m_offer_sum == 0)
            show_offer(false);
    }
    set_text(WhatLose, (win ? "ВЫ ЗАРАБОТАЛИ " : "ВЫ ПОТЕРЯЛИ ") + figure + " МОНЕТ");
}

// ---- Leaving ----------------------------------------------------------------------------------------------------

void Winer::StopCorotines()
{
    // NOTE: the advert that could stand in for the end here is drawn from a range that never
    // yields it, so it is left out.
    stop_all_routines();
    // The coin flight is driven by update and not by a routine, so stopping the routines would not
    // end it; left on, it would start Denga again.
    over = false;
    // A count cut short leaves the session at an intermediate amount, so the settled balance is
    // written over it when known.
    if (coins_after >= 0)
        core::GameManager::of(engine()).Monets = coins_after;
    Konmec = true;
}

void Winer::GoToHome() { load_through_loader(1); }

// The video result is ignored: scene 2 is loaded whatever the outcome.
void Winer::ShowResulwt(platform::VideoResult) { load_through_loader(2); }

} // namespace durak::table
