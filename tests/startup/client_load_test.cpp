// The start-up controller on the stepped clock: the timed stages and their texts, what an entry
// server that is missing, refuses the key or reports a second session leads to, the session check,
// registration through the name panel, the nickname from the cloud save and a damaged stored one,
// and the game services' alert. The entry connection is a scripted endpoint; the scene is a small
// fixture with just the elements ClientLoad drives.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/deployment_config.h"
#include "core/device_proof.h"
#include "core/text_fields.h"
#include "core/records.h"
#include "platform/crypto.h"
#include "platform/endpoint_factory.h"
#include "platform/engine.h"
#include "platform/game_services.h"
#include "platform/key_value_store.h"
#include "platform/log.h"
#include "platform/rewarded_video.h"
#include "startup/ClientLoad.h"
#include "startup/GPSManager.h"
#include "startup/Savee.h"
#include "startup/nickname_cipher.h"

using namespace durak;
using platform::Color;
using platform::DisconnectReason;
using platform::Engine;
using platform::Node;
using platform::PeerId;
using startup::ClientLoad;

namespace {

// What the entry connection asked of its endpoint; it outlives the endpoint, which goes with the scene.
struct EntryRecord {
    // Each entry is "address:port:key", in the order of the attempts.
    std::vector<std::string> connects;
    std::vector<std::string> sent;  // command texts
    std::chrono::milliseconds interval{0};
    int disconnects = 0;
    int stops = 0;
};

// The entry server as a test scripts it: what the connection asks is recorded, events are delivered
// at the next poll, as the real endpoint delivers them.
class EntryEndpoint final : public platform::Endpoint {
public:
    EntryEndpoint(platform::EndpointListener& listener, EntryRecord& record) : seen(record), m_listener(listener) {}

    platform::Status start() override
    {
        m_running = true;
        return platform::ok_status();
    }
    platform::Status start_server(const platform::ServerSettings&) override { return platform::Error{"client only"}; }
    void stop() override
    {
        m_running = false;
        ++seen.stops;
    }
    bool running() const override { return m_running; }
    std::uint16_t local_port() const override { return 40001; }
    void set_update_interval(std::chrono::milliseconds interval) override { seen.interval = interval; }
    std::chrono::milliseconds update_interval() const override { return seen.interval; }
    platform::Result<PeerId> connect(std::string_view address, std::uint16_t port, std::string_view key) override
    {
        // An attempt is only recorded here; the link comes up when the test calls accept. The peer
        // id is always 3, the same id that the scripted events report.
        seen.connects.push_back(std::string(address) + ":" + std::to_string(port) + ":" + std::string(key));
        return PeerId{3};
    }
    platform::Status send(PeerId, std::span<const std::uint8_t> payload) override
    {
        // The first four bytes of the payload are cut off and the rest is kept as text, so that
        // tests can compare whole commands. A shorter payload is accepted but not recorded.
        if (payload.size() >= 4)
            seen.sent.emplace_back(payload.begin() + 4, payload.end());
        return platform::ok_status();
    }
    void disconnect(PeerId) override { ++seen.disconnects; }
    std::size_t connected_peers() const override { return m_connected ? 1 : 0; }
    bool is_connected(PeerId) const override { return m_connected; }
    std::optional<platform::NetAddress> peer_address(PeerId) const override { return std::nullopt; }
    std::optional<std::chrono::milliseconds> round_trip(PeerId) const override { return std::nullopt; }
    void poll() override
    {
        // The queue is moved out before it runs. An event whose handling leads to another scripted
        // event would otherwise change the vector during the loop; this way the new one waits for
        // the next poll.
        auto events = std::move(m_events);
        m_events.clear();
        for (auto& event : events)
            event();
    }
    // Returns at once, as time in these tests moves only by engine steps.
    void poll_wait(std::chrono::milliseconds) override { poll(); }

    // ---- Scripted events ----
    void accept()
    {
        // The flag changes when the event is delivered, not when the test asks for it, and before
        // the listener is told, so a listener that asks is_connected already gets the new answer.
        m_events.push_back([this] {
            m_connected = true;
            m_listener.on_peer_connected(3);
        });
    }
    void drop(DisconnectReason reason)
    {
        m_events.push_back([this, reason] {
            m_connected = false;
            m_listener.on_peer_disconnected(3, reason);
        });
    }
    void reply(std::string text)
    {
        std::vector<std::uint8_t> payload;
        // The text is encoded right away as a core::info record, so an encoding failure shows at
        // the reply that caused it. The event then carries its own copy of the bytes until the
        // next poll.
        EXPECT_TRUE(core::append_record(payload, core::info{std::move(text)}).ok());
        m_events.push_back([this, payload] { m_listener.on_data_received(3, payload); });
    }
    void discovery()
    {
        m_events.push_back([this] {
            m_listener.on_unconnected_message({0x7f000001, 8081}, platform::UnconnectedMessageType::DiscoveryResponse);
        });
    }

    EntryRecord& seen;

private:
    platform::EndpointListener& m_listener;
    std::vector<std::function<void()>> m_events;
    bool m_running = false;
    bool m_connected = false;
};

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

// One start-up: its own engine, storage, services and entry server.
struct Rig {
    Rig()
    {
        // Services and scenes are registered here but nothing is loaded yet. A test can still fill
        // the store, the cloud save or the sign-in result before it calls start.
        engine.set_service<platform::EndpointFactory>(std::make_shared<platform::EndpointFactory>(
            platform::EndpointFactory{[this](platform::EndpointListener& listener) {
                auto made = std::make_unique<EntryEndpoint>(listener, seen);
                // The endpoint belongs to whoever asked for it; the rig only borrows a pointer to
                // script events through.
                entry = made.get();
                return made;
            }}));
        engine.set_service<platform::KeyValueStore>(store);
        platform::install_game_services(engine, services);
        platform::install_rewarded_video(engine, video);
        engine.register_scene(0, [this](Engine&) { build(); });
        engine.register_scene(1, [](Engine& e) { e.create_node("Menu"); });
    }

    // What ClientLoad drives, and no more.
    void build()
    {
        Node& canvas = engine.create_node("Canvas");
        auto text = [&](std::string_view name) -> Node& {
            Node& n = canvas.create_child(name);
            n.add_text();
            return n;
        };
        Node& save = engine.create_node("Save");
        save.add_component<startup::Savee>();
        Node& panel = canvas.create_child("PnaleWithName");
        Node& input = panel.create_child("nameInp");
        input.add_text_input().character_limit = 16;
        Node& code = panel.create_child("transferInp");
        code.add_text_input().character_limit = 11;
        Node& alert_text = panel.create_child("AlertText");
        alert_text.add_text();
        // The order of the children matters: tests look at the marker as child(1).
        auto avatar = [&](std::string_view name, bool marked) -> Node& {
            Node& choice = panel.create_child(name);
            choice.create_child("Picture");
            choice.create_child("Marker").set_active(marked);
            return choice;
        };
        Node& male = avatar("Mavatar", true);
        Node& female = avatar("Javatr", false);
        // Hidden at first, so that a test finding it active knows the start-up opened it.
        panel.set_active(false);
        Node& alert = canvas.create_child("ALERT");
        alert.create_child("Message");
        // The children are Message 0, Continue 1 and Dismiss 2, and the alert test uses those
        // indices. Continue starts off centre so that its move to x = 0 can be seen.
        alert.create_child("Continue").set_local_position({-230, -160, 0});
        alert.create_child("Dismiss");
        alert.set_active(false);
        Node& fill = canvas.create_child("Fiil");
        // The starting height from which the fill bar test counts.
        fill.set_local_position({0, -240, 0});
        Node& lock = canvas.create_child("zamok");
        lock.add_image().sprite = "lock_closed";

        load = &engine.create_node("ClientLoad").add_component<ClientLoad>();
        load->info = &text("info");
        load->DebugText = &text("DebugText");
        load->Fiil = &fill;
        load->zamok = &lock;
        load->PnaleWithName = &panel;
        load->nameInp = &input;
        load->transferInp = &code;
        load->AlertText = &alert_text;
        load->ALERT = &alert;
        load->Mavatar = &male;
        load->Javatr = &female;
        load->Save = &save;
    }

    // A stored nickname, as an earlier run stored it.
    void store_nickname(std::string_view name)
    {
        // A default configuration gives the secrets here and in the tests that decrypt "SaveName",
        // so both sides use the same key.
        core::DeploymentConfig config;
        auto stored = startup::encrypt_nickname(name, startup::nickname_secrets(config));
        ASSERT_TRUE(stored.ok());
        store->set_string("SaveName", *stored);
    }
    void cloud_holds(std::string json)
    {
        // The save is filed under "Save" both as its own file name and as the key in the service's
        // map. Call this before start, so the start-up finds it.
        platform::HeadlessGameServices::Held held;
        held.game.filename = "Save";
        held.data.assign(json.begin(), json.end());
        services->saves["Save"] = held;
    }

    // Loads the start-up scene; frames of 0.1 s keep every wait exact.
    void start() { engine.load_scene(0); }
    void until(double time)
    {
        // The small allowance absorbs rounding in the summed steps: a clock at 0.9999999999999999
        // counts as 1.0 and does not run one frame too many.
        while (engine.time() + 1e-9 < time)
            engine.step(0.1);
    }
    // A stored nickname, the start-up run up to the session check with the entry server connected.
    void reach_the_check(std::string_view name)
    {
        store_nickname(name);
        start();
        // The connect goes out at 5.1 s, so at 5.2 s the endpoint exists and can be told to
        // accept. The event arrives with the next frame, and by 6.3 s the start-up has reached the
        // stage that needs the connection.
        until(5.2);
        entry->accept();
        until(6.3);
    }
    // The entry server's nonce, answering the "DeviceNonce" just sent.
    static constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    void give_nonce()
    {
        ASSERT_FALSE(seen.sent.empty());
        // Only valid right after the request: the nonce must be the last thing sent. A failed
        // ASSERT leaves just this helper, and the test itself runs on.
        ASSERT_EQ(seen.sent.back(), "DeviceNonce");
        entry->reply(std::string(core::kDeviceNoncePrefix) + std::string(kNonce));
        engine.step(0.1);
    }
    // What was sent, each proof checked against this device's stored key and the nonce and shown
    // as its word and nickname only (a transfer also with its code).
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        const auto public_key = platform::ed25519_public_key(session().device_seed);
        for (const std::string& text : seen.sent) {
            auto fields = core::split_fields(text, ':');
            // The two forms are "DeviceProof:name:key:signature" and
            // "DeviceTransfer:name:code:key:signature". Text with another number of fields goes
            // through unchanged and so shows up in the test's comparison.
            const bool proof = fields[0] == "DeviceProof" && fields.size() == 4;
            const bool transfer = fields[0] == "DeviceTransfer" && fields.size() == 5;
            if (!proof && !transfer) {
                out.push_back(text);
                continue;
            }
            // Both forms end in key and signature, so counting from the end serves the four and
            // the five fields alike.
            const std::string_view key = fields[fields.size() - 2], signature = fields.back();
            EXPECT_TRUE(public_key && key == platform::hex_encode(*public_key)) << "this device's key";
            // The signature must hold for kNonce, so this works only for proofs made after
            // give_nonce.
            EXPECT_TRUE(core::device_proof_holds(core::DeviceRole::Entry, kNonce, fields[1], key, signature)) << text;
            // Key and signature are left out because the key belongs to the device.
            // "DeviceProof:Вася:key:signature" becomes "DeviceProof:Вася", which a test can write
            // down in full.
            out.push_back(std::string(fields[0]) + ":" + std::string(fields[1]) +
                          (transfer ? ":" + std::string(fields[2]) : std::string()));
        }
        return out;
    }
    std::string info() { return load->info->text()->text; }
    core::GameManager& session() { return core::GameManager::of(engine); }
    Node& panel() { return *load->PnaleWithName; }

    // Declared before services and video, whose initialisers take the engine.
    Engine engine;
    std::shared_ptr<platform::MemoryKeyValueStore> store = std::make_shared<platform::MemoryKeyValueStore>();
    std::shared_ptr<platform::HeadlessGameServices> services = std::make_shared<platform::HeadlessGameServices>(engine);
    std::shared_ptr<platform::HeadlessRewardedVideo> video = std::make_shared<platform::HeadlessRewardedVideo>(engine);
    EntryRecord seen;
    EntryEndpoint* entry = nullptr;  // while the start-up scene lasts
    ClientLoad* load = nullptr;      // likewise
};

// Each test is a rig of its own. Tests that loop over cases make a further local Rig per case,
// because one start-up runs through only once.
class StartUp : public ::testing::Test, protected Rig {};

} // namespace

// The stages keep their times and texts, but a connection that is not up at stage 4 is tried again:
// the text stays "Подключаемся к серверу..." while a connect that neither came up nor failed is
// made anew (after 6 s each), with pauses of 1, 2, 4 and 8 s, and about 30 s later the start-up
// gives up with the internet text.
TEST_F(StartUp, NoReachableServerIsTriedAgainForAbout30SecondsThenStopsWithTheInternetText)
{
    store_nickname("vasya");
    start();
    engine.step(0.1);  // t = 0.1: the first message
    // Rows come in pairs around each change of text. The connect counts fit six seconds per
    // attempt plus the growing pause, from about 6.2 s: 6.2 + 6 + 1 = 13.2, 13.2 + 6 + 2 = 21.2,
    // 21.2 + 6 + 4 = 31.2. The fourth attempt runs out near 37.2 s, when the 30 seconds are over.
    const struct {
        double at;
        const char* text;
        std::size_t connects;
    } stages[] = {
        {0.1, "Собираем вашу колоду...", 0},       {2.0, "Собираем вашу колоду...", 0},
        {2.1, "Тосуем колоду...", 0},              {4.0, "Тосуем колоду...", 0},
        {4.1, "Раскладываем пасьянс...", 0},       {6.2, "Раскладываем пасьянс...", 1},
        {6.3, "Подключаемся к серверу...", 1},     {13.1, "Подключаемся к серверу...", 1},
        {13.3, "Подключаемся к серверу...", 2},    {21.3, "Подключаемся к серверу...", 3},
        {37.1, "Подключаемся к серверу...", 4},    {37.4, "Проверьте соединение с интернетом!", 4},
        {60, "Проверьте соединение с интернетом!", 4},
    };
    // The clock only goes forward, so the rows must be in order of time. The last one, at 60 s,
    // shows that nothing is tried after giving up.
    for (const auto& stage : stages) {
        until(stage.at);
        EXPECT_EQ(info(), stage.text) << "at " << stage.at << " s";
        EXPECT_EQ(seen.connects.size(), stage.connects) << "at " << stage.at << " s";
    }
    EXPECT_EQ(seen.connects.front(), "127.0.0.1:8081:DurakEntry") << "connected at 5.1 s";
    EXPECT_EQ(load->zamok->color(), kRed);
    EXPECT_FALSE(load->Fiil->active_self());
    EXPECT_EQ(engine.scene_index(), 0);
    EXPECT_EQ(seen.interval, std::chrono::milliseconds(15));
}

// A server that answers a later attempt lets the start-up go on as if it had answered at once.
TEST_F(StartUp, AConnectionThatComesUpOnALaterAttemptGoesOnToTheSessionCheck)
{
    store_nickname("vasya");
    start();
    until(10.2);
    // Reported before the six seconds of the first attempt are over; by 13.3 s exactly one more
    // connect has followed.
    entry->drop(DisconnectReason::ConnectionFailed);  // the endpoint gave up on the first connect
    until(13.3);
    ASSERT_EQ(seen.connects.size(), 2u);
    EXPECT_EQ(info(), "Подключаемся к серверу...");
    entry->accept();
    // Two frames are enough for the accept to be delivered and the first command to go out.
    until(13.5);
    EXPECT_NE(info(), "Проверьте соединение с интернетом!");
    EXPECT_NE(load->zamok->color(), kRed);
    ASSERT_FALSE(seen.sent.empty()) << "the session check begins with the device proof's nonce";
    EXPECT_EQ(seen.sent.front(), "DeviceNonce");
}

TEST_F(StartUp, TheFillBarRisesWithEveryStageReached)
{
    store_nickname("vasya");
    start();
    engine.step(0.1);
    until(1.1);
    // That is -240 + 55 = -185.
    EXPECT_NEAR(load->Fiil->local_position().y, -240 + 50 * 1.1, 0.01) << "stage 1: 50 units a second, from its first frame";
    until(2.1);
    until(2.2);
    // Below -125 both stage 1 and stage 2 raise it.
    EXPECT_NEAR(load->Fiil->local_position().y, -240 + 50 * 2.1 + 100 * 0.1, 0.01);
}

TEST_F(StartUp, TheKeyRefusedAsksForAnUpdate)
{
    store_nickname("vasya");
    start();
    until(5.2);
    entry->drop(DisconnectReason::ConnectionRejected);
    // The refusal is delivered long before this, but its text is checked at the stage that needs
    // the connection. Unlike a connection that merely failed, it ends the start-up there with a
    // text of its own.
    until(6.3);
    EXPECT_EQ(info(), "Обновите игру в PlayMarket!");
    EXPECT_EQ(load->zamok->color(), kRed);
    EXPECT_EQ(load->wht, DisconnectReason::ConnectionRejected);
}

TEST_F(StartUp, TheSessionCheckDecidesBetweenTheMenuAndASecondSession)
{
    // Only the answer "no" opens the menu. The bare word without an answer field is expected to
    // count as a second session.
    const struct {
        const char* reply;
        bool menu;
        const char* text;
    } cases[] = {
        {"ChechSesion:no", true, "Подключено!"},
        {"ChechSesion:yes", false, "Двойная сессия недопустима!"},
        {"ChechSesion", false, "Двойная сессия недопустима!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Rig r;
        r.reach_the_check("Вася");
        ASSERT_EQ(r.seen.sent, (std::vector<std::string>{"DeviceNonce"})) << "the device key is proven first";
        r.give_nonce();
        // The proof and the session check leave together once the nonce is in; the check does not
        // wait for the proof's answer.
        ASSERT_EQ(r.commands(), (std::vector<std::string>{"DeviceNonce", "DeviceProof:Вася", "ChechSesion:Вася"}));
        EXPECT_FALSE(r.panel().active_self());
        // Both replies are queued and reach the start-up in this order within one frame.
        r.entry->reply("DeviceProof:ok");
        r.entry->reply(c.reply);
        r.engine.step(0.1);
        // "Подключено!" stands for the frame in which the menu is asked for, which then replaces it.
        EXPECT_EQ(r.engine.scene_index(), c.menu ? 1 : 0);
        EXPECT_EQ(r.seen.stops, c.menu ? 1 : 0) << "leaving the scene stops the entry connection";
        // The menu has replaced the start-up scene, so load and entry must not be touched beyond
        // this point. The record in seen lives in the rig and could still be read above.
        if (c.menu)
            continue;
        EXPECT_EQ(r.info(), c.text);
        EXPECT_EQ(r.load->zamok->color(), kRed);
        EXPECT_EQ(r.load->zamok->image()->sprite, "lock_closed");
        EXPECT_EQ(r.seen.disconnects, 1);
        // Five more seconds show that the stop is final and no menu follows late.
        r.engine.advance(5.0, 0.1);
        EXPECT_EQ(r.engine.scene_index(), 0);
    }
}

// The entry link lost while the session check is out: connected again a second later, the device
// proven again on the new connection and the check asked again; its answer leads on as usual.
TEST_F(StartUp, ALinkLostDuringTheSessionCheckIsMadeAgainAndTheCheckAskedAgain)
{
    reach_the_check("Вася");
    give_nonce();
    ASSERT_EQ(commands(), (std::vector<std::string>{"DeviceNonce", "DeviceProof:Вася", "ChechSesion:Вася"}));
    entry->drop(DisconnectReason::Timeout);
    // One frame delivers the loss, and the rest covers the pause of a second before the new
    // connect.
    engine.advance(1.2, 0.1);
    ASSERT_EQ(seen.connects.size(), 2u) << "a second after the loss";
    entry->accept();
    engine.step(0.1);
    give_nonce();
    // The record runs on across both connections, so the same three commands appear twice. The old
    // proof is not reused: a new nonce is asked for first.
    EXPECT_EQ(commands(), (std::vector<std::string>{"DeviceNonce", "DeviceProof:Вася", "ChechSesion:Вася", "DeviceNonce",
                                                    "DeviceProof:Вася", "ChechSesion:Вася"}));
    entry->reply("DeviceProof:ok");
    entry->reply("ChechSesion:no");
    engine.step(0.1);
    EXPECT_EQ(engine.scene_index(), 1);
}

TEST_F(StartUp, ANewPlayerRegistersThroughTheNamePanel)
{
    start();
    until(5.2);
    entry->accept();
    // With no nickname in the store or in the cloud, the stage after connecting opens the panel.
    until(6.4);
    ASSERT_TRUE(panel().active_self());
    EXPECT_EQ(info(), "Придумайте себе имя!");
    EXPECT_TRUE(seen.sent.empty()) << "no session check without a nickname";

    auto& input = *load->nameInp->text_input();
    // "Юя" takes four bytes in UTF-8 but is two characters, so the minimum must count characters.
    // "a:bc" is long enough and is refused for the colon, which separates the fields of a command.
    const struct {
        const char* typed;
        const char* alert;
    } refused[] = {{"Ab", "Минимум 3 символа!"}, {"Юя", "Минимум 3 символа!"}, {"a:bc", "Имя не может содержать символ «:»!"}};
    for (const auto& r : refused) {
        input.set_text(r.typed);
        load->SendName();
        EXPECT_EQ(load->AlertText->text()->text, r.alert) << r.typed;
    }
    EXPECT_TRUE(seen.sent.empty());

    // Choosing one avatar must also clear the other's marker, the child at index 1.
    load->SetAvatar(1);
    EXPECT_FALSE(load->Mavatar->child(1)->active_self());
    EXPECT_TRUE(load->Javatr->child(1)->active_self());
    load->SetAvatar(0);
    input.set_text("Abc");
    load->SendName();
    give_nonce();
    // The last field follows the avatar: 1 after SetAvatar(0), and 12 further down after
    // SetAvatar(1). The name goes out in lower case although "Abc" was typed.
    EXPECT_EQ(commands(), (std::vector<std::string>{"DeviceNonce", "DeviceProof:abc", "Register:abc:1"}))
        << "the key is proven for the lower-cased name, and the registration goes out with it";

    // A name in use empties the field but leaves the registration open. The next SendName asks for
    // a new nonce and proves the key for the new name.
    entry->reply("BadNameBad");
    engine.step(0.1);
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(load->AlertText->text()->text, "Имя уже используется!");

    load->SetAvatar(1);
    input.set_text("ВасяPro");
    load->SendName();
    give_nonce();
    EXPECT_EQ(seen.sent.back(), "Register:васяpro:12");
    entry->reply("OkIAmRegistedYou");
    engine.step(0.1);
    EXPECT_EQ(session().Name, "ВасяPro") << "the nickname as typed";
    EXPECT_FALSE(panel().active_self());
    EXPECT_EQ(info(), "Добро пожаловать ВасяPro!");
    EXPECT_EQ(load->zamok->color(), kGreen);
    // The stored nickname keeps its capitals, while the server was sent "васяpro".
    auto stored = startup::decrypt_nickname(store->get_string("SaveName"), startup::nickname_secrets(core::DeploymentConfig{}));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, "ВасяPro");

    // The welcome stays for about a second: after 0.9 s the start-up scene is still there, after
    // 1.1 s the menu has come. The cloud save is written in between.
    engine.advance(0.9, 0.1);
    EXPECT_EQ(engine.scene_index(), 0);
    ASSERT_FALSE(services->commits.empty()) << "signed in: the new nickname goes to the cloud save";
    std::string cloud(services->commits.back().data.begin(), services->commits.back().data.end());
    EXPECT_EQ(cloud, R"({"nick":"ВасяPro"})");
    engine.advance(0.2, 0.1);
    EXPECT_EQ(engine.scene_index(), 1);
}

TEST_F(StartUp, ANicknameInTheCloudSaveSkipsTheNamePanel)
{
    // Only the cloud has a nickname here; the local store is empty. The start-up must take the
    // name over and also write it to "SaveName", as checked below.
    cloud_holds(R"({"nick":"Петя"})");
    start();
    until(5.2);
    entry->accept();
    until(6.4);
    EXPECT_EQ(session().Name, "Петя");
    EXPECT_FALSE(panel().active_self());
    give_nonce();
    ASSERT_EQ(commands(), (std::vector<std::string>{"DeviceNonce", "DeviceProof:Петя", "ChechSesion:Петя"}));
    auto stored = startup::decrypt_nickname(store->get_string("SaveName"), startup::nickname_secrets(core::DeploymentConfig{}));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, "Петя");
    EXPECT_EQ(load->DebugText->text()->text, " SUCKSES  YES FF 1-   -   Петя");
}

TEST_F(StartUp, ANicknameHeldByAnotherDeviceStopsTheStartUp)
{
    const struct {
        const char* proof;
        const char* text;
    } cases[] = {
        {"DeviceProof:taken", "Этот ник занят другим игроком"},
        {"DeviceProof:bad", "Не удалось подтвердить это устройство. Перезапустите игру."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proof);
        Rig r;
        r.reach_the_check("Вася");
        r.give_nonce();
        r.entry->reply(c.proof);
        // The session check would allow the menu, and its answer arrives in the same frame as the
        // refused proof. The refusal has to win, also over the three seconds that follow.
        r.entry->reply("ChechSesion:no");
        r.engine.advance(3.0, 0.1);
        EXPECT_EQ(r.engine.scene_index(), 0) << "no menu for another device's account";
        EXPECT_EQ(r.info(), c.text);
        EXPECT_EQ(r.load->zamok->color(), kRed);
        EXPECT_EQ(r.seen.disconnects, 1);
    }
}

TEST_F(StartUp, TheDeviceKeyIsMadeOnceAndKeptUnderTheNicknameCipher)
{
    start();
    engine.step(0.1);
    ASSERT_TRUE(store->has_key("DeviceKey"));
    const std::string stored = store->get_string("DeviceKey");
    auto hex = startup::decrypt_nickname(stored, startup::nickname_secrets(core::DeploymentConfig{}));
    ASSERT_TRUE(hex.ok());
    // The seed is stored as hexadecimal text that is then encrypted; the search below makes sure
    // that text does not appear as it is.
    EXPECT_EQ(*hex, platform::hex_encode(session().device_seed)) << "the private key, never in the clear";
    EXPECT_EQ(stored.find(*hex), std::string::npos);

    // A second rig has a store and session of its own and gets nothing but the stored text, so an
    // equal seed can only have been read from it.
    Rig again;
    again.store->set_string("DeviceKey", stored);
    again.start();
    again.engine.step(0.1);
    EXPECT_EQ(again.session().device_seed, session().device_seed) << "the next run reads the same key";
    EXPECT_EQ(again.store->get_string("DeviceKey"), stored);
}

TEST_F(StartUp, ATransferCodeMovesAnAccountMadeOnAnotherDeviceHere)
{
    start();
    until(5.2);
    entry->accept();
    until(6.4);
    ASSERT_TRUE(panel().active_self());
    auto& name = *load->nameInp->text_input();
    auto& code = *load->transferInp->text_input();
    name.set_text("Вася");
    // Four digits once the space is dropped, so the code is refused locally and nothing is sent.
    code.set_text("12 34");
    load->SendTransfer();
    EXPECT_EQ(load->AlertText->text()->text, "Код переноса — это девять цифр");
    EXPECT_TRUE(seen.sent.empty());

    // Eleven characters, exactly the field's limit. Space and dash are dropped before sending,
    // which leaves the nine digits 123456789.
    code.set_text("123 456-789");
    load->SendTransfer();
    give_nonce();
    EXPECT_EQ(commands(), (std::vector<std::string>{"DeviceNonce", "DeviceTransfer:Вася:123456789"}));
    entry->reply("DeviceTransfer:bad");
    engine.step(0.1);
    EXPECT_EQ(load->AlertText->text()->text, "Неверный или устаревший код переноса");
    EXPECT_TRUE(panel().active_self());

    // A refused code leaves name and code in their fields, so the same transfer can be sent again
    // without typing. It still needs a new nonce.
    load->SendTransfer();
    give_nonce();
    // A transfer ends with the same reply as a registration and has the same effect: the session
    // gets the name, the panel closes and the nickname is stored.
    entry->reply("OkIAmRegistedYou");
    engine.step(0.1);
    EXPECT_EQ(session().Name, "Вася");
    EXPECT_FALSE(panel().active_self());
    auto stored = startup::decrypt_nickname(store->get_string("SaveName"), startup::nickname_secrets(core::DeploymentConfig{}));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, "Вася");
}

TEST_F(StartUp, AStoredNicknameIsWrittenToAnEmptyCloudSave)
{
    store_nickname("vasya");
    start();
    engine.advance(1.0, 0.1);
    // The local nickname goes up once, within the first second and without any entry connection.
    ASSERT_EQ(services->commits.size(), 1u);
    std::string written(services->commits[0].data.begin(), services->commits[0].data.end());
    EXPECT_EQ(written, R"({"nick":"vasya"})");
}

TEST_F(StartUp, ADamagedStoredNicknameCountsAsNone)
{
    // Bytes that decrypt under the deployment's key to something that is not UTF-8.
    core::DeploymentConfig config;
    // The key is derived by hand because the test has to encrypt raw bytes. It must match the
    // nickname cipher, 1000 rounds and 16 bytes, or the text would fail at decryption and not at
    // the UTF-8 check.
    auto key = platform::pbkdf2_hmac_sha1(platform::bytes_of(config.cipher_pass_phrase),
                                          platform::bytes_of(config.cipher_salt), 1000, 16);
    ASSERT_TRUE(key.ok());
    // The byte 0xFF never occurs in valid UTF-8; sixteen of them fill one AES block.
    platform::Bytes garbage(16, 0xFF);
    auto cipher = platform::aes128_cbc_encrypt(*key, platform::bytes_of(config.cipher_iv), garbage);
    ASSERT_TRUE(cipher.ok());
    // Two kinds of damage: text that cannot be decoded at all, and text that decodes and decrypts
    // but is no valid name. Both must end at the name panel, as for a new player.
    for (std::string stored : {std::string("not base64!"), platform::base64_encode(*cipher)}) {
        SCOPED_TRACE(stored);
        Rig r;
        r.store->set_string("SaveName", stored);
        r.start();
        r.until(5.2);
        r.entry->accept();
        r.until(6.4);
        EXPECT_TRUE(r.panel().active_self());
        EXPECT_TRUE(r.seen.sent.empty());
    }
}

TEST_F(StartUp, AFailedSignInWaitsForTheAlertToBeClosed)
{
    // Set before start, as the sign-in runs during the start-up.
    services->sign_in_succeeds = false;
    start();
    engine.advance(3.0, 0.1);
    ASSERT_TRUE(load->ALERT->active_self());
    EXPECT_EQ(info(), "") << "nothing goes on while the alert is up";
    EXPECT_FALSE(session().AuthGoogleee);

    // The first answer does not close the alert: it hides Dismiss, child 2, and moves Continue,
    // child 1, from x = -230 to the middle.
    load->Close(0);
    EXPECT_TRUE(load->ALERT->active_self());
    EXPECT_FALSE(load->ALERT->child(2)->active_self());
    EXPECT_FLOAT_EQ(load->ALERT->child(1)->local_position().x, 0);

    // The second answer closes it, and the timed stages begin with their first text although three
    // seconds have already passed.
    load->Close(1);
    engine.step(0.1);
    EXPECT_FALSE(load->ALERT->active_self());
    EXPECT_EQ(info(), "Собираем вашу колоду...");
}

TEST_F(StartUp, ADiscoveryResponseConnectsAgain)
{
    store_nickname("vasya");
    start();
    until(5.2);
    ASSERT_EQ(seen.connects.size(), 1u);
    // No accept has been given, so the first connect is still pending and the response leads to a
    // second one at once, without waiting for the retry times.
    entry->discovery();
    engine.step(0.1);
    EXPECT_EQ(seen.connects.size(), 2u);
    entry->accept();
    // The accept takes effect only in this frame; the next discovery response must find the link
    // already up.
    engine.step(0.1);
    entry->discovery();
    engine.step(0.1);
    EXPECT_EQ(seen.connects.size(), 2u) << "not while connected";
}
