// The move log built from a recorded stretch of a game's notifications (two bouts: a defence held,
// then a take), the own player's cards, which the server does not echo, and malformed notices.

#include "table/move_log.h"

#include <gtest/gtest.h>

using namespace durak;

namespace {

TEST(MoveLog, ReadsAsTheGameWent)
{
    table::MoveLog log(core::DeckSize::Cards36);
    log.set_names({"vasya", "anna"});
    // Indices of the 36-card deck: 9 suits of 6.. ace, "p" first: 0 is 6♠, 1 is 7♠, 9 is 6♥.
    log.on_own_card(0, 0, false);        // vasya opens with 6♠ (his own: no notice comes back)
    log.on_notice("KinulCarts:1:2:1p(Clone)(Clone)"); // anna covers it with 8♠
    log.on_own_card(0, 11, false);       // vasya throws in 8♥
    log.on_notice("KinulCarts:1:8:11h(Clone)(Clone)"); // anna covers with А♠
    log.on_notice("CartsBito");
    log.on_notice("GiveCartsFor:0!2-1!2");
    log.on_notice("KinulCarts:1:9:no");   // anna opens the next bout with 6♥
    log.on_notice("SomeTakeCarts:0");     // vasya takes
    log.on_notice("GiveCartsFor:1!1");
    log.on_notice("KinulCarts:1:35:no");  // a new bout: А♣

    const std::vector<std::string> expected = {
        "Ход 3", "anna ходит Т♣",
        "Ход 2", "anna ходит 6♥", "vasya берёт карты",
        "Ход 1", "vasya ходит 6♠", "anna кроет 8♠", "vasya подкидывает 8♥", "anna кроет Т♠", "Бито: отбился",
    };
    EXPECT_EQ(log.lines(), expected);
    ASSERT_EQ(log.bouts().size(), 3U);

    log.restart(core::DeckSize::Cards24);
    EXPECT_TRUE(log.lines().empty()) << "a new game starts a new log";
}

TEST(MoveLog, ACardTheDefenderLaysIsATransfer)
{
    table::MoveLog log(core::DeckSize::Cards36);
    log.set_names({"vasya", "anna", "boris"});
    log.set_defender(1);
    log.on_own_card(0, 0, false);                 // vasya opens with 6♠ against anna
    log.on_notice("KinulCarts:1:9:no");            // anna lays 6♥: a transfer to boris
    log.set_defender(2);
    log.on_notice("KinulCarts:0:18:no");           // vasya throws in 6♦ against boris
    log.on_notice("KinulCarts:2:3:0p(Clone)");     // boris covers 6♠ with 9♠
    log.on_notice("SomeTakeCarts:2");
    log.on_notice("GiveCartsFor:2!3");
    log.set_defender(0);
    log.on_notice("KinulCarts:0:27:no");           // the defender opens nothing: a new bout's first card
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Ход 2", "vasya ходит 6♣", "Ход 1", "vasya ходит 6♠",
                                                     "anna переводит 6♥", "vasya подкидывает 6♦", "boris кроет 9♠",
                                                     "boris берёт карты"}));
}

TEST(MoveLog, LeavesOutWhatItCannotRead)
{
    table::MoveLog log;
    for (const char* text : {"KinulCarts", "KinulCarts:x:1:no", "KinulCarts:1:1", "SomeTakeCarts:", "Achivment:5",
                             "INFO_ABOUTSTOLPLAYRES|{}", ""})
        log.on_notice(text);
    EXPECT_TRUE(log.lines().empty());
    log.on_notice("KinulCarts:4:99:no"); // outside the deck; an unnamed seat
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Ход 1", "Игрок 5 ходит ?"}));
}

} // namespace
