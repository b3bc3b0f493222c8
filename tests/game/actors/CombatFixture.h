// Fights on the sample content: creatures whose enemy, stats and blows a test
// may fix, status effects of the test's own that make blows certain or
// impossible, and a player standing near to receive what the clients are told.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/loc/Translation.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/DamageList.h"
#include "tests/game/actors/CreatureFixture.h"

// A creature of a sample class whose enemy, final stats and blow the test may set.
class Duelist : public Sentient {
public:
    Entity* getEnemy() const override { return enemy; }
    void updateStatSpecific(CharacterStat stat, int& value, StatCalcPhase phase) override
    {
        const auto it = forced.find(stat);
        if (phase == kStatCalcPhaseFinal && it != forced.end())
            value = it->second;
    }
    void computeDamage(Skill* skill, DamageList& list) override
    {
        if (blow.empty()) {
            Sentient::computeDamage(skill, list);
            return;
        }
        for (const DamageComponent& c : blow)
            list.add(static_cast<int>(c.min), static_cast<int>(c.max), c.type);
    }
    // On its own legs, as the actors and players are.
    bool canMove() const override { return true; }
    bool isInanimate() const override { return false; }
    float getHamstringChance() const override { return hamstring; }
    int getScoreForKill() const override { return score; }
    bool isAttacking() const override { return attacking; }
    void processEvent(Event* event, bool release) override
    {
        events.push_back(event->getName().c_str());
        Sentient::processEvent(event, release);
    }
    // The stat keeps the value through every recomputation.
    void force(CharacterStat stat, int value)
    {
        forced[stat] = value;
        updateStats(false);
    }
    // A blow of one range of one type instead of the creature's own damage.
    void setBlow(int min, int max, DamageType type = kDamageTypePhysical)
    {
        blow.clear();
        blow.push_back(DamageComponent{static_cast<float>(min), static_cast<float>(max), type});
    }
    int countEvents(const char* name) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == name ? 1 : 0;
        return n;
    }

    Entity* enemy = nullptr;
    std::map<int, int> forced;
    std::vector<DamageComponent> blow;
    float hamstring = 0.0f;
    int score = 0;
    bool attacking = false;
    std::vector<std::string> events;
};

class CombatTest : public CreatureTest {
protected:
    // Modifiers of the test's own that decide the special blows.
    std::string extraDatabase() const override
    {
        return R"(
TestEffect { Type StatusEffect BaseOnly 1 DamageType Physical EffectType Normal StatusType Normal RemoveOnEvent None
    Forever 1 Public 0 Strength 10 GroupName TestModifiers }
NoSpecialBlows { Base TestEffect DynamicStatChangeCriticalHit -1000 DynamicStatChangeCrushingBlow -1000
    DynamicStatChangeStunningBlow -1000 DynamicStatChangeDeepWounds -1000 DynamicStatChangeMagicCriticalHit -1000
    DynamicStatChangeMagicCrushingBlow -1000 DynamicStatChangeCriticalHeal -1000 }
CertainCritical { Base TestEffect DynamicStatChangeCriticalHit 1000 DynamicStatChangeMagicCriticalHit 1000 }
CertainCrush { Base TestEffect DynamicStatChangeCrushingBlow 1000 DynamicStatChangeMagicCrushingBlow 1000 }
CertainStun { Base TestEffect DynamicStatChangeStunningBlow 1000 }
CertainDeepWound { Base TestEffect DynamicStatChangeDeepWounds 1000 }
)" + extraCombatDatabase();
    }
    virtual std::string extraCombatDatabase() const { return std::string(); }
    // One level record, so that the area queries find the fighters.
    void SetUp() override
    {
        CreatureTest::SetUp();
        if (!HasFatalFailure())
            game->resizeLevelData(1);
    }

    // A sample monster with nothing to soften or sharpen a blow: no armour,
    // defence, resistance or special blows, plenty of health.
    Duelist* addDuelist(float x, float y, int health = 100000)
    {
        Duelist* d = addCreature<Duelist>("ClassMonsterGeneric", x, y, 1, new Duelist());
        for (CharacterStat s : {kCharacterStatArmor, kCharacterStatDefense, kCharacterStatBlock, kCharacterStatParry,
                                kCharacterStatDeflection, kCharacterStatDodge, kCharacterStatEvade})
            d->forced[s] = 0;
        for (int r = kCharacterStatResistancePhysical; r <= kCharacterStatResistanceMagic; ++r)
            d->forced[r] = 0;
        d->forced[kCharacterStatAttack] = 1000000;
        d->forced[kCharacterStatMaxHealth] = health;
        d->updateStats(true);
        d->addStatusEffect("NoSpecialBlows", d, 1);
        return d;
    }
    // A player beside the fight, who is told the damage texts.
    Player* addWitness(float x, float y)
    {
        auto* p = new Player();
        addAt(0, x, y, p);
        return p;
    }
    // The texts one client got that begin with the prefix.
    std::vector<std::string> textsTo(const Entity* player, const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : commandsTo(player->getEntityNumber()))
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    static std::string dmg(const Entity* e, const String& text)
    {
        return (String::format("dmg %d ", e->getEntityNumber()) + text).c_str();
    }
    std::vector<std::string> soundsAt(const Entity* e) const
    {
        std::vector<std::string> out;
        for (const RecordingLink::Sound& s : link.sounds)
            if (s.entity == e->getEntityNumber())
                out.push_back(s.file);
        return out;
    }
    // The creature's effects of that entry.
    static std::vector<StatusEffect*> effectsOf(const Sentient* s, const char* entryName)
    {
        std::vector<StatusEffect*> out;
        for (int i = 0; i < s->getNumStatusEffects(); ++i)
            if (StatusEffect* e = s->getStatusEffect(i); e->getDefinition() == entry(entryName))
                out.push_back(e);
        return out;
    }
    static CombatSystem& combat() { return *gCombatSystem; }
    // Blows by the thousand would fill the table with their effect models.
    static void showCombatEffects(bool show)
    {
        UserVarRef var;
        var.registerVar("ShowCombatEffects", "1");
        var.setInt(show ? 1 : 0, true);
    }
};
