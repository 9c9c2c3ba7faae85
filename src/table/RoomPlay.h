#pragma once
// RoomPlay: the controller of the room scene, on the scene object "Main Camera Room". It shows the
// table of the last snapshot (synchronisation), checks the player's own moves before it sends them
// (move rules), runs the table's per-step work (table loop) and reacts to the table's notifications
// (table events). The game connection "Client" calls it through core::RoomPlayCalls; the hand
// interaction (teststipt, BitScript) writes the fields of the move in progress.
//
// Its fields are public under the game's own names, because the hand interaction, the results
// screen and the scene read and write them. Ownership: RoomPlay creates and destroys every card
// object it lists (table cards, covering cards, hand cards, flying backs); the scene owns every
// other object it references. All references are weak: an object that is gone reads as empty.
//
// The operations live in four files by concern: RoomPlay_sync.cpp (snapshots, players, design),
// RoomPlay_rules.cpp (moves and buttons), RoomPlay_loop.cpp (the table step) and
// RoomPlay_events.cpp (notifications, creation and leaving), with the invite list in
// RoomPlay_invite.cpp and the spectator's table in RoomPlay_watch.cpp; RoomPlay.cpp holds the
// shared helpers.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/connection_targets.h"
#include "core/json_records.h"
#include "core/records.h"
#include "core/snapshot_formats.h"
#include "platform/devices.h"
#include "platform/engine.h"
#include "table/card_flights.h"
#include "table/move_log.h"

namespace durak::core {
class ClientSript;
}

namespace durak::table {

class Winer;
class AnimationScript;

using platform::Node;
using platform::Ref;
using platform::Vec3;

// A set of sprites by name (card backs, avatars, frames, table designs).
using SpriteSet = std::vector<std::string>;

class RoomPlay final : public platform::ComponentOf<RoomPlay>, public core::RoomPlayCalls {
public:
    RoomPlay();
    RoomPlay(const RoomPlay&) = delete;
    ~RoomPlay() override;

    // ==== Fields ==================================================================================

    // ---- Game state taken from the server ------------------------------------------------------
    core::Tables table;                 // the last snapshot
    int WhoDef = 0;                     // defender's seat
    int Xod_Numb = 0;                   // attacker's seat
    int NextDefender = 0;               // who would defend after a transfer
    int kolvoInKoloda = 0;              // face-down cards left in the stock
    bool Perevodnoi = false;            // rule flags
    bool AllPodkit = false;
    bool Jylik = false;
    bool CanPodkid = false;             // throwing in is open
    std::vector<bool> bito_plcl;        // per seat: declared done, as the view shows it
    std::vector<int> cartsOponents;     // per seat: cards shown in each opponent's fan
    std::string MineKoloda;             // the hand as last shown (indices joined by ':')
    std::vector<std::string> CartsOnTable;  // the attacking cards' indices as last shown
    std::string bito;                   // the covered pairs as last shown
    std::vector<std::string> kolods;    // set when the opening deal starts
    std::string mast;                   // trump suit in force (one letter)
    std::string kozrstr = "  ";         // trump suit letters (two characters)

    // ---- Move in progress -----------------------------------------------------------------------
    Ref<Node> InHand;                   // the hand card being held
    bool OnStol_Bool = false;           // the held card is over the table
    Ref<Node> DefCart;                  // the attacking card under the held card (defender)
    Ref<Node> AtacCart;                 // the held card when it beats DefCart
    bool Perevod = false;               // the held card is over the transfer area
    bool PerevoitMojno = true;          // transfer is possible
    Ref<Node> CartaInHand;              // the card held in the pointer-driven form
    Ref<Node> PreDelete;                // the held card taken away by a special throw
    std::vector<std::string> bitoOnStol;  // rank texts of the covering cards, per move check
    bool takeBool = false;              // the local defender asked to take
    bool heTakee = false;               // another player announced a take
    int WhoTkeCarts = 0;                // who announced it
    bool SKILL_KINUT = false;           // the skill throw is armed
    int kolvoKin = 0;                   // skill throws used in this scene
    int kolvoTake = 0;                  // skill takes used in this scene

    // ---- Views of cards (created and destroyed here) ----------------------------------------------
    std::vector<Ref<Node>> CartsOnStol;   // attacking cards, children of "STOL"
    std::vector<Ref<Node>> BitoCarts;     // covering cards, each a child of the card it covers
    std::vector<Ref<Node>> mineKoloda;    // the hand, left to right
    std::vector<Ref<Node>> lareka;        // backs flying in a deal or hand-out
    std::vector<Ref<Node>> BitoCartsIn;   // backs flying to the discard pile
    Ref<Node> KartaNaStol;                // another player's card in flight (the latest)
    CardFlights flights;                  // every card other players play, on its way to the table
    MoveLog move_log;                     // the bouts of the game, as the log panel lists them
    Ref<Node> KartaAnimKinut;             // the card of a special throw in flight

    // ---- Animation and flow ------------------------------------------------------------------
    bool razdacha = false;              // opening deal running
    int pos = 0;
    int psoi = 0;
    int next = 0;
    bool razdachaCarts = false;         // hand-out running
    std::vector<std::string> razracha;  // hand-out entries, seat "!" count
    int razWho = -1;
    int razKol = 0;
    int whowho = 0;
    bool razdachastop = false;
    bool otadCarts = false;             // take: cards turned face down
    bool konecOtdat = false;
    bool bitobool = false;              // discard running
    bool konbitobol = false;
    int schet = 0;
    bool kladetNaStol = false;          // another player's card in flight
    int whoKladet = 0;
    Vec3 PositionDlyaKIdka;             // target of a card that covers an attacking card
    bool AnimKidaet = false;            // a special throw's card in flight
    int animwhokinul = 0;
    std::string ffas;                   // the special throw's card index
    float distalarek = 0;               // distance measured in the last step
    std::array<Vec3, 2> Pos{};          // the hand's position; the current flight target
    Vec3 PosBito;                       // the discard pile's position
    Vec3 LastPos;                       // the last attacking card's position
    platform::Vec2 stolSizeRG{1, 0};    // right-hand axis of "STOL", kept through rebuilds
    bool GameOverStop = false;          // the results screen has started: snapshots are ignored
    bool OVerStop = false;
    bool stopeshka = false;
    bool TakePosled = false;            // places assigned
    bool PressedRead = false;           // ready pressed

    // ---- Decks (the scene fills Koloda52 and sprites with the 52 cards) -------------------------
    std::vector<Ref<Node>> Koloda52;    // the active deck's templates
    std::vector<Ref<Node>> Koloda52def;
    std::vector<Ref<Node>> Koloda36;
    std::vector<Ref<Node>> Koloda24;
    std::vector<std::string> sprites;   // the active deck's face sprites

    // ---- Places and people ---------------------------------------------------------------------
    std::array<Ref<Node>, 5> Avatars;   // the five opponent places
    // Watching (GameManager.spectating): nobody's seat is the own one, so seat 0 takes this place
    // where the own avatar stands, and the others sit round the table as seat 0 would see them.
    Ref<Node> spectator_place;
    std::vector<Ref<Node>> Posleds;     // place object per seat; the local seat's is empty
    std::vector<core::Friend> ListPlayersOStol;       // people at the table, one per seat
    // The parsed record. The game names it with a leading underscore, which C++ reserves before a
    // capital letter, so here it goes without.
    core::Info_About_People_OnTable About_People_OnTable;
    core::Player NotMineInfo;

    // ---- View elements (scene references) ------------------------------------------------------
    Ref<Node> KolvoCart, timer, cheyxod, SomeWrongText;           // texts
    std::array<Ref<Node>, 4> butText;                             // button captions
    Ref<Node> ReadyBut, ButtonInvioteFriend, KolvoPlayersText, CloseRoom, SomeWrongPanel, LoadScreen,
        InFoText, PanelAbout, ListFriendPanel, MineStol, Stol, rybaxa, Kozur, KozurInGame1, KozurInGame2,
        GameMast, PerevodCart, BITOSTOL, ButBit, ParticleMonets, Tolkach, ALL, Client;
    Ref<Node> SkillGive, SkillTake;                               // buttons
    Ref<Node> StolImg, Ramka, Rybashxa, MyAvatar;                 // images
    std::array<Ref<Node>, 6> types;                               // rule markers
    Ref<platform::AudioSource> Mus;
    std::string Timer;                                            // the ticking clip
    // Beyond the game's own elements: a plate that says why a card came back, and the table's
    // effect sounds (a card dealt, thrown, beaten, a take, a discard, a refusal).
    Ref<Node> refusal_text;
    Ref<platform::AudioSource> effects;
    // The take button (the done button is ButBit), both available only when a press would send
    // something; the bar under the own avatar that empties with the move's time. Each opponent's
    // place holds two more children after the game's six: its card count, and its turn bar.
    Ref<Node> take_button, own_turn_bar;
    // The trump suit in force as a large sign beside the stock, the whole game long; its first
    // child is the suit's picture.
    Ref<Node> trump_sign;
    static constexpr std::size_t kPlaceCount = 6;
    static constexpr std::size_t kPlaceTurnBar = 7;
    // What the table says beyond the game's own texts (RoomPlay_status.cpp): "БЕРУ" on the own
    // avatar while the own take stands; the notice that the table's bot plays the own seat, with
    // its button that takes the seat back; the line that counts the time left to press ready.
    Ref<Node> own_take_mark, takeover_panel, takeover_button, ready_countdown;
    int take_by = -1;              // the seat whose announced take stands; -1: none
    bool bot_plays_me = false;     // the table's bot plays the own seat
    double ready_until = -1;       // engine time when the seat is lost unless ready; -1: no deadline
    static constexpr std::string_view kOwnTakeText = "Вы берёте карты";
    static constexpr std::string_view kThrowInOrDoneText = "Подкиньте или «Бито»";
    std::string deal_clip = "deal", throw_clip = "throw", beat_clip = "beat", take_clip = "take",
                discard_clip = "discard", refusal_clip = "refused";
    SpriteSet Rybashki, Avatarki, Ramki, BGStola, RamkiStola;
    std::string Rybashka;                                         // back shown on taken cards
    std::array<std::string, 4> Masti;                             // suit icons "p", "h", "b", "k"

    // ---- Scene settings ------------------------------------------------------------------------
    float speed = 7500;                 // flight speed, units per second
    // The scale of a card template copied onto "STOL": its size there is given in world-sized
    // units (1.3 × 1.7), so it is drawn this many local units per unit.
    float card_scale_on_table = 300;
    // The width the hand may use, in the hand's own units, and a hand card's width. With a width
    // the fan spreads the cards over it (apart when few, overlapping when many); 0 keeps the
    // game's fixed fan.
    float hand_width = 0;
    float hand_card_width = 364.9319f;

    // ==== Synchronisation (RoomPlay_sync.cpp) ======================================================
    void SynsStol(core::Tables& at) override;                      // the whole update
    void SynsTableCart();                                          // attacking cards from CartsOnTable
    void Syns_Bito(std::string what);                              // lay the covering cards
    void SynsInHand(std::string hel);                              // the hand from MineKoloda
    void Posledovat(int maxPlr);                                   // opponents to places
    void SynsKartsAvatrs(int max, int who, int karts, std::string strokaKAts);  // one opponent's fan
    void SynsListPlayers(const std::string& v) override;           // people at the table
    void DesignStol(const core::TablesV2& tv) override;            // backs and table design
    void setTextKolvoPl(const std::string& kl, const std::string& mx) override;  // seated count
    void normCart(Node& cart);                                     // trigger size of a covering card
    platform::Routine SortCarts();                                 // waits one frame

    // ==== Move rules (RoomPlay_rules.cpp) ==========================================================
    bool SendKart(int kart);                                       // true when a command was sent
    void TAKE();                                                   // the take button
    void BitoRed();                                                // the done button
    void ReadyOrNot(bool what);                                    // the ready button
    void Press(int k);                                             // caption k pressed
    void UpBat(int k);                                             // caption k released
    void OnStol(bool what);                                        // a card is over the table
    void Choose(std::string name);                                 // does nothing
    void TakeUs();                                                 // does nothing

    // ==== Table loop (RoomPlay_loop.cpp) ===========================================================
    void table_step();                                             // one fixed step, concerns 1 to 14
    void PokazKolod();                                             // show the six dealt cards
    void ITakeCarts();                                             // table cards face down for a take
    void OpenCarts();                                              // spread or close the dealt cards

    // ==== Table events (RoomPlay_events.cpp) =======================================================
    platform::Routine SomeTakeCarts(int id) override;              // another player takes
    platform::Routine Info(std::string wha) override;              // the short info text
    void BitoCart() override;                                      // the table is discarded
    void VudachaCarts(const std::vector<std::string>& what) override;  // hand-out after a bout
    void WhoKinulCarts(int who, int cart, const std::string& kyda) override;  // another's card
    platform::Routine PicachuAnimationsTake(int who, std::string anim) override;  // special take
    platform::Routine AnimationKinut(int who, int kart, std::string anim) override;  // special throw
    void table_notice(std::string_view text) override;            // into the move log
    void GoAway() override;                                        // sent away to the main menu
    platform::Routine SomeWrong(int i) override;                   // leaving the room scene
    void ApllyOtvet(core::Player& sv) override;                    // the own profile
    void OpenKidSkill(int i);                                      // the skill throw button
    // ==== What the table says (RoomPlay_status.cpp) ================================================
    void take_announced(int seat) override;                        // a take stands till its bout ends
    void bot_plays(bool on) override;                              // the bot plays the own seat, or not
    void ready_deadline(int seconds) override;                     // seconds left to press ready
    void ReturnToGame();                                           // "Вернуться в игру": "IAmBack:"
    // ==== Watching (RoomPlay_watch.cpp) ==============================================================
    bool spectating() const;                                       // GameManager.spectating
    std::string seat_name(int seat) const;                         // from the people list; "" unknown
    std::string watched_outcome() const;                           // the results' line for a spectator
    std::string watched_places() const;                            // "1. anna", … one seat a line
    bool take_stands() const;                                      // a take of the defender stands
    int acting_seat() const;                                       // whom the move waits for now
    std::string_view turn_message() const;                         // the turn message for `table`
    int ready_seconds_left() const;                                // -1: no deadline
    void SkillButTake();                                           // the skill take button
    void LiveRoom();                                               // the leave button
    void GetInfoAboutPeople(int pos);                              // ask for the own profile
    void AboutPeople(std::string names);                           // the players' panel
    void CloseInfo();
    void AddToFriend();
    // ==== Invitations (RoomPlay_invite.cpp) =========================================================
    void InviteFriend();
    void CloseInvite();
    platform::Routine Disable_Invite();

    // ==== Component ================================================================================
    void awake() override;                                         // derives the decks, finds "Client"
    void start() override;                                         // marks the scene, asks for the table
    void fixed_update(float dt) override;                          // table_step()

    // ---- Feedback --------------------------------------------------------------------------------
    static constexpr double kRefusalSeconds = 2;
    // Says for kRefusalSeconds why a card came back (the rule that rejected it, or the server's
    // silence), with a soft sound.
    void show_refusal(std::string_view why);
    void play_effect(const std::string& clip, float volume = 1);

    // ---- For the scene, the pilot and tests ----------------------------------------------------
    core::ClientSript* connection() const;                         // on "Client", if it exists
    int me() const;                                                // GameManager.yourNumver
    // The card objects of a list that still exist and are not going.
    static std::vector<Node*> present_nodes(const std::vector<Ref<Node>>& objects);
    // The template of a card index of the active deck; nullptr outside the deck.
    const Node* card_template(int index) const;
    // The index in the active deck of a card object's name; -1 when it is not in the deck.
    int index_of_name(std::string_view object_name) const;
    // The bout as the table shows it: the attacking cards on "STOL" (the cards of `CartsOnTable`),
    // each with the covering card that lies on it.
    std::vector<core::TablePair> bout() const;
    // Lays the hand's cards out as the fan, each card's home where it now lies. While a finger
    // rests on the hand (hand_held) the cards it has already laid keep their homes and a card in
    // the finger stays where it is: only new cards take their places in the fan, and the whole fan
    // is laid once the finger has gone.
    void lay_out_hand();
    // A finger rests on the hand: one is pressed anywhere (a card may be on its way up), or the
    // mouse lies over the hand's cards. `growing`: the hand gains cards, which a mouse merely
    // resting there must not leave lying over the others.
    bool hand_held(bool growing = false) const;
    // The hand's indices in the order it shows: sorted (trumps last, then by suit and rank) unless
    // the player chose the server's order on this device.
    std::vector<int> hand_order(std::vector<int> indices) const;

private:
    // While a special throw's or take's scene plays, the hand is hidden and a snapshot that
    // changes it lays it out hidden; the scene's end shows it. Held in the routine's frame, so a
    // routine cut short lets go too (weakly held: a frame may be collected after its owner).
    class HandHold {
    public:
        explicit HandHold(RoomPlay& room) : m_room(&room) { ++room.m_hand_holds; }
        HandHold(const HandHold&) = delete;
        HandHold& operator=(const HandHold&) = delete;
        ~HandHold()
        {
            if (RoomPlay* room = m_room.get())
                --room->m_hand_holds;
        }

    private:
        Ref<RoomPlay> m_room;
    };
    int m_hand_holds = 0;
    std::vector<Ref<Node>> m_laid_hand;      // the hand cards whose homes a lay-out gave
    bool m_hand_layout_due = false;          // the fan waits for the finger to leave the hand
    std::string m_add_friend_caption;        // the players' panel's add button, as the scene made it

    // Shared helpers (RoomPlay.cpp).
    void run_sort();
    Node* scene_object(std::string_view name) const;
    Node* hand_node() const;                  // the parent of "TookMe", whose cards are the hand
    void mark_friend(Node& panel);            // the players' panel's add button, for a friend already
    Node& copy_card(int index, Node& parent);
    Node& copy_back(Node& parent);
    Node* place_of(int seat) const;
    Node* place_child(int seat, std::size_t child) const;
    void destroy_all(std::vector<Ref<Node>>& objects);
    void load_with_progress(int scene);
    void note_bad_input(std::string_view what, std::string_view text);
    std::string sprite_in(const SpriteSet& set, std::string_view name, bool* found = nullptr) const;
    Winer* results_screen() const;
    AnimationScript* animations() const;
    void set_animator(std::string_view parameter, int value);

    // Table loop concerns (RoomPlay_loop.cpp).
    void loop_throw_in();
    void loop_waiting_room();
    void loop_broken_game();
    void loop_game_over();
    void loop_skill_buttons();
    void loop_transfer_area();
    void loop_deal();
    void loop_tints();
    void loop_stock_and_trump();
    void loop_hand_out();
    void loop_take();
    void loop_discard();
    void loop_flights();
    void loop_glance(float dt);               // buttons, turn bar, card counts, seats gone out
    void loop_status();                       // take marks, the bot's notice, the ready countdown
    void loop_spectator();                    // watching: nothing that acts shows, the leave button does
    void open_watched_results();
    mutable std::string m_turn_text;          // a spectator's turn message, which names the seat
    void sync_take(const core::Tables& at);   // a take's bout over: its mark goes
    bool m_return_sent = false;               // "IAmBack:" sent, not yet answered
    std::string m_plate_alert;                // the last profile alert shown on the plate, and when
    double m_plate_alert_at = 0;
    bool seat_out(int seat) const;            // came out of the game that runs
    bool fly(Node& object, Vec3 target, float flight_speed, float stop_distance);
    std::optional<Vec3> opponent_target(int seat) const;
    platform::Vec2 next_slot() const;         // where the next attacking card lands, in "STOL"

    // The own cards a snapshot shows newly on the table, into the move log; a game that starts
    // starts a new log (RoomPlay_events.cpp).
    void log_own_moves(const core::Tables& before, const core::Tables& now);
    // An own card sent and not yet seen on the table: a bout discarded in the same message as
    // the card's cover is never shown with it, so its end confirms it (a discard or a refill
    // comes only once every card on the table was taken).
    enum class SentAs { Attack, Cover };  // the card was laid against the defender, or covers one
    void log_sent(int index, SentAs as);
    std::vector<std::pair<int, bool>> m_log_sent;

    // Synchronisation steps (RoomPlay_sync.cpp).
    void sync_status_labels(const core::Tables& at);
    void sync_ready_button(const core::Tables& at);
    void sync_deck(const core::Tables& at);
    void sync_opening_deal(const core::Tables& at);
    void sync_trump(const core::Tables& at);
    void sync_turn_texts(const core::Tables& at);
    void sync_ticking(const core::Tables& at);
    void sync_fans(const core::Tables& at);
    void clear_table_cards();

    // Move rules (RoomPlay_rules.cpp).
    bool can_take() const;                    // TAKE would send
    bool reject(std::string_view why = {});
    bool ignore(std::string_view why);
    bool sent();
    platform::Routine hide_refusal(int shown);
    int m_refusals = 0;                       // refusals shown; the latest one hides its plate

    std::vector<std::string> m_sprites52;     // the 52 face sprites, kept for deck switches
    bool m_deck_expected = false;             // the deck's faces were named to the window ahead
    std::string m_last_bad_input;             // the last bad text logged, so it is logged once
    bool m_results_started = false;           // Winer.FuckOff was started in this scene
    std::string m_taken_table;                // the table whose cards this client has taken
    float m_turn_left = 0;                    // seconds of the move left, between snapshots
    float m_turn_full = 0;                    // what the move started with
    int m_coins_at_start = -1;                // the own balance when the scene started
    int m_coins_settled = -1;                 // the balance the server sent after the game
    int m_offer_settled = -1;                 // what the server says the offer pays; -1 until told
    int m_wins_at_start = -1;                 // the own wins when the scene started, and after the game
    int m_wins_settled = -1;
};

} // namespace durak::table
