#pragma once
// ClientSript: the game connection. One persistent object named "Client" connects to the game server
// once per run, polls the transport every frame, routes every record and notification to the
// controller of the scene that is showing, and offers one operation per command.
//
// Commands issued while there is no server peer are dropped, except the two routines that wait for
// the connection (GetInfoAboutName and ClearAlert). Right after connecting, the connection proves
// the device's key (core/device_proof.h): it asks for a nonce and signs it, and the profile request
// waits until that proof has gone out, since the server binds the account only after it. Achievement reports wait until the profile
// request has gone out: the server knows who speaks only from then on, and a report can be accepted
// by the platform before the menu has asked for the profile. Text the player typed never goes into a command
// when it holds ':' (the command then sends nothing).
//
// A connection that does not come up, or that is lost, is tried again with growing pauses on the
// network clock (platform/network_clock.h): 1, 2, 4, then 8 s between attempts, for 30 s before the
// first connection and for the server's seat grace and 30 s more after a loss; then it gives up,
// and the connection monitor ends the client. Back after a loss, it proves the key and asks for the
// profile again; the server then names the room whose seat it kept ("GoToCreatedRoom:"), the
// connection takes the seat ("TakeRoom:") and, at the table, asks for the table again. A spectator
// holds no seat: back at its table, it asks to watch that table again ("WatchRoom:"), and a
// refusal (a profile, with no "Watching:") counts as a seat lost.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/message_reader.h"
#include "core/records.h"
#include "platform/endpoint.h"
#include "platform/engine.h"

namespace durak::core {

// What the create-room panel yields.
struct RoomChoice {
    int seats = 2;
    int stake = 0;
    int transfer = 0;       // rule flags, 0 or 1
    int throw_in_all = 0;
    int two_trumps = 0;
    std::string deck = "36";  // "24", "36" or "52"
};

class ClientSript final : public platform::ComponentOf<ClientSript>, private platform::EndpointListener {
public:
    ClientSript();
    ClientSript(const ClientSript&) = delete;
    ~ClientSript() override;

    // ---- State -------------------------------------------------------------------------------
    std::string serverIP;                        // the deployment's game server (awake fills it)
    int serverPort = 8080;
    std::string connection_key;                  // a secret: never logged
    platform::PeerId server = platform::kNoPeer; // the server peer while connected
    bool serverOK = false;                       // set on the first connect
    std::vector<std::uint8_t> dataWriter;        // reused for every command
    Tables* MineTable = nullptr;                 // the latest snapshot; an empty one until it comes
    bool speedOrNot = false;                     // fast game, for the next room created
    platform::Ref<platform::Node> textInfo;      // the text "WhatNow"
    std::string Scene;                           // label of the last profile request

    // ---- Commands ----------------------------------------------------------------------------
    void GoPlayRoom(std::string_view code);                         // "TakeRoom:"; sets the room
    void CreateRoom();                                              // reads the create-room panel
    RoomChoice ChosenRoom();                                        // what that panel holds now
    void CreateRoom(const RoomChoice& choice);                      // a modelroom record
    platform::Routine GetInfoAboutName(std::string scene_label);    // waits for the connection
    void AboutStol(int code);
    void Send_ServerKart(int card, std::string_view flag);          // flag "1" by hand, "0" after a throw
    void Perervod_Carts(int card);
    void BitCarts(std::string_view defence);
    void ReadyOrNot(bool ready);
    void BitoCle();
    void TakeCartsMB();
    void TakeCarts();
    void AnimationVzyat(std::string_view animation);
    void AnimKinut(std::string_view animation, int card);
    void LivedRoom();
    void WatchRoom(int code);                                       // spectators (core/spectators.h)
    void StopWatching();
    void IAmBack();                                                 // the seat back from the table's bot
    void QuickPhrase(int number);                                   // a phrase of the fixed set, at the own seat
    void Leaders(int board);                                        // core/leaderboards.h
    void PlayerStats(std::string_view name);                        // a player's figures
    void Invite(std::string_view name, std::string_view code);
    void AddToFriend(std::string_view name);                        // typed text: no ':'
    void SearchFriend(std::string_view text);                       // typed text: no ':'
    void DeleteFriend(std::string_view pair);
    platform::Routine ClearAlert();                                 // waits for the connection
    void SerAcces(std::string_view kind, std::string_view item);
    void BuyWhat(std::string_view item);
    void LookReklama(std::string_view reward);
    void TransferCode();                                            // asks for a transfer code
    void AchivmentSuccses(int number);
    void IncrementAchivmentSuccses(int step, int number);

    // ---- What arrives (public so that recorded traffic can be replayed) -------------------------
    void receive(std::span<const std::uint8_t> payload);
    void dispatch_notification(std::string_view text);

    // ---- Component ---------------------------------------------------------------------------
    void awake() override;
    void start() override;
    void update(float dt) override;
    void on_destroy() override;

    platform::Endpoint* endpoint() const { return m_endpoint.get(); }

    // ---- Coming back -------------------------------------------------------------------------
    enum class Rejoin {
        None,        // nothing to take back
        SigningIn,   // reconnected at the table, the profile asked for again
        TakingSeat,  // the server named the kept seat's room; "TakeRoom:" went out
        Seated,      // the seat is ours again; the next snapshot lays the table
        SeatLost,    // the server no longer holds the seat
        Rewatching,  // a spectator back at its table asked to watch it again; "Watching:" ends it
    };
    int reconnected = 0;                 // times the connection came back after it was lost
    double grace_seconds = 60;           // how long the server keeps a dropped seat (awake fills it)
    std::chrono::milliseconds silent_link{9'000};  // nothing heard this long: the link is dead
    bool retrying() const { return m_retrying; }
    bool given_up() const { return m_given_up; }      // every attempt of the budget failed
    Rejoin rejoin() const { return m_rejoin; }
    // Network seconds (platform/network_clock.h) when the connection was lost at the table; below
    // zero while nothing is being taken back.
    double lost_at() const { return m_lost_at; }
    // The table showed that the seat is gone and leads to the menu.
    void forget_lost_seat();

private:
    void send_command(std::string_view text);
    void send_seat_command(CommandWord word);  // a table command whose only fields are room and seat
    void send_after_profile(std::string text);
    platform::Routine send_when_profile_sent(std::string text);
    void send_buffer(const std::vector<std::uint8_t>& payload);
    void on_roomlist(roomlist& record);
    void on_allrooms(allrooms& record);
    void on_modelroom(modelroom& record);
    void on_tables(Tables& record);
    void on_player(Player& record);

    void on_peer_connected(platform::PeerId peer) override;
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason) override;
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override;
    void on_unconnected_message(const platform::NetAddress& sender, platform::UnconnectedMessageType type) override;
    void connect();
    void begin_retrying();
    platform::Routine retry_routine();
    platform::Routine rejoin_routine();
    void after_payload();

    std::unique_ptr<platform::Endpoint> m_endpoint;
    MessageReader m_reader;
    Tables m_empty_table;
    std::vector<std::uint8_t> m_record_buffer;
    bool m_profile_sent = false;  // "MyNameInfo:" went out on this connection
    bool m_proof_sent = false;    // the device proof went out on this connection (or there is no key)
    bool m_profile_asked = false; // the profile was asked for once: a reconnect asks again
    bool m_retrying = false;
    bool m_given_up = false;
    bool m_attempt_over = false;  // the attempt under way failed
    double m_wake_at = 0;         // network seconds: the end of a pause or of an attempt
    double m_lost_at = -1;
    double m_ask_until = 0;
    Rejoin m_rejoin = Rejoin::None;
    bool m_profile_in_payload = false;
    bool m_room_in_payload = false;
    void ask_nonce();
    void prove_device(std::string_view nonce_hex);
};

} // namespace durak::core
