// The client's mirror of one server entity. A record is decoded whole into an
// EntityRecord first (nothing of the entity changes while a message may still
// fail); the committed record is then applied to the entity.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/data/BitArray.h"
#include "game/defs/EntityBase.h"
#include "render/RenderEntity.h"

class PackedData;
class StatusEffectClient;

// One entity record as Entity::writePackedData and the kind's writeKindData send it.
struct EntityRecord {
    static constexpr int kShownItems = 10;
    static constexpr int kMaxStatusEffects = 64;
    static constexpr int kMaxMeshBits = 1024;
    static constexpr int kMaxQuests = 256;

    int definition = -1;
    uint32_t flags = 0;
    bool solid = false;
    int covenant = -1;
    Position position;
    Position movePosition;
    int linkEntity = -1;
    int linkTag = -1;
    Color light;
    float falloff = 0.0f;
    Vector2 lightOffset;
    int model = -1;
    int health = 0;
    int maxHealth = 0;
    int animation = -1;
    int loop = 0;
    int sequence = 0;
    Direction facing = 0;
    float scale = 1.0f;
    float alpha = 1.0f;
    BitArray mesh;
    bool alwaysOnMap = false;
    Array<std::pair<int, int>> statusEffects; // definition index, level

    // The kind data.
    int shownItems[kShownItems] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int power = 0;
    int maxPower = 0;
    int moveSpeed = 0;
    bool equipmentFlag = false;
    int rarity = 0;
    Array<int32_t> quests;
    uint32_t nameSeed = 0;
    int level = 0;
    int groundValue = 0;   // an item's rarity, money's amount or a quest item's entry
    bool kindFlag = false; // a chest's closed flag, a projectile's beam
    int sourceEntity = -1, sourceTag = -1, targetEntity = -1, targetTag = -1;
    float projectileHeight = 0.0f;
    Position gateDestination;

    // The record of a network object type (4 to 13) at the stream's cursor, in
    // object mode; false (the stream bad) for a value the client cannot hold.
    bool read(PackedData& stream, int type);
};

class EntityClient : public EntityBase, public RenderEntity {
public:
    // Every kind of item shown on the body (Head 0 to None 17).
    static constexpr int kVisibleItems = 18;
    // Where the ten shown items of an actor's record go.
    static const int kShownItemLocations[EntityRecord::kShownItems];
    // A timer of this kind keeps running after death.
    static constexpr int kTimerKindAfterDeath = 7;

    struct VisibleItem {
        int definition = -1;
        float scale = 0.0f;
        String tagName;
        int glowKind = 0;
    };
    struct DamageEvent {
        float age = 0.0f;
        String text;
    };

    EntityClient() = default;
    ~EntityClient() override;
    EntityClient(const EntityClient&) = delete;
    EntityClient& operator=(const EntityClient&) = delete;

    // The record taken in: a new entity is placed at once, a known one smooths
    // towards its new position over the game's step.
    void apply(const EntityRecord& record, int type, bool isNew);
    int getNetworkType() const { return networkType_; }

    void update(float dt) override;
    // Asked of the loader; the entity shows its model once it is in, never waiting for it.
    void requestModel(const String& path, ResourceHandle& handle) override;
    float getScale() const override;
    float getAlpha() const override;

    // Smoothing between updates.
    void setNetworkPosition(const Position& p);
    void moveTowardsTarget(float dt, bool snap);
    void updateTurning(float dt, bool snap);
    void snapToTarget();
    bool isMoving() const { return isMoving_; }
    float getSmoothSpeed() const { return smoothSpeed_; }

    EntityClient* getLinkedEntity() const override;

    void setTimer(float duration, int kind);
    float getTimerElapsed() const { return timerElapsed_; }
    float getTimerDuration() const { return timerDuration_; }
    int getTimerKind() const { return timerKind_; }
    int getPower() const { return power_; }
    int getMaxPower() const { return maxPower_; }
    void addDamageEvent(const String& text);
    const LinkedList<DamageEvent>& getDamageEvents() const { return damageEvents_; }
    const VisibleItem& getVisibleItem(int location) const { return visibleItems_[location]; }
    void setVisibleItem(int location, int definition, bool showAlways);

    bool isGate() const { return isGate_; }
    bool isItemLike() const;
    // The hidden state bit or hidden by the local player's own drawing.
    bool isHidden() const { return hasFlag(kStateBitHidden) || isHiddenExtra_; }
    bool isShown() const { return !hasFlag(kStateBitNoModel) && !isHidden(); }
    const Array<StatusEffectClient*>& getStatusEffects() const { return statusEffects_; }
    // The effects of a record: matched one to one by definition and level,
    // new ones made, the rest removed (with the lost-effect sound).
    void mergeStatusEffects(const Array<std::pair<int, int>>& sent);
    // Frozen by an effect, or the first tick of an animation the record started.
    bool canAnimate() const override;
    // A local game's server draws from stream 0: the client's draws keep off it.
    int getRandomStream() const override { return kRandomStream; }
    static constexpr int kRandomStream = 5;
    const Array<int32_t>& getQuests() const { return quests_; }
    int getNumQuests() const { return quests_.count(); }
    bool hasQuest(int id) const;
    int getRarity() const { return rarity_; }
    int getItemRarity() const { return itemRarity_; }
    int getMoneyAmount() const { return moneyAmount_; }
    int getMonsterLevel() const { return level_; }
    uint32_t getNameSeed() const { return nameSeed_; }
    const Position& getGateDestination() const { return gateDestination_; }
    int getModelIndex() const { return modelIndex_; }
    int getAnimationSequence() const { return sequence_; }
    void getBeamSource(int& entity, int& tag) const
    {
        entity = sourceEntity_;
        tag = sourceTag_;
    }
    void getBeamTarget(int& entity, int& tag) const
    {
        entity = targetEntity_;
        tag = targetTag_;
    }

    static constexpr int kStateBitNoModel = 0;
    static constexpr int kStateBitHidden = 10;

private:
    void takeDefinition(int index);
    void considerLostSound(const StatusEffectClient* lost) const;

    int networkType_ = -1;
    LinkedList<DamageEvent> damageEvents_;
    Array<StatusEffectClient*> statusEffects_;
    mutable bool holdFirstFrame_ = false;
    float timerElapsed_ = 0.0f;
    float timerDuration_ = 0.0f;
    int timerKind_ = 0;
    int power_ = 0;
    int maxPower_ = 0;
    bool isGate_ = false;
    bool isItem_ = false;
    bool isHiddenExtra_ = false;
    bool isUsable_ = false;
    bool equipmentFlag_ = false;
    bool fakeAttach_ = false;
    int itemRarity_ = 0;
    int moneyAmount_ = 1;
    int rarity_ = 0;
    int level_ = 0;
    uint32_t nameSeed_ = 0;
    int modelIndex_ = -1;
    int sequence_ = 0;
    Position gateDestination_;
    VisibleItem visibleItems_[kVisibleItems];
    Array<int32_t> quests_;
    bool projectileLinked_ = false;
    int sourceEntity_ = -1, sourceTag_ = -1, targetEntity_ = -1, targetTag_ = -1;
    float moveSpeed_ = 0.0f;
    float scaleMultiplier_ = 1.0f;
    float turnSpeed_ = 0.0f;
    Vector3 angles_;
    Position smoothFrom_;
    bool hasTarget_ = false;
    Position smoothTo_;
    bool isMoving_ = false;
    float smoothSpeed_ = 0.0f;
};
