// The invitation alert as the server writes it and the menu reads it back; other alerts are not
// invitations.

#include "core/alerts.h"

#include <gtest/gtest.h>

namespace durak::core {
namespace {

TEST(Alerts, AnInvitationReadsBackItsRoomAndIsRecognisedInAnyLetterCase)
{
    const std::string alert = invitation_alert(1234, 500, "bob");
    EXPECT_TRUE(is_invitation(alert));
    EXPECT_EQ(invitation_room(alert), 1234);
    EXPECT_NE(alert.find("500"), std::string::npos);
    EXPECT_NE(alert.find("bob"), std::string::npos);

    // Recognition and the room number are checked apart. "x1:" is still an invitation but gives no
    // room, because the text before the colon isn't a number. "Вас пригласил друг" lacks the final
    // "и" of the phrase, so it must not match.
    const struct {
        const char* alert;
        bool invitation;
        std::optional<int> room;
    } cases[] = {
        {"1234:Вас пригласили за стол", true, 1234},
        {"ВАС ПРИГЛАСИЛИ", true, std::nullopt},
        {"вАс пРиГлАсИлИ!", true, std::nullopt},
        {"x1:Вас пригласили", true, std::nullopt},
        {"Вас пригласил друг", false, std::nullopt},
        {"Такого игрока нет", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_invitation(c.alert), c.invitation) << c.alert;
        EXPECT_EQ(invitation_room(c.alert), c.room) << c.alert;
    }
}

TEST(Alerts, AnAlertOfFewerThanTwoCharactersSaysNothing)
{
    // In UTF-8 "я" is one character but two bytes, so a limit that counted bytes would wrongly
    // show it. The length has to be taken in characters.
    for (const char* silent : {"", " ", "я"})
        EXPECT_FALSE(alert_to_show(silent)) << silent;
    for (const char* said : {"ok", "Такого игрока нет"})
        EXPECT_TRUE(alert_to_show(said)) << said;
}

} // namespace
} // namespace durak::core
