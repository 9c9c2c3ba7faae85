#pragma once
// MainScript: the main menu's controller, on the scene object "Main Camera". It shows the player's
// profile (a `Player` record from the game connection) in the header, opens the notification panel
// and accepts invitations, offers the rewarded videos, switches the panels of the page strip
// (inventory, shop, friends, settings), holds the speed switch and the deck choice of room
// creation, and shows the loading overlay that leads into a table.
//
// Its references point into the scene, which wires them and binds the controls to the operations
// below. The game connection reaches it through core::MainScriptCalls.

#include <array>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/connection_targets.h"
#include "core/records.h"
#include "platform/devices.h"
#include "platform/engine.h"
#include "platform/rewarded_video.h"

namespace durak::core {
class ClientSript;
}

namespace durak::lobby {

class ScrollMainMenu;

class MainScript final : public platform::ComponentOf<MainScript>, public core::MainScriptCalls {
public:
    using NodeRef = platform::Ref<platform::Node>;

    // ---- State -------------------------------------------------------------------------------
    core::Player MineInfo;              // the last profile; empty until the first arrives
    int Monets = 0;                     // its coins: the room filters and room creation read them
    std::string Koloda;                 // deck size of the room being created: "52", "36" or "24"
    float id = 0;                       // the page strip's page, copied every frame
    float BG_pos = 0;                   // where the parallax background eases to
    float speedSmoth = 0.1f;            // its easing factor
    int reklam = 0;                     // kind of the last video asked for; 0 = premium coins
    bool reklamaREadu = false;          // the video service said the placement is ready
    std::string myPlacementId = "rewardedVideo";
    std::string gameId;                 // the advertising game identifier; start takes the deployment's
    bool testMode = true;

    // ---- The page strip and the main page ----------------------------------------------------------
    NodeRef Content;                                // the page strip
    platform::Ref<ScrollMainMenu> ScrollMenuScript; // its controller
    NodeRef MainMenu, Prof, Play, Creat, CloseBut;
    NodeRef Inventory, back, Shop, back2, Friend_Panel, Settings;

    // ---- The header --------------------------------------------------------------------------
    NodeRef DonVal, Val, Lvl;           // premium coins, coins, level: the value in the first child
    NodeRef DonVal2, Val2, Lvl2;        // the same; Lvl2: progress bar (child 0), level text (child 1)
    std::array<platform::Ref<platform::Animator>, 3> anims;   // of DonVal, Val, Lvl
    std::array<platform::Ref<platform::Animator>, 3> anims2;  // of DonVal2, Val2, Lvl2
    NodeRef NameText, Avatar, Ranka;
    std::vector<NodeRef> Images;        // avatar catalogue entries, from the inventory
    std::vector<NodeRef> Ranaki;        // frame catalogue entries, from the inventory

    // ---- Panels and switches -----------------------------------------------------------------
    NodeRef ALERT_PANEL;                // child 1 invitation text, 2 accept, 3 plain notice
    NodeRef REKLAMA, REKLAMAmon;        // the premium-coin video button, the other one
    std::array<std::string, 2> Yskor{"speed_off", "speed_on"};  // the speed switch's two pictures
    NodeRef YskorIm;                    // the speed switch's image
    NodeRef tratata;                    // achievements button: available while signed in
    NodeRef sl;                         // the loading overlay (carries a LoadingScreen)
    NodeRef ChoseKolods;                // deck choice; child 2 is the deck unavailable above 4 seats
    std::array<NodeRef, 3> ButtonsKoloda;                       // the deck buttons, named by deck
    std::array<std::string, 2> ButonImag{"button", "button_green"};  // a deck button: normal, chosen
    NodeRef BgImage;                    // "ImageBGBG"

    // ---- What the game connection calls ---------------------------------------------------------
    void ApllyOtvet(core::Player& sv) override;           // applies a profile
    void SynsFriend(const std::string& json) override;    // hands a friends list to the friends panel
    void ShowLoadingOverlay() override;                   // shows `sl`, which loads the room scene
    std::string LatestFriends() const override { return MineInfo.Friends; }
    std::string ChosenDeck() const override { return Koloda; }
    void ShowTransferCode(std::string_view digits) override;  // into the settings panel's dialog

    // ---- Bound in the view -----------------------------------------------------------------------
    void ApllyInvite();                    // joins the table of the invitation shown
    void AlertPanel(std::string_view what);  // "CLOSE": hides the panel and clears the alert
    void LookReklama(int ind);             // 0: the premium-coin video, if ready; others nothing
    void SetScor();                        // the speed switch
    void OpenShop(int w);                  // 0 closes, others open
    void OpentInventory(int w);
    void OpenFriendList(int w);
    void OpenSettings();
    void opetnUi();                        // the game services' achievements view
    void DeleteKey();                      // erases every stored key of this device
    void CloseAplic();                     // quits
    void CreateRoom(int i);                // 0 opens the deck choice, others close it
    void ChooseKolods(std::string_view koloda);  // creates the room with that deck
    // "БЫСТРАЯ ИГРА": joins the fullest waiting room that fits the last choices and the coins, or
    // creates one at the lowest stake.
    void QuickGame();

    // ---- Reading -------------------------------------------------------------------------------
    core::ClientSript* client() const;     // the game connection on "Client", if any
    // Whether the premium-coin video may be offered at `now`: more than 2 hours after the last.
    static bool premium_video_due(core::GameManager::Time last, core::GameManager::Time now);

    // ---- Component ---------------------------------------------------------------------------
    // The menu's start: the video service, the speed switch's picture, achievements 4 and 1, the
    // catalogues from the inventory, the profile request (once per run), the background, the animators.
    void start() override;
    // Every frame: the achievements button, the video buttons, an empty alert's panel, the scene
    // name "main", the parallax background and the header trios' "net" flags.
    void update(float dt) override;

private:
    std::string m_farewell;                // why the table sent the player here, shown until closed
    void show_alert(const std::string& text);
    void page(int index);
    void on_video_ready(std::string_view placement);
    void on_video_finished(std::string_view placement, platform::VideoResult result);
    bool signed_in() const;
    void click();
};

} // namespace durak::lobby
