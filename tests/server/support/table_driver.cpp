/*
 * Plays whole card games between scripted clients and a running server. open_table signs the
 * players in, makes a room and seats them, ready_all starts the game, and play sends one move as
 * command text and waits until its effect shows on both sides. play_to_the_end repeats this with
 * moves taken from the server's own rules object. These steps share the room code and the clients
 * by seat that open_table stores, so it has to run first. The account readers at the end open the
 * database themselves.
 */
#include "server/support/table_driver.h"

#include "core/text_fields.h"
#include "server/game/move_advisor.h"
#include "server/store/sqlite_store.h"

#include <algorithm>

namespace durak::server::testing {

std::size_t snapshots(const ProtocolClient& client)
{
    return static_cast<std::size_t>(std::count_if(client.received().begin(), client.received().end(),
                                                  [](const Received& r) { return std::holds_alternative<core::Tables>(r); }));
}

// Walks backwards, so the newest snapshot is found first; null when none has arrived. The pointer
// goes into the client's own list of received records.
const core::Tables* last_snapshot(const ProtocolClient& client)
{
    for (auto it = client.received().rbegin(); it != client.received().rend(); ++it)
        if (const auto* record = std::get_if<core::Tables>(&*it))
            return record;
    return nullptr;
}

std::vector<std::string> notices_starting(const ProtocolClient& client, std::string_view prefix)
{
    std::vector<std::string> found;
    for (const std::string& text : client.notices())
        if (text.starts_with(prefix))
            found.push_back(text);
    return found;
}

int TableTest::open_table(const std::vector<std::string>& people, const TableSpec& wanted)
{
    names = people;
    seated.clear();
    for (const std::string& name : people) {
        register_player(name);
        seated.push_back(&sign_in(name));
    }
    core::modelroom room;
    room.NameRoom = "Комната";
    room.NameGlavnogo = people.front();
    room.Type = wanted.flags;
    room.GoSpeed = wanted.fast;
    room.MaxPLayers = wanted.seats;
    room.Stol = std::to_string(wanted.stake);
    room.max_in_koloda = std::to_string(wanted.deck);
    ProtocolClient& creator = *seated.front();
    creator.send_room(room);
    EXPECT_TRUE(pump_until([&] { return !notices_starting(creator, "GoToCreatedRoom:").empty(); }));
    const auto created = notices_starting(creator, "GoToCreatedRoom:");
    // The code is the second field of the newest notice: "GoToCreatedRoom:17" gives 17. A missing
    // notice or a field that is no decimal number gives -1.
    m_code = created.empty() ? -1 : core::parse_decimal(core::split_fields(created.back(), ':')[1]).value_or(-1);

    // One client at a time, in name order, so that the index in seated equals the seat number.
    // Every later command builds its seat field from that index.
    for (std::size_t seat = 0; seat < seated.size(); ++seat) {
        ProtocolClient& client = *seated[seat];
        command(client, "TakeRoom:" + room_text() + ":" + people[seat], 2);
        EXPECT_TRUE(client.has_notice("YourNumberInRoom:" + std::to_string(seat))) << people[seat];
        // Counted before the request goes out, so a snapshot that came earlier cannot end the
        // wait.
        const std::size_t before = snapshots(client);
        client.send_command("AboutMyroomPLs:" + room_text());
        EXPECT_TRUE(pump_until([&] { return snapshots(client) > before; })) << people[seat];
    }
    return m_code;
}

void TableTest::ready_all()
{
    for (std::size_t seat = 0; seat < seated.size(); ++seat)
        seated[seat]->send_command("IAmReady:true:" + room_text() + ":" + std::to_string(seat));
    ASSERT_TRUE(pump_until([&] { return table().rules() != nullptr; })) << "the game did not start";
    // The server's game exists before the clients have heard of it, hence a second wait until each
    // one's newest snapshot has nachalo set.
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(seated.begin(), seated.end(), [](ProtocolClient* client) {
            const core::Tables* last = last_snapshot(*client);
            return last && last->nachalo;
        });
    }));
}

TableSession& TableTest::table()
{
    Room* room = server().game().lobby().find_room(m_code);
    if (!room)
        throw std::runtime_error("room " + room_text() + " is gone");
    // The cast is to a reference, so a game of another type throws std::bad_cast and never yields
    // a null.
    return dynamic_cast<TableSession&>(*room->game());
}

const Seat& TableTest::table_seat(int seat)
{
    Room* room = server().game().lobby().find_room(m_code);
    const Seat* person = room ? room->seat_at(seat) : nullptr;
    if (!person)
        throw std::runtime_error("nobody sits at seat " + std::to_string(seat) + " of room " + room_text());
    return *person;
}

const GameRules& TableTest::rules()
{
    const GameRules* game = table().rules();
    if (!game)
        throw std::runtime_error("no game is under way in room " + room_text());
    return *game;
}

std::string TableTest::command_for(int seat, const Move& move)
{
    const DeckSize deck = rules().config().deck;
    const std::string tail = ":" + room_text() + ":" + std::to_string(seat);
    // The index depends on the deck size, which is why the running game's configuration is read
    // first. The result is dereferenced unchecked: the card must belong to that deck.
    const auto index = [&](Card card) { return std::to_string(*card_index(deck, card)); };
    switch (move.kind) {
    case MoveKind::Play: return "AddKartInRoom:" + index(move.card) + tail + ":1";
    // The card being beaten goes by name and the card that beats it by index, with "!" between
    // them.
    case MoveKind::Defend: return "BitoCarts:" + card_name(move.target) + "!" + index(move.card) + tail;
    case MoveKind::Transfer: return "PerevodKart:" + index(move.card) + tail;
    case MoveKind::AnnounceTake: return "TakeMB" + tail;
    case MoveKind::CompleteTake: return "TakeCarts" + tail;
    case MoveKind::DeclareDone: return "IAmBito" + tail;
    }
    return {};
}

void TableTest::play(int seat, const Move& move)
{
    ProtocolClient& client = *seated[static_cast<std::size_t>(seat)];
    // A copy, because the wait below compares it with the server's game after that has moved on.
    const GameRules before = rules();
    const std::size_t seen = snapshots(client);
    const std::string text = command_for(seat, move);
    client.send_command(text);
    ASSERT_TRUE(pump_until([&] {
        const GameRules* now = table().rules();
        // No game any more also counts as the move being made, since the last move ends the game.
        // The client must have a newer snapshot too, so the next move does not start from an old
        // picture.
        return (!now || !(*now == before)) && snapshots(client) > seen;
    })) << text;
}

bool TableTest::play_to_the_end(std::uint64_t seed, int move_limit)
{
    SeededRandom random(seed);
    for (int moves = 0; moves < move_limit; ++moves) {
        // Fetched anew each round: the previous move may have ended the game, which shows as null.
        const GameRules* game = table().rules();
        if (!game)
            return true;
        std::vector<int> movers;
        for (int seat = 0; seat < game->seats(); ++seat)
            if (!legal_moves(*game, seat).empty())
                movers.push_back(seat);
        if (movers.empty()) {
            ADD_FAILURE() << "nobody may move in a running game";
            return false;
        }
        const int seat = movers[random.below(static_cast<std::uint32_t>(movers.size()))];
        const auto legal = legal_moves(*game, seat);
        // The coin is drawn every time, and a second number only when the advisor was not asked or
        // had no move. Adding or reordering draws changes the game that a given seed plays.
        std::optional<Move> move = random.below(2) == 0 ? suggest_move(*game, seat) : std::nullopt;
        if (!move)
            move = legal[random.below(static_cast<std::uint32_t>(legal.size()))];
        play(seat, *move);
        // A failed ASSERT inside play only leaves play, so the loop has to look for it and stop.
        if (::testing::Test::HasFatalFailure())
            return false;
    }
    return false;
}

void TableTest::start_game_of_two()
{
    settings.bots = false;
    start_server();
    open_table({"anna", "boris"}, TableSpec{2, 24, "0:0:0", 100});
    ready_all();
}

PlayerProfile TableTest::stored_profile(std::string_view name)
{
    finish_store_calls();
    auto store = SqliteStore::open(database());
    if (!store)
        throw std::runtime_error(store.error());
    auto account = store->find_account(name);
    // Two layers: the lookup itself may fail, or succeed and find no such account. Both end in the
    // same exception.
    if (!account || !*account)
        throw std::runtime_error("no account " + std::string(name));
    return *store->load_profile(**account);
}

bool TableTest::has_account(std::string_view name)
{
    finish_store_calls();
    auto store = SqliteStore::open(database());
    if (!store)
        throw std::runtime_error(store.error());
    auto account = store->find_account(name);
    // Only a database that does not open throws; a failed lookup gives false, just as an unknown
    // name does.
    return account && *account;
}

} // namespace durak::server::testing
