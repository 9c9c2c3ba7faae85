#pragma once
// ClientLoad: the start-up scene's controller. It makes sure the player has a nickname (stored on
// this device, recovered from the cloud save, or registered now through the name panel), checks
// with the entry server that the nickname is not playing elsewhere, entertains the player with
// timed progress messages while a fill bar rises, and loads the main menu (scene 1).
//
// Every sign-in, registration and transfer first proves this device's key to the entry server
// (core/device_proof.h): the controller asks for a nonce, and the proof and the command it stands
// for go out together when the nonce arrives. A nickname held by another device stops the start-up
// with its own message; the name panel also takes a transfer code, which moves an account made on
// another device here.
//
// It owns the entry connection: its own endpoint (platform::make_endpoint, so tests can script
// it), separate from the game connection, made when the start-up routine reaches it and stopped
// when the controller goes with its scene. Its view elements belong to the scene, which wires them
// and binds the controls to the operations below.
//
//   time after the first message   0 s "Собираем вашу колоду...", 2 s "Тосуем колоду...",
//   4 s "Раскладываем пасьянс...", 5 s connect, 6.2 s "Подключаемся к серверу..." and the check.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_proof.h"
#include "core/message_reader.h"
#include "core/records.h"
#include "platform/endpoint.h"
#include "platform/engine.h"
#include "platform/game_services.h"

namespace durak::startup {

class ClientLoad final : public platform::ComponentOf<ClientLoad>, private platform::EndpointListener {
public:
    using NodeRef = platform::Ref<platform::Node>;

    ClientLoad();
    ClientLoad(const ClientLoad&) = delete;
    ~ClientLoad() override;

    // ---- The entry connection ------------------------------------------------------------------
    std::string serverIP;                          // the deployment's entry server (awake fills it)
    int serverPort = 8080;
    std::string connection_key;                    // a secret: never logged
    platform::PeerId server = platform::kNoPeer;   // the entry server while connected
    bool ok = false;                               // the entry connection is up
    std::optional<platform::DisconnectReason> wht; // why it last went down

    // ---- Progress ------------------------------------------------------------------------------
    bool o = false, t = false, h = false;          // stages 1, 2 and 3 reached: they raise the bar
    bool ServerName = false;                       // the player must choose a nickname
    bool CheckSession = false;                     // the session check has been answered
    bool secSess = false;                          // the answer says a second session is open
    bool Auth_Google = false;                      // the start-up may go past the game services
    bool ITOGI = false;                            // a nickname came from storage or the cloud
    std::string Name;                              // the nickname registered in this start-up
    std::string nameGogle;                         // only shown in DebugText; stays empty
    std::string avatar = "1";                      // sent with a registration: "1" or "12"
    std::string myPlacementId = "rewardedVideo";
    std::string gameId;                            // advertising identifier (awake: the deployment's)
    bool testMode = true;

    // ---- View elements -------------------------------------------------------------------------
    NodeRef info;                 // the progress and result text
    NodeRef Fiil;                 // the fill bar
    NodeRef zamok;                // the lock icon
    std::string OpZamok = "lock_open";   // the open lock's picture
    NodeRef PnaleWithName;        // the name panel
    NodeRef nameInp;              // its nickname input
    NodeRef transferInp;          // its transfer code input
    NodeRef AlertText;            // its message text
    NodeRef ALERT;                // the game services' alert
    NodeRef Mavatar, Javatr;      // the two avatar choices; child 1 of each is its marker
    NodeRef DebugText;
    NodeRef Save;                 // "Save": the local storage

    // ---- Bound in the view -----------------------------------------------------------------------
    void SendName();              // registers the typed nickname, lower-cased
    void SendTransfer();          // moves the typed nickname's account here with the typed code
    void SetAvatar(int index);    // 0: avatar "1"; others: "12"
    void Close(int index);        // the alert: non-zero goes on without the services
    void OpenUI();                // the saved-game picker
    void LookReklama();           // a rewarded video whose result is only logged

    // ---- Component -------------------------------------------------------------------------------
    void awake() override;        // takes the deployment's entry server and advertising values
    void start() override;        // runs the start-up routine
    void update(float dt) override;  // polls the entry connection, raises the fill bar
    void on_destroy() override;   // stops the entry connection

    platform::Endpoint* endpoint() const { return m_endpoint.get(); }

    // ---- Texts the player sees -------------------------------------------------------------------
    static constexpr std::string_view kNoInternet = "Проверьте соединение с интернетом!";
    static constexpr std::string_view kRejected = "Обновите игру в PlayMarket!";
    static constexpr std::string_view kSecondSession = "Двойная сессия недопустима!";
    static constexpr std::string_view kTooShort = "Минимум 3 символа!";
    static constexpr std::string_view kNoColon = "Имя не может содержать символ «:»!";
    static constexpr std::string_view kNameTaken = "Имя уже используется!";
    static constexpr std::string_view kOtherDevice = "Этот ник занят другим игроком";
    static constexpr std::string_view kDeviceRefused = "Не удалось подтвердить это устройство. Перезапустите игру.";
    static constexpr std::string_view kBadTransferCode = "Код переноса — это девять цифр";
    static constexpr std::string_view kTransferRefused = "Неверный или устаревший код переноса";

private:
    platform::Routine startup_routine();
    platform::Routine progress_routine();
    void Auth();
    void on_signed_in_without_name(bool success);   // A0
    void on_cloud_read(platform::SavedGameStatus status, const std::vector<std::uint8_t>& data);  // R
    void on_signed_in_with_name(bool success);      // A1
    void on_reply(const core::info& reply);
    void open_entry_connection();
    void connect();
    void send(std::string_view command);
    void fail(std::string_view text);
    void unlock();
    void set_info(std::string_view text);
    void add_debug(std::string_view text);
    void store_name();
    bool signed_in() const;

    void on_peer_connected(platform::PeerId peer) override;
    void on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason) override;
    void on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload) override;
    void on_unconnected_message(const platform::NetAddress& sender, platform::UnconnectedMessageType type) override;

    std::unique_ptr<platform::Endpoint> m_endpoint;
    core::MessageReader m_reader;
    std::vector<std::uint8_t> m_buffer;
    std::string m_sent_name;      // the nickname of the last registration sent, as typed

    // What goes out with the device proof once the entry server's nonce arrives.
    enum class Pending { Nothing, SessionCheck, Registration, Transfer };
    void prove_then(Pending what, std::string nickname, std::string code = {});
    void on_nonce(std::string_view nonce_hex);
    Pending m_pending = Pending::Nothing;
    std::string m_pending_name;   // lower-cased for a registration, as stored for a session check
    std::string m_pending_code;   // a transfer's digits
    std::optional<core::ProofAnswer> m_proof;  // the entry server's answer to the last proof

    // A connection that is not up at stage 4 is tried again with growing pauses (network clock).
    platform::Routine retry_until_connected();
    bool up() const { return ok && server != platform::kNoPeer; }
    platform::PeerId m_connecting = platform::kNoPeer;  // the connect under way
    double m_connect_began = 0;                         // network seconds
    double m_wake_at = 0;
    bool m_retry_over = false;
};

} // namespace durak::startup
