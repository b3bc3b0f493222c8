// The score bonuses: how one is paid, the bonuses of damage dealt and taken,
// near death and close calls, the spree memory, the sprees of monster and
// chest kills, the kill records and the kill handler.
#include "tests/game/actors/PlayerFixture.h"

#include <cmath>

#include "engine/objects/Event.h"
#include "game/actors/Chest.h"
#include "game/defs/MonsterType.h"

namespace {

// Places a bare Sentient 20 units to the right of the position, with 30 health and the
// MarshHound's entry. It is a creature but not an Actor set up from a monster type, so the tests
// can use it where a kill or blow must count for creatures yet not for monsters.
Sentient* addVictim(const Position& at)
{
    auto* m = new Sentient();
    m->setDefinition(gDatabase->findEntry("MarshHound"));
    m->setMaxHealth(30);
    m->setHealth(30);
    m->setPosition(Position(at.level, Vector2(at.x + 20.0f, at.y)));
    gGame->addEntity(m);
    return m;
}

// Callers read the entry of the result straight away, so the name has to be a monster type of the
// sample data.
MonsterType* monster(const char* name) { return gGameDefinitions->findMonsterType(name); }

int score(const Player* p) { return p->getStat(kCharacterStatScore); }

} // namespace

TEST_F(PlayerTest, ABonusIsPaidInScoreWithItsTextAndSound)
{
    Player* p = join();
    link.sounds.clear();
    p->awardBonus("BonusMassacre", 1500, String());
    EXPECT_EQ(score(p), 1500);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatBonusScores), 1);
    // The amount is sent with its thousands separator inside the marked-up text, and only the
    // lookup in shown() turns the key into words: 1500 travels as 1,500 and reads "Massacre!
    // +1,500".
    const std::string text = "$$BonusMassacre~<1,500@@@@>~$$";
    EXPECT_EQ(lastCommand(p, "dmg"), "dmg " + std::to_string(p->getEntityNumber()) + " " + text);
    EXPECT_EQ(shown(text.c_str()), "Massacre! +1,500");
    ASSERT_EQ(link.sounds.size(), 1u);
    EXPECT_EQ(link.sounds[0].file, "Sounds/Items/uniqueSpawn.ogg");
    EXPECT_EQ(link.sounds[0].range, 100.0f);
    EXPECT_EQ(link.sounds[0].entity, p->getEntityNumber());
    // The specific spree names the monster after the points.
    p->awardBonus("BonusSpecificKillingSpree", 200, "$$MarshHounds$$");
    // Cutting at the first "$$" drops the "dmg" word and the entity number in front, which are not
    // part of the text to translate.
    EXPECT_EQ(shown(lastCommand(p, "dmg").substr(lastCommand(p, "dmg").find("$$")).c_str()),
              "Bane of the Marsh Hounds! +200");
    // Nothing for no points.
    for (int none : {0, -5})
        p->awardBonus("BonusMassacre", none, String());
    // 1500 and 200 make 1700. The calls with 0 and -5 change neither the score nor the count of
    // bonuses, so the count stays at 2.
    EXPECT_EQ(score(p), 1700);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatBonusScores), 2);
}

namespace {

// The sample with shared score.
class SharedScoreTest : public PlayerTest {
protected:
    // Overrides the single GameSystem value that decides on sharing, so a difference from the
    // plain sample in these tests can come only from that switch.
    std::string extraDatabase() const override { return "TestShared overrides GameSystem { ShouldShareScore 1 }\n"; }
};

} // namespace

TEST_F(SharedScoreTest, ABonusIsSharedWithTheOtherPlayersButCountsAsTheEarnersOwn)
{
    Player* p = join();
    Player* other = join("ClassHexer", "Mira");
    p->awardBonus("BonusMassacre", 300, String());
    EXPECT_EQ(score(p), 300);
    EXPECT_EQ(score(other), 300);
    // Sharing covers the points alone: both players hold 300, but the bonus count and the text
    // stay with the one who earned it.
    EXPECT_EQ(p->getFunStat(kCharacterFunStatBonusScores), 1);
    EXPECT_EQ(other->getFunStat(kCharacterFunStatBonusScores), 0);
    EXPECT_EQ(countCommands(other, "dmg"), 0);
}

TEST_F(PlayerTest, ABonusIsNotSharedUnlessTheGameSharesScore)
{
    Player* p = join();
    Player* other = join("ClassHexer", "Mira");
    p->awardBonus("BonusMassacre", 300, String());
    EXPECT_EQ(score(p), 300);
    EXPECT_EQ(score(other), 0);
}

TEST_F(PlayerTest, FirstBloodIsPaidOnceAndTheDamageRecords)
{
    const int firstBlood = gGameDefinitions->getBonusFirstBloodScore();
    // With a bonus of 0 the paid and unpaid cases would look the same, so the test stops here.
    ASSERT_GT(firstBlood, 0);
    // The damage is that of the first blow, and paid tells whether this blow earns the bonus. With
    // takenFirst the victim hurts the player before any blow is struck.
    struct Case {
        const char* what;
        bool takenFirst;
        int damage;
        bool paid;
    };
    const Case cases[] = {
        {"the first blow", false, 12, true},
        {"a blow of nothing", false, 0, false},
        {"after being hurt", true, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The claim to first blood belongs to the player, so each case joins a new one that has
        // neither dealt nor taken damage.
        Player* p = join();
        Sentient* victim = addVictim(p->getPosition());
        if (c.takenFirst)
            p->takeDamage(3, victim, false, false);
        const int before = score(p);
        p->onSuccessfulHit(c.damage, victim, true, false, false, false, false);
        EXPECT_EQ(score(p) - before, c.paid ? firstBlood : 0);
        // Once paid, never again; a blow of nothing leaves it to the next.
        p->onSuccessfulHit(30, victim, true, false, false, false, false);
        // Measured from before the first blow, so it covers both. In the first case 12 pays and 30
        // adds nothing; in the second 0 pays nothing and 30 pays; after being hurt neither pays.
        // The total is thus one bonus or none.
        EXPECT_EQ(score(p) - before, c.takenFirst ? 0 : firstBlood);
        // The record keeps the larger blow, so 30 replaces the 12 or 0 of the first one.
        EXPECT_EQ(p->getFunStat(kCharacterFunStatMaxDamageDealt), 30);
    }
    // Only creatures count.
    Player* p = join();
    // The last player has struck nothing yet, so a blow of 40 would show in both the score and the
    // record if a thing that is no creature counted.
    Entity* crate = addAt(0, p->getPosition().x + 20.0f, p->getPosition().y);
    p->onSuccessfulHit(40, crate, true, false, false, false, false);
    EXPECT_EQ(score(p), 0);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatMaxDamageDealt), 0);
}

TEST_F(PlayerTest, BigPainAboveItsThresholdAndTheDamageTaken)
{
    const int threshold = gGameDefinitions->getBonusBigPainDamage();
    const int bigPain = gGameDefinitions->getBonusBigPainScore();
    Player* p = join();
    // Health far above the sum of the blows keeps the player alive and away from the low health
    // marks, whose bonuses would blur the score.
    p->setMaxHealth(100000);
    p->setHealth(100000);
    Sentient* attacker = addVictim(p->getPosition());
    p->takeDamage(threshold, attacker, false, false);
    // The threshold itself is not enough; the bonus needs at least one point more, as the next
    // blow shows.
    EXPECT_EQ(score(p), 0);
    p->takeDamage(threshold + 1, attacker, false, false);
    EXPECT_EQ(score(p), bigPain);
    p->takeDamage(5, attacker, true, false);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatMaxDamageTaken), threshold + 1);
    // The sum of the three blows: threshold, threshold + 1 and 5 give 2 * threshold + 6. The last
    // one passes true as its third argument and is still counted, while the maximum stays with the
    // second blow.
    EXPECT_EQ(p->getFunStat(kCharacterFunStatTotalDamageTaken), 2 * threshold + 6);
}

TEST_F(PlayerTest, NearDeathAndCloseCallsNeedARecovery)
{
    // Sample: near death from 3 or less to above 30 (250), close call from 10
    // or less to above 40 (100).
    const int nearDeath = gGameDefinitions->getBonusNearDeathScore();
    const int closeCall = gGameDefinitions->getBonusCloseCallScore();
    struct Case {
        const char* what;
        // The health values are applied one after another, each followed by a check.
        std::vector<int> healths;
        int paid;
    };
    // Both marks are strict on the way up: 31 pays near death, but 40 does not pay the close call.
    // Going from 2 to 45 passes both marks and still pays only 250, not 350. The fourth case earns
    // both because the health falls to 8 again after the first payment. A health of 0 in between
    // forgets the low point, so the 50 after it pays nothing.
    const Case cases[] = {
        {"down to 2 and back to 31", {50, 2, 31}, nearDeath},
        {"down to 2 and back to 45: the close call tracks anew", {50, 2, 45}, nearDeath},
        {"down to 8 and back to 41", {50, 8, 41}, closeCall},
        {"down to 2, up to 31, down to 8, up to 41", {50, 2, 31, 8, 41}, nearDeath + closeCall},
        {"down to 10 and back to 40 only", {50, 10, 40}, 0},
        {"dying in between", {50, 2, 0, 50}, 0},
        {"never low", {50, 20, 50}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = join();
        for (int health : c.healths) {
            p->setHealth(health);
            // The check has to see every value, the low one too: it pays on a rise only if an
            // earlier call found the health low enough.
            p->checkHealthBonuses();
        }
        EXPECT_EQ(score(p), c.paid);
    }
}

TEST_F(PlayerTest, TheSpreeMemory)
{
    DatabaseEntry* wolf = gDatabase->findEntry("GreyWolf");
    DatabaseEntry* hound = gDatabase->findEntry("MarshHound");
    auto at = [](float seconds) {
        Time t;
        t.setSeconds(seconds);
        return t;
    };
    struct Kill {
        DatabaseEntry* kind;
        float when;
        // Whether this very kill fills the spree, which is the result expected from the call.
        bool completes;
    };
    struct Case {
        const char* what;
        bool sameKind;
        std::vector<Kill> kills;
        // Entries expected in each of the two lists after the last kill.
        size_t left;
    };
    // All cases use a window of 10 seconds and a count of 3. A kill at 10 still has the one at 0
    // beside it, while at 10.5 that one is dropped and two remain. Completing a spree empties the
    // memory, so the kills at 0, 1 and 2 do not help the one at 3. With one kind asked for, the
    // hound at 2 breaks the run of wolves and only the wolf at 3 is left. A null kind is not
    // remembered at all.
    const Case cases[] = {
        {"three within the window", false, {{wolf, 0, false}, {hound, 5, false}, {wolf, 10, true}}, 0},
        {"the window's edge still counts", false, {{wolf, 0, false}, {wolf, 4, false}, {wolf, 10, true}}, 0},
        {"strictly older ones go", false, {{wolf, 0, false}, {wolf, 5, false}, {wolf, 10.5f, false}}, 2},
        {"a new spree needs the full count again",
         false,
         {{wolf, 0, false}, {wolf, 1, false}, {wolf, 2, true}, {wolf, 3, false}, {wolf, 4, false}, {wolf, 5, true}},
         0},
        {"one kind: others ahead of it go", true, {{hound, 0, false}, {wolf, 1, false}, {wolf, 2, false}}, 2},
        {"one kind: another kind breaks it",
         true,
         {{wolf, 0, false}, {wolf, 1, false}, {hound, 2, false}, {wolf, 3, false}},
         1},
        {"no kind", false, {{nullptr, 0, false}, {nullptr, 1, false}, {nullptr, 2, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The memory lives in the caller's lists and trackSpree works on them in place, so each
        // case begins with empty ones.
        LinkedList<DatabaseEntry*> kinds;
        LinkedList<Time> times;
        for (const Kill& k : c.kills)
            EXPECT_EQ(Player::trackSpree(k.kind, at(k.when), 10.0f, 3, c.sameKind, kinds, times), k.completes)
                << k.when;
        EXPECT_EQ(kinds.size(), c.left);
        // Kinds and times run in parallel, one time for each kind, so both must shrink and grow
        // together.
        EXPECT_EQ(times.size(), c.left);
    }
}

TEST_F(PlayerTest, SpreesOfMonsterAndChestKills)
{
    // Sample: killing spree 6 in 12 s (120), courage below 25 health (150),
    // specific spree 5 in 20 s (200), massacre 10 in 8 s (400), objects 5 in 15 s (80).
    struct Case {
        const char* what;
        std::vector<const char*> kills;
        int health;
        int paid;
    };
    // The kinds alternate where the specific spree must stay out of the sum. At 20 health the
    // sixth kill pays 150 in place of 120, not on top of it. Of the ten kills the sixth pays 120
    // and the tenth 400; the four after the sixth are too few for a second killing spree.
    const Case cases[] = {
        {"six of any kind", {"GreyWolf", "MarshHound", "GreyWolf", "MarshHound", "GreyWolf", "MarshHound"}, 80, 120},
        {"six while nearly dead: courage instead",
         {"GreyWolf", "MarshHound", "GreyWolf", "MarshHound", "GreyWolf", "MarshHound"},
         20,
         150},
        {"five of one kind, the unique counting as its base",
         {"GreyWolf", "OldGreymaw", "GreyWolf", "GreyWolf", "GreyWolf"},
         80,
         200},
        {"ten at once",
         {"MarshHound", "GreyWolf", "MarshHound", "GreyWolf", "MarshHound", "GreyWolf", "MarshHound", "GreyWolf",
          "MarshHound", "GreyWolf"},
         80,
         120 + 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = join();
        p->setHealth(c.health);
        for (const char* kill : c.kills) {
            p->trackMonsterSprees(monster(kill));
            // A step between kills lets game time pass, yet even ten of them stay inside the 8
            // seconds of the massacre.
            steps(1);
        }
        EXPECT_EQ(score(p), c.paid);
    }
    Player* p = join();
    // Chests broken open by the player: their kind is their entry.
    for (int i = 0; i < 5; ++i) {
        auto* chest = new Chest();
        chest->setDefinition(gDatabase->findEntry("ChestPlain"));
        chest->setPosition(p->getPosition());
        game->addEntity(chest);
        // The kill is reported directly, without any damage to the chest, so no bonus for a blow
        // mixes into the score.
        p->onKill(chest);
    }
    EXPECT_EQ(score(p), gGameDefinitions->getBonusObjectKillingSpreeScore());
    EXPECT_EQ(lastCommand(p, "dmg").find("$$BonusObjectKillingSpree~<80@@@@>~$$") != std::string::npos, true);
}

TEST_F(PlayerTest, KillRecordsKeepTheStrongestAndTheWeakest)
{
    Player* p = join();
    const GameDefinitions& g = *gGameDefinitions;
    // The stored record names a monster by index; this turns it into a strength that can be
    // compared between kills.
    auto value = [&](int index, bool withLevel) { return g.getStatKillValue(p->getFunStats(), index, withLevel); };
    p->recordMonsterKill(monster("MarshHound"), 2, 0);
    const int first = value(kCharacterFunStatStrongestMonsterDefeated, false);
    EXPECT_GT(first, 0);
    p->recordMonsterKill(monster("MarshHound"), 1, 0);
    EXPECT_EQ(value(kCharacterFunStatStrongestMonsterDefeated, false), first);
    p->recordMonsterKill(monster("OldGreymaw"), 6, 1);
    EXPECT_GT(value(kCharacterFunStatStrongestMonsterDefeated, false), first);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterDefeated), monster("OldGreymaw")->entry->getIndex());
    EXPECT_GT(value(kCharacterFunStatToughestBattleWon, true), 0);

    // The first killer is the strongest and the weakest; a weaker one only the weakest.
    p->recordMonsterKiller(monster("GreyWolf"), 4, 0);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterKilledBy), monster("GreyWolf")->entry->getIndex());
    EXPECT_EQ(p->getFunStat(kCharacterFunStatWeakestMonsterKilledBy), monster("GreyWolf")->entry->getIndex());
    p->recordMonsterKiller(monster("WolfCub"), 1, 0);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterKilledBy), monster("GreyWolf")->entry->getIndex());
    EXPECT_EQ(p->getFunStat(kCharacterFunStatWeakestMonsterKilledBy), monster("WolfCub")->entry->getIndex());
    // A kill without a monster type has nothing to record; the call must simply return.
    p->recordMonsterKill(nullptr, 5, 0);
}

TEST_F(PlayerTest, MonsterKillsFeedTheRecordsAndTheSprees)
{
    Player* p = join();
    const Position at = p->getPosition();
    // Sample: a specific spree is 5 of a kind (200), a killing spree 6 of any (120).
    for (int i = 0; i < 6; ++i)
        p->onKill(spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 40.0f, at.y)), 3));
    // The fifth wolf completes the specific spree and the sixth the killing spree, each with its
    // own memory, so one kill can count towards both. First blood is absent because no blow was
    // reported.
    EXPECT_EQ(score(p), 200 + 120);
    EXPECT_EQ(countCommands(p, "kill"), 6);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterDefeated), monster("GreyWolf")->entry->getIndex());
    EXPECT_EQ(p->getFunStat(kCharacterFunStatToughestBattleWon), monster("GreyWolf")->entry->getIndex());
    EXPECT_GT(gGameDefinitions->getStatKillValue(p->getFunStats(), kCharacterFunStatToughestBattleWon, true), 0);
    // A stronger kill takes the records over.
    p->onKill(spawnMonster("MarshHound", Position(at.level, Vector2(at.x + 40.0f, at.y)), 9));
    EXPECT_EQ(p->getFunStat(kCharacterFunStatStrongestMonsterDefeated), monster("MarshHound")->entry->getIndex());
}

TEST_F(PlayerTest, OverkillMeasuresAgainstTheMonstersMaximumHealth)
{
    Player* p = join();
    const Position at = p->getPosition();
    Actor* wolf = spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 40.0f, at.y)), 3);
    const GameDefinitions& g = *gGameDefinitions;
    ASSERT_GT(g.getBonusOverkillScore(), 0);
    // The bar is the maximum health times the multiplier, rounded up, and a blow must exceed it.
    // If the product were 100.5, the bar would be 101: a blow of 101 pays nothing and 102 pays.
    const int threshold = static_cast<int>(
        std::ceil(static_cast<double>(wolf->getMaxHealth()) * static_cast<double>(g.getBonusOverkillDamageMult())));
    // First blood is paid with the first blow; the cases come after it.
    p->onSuccessfulHit(1, wolf, true, false, false, false, false);
    Sentient* plain = addVictim(at);
    struct Case {
        const char* what;
        Sentient* victim;
        int health;
        int damage;
        bool paid;
    };
    // The third case leaves the wolf 1 health, so nearly the whole blow is excess, and still
    // nothing is paid: the current health does not lower the bar. The last one shows that even a
    // huge blow needs a monster as its victim.
    const Case cases[] = {
        {"exactly the threshold", wolf, wolf->getMaxHealth(), threshold, false},
        {"above it", wolf, wolf->getMaxHealth(), threshold + 1, true},
        {"above what is left, not the threshold", wolf, 1, threshold, false},
        {"no monster", plain, 30, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.victim->setHealth(c.health);
        // The score already holds first blood and the earlier cases, so only the difference
        // counts.
        const int before = score(p);
        p->onSuccessfulHit(c.damage, c.victim, true, false, false, false, false);
        EXPECT_EQ(score(p) - before, c.paid ? g.getBonusOverkillScore() : 0);
    }
}

TEST_F(PlayerTest, TheKillHandlerNamesTheVictimsDefinition)
{
    Player* p = join();
    Sentient* victim = addVictim(p->getPosition());
    // A creature's kill goes to its party's leader; here the player itself.
    p->onKill(victim);
    // The command carries the index of the victim's definition, not its entity number.
    EXPECT_EQ(lastCommand(p, "kill"), "kill " + std::to_string(victim->getDefinitionIndex()));
    // An event that names nothing.
    Event* event = gEventSystem->createEvent(Sentient::getEventType(Sentient::kEventSuccessfulKill));
    // The event is built by hand with an empty target, and the handler must drop it: the count of
    // kill commands stays at the 1 from before.
    event->writeTarget(nullptr);
    p->handleEvent(event, true);
    EXPECT_EQ(countCommands(p, "kill"), 1);
}
