// The player's covenant on the client against the server's own writer and
// reader: the covenant section of a state message, the join data, and what
// the covenant does each frame (warnings, alarms, history, offers).
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/GameClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/files/FileSystem.h"
#include "game/defs/CovenantDefinition.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "render/text/TextMessage.h"
#include "tests/client/MirrorSection.h"
#include "tests/game/actors/PlayerCovenantFixture.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestGraphicsSystem.h"

namespace {

// The join's prototypes are the server's own baselines here.
class ServerBaselineClient : public GameClient {
public:
    // The client decodes against the objects the server in this process writes with, so both sides
    // start from the same values. Without a server game it answers null instead of going through a
    // null pointer.
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
};

// Puts a server game and a client into one process. The tests take bytes from the server's own
// writers and hand them to the client's readers, so no connection is needed. Client, graphics
// system and game are reached through globals, which is why each test builds them anew and tears
// them down.
class PlayerCovenantClientTest : public PlayerCovenantTest {
protected:
    // The base fixture goes first because its game writes the baselines below. An ASSERT that
    // fails in the base's SetUp only leaves that function, so the failure has to be asked for here
    // before the game is used.
    void SetUp() override
    {
        PlayerCovenantTest::SetUp();
        if (HasFatalFailure())
            return;
        GraphicsSystem::install(new TestGraphicsSystem);
        game->writeBaselines(scratch_);
        gGameClient = new ServerBaselineClient;
        GameClient::AppServices services;
        // The callback captures the fixture, so the client must not outlive it; TearDown destroys
        // the client while the fixture still stands.
        services.showHelpTopic = [this](const String& topic) { topics.push_back(topic); };
        gGameClient->setAppServices(services);
    }
    // Takes things down in the reverse order of SetUp: the client goes while the graphics system
    // and the server game still exist, and the game goes last with the base fixture.
    void TearDown() override
    {
        GameClient::destroy();
        GraphicsSystem::destroy();
        PlayerCovenantTest::TearDown();
    }

    // The game section the server sends the player, committed on the client.
    // Each commit differs from the last: the clock moves on.
    void mirrorGame(Entity* player) { mirrorGameSection(player, state_); }
    // The section the server writes for the covenant.
    static PackedData sectionOf(PlayerCovenant& covenant)
    {
        // Returned by value and rewound, so each caller gets its own bytes with the read position
        // at the start. A section that has been decoded is used up; tests that need it again call
        // this again.
        PackedData s;
        s.packed = true;
        covenant.writePackedData(s);
        s.rewind();
        return s;
    }
    // The texts on screen now.
    static Array<String> shownTexts()
    {
        Array<String> out;
        // Copies the texts rather than the messages, so the result stays valid after the messages
        // are cleared.
        for (const auto& message : gGraphicsSystem->getTextMessages())
            out.push_back(message->text);
        return out;
    }
    // A section written by hand: no recruits unless given, a lifestone.
    struct HandSection {
        // Written as it stands and not derived from the slots, so a test can announce more
        // recruits than follow, or a negative number.
        int count = 0;
        Array<int> slots;
        // Written for each recruit listed, with no enhancement entries behind it. Any value but 0
        // therefore promises data that is not there.
        int enhancements = 0;
        int health = 100;
        int maxHealth = 100;
    };
    // Spells out the section field by field in the order the client's reader takes it. A change to
    // the section's layout has to be repeated here, or the one case that should read will fail.
    static PackedData writeHandSection(const HandSection& h)
    {
        PackedData s;
        s.packed = true;
        // The name comes before the recruits, so a reader that stored fields while still reading
        // would leave "Band" behind when a later field is refused.
        s.writeString("Band");
        writePackedPosition(s, Position(0, Vector2(10.0f, 20.0f)));
        s.writeInt(3, 32);
        InventoryClient().write(s, false);
        s.writeInt(h.count, 32);
        // One entry for each listed slot, whatever the count written above says. The slot number
        // is not checked here, which is how the tests get -1 or a slot past the last into the
        // data.
        for (int slot : h.slots) {
            s.writeInt(slot, 32);
            RecruitClient recruit;
            s.writeInt(1, 32);
            recruit.stats.write(s);
            recruit.inventory->write(s, false);
            s.writeInt(-1, 32);
            // The cast keeps the bits as they are; 1 << 30 reaches the reader as the same large
            // number.
            s.writeUInt(static_cast<uint32_t>(h.enhancements), 32);
            s.writeUInt(5, 32);
            s.writeInt(0, 32);
        }
        for (int i = 0; i < 7; ++i)
            s.writeInt(0, 32);
        for (int i = 0; i < 4; ++i)
            s.writeBool(false);
        s.writeInt(-1, 32);
        s.writeInt(h.health, 32);
        s.writeInt(h.maxHealth, 32);
        s.writeBool(false);
        s.rewind();
        return s;
    }

    // Every topic the client asked for, in order, repeats included. The tests compare its length
    // to see whether an update asked again.
    Array<String> topics;
    PackedData scratch_;
    NetState state_;
};

// Applies three sections to one client covenant: the server's own with recruits in slots 0 and 2,
// an edited one without slot 2, and one without recruits. The client must change its slots in
// place each time and not rebuild them.
TEST_F(PlayerCovenantClientTest, TheServersSectionFillsTheSlotsAndAnUpdateKeepsOrDropsEachRecruit)
{
    Player* player = joinWith({{0, "GreyWolf"}, {2, "GreyWolf"}});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* server = player->getPlayerCovenant();
    ASSERT_NE(server, nullptr);

    PlayerCovenantClient& client = gGameClient->createPlayerCovenant();
    CovenantSection section;
    PackedData s = sectionOf(*server);
    // Decoding only fills the section and apply commits it. That split lets the steps below change
    // the decoded section before the client sees it.
    ASSERT_TRUE(PlayerCovenantClient::decode(s, section));
    client.apply(section);
    EXPECT_EQ(client.getOwnName(), server->getOwnName());
    EXPECT_EQ(client.getOwnIndex(), server->getOwnIndex());
    EXPECT_EQ(client.getMoney(), server->getMoney());
    EXPECT_EQ(client.getHealth(), server->getLifestone()->getHealth());
    EXPECT_EQ(client.getMaxHealth(), server->getLifestone()->getMaxHealth());
    // The number of slots comes from the game definitions and not from the recruits sent, so empty
    // slots exist as null and keep their place.
    EXPECT_EQ(client.getNumRecruitSlots(), gGameDefinitions->getMaxRecruits());
    for (int slot = 0; slot < client.getNumRecruitSlots(); ++slot) {
        RecruitClient* recruit = client.getRecruit(slot);
        // Checks both directions: slots 0 and 2 must hold a recruit and any other slot must be
        // null. It is an ASSERT because the lines below go through the pointer.
        ASSERT_EQ(recruit != nullptr, slot == 0 || slot == 2) << slot;
        if (!recruit)
            continue;
        const Actor* actor = server->getRecruitEntity(slot);
        EXPECT_EQ(recruit->monsterType, actor->getDefinitionIndex());
        EXPECT_EQ(recruit->getEntityNumber(), actor->getEntityNumber());
        // Server actor and client recruit are matched across the two sides, so the actor from slot
        // 2 must lead back to slot 2 and not to the second position.
        EXPECT_EQ(client.findRecruitSlot(actor), slot);
    }
    // The server keeps no potential recruit here.
    EXPECT_EQ(client.getPotentialRecruit().getEntityNumber(), -1);
    EXPECT_FALSE(client.isPotentialRecruit(server->getRecruitEntity(0)));
    // The first recruits ask for the help topic; the same count again does not.
    EXPECT_EQ(topics, Array<String>{"YourRecruits"});

    // Slot 2 left out of the next section goes; slot 0 keeps its object.
    RecruitClient* kept = client.getRecruit(0);
    // The earlier section was read to its end, so a new one is taken from the server before
    // decoding again.
    s = sectionOf(*server);
    ASSERT_TRUE(PlayerCovenantClient::decode(s, section));
    // The entries come in slot order, so index 1 is the recruit of slot 2. The count is lowered
    // along with it to keep the two in agreement.
    section.recruits.erase(section.recruits.begin() + 1);
    section.recruitCount = 1;
    section.funStats[0] = 2;
    client.apply(section);
    // Compares the pointer and not the contents: a recruit present in both sections keeps its
    // object, so pointers held elsewhere stay good.
    EXPECT_EQ(client.getRecruit(0), kept);
    EXPECT_EQ(client.getRecruit(2), nullptr);
    // The count went from two to one, and a change to a count above zero asks for the topic again.
    EXPECT_EQ(topics.count(), 2);
    // Fun totals add what changed, not what was sent.
    s = sectionOf(*server);
    ASSERT_TRUE(PlayerCovenantClient::decode(s, section));
    section.recruits.clear();
    section.recruitCount = 0;
    section.funStats[0] = 5;
    client.apply(section);
    // The stat went from 2 to 5, so this section adds 3 and the total is 5. Adding the values as
    // sent would give 7.
    EXPECT_EQ(client.getFunTotals().get(0), 5);
    EXPECT_EQ(client.getFunStats().get(0), 5);
    EXPECT_EQ(client.getRecruit(0), nullptr);
    // Dropping to none asks for nothing.
    EXPECT_EQ(topics.count(), 2);
}

// Carries a covenant from one server game to the next through the client alone. The section fills
// the client covenant, the first game is cleared, and the join data is all the second game has to
// rebuild the recruit from.
TEST_F(PlayerCovenantClientTest, TheJoinDataReadsBackOnTheServerWithItsRecruitsInTheirSlots)
{
    Player* first = joinWith({{1, "GreyWolf"}});
    ASSERT_NE(first, nullptr);
    PlayerCovenantClient& client = gGameClient->createPlayerCovenant();
    PackedData section = sectionOf(*first->getPlayerCovenant());
    ASSERT_TRUE(client.readPackedData(section));
    // A name the first game never had, so finding it on the server later proves that it came from
    // the join data.
    client.setName("Tessaly's Second Band");
    client.setLoadedFromFile(true);
    game->clear();
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 3, "World", String()));
    loadLevel(0);

    PackedData s;
    s.packed = true;
    client.writeJoinData(s);
    // Covenant and character share one stream: the covenant part is written first and the
    // character follows straight after it, so the server has to read exactly what the client wrote
    // to find the character.
    writeNewCharacter(s, "Tessaly", classIndex("ClassWarden"));
    s.rewind();
    Player* player = game->createJoiningPlayer(s);
    ASSERT_NE(player, nullptr);
    PlayerCovenant* server = player->getPlayerCovenant();
    EXPECT_EQ(server->getOwnName(), "Tessaly's Second Band");
    EXPECT_EQ(server->countRecruits(), 1);
    // The recruit must return in slot 1, with slot 0 still empty. The join data keeps gaps, unlike
    // the character file, which closes them.
    ASSERT_NE(server->getRecruit(1), nullptr);
    EXPECT_EQ(server->getRecruit(1)->monsterType, client.getRecruit(1)->monsterType);
}

// Reads one good section and five bad ones, each into a new covenant. A bad count or slot must be
// refused before it is used as an index or a size, and a refused section must leave the covenant
// as it was built.
TEST_F(PlayerCovenantClientTest, SectionsBeyondTheSlotsFailTheReadAndChangeNothing)
{
    // The limits are taken from the definitions, so the cases stay right at the edge when the
    // number of slots changes: slots - 1 is the last one allowed and slots the first one refused.
    const int slots = gGameDefinitions->getMaxRecruits();
    struct Case {
        const char* what;
        HandSection section;
        bool reads;
    } cases[] = {
        {"two recruits in two slots", {2, {0, slots - 1}}, true},
        {"more recruits than slots", {slots + 1, {}}, false},
        {"a slot past the last", {1, {slots}}, false},
        {"a negative slot", {1, {-1}}, false},
        {"a negative count", {-1, {}}, false},
        {"an enhancement count past the data", {1, {0}, 1 << 30}, false},
    };
    for (const Case& c : cases) {
        // A covenant of its own for each case, so that an empty name or slot cannot be left over
        // from, or hidden by, the case before.
        PlayerCovenantClient client;
        PackedData s = writeHandSection(c.section);
        // Five of the six cases fail on purpose, so the data is set quiet before it is read.
        s.setQuiet(true);
        EXPECT_EQ(client.readPackedData(s), c.reads) << c.what;
        EXPECT_EQ(client.getOwnName(), c.reads ? "Band" : "") << c.what;
        // After a refused section every slot must be null, including those whose entry came before
        // the bad value.
        for (int slot = 0; slot < slots; ++slot)
            EXPECT_EQ(client.getRecruit(slot) != nullptr, c.reads && (slot == 0 || slot == slots - 1)) << c.what;
    }
}

// The steps run in order on one covenant, and each is judged against the health left by the step
// before. Going from 100 to 5 passes all four warnings and shows only the last; rising to 60 shows
// nothing; falling to 40 then warns again, because the climb made the higher thresholds crossable
// once more.
TEST_F(PlayerCovenantClientTest, TheLifestoneWarnsOnlyForTheLowestThresholdItFellAcross)
{
    PlayerCovenantClient& client = gGameClient->createPlayerCovenant();
    struct Step {
        int health;
        int maxHealth;
        const char* shown;
    } steps[] = {
        {100, 100, nullptr},
        {5, 100, "$$LifestoneAlmostDestroyed$$"},
        {5, 100, nullptr},
        {60, 100, nullptr},
        {40, 100, "$$LifestoneIsThreatened$$"},
        {20, 100, "$$LifestoneInDanger$$"},
        {100, 100, nullptr},
        {70, 100, "$$LifestoneIsDamaged$$"},
        // A lifestone without a maximum counts as whole.
        {0, 0, nullptr},
        {-5, 0, nullptr},
    };
    for (const Step& step : steps) {
        // Without this a warning from an earlier step could still be on screen and be taken for
        // this step's.
        gGraphicsSystem->clearTextMessages();
        // Both values are set before the update, so the check sees the finished pair and not a new
        // health against an old maximum.
        client.setHealth(step.health);
        client.setMaxHealth(step.maxHealth);
        client.update(0.1f);
        const Array<String> texts = shownTexts();
        // The whole list is compared, so a second warning for a higher threshold crossed in the
        // same fall fails the test as well.
        if (step.shown)
            EXPECT_EQ(texts, Array<String>{step.shown}) << step.health;
        else
            EXPECT_TRUE(texts.empty()) << step.health << " " << (texts.empty() ? "" : texts[0].c_str());
    }
}

// Covers two things that run on time: the alarm, which repeats with the frame time passed to
// update, and the history, which grows by the minutes of the game clock.
TEST_F(PlayerCovenantClientTest, AlarmsSoundOncePerFiveSecondsAndTheHistoryKeepsEveryMinute)
{
    PlayerCovenantClient& client = gGameClient->createPlayerCovenant();
    PackedData s = writeHandSection({});
    CovenantSection section;
    ASSERT_TRUE(PlayerCovenantClient::decode(s, section));
    // The section written by hand says no to both, so they are switched on in the decoded section
    // before it is applied.
    section.underRaid = true;
    section.alarmActive = true;
    client.apply(section);
    // Fifty frames of 0.1 s come to about five seconds, within which the alarm may sound only
    // once.
    for (int frame = 0; frame < 50; ++frame)
        client.update(0.1f);
    EXPECT_EQ(client.getSoundsPlayed(PlayerCovenantClient::kSoundAlarm), 1);
    // Goes clearly past the five seconds, so the result does not hang on how the fifty additions
    // of 0.1f were rounded.
    client.update(0.2f);
    EXPECT_EQ(client.getSoundsPlayed(PlayerCovenantClient::kSoundAlarm), 2);

    // Before the game starts nothing is recorded; five minutes in, six snapshots.
    client.recordHistory();
    EXPECT_EQ(client.getNumHistorySnapshots(), 0);
    gGameClient->startGame();
    client.recordHistory();
    EXPECT_EQ(client.getNumHistorySnapshots(), 1);
    Time t;
    t.minutes = 5;
    t.seconds = 30.0f;
    // Asking for a time fills the history up to it. At 5:30 the minutes 0 to 5 each have a
    // snapshot, which makes six, and the history then ends at minute 6.
    EXPECT_NE(client.getHistorySnapshot(t), nullptr);
    EXPECT_EQ(client.getNumHistorySnapshots(), 6);
    EXPECT_EQ(client.getHistoryEndTime().minutes, 6);
    // A clock from far in the future keeps the history bounded.
    t.days = 1 << 20;
    // 1 << 20 days are about 1.5 billion minutes. One snapshot for each would exhaust memory, so
    // the number stops at kMaxHistoryMinutes and the query still gets an answer.
    EXPECT_NE(client.getHistorySnapshot(t), nullptr);
    EXPECT_EQ(client.getNumHistorySnapshots(), PlayerCovenantClient::kMaxHistoryMinutes);
}

// Walks the offers of covenants 0 to 2 through setting, ignoring, removing and clearing. Covenant
// 0 holds an empty offer throughout, so it must be passed over each time the first offer is looked
// for.
TEST_F(PlayerCovenantClientTest, OffersAreKeptByCovenantAndTheFirstSkipsIgnoredAndEmptyOnes)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    // The client knows how many covenants there are only from the game section. Without it the
    // indices used below would count as outside the game.
    mirrorGame(player);
    const int count = gGameClient->getCovenantCount();
    ASSERT_GE(count, 3);
    PlayerCovenantClient& client = gGameClient->createPlayerCovenant();
    TradeOffer gold;
    // One item is enough to make the offer count as not empty, which is what brings the sound and
    // makes it eligible as the first.
    gold.addToOffer(kTradeTypeGold, kTradeSideOffering, 100);
    EXPECT_EQ(client.findFirstOffer(), -1);
    // An empty offer takes its slot silently; one with items asks with the sound.
    client.setOffer(0, TradeOffer());
    EXPECT_EQ(client.getSoundsPlayed(PlayerCovenantClient::kSoundTreatyRequest), 0);
    client.setOffer(1, gold);
    client.setOffer(2, gold);
    EXPECT_EQ(client.getSoundsPlayed(PlayerCovenantClient::kSoundTreatyRequest), 2);
    // Covenant 0 comes first by index, but its offer is empty, so the search goes on to 1.
    EXPECT_EQ(client.findFirstOffer(), 1);
    client.ignoreOffer(1);
    EXPECT_TRUE(client.isOfferIgnored(1));
    EXPECT_EQ(client.findFirstOffer(), 2);
    client.removeOffer(2);
    // Nothing is left to show: 0 is empty, 1 is ignored and 2 is removed.
    EXPECT_FALSE(client.hasOffer());
    client.clearIgnoredOffers();
    // Ignoring only hides an offer; the one from covenant 1 was still stored and comes back once
    // the ignore marks are cleared.
    EXPECT_EQ(client.findFirstOffer(), 1);
    // Covenant indices outside the game's do nothing.
    for (int outside : {-1, count, 1 << 30}) {
        client.setOffer(outside, gold);
        client.removeOffer(outside);
        client.ignoreOffer(outside);
        // An unknown covenant gives an empty offer, so callers need no check of their own before
        // looking into it.
        EXPECT_TRUE(client.getOffer(outside).isEmpty()) << outside;
        EXPECT_FALSE(client.isOfferIgnored(outside)) << outside;
    }
    // Still the two from the real offers: neither clearing the ignore marks nor the offers for
    // unknown covenants played it.
    EXPECT_EQ(client.getSoundsPlayed(PlayerCovenantClient::kSoundTreatyRequest), 2);
}

// Follows the leaders through updates that add up to a little over 30 s, then has the server
// destroy the player's covenant and keeps sending its state. Both the news and the loss are
// decided in the client's update, so each step needs one before it can be checked.
TEST_F(PlayerCovenantClientTest, AnEliminatedCovenantLosesTheGameOnceAndNewLeadersAreNewsAtMostEvery30s)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    int saves = 0;
    // Starts from the services already set, so the help topic callback from SetUp stays in place
    // when they are handed back.
    GameClient::AppServices services = gGameClient->getAppServices();
    services.saveGameOnExit = [&saves] { ++saves; };
    gGameClient->setAppServices(services);
    PlayerCovenant* server = player->getPlayerCovenant();
    mirrorGame(player);
    PackedData section = sectionOf(*server);
    // Reading the section is what gives the client its player covenant, which the check after the
    // next game section relies on.
    ASSERT_TRUE(gGameClient->readCovenantState(section));
    mirrorGame(player);
    ASSERT_NE(gGameClient->getPlayerCovenant(), nullptr);

    // The first leaders are taken silently.
    gGameClient->update(0.1f);
    const int first = gGameClient->getInfluenceLeader();
    ASSERT_NE(first, -1);
    EXPECT_EQ(gGameClient->getInfluenceRank(first), 0);
    EXPECT_EQ(gGameClient->getCovenantAtPowerRank(0), gGameClient->getPowerLeader());
    // The news comes with the message alert.
    auto news = [] { return gGameClient->getSoundsPlayed(3); };
    EXPECT_EQ(news(), 0);
    // Two changes of leader within 30 s: one news, naming the leader at the check.
    const int second = (first + 1) % gGameClient->getCovenantCount();
    const int third = (first + 2) % gGameClient->getCovenantCount();
    // Set on the client's mirror directly, and high enough to overtake any normal value. The third
    // then gets twice as much, so it passes the second in turn.
    gGameClient->getCovenant(second, false)->setPower(kCovenantPowerInfluence, 1 << 24);
    gGameClient->update(10.0f);
    gGameClient->getCovenant(third, false)->setPower(kCovenantPowerInfluence, 1 << 25);
    gGameClient->update(10.0f);
    EXPECT_EQ(news(), 0);
    // The updates now add up to 0.1 + 10 + 10 + 10.5 = 30.6 s, just past the 30 s at which the
    // leaders are compared again.
    gGameClient->update(10.5f);
    // One news for each ranking, which the third now leads both.
    EXPECT_EQ(news(), 2);
    EXPECT_EQ(gGameClient->getInfluenceLeader(), third);
    EXPECT_EQ(gGameClient->getPowerLeader(), third);
    // Another full interval with the same leaders: time alone makes no news, a change is needed
    // too.
    gGameClient->update(40.0f);
    EXPECT_EQ(news(), 2);

    // The loss: the server destroys the covenant; once, with one save, however
    // many frames and sections of the eliminated covenant follow.
    EXPECT_FALSE(gGameClient->isGameLost());
    // Only the server's covenant is destroyed here. The client learns of it from the sections in
    // the loop below.
    server->destroyCovenant(nullptr, false, false);
    ASSERT_TRUE(server->isEliminated());
    for (int frame = 0; frame < 5; ++frame) {
        section = sectionOf(*server);
        ASSERT_TRUE(gGameClient->readCovenantState(section));
        mirrorGame(player);
        gGameClient->update(0.1f);
    }
    EXPECT_TRUE(gGameClient->isGameLost());
    EXPECT_TRUE(gGameClient->isGameLostShown());
    EXPECT_TRUE(gGameClient->isGameOver());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(gGameClient->getSoundsPlayed(12), 1);
}

// Compares each mirrored covenant with the server's own covenant or with the shared definitions,
// so the expected values follow the game data and are not written out here.
TEST_F(PlayerCovenantClientTest, MirroredCovenantsAnswerTheirTraitsMoodsInfluenceAndRoutes)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    mirrorGame(player);
    const int count = gGameClient->getCovenantCount();
    ASSERT_GE(count, 3);
    for (int c = 0; c < count; ++c) {
        SCOPED_TRACE(c);
        Covenant* server = game->getCovenant(c);
        CovenantClient* mirror = gGameClient->getCovenant(c, false);
        // An index may be without a covenant on either side; there is nothing to compare then.
        if (!server || !mirror)
            continue;
        EXPECT_EQ(mirror->getInfluence(), mirror->getStats().get(kCovenantStatAbsoluteInfluence));
        for (int o = 0; o < count; ++o) {
            // The mood names belong to the definition, so a covenant without one has no text to
            // compare with.
            if (server->getDefinition()) {
                EXPECT_EQ(mirror->getRelationText(o), server->getDefinition()->getMoodName(server->getRelation(o)));
            }
        }
        for (int t = 0; t < mirror->getTraitIds().count(); ++t)
            EXPECT_EQ(mirror->getTrait(t), gGameDefinitions->getCovenantTrait(mirror->getTraitIds()[t]));
        // -1 and the count are the first indices outside the list on either side; both must give
        // null and not read past it.
        EXPECT_EQ(mirror->getTrait(-1), nullptr);
        EXPECT_EQ(mirror->getTrait(mirror->getTraitIds().count()), nullptr);
        // A route to a covenant the client has not heard of earns nothing.
        EXPECT_EQ(mirror->getTradeRouteIncome(1000, count + 3, kTradeRouteHuge, Time()), 0);
        const int other = (c + 1) % count;
        // The income rests on the smaller of the amount given and the other covenant's taxes: with
        // taxes of 400 it would be worked out from 400 and not from 1000. The route starts at
        // Time(), so its age equals the whole game time, which the expected value passes.
        EXPECT_EQ(
            mirror->getTradeRouteIncome(1000, other, kTradeRouteHuge, Time()),
            gGameDefinitions->getTradeRouteValue(std::min(1000, gGameClient->getCovenant(other, false)->getTaxes()),
                                                 kTradeRouteHuge, gGameClient->getGameTime()));
    }
}

// Loads the shared stash three ways: with no file, from a whole file and from one cut in half. The
// inventory may be replaced only after the whole file was read.
TEST_F(PlayerCovenantClientTest, TheSharedStashReadsWholeOrLeavesTheInventoryAsItWas)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    const String folder = gFileSystem->getFullPath("Chars", kDirUser);
    // An output stream does not create folders, so the folder must exist before the first write.
    // The call does nothing if it is already there.
    std::filesystem::create_directories(folder.c_str());
    // Opening the stream empties the file, so each call replaces the one before. The stream closes
    // when the lambda returns, so the bytes are on disk before the load.
    auto writeStash = [](const PackedData& s) {
        std::ofstream out(gFileSystem->getFullPath("Chars/global.sav", kDirUser).c_str(), std::ios::binary);
        out.write(s.getData(), s.getSize());
    };
    PlayerCovenantClient client;
    EXPECT_FALSE(client.loadGlobalSave());
    EXPECT_FALSE(client.hasSharedStash());

    // The server covenant's stash, in file form.
    PackedData file;
    file.writeInt(51, 32);
    // Passing true selects the file form; the section written by hand above passes false for the
    // form used in state messages.
    player->getPlayerCovenant()->getInventory()->write(file, true);
    writeStash(file);
    ASSERT_TRUE(client.loadGlobalSave());
    EXPECT_TRUE(client.hasSharedStash());
    const ItemBase* bag = client.getInventory()->getItem(kInventoryGroupIndexStash, 0);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->getDefinition()->getName(), "Bag1");

    // A file cut short: one error line, the stash as it was.
    PlayerCovenantClient other;
    // The pointer is kept to show that the inventory is not even swapped for an equal one when the
    // load fails.
    const InventoryBase* before = other.getInventory();
    PackedData cut;
    // Half the file still holds the leading number, so the read gets under way and fails inside
    // the inventory.
    cut.writeBytes(file.getData(), file.getSize() / 2);
    writeStash(cut);
    // Set up after the good load, so it counts only what the cut file reports.
    ReportCapture capture;
    EXPECT_FALSE(other.loadGlobalSave());
    EXPECT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(other.getInventory(), before);
    EXPECT_FALSE(other.hasSharedStash());
}

// Writes a covenant with recruits in slots 0 and 2 to the character file form and reads it into a
// new covenant, then reads a file without recruits over the old one, and last a file that ends too
// early.
TEST_F(PlayerCovenantClientTest, TheCharacterFilesCovenantPartReadsBackAndACutOneChangesNothing)
{
    Player* player = joinWith({{0, "GreyWolf"}, {2, "GreyWolf"}});
    ASSERT_NE(player, nullptr);
    PlayerCovenantClient saved;
    PackedData section = sectionOf(*player->getPlayerCovenant());
    ASSERT_TRUE(saved.readPackedData(section));
    // Set apart from what the server sent, so the value read back must have come through the file.
    saved.getStats().set(kCovenantStatMoney, 321);
    PackedData file;
    saved.writeSaveData(file);
    file.rewind();

    PlayerCovenantClient loaded;
    ASSERT_TRUE(loaded.readSaveData(51, file));
    // Nothing may remain unread: the reader has to take as many bytes as the writer put down, or
    // whatever follows this part in a file would be read from the wrong place.
    EXPECT_TRUE(file.isReadWhole());
    EXPECT_TRUE(loaded.isLoadedFromFile());
    EXPECT_EQ(loaded.getOwnName(), saved.getName());
    EXPECT_EQ(loaded.getMoney(), 321);
    EXPECT_EQ(loaded.getHealth(), saved.getHealth());
    EXPECT_EQ(loaded.getMaxHealth(), saved.getMaxHealth());
    // The occupied slots, in order.
    ASSERT_NE(loaded.getRecruit(0), nullptr);
    ASSERT_NE(loaded.getRecruit(1), nullptr);
    EXPECT_EQ(loaded.getRecruit(2), nullptr);
    // The file does not keep gaps, so the recruit saved from slot 2 comes back in slot 1.
    EXPECT_EQ(loaded.getRecruit(1)->monsterType, saved.getRecruit(2)->monsterType);
    EXPECT_EQ(loaded.getRecruitCount(), 2);

    // A file without recruits read over a covenant that had two: the count follows the file.
    PlayerCovenantClient empty;
    PackedData emptyFile;
    empty.writeSaveData(emptyFile);
    emptyFile.rewind();
    ASSERT_EQ(saved.getRecruitCount(), 2);
    // Reads into a covenant that is already filled. The two old recruits must go, and the count
    // with them, instead of staying beside what the file holds.
    ASSERT_TRUE(saved.readSaveData(51, emptyFile));
    EXPECT_EQ(saved.getRecruit(0), nullptr);
    EXPECT_EQ(saved.getRecruitCount(), 0);

    PackedData cut;
    // Six bytes short, so nearly everything reads well before the end is missed. The covenant must
    // still take none of it.
    cut.writeBytes(file.getData(), file.getSize() - 6);
    cut.rewind();
    cut.setQuiet(true);
    PlayerCovenantClient untouched;
    EXPECT_FALSE(untouched.readSaveData(51, cut));
    EXPECT_FALSE(untouched.isLoadedFromFile());
    EXPECT_EQ(untouched.getRecruit(0), nullptr);
    EXPECT_TRUE(untouched.getOwnName().empty());
}

} // namespace

// Follows an offer all the way round without a network: the client queues the command line, the
// test parses it as the server would, the AI covenant answers through the recording link, and the
// recorded answer is run as a command on the client.
TEST_F(PlayerCovenantClientTest, AGoldOfferToAnAiCovenantBringsItsAnswerIntoTheResponseText)
{
    Player* player = joinWith({});
    ASSERT_NE(player, nullptr);
    PlayerCovenant* server = player->getPlayerCovenant();
    ASSERT_NE(server, nullptr);
    GameClient::registerServerCommands();
    GameClient::registerTradeCommands();
    ClientSystem::create();
    // A local object whose destructor removes the client system on every way out, including the
    // early return of a failed ASSERT.
    struct Connection {
        ~Connection() { ClientSystem::destroy(); }
    } connection;
    mirrorGame(player);
    PlayerCovenantClient& client = gGameClient->createPlayerCovenant();
    CovenantSection section;
    PackedData s = sectionOf(*server);
    ASSERT_TRUE(PlayerCovenantClient::decode(s, section));
    client.apply(section);

    // The trade menu's offer, as the client queues it and the server's command runs it.
    gGameClient->setTradePartner(ai->getOwnIndex());
    gGameClient->addTradeItem(kTradeSideOffering, kTradeTypeGold, 5000);
    // The newest line in the queue is the offer that adding the item produced.
    const String line = gClientSystem->getConnection().getQueue().back().text;
    // Joining and mirroring may have recorded commands already; only those sent in answer to the
    // offer should be counted.
    link.commands.clear();
    String name;
    Array<String> args;
    // Parsed as coming from a remote client, the source the server sees for a player's line.
    gCommandSystem->parseCommandLine(line, name, args, CommandSource::RemoteClient);
    ASSERT_EQ(name, "offer");
    Covenant* to = gGame->readPendingOffer(args);
    ASSERT_EQ(to, ai);
    to->receiveTradeOffer(server->getOwnIndex(), gGame->getPendingOffer());
    int answers = 0;
    for (const RecordingLink::Command& c : link.commands)
        if (c.text.rfind("dipRes ", 0) == 0) {
            // Run with the server as its source, since it stands for a line the client received.
            // Handled means that the command was found and accepted.
            EXPECT_EQ(gCommandSystem->executeChecked(c.text.c_str(), true, CommandSource::Server),
                      CommandOutcome::Handled);
            ++answers;
        }
    // Without this the test could pass on a response text that no answer had brought.
    ASSERT_GT(answers, 0);
    EXPECT_FALSE(gGameClient->getDiplomacyResponse().empty());
}
