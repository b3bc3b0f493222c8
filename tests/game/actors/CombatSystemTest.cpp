// Blows and damage: the hit and defence rolls with what the clients hear and
// read, special blows, armour and resistance, the split into damage over time,
// damage that comes to nothing, hamstrings, and what a kill brings.
#include <cmath>

#include "engine/core/Markup.h"
#include "engine/core/RandomSystem.h"
#include "game/actors/Covenant.h"
#include "game/actors/GameSystem.h"
#include "tests/game/actors/CombatFixture.h"

namespace {

// Sends blows and damage through the combat system of a running game and checks what comes back:
// the amount returned, health, status effects, combat records, events, and the texts and sounds
// that reach a witness. A typical test adds two duelists, forces the stats that matter, fixes the
// blow and calls the resolver directly. Duelists start under an effect that keeps special blows
// away, so a test that wants one ends it first. The link gathers commands and sounds as they come,
// so tests clear it before the blow they measure.
class CombatSystemTest : public CombatTest {};

// A covenant with a lifestone and nobody in it.
class StoneCovenant : public Covenant {
public:
    // Null stands for a covenant without a leader. The damage test needs only its index and its
    // lifestone.
    Sentient* getHero() const override { return nullptr; }
};

// The sample's rules with a poison that does all its harm over time.
class CombatRulesTest : public CombatTest {
protected:
    // Both rules tests share this text. The poison split sends nothing at once and the whole
    // amount over time. The score effect adds half to a kill's score, so a victim worth 20 brings
    // 20 x (1 + 0.5) = 30.
    std::string extraCombatDatabase() const override
    {
        return "TestRules overrides GameSystem { DirectDamagePercentPoison 0 DamageOverTimePercentPoison 1"
               " PlayerGetsCreditForAllKills 1 ShouldShareScore 1 }\n"
               "TestScoreKill { Base TestEffect DynamicStatMultScoreKillMult 0.5 }\n";
    }
};

} // namespace

// Runs without a fixture, because it needs a database that lacks the combat entry. It therefore
// creates and destroys both the database and the combat system itself.
TEST(CombatSystemEntry, AMissingEntryIsReportedAndRecordsEndInTheNextStep)
{
    // The database must exist before the combat system, which looks for its entry while it is
    // being created. The text holds a valid value under another entry's name, so the 4 must not be
    // picked up.
    Database::create();
    gDatabase->beginSubDatabase("combat.gdb", 0, -1);
    const std::string text = "Other { CombatEventTime 4 }\n";
    gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    {
        // The inner scope limits the capture to the reports made during creation.
        ReportCapture capture;
        CombatSystem::create();
        EXPECT_EQ(capture.errors(), (std::vector<String>{"CombatSystem database entry no found!\n"}));
    }
    // Without an entry the time is zero, both in the system and in the static value the creatures
    // use for their records.
    EXPECT_EQ(gCombatSystem->getCombatEventTime(), 0.0f);
    EXPECT_EQ(Sentient::getCombatEventTime(), 0.0f);
    CombatSystem::destroy();
    EXPECT_EQ(gCombatSystem, nullptr);
    Database::destroy();
}

TEST_F(CombatSystemTest, TheSampleEntryTimesTheCombatRecords)
{
    EXPECT_FLOAT_EQ(combat().getCombatEventTime(), 1.5f);
    EXPECT_FLOAT_EQ(Sentient::getCombatEventTime(), 1.5f);
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    combat().resolveMeleeHit(a, b, nullptr, true, 1.0f);
    // A record is found by its state and the other fighter's entity number: the defender keeps the
    // hit, the attacker the matching enemy state. This check is an assertion because the next line
    // dereferences the result.
    ASSERT_NE(b->findCombatEvent(kEntityStateHit, a->getEntityNumber()), nullptr);
    // No step has run since the blow, so the whole 1.5 seconds remain.
    EXPECT_FLOAT_EQ(b->findCombatEvent(kEntityStateHit, a->getEntityNumber())->remaining, 1.5f);
    EXPECT_NE(a->findCombatEvent(kEntityStateEnemyHit, b->getEntityNumber()), nullptr);
}

// The two cases with attack fit 0.75 x attack / defence: 0.75 x 100 / 150 = 0.5 and 0.75 x 100 /
// 300 = 0.25. Without attack no blow lands, even against a defence of zero.
TEST_F(CombatSystemTest, TheHitChanceFollowsAttackAgainstDefence)
{
    struct Case {
        int attack;
        int defense;
        double chance;
    };
    // The rolls are random, so the count must be large enough for the tolerance. At a chance of
    // 0.5 the standard deviation over 4000 blows is about 0.008, and the allowed 0.03 is nearly
    // four times that. Fewer blows would make the test fail now and then.
    constexpr int kBlows = 4000;
    showCombatEffects(false);
    for (const Case c : {Case{0, 0, 0.0}, Case{0, 150, 0.0}, Case{100, 150, 0.5}, Case{100, 300, 0.25}}) {
        Duelist* a = addDuelist(100, 100);
        Duelist* b = addDuelist(110, 100);
        a->force(kCharacterStatAttack, c.attack);
        b->force(kCharacterStatDefense, c.defense);
        // Equal bounds make a landed blow worth a positive amount, so a result above zero counts
        // as a hit.
        a->setBlow(5, 5);
        int hits = 0;
        for (int i = 0; i < kBlows; ++i)
            hits += combat().resolveMeleeHit(a, b, nullptr, true, 1.0f) > 0 ? 1 : 0;
        EXPECT_NEAR(hits / double(kBlows), c.chance, 0.03) << c.attack << " against " << c.defense;
        // The pair is removed so that the next case's fighters stand alone on the same spots.
        game->deleteEntity(a, true);
        game->deleteEntity(b, true);
    }
}

TEST_F(CombatSystemTest, EachDefenceShowsItsNameAndSound)
{
    struct Case {
        CharacterStat avoid; // the one avoidance stat that covers every roll
        int result;
        const char* text; // null: no text
        const char* sound;
    };
    // The result number also picks the combat record checked below. Zero is a plain miss, which
    // has a sound but neither text nor avoidance record. The row for dodge expects the token marks
    // with nothing between them.
    const Case cases[] = {
        {kCharacterStatBlock, 1, "$$Block$$", "Sounds/Combat/block.snd"},
        {kCharacterStatParry, 2, "$$Parry$$", "Sounds/Combat/parry.snd"},
        {kCharacterStatDeflection, 3, "$$Deflection$$", "Sounds/Combat/parry.snd"},
        {kCharacterStatEvade, 4, "$$Dodge$$", "Sounds/Combat/miss.snd"},
        {kCharacterStatDodge, 5, "$$$$", "Sounds/Combat/miss.snd"},
        {kCharacterStatNone, 0, nullptr, "Sounds/Combat/miss.snd"},
    };
    for (const Case& c : cases) {
        Duelist* a = addDuelist(100, 100);
        Duelist* b = addDuelist(110, 100);
        Player* witness = addWitness(120, 100);
        // With no attack against some defence the blow cannot land, so the forced avoidance stat
        // alone decides how it fails.
        a->force(kCharacterStatAttack, 0);
        b->force(kCharacterStatDefense, 100);
        if (c.avoid != kCharacterStatNone)
            b->force(c.avoid, 100);
        link.commands.clear();
        link.sounds.clear();
        EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 0);
        const std::vector<std::string> texts = textsTo(witness, "dmg");
        if (c.text)
            EXPECT_EQ(texts, (std::vector<std::string>{dmg(b, c.text)})) << c.result;
        else
            EXPECT_TRUE(texts.empty()) << texts.front();
        EXPECT_EQ(soundsAt(b), (std::vector<std::string>{c.sound})) << c.result;
        if (c.result != 0) {
            // This relies on the entity states for block, parry, deflection, evade and dodge
            // standing one after another in that order, for the defender and for the attacker
            // alike. Result 3 gives the block state plus 2, the deflection. Reordering either run
            // of states breaks the lookup.
            const auto own = static_cast<EntityState>(kEntityStateBlock + c.result - 1);
            const auto enemy = static_cast<EntityState>(kEntityStateEnemyBlock + c.result - 1);
            EXPECT_NE(b->findCombatEvent(own, a->getEntityNumber()), nullptr) << c.result;
            EXPECT_NE(a->findCombatEvent(enemy, b->getEntityNumber()), nullptr) << c.result;
        }
        // However the blow was avoided, the defender gets one missed event and no hit event.
        EXPECT_EQ(b->countEvents("WhenMissed"), 1) << c.result;
        EXPECT_EQ(b->countEvents("WhenHit"), 0) << c.result;
        for (Entity* e : {static_cast<Entity*>(a), static_cast<Entity*>(b), static_cast<Entity*>(witness)})
            game->deleteEntity(e, true);
    }
}

TEST_F(CombatSystemTest, ACrushingCriticalDealsTwiceTheMaximum)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    Player* witness = addWitness(120, 100);
    // The protecting effect has to go before the two certain effects can show, and a step runs
    // before the blow so that the changes are in place.
    a->endStatusEffect(entry("NoSpecialBlows"));
    a->addStatusEffect("CertainCritical", a, 1);
    a->addStatusEffect("CertainCrush", a, 1);
    steps(1);
    a->setBlow(3, 7);
    link.sounds.clear();
    const int before = b->getHealth();
    // Twice the upper bound, 2 x 7 = 14, whatever the roll between 3 and 7 would have been. The
    // fixed result lets the test compare exactly.
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 14);
    EXPECT_EQ(b->getHealth(), before - 14);
    EXPECT_EQ(textsTo(witness, "dmg"),
              (std::vector<std::string>{dmg(b, Translation::makeToken("CritHitPrint", "%d", 14))}));
    EXPECT_EQ(soundsAt(b), (std::vector<std::string>{"Sounds/Combat/deadlyHit.snd"}));
    // Its effect model stands where the blow fell.
    bool shown = false;
    // The model is an entity of its own with no handle returned, so the test searches every slot,
    // skips the empty ones and compares positions.
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (Entity* e = game->getEntity(i); e && e->getModelName() == "Models/Effects/deadlyHit.mdl")
            shown = e->getPosition().getDistanceTo(b->getPosition()) < 0.01f;
    EXPECT_TRUE(shown);
    EXPECT_NE(b->findCombatEvent(kEntityStateCriticalHit, a->getEntityNumber()), nullptr);
    EXPECT_NE(a->findCombatEvent(kEntityStateEnemyCriticalHit, b->getEntityNumber()), nullptr);
}

// Each row runs twenty times because absorption is random. Ten points absorb from 1 to 10, so a
// blow of 20 deals 10 to 19. Piercing of 11 exceeds the armour of 10 and leaves the full 20.
// Lightning passes the armour and deals 20 x 0.9 = 18 at once. The factor between covenants halves
// 20 to 10, unless the defender is the lifestone.
TEST_F(CombatSystemTest, ArmourTakesPhysicalMeleeOnlyAndResistanceEveryType)
{
    struct Case {
        const char* what;
        DamageType type;
        bool melee;
        int armor;
        int piercing;
        int resistance;
        int least; // the range the damage dealt falls in
        int most;
        bool covenants = false; // both in covenants: the players' factor
        bool lifestone = false; // the defender is its covenant's lifestone
    };
    // Absorption draws between a tenth of what the stat holds and all of it.
    showCombatEffects(false);
    const Case cases[] = {
        {"plain", kDamageTypePhysical, true, 0, 0, 0, 20, 20},
        {"armour", kDamageTypePhysical, true, 10, 0, 0, 10, 19},
        {"pierced armour", kDamageTypePhysical, true, 10, 11, 0, 20, 20},
        {"armour against a skill", kDamageTypePhysical, false, 10, 0, 0, 20, 20},
        {"resistance", kDamageTypePhysical, true, 0, 0, 10, 10, 19},
        {"resistance against a skill", kDamageTypePhysical, false, 0, 0, 10, 10, 19},
        {"armour against lightning", kDamageTypeLightning, true, 50, 0, 0, 18, 18},
        {"between covenants", kDamageTypePhysical, true, 0, 0, 0, 10, 10, true},
        {"a covenant's lifestone", kDamageTypePhysical, true, 0, 0, 0, 20, 20, true, true},
        {"a lifestone against a skill", kDamageTypePhysical, false, 0, 0, 0, 20, 20, true, true},
    };
    StoneCovenant* owner = new StoneCovenant();
    game->addCovenant(owner);
    for (const Case& c : cases)
        for (int i = 0; i < 20; ++i) {
            Duelist* a = addDuelist(100, 100);
            Duelist* b = addDuelist(110, 100);
            a->force(kCharacterStatArmorPiercing, c.piercing);
            b->force(kCharacterStatArmor, c.armor);
            // The resistance goes to the stat that belongs to the row's damage type. A row with
            // zero forces that too, so nothing the creature has by itself lowers the result.
            b->force(damageTypeToStat(c.type), c.resistance);
            a->setBlow(20, 20, c.type);
            if (c.covenants) {
                // The attacker only needs an index that differs from the defender's, so the next
                // number serves without a second covenant.
                a->setCovenantIndex(owner->getOwnIndex() + 1);
                b->setCovenantIndex(owner->getOwnIndex());
            }
            owner->setLifestone(c.lifestone ? b : nullptr);
            // Melee rows take their damage from the attacker's blow and skill rows from this list,
            // so both carry the same amount and type.
            DamageList list(20, 20, c.type);
            const int dealt = c.melee ? combat().resolveMeleeHit(a, b, nullptr, true, 1.0f)
                                      : combat().resolveDamage(a, b, list, false, false);
            // Lightning deals 0.9 at once; the tenth over time rounds to 2.
            EXPECT_GE(dealt, c.least) << c.what;
            EXPECT_LE(dealt, c.most) << c.what;
            game->deleteEntity(a, true);
            game->deleteEntity(b, true);
        }
}

TEST_F(CombatRulesTest, DamageOnlyOverTimeComesAsTheBasicEffectOfItsType)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    Player* witness = addWitness(120, 100);
    a->setBlow(12, 12, kDamageTypePoison);
    const int before = b->getHealth();
    // The direct part is zero, so the call returns 0 and the text shows 0, though the blow landed
    // and leaves its poison behind.
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 0);
    EXPECT_EQ(b->getHealth(), before);
    EXPECT_EQ(textsTo(witness, "dmg"), (std::vector<std::string>{dmg(b, "0")}));
    const std::vector<StatusEffect*> poison = effectsOf(b, "StatusEffectBasicPoison");
    ASSERT_EQ(poison.size(), 1u);
    // The effect's level carries the whole amount still to be dealt, here 12.
    EXPECT_EQ(poison[0]->level, 12);
    EXPECT_EQ(poison[0]->getInflicter(), a);
    // Twelve over four ticks of two seconds, all of it in the end.
    steps(9 * 20 + 1);
    // At 20 steps a second the four ticks need 8 seconds, or 160 steps. The 181 steps run leave a
    // second to spare. Each tick takes 12 / 4 = 3.
    EXPECT_EQ(b->getHealth(), before - 12);
    EXPECT_TRUE(effectsOf(b, "StatusEffectBasicPoison").empty());
}

TEST_F(CombatSystemTest, ABlowThatComesToNothingShowsZeroAndDoesNothingElse)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    Player* witness = addWitness(120, 100);
    // Absorption takes at least a tenth of the stat, here 100, so a blow of 5 is swallowed on
    // every draw.
    b->force(kCharacterStatArmor, 1000);
    a->setBlow(5, 5);
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 0);
    EXPECT_EQ(textsTo(witness, "dmg"), (std::vector<std::string>{dmg(b, "0")}));
    EXPECT_EQ(b->countEvents("WhenHit"), 0);

    // A stunning deep wound that armour swallows wounds and stuns nobody.
    a->endStatusEffect(entry("NoSpecialBlows"));
    a->addStatusEffect("CertainDeepWound", a, 1);
    a->addStatusEffect("CertainStun", a, 1);
    steps(1);
    // The armour is still in place here. The side effects depend on damage getting through, not
    // only on the attacker's chances being certain.
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 0);
    EXPECT_EQ(b->countEvents("WhenHit"), 0);
    EXPECT_TRUE(effectsOf(b, "StatusEffectDeepWound").empty());
    EXPECT_TRUE(effectsOf(b, "StatusEffectStunningBlow").empty());

    // The same blow landing wounds and stuns; damage from other sources below 1 shows nothing.
    b->force(kCharacterStatArmor, 0);
    link.commands.clear();
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 5);
    EXPECT_EQ(textsTo(witness, "dmg"),
              (std::vector<std::string>{dmg(b, Translation::makeToken("StunHitPrint", "%d", 5))}));
    EXPECT_EQ(b->countEvents("WhenHit"), 1);
    ASSERT_EQ(effectsOf(b, "StatusEffectDeepWound").size(), 1u);
    // The wound's level is the damage that landed.
    EXPECT_EQ(effectsOf(b, "StatusEffectDeepWound")[0]->level, 5);
    EXPECT_EQ(effectsOf(b, "StatusEffectStunningBlow").size(), 1u);
    EXPECT_FALSE(b->isAttackAllowed());
    link.commands.clear();
    // An amount of zero given directly sends no text, unlike the swallowed blow above, which shows
    // a 0.
    EXPECT_EQ(combat().damageTarget(a, b, 0, kDamageTypeMagic, false, false), 0);
    EXPECT_TRUE(textsTo(witness, "dmg").empty());
}

TEST_F(CombatSystemTest, AHealingBlowHealsAndNullOrDeadParticipantsDoNothing)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100);
    // Health is lowered first so that the healing has room and is not cut off at the maximum: 50
    // missing less 8 healed leaves 42.
    b->setHealth(b->getMaxHealth() - 50);
    a->setBlow(-8, -8);
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), -8);
    EXPECT_EQ(b->getHealth(), b->getMaxHealth() - 42);
    DamageList list(5, 5, kDamageTypePhysical);
    EXPECT_EQ(combat().resolveMeleeHit(nullptr, b, nullptr, true, 1.0f), 0);
    EXPECT_EQ(combat().resolveMeleeHit(a, nullptr, nullptr, true, 1.0f), 0);
    EXPECT_EQ(combat().resolveDamage(nullptr, b, list, false, false), 0);
    EXPECT_EQ(combat().resolveSkillDamage(nullptr, b, nullptr, false, 1.0f), 0);
    // The blow still heals, so the zero returned shows that the dead are not healed either.
    b->setHealth(0);
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 0);
    // Out of reach without ignoring the range.
    Duelist* far = addDuelist(400, 100);
    EXPECT_EQ(combat().resolveMeleeHit(a, far, nullptr, false, 1.0f), 0);
    EXPECT_EQ(far->getHealth(), far->getMaxHealth());
}

// The parts add up to 4,000,000,000, past the largest int of 2,147,483,647. Wrapped to 32 bits
// that would be -294,967,296, and negative damage heals. The sum has to be capped before it
// becomes an int.
TEST_F(CombatSystemTest, HugeSumsStopAtTheLargestNumber)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* b = addDuelist(110, 100, 1000);
    // Two parts that together pass the largest int: a wrapped sum would heal.
    a->blow = {DamageComponent{2e9f, 2e9f, kDamageTypePhysical}, DamageComponent{2e9f, 2e9f, kDamageTypeMagic}};
    // Without this, resistance could take a share of the magic part and change the sum.
    b->force(kCharacterStatResistanceMagic, 0);
    b->score = INT32_MAX;
    // Only 5 points are left below the limit, so adding the victim's score must stop there instead
    // of turning negative.
    a->getStats()->set(kCharacterStatScore, INT32_MAX - 5);
    EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), INT32_MAX);
    EXPECT_TRUE(b->isDead());
    EXPECT_EQ(a->getStat(kCharacterStatScore), INT32_MAX);
}

// The offsets start in the north and go clockwise, with y growing northwards. Directions 3, 4 and
// 5 are south-east, south and south-west, the three behind a defender who faces north. The damage
// is 4 from every side; only the effect depends on the direction.
TEST_F(CombatSystemTest, AHamstringTakesABlowFromBehind)
{
    // The defender faces north (0); the attacker stands in each direction.
    const Vector2 offsets[8] = {{0, 20}, {20, 20}, {20, 0}, {20, -20}, {0, -20}, {-20, -20}, {-20, 0}, {-20, 20}};
    for (int direction = 0; direction < 8; ++direction) {
        Duelist* b = addDuelist(200, 200);
        b->setDirection(0);
        Duelist* a = addDuelist(200 + offsets[direction].x, 200 + offsets[direction].y);
        // A chance of one takes the luck out, leaving the direction to decide.
        a->hamstring = 1.0f;
        a->setBlow(4, 4);
        EXPECT_EQ(combat().resolveMeleeHit(a, b, nullptr, true, 1.0f), 4);
        const bool behind = direction >= 3 && direction <= 5;
        EXPECT_EQ(effectsOf(b, "StatusEffectHamstring").size(), behind ? 1u : 0u) << direction;
        game->deleteEntity(a, true);
        game->deleteEntity(b, true);
    }
}

// The leader strikes alone, yet both members gain. Experience is 75 each, 150 together, while the
// score of 20 goes to each in full and is not divided. The killing event also reaches both.
TEST_F(CombatSystemTest, AKillGivesTheWholePartyExperienceAndScore)
{
    Duelist* leader = addDuelist(100, 100);
    Duelist* follower = addDuelist(120, 100);
    leader->addFollower(follower, 4);
    auto* player = new Player();
    makeCreature<Player>("ClassWarden", 1, player);
    // The player stands close by but is not in the party. It reads the texts and, at the end,
    // shows that being near brings no score under the sample rules.
    addAt(0, 130, 100, player);
    Duelist* victim = addDuelist(110, 100, 5);
    victim->score = 20;
    leader->setBlow(50, 50);
    link.commands.clear();
    EXPECT_EQ(combat().resolveMeleeHit(leader, victim, nullptr, true, 1.0f), 50);
    EXPECT_TRUE(victim->isDead());
    // An equal level gives 100 for a whole share: 75 each.
    EXPECT_EQ(leader->getStat(kCharacterStatXp), 75);
    EXPECT_EQ(follower->getStat(kCharacterStatXp), 75);
    EXPECT_EQ(leader->getStat(kCharacterStatScore), 20);
    EXPECT_EQ(follower->getStat(kCharacterStatScore), 20);
    const String font = makeMarkupCode('f', 6);
    const std::vector<std::string> texts = textsTo(player, "dmg");
    for (const Duelist* m : {leader, follower})
        EXPECT_NE(std::find(texts.begin(), texts.end(), dmg(m, font + "+75$$xp$$")), texts.end());
    // The score texts go to the members' own clients, which creatures have not.
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("ScorePrint"), std::string::npos) << t;
    EXPECT_EQ(leader->countEvents("SuccessfulKill"), 1);
    EXPECT_EQ(follower->countEvents("SuccessfulKill"), 1);
    EXPECT_EQ(victim->countEvents("WhenKilled"), 1);
    // Player characters get no kill of others here.
    EXPECT_EQ(player->getStat(kCharacterStatScore), 0);
}

TEST_F(CombatRulesTest, APlayerGetsCreditForOthersKillsAndSharesScore)
{
    // Writes down each event's name before passing the event on, so the test can count how often a
    // kill was announced to each player.
    class Scorer : public Player {
    public:
        void processEvent(Event* event, bool release) override
        {
            events.push_back(event->getName().c_str());
            Sentient::processEvent(event, release);
        }
        std::vector<std::string> events;
    };
    auto* killer = new Scorer();
    makeCreature<Player>("ClassWarden", 1, killer);
    addAt(0, 100, 100, killer);
    auto* other = new Scorer();
    makeCreature<Player>("ClassWarden", 1, other);
    addAt(0, 140, 100, other);
    // This effect from the extra rules raises the victim's 20 points to 30.
    killer->addStatusEffect("TestScoreKill", killer, 1);
    Duelist* victim = addDuelist(110, 100, 5);
    victim->score = 20;
    link.commands.clear();
    DamageList list(50, 50, kDamageTypePhysical);
    combat().resolveDamage(killer, victim, list, false, false);
    ASSERT_TRUE(victim->isDead());
    // 20 x 1.5 and the killer's first blood, for the killer and again for the
    // other player through the share.
    const int firstBlood = gGameDefinitions->getBonusFirstBloodScore();
    // If the bonus were zero, the sums below could not show whether it was given and shared.
    ASSERT_GT(firstBlood, 0);
    EXPECT_EQ(killer->getStat(kCharacterStatScore), 30 + firstBlood);
    EXPECT_EQ(other->getStat(kCharacterStatScore), 30 + firstBlood);
    // The share is no bonus of the other's own.
    EXPECT_EQ(other->getFunStat(kCharacterFunStatBonusScores), 0);
    // Credit for others' kills and the shared score both reach the other player, but each player
    // must hear of the kill just once.
    EXPECT_EQ(std::count(killer->events.begin(), killer->events.end(), "SuccessfulKill"), 1);
    EXPECT_EQ(std::count(other->events.begin(), other->events.end(), "SuccessfulKill"), 1);
    const String font = makeMarkupCode('f', 6);
    const std::vector<std::string> own = textsTo(killer, "dmg");
    // The text names the 30 points without the first blood bonus. It goes to the killer's client
    // alone, as the check on the other's texts confirms.
    EXPECT_NE(std::find(own.begin(), own.end(), dmg(killer, font + "+30$$ScorePrint$$")), own.end());
    const std::vector<std::string> others = textsTo(other, "dmg");
    EXPECT_EQ(std::find(others.begin(), others.end(), dmg(killer, font + "+30$$ScorePrint$$")), others.end());
}

TEST_F(CombatSystemTest, PlayersCountTheirKillsAndDeaths)
{
    class Uncounted : public Duelist {
    public:
        bool countAsKill() const override { return false; }
    };
    auto* killer = new Player();
    makeCreature<Player>("ClassWarden", 1, killer);
    addAt(0, 100, 100, killer);
    auto* victim = new Player();
    makeCreature<Player>("ClassWarden", 1, victim);
    addAt(0, 110, 100, victim);
    combat().damageTarget(killer, victim, 1000000, kDamageTypeMagic, false, false);
    ASSERT_TRUE(victim->isDead());
    EXPECT_EQ(killer->getFunStat(kCharacterFunStatKills), 1);
    EXPECT_EQ(killer->getFunStat(kCharacterFunStatDeaths), 0);
    EXPECT_EQ(victim->getFunStat(kCharacterFunStatDeaths), 1);
    EXPECT_EQ(victim->getFunStat(kCharacterFunStatKills), 0);

    // A monster counts; one that does not count as a kill and a kill with a
    // flag change nothing.
    Duelist* monster = addDuelist(120, 100);
    auto* uncounted = addCreature<Uncounted>("ClassMonsterGeneric", 130, 100, 1, new Uncounted());
    // These broadcasts report kills without dealing damage, so the victim, already dead, can be
    // named again. The killer goes from 1 to 2 through the monster alone. The victim's deaths go
    // from 1 to 2 through the last call, where a monster is the killer; the flagged call adds to
    // neither count.
    gGameEventData->broadcastKill(killer, monster, 0);
    gGameEventData->broadcastKill(killer, uncounted, 0);
    gGameEventData->broadcastKill(killer, victim, 1);
    gGameEventData->broadcastKill(monster, victim, 0);
    EXPECT_EQ(killer->getFunStat(kCharacterFunStatKills), 2);
    EXPECT_EQ(victim->getFunStat(kCharacterFunStatDeaths), 2);
}

// The near duelist and the ally both stand 30 away, inside the radius of 60, and the far one 300
// away. The call returns the sum over everyone hit: 7 for one target, then 14 once the last
// argument lets the ally be hit too. The first call leaves the attacker at the centre unhurt.
TEST_F(CombatSystemTest, AreaDamageReachesWhomTheAttackerMayAttack)
{
    Duelist* a = addDuelist(100, 100);
    Duelist* near = addDuelist(130, 100);
    Duelist* ally = addDuelist(100, 130);
    Duelist* far = addDuelist(400, 100);
    a->addFollower(ally, 4);
    EXPECT_EQ(combat().damageAreaAmount(a, a->getPosition(), 60.0f, 7, kDamageTypePhysical, false), 7);
    EXPECT_EQ(near->getHealth(), near->getMaxHealth() - 7);
    EXPECT_EQ(ally->getHealth(), ally->getMaxHealth());
    EXPECT_EQ(far->getHealth(), far->getMaxHealth());
    EXPECT_EQ(a->getHealth(), a->getMaxHealth());
    EXPECT_EQ(combat().damageAreaAmount(a, a->getPosition(), 60.0f, 7, kDamageTypePhysical, true), 14);
    EXPECT_EQ(ally->getHealth(), ally->getMaxHealth() - 7);
}

// Uses the plain game fixture, since the point is that creating and destroying the game does the
// same to the combat system, with no call to it here.
TEST_F(GameTest, TheCombatSystemComesAndGoesWithTheGame)
{
    ASSERT_NE(gCombatSystem, nullptr);
    Game::destroy();
    EXPECT_EQ(gCombatSystem, nullptr);
    EXPECT_EQ(Sentient::getCombatEventTime(), 0.0f);
    // The capture starts before the game is created again, so an error reported during creation is
    // caught.
    ReportCapture capture;
    Game::create();
    gClassInfoRegistry->setupAll();
    // The fixture's pointer still refers to the destroyed game and must be set to the new one
    // before anything uses it.
    game = gGame;
    EXPECT_TRUE(capture.errors().empty()) << capture.joined();
    EXPECT_NE(gCombatSystem, nullptr);
}
