/*
 * Takes the player from launch to the main menu: signs in to the game services, connects to the
 * entry server, then checks the known nickname or has the player create one. One routine waits for
 * the sign-in and opens the connection, while a second shows the stage texts and decides how the
 * start-up ends. Callbacks from the services, the server and the buttons mostly set flags that
 * these routines wait on, and the nickname is shared through the session in GameManager. Commands
 * that need a device proof go out in two steps: a nonce is requested first, and its arrival sends
 * the rest.
 */
#include "startup/ClientLoad.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/commands.h"
#include "core/deployment_config.h"
#include "core/json_records.h"
#include "core/message_writer.h"
#include "core/text_fields.h"
#include "core/unicode_text.h"
#include "platform/endpoint_factory.h"
#include "platform/handlers.h"
#include "platform/network_clock.h"
#include "platform/log.h"
#include "platform/network_clock.h"
#include "platform/rewarded_video.h"
#include "platform/view.h"
#include "startup/GPSManager.h"
#include "startup/Savee.h"

namespace durak::startup {

using core::GameManager;
using platform::Node;
using platform::log;

using platform::view::show;

namespace {

// Has to stay equal to the index of the same name in scenes/scenes.h, under which the menu is
// registered.
constexpr int kMenuScene = 1;
constexpr platform::Color kRed{1, 0, 0, 1};
constexpr platform::Color kGreen{0, 1, 0, 1};
// Units per second that one reached stage adds. From −240 the first stage brings the bar to −140
// in 2 s. The second then adds its speed up to −125 and goes on alone to −60, reached at about
// 3.45 s. The bar rests there until the third stage starts at 4 s, and needs another 3.3 s to
// reach 105.
constexpr float kRaisePerSecond = 50;

// An absent nickname, or the single space that stands for one.
bool missing(std::string_view name) { return name.empty() || name == " "; }

} // namespace

ClientLoad::ClientLoad() = default;

ClientLoad::~ClientLoad() = default;

// ---- Component -----------------------------------------------------------------------------------

void ClientLoad::awake()
{
    const auto* config = engine().find_service<core::DeploymentConfig>();
    core::DeploymentConfig defaults;
    const core::DeploymentConfig& use = config ? *config : defaults;
    // Host, port and key are taken as a set: a host given beforehand keeps its own port and key,
    // and only an empty host brings in all three from the configuration.
    if (serverIP.empty()) {
        serverIP = use.entry.host;
        serverPort = use.entry.port;
        connection_key = use.entry.key;
    }
    // The test mode goes with the game id in the same way, so a preset id keeps its preset mode.
    if (gameId.empty()) {
        gameId = use.ads_game_id;
        testMode = use.ads_test_mode;
    }
    if (!Save)
        Save = engine().find("Save");
}

void ClientLoad::start() { start_routine(startup_routine()); }

void ClientLoad::update(float dt)
{
    // Polling comes before the early returns below, so the connection is still served when there
    // is no bar or the bar has stopped.
    if (m_endpoint)
        m_endpoint->poll();
    // Every stage reached adds its own speed while the bar is below that stage's mark.
    Node* bar = Fiil.get();
    if (!bar)
        return;
    platform::Vec3 at = bar->local_position();
    // The speeds add up. With all three stages reached, a bar at −130 rises by 150 units a second,
    // one at −100 by 100 and one at 0 by 50. From 105 on the sum is 0; the last step may pass a
    // mark by up to one frame's rise.
    int raises = (at.y < -125 && o) + (at.y < -60 && t) + (at.y < 105 && h);
    if (raises == 0)
        return;
    at.y += static_cast<float>(raises) * kRaisePerSecond * dt;
    bar->set_local_position(at);
}

// The endpoint was given this object to report to, so it is stopped before the object goes.
void ClientLoad::on_destroy()
{
    if (m_endpoint)
        m_endpoint->stop();
}

// ---- The start-up --------------------------------------------------------------------------------

platform::Routine ClientLoad::startup_routine()
{
    if (auto* video = engine().find_service<platform::RewardedVideo>()) {
        video->initialise(gameId, testMode);
        video->add_listener(life_token(), {{}, [](std::string_view placement, platform::VideoResult result) {
                                               log("rewarded video ", placement, ": ", platform::to_string(result));
                                           }});
    }
    // With a stored nickname, Auth sets Auth_Google itself and the wait is skipped. Without one,
    // the routine stays here until the sign-in succeeds or the player presses the alert's continue
    // button, which calls Close(1).
    Auth();
    if (!Auth_Google)
        co_await platform::wait_until([this] { return Auth_Google; });

    open_entry_connection();
    if (!ITOGI && missing(GameManager::of(engine()).Name))
        ServerName = true;
    // The two routines overlap from here: connect runs after 5 s, while the progress routine first
    // looks at the connection after about 6.2 s. A first attempt thus has roughly 1.2 s to come up
    // before the retries begin.
    start_routine(progress_routine());
    co_await platform::wait_seconds(5);
    connect();
}

void ClientLoad::open_entry_connection()
{
    (void)m_reader.subscribe<core::info>([this](core::info& reply, platform::PeerId) { on_reply(reply); });
    m_buffer.clear();
    m_endpoint = platform::make_endpoint(engine(), *this, platform::ServerRole::Entry);
    if (auto status = m_endpoint->start(); !status) {
        log("entry connection: the transport did not start: ", status.error());
        return;
    }
    m_endpoint->set_update_interval(platform::kDefaultUpdateInterval);
}

// Leaves m_connecting as it was when no attempt could be started. The retry loop relies on this:
// while m_connecting is kNoPeer it calls here again after its next pause.
void ClientLoad::connect()
{
    if (!m_endpoint || !m_endpoint->running())
        return;
    // The port is an int until the cast below, which would wrap a larger value into another port:
    // 70000 would become 4464.
    if (serverPort < 1 || serverPort > 65535) {
        log("entry connection: port ", serverPort, " refused");
        return;
    }
    auto peer = m_endpoint->connect(serverIP, static_cast<std::uint16_t>(serverPort), connection_key);
    if (!peer) {
        log("entry connection: connect to ", serverIP, " failed: ", peer.error());
        return;
    }
    // The peer and the start time let retry_until_connected tell an attempt still under way from
    // one that has hung.
    m_connecting = *peer;
    m_connect_began = platform::network_seconds(engine());
}

namespace {
// Pauses of 1, 2, 4 and 8 s, for about 30 s in all; a connect that neither came up nor failed after
// the endpoint's own 5 s is abandoned and made again.
constexpr double kFirstPause = 1;
constexpr double kLongestPause = 8;
// Looked at after each pause, not during it. The loop wakes 1, 3, 7, 15, 23 and 31 s after it
// began, and the last wake ends it, so there are at most five new attempts.
constexpr double kRetryBudget = 30;
constexpr double kAttemptSeconds = 6;
} // namespace

// Each round sleeps, drops a hung attempt, and connects only if none is pending. It ends on a
// connection, a rejection, a stopped endpoint or a spent budget, and tells its starter through
// m_retry_over.
platform::Routine ClientLoad::retry_until_connected()
{
    const double began = platform::network_seconds(engine());
    double pause = kFirstPause;
    int attempt = 0;
    while (!up() && wht != platform::DisconnectReason::ConnectionRejected && m_endpoint && m_endpoint->running()) {
        m_wake_at = platform::network_seconds(engine()) + pause;
        co_await platform::wait_until([this] { return up() || platform::network_seconds(engine()) >= m_wake_at; });
        if (up() || platform::network_seconds(engine()) - began >= kRetryBudget)
            break;
        // An attempt still pending is left alone until it is 6 s old. If the first connect was
        // made 1.2 s before this routine began, it is 2.2 s old at the first wake and 4.2 s at the
        // second, so both pass without a new attempt. At the third it is 8.2 s old and is
        // replaced.
        const bool stale = m_connecting != platform::kNoPeer &&
                           platform::network_seconds(engine()) - m_connect_began >= kAttemptSeconds;
        if (stale) {
            m_endpoint->disconnect(m_connecting);
            // Cleared here rather than left to the disconnect callback, so that the test below
            // starts the new attempt in this same round.
            m_connecting = platform::kNoPeer;
        }
        if (m_connecting == platform::kNoPeer) {
            log("entry connection: attempt ", ++attempt, " to connect again");
            connect();
        }
        pause = std::min(pause * 2, kLongestPause);
    }
    // Set on every way out, success included, so whoever starts this routine again must clear the
    // flag first.
    m_retry_over = true;
}

// Plays the three stage texts in fixed time whatever the network does, then takes the connection's
// state and goes one of three ways: an error text, the menu, or the name panel followed by the
// menu. After an error text the routine ends and loads no scene.
platform::Routine ClientLoad::progress_routine()
{
    auto& session = GameManager::of(engine());
    set_info("Собираем вашу колоду...");
    o = true;
    co_await platform::wait_seconds(2);
    set_info("Тосуем колоду...");
    t = true;
    co_await platform::wait_seconds(2);
    set_info("Раскладываем пасьянс...");
    h = true;
    co_await platform::wait_seconds(2.2);

    set_info("Подключаемся к серверу...");
    if (!up() && wht != platform::DisconnectReason::ConnectionRejected) {
        // The text stays while the connection is tried again; only then does the start-up give up.
        start_routine(retry_until_connected());
        // A rejection ends the wait at once, since the retry loop does not try again after one;
        // any other failure is waited out until the budget is spent.
        co_await platform::wait_until([this] {
            return up() || wht == platform::DisconnectReason::ConnectionRejected || m_retry_over;
        });
    }
    if (!(ok && server != platform::kNoPeer && h)) {
        fail(wht == platform::DisconnectReason::ConnectionRejected ? kRejected : kNoInternet);
        co_return;
    }
    // The name is examined only now because the cloud read may still have been running when the
    // connection was opened, and may have filled the session's name since.
    if (missing(session.Name)) {
        ServerName = true;
    } else {
        ServerName = false;
        prove_then(Pending::SessionCheck, session.Name);
        // Watching the link as well as the answer keeps the routine from waiting forever on a
        // reply that a lost connection can no longer bring.
        co_await platform::wait_until([this] { return CheckSession || !up(); });
        // A link lost before the answer is made again on the same schedule, and the check asked
        // again (with a fresh proof: a nonce belongs to its connection).
        while (!CheckSession) {
            // An earlier run of the retry routine may have left this true. Uncleared, it would end
            // the wait below at once and the start-up would fail with no new attempt made.
            m_retry_over = false;
            start_routine(retry_until_connected());
            co_await platform::wait_until([this] {
                return up() || wht == platform::DisconnectReason::ConnectionRejected || m_retry_over;
            });
            if (!up()) {
                fail(wht == platform::DisconnectReason::ConnectionRejected ? kRejected : kNoInternet);
                co_return;
            }
            prove_then(Pending::SessionCheck, session.Name);
            co_await platform::wait_until([this] { return CheckSession || !up(); });
        }
        // The proof's answer comes before the session check's: another device's account stops
        // here whatever the check says.
        if (m_proof == core::ProofAnswer::Taken || m_proof == core::ProofAnswer::Bad) {
            // The reason is shown before the link is closed, and the routine returns afterwards,
            // so the disconnect that follows neither replaces the text nor starts retries.
            fail(m_proof == core::ProofAnswer::Taken ? kOtherDevice : kDeviceRefused);
            if (m_endpoint && server != platform::kNoPeer)
                m_endpoint->disconnect(server);
            co_return;
        }
        if (secSess) {
            fail(kSecondSession);
            if (m_endpoint && server != platform::kNoPeer)
                m_endpoint->disconnect(server);
            co_return;
        }
    }

    if (!ServerName) {
        unlock();
        set_info("Подключено!");
        engine().load_scene(kMenuScene);
        co_return;
    }
    // From here the buttons carry the work. SendName or SendTransfer sends the request, and
    // on_reply clears ServerName once the server accepts it, which ends the wait below.
    show(PnaleWithName, true);
    set_info("Придумайте себе имя!");
    co_await platform::wait_until([this] { return !ServerName; });
    unlock();
    set_info("Добро пожаловать " + Name + "!");
    co_await platform::wait_seconds(1);
    engine().load_scene(kMenuScene);
}

// Only changes the view: the bar goes, the lock turns red and the reason is shown. It stops no
// routine, so each caller returns by itself after calling it.
void ClientLoad::fail(std::string_view text)
{
    show(Fiil, false);
    if (Node* lock = zamok.get())
        lock->set_color(kRed);
    set_info(text);
}

void ClientLoad::unlock()
{
    show(Fiil, false);
    if (Node* lock = zamok.get()) {
        lock->add_image().sprite = OpZamok;
        lock->set_color(kGreen);
    }
}

void ClientLoad::set_info(std::string_view text)
{
    if (Node* n = info.get())
        n->add_text().text.assign(text);
}

// Appends where set_info replaces, so the results of the sign-in and the cloud read can be read
// one after another.
void ClientLoad::add_debug(std::string_view text)
{
    if (Node* n = DebugText.get())
        n->add_text().text.append(text);
}

// ---- Game services and the stored nickname -------------------------------------------------------

bool ClientLoad::signed_in() const { return GPSManager::of(engine()).isAuth(); }

// Passes no nickname on, so both callers put it into the session's Name before they call this.
void ClientLoad::store_name()
{
    Node* save = Save.get();
    if (auto* storage = save ? save->get_component<Savee>() : nullptr)
        storage->JustSave();
    else
        log("start-up: no \"Save\"; the nickname is not stored on this device");
}

// Chooses between two sign-ins by whether this device has a stored nickname: with one the start-up
// does not wait for the services, without one it does, because the cloud save may supply the name.
void ClientLoad::Auth()
{
    auto& services = GPSManager::of(engine());
    services.Initial(false);
    Node* save = Save.get();
    auto* storage = save ? save->get_component<Savee>() : nullptr;
    if (!storage)
        log("start-up: no \"Save\"; no stored nickname");
    bool stored = storage && storage->GetName();
    if (storage && !storage->EnsureDeviceKey())
        log("start-up: this device has no key; the servers will not let it sign in");
    if (stored) {
        services.Auth(platform::call_on(*this, [](ClientLoad& self, bool success) { self.on_signed_in_with_name(success); }));
        // Set after the call, so that even a failure reported from inside it does not hold up the
        // start-up. A later failure still shows the alert, but the routine has already gone on.
        Auth_Google = true;
        ITOGI = true;
    } else {
        services.Auth(platform::call_on(*this, [](ClientLoad& self, bool success) { self.on_signed_in_without_name(success); }));
        ITOGI = Auth_Google;
    }
}

void ClientLoad::on_signed_in_without_name(bool success)
{
    auto& session = GameManager::of(engine());
    add_debug(success ? " SUCKSES " : " !SUCKSES ");
    session.AuthGoogleee = success;
    if (!success) {
        // Keeps startup_routine waiting behind the alert until Close is called with a non-zero
        // index.
        Auth_Google = false;
        ITOGI = false;
        show(ALERT, true);
        return;
    }
    GPSManager::of(engine()).ReadSave(
        "Save", platform::call_on(*this, [](ClientLoad& self, platform::SavedGameStatus status, platform::Bytes data) {
            self.on_cloud_read(status, data);
        }));
    // Lets the start-up go on without waiting for the cloud read, whose result may arrive while
    // the stage texts are running.
    Auth_Google = true;
}

void ClientLoad::on_cloud_read(platform::SavedGameStatus status, const std::vector<std::uint8_t>& data)
{
    // A save of fewer than two bytes counts as empty. As after a failed read, the session's name
    // is left as it was, and a player without one is asked for it later.
    if (status != platform::SavedGameStatus::Success || data.size() < 2) {
        add_debug(" NO ");
        ITOGI = false;
        return;
    }
    add_debug(" YES ");
    auto save = core::parse_save_google(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!save) {
        ITOGI = false;
        return;  // parse_save_google has logged why
    }
    auto& session = GameManager::of(engine());
    // The session gets the name before store_name runs, and storing it gives the device a copy of
    // the cloud's nickname.
    session.Name = save->nick;
    store_name();
    add_debug("FF 1- " + nameGogle + "  -   " + session.Name);
    Auth_Google = true;
    ITOGI = true;
}

void ClientLoad::on_signed_in_with_name(bool success)
{
    add_debug(success ? " SUCKSES " : " !SUCKSES ");
    if (!success) {
        Auth_Google = false;
        show(ALERT, true);
        return;
    }
    auto& services = GPSManager::of(engine());
    // The read only finds out whether the cloud holds anything. The nickname of this device
    // stands: a save with content is neither parsed nor overwritten here.
    services.ReadSave("Save", platform::call_on(*this, [](ClientLoad& self, platform::SavedGameStatus status, platform::Bytes data) {
        // A cloud save that holds nothing yet gets the nickname of this device.
        if (status != platform::SavedGameStatus::Success || data.size() < 2) {
            auto& gps = GPSManager::of(self.engine());
            gps.WriteSave(gps.GetData());
        }
    }));
    Auth_Google = true;
}

// ---- Bound in the view ---------------------------------------------------------------------------

void ClientLoad::SendName()
{
    Node* input = nameInp.get();
    std::string typed = input && input->text_input() ? input->text_input()->text() : std::string();
    // The lowercase form is what gets checked and sent for registration, while the typed form is
    // kept in m_sent_name and becomes the player's name when the server accepts.
    std::string lowered = core::lower_case(typed);
    // Characters are counted, not bytes: a name of two Cyrillic letters takes four bytes in UTF-8
    // and is still too short.
    if (core::character_count(lowered) < 3) {
        if (Node* alert = AlertText.get())
            alert->add_text().text.assign(kTooShort);
        return;
    }
    // Colons separate the fields of the server's messages, as the split in on_reply shows, so one
    // inside a nickname would read as the start of another field.
    if (lowered.find(':') != std::string::npos) {
        if (Node* alert = AlertText.get())
            alert->add_text().text.assign(kNoColon);
        return;
    }
    m_sent_name = typed;
    prove_then(Pending::Registration, lowered);
}

// Makes the same name checks as SendName and then needs a well-formed code. The nickname goes out
// as typed, not in lowercase. Each refusal returns before m_sent_name or the pending request is
// touched.
void ClientLoad::SendTransfer()
{
    auto text_of = [](const NodeRef& ref) {
        Node* input = ref.get();
        return input && input->text_input() ? input->text_input()->text() : std::string();
    };
    const std::string typed = text_of(nameInp);
    auto alert = [this](std::string_view text) {
        if (Node* a = AlertText.get())
            a->add_text().text.assign(text);
    };
    if (core::character_count(typed) < 3) {
        alert(kTooShort);
        return;
    }
    if (typed.find(':') != std::string::npos) {
        alert(kNoColon);
        return;
    }
    auto digits = core::transfer_code_digits(text_of(transferInp));
    if (!digits) {
        alert(kBadTransferCode);
        return;
    }
    m_sent_name = typed;
    prove_then(Pending::Transfer, typed, *digits);
}

// Any index but 0 means the second avatar. The values match the numbers in the picture names
// "1avatarka" and "12avatarka". The choice reaches the server only with a registration, so it has
// to be made before the name is sent.
void ClientLoad::SetAvatar(int index)
{
    avatar = index == 0 ? "1" : "12";
    auto marker = [](const NodeRef& choice) -> Node* {
        // The marker is found by position: the scene adds the picture first and the marker second,
        // and that order must be kept.
        Node* n = choice.get();
        return n ? n->child(1) : nullptr;
    };
    if (Node* m = marker(Mavatar))
        m->set_active(index == 0);
    if (Node* j = marker(Javatr))
        j->set_active(index != 0);
}

void ClientLoad::Close(int index)
{
    Node* alert = ALERT.get();
    if (index != 0) {
        // A non-zero index hides the alert and releases startup_routine, which then goes on
        // without the services.
        show(ALERT, false);
        Auth_Google = true;
        return;
    }
    if (!alert)
        return;
    // An index of 0 leaves the alert open. Its children are the message, the continue button and
    // the dismiss button, in that order. The dismiss button is hidden and the continue button
    // moves from x −230 to the middle, so continuing is the one choice left.
    if (Node* third = alert->child(2))
        third->set_active(false);
    if (Node* second = alert->child(1)) {
        platform::Vec3 at = second->local_position();
        second->set_local_position({0, at.y, at.z});
    }
}

void ClientLoad::OpenUI()
{
    GPSManager::of(engine()).ShowSaveUi(
        [](platform::SavedGameStatus status, platform::Bytes data) {
            log("saved game picker: read ", platform::to_string(status), ", ", data.size(), " bytes");
        },
        [] { log("s"); });
}

void ClientLoad::LookReklama()
{
    if (auto* video = engine().find_service<platform::RewardedVideo>())
        video->show(myPlacementId);
    else
        log("rewarded video: no service");
}

// ---- The entry connection ------------------------------------------------------------------------

void ClientLoad::prove_then(Pending what, std::string nickname, std::string code)
{
    const auto& session = GameManager::of(engine());
    // Without a key (no storage on this device) the commands go out unproven, and the server
    // answers them as it answers a stranger.
    if (session.device_seed.empty()) {
        if (what == Pending::SessionCheck)
            send(core::command_text(core::CommandWord::ChechSesion, {nickname}));
        else if (what == Pending::Registration)
            send(core::command_text(core::CommandWord::Register, {nickname, avatar}));
        return;
    }
    // Holds one request until its nonce arrives; a second call before then replaces the first.
    m_pending = what;
    m_pending_name = std::move(nickname);
    m_pending_code = std::move(code);
    // Forgets the answer to an earlier proof, so that progress_routine cannot take it for the
    // answer to this one.
    m_proof.reset();
    send(core::command_text(core::CommandWord::DeviceNonce, {}));
}

void ClientLoad::on_nonce(std::string_view nonce_hex)
{
    // Taking the request and clearing it in one step means that each request uses one nonce: a
    // repeated or unasked nonce finds Nothing and sends nothing.
    const Pending what = std::exchange(m_pending, Pending::Nothing);
    if (what == Pending::Nothing)
        return;
    const auto& seed = GameManager::of(engine()).device_seed;
    auto proof = what == Pending::Transfer
                     ? core::device_transfer_command(seed, nonce_hex, m_pending_name, m_pending_code)
                     : core::device_proof_command(seed, core::DeviceRole::Entry, nonce_hex, m_pending_name);
    if (!proof) {
        log("entry connection: no device proof: ", proof.error());
        return;
    }
    // The proof goes out ahead of the command it supports. For a transfer the proof command is
    // itself the request, as it carries the code, so nothing follows it.
    send(*proof);
    if (what == Pending::SessionCheck)
        send(core::command_text(core::CommandWord::ChechSesion, {m_pending_name}));
    else if (what == Pending::Registration)
        send(core::command_text(core::CommandWord::Register, {m_pending_name, avatar}));
}

// A command that cannot go out is logged and dropped, not queued, and the caller gets no result.
// That is why progress_routine asks for the session check again after a reconnect.
void ClientLoad::send(std::string_view command)
{
    if (!m_endpoint || server == platform::kNoPeer) {
        log("entry connection: not connected; a command was dropped");
        return;
    }
    if (auto status = core::write_command(m_buffer, command); !status) {
        log("entry connection: command not sent: ", status.error());
        return;
    }
    if (auto status = m_endpoint->send(server, m_buffer); !status)
        log("entry connection: send failed: ", status.error());
}

void ClientLoad::on_reply(const core::info& reply)
{
    auto& session = GameManager::of(engine());
    const std::string& text = reply.infstr;
    // The three tests are independent: one reply may meet more than one.
    if (text == "OkIAmRegistedYou") {
        Name = m_sent_name;
        session.Name = Name;
        store_name();
        show(PnaleWithName, false);
        // This releases progress_routine, which greets the player by Name on a later step, so Name
        // and the session are filled in first.
        ServerName = false;
        if (signed_in()) {
            auto& gps = GPSManager::of(engine());
            gps.WriteSave(gps.GetData());
        }
    }
    if (auto nonce = core::nonce_of(text))
        on_nonce(*nonce);
    if (auto answer = core::parse_proof_answer(text))
        m_proof = answer;
    if (text == core::kTransferRefused) {
        if (Node* alert = AlertText.get())
            alert->add_text().text.assign(kTransferRefused);
    }
        // The panel stays open and ServerName stays true, so progress_routine keeps waiting while
        // the player tries another name.
        if (text == "BadNameBad") {
        if (Node* input = nameInp.get())
            input->add_text_input().set_text("");
        if (Node* alert = AlertText.get())
            alert->add_text().text.assign(kNameTaken);
    }
    if (text.find("ChechSesion") != std::string::npos) {
        CheckSession = true;
        auto fields = core::split_fields(text, ':');
        // Only a second field of exactly "no" lets the player in: "ChechSesion:no" gives false,
        // while "ChechSesion" alone or with any other value counts as a session already open.
        secSess = !(fields.size() > 1 && fields[1] == "no");
    }
}

void ClientLoad::on_peer_connected(platform::PeerId peer)
{
    server = peer;
    ok = true;
    // The attempt is over, so the retry loop no longer times it or drops it as hung.
    m_connecting = platform::kNoPeer;
}

void ClientLoad::on_peer_disconnected(platform::PeerId peer, platform::DisconnectReason reason)
{
    // While a server is connected, news of any other peer is ignored. With none connected, the
    // event belongs to an attempt that failed, and its reason is kept because a rejection ends the
    // retries.
    if (peer != server && server != platform::kNoPeer)
        return;
    log("entry connection: disconnected (", platform::to_string(reason), ")");
    wht = reason;
    ok = false;
    server = platform::kNoPeer;
    // A late report about an abandoned attempt must not clear the newer one, hence the comparison.
    if (peer == m_connecting)
        m_connecting = platform::kNoPeer;
}

// The reader decodes the payload and passes each core::info to on_reply, as subscribed in
// open_entry_connection.
void ClientLoad::on_data_received(platform::PeerId peer, std::span<const std::uint8_t> payload)
{
    (void)m_reader.read(payload, peer);
}

void ClientLoad::on_unconnected_message(const platform::NetAddress&, platform::UnconnectedMessageType type)
{
    // Acts on a discovery answer only while no peer is connected. The sender's address is not
    // used: the new attempt goes to the configured host.
    if (type != platform::UnconnectedMessageType::DiscoveryResponse || !m_endpoint || m_endpoint->connected_peers() != 0)
        return;
    ok = false;
    connect();
}

} // namespace durak::startup
