// The server's base of every live object of the world: monsters, characters,
// chests, doors, gates, items on the ground, projectiles, traps and the plain
// effect objects. It adds to the shared entity state the keys an entity reads
// from its entry, the contract of virtual operations that the game, combat,
// skills, the AI, spawning and the network layer call on any entity,
// attachments to other entities, fades, self-posted delayed events, sounds, the
// packed state clients receive and the head of its world-save record.
//
// The virtual operations keep one order (the shared base's, then the ones
// below); subclasses override in place and append their own after them.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "engine/objects/SimpleData.h"
#include "game/defs/DamageList.h"
#include "game/defs/EntityBase.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"
#include "net/transport/NetTypes.h"

class Attachment;
class ClassInfo;
class Covenant;
class Event;
class PackedLayout;
class Projectile;
class Skill;
class StatusEffectBase;
class Trap;

class Entity : public EntityBase {
public:
    // Entity flags (the lasting flags word).
    static constexpr uint32_t kFlagModelHidden = 0x1;
    static constexpr uint32_t kFlagInvulnerable = 0x2;
    static constexpr uint32_t kFlagQuestParty = 0x100;
    static constexpr uint32_t kFlagAwayFromTown = 0x200;
    static constexpr uint32_t kFlagHiddenEntity = 0x400;
    // Fades advance in steps of this many seconds.
    static constexpr float kFadeStepTime = 0.05f;
    // Rings of grid cells placeNear and teleportTo search for a free spot.
    static constexpr int kFreeSpotRings = 4;

    Entity();
    ~Entity() override;

    // The class "Entity" (parent "Listener") with its events "delete" and "fadeTo".
    static void registerClass();
    static void registerEvents();
    static void registerHandlers();
    static const Event* getDeleteEvent() { return sDeleteEvent; }
    static const Event* getFadeToEvent() { return sFadeToEvent; }

    // ----- Overrides of the shared base -----

    // ModelName (unless the creator chose the model), InitDirection, Scale,
    // UseStatusEffect, Radius, SolidType, LightColor, LightFalloff, BlocksSight,
    // Hidden and HideModel.
    void readDefinition(DatabaseEntry* entry) override;
    ClassInfo* getClassInfo() const override { return sClassInfo; }
    // Keeps the game's index of the entity's level up to date.
    void setPosition(const Position& position) override;
    void releaseModel() override;
    void requestModel(const String& path, ResourceHandle& handle) override;
    bool shareModel(const String& path, ResourceHandle& handle) override;
    // The shared update, then the step's state bits are cleared.
    void update(float dt) override;
    // Asks the memory early for what a coming update reads; changes nothing.
    // The game asks each entity in stages, one entity apart, so that each
    // stage finds loaded the lines it reads: the object itself (stage 0), what
    // it points to (1), what those hold (2) and one level further (3); the last
    // is asked of the entity after the one it updates.
    static constexpr int kPrefetchStages = 4;
    virtual void prefetchStep(int /*stage*/) const {}

    // ----- The server's virtual operations -----

    virtual void build() {}
    virtual void setLevel(int level) { level_ = level; }
    virtual bool canStandAt(const Position&) const { return false; }
    virtual bool trueQuery() const { return true; }
    // Appends the public status effects.
    virtual void getStatusEffects(Array<StatusEffectBase*>&) const {}
    // The kind's part of the packed state, after writePackedData.
    virtual void writeKindData(PackedData&) const {}
    virtual void emptyHook() {}
    // Nothing while dead or invulnerable; health never goes below 0.
    virtual void takeDamage(int amount, Entity* attacker, bool overTime, bool silent);
    // What was added (the request less what the maximum cut off); 0 while dead.
    // With show, a gain goes to the players on screen as "dmg %d +%d".
    virtual int heal(int amount, Entity* healer, bool show);
    virtual void reactToDamageType(int, DamageType) {}
    virtual bool showDamage() const { return true; }
    virtual void handleBeingAttacked(Entity*) {}
    virtual bool canAddStatusEffect(StatusEffectBase*, Entity*) { return false; }
    virtual bool checkStatus(StatusType) const { return false; }
    virtual void addStatusEffect(DatabaseEntry*, Entity*, int) {}
    virtual void addStatusEffect(const String&, Entity*, int) {}
    virtual void processSimpleEvent(SimpleEvent, Entity*) {}
    // Gives the user the use status effect, when the entry names one.
    virtual void use(Entity* user);
    virtual void finishUse(Entity*) {}
    virtual void cancelUse(Entity*) {}
    virtual void recordAttacker(EntityState, int) {}
    virtual int modifyByStatusEffects(Entity*, int amount, DamageType) { return amount; }
    virtual bool isTargetable() const { return true; }
    // "Health %d/%d\n", then the playing animation's name.
    virtual void printDebugInfo();
    virtual void addEventTarget(Entity*) {}
    virtual void removeEventTarget(Entity*) {}
    virtual Entity* getEnemy() const { return nullptr; }
    // Asked for an entity outside the player's view box: always sent, or
    // carried by an entity the player sees.
    virtual bool isVisibleTo(Entity* player) const;
    virtual void onSentTo(Entity*) {}
    // The entities a client must be sent along with this one (through
    // ServerLink::addRelevantEntity); none for a plain entity.
    virtual void addDependents(Array<Entity*>&) {}
    virtual bool isAlly(Entity*) const { return false; }
    // Whether this entity may attack the other (the shared base's canAttack is
    // the hostility test).
    using EntityBase::canAttack;
    virtual bool canAttack(Entity*) const { return true; }
    virtual void getSoundName(int, String& out) const { out.clear(); }
    virtual void getCombatEffectName(AttackSoundType, String& out) const { out.clear(); }
    virtual void computeDamage(Skill*, DamageList&) {}
    virtual float getHamstringChance() const { return 0.0f; }
    virtual Position getHomePosition() const { return Position(-1, Vector2()); }
    virtual void handleWhenHit(Entity*, bool) {}
    virtual void handleWhenMissed(Entity*, int) {}
    virtual void handleAttackAvoided(Entity*, int) {}
    virtual void raiseRecord(int) {}
    virtual void handleSkillUsedOn(Entity*, Skill*) {}
    // To the free spot nearest the position (the position itself when none).
    virtual void teleportTo(const Position& position);
    virtual DatabaseEntry* getMusicDatabaseEntry() const { return nullptr; }
    virtual float getSpawnLootInWorldChance() const { return 1.0f; }
    virtual void onKilledBy(Entity*) {}
    // Attachments made before the entity had its number point at it afterwards.
    virtual void onAddedToGame();
    virtual void handleTrapDetected(Trap*) {}
    virtual bool canMove() const { return false; }
    virtual bool isInanimate() const { return true; }
    virtual bool isTrap() const { return false; }
    virtual bool canPurge() const { return true; }
    virtual void onTrigger(Entity*, const String&) {}
    virtual bool isSentient() const { return false; }
    // False while a "HeardSound" reaching it would have no effect at all, so
    // that a broadcast leaves it out.
    virtual bool heedsSounds() const { return true; }
    // A player's character; what Game::isPlayer asks, without a cast.
    virtual bool isPlayerCharacter() const { return false; }
    virtual bool canBeCriticallyHit() const { return false; }
    virtual bool canGetDeepWounds() const { return false; }
    // Attached entities live and die with their carrier and are not saved.
    virtual bool shouldSave() const;
    virtual void writeSaveData(PackedData&) const {}
    virtual void readSaveData(int, PackedData&) {}
    virtual NetworkObjectType getNetworkObjectType() const { return kNetworkObjectTypeEntity; }

    // ----- Plain operations -----

    int getLevel() const { return level_; }
    // Null without a covenant.
    Covenant* getCovenant() const;
    // A covenant's lifestone answers with its members' best defences.
    int getStat(CharacterStat stat) const override;
    // The entity this one hangs on; null when free.
    Entity* getCarrier() const;
    // 1 while the maximum is below 1.
    float getHealthFraction() const;
    // Degrees from the facing to the other entity, in (-180, 180].
    float getAngleTo(const Entity* other) const;
    // teleportTo the free spot nearest the position, within kFreeSpotRings.
    void placeNear(const Position& position);
    void playSound(const String& name, float range, int flags);
    // A projectile of the named definition from the source, launched and in the
    // game; null without a source or an entry of that name.
    static Projectile* createProjectile(const String& name, const DamageList& damage, bool useAttack,
                                        bool useAttackDamage, Entity* source, Entity* target,
                                        const Position& targetPosition, DatabaseEntry* statusEffect, int statusLevel,
                                        float areaRadius, const DamageList& areaDamage, Skill* skill);

    // The entity's own delayed events (it is their sender). Without a game the
    // event goes back to the pool.
    void postEvent(Event* event, float delay);
    // The first queued event of the type, rewound; null when none.
    Event* findPostedEvent(const Event* type) const;
    // True when any was queued.
    bool cancelPostedEvents(const Event* type);
    // A "UseEntity" event of this entity is queued.
    bool isUsing() const;

    // A fade in steps of kFadeStepTime; a time not above 0 sets the alpha at once.
    // A new fade replaces a queued one.
    void fadeTo(float alpha, float time);
    void fadeOutAndDelete(float time);
    // The handlers of "delete" and "fadeTo".
    void deleteNow(Event* event);
    void fadeStep(Event* event);

    // Attachments. The list holds the entities attached to this one; each of
    // them names this one in its link ids.
    void attach(Entity* entity);
    void detach(Entity* entity);
    void attachTo(Entity* carrier, const String& tag);
    void detachFromCarrier();
    // A plain entity with the model (scale 0 keeps 1) and the definition when
    // given, added to the game and hung on the tag.
    Entity* createAttachment(const String& model, const String& tag, float scale, DatabaseEntry* definition);
    // Scale 1, model hidden, deleted after time; nothing for an empty model.
    Entity* createTimedAttachment(const String& model, const String& tag, float time);
    // One of the definition's random choices (or itself).
    Entity* addAttachment(Attachment* attachment);
    void addAttachmentList(const Array<Attachment*>& attachments);
    // Every "Attachment" value of the entry that names an attachment.
    void addAttachments(DatabaseEntry* entry);
    // The first attached entity on the tag with that model is deleted at the
    // next delivery of delayed events; false when there is none.
    bool removeAttachmentAtTag(const String& model, const String& tag);
    bool removeAttachment(Attachment* attachment);
    void removeAttachments(DatabaseEntry* entry);
    // The attached entities point at this entity's current number.
    void relinkAttachments();
    // Every attached entity is freed, taken out of the game and destroyed.
    void releaseAttachments();
    int getNumAttachments() const;

    // The state clients receive, before writeKindData: its fields up to the
    // mesh mask are the layout below (a reader takes them in one call with
    // PackedData::readFields), then the mesh mask, whether it is always
    // sent and its status effects.
    void writePackedData(PackedData& stream) const;
    static const PackedLayout& getPackedHeadLayout();
    // The fixed head of a saved entity: position, facing, model name.
    void writeSaveHeader(PackedData& stream) const;
    // False when the stream went bad.
    static bool readSaveHeader(PackedData& stream, Position& position, int& facing, String& model);

    bool isModelSetByCreator() const { return modelSetByCreator_; }
    void setModelSetByCreator(bool set) { modelSetByCreator_ = set; }
    bool getRelocateWhenStuck() const { return relocateWhenStuck_; }
    void setRelocateWhenStuck(bool relocate) { relocateWhenStuck_ = relocate; }
    DatabaseEntry* getUseStatusEffect() const { return useStatusEffect_; }
    void setUseStatusEffect(DatabaseEntry* entry) { useStatusEffect_ = entry; }
    bool hasEntityFlag(uint32_t flag) const { return (getEntityFlags() & flag) != 0; }
    void setEntityFlag(uint32_t flag, bool on);

private:
    static ClassInfo* sClassInfo;
    static Event* sDeleteEvent;
    static Event* sFadeToEvent;
    static const Event* sUseEntityEvent;

    void postFade(float target, float step);

    int level_ = 0;
    DatabaseEntry* useStatusEffect_ = nullptr;
    LinkedList<SafePtr<Entity>> attached_;
    bool modelSetByCreator_ = false;
    bool relocateWhenStuck_ = true;
};
