// The resolver of blows and damage between entities: the melee hit with its
// hit and defence rolls and its special blows, armour and resistance, the split
// into direct damage and damage over time, damage from skills, explosions and
// status effects, the texts, sounds and effect models the clients get for each
// outcome, and what a kill brings: experience and score for the killer's party,
// the kill events and broadcast, the victim's death. Made with the game.
#pragma once

#include "engine/core/Position.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class DamageList;
class DatabaseEntry;
class Entity;
class Recruit;
class Sentient;
class Skill;

// What the defence roll gives when a blow does not hit.
enum DefenceResult : int {
    kDefenceNone = 0,
    kDefenceBlock = 1,
    kDefenceParry = 2,
    kDefenceDeflection = 3,
    kDefenceDodge = 4,
    kDefenceEvade = 5,
    kDefenceResultCount = 6,
};

class CombatSystem {
public:
    // How far a blow's sound carries.
    static constexpr float kBlowSoundRange = 400.0f;
    // How long a combat effect model stands.
    static constexpr float kCombatEffectTime = 5.0f;

    // Nothing when one exists.
    static void create();
    static void destroy();

    // Reads the "CombatSystem" entry and registers "ShowCombatEffects".
    CombatSystem();
    ~CombatSystem();
    CombatSystem(const CombatSystem&) = delete;
    CombatSystem& operator=(const CombatSystem&) = delete;

    float getCombatEventTime() const { return combatEventTime_; }
    // The name the clients read for a defence result; empty outside the table.
    static const char* getDefenceName(int result);

    // A weapon blow; the damage dealt, 0 for a miss or a call without
    // participants. Unless ignoreRange, a defender out of reach is not struck.
    int resolveMeleeHit(Entity* attacker, Entity* defender, Skill* skill, bool ignoreRange, float damageScale);
    // Damage from skills, projectiles and status effects; armour takes no part.
    int resolveDamage(Entity* attacker, Entity* defender, DamageList& list, bool overTime, bool silent);
    // The attacker's damage for the skill, scaled, then resolveDamage.
    int resolveSkillDamage(Entity* attacker, Entity* defender, Skill* skill, bool overTime, float damageScale);
    int damageTarget(Entity* attacker, Entity* defender, int amount, DamageType type, bool overTime, bool silent);
    // Every living entity within the radius but the attacker (everyone), or
    // every one the attacker may attack; the sum dealt.
    int damageArea(Entity* attacker, const Position& centre, float radius, DamageList& list, bool everyone);
    int damageAreaAmount(Entity* attacker, const Position& centre, float radius, int amount, DamageType type,
                         bool everyone);
    void applyStatusEffect(DatabaseEntry* effect, Entity* target, Entity* inflicter, int level);
    // The kill sequence once a blow has left the victim dead.
    void handleKill(Entity* victim, Entity* killer);
    // A fight the covenant AI settles without playing it: the win chance falls
    // from 0.99 to 0 as the monster's level rises above the recruit's. The
    // recruit's streak records the outcome; a win brings combat experience.
    static float getRecruitWinChance(int recruitLevel, int monsterLevel);
    bool resolveRecruitBattle(Recruit* recruit, Sentient* monster);

private:
    struct Blow;

    bool rollHit(Entity* attacker, Entity* defender, Skill* skill) const;
    int rollDefence(const Entity* defender) const;
    float rollModifierChance(DynamicStat modifier, const Sentient* attacker, const Entity* defender,
                             const Skill* skill) const;
    // A fresh roll in [0, 100) against the chance.
    bool rollSpecial(DynamicStat modifier, const Sentient* attacker, const Entity* defender, const Skill* skill) const;
    int absorbByArmor(const Entity* attacker, const Entity* defender, int amount) const;
    int absorbByResistance(const Entity* defender, DamageType type, int amount, bool overTime) const;
    int scalePvpDamage(const Entity* attacker, const Entity* defender, int amount) const;
    // Adds the basic effect of the type for the part over time; the direct part.
    int splitDamageOverTime(Entity* defender, Entity* attacker, int amount, DamageType type);
    // One entry of a list: the roll, the special blows, then the defender's
    // effects, resistance, armour for a melee Physical part, the players'
    // factor and the split; the direct part.
    int resolveEntry(const Blow& blow, int index, const DamageList& list);
    void inflictDamage(Entity* defender, int amount, Entity* attacker, int direction, bool critical, bool crushing,
                       bool stunning, bool deepWound, bool overTime, bool silent);
    // The blow's sound at the defender and its effect model.
    void showBlow(AttackSoundType type, Entity* attacker, Entity* defender);
    void showCombatEffect(AttackSoundType type, Entity* attacker, Entity* defender);
    void awardKill(Sentient* killer, Sentient* victim);
    // Whether a player stands nearer the entity than the distance: what no
    // client can see or hear is not put into words.
    static bool isNearPlayer(const Entity* entity, float distance);
    static bool isOnScreen(const Entity* entity);
    // To every player nearer the entity than OnScreenDistance.
    static void sendNear(const Entity* entity, const String& command);

    float combatEventTime_ = 0.0f;
    UserVarRef showCombatEffects_;
};

extern CombatSystem* gCombatSystem;
