#include "server/game/table_game.h"

#include "core/commands.h"
#include "core/json_records.h"
#include "core/opening_deal.h"
#include "core/text_fields.h"
#include "platform/log.h"
#include "server/app/metrics.h"
#include "server/game/bot_player.h"
#include "server/game/game_offers.h"
#include "server/game/move_advisor.h"
#include "server/net/replies.h"
#include "server/game/settlement.h"
#include "server/game/snapshot_text.h"
#include "server/game/table_texts.h"

#include <algorithm>

namespace durak::server {

namespace {

using std::chrono::milliseconds;

std::size_t seat_index(int seat)
{
    return static_cast<std::size_t>(seat);
}

// Each game's deal comes from the table's seed, the room and the game's number, so a game can be
// replayed from the log line that names them.
std::uint64_t game_seed(std::uint64_t seed, int code, int game)
{
    SeededRandom mix(seed ^ (static_cast<std::uint64_t>(code) << 32) ^ static_cast<std::uint64_t>(game));
    return mix.next();
}

// The seats a running move waits for, in the order the table plays for them when the time runs
// out: the attacker on an empty table; the defender facing an unbeaten card; otherwise everybody
// who may still add a card (a take announced or every card beaten), then the defender who took.
std::vector<int> awaited_seats(const GameRules& game)
{
    if (game.table().empty())
        return {game.attacker()};
    if (game.unbeaten_count() > 0 && !game.take_announced())
        return {game.defender()};
    std::vector<int> seats;
    for (int step = 0; step < game.seats(); ++step) {
        const int seat = (game.attacker() + step) % game.seats();
        if (seat != game.defender() && game.in_game(seat) && !game.counts_as_done(seat))
            seats.push_back(seat);
    }
    if (seats.empty())
        seats.push_back(game.defender());
    return seats;
}

// The command a move arrives as, for log lines.
std::string_view move_word(MoveKind kind)
{
    auto word = [](CommandWord w) { return core::command_form(w).word; };
    switch (kind) {
    case MoveKind::Play: return word(CommandWord::AddKartInRoom);
    case MoveKind::Defend: return word(CommandWord::BitoCarts);
    case MoveKind::Transfer: return word(CommandWord::PerevodKart);
    case MoveKind::AnnounceTake: return word(CommandWord::TakeMB);
    case MoveKind::CompleteTake: return word(CommandWord::TakeCarts);
    case MoveKind::DeclareDone: return word(CommandWord::IAmBito);
    }
    return "move";
}

int index_of(DeckSize deck, Card card)
{
    auto index = card_index(deck, card);
    return index ? *index : -1;
}

} // namespace

TableSession::TableSession(Room& room, TableHost& host, TableSettings settings)
    : m_host(host), m_settings(settings), m_config(table_config(room.settings())),
      m_random(game_seed(settings.seed, room.code(), -1)), m_chat(game_seed(settings.seed, room.code(), -2), room.settings().seats),
      m_seats(seat_index(room.settings().seats))
{
    m_now = m_host.table_now();
    if (m_settings.bots && !room.full())
        m_fill_due = m_now + m_settings.bot_wait;
}

bool TableSession::ready(int seat) const
{
    return seat >= 0 && seat_index(seat) < m_seats.size() && m_seats[seat_index(seat)].ready;
}

bool TableSession::played_by_server(int seat) const
{
    return seat >= 0 && seat_index(seat) < m_seats.size() && m_seats[seat_index(seat)].played_by_server;
}

// --- The lobby's calls ----------------------------------------------------------------------------

void TableSession::on_command(Room& room, int seat, const ParsedCommand& command)
{
    m_now = m_host.table_now();
    if (m_closing) {
        refuse(room, seat, command.form->word, "the game was broken off and the room is closing");
        return;
    }
    m_seats[seat_index(seat)].listening = true;
    switch (command.id()) {
    case CommandWord::AboutMyroomPLs: send_view(room, seat); break;
    case CommandWord::IAmReady: ready_command(room, seat, command.field(0)); break;
    case CommandWord::AnimKinut: skill_throw(room, seat, command); break;
    case CommandWord::AnimationVzyat: skill_take(room, seat, command); break;
    case CommandWord::IAmBack: back_command(room, seat); break;
    case CommandWord::QuickPhrase: quick_phrase(room, seat, command.number(0)); break;
    case CommandWord::ILivedFormStol:
        // Leaving goes through the lobby, as a lost connection does; during a game it breaks
        // the game off (on_leave).
        if (const Seat* person = room.seat_at(seat))
            m_host.send_away(person->peer, Farewell::Silent);
        break;
    default: move_command(room, seat, command); break;
    }
}

void TableSession::on_sit(Room& room, int seat)
{
    m_now = m_host.table_now();
    m_seats[seat_index(seat)] = SeatState{};
    m_seats[seat_index(seat)].sitting = ++m_sittings;
    m_chat.forget(seat);
    m_views_due = true;
    m_fill_due.reset();
    if (m_settings.bots && !room.full())
        m_fill_due = m_now + m_settings.bot_wait;
    maybe_start(room);
}

void TableSession::on_drop(Room& room, int seat)
{
    m_now = m_host.table_now();
    if (const Seat* person = room.seat_at(seat))
        platform::log("table ", room.code(), ": ", log_text(person->name), " at seat ", seat,
                      " lost the connection during the game; the seat waits for them, played on time-outs");
    m_seats[seat_index(seat)].listening = false;
}

void TableSession::on_rejoin(Room& room, int seat)
{
    m_now = m_host.table_now();
    SeatState& state = m_seats[seat_index(seat)];
    // Back in its own hands: the table stops playing for it. It listens again once its client has
    // opened the table and asked for it.
    state.listening = false;
    state.timeouts_in_row = 0;
    state.played_by_server = false;
    if (const Seat* person = room.seat_at(seat))
        platform::log("table ", room.code(), ": ", log_text(person->name), " is back at seat ", seat);
}

void TableSession::on_leave(Room& room, int seat)
{
    m_now = m_host.table_now();
    if (m_closing)
        return;
    const Seat* person = room.seat_at(seat);
    if (m_game && person) {
        platform::log("table ", room.code(), ": ", log_text(person->name), " at seat ", seat,
                      " left during the game; the game is broken off");
        break_off(room, seat, kLeaverText);
        return;
    }
    m_seats[seat_index(seat)] = SeatState{};
    // The table is no longer full, so everybody presses ready again once it is (the client hides
    // its ready button and forgets that it was pressed).
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        const Seat* other = room.seat_at(static_cast<int>(i));
        if (other && !other->bot) {
            m_seats[i].ready = false;
            // A stake still being taken for a ready stays held, but the ready is taken back.
            if (m_seats[i].taking_stake)
                m_seats[i].ready_asked = false;
            else
                m_seats[i].ready_asked.reset();
        }
    }
    m_views_due = true;
    if (m_settings.bots)
        m_fill_due = m_now + m_settings.bot_wait;
}

void TableSession::on_shutdown(Room& room)
{
    m_now = m_host.table_now();
    if (m_game && !m_closing) {
        // The lobby returns every stake still held once this returns.
        m_broken_off = true;
        m_broken_notice = broken_off_notice(kStoppedText, -1);
        publish(room, {});
    }
    m_closing = true;
}

void TableSession::on_tick(Room& room, MonotonicTime now)
{
    m_now = now;
    if (m_closing)
        return;
    if (m_views_due) {
        m_views_due = false;
        send_views(room);
    }
    if (!m_game) {
        if (m_fill_due && now >= *m_fill_due) {
            m_fill_due.reset();
            if (m_settings.bots && !room.full() && room.people() > 0)
                fill_with_bots(room);
        }
        for (std::size_t i = 0; i < m_seats.size(); ++i) {
            SeatState& state = m_seats[i];
            const Seat* person = room.seat_at(static_cast<int>(i));
            if (person && !person->bot && state.ready_by && now >= *state.ready_by && !state.ready) {
                state.ready_by.reset();
                platform::log("table ", room.code(), ": ", log_text(person->name), " at seat ", i,
                              " was not ready within ", m_settings.ready_wait.count() / 1000,
                              " s after the game and loses the seat");
                send_away_saying(room, static_cast<int>(i), kNotReadyText);
            }
        }
        return;
    }

    if (m_move_deadline && now >= *m_move_deadline) {
        force_timeouts(room);
        return;
    }
    if (m_bot_due && now >= *m_bot_due) {
        if (!bot_turn(room))
            m_bot_due.reset();
        if (!m_game)
            return;
    }
    // Once a second while the move runs, so that the client's timer counts down.
    if (m_move_deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(*m_move_deadline - now).count();
        const std::int64_t second = (left + 999) / 1000;
        if (second != m_shown_second) {
            m_shown_second = second;
            publish(room, {});
        }
    }
}

std::optional<MonotonicTime> TableSession::next_tick() const
{
    if (m_closing)
        return std::nullopt;
    if (m_views_due)
        return m_now;
    std::optional<MonotonicTime> nearest;
    const auto consider = [&nearest](std::optional<MonotonicTime> at) {
        if (at && (!nearest || *at < *nearest))
            nearest = at;
    };
    if (!m_game) {
        consider(m_fill_due);
        for (const SeatState& state : m_seats)
            if (!state.ready)
                consider(state.ready_by);
        return nearest;
    }
    consider(m_bot_due);
    if (m_move_deadline) {
        // The shown second changes once no more than (shown - 1) whole seconds are left.
        const milliseconds shown_until{std::max<std::int64_t>(m_shown_second - 1, 0) * 1000};
        consider(*m_move_deadline - shown_until);
    }
    return nearest;
}

// --- Commands -------------------------------------------------------------------------------------

void TableSession::ready_command(Room& room, int seat, std::string_view value)
{
    if (m_game) {
        refuse(room, seat, "IAmReady", "a game is under way");
        return;
    }
    SeatState& state = m_seats[seat_index(seat)];
    Seat& person = *room.seat_at(seat);
    // The store has the table's last game, or this seat's next stake: the ready counts once it
    // has answered.
    if ((m_settling > 0 || state.taking_stake) && (value == "true" || value == "false")) {
        state.ready_asked = value == "true";
        return;
    }
    if (value == "true") {
        const int stake = room.settings().stake;
        // The lobby holds the stake when a person sits down; after a game it is taken again here.
        if (stake > 0 && !person.stake_held) {
            take_next_stake(room, seat, stake);
            return;
        }
        state.ready = true;
        state.ready_by.reset();
    } else if (value == "false") {
        state.ready = false;
    } else {
        refuse(room, seat, "IAmReady", "\"" + log_text(value) + "\" is neither \"true\" nor \"false\"");
        return;
    }
    publish(room, {});
    maybe_start(room);
}

void TableSession::take_next_stake(Room& room, int seat, int stake)
{
    m_seats[seat_index(seat)].taking_stake = true;
    const AccountId account = room.seat_at(seat)->account;
    const std::uint64_t sitting = m_seats[seat_index(seat)].sitting;
    m_host.table_store().post([this, room = &room, seat, stake, account, sitting, host = &m_host,
                               alive = std::weak_ptr<bool>(m_alive)](AccountStore& store) -> AccountStore::Completion {
        const bool taken = static_cast<bool>(store.take_stake(account, stake));
        return [this, room, seat, account, sitting, host, alive, taken] {
            if (!alive.expired() && still_seated(*room, seat, account, sitting)) {
                stake_taken(*room, seat, taken);
                return;
            }
            // The person left before the store answered: nobody plays for that stake.
            if (taken)
                host->table_store().post([account](AccountStore& later) -> AccountStore::Completion {
                    (void)later.return_stake(account);
                    return {};
                });
        };
    });
}

bool TableSession::still_seated(const Room& room, int seat, AccountId account, std::uint64_t sitting) const
{
    const auto& person = room.seats()[seat_index(seat)];
    return person && !person->bot && person->account == account && m_seats[seat_index(seat)].sitting == sitting;
}

void TableSession::stake_taken(Room& room, int seat, bool taken)
{
    SeatState& state = m_seats[seat_index(seat)];
    state.taking_stake = false;
    const std::optional<bool> asked = std::exchange(state.ready_asked, std::nullopt);
    if (!taken) {
        refuse(room, seat, "IAmReady", "the stake for the next game cannot be taken; the seat is given up");
        send_away_saying(room, seat, kStakeNotCoveredText);
        return;
    }
    room.seat_at(seat)->stake_held = true;
    // Ready as asked, unless the person took it back meanwhile.
    ready_command(room, seat, asked.value_or(true) ? "true" : "false");
}

void TableSession::move_command(Room& room, int seat, const ParsedCommand& command)
{
    const std::string_view word = command.form->word;
    if (!m_game) {
        refuse(room, seat, word, "no game is under way");
        return;
    }
    const DeckSize deck = m_config.deck;
    Move move;
    MoveOrigin origin = MoveOrigin::Player;
    switch (command.id()) {
    case CommandWord::AddKartInRoom: {
        auto card = card_at_index(deck, command.number(0));
        if (!card) {
            refuse(room, seat, word, card.error());
            return;
        }
        move = Move{MoveKind::Play, *card, {}};
        const std::string_view flag = command.field(3);
        if (flag == "0") {
            // The card of a skill throw, sent when its flight has landed on the thrower's screen.
            SeatState& state = m_seats[seat_index(seat)];
            if (state.skill_card != *card) {
                refuse(room, seat, word, "flag 0 puts down a skill throw's card, and " + card_name(*card) +
                                             " was not thrown with an animation");
                return;
            }
            state.skill_card.reset();
            origin = MoveOrigin::SkillLanding;
        } else if (flag != "1") {
            refuse(room, seat, word, "the flag \"" + log_text(flag) + "\" is neither \"1\" nor \"0\"");
            return;
        }
        break;
    }
    case CommandWord::PerevodKart: {
        auto card = card_at_index(deck, command.number(0));
        if (!card) {
            refuse(room, seat, word, card.error());
            return;
        }
        move = Move{MoveKind::Transfer, *card, {}};
        break;
    }
    case CommandWord::BitoCarts: {
        // "10h!20": the covered card's name, '!', the covering card's index.
        const auto parts = core::split_fields(command.field(0), '!');
        if (parts.size() != 2) {
            refuse(room, seat, word, "the defence \"" + log_text(command.field(0)) + "\" is not name!index");
            return;
        }
        auto attack = parse_card_name(parts[0]);
        auto cover = parse_card_index(deck, parts[1]);
        // The parsers quote the text they were given; the log gets it only as log_text.
        if (!attack) {
            refuse(room, seat, word, "\"" + log_text(parts[0]) + "\" is not a card name");
            return;
        }
        if (!cover) {
            refuse(room, seat, word, "\"" + log_text(parts[1]) + "\" is not a card index of this deck");
            return;
        }
        move = Move{MoveKind::Defend, *cover, *attack};
        break;
    }
    case CommandWord::IAmBito: move = Move{MoveKind::DeclareDone, {}, {}}; break;
    case CommandWord::TakeMB:
        // The client of a skill take sends "TakeMB:" when its animation ends, after the take was
        // announced with the animation: nothing more to do then.
        if (m_game->take_announced() && seat == m_game->defender())
            return;
        move = Move{MoveKind::AnnounceTake, {}, {}};
        break;
    case CommandWord::TakeCarts: move = Move{MoveKind::CompleteTake, {}, {}}; break;
    default: refuse(room, seat, word, "not a table command"); return;
    }
    if (auto made = make_move(room, seat, move, origin); !made)
        refuse(room, seat, word, made.error());
}

void TableSession::skill_throw(Room& room, int seat, const ParsedCommand& command)
{
    const std::string_view code = command.field(3);
    SeatState& state = m_seats[seat_index(seat)];
    Seat& person = *room.seat_at(seat);
    auto card = card_at_index(m_config.deck, command.number(0));
    std::string why;
    if (!m_game)
        why = "no game is under way";
    else if (state.skill_throw_used)
        why = "one skill throw per game, and it was made";
    else if (!card)
        why = card.error();
    else if (!owns_animation(person, code))
        why = "\"" + log_text(code) + "\" is not an owned deck cosmetic with an animation";
    else if (auto allowed = m_game->check(seat, Move{MoveKind::Play, *card, {}}); !allowed)
        why = allowed.error();
    if (!why.empty()) {
        refuse(room, seat, "AnimKinut", why);
        return;
    }
    state.skill_throw_used = true;
    state.skill_card = *card;
    platform::log("table ", room.code(), ": ", log_text(person.name), " at seat ", seat, ": skill throw with \"",
                  log_text(code), "\" accepted");
    state.timeouts_in_row = 0;
    // The card goes down when the thrower's client reports the landing; the move's time starts
    // again meanwhile, so the animation does not eat into it.
    restart_clocks(room);
    publish(room, {Notice{skill_throw_text(seat, command.number(0), code)}}, -2);
}

void TableSession::skill_take(Room& room, int seat, const ParsedCommand& command)
{
    const std::string_view code = command.field(2);
    SeatState& state = m_seats[seat_index(seat)];
    Seat& person = *room.seat_at(seat);
    std::string why;
    if (!m_game)
        why = "no game is under way";
    else if (state.skill_take_used)
        why = "one skill take per game, and it was made";
    else if (!owns_animation(person, code))
        why = "\"" + log_text(code) + "\" is not an owned deck cosmetic with an animation";
    else if (auto allowed = m_game->check(seat, Move{MoveKind::AnnounceTake, {}, {}}); !allowed)
        why = allowed.error();
    if (!why.empty()) {
        refuse(room, seat, "AnimationVzyat", why);
        return;
    }
    state.skill_take_used = true;
    platform::log("table ", room.code(), ": ", log_text(person.name), " at seat ", seat, ": skill take with \"",
                  log_text(code), "\" accepted");
    if (auto made = make_move(room, seat, Move{MoveKind::AnnounceTake, {}, {}}, MoveOrigin::SkillTake, code); !made)
        refuse(room, seat, "AnimationVzyat", made.error());
}

void TableSession::back_command(Room& room, int seat)
{
    const Seat& person = *room.seat_at(seat);
    if (!m_game) {
        refuse(room, seat, "IAmBack", "no game is under way");
        return;
    }
    if (person.bot || !m_seats[seat_index(seat)].played_by_server) {
        refuse(room, seat, "IAmBack", "the table does not play for this seat");
        return;
    }
    hand_back(room, seat);
}

void TableSession::hand_back(Room& room, int seat)
{
    SeatState& state = m_seats[seat_index(seat)];
    state.played_by_server = false;
    state.timeouts_in_row = 0;
    const Seat& person = *room.seat_at(seat);
    platform::log("table ", room.code(), ": ", log_text(person.name), " at seat ", seat,
                  " plays again; the bot leaves the seat");
    // The snapshot comes with the notice, so that the client hides the bot's notice over a table
    // that is up to date.
    if (listening(room, seat)) {
        std::vector<std::uint8_t> payload;
        (void)append_notice(payload, bot_plays_text(seat, false));
        (void)core::append_record(payload, snapshot(room, seat));
        m_host.send_to(person.peer, payload);
    }
}

void TableSession::send_away_saying(Room& room, int seat, std::string_view why)
{
    const Seat* person = room.seat_at(seat);
    if (!person)
        return;
    // The profile carries the reason as its alert, which the menu the client goes back to shows.
    if (auto profile = m_host.table_store().load_profile(person->account)) {
        core::Player record = player_record(*profile);
        record.Alert = std::string(why);
        std::vector<std::uint8_t> payload;
        (void)core::append_record(payload, record);
        m_host.send_to(person->peer, payload);
    }
    m_host.send_away(person->peer, Farewell::GoAwayNotice);
}

void TableSession::refuse(const Room& room, int seat, std::string_view word, std::string_view why) const
{
    const auto& person = room.seats()[seat_index(seat)];
    platform::log("table ", room.code(), ": ", person ? log_text(person->name) : std::string("nobody"), " at seat ",
                  seat, ": refused \"", word, "\": ", why);
}

// --- Moves ----------------------------------------------------------------------------------------

platform::Status TableSession::make_move(Room& room, int seat, const Move& move, MoveOrigin origin,
                                         std::string_view skill_code)
{
    auto outcome = m_game->apply(seat, move);
    if (!outcome)
        return platform::Error{outcome.error()};
    metrics().moves_total.fetch_add(1, std::memory_order_relaxed);

    const DeckSize deck = m_config.deck;
    std::vector<Notice> notices;
    switch (move.kind) {
    case MoveKind::Play:
    case MoveKind::Transfer:
        if (origin != MoveOrigin::SkillLanding)
            notices.push_back({card_played_text(seat, index_of(deck, move.card), kAttackTarget), seat});
        break;
    case MoveKind::Defend:
        notices.push_back({card_played_text(seat, index_of(deck, move.card), covered_target(move.target)), seat});
        break;
    case MoveKind::AnnounceTake:
        notices.push_back({origin == MoveOrigin::SkillTake ? skill_take_text(seat, skill_code) : take_announced_text(seat)});
        // A person whose take the table announced cannot complete it: their client never asked.
        m_take_owed = origin == MoveOrigin::Timeout;
        break;
    case MoveKind::CompleteTake:
    case MoveKind::DeclareDone: break;
    }
    if (outcome->bout_end == BoutEnd::Discard)
        notices.push_back({std::string(kDiscardNotice)});
    if (outcome->bout_end != BoutEnd::None)
        m_take_owed = false;
    if (std::string refill = give_cards_text(outcome->refill); !refill.empty())
        notices.push_back({std::move(refill)});

    if (origin != MoveOrigin::Timeout && origin != MoveOrigin::Server) {
        m_seats[seat_index(seat)].timeouts_in_row = 0;
        // A move of the person's own takes the seat back from the bot, as the button does.
        if (m_seats[seat_index(seat)].played_by_server && room.seat_at(seat) && !room.seat_at(seat)->bot)
            hand_back(room, seat);
    }
    restart_clocks(room);
    publish(room, notices);
    if (outcome->game_over) {
        finish_game(room);
        return platform::ok_status();
    }
    complete_owed_take(room);
    return platform::ok_status();
}

void TableSession::complete_owed_take(Room& room)
{
    if (!m_game || !m_take_owed || !m_game->take_announced())
        return;
    const int defender = m_game->defender();
    if (m_game->allows(defender, Move{MoveKind::CompleteTake, {}, {}}))
        (void)make_move(room, defender, Move{MoveKind::CompleteTake, {}, {}}, MoveOrigin::Server);
}

void TableSession::force_timeouts(Room& room)
{
    bool moved = false;
    for (int seat : awaited_seats(*m_game)) {
        if (!m_game)
            return; // the forced moves ended the game
        const auto move = timeout_move(*m_game, seat);
        if (!move)
            continue;
        SeatState& state = m_seats[seat_index(seat)];
        const Seat* person = room.seat_at(seat);
        if (person && !person->bot) {
            ++state.timeouts_in_row;
            platform::log("table ", room.code(), ": the time of ", log_text(person->name), " at seat ", seat,
                          " ran out; the table plays \"", move_word(move->kind), "\"");
            if (state.timeouts_in_row >= 2 && !state.played_by_server) {
                state.played_by_server = true;
                platform::log("table ", room.code(), ": ", log_text(person->name), " at seat ", seat,
                              " ran out of time twice in a row; a bot plays for them until they take the seat back");
                if (listening(room, seat)) {
                    std::vector<std::uint8_t> payload;
                    (void)append_notice(payload, bot_plays_text(seat, true));
                    m_host.send_to(person->peer, payload);
                }
            }
        }
        if (auto made = make_move(room, seat, *move, MoveOrigin::Timeout); made)
            moved = true;
        else
            platform::log("table ", room.code(), ": the move forced on seat ", seat, " was refused: ", made.error());
    }
    if (m_game && !moved) {
        // Nothing could be forced, which the rules never allow; the clock starts again rather than
        // firing at every tick.
        platform::log("table ", room.code(), ": the move time ran out and no move could be forced");
        restart_clocks(room);
    }
}

bool TableSession::bot_turn(Room& room)
{
    const int attacker = std::max(m_game->attacker(), 0);
    for (int step = 0; step < m_game->seats(); ++step) {
        const int seat = (attacker + step) % m_game->seats();
        if (!m_seats[seat_index(seat)].played_by_server)
            continue;
        const auto move = bot_move(*m_game, seat);
        if (!move)
            continue;
        if (auto made = make_move(room, seat, *move, MoveOrigin::Server); !made) {
            platform::log("table ", room.code(), ": the bot at seat ", seat, " chose a refused move: ", made.error());
            continue;
        }
        if (move->kind == MoveKind::AnnounceTake)
            bot_phrase(room, seat, m_chat.bot_after_take());
        return true;
    }
    return false;
}

// --- The course of the table ----------------------------------------------------------------------

void TableSession::maybe_start(Room& room)
{
    if (m_game || m_closing || !room.full())
        return;
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        const Seat* person = room.seat_at(static_cast<int>(i));
        if (!person || !m_seats[i].ready)
            return;
        if (!person->bot && room.settings().stake > 0 && !person->stake_held)
            return;
    }
    start_game(room);
}

void TableSession::start_game(Room& room)
{
    const std::uint64_t seed = game_seed(m_settings.seed, room.code(), m_games_started);
    auto game = GameRules::start(m_config, seed);
    if (!game) {
        platform::log("table ", room.code(), ": the game cannot start: ", game.error());
        return;
    }
    m_game = std::move(*game);
    ++m_games_started;
    platform::log("table ", room.code(), ": game ", m_games_started, " starts, dealt from seed ", seed);
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        const Seat* person = room.seat_at(static_cast<int>(i));
        SeatState& state = m_seats[i];
        state.timeouts_in_row = 0;
        state.played_by_server = person && person->bot;
        state.skill_throw_used = false;
        state.skill_take_used = false;
        state.skill_card.reset();
        state.ready_by.reset();
    }
    m_take_owed = false;
    m_broken_off = false;
    room.set_state(RoomState::Running);
    m_host.room_changed();
    restart_clocks(room);
    // The first move's time runs from the moment the players' hands have arrived: at a fast table
    // the deal would otherwise eat most of it.
    const milliseconds deal = core::opening_deal_time(m_game->seats());
    m_move_deadline = *m_move_deadline + deal;
    m_shown_second = (std::chrono::duration_cast<milliseconds>(*m_move_deadline - m_now).count() + 999) / 1000;
    publish(room, {});
}

void TableSession::finish_game(Room& room)
{
    metrics().games_finished_total.fetch_add(1, std::memory_order_relaxed);
    const GameRules& game = *m_game;
    const int seats = game.seats();
    const int stake = room.settings().stake;
    const auto outcomes = finished_game(seats, stake, game.finishers(), game.drawn_seats());
    if (!game.finishers().empty())
        bot_phrase(room, game.finishers().front(), m_chat.bot_after_win());
    auto table = std::make_shared<FinishedTable>();
    table->code = room.code();
    table->seats = seats;
    table->stake = stake;
    for (int seat = 0; seat < seats; ++seat) {
        Seat* person = room.seat_at(seat);
        if (!person || person->bot)
            continue;
        GameSettlement outcome = outcomes[seat_index(seat)];
        outcome.at = m_host.table_calendar();
        if (stake > 0 && !person->stake_held) {
            platform::log("table ", room.code(), ": no stake was held for seat ", seat, "; no coins are paid to it");
            outcome.coins_delta = 0;
        } else {
            outcome.stake = stake; // paid only while the store still holds it for this seat
        }
        if (m_seats[seat_index(seat)].played_by_server && outcome.won) {
            platform::log("table ", room.code(), ": the bot finished the game of ", log_text(person->name),
                          " at seat ", seat, "; the place is paid, the win is not counted");
            outcome = finished_by_bot(outcome);
        }
        table->seated.push_back(
            {seat, person->account, person->name, m_seats[seat_index(seat)].sitting, person->stake_held});
        table->offered.push_back(outcome);
        table->settlements.push_back({person->account, outcome});
    }

    ++m_games_played;
    m_game.reset();
    m_move_deadline.reset();
    m_bot_due.reset();
    m_take_owed = false;
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        const Seat* person = room.seat_at(static_cast<int>(i));
        SeatState& state = m_seats[i];
        state.ready = person && person->bot;
        state.played_by_server = person && person->bot;
        state.ready_by.reset();
        if (person && !person->bot)
            state.ready_by = m_now + m_settings.ready_wait;
    }
    room.set_state(RoomState::Waiting);
    m_host.room_changed();
    // No snapshot of the waiting table now: the client opens its results screen from the last one
    // and must not see another before it has.

    // The whole table is settled by one job, which a shared database does in one transaction, off
    // the game thread; the results go out when it comes back. Until then a seat's ready waits
    // (its stake for the next game is taken only once this one's is consumed).
    ++m_settling;
    m_host.table_store().post(
        [table, host = &m_host, room = &room, session = this, alive = std::weak_ptr<bool>(m_alive)](
            AccountStore& store) -> AccountStore::Completion {
            settle_in_store(store, *table);
            return [table, host, room, session, alive] {
                if (alive.expired())
                    TableSession::settled_after_close(*host, *table);
                else
                    session->settled(*room, *table);
            };
        });
}

void TableSession::settle_in_store(AccountStore& store, FinishedTable& table)
{
    std::vector<AccountId> accounts;
    for (const SeatSettlement& settlement : table.settlements)
        accounts.push_back(settlement.account);
    // The wins before this game decide the first-win bonus.
    const auto before = store.load_profiles(accounts);
    for (std::size_t i = 0; i < table.settlements.size(); ++i) {
        GameSettlement& outcome = table.settlements[i].settlement;
        if (const auto& profile = before[i]) {
            const GameSettlement paid = with_first_win_bonus(outcome, profile->Pobed);
            table.seated[i].first_win = paid.coins_delta != outcome.coins_delta;
            outcome = paid;
        }
    }
    table.results = store.settle_table(table.settlements);
    table.failed = !table.settlements.empty() && store.last_call_failed_in_database();
    table.profiles = store.load_profiles(accounts);
}

void TableSession::log_settlement(const FinishedTable& table)
{
    // What the game moved, for the operator: every seat settled and its coins.
    std::string moved;
    for (std::size_t i = 0; i < table.seated.size(); ++i) {
        const SettledSeat& seat = table.seated[i];
        if (seat.first_win)
            platform::log("table ", table.code, ": ", log_text(seat.name), " at seat ", seat.seat,
                          " won a first game: ", kFirstWinBonus, " coins more");
        const std::int64_t coins = table.settlements[i].settlement.coins_delta - (seat.held ? table.stake : 0);
        moved += (i ? ", " : "") + log_text(seat.name) + " at seat " + std::to_string(seat.seat) +
                 (table.results[i] ? " " : " (refused) ") + (coins >= 0 ? "+" : "") + std::to_string(coins);
    }
    platform::log("table ", table.code, ": game over at ", table.seats, " seats, stake ", table.stake,
                  moved.empty() ? std::string(", nobody to settle") : "; settled: " + moved);
}

std::int32_t TableSession::offer_of(TableHost& host, const FinishedTable& table, std::size_t i)
{
    // A seat the store did not settle (refused, or the database failed) is offered nothing.
    if (table.failed || !table.results[i])
        return 0;
    const std::int32_t offer = table.seated[i].held ? game_offer_sum(table.offered[i], table.stake) : 0;
    host.game_offer(table.seated[i].account, offer);
    return offer;
}

void TableSession::settled_after_close(TableHost& host, const FinishedTable& table)
{
    // Everybody left before the store answered; each leave gave back a stake still held after the
    // settlement, so only the result itself is left to keep.
    log_settlement(table);
    if (table.failed)
        host.settle_later(table.code, table.settlements);
    for (std::size_t i = 0; i < table.seated.size(); ++i)
        (void)offer_of(host, table, i);
}

void TableSession::settled(Room& room, const FinishedTable& table)
{
    --m_settling;
    log_settlement(table);
    // The database failed (it went away at the game's end): the result waits at the host and is
    // stored when the database answers again, with the stakes it pays from still held. The seats
    // no longer own those stakes, so that a player leaving meanwhile does not get one back.
    if (table.failed)
        m_host.settle_later(room.code(), table.settlements);
    for (std::size_t i = 0; i < table.seated.size(); ++i) {
        const SettledSeat& seat = table.seated[i];
        const std::int32_t offer = offer_of(m_host, table, i);
        // The person may have left meanwhile, and somebody (or they) sat down again.
        if (!still_seated(room, seat.seat, seat.account, seat.sitting))
            continue;
        Seat* person = room.seat_at(seat.seat);
        // A refused settlement (the store logged why) leaves the stake held; the lobby returns it
        // when the seat is left.
        if (table.results[i] || table.failed)
            person->stake_held = false;

        std::vector<std::uint8_t> payload;
        if (const auto& profile = table.profiles[i]) {
            (void)core::append_record(payload, player_record(*profile));
            (void)append_notice(payload, std::string(core::kGameOfferNotice) + std::to_string(offer));
            for (const std::string& notice :
                 achievement_notices(profile->Dostijeniy, table.offered[i].won, table.seats))
                (void)append_notice(payload, notice);
        }
        (void)append_notice(payload, kTakeRoomOk);
        (void)append_notice(payload, std::string(kSeatPrefix) + std::to_string(seat.seat));
        m_host.send_to(person->peer, payload);
    }
    if (m_settling > 0)
        return;
    // The ready pressed while the store had the table.
    for (int seat = 0; seat < static_cast<int>(m_seats.size()); ++seat)
        if (const auto asked = std::exchange(m_seats[seat_index(seat)].ready_asked, std::nullopt);
            asked && room.seat_at(seat))
            ready_command(room, seat, *asked ? "true" : "false");
}

void TableSession::break_off(Room& room, int leaver, std::string_view text)
{
    AccountStore& store = m_host.table_store();
    for (int seat = 0; seat < room.settings().seats; ++seat) {
        Seat* person = room.seat_at(seat);
        if (!person || person->bot || !person->stake_held)
            continue;
        // The leaver's stake is lost, everybody else's goes back.
        const bool done = seat == leaver ? static_cast<bool>(store.settle_game(person->account, left_game()))
                                         : static_cast<bool>(store.return_stake(person->account));
        if (done)
            person->stake_held = false;
    }
    m_broken_off = true;
    m_broken_notice = broken_off_notice(text, leaver);
    publish(room, {}, leaver);
    for (int seat = 0; seat < room.settings().seats; ++seat) {
        Seat* person = room.seat_at(seat);
        if (!person || person->bot || seat == leaver)
            continue;
        std::vector<std::uint8_t> payload;
        if (auto profile = store.load_profile(person->account))
            (void)core::append_record(payload, player_record(*profile));
        m_host.send_to(person->peer, payload);
        // The client goes back to the menu by itself after showing the notice.
        m_host.send_away(person->peer, Farewell::Silent);
    }
    m_closing = true;
    m_move_deadline.reset();
    m_bot_due.reset();
    room.set_state(RoomState::Waiting);
    m_host.room_changed();
}

void TableSession::fill_with_bots(Room& room)
{
    while (!room.full()) {
        const auto seat = room.sit(make_bot(room, m_random));
        if (!seat)
            break;
        SeatState& state = m_seats[seat_index(*seat)];
        state = SeatState{};
        state.ready = true;
        state.played_by_server = true;
    }
    m_host.room_changed();
    send_views(room);
    maybe_start(room);
}

void TableSession::restart_clocks(const Room& room)
{
    const milliseconds move = room.settings().fast ? m_settings.fast_move_time : m_settings.move_time;
    m_move_deadline = m_now + move;
    m_bot_due = m_now + bot_think_time(m_settings.bot_think, m_random);
    m_shown_second = (move.count() + 999) / 1000;
}

// --- Telling the table ----------------------------------------------------------------------------

core::Tables TableSession::snapshot(const Room& room, int viewer) const
{
    TableFields fields;
    fields.started = m_game.has_value();
    fields.seated = room.seated();
    for (std::size_t i = 0; i < m_seats.size(); ++i) {
        const auto& seat = room.seats()[i];
        fields.ready.push_back(m_seats[i].ready);
        fields.names.push_back(seat ? seat->name : std::string());
    }
    if (m_game && m_move_deadline && !m_game->game_over() && !m_broken_off)
        fields.timer = shown_timer(std::chrono::duration_cast<milliseconds>(*m_move_deadline - m_now));
    fields.broken_off = m_broken_off;
    fields.notice = m_broken_notice;
    return tables_record(m_game ? render_snapshot(*m_game, viewer) : waiting_texts(m_config), fields);
}

bool TableSession::listening(const Room& room, int seat) const
{
    const auto& person = room.seats()[seat_index(seat)];
    return person && !person->bot && person->peer != platform::kNoPeer && m_seats[seat_index(seat)].listening;
}

void TableSession::publish(const Room& room, const std::vector<Notice>& notices, int except_snapshot)
{
    // except_snapshot: -1 everybody gets the snapshot, -2 nobody does, a seat: all but that seat.
    for (int seat = 0; seat < static_cast<int>(m_seats.size()); ++seat) {
        if (!listening(room, seat) || seat == except_snapshot)
            continue;
        std::vector<std::uint8_t> payload;
        for (const Notice& notice : notices)
            if (notice.except != seat)
                (void)append_notice(payload, notice.text);
        if (except_snapshot != -2)
            (void)core::append_record(payload, snapshot(room, seat));
        m_host.send_to(room.seats()[seat_index(seat)]->peer, payload);
    }
    // Spectators hear everything and see nobody's hand.
    if (!m_spectators.empty()) {
        std::vector<std::uint8_t> payload = spectator_payload(room, notices);
        if (except_snapshot != -2)
            (void)core::append_record(payload, snapshot(room, kNoViewer));
        send_to_spectators(payload);
    }
}

namespace {

// The account of each seat's person, by seat; 0 for an empty seat or a bot.
std::vector<AccountId> seat_accounts(Room& room, std::size_t seats)
{
    std::vector<AccountId> accounts(seats, 0);
    for (int seat = 0; seat < static_cast<int>(seats); ++seat)
        if (const Seat* person = room.seat_at(seat); person && !person->bot)
            accounts[seat_index(seat)] = person->account;
    return accounts;
}

// One read for the whole table: a shared database answers it in one round trip.
std::vector<platform::Result<PlayerProfile>> load_seat_profiles(AccountStore& store,
                                                                const std::vector<AccountId>& accounts)
{
    std::vector<AccountId> people;
    for (const AccountId account : accounts)
        if (account != 0)
            people.push_back(account);
    return store.load_profiles(people);
}

// What load_seat_profiles read, laid by seat again; only a profile of the person still in the seat
// (whoever sat down or left while it was read) is kept.
std::vector<std::optional<PlayerProfile>> by_seat(Room& room, const std::vector<AccountId>& accounts,
                                                  std::vector<platform::Result<PlayerProfile>>& loaded)
{
    std::vector<std::optional<PlayerProfile>> profiles(accounts.size());
    std::size_t next = 0;
    for (std::size_t seat = 0; seat < accounts.size(); ++seat) {
        if (accounts[seat] == 0)
            continue;
        auto& profile = loaded[next++];
        const Seat* person = room.seat_at(static_cast<int>(seat));
        if (profile && person && person->account == accounts[seat])
            profiles[seat] = std::move(*profile);
    }
    return profiles;
}

} // namespace

std::vector<std::optional<PlayerProfile>> TableSession::seat_profiles(Room& room)
{
    const auto accounts = seat_accounts(room, m_seats.size());
    auto loaded = load_seat_profiles(m_host.table_store(), accounts);
    return by_seat(room, accounts, loaded);
}

std::string TableSession::people_text(Room& room, const std::vector<std::optional<PlayerProfile>>& profiles)
{
    std::vector<std::optional<FriendSummary>> people;
    for (int seat = 0; seat < room.settings().seats; ++seat) {
        const Seat* person = room.seat_at(seat);
        if (!person) {
            people.emplace_back();
        } else if (person->bot) {
            people.emplace_back(bot_summary(*person));
        } else {
            FriendSummary summary;
            summary.Name = person->name;
            if (const auto& profile = profiles[seat_index(seat)]) {
                summary.Llv = profile->Llv;
                summary.VIP = profile->VIP;
                summary.Avatar = profile->Avatar;
                summary.Ramka = profile->Ramka;
                summary.Koloda = profile->Koloda;
                summary.Friends = profile->Friends;
            }
            people.emplace_back(std::move(summary));
        }
    }
    auto json = people_on_table_json(people);
    if (!json) {
        platform::log("table ", room.code(), ": people list not sent: ", json.error());
        return {};
    }
    return std::string(kPeoplePrefix) + *json;
}

std::vector<std::uint8_t> TableSession::view_payload(Room& room, int seat, const std::string& people,
                                                     const std::optional<PlayerProfile>& profile)
{
    std::vector<std::uint8_t> payload;
    (void)core::append_record(payload, snapshot(room, seat));
    if (!people.empty())
        (void)append_notice(payload, people);
    // Each player sees the table in the card backs and the table design they chose.
    std::string koloda = "def";
    std::string stol = "1";
    if (profile) {
        koloda = profile->Koloda;
        stol = profile->StolSprite;
    }
    if (auto design = table_design_json(koloda, stol))
        (void)append_notice(payload, std::string(kDesignPrefix) + *design);
    (void)append_notice(payload, seated_count_text(room.seated(), room.settings().seats));
    // A client that opens the table again (the room scene reloaded) learns what its last one knew.
    const SeatState& state = m_seats[seat_index(seat)];
    if (m_game && state.played_by_server)
        (void)append_notice(payload, bot_plays_text(seat, true));
    if (!m_game && state.ready_by && !state.ready)
        (void)append_notice(payload, ready_wait_text(std::chrono::duration_cast<milliseconds>(*state.ready_by - m_now)));
    return payload;
}

void TableSession::with_seat_profiles(Room& room, ProfilesUse use)
{
    m_host.table_store().post(
        [accounts = seat_accounts(room, m_seats.size()), use = std::move(use), room = &room,
         alive = std::weak_ptr<bool>(m_alive)](AccountStore& store) -> AccountStore::Completion {
            auto loaded =
                std::make_shared<std::vector<platform::Result<PlayerProfile>>>(load_seat_profiles(store, accounts));
            return [accounts, loaded, use, room, alive] {
                if (!alive.expired())
                    use(*room, by_seat(*room, accounts, *loaded));
            };
        });
}

void TableSession::send_view(Room& room, int seat)
{
    const AccountId asked = room.seat_at(seat)->account;
    with_seat_profiles(room, [this, seat, asked](Room& room, const std::vector<std::optional<PlayerProfile>>& profiles) {
        const Seat* person = room.seat_at(seat);
        if (m_closing || !person || person->account != asked)
            return;
        m_host.send_to(person->peer, view_payload(room, seat, people_text(room, profiles), profiles[seat_index(seat)]));
    });
}

void TableSession::send_views(Room& room)
{
    with_seat_profiles(room, [this](Room& room, const std::vector<std::optional<PlayerProfile>>& profiles) {
        if (m_closing)
            return;
        const std::string people = people_text(room, profiles);
        for (int seat = 0; seat < static_cast<int>(m_seats.size()); ++seat)
            if (listening(room, seat))
                m_host.send_to(room.seat_at(seat)->peer, view_payload(room, seat, people, profiles[seat_index(seat)]));
    });
}

bool TableSession::owns_animation(const Seat& person, std::string_view code)
{
    if (!is_skill_animation(code))
        return false;
    auto profile = m_host.table_store().load_profile(person.account);
    if (!profile)
        return false;
    auto owned = core::parse_what_bot(profile->WhatBot);
    if (!owned)
        return false;
    const auto ids = core::split_fields(owned->Kolods, ':');
    return std::find(ids.begin(), ids.end(), code) != ids.end();
}

} // namespace durak::server
