/*
 * Checks how NPC chats and covenant diplomacy replies are read from definition text, filtered and
 * turned into the words a player sees. Most tests load one of the two literals below through
 * define, then look entries up in gGameDefinitions or through a CovenantBase. A chat goes from
 * type and level match to a weighted choice to makeLine; a reply goes from response and mood to a
 * key, then to a random line, with a colour code in front for some responses. Random results are
 * drawn many times, so a wrong candidate or a missing line shows up.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/NpcChat.h"
#include "tests/game/defs/DefsFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Entries inherit through Base: MinLevel 5 carries over to Greeting, while ChatText lines add up,
// the entry's own first. ChatBase is BaseOnly, so it lends its keys but is not one of the five
// chats counted below.
const char* const kChats = R"(
ChatBase { Type NpcChat BaseOnly 1 MinLevel 5 MaxLevel 10 ChanceEachChat 2 ChatText FromBase }
Greeting { Base ChatBase DialogType Normal ChatText Hello ChatText Welcome DynamicChance 0.5 DynamicTimeLimit 8 }
AnyChat { Base ChatBase DialogType Any }
Rain { Base ChatBase DialogType rain Dynamic 1 ChatText "It pours." }
Silent { Type NpcChat DialogType Normal MinLevel 1 MaxLevel 99 ChanceEachChat 5 }
Untyped { Type NpcChat MaxLevel 3 }
)";

// A key is DiplomacyTextResponse, the response and an optional mood, as in GiftDevoted. Human has
// no general Gift line of its own, so "Take" has to come from Kind.
const char* const kDiplomacy = R"(
Kind { Type Covenant BaseOnly 1 DiplomacyTextResponseDemand "Pay up." DiplomacyTextResponseGift Take }
Human { Base Kind
    DiplomacyTextResponseDemand "Pay now."
    DiplomacyTextResponseGiftDevoted "For you, friend."
    DiplomacyTextResponseOfferClose Nearly
    DiplomacyTextResponseTrade Deal
}
Mute { Type Covenant }
)";

} // namespace

TEST_F(DefsTest, NpcChatsReadTheirKeysAndReportAnUnknownDialogType)
{
    // Must stand before define, because the report is raised while the entries load.
    ReportCapture capture;
    define("", kChats);
    // Untyped names no dialog type: Normal, with the unknown-name line.
    EXPECT_EQ(capture.errors(), std::vector<String>{"Unknown ChatDialogType name \n"});
    const GameDefinitions& d = *gGameDefinitions;
    ASSERT_EQ(d.getNumNpcChats(), 5);
    // Entry names are matched with their exact case, whereas the dialog type "rain" in the data is
    // accepted in lower case.
    EXPECT_EQ(d.findNpcChat("greeting"), nullptr);
    const NpcChat& greeting = *d.findNpcChat("Greeting");
    EXPECT_EQ(greeting.getDialogType(), kChatDialogTypeNormal);
    EXPECT_FLOAT_EQ(greeting.getMinLevel(), 5.0f);
    EXPECT_FLOAT_EQ(greeting.getMaxLevel(), 10.0f);
    EXPECT_FLOAT_EQ(greeting.getDynamicChance(), 0.5f);
    EXPECT_FLOAT_EQ(greeting.getDynamicTimeLimit(), 8.0f);
    EXPECT_EQ(greeting.getChatTexts(), (Array<String>{"Hello", "Welcome", "FromBase"}));
    // ChanceEachChat counts once per line: 2 x 3 lines, the inherited one included, = 6.
    EXPECT_FLOAT_EQ(greeting.getWeight(), 6.0f);
    EXPECT_FALSE(greeting.isDynamic());
    EXPECT_EQ(d.findNpcChat("Rain")->getDialogType(), kChatDialogTypeRain);
    EXPECT_TRUE(d.findNpcChat("Rain")->isDynamic());
    EXPECT_EQ(d.findNpcChat("Untyped")->getDialogType(), kChatDialogTypeNormal);
}

TEST_F(DefsTest, NpcChatMatchingByDialogTypeAndLevel)
{
    define("", kChats);
    const GameDefinitions& d = *gGameDefinitions;
    const NpcChat& greeting = *d.findNpcChat("Greeting");
    const NpcChat& any = *d.findNpcChat("AnyChat");
    // Both level bounds are inclusive, hence 5 and 10 beside 4 and 11. A request for Any accepts a
    // Normal chat, but a chat whose own type is Any matches none of these requests. The
    // out-of-range types -1 and kChatDialogTypeCount match nothing.
    struct Case {
        int type, level;
        bool normalChat, anyChat;
    } cases[] = {
        {kChatDialogTypeNormal, 7, true, false},   {kChatDialogTypeAny, 7, true, false},
        {kChatDialogTypeRain, 7, false, false},    {kChatDialogTypeNormal, 5, true, false},
        {kChatDialogTypeNormal, 10, true, false},  {kChatDialogTypeNormal, 4, false, false},
        {kChatDialogTypeNormal, 11, false, false}, {-1, 7, false, false},
        {kChatDialogTypeCount, 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.level);
        EXPECT_EQ(greeting.matches(c.type, c.level), c.normalChat);
        EXPECT_EQ(any.matches(c.type, c.level), c.anyChat);
    }
}

TEST_F(DefsTest, ChatChoiceByWeightAndTheLinesItMakes)
{
    define("", kChats);
    const GameDefinitions& d = *gGameDefinitions;
    const NpcChat* greeting = d.findNpcChat("Greeting");
    const NpcChat* silent = d.findNpcChat("Silent");
    // Silent matches too but has no lines: weight 0, never chosen, no text.
    EXPECT_FLOAT_EQ(silent->getWeight(), 0.0f);
    // Starts non-empty to show that getRandomText clears its output when there is no line to give.
    String text = "old";
    silent->getRandomText(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(silent->makeLine("Ann"), "");
    // Rain (weight 4) and AnyChat (weight 2) also cover level 7, so if a request for Any let them
    // in, 30 draws would almost surely return one of them.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(chooseNpcChat(d.getNpcChats(), kChatDialogTypeAny, 7), greeting);
    // Only Silent covers level 50, and a total weight of 0 yields no chat.
    EXPECT_EQ(chooseNpcChat(d.getNpcChats(), kChatDialogTypeNormal, 50), nullptr);
    EXPECT_EQ(chooseNpcChat(d.getNpcChats(), kChatDialogTypeRain, 7), d.findNpcChat("Rain"));
    EXPECT_EQ(chooseNpcChat({}, kChatDialogTypeNormal, 7), nullptr);

    std::set<String> seen;
    for (int i = 0; i < 200; ++i) {
        greeting->getRandomText(text);
        seen.insert(text);
    }
    EXPECT_EQ(seen, (std::set<String>{"Hello", "Welcome", "FromBase"}));

    // A dynamic chat's line stands as it is; any other is a key with the
    // player's name as its argument, escaped so it cannot close or open a token.
    const String said = d.findNpcChat("Rain")->makeLine("Ann");
    EXPECT_TRUE(said == "It pours." || said == "FromBase") << said;
    const String line = greeting->makeLine("Ann");
    EXPECT_TRUE(line == "$$Hello~<Ann@@>~$$" || line == "$$Welcome~<Ann@@>~$$" || line == "$$FromBase~<Ann@@>~$$")
        << line;
    // The name holds the very characters that end an argument and a token. Its escaped form must
    // sit right before the real ending, and the raw form must not appear.
    const String hostile = "x@@>~$$Gold$$^c002";
    const String made = greeting->makeLine(hostile);
    EXPECT_NE(made.find(Translation::escapeText(hostile) + "@@>~$$"), std::string::npos) << made;
    EXPECT_EQ(made.find(hostile), std::string::npos);
}

TEST(DynamicNpcChat, RunsUntilItsTimeIsUsed)
{
    DynamicNpcChat chat;
    EXPECT_EQ(chat.npcType, 0);
    EXPECT_EQ(chat.text, "");
    EXPECT_FALSE(chat.isRunning());
    chat.npcType = 12;
    chat.timeLeft = 1.5f;
    EXPECT_TRUE(chat.isRunning());
    EXPECT_TRUE(chat.isFor(12));
    EXPECT_FALSE(chat.isFor(13));
    // 1.5 - 1.0 leaves 0.5, so the chat still runs; the next step brings exactly 0, which counts
    // as finished.
    chat.update(1.0f);
    EXPECT_TRUE(chat.isRunning());
    chat.update(0.5f);
    EXPECT_FALSE(chat.isRunning());
}

TEST_F(DefsTest, DiplomacyResponsesFallBackFromTheMoodAndCarryTheirColour)
{
    define("", kDiplomacy);
    CovenantBase human;
    human.setDefinition("Human");
    const String red = ColorSystem::getColorCode(kColorRed);
    const String green = ColorSystem::getColorCode(kColorGreen);
    // No Hostile lines: the general Demand lines (the entry's own, then its base's), in red.
    std::set<String> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(getDiplomacyResponseText(&human, kCovenantResponseDemand, "Hostile"));
    EXPECT_EQ(seen, (std::set<String>{red + "Pay now.", red + "Pay up."}));
    EXPECT_EQ(getDiplomacyResponseText(&human, kCovenantResponseGift, "Devoted"), green + "For you, friend.");
    EXPECT_EQ(getDiplomacyResponseText(&human, kCovenantResponseGift, ""), green + "Take");
    EXPECT_EQ(getDiplomacyResponseText(&human, kCovenantResponseOfferClose, ""),
              ColorSystem::getColorCode(kColorYellow) + "Nearly");
    // No line exists for "Wary", so the general one is used, and a Trade reply carries no colour
    // code.
    EXPECT_EQ(getDiplomacyResponseText(&human, kCovenantResponseTrade, "Wary"), "Deal");
    EXPECT_EQ(getRandomCovenantText(&human, "DiplomacyTextResponseTrade"), "Deal");

    // Nothing to say: no lines, mood or not; no definition; no covenant; no such response.
    EXPECT_EQ(getDiplomacyResponseText(&human, kCovenantResponseCantAfford, "Hostile"), "");
    EXPECT_EQ(getDiplomacyResponseText(&human, kCovenantResponseCantAfford, ""), "");
    CovenantBase mute;
    mute.setDefinition("Mute");
    EXPECT_EQ(getDiplomacyResponseText(&mute, kCovenantResponseDemand, ""), "");
    CovenantBase stray;
    stray.setDefinitionIndex(40);
    EXPECT_EQ(getDiplomacyResponseText(&stray, kCovenantResponseDemand, ""), "");
    EXPECT_EQ(getDiplomacyResponseText(nullptr, kCovenantResponseDemand, ""), "");
    for (int bad : {-1, static_cast<int>(kCovenantResponseCount), INT_MAX})
        EXPECT_EQ(getDiplomacyResponseText(&human, bad, ""), "") << bad;
}
