// The character's exports against the real server game on the sample World,
// translated by the sample's English texts: the page and the forum text of a
// fixed character against their goldens, the escaping of what the game
// shows, the files written into the user folder only, and the mail. Beside
// them the local player's saved record fed by its state.
//
// GRIMVALE_UPDATE_GOLDEN=1 rewrites the two goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/CharacterExport.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/SavedPlayerStats.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "render/GraphicsSystem.h"
#include "tests/client/ClientServicesFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary, so the bytes come back exactly as written. A file that is missing or cannot be
// opened gives an empty string and no error, so a test that means absence asks fs::exists instead.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Mail {
    std::string address, subject, body;
};

// Holds both ends of one character without a connection: the server's player, on which the tests
// set stats, and the client's player, which the exports describe. A change on the server's side
// reaches the client through sendStateAndBody, so a stat changed later has to be sent again.
class ExportTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        // A failed ASSERT in the base's SetUp leaves just that function; without this check the
        // rest would run on a world that was not set up.
        if (HasFatalFailure())
            return;
        Translation::create();
        {
            ReportCapture quiet;
            gTranslation->init();
        }
        createClientServices();
        gUISystem->readHelpTopics();
        SavedPlayerStatsList::create();
        gGameClient = new BaselineGameClient;
        GameClient::registerServerCommands();
        gGameClient->registerUserVars();
        CharacterExport::registerCommands();
        GameClient::AppServices services;
        // The service fills this fixture's mails instead of opening a mail program, one entry a
        // call, so the size of the list is the number of mails opened.
        services.composeMail = [this](const String& address, const String& subject, const String& body) {
            mails.push_back({address.c_str(), subject.c_str(), body.c_str()});
        };
        gGameClient->setAppServices(services);
        // The ampersand and the quotes make the two exports differ: the page has to write them in
        // escaped form inside its link, while the forum text carries them as they are.
        gUserVarSystem->setString("websiteAddress", "http://example.invalid/?a=1&b=\"2\"");
        ASSERT_TRUE(gGameClient->createPlayer(false));
        client = gGameClient->getPlayer();
        covenant = gGameClient->getPlayerCovenant();
        ASSERT_NE(covenant, nullptr) << "the sample uses covenants";
        server = addPlayer(0, 300.0f, 300.0f);
    }
    void TearDown() override
    {
        destroyClientServices();
        SavedPlayerStatsList::destroy();
        Translation::destroy();
        SpawnWorldTest::TearDown();
    }

    // The server's player as its state and its entity: the body exists.
    void sendStateAndBody()
    {
        // Packs the server's player as it is at this moment; a stat set after writePackedData is
        // not in the state that is sent.
        PackedData s;
        s.packed = true;
        s.startObject(game->getBaseline(kNetworkObjectTypePlayer), false);
        server->writePackedData(s);
        s.finishObject(true);
        // Shared, since the same state is read twice below and also stored in the committed net
        // state.
        std::shared_ptr<PackedDataObject> state(s.releaseObject());
        PackedData source;
        source.packed = true;
        // The bool is the source's own content beside the object. The rewind sets reading back to
        // it, and the second read further down needs its own rewind for the same reason.
        source.writeBool(false);
        source.rewind();
        source.startObjectRead(state.get(), false);
        ASSERT_TRUE(client->readPackedData(source));
        source.clearObjectMode();

        PackedData e;
        e.packed = true;
        e.startObject(nullptr, false);
        // The entity's form, which the player's own state hides.
        static_cast<const Entity*>(server)->writePackedData(e);
        server->writeKindData(e);
        e.finishObject(true);
        NetState committed;
        committed.store(std::shared_ptr<PackedDataObject>(e.releaseObject()), server->getNetworkObjectType(),
                        server->getEntityNumber());
        committed.store(state, kNetworkObjectTypePlayer, -1);
        gGameClient->reapplyEntities(committed);
        ASSERT_NE(client->getBody(), nullptr);
        // The body's state again, now that it exists.
        source.rewind();
        source.startObjectRead(state.get(), false);
        ASSERT_TRUE(client->readPackedData(source));
        source.clearObjectMode();
        client->refreshSkills();
    }

    // The covenant's name and one fun stat through its own save reader.
    void nameCovenant(const char* name)
    {
        // The fields go in without names, in the order readSaveData takes them, so a field added
        // or moved in the save format has to be added or moved here too. The covenant's name is
        // the fifth.
        PackedData part;
        part.writeInt(0, 32);
        part.writeInt(40, 32);
        part.writeInt(50, 32);
        part.writeInt(600, 32);
        part.writeString(name);
        part.writeInt(3, 32);
        part.writeInt(4, 32);
        Stats fun, stats;
        fun.resize(PlayerCovenantClient::kFunStatCount);
        fun.set(kCovenantFunStatWorldsConquered, 2);
        fun.set(kCovenantFunStatWorldsLost, 1);
        fun.writeCounted(part);
        stats.resize(kCovenantStatCount);
        stats.writeCounted(part);
        part.rewind();
        ASSERT_TRUE(covenant->readSaveData(PlayerClient::kSaveVersion, part));
    }

    // A fixed character: equipment, two skills, fun stats of every kind and saved monsters.
    void fillCharacter(const char* name = "Aldra")
    {
        // Everything is set on the server's player, and the client sees it through the send at the
        // end, so that send has to stay last.
        Stats& s = *server->getStats();
        s.set(kCharacterStatLevel, 7);
        s.set(kCharacterStatMoney, 12345);
        // Two skills above level 0, one at level 2 and one at level 1; the page's test counts
        // exactly two skill lines from them.
        s.set(kCharacterStatSkill1, 2);
        s.set(kCharacterStatSkill1 + 16, 1);
        s.set(kCharacterStatSecretsFound, 3);
        Stats& f = server->getFunStats();
        // Nine kills and two deaths: the kills per death are kept as a whole number, 9 / 2 = 4,
        // and the saved record's test expects that 4.
        f.set(kCharacterFunStatKills, 9);
        f.set(kCharacterFunStatDeaths, 2);
        f.set(kCharacterFunStatGoldFound, 2500);
        f.set(kCharacterFunStatTimePlayedDays, 1);
        // 3723000 ms is 3600000 + 120000 + 3000, that is 1 hour, 2 minutes and 3 seconds on top of
        // the one day, so hours, minutes and seconds each have their own value to show.
        f.set(kCharacterFunStatTimePlayedMilliSeconds, 3723000);
        f.set(kCharacterFunStatMaxDamageDealt, 41);
        f.set(kCharacterFunStatBestTrapDisarmed, 4);
        f.set(kCharacterFunStatQuestsSolved, 5);
        f.set(kCharacterFunStatRaidsOffensiveWon, 1);
        f.set(kCharacterFunStatRaidsOffensiveTotal, 2);
        const int wolf = gDatabase->findEntry("GreyWolf")->getIndex();
        f.set(kCharacterFunStatStrongestMonsterDefeated, wolf);
        // A met monster packed in one number: its level in the low byte, its rarity from bit 8 and
        // the level it was met at from bit 16. Here 6 + 768 + 327680 = 328454 means level 6,
        // rarity 3, met at level 5.
        f.set(kCharacterFunStatStrongestMonsterDefeatedInfo, 6 | (3 << 8) | (5 << 16));
        f.set(kCharacterFunStatToughestBattleWon, wolf);
        f.set(kCharacterFunStatToughestBattleWonInfo, 4 | (1 << 8) | (2 << 16));
        f.set(kCharacterFunStatStrongestMonsterKilledBy, wolf);
        f.set(kCharacterFunStatStrongestMonsterKilledByInfo, 3);
        f.set(kCharacterFunStatWeakestMonsterKilledBy, -1);
        server->setEntityName(name);
        server->giveStartingItems();
        server->setHealth(17);
        nameCovenant("Oak & Ash");
        if (HasFatalFailure())
            return;
        sendStateAndBody();
    }

    fs::path userFile(const std::string& relative) const { return tmp.path() / "data/Zornhold/User" / relative; }
    // True means the command was taken, not that it exported anything: exportHtml with a
    // lower-case name also returns true. Hence the tests look at the files and the messages.
    static bool run(const char* line) { return gCommandSystem->execute(line, false, CommandSource::Console); }
    static int messages(const char* text)
    {
        int n = 0;
        for (const auto& message : gGraphicsSystem->getTextMessages())
            n += message->text == text ? 1 : 0;
        return n;
    }
    // The golden of the name, rewritten with GRIMVALE_UPDATE_GOLDEN=1.
    static void expectGolden(const std::string& actual, const char* name)
    {
        const fs::path golden = fs::path(GRIMVALE_SOURCE_DIR) / "tests/client/golden" / name;
        // The variable's presence is enough, whatever its value. A run that rewrites returns
        // before the comparison, so it accepts the new text as it is, and a later run without the
        // variable does the checking.
        if (std::getenv("GRIMVALE_UPDATE_GOLDEN")) {
            std::ofstream(golden, std::ios::binary) << actual;
            return;
        }
        EXPECT_EQ(actual, readFile(golden)) << name << " (GRIMVALE_UPDATE_GOLDEN=1 rewrites it)";
    }

    PlayerClient* client = nullptr;
    PlayerCovenantClient* covenant = nullptr;
    Player* server = nullptr;
    std::vector<Mail> mails;
};

TEST_F(ExportTest, ThePageAndTheForumTextOfACharacterMatchTheirGoldens)
{
    fillCharacter();
    if (HasFatalFailure())
        return;
    // Stops the test before the goldens are compared, or rewritten, from a character whose
    // starting equipment did not reach the client.
    ASSERT_GT(client->getBagSize(kInventoryGroupIndexEquipment), 0);
    ASSERT_TRUE(run("exportHtml Character"));
    ASSERT_TRUE(run("exportVbulletin"));
    const std::string page = readFile(userFile("Aldra.htm"));
    const std::string forum = readFile(userFile("Aldra.txt"));
    expectGolden(page, "character.htm");
    expectGolden(forum, "character.txt");
    EXPECT_EQ(messages("$$CharacterExportedToHTML$$"), 1);
    EXPECT_EQ(messages("$$CharacterExportedToVbulletin$$"), 1);

    // The page: one line, dark, yellow in full, only the skills above level 0.
    EXPECT_EQ(page.rfind("<html><head><title>Aldra</title></head><body bgcolor=\"#000000\" text=\"#CCCCCC\">", 0), 0u);
    // These checks state rules that a rewritten golden has to meet as well: no line break, no
    // colour code left over, no untranslated key and no zero byte.
    EXPECT_FALSE(contains(page, "\n"));
    EXPECT_FALSE(contains(page, "^"));
    EXPECT_FALSE(contains(page, "$$"));
    EXPECT_EQ(std::count(page.begin(), page.end(), '\0'), 0);
    EXPECT_TRUE(contains(page, "<a href=\"http://example.invalid/?a=1&amp;b=&quot;2&quot;\">"));
    EXPECT_TRUE(contains(page, "</body></html>"));
    // The count is limited to the skills' paragraph, so a level written elsewhere on the page
    // cannot add to it. If the heading were missing, find would give npos and substr would throw,
    // which fails the test.
    const size_t skills = page.find("<h2>Skills</h2>");
    const std::string skillPart = page.substr(skills, page.find("</p>", skills) - skills);
    int skillLines = 0;
    for (size_t at = skillPart.find(" lvl "); at != std::string::npos; at = skillPart.find(" lvl ", at + 1))
        ++skillLines;
    EXPECT_EQ(skillLines, 2) << "two skills above level 0: " << skillPart;

    // The forum text: the heading first, no HTML.
    EXPECT_EQ(forum.rfind("[SIZE=\"3\"][B][CENTER]Aldra[/CENTER][/B][/SIZE]", 0), 0u);
    EXPECT_FALSE(contains(forum, "<br>"));
    EXPECT_FALSE(contains(forum, "<"));
    EXPECT_FALSE(contains(forum, "^"));
    EXPECT_TRUE(
        contains(forum, "[URL=\"http://example.invalid/?a=1&b=\"2\"\"]Grimvale / Velmarch Entertainment[/URL]"));
}

TEST_F(ExportTest, ColourCodesBecomeMarkUpByTheirIndex)
{
    struct Case {
        int color;
        const char* darkPage;
        const char* lightPage;
        const char* forum;
    };
    // Yellow and the pop code are the rows that change with the page: yellow is ffff00 on dark and
    // bfbf00 on light, and the pop code gives back the page's own text colour. In the forum text
    // the pop code closes the colour instead.
    const Case cases[] = {
        {kColorYellow, "<FONT color=#ffff00>", "<FONT color=#bfbf00>", "[COLOR=\"YellowGreen\"]"},
        {kColorPop, "<FONT color=#CCCCCC>", "<FONT color=#000000>", "[/COLOR]"},
        {kColorWhite, "<FONT color=#ffffff>", "<FONT color=#ffffff>", "[COLOR=\"Gray\"]"},
        {kColorRed, "<FONT color=#ff0000>", "<FONT color=#ff0000>", "[COLOR=\"Red\"]"},
        {kColorLightPurple, nullptr, nullptr, "[COLOR=\"Purple\"]"},
        {kColorBlue, "<FONT color=#0000ff>", "<FONT color=#0000ff>", "[COLOR=\"Gray\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        // The code stands twice in the text, so a conversion that replaced just the first one
        // would fail.
        const String text = "a" + ColorSystem::getColorCode(c.color) + "b" + ColorSystem::getColorCode(c.color) + "c";
        String dark = text, light = text, forum = text;
        CharacterExport::convertColorCodesToHtml(dark, true);
        CharacterExport::convertColorCodesToHtml(light, false);
        CharacterExport::convertColorCodesToBBCode(forum);
        if (c.darkPage) {
            EXPECT_EQ(dark, std::string("a") + c.darkPage + "b" + c.darkPage + "c");
            EXPECT_EQ(light, std::string("a") + c.lightPage + "b" + c.lightPage + "c");
        }
        EXPECT_EQ(forum, std::string("a") + c.forum + "b" + c.forum + "c");
    }
    // A code past the table is replaced as written, and font codes are left for the strip.
    String odd = "x^c999y^f002z";
    CharacterExport::convertColorCodesToHtml(odd, true);
    EXPECT_EQ(odd, "x<FONT color=#ffffff>y^f002z");
}

TEST_F(ExportTest, WhatThePlayerAndTheGameNamedIsEscapedForThePage)
{
    // The name holds a tag, a forum tag, an ampersand, both kinds of quote and a translation key.
    // Each $$ is split into $ $, so that Stats is not taken for a key and replaced by its text.
    fillCharacter("<b>[B]Al&\"'$$Stats$$");
    if (HasFatalFailure())
        return;
    String page;
    CharacterExport::writeCharacterHtmlBody(page, false);
    const std::string text = page;
    EXPECT_TRUE(contains(text, "<title> &lt;b&gt;[B]Al&amp;&quot;&#39;$ $Stats$ $ </title>")) << text.substr(0, 200);
    EXPECT_FALSE(contains(text, "<b>"));
    String forum;
    // The forum text has other rules than the page: the square brackets become character codes, 91
    // and 93, and the angle brackets stay as they are.
    CharacterExport::writeCharacterBBCodeBody(forum);
    EXPECT_EQ(std::string(forum).rfind("[SIZE=\"3\"][B][CENTER] <b>&#91;B&#93;Al&\"'$ $Stats$ $ [/CENTER]", 0), 0u)
        << std::string(forum).substr(0, 200);
    // The file takes the name's last part only, in the user folder.
    EXPECT_EQ(CharacterExport::exportFileName("../../etc/Al", ".htm"), "Al.htm");
    // A name of dots alone gives an empty file name, not the bare extension. In front of a usable
    // name the dot is dropped, as the next line shows.
    EXPECT_EQ(CharacterExport::exportFileName("..", ".htm"), "");
    EXPECT_EQ(CharacterExport::exportFileName("/tmp/.hidden", ".txt"), "hidden.txt");
}

TEST_F(ExportTest, OnlyAWrittenFileIsReportedAsExported)
{
    fillCharacter("../Bea");
    if (HasFatalFailure())
        return;
    gGraphicsSystem->clearTextMessages();
    // The command is taken and returns true, yet the kind is matched with its case, so no file and
    // no message follow.
    EXPECT_TRUE(run("exportHtml character"));
    EXPECT_TRUE(run("exportHtml globalstats"));
    EXPECT_FALSE(fs::exists(userFile("Bea.htm")));
    EXPECT_FALSE(fs::exists(userFile("globalStats.htm")));
    EXPECT_EQ(messages("$$CharacterExportedToHTML$$"), 0) << "a lower-case name exports nothing";

    run("exportHtml Character");
    EXPECT_TRUE(fs::exists(userFile("Bea.htm"))) << "the name's folder part is dropped";
    EXPECT_FALSE(fs::exists(userFile("../Bea.htm")));
    run("exportHtml Covenant");
    EXPECT_EQ(readFile(userFile("covenant.htm")), "<html>\n<head>\n<title>Oak &amp; Ash</title>\n</head>\n<body>\n"
                                                  "<h1>\n<center>Oak &amp; Ash</center>\n</h1>\n<h2>\nBlah\n</h2>\n");
    run("exportHtml GlobalStats");
    EXPECT_EQ(readFile(userFile("globalStats.htm")),
              "<html>\n<head>\n<title>blah</title>\n</head>\n<body>\n<h1>\n<center>blah</center>\n</h1>\n<h2>\nBlah\n"
              "</h2>\n");
    // One each for Character, Covenant and GlobalStats, as the messages were cleared before the
    // first command.
    EXPECT_EQ(messages("$$CharacterExportedToHTML$$"), 3);

    // A file that cannot be written keeps its error line and shows no success.
    gGraphicsSystem->clearTextMessages();
    // A directory with the export's own name makes opening the file fail. It has content, so a
    // plain remove would fail on it too, and the last check finds it still there.
    fs::create_directories(userFile("Bea.txt/inside"));
    {
        ReportCapture report;
        run("exportVbulletin");
        const auto errors = report.errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "Could not export character!\n");
    }
    EXPECT_EQ(messages("$$CharacterExportedToVbulletin$$"), 0);
    EXPECT_TRUE(fs::is_directory(userFile("Bea.txt/inside")));
}

TEST_F(ExportTest, WithoutACharacterToShowNoFileIsMadeAndNoMailOpened)
{
    // fillCharacter is not called: SetUp made the client's player, but no state and no entity have
    // arrived, so in the first round it has no body.
    gGraphicsSystem->clearTextMessages();
    // A player without a body, then none at all.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(CharacterExport::canDescribeCharacter());
        run("exportHtml Character");
        run("exportVbulletin");
        run("emailCharHtml");
        // With nobody to describe, the writer has to leave the text as it came, so a caller's
        // earlier content stays.
        String text = "kept";
        CharacterExport::writeCharacterHtmlBody(text, true);
        EXPECT_EQ(text, "kept");
        gGameClient->clearPlayer();
    }
    EXPECT_FALSE(fs::exists(userFile(".htm")));
    EXPECT_TRUE(mails.empty());
    EXPECT_TRUE(gGraphicsSystem->getTextMessages().empty());
}

TEST_F(ExportTest, TheMailOpensWithItsFixedTextsAndTheLightPage)
{
    fillCharacter();
    if (HasFatalFailure())
        return;
    gGraphicsSystem->clearTextMessages();
    ASSERT_TRUE(run("emailCharHtml"));
    // The mail service is given just the fixed sentence, not the page, so the page is checked
    // below by calling its writer directly.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].address, "");
    EXPECT_EQ(mails[0].subject, "My Grimvale character");
    EXPECT_EQ(mails[0].body, "Highlight this sentence and hit Ctrl-V to add character");
    int opening = 0;
    for (const auto& message : gGraphicsSystem->getTextMessages())
        opening += message->text == "$$OpeningEmail$$" ? 1 : 0;
    EXPECT_GE(opening, 1);

    // The mail's page: no body colours, a light page's yellow.
    String body;
    CharacterExport::writeCharacterHtmlBody(body, false);
    EXPECT_FALSE(contains(body, "bgcolor"));
    // ffff00 is the dark page's yellow; with false the writer uses bfbf00 instead, and the pop
    // code returns to black, 000000, which the next line looks for.
    EXPECT_FALSE(contains(body, "#ffff00"));
    EXPECT_TRUE(contains(body, "<FONT color=#000000>"));
    EXPECT_FALSE(contains(body, "\n"));
}

TEST_F(ExportTest, TheLocalPlayersStateKeepsItsSavedRecord)
{
    fillCharacter();
    if (HasFatalFailure())
        return;
    // sendStateAndBody reads the state twice and one record is still the result: the second read
    // updates the record of the first.
    ASSERT_EQ(gSavedPlayerStatsList->getCount(), 1);
    const SavedPlayerStats& record = *gSavedPlayerStatsList->getRecord(0);
    EXPECT_EQ(record.playerName, "Aldra");
    EXPECT_EQ(record.covenantName, "Oak & Ash");
    EXPECT_EQ(record.normal.get(kCharacterStatLevel), client->getStatValue(kCharacterStatLevel));
    EXPECT_EQ(record.normal.get(kCharacterStatMoney), client->getStatValue(kCharacterStatMoney));
    EXPECT_GE(record.normal.get(kCharacterStatMoney), 12345);
    EXPECT_EQ(record.fun.get(kCharacterFunStatKills), 9);
    EXPECT_EQ(record.fun.get(kCharacterFunStatKillsPerDeath), 4);
    // Kept in hundredths as an int, with the rest cut off: 2.5 damage a second gives 250.
    EXPECT_EQ(record.other.get(kStatOtherIndexDps), static_cast<int>(client->getDamagePerSecond() * 100.0f));
    EXPECT_EQ(record.other.get(kStatOtherIndexMaxHealth), client->getBody()->getMaxHealth());
    EXPECT_EQ(record.other.get(kStatOtherIndexEquipmentWorth), client->getEquipmentWorth());
    EXPECT_EQ(record.other.get(kStatOtherIndexInventoryWorth), client->getInventoryWorth());
    // Gives the worth comparison above its meaning, as 0 on both sides would also be equal.
    EXPECT_GT(record.other.get(kStatOtherIndexEquipmentWorth), 0);

    // A later state changes the same record; the holder is this run's character.
    server->getFunStats().set(kCharacterFunStatKills, 12);
    sendStateAndBody();
    EXPECT_EQ(gSavedPlayerStatsList->getCount(), 1);
    String holder;
    int kills = 0;
    gSavedPlayerStatsList->getRecordHolder(kStatTypeGlobalFun, kCharacterFunStatKills, holder, kills);
    EXPECT_EQ(kills, 12);
    EXPECT_EQ(holder.rfind("Aldra (", 0), 0u);

    // A player that is not the local one leaves the records alone.
    PlayerClient other;
    PackedData s;
    s.packed = true;
    s.startObject(game->getBaseline(kNetworkObjectTypePlayer), false);
    server->writePackedData(s);
    s.finishObject(true);
    std::unique_ptr<PackedDataObject> state(s.releaseObject());
    server->getFunStats().set(kCharacterFunStatKills, 99);
    PackedData source;
    source.packed = true;
    source.writeBool(false);
    source.rewind();
    source.startObjectRead(state.get(), false);
    ASSERT_TRUE(other.readPackedData(source));
    source.clearObjectMode();
    EXPECT_EQ(gSavedPlayerStatsList->getRecord(0)->fun.get(kCharacterFunStatKills), 12);
}

} // namespace
