// What a server entity and a client entity share: where it stands and where it
// is stepping to, its facing, health pair, covenant, light and model, the
// model's animation player, and the operations through which shared code
// (items, inventories, skills, the renderer, the collision map) talks to an
// entity without knowing which side it lives on. The base simulates nothing;
// the server and client entities override the virtual operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector.h"
#include "engine/data/BitArray.h"
#include "engine/objects/Listener.h"
#include "engine/resources/Resource.h"
#include "game/defs/ItemOwner.h"
#include "game/defs/SkillEntity.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class Animation;
class CollisionMap;
class ModelResource;
class ResourceSystem;
class SkillBase;

// What onAnimationEvent reports.
enum AnimationEventKind {
    kAnimationEventFrame = 0,   // a frame was reached (its index)
    kAnimationEventStarted = 1, // frame -1
    kAnimationEventEnded = 2,   // frame -1
};

// What happens when an animation reaches its end.
enum AnimationLoop {
    kAnimationPlayOnce = 0, // and back to idle; so does any value but the two below
    kAnimationLoop = 1,
    kAnimationHold = 2, // on the last frame
};

// A model slot looked at once for the many entities that take it (a loaded
// world's objects): its name as the resource system holds it, and whether that
// is a found file's full path, so the slot can be taken as it is. It stands
// while no resource is unloaded or reloaded; after that it is looked at again.
struct HeldModel {
    ResourceHandle handle;
    String name;
    bool direct = false;
    uint64_t unloads = 0;

    void hold(const ResourceHandle& model);
};

// An animation name made once and kept while the program runs (a static):
// a figure's lookup knows it by its address instead of comparing the text.
struct AnimationName {
    explicit AnimationName(const char* name) : text(name) {}
    const String text;
};

class EntityBase : public Listener, public ItemOwner, public SkillEntity {
public:
    // Bits of the flags word that the entity kinds share with their clients.
    static constexpr int kFlagHideModel = 0;
    static constexpr int kFlagHidden = 10;
    // Sight tests accept Normal entities only.
    static constexpr int kSightSolidTypeMask = 1 << kSolidTypeNormal;
    static constexpr int kMeshMaskSize = 8;
    // getDistance to no entity at all.
    static constexpr float kNoDistance = 10000000000.0f;

    EntityBase();
    ~EntityBase() override;
    EntityBase(const EntityBase&) = delete;
    EntityBase& operator=(const EntityBase&) = delete;

    // ----- Operations the server and client entities override -----

    // Level, x and y; the valid flag stays.
    virtual void setPosition(const Position& position)
    {
        position_.level = position.level;
        position_.x = position.x;
        position_.y = position.y;
    }
    // Level, x and y, then snapped to the placement grid.
    virtual void setMovePosition(const Position& position);
    virtual float getScale() const { return scale_; }
    // The base holds no model of its own; the server and client clear theirs.
    virtual void releaseModel() {}
    // Fills handle with the model at path. The base loads nothing: the client
    // requests the resource, the server also tells its clients the path.
    virtual void requestModel(const String& path, ResourceHandle& handle);
    // For the model at path that a held handle already names: true when the
    // held slot serves as it is, else handle is filled as requestModel does
    // (the base's way).
    virtual bool shareModel(const String& path, ResourceHandle& handle)
    {
        requestModel(path, handle);
        return false;
    }
    // The server game updates only entities that answer true.
    virtual bool needsUpdate() const { return true; }
    // Timers, then idle once the model has loaded, then the animation.
    virtual void update(float dt)
    {
        // Every entity steps every frame: one without a model pays no call.
        timers_.update(dt);
        if (model_.isValid())
            updateModel(dt);
        else
            finished_ = false;
    }
    // Creatures add the other solid entities of an accepted type
    // (solidTypeMask: bit 1 << SolidType) within the box around them.
    virtual void addNearbyBlockers(CollisionMap& map, const Vector2& halfExtent, int solidTypeMask);
    // Whether the entity shows the EntityState to its clients.
    virtual bool allowsState(EntityState) const { return true; }

    // What items and inventories ask (ItemOwner): an entity without equipment
    // may use everything and holds nothing.
    bool canUseItemRequirement(ItemRequirement) override { return true; }
    bool canUseItemSlot(ItemSlotType) override { return true; }
    Stats* getStats() override { return nullptr; }
    // 0 for an entity without stats.
    int getStat(CharacterStat stat) const override;
    InventoryBase* getInventory() override { return nullptr; }
    ItemBase* getItem(int, int) override { return nullptr; }
    bool hasFreeSlot(int) override { return false; }
    void onItemAdded(int, int, ItemBase*) override {}
    void onItemRemoved(int, int, ItemBase*) override {}

    // False holds the animation time still for the step.
    virtual bool canAnimate() const { return true; }
    // The stream of the entity's cosmetic draws (which of an animation's variants plays).
    virtual int getRandomStream() const { return 0; }
    // kind is an AnimationEventKind; frame is -1 for a start or an end.
    virtual void onAnimationEvent(int animation, int kind, int frame);
    // An entity that overrides onAnimationEvent says so here: the step walks
    // the frames of an animation only for those that hear them.
    virtual bool hearsAnimationEvents() const { return false; }
    virtual float getAlpha() const { return alpha_; }
    bool canAttack(const SkillEntity* target) const override;
    virtual bool canBeAttacked() const { return true; }
    bool isLootingRecruit() override { return false; }
    bool canTurn() const override { return true; }
    virtual NpcType getNpcType() const { return kNpcTypeNone; }
    // Scales a matchMoveSpeed animation; 0 plays it at its own speed.
    virtual float getMoveSpeed() const { return 0.0f; }
    void onEquipConflict(ItemBase*, ItemBase*) override {}
    // "idle" at Idle priority, looping.
    virtual void playIdleAnimation();
    virtual void applySkill(SkillBase* skill);

    // The item in the Equipment bag at the slot (getItem) gives its ItemRequirement; -1 for none.
    int getEquippedItemRequirement(EquipedLocation slot) const override;

    // ----- Place, facing and size -----

    const Position& getPosition() const final { return position_; }
    const Position& getMovePosition() const { return movePosition_; }
    Direction getDirection() const override { return direction_; }
    void setDirection(Direction direction) { direction_ = direction; }
    float getHeight() const { return height_; }
    void setHeight(float height) { height_ = height; }
    void setScale(float scale) { scale_ = scale; }
    float getRadius() const { return radius_; }
    void setRadius(float radius)
    {
        radius_ = radius;
        if (radius > largestRadius_)
            largestRadius_ = radius;
    }
    // The largest radius any entity was ever given: a bound for queries that
    // look only near a line.
    static float getLargestRadius() { return largestRadius_; }
    // Width and height for health bars and names above the entity on screen.
    const Vector2& getOverheadExtent() const { return overheadExtent_; }
    void setOverheadExtent(const Vector2& extent) { overheadExtent_ = extent; }

    // Between the positions (other's taken into this one's level), less both
    // radii when asked, so it may be negative; kNoDistance without other.
    float getDistance(const SkillEntity* other, bool minusRadii) const override;
    // The same for an entity known as one, without asking what it is.
    float getDistance(const EntityBase* other, bool minusRadii) const;
    float getDistance(std::nullptr_t, bool) const { return kNoDistance; }
    // The reach without a skill, in grid cells with the radii taken off.
    static constexpr float kReachCells = 1.9f;
    // The skill's range and cone test when it has a definition, else within
    // kReachCells, radii taken off; never without other.
    bool isInRange(const EntityBase* other, const SkillBase* skill) const;
    // Turns to the compass direction of target, or the opposite one.
    void faceTowards(const Position& target, bool away);
    // Nothing without other or for the entity itself.
    void faceEntity(const EntityBase* other, bool away);

    // ----- Collision and sight -----

    bool isSolid() const { return solid_; }
    void setSolid(bool solid) { solid_ = solid; }
    SolidType getSolidType() const { return solidType_; }
    void setSolidTypeValue(SolidType type) { solidType_ = type; }
    // By name; empty gives Normal quietly, an unknown name is reported and gives Normal.
    void setSolidType(const String& name);
    bool getBlocksSightFlag() const { return blocksSightFlag_; }
    void setBlocksSightFlag(bool blocks) { blocksSightFlag_ = blocks; }
    // Unless ignoreState, only a solid Normal entity blocks; then the entity's
    // own flag, else its model's (waiting for the loader).
    bool blocksSight(bool ignoreState) const;

    // ----- Health, identity, covenant, light -----

    int getMaxHealth() const override { return maxHealth_; }
    void setMaxHealth(int maxHealth) { maxHealth_ = maxHealth; }
    int getHealth() const { return health_; }
    void setHealth(int health) { health_ = health; }
    // Neither while maxHealth is below 1.
    bool isAlive() const { return maxHealth_ >= 1 && health_ > 0; }
    bool isDead() const { return maxHealth_ >= 1 && health_ < 1; }
    // The getStats of the entity into the game's damage-per-second rule.
    float getDamagePerSecond();

    // The entity's own name (a definition's name is SimpleData::getName).
    const String& getEntityName() const { return name_; }
    void setEntityName(const String& name) { name_ = name; }
    int getEntityNumber() const { return entityNumber_; }
    void setEntityNumber(int number) { entityNumber_ = number; }
    int getCovenantIndex() const { return covenantIndex_; }
    void setCovenantIndex(int index) { covenantIndex_ = index; }
    void setLight(const Color& color, float falloff);
    void getLight(Color& color, float& falloff) const;
    const Vector2& getExtra() const { return extra_; }
    void setExtra(const Vector2& extra) { extra_ = extra; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    bool isAlwaysRelevant() const { return alwaysRelevant_; }
    void setAlwaysRelevant(bool relevant) { alwaysRelevant_ = relevant; }
    // The entity (number) and model tag this one is attached at; -1 for none.
    void setLinkIds(int entity, int tag);
    void getLinkIds(int& entity, int& tag) const;
    Timers& getTimers() { return timers_; }
    void prefetchTimers() const { timers_.prefetchCounting(); }

    // ----- Flags -----

    // The per-step EntityState bits (bit n = EntityState n); bits outside
    // 0..31 read false and change nothing.
    void clearStateFlags() { stateFlags_ = 0; }
    void setStateFlag(int bit, bool on)
    {
        if (bit < 0 || bit > 31)
            return;
        const uint32_t mask = uint32_t(1) << bit;
        stateFlags_ = on ? (stateFlags_ | mask) : (stateFlags_ & ~mask);
    }
    bool hasFlag(int bit) const { return bit >= 0 && bit <= 31 && (stateFlags_ & (uint32_t(1) << bit)) != 0; }
    void setStateFlags(uint32_t flags) { stateFlags_ = flags; }
    uint32_t getFlags() const { return stateFlags_; }
    void addStateFlags(uint32_t flags) { stateFlags_ |= flags; }
    // The flags word the entity kinds define (kFlagHideModel, kFlagHidden).
    uint32_t getEntityFlags() const { return flags_; }
    void setEntityFlags(uint32_t flags) { flags_ = flags; }

    // ----- Model -----

    // The model of the name below "Models"; an empty name or the current
    // model's path (in any case) changes nothing. A file that does not exist
    // is reported and gives no model.
    void setModel(const String& name);
    // The same for the model a handle already holds (a layout object's): the
    // file is known to be there, so only its slot is taken again.
    void setModel(const ResourceHandle& held);
    // The same for a slot looked at already.
    void setModel(const HeldModel& held);
    // A different handle ends the playing animation's events and resets the
    // animation to none.
    void setModelHandle(const ResourceHandle& handle);
    void clearModel();
    const ResourceHandle& getModelHandle() const { return model_; }
    const String& getModelName() const { return modelName_; }
    // The model resource, waiting for the loader; null without one.
    ModelResource* getModel() const;
    // Null without a model or out of range.
    Animation* getAnimationRecord(int index) const;
    // One of the model's animations of the name (case-blind), drawn at random
    // among several; -1 for none, without a model or for an empty name.
    int findAnimationIndex(const String& name) const;
    int findAnimationIndex(const AnimationName& name) const;
    Animation* findAnimationRecord(const String& name) const;
    // A bone or tag of the model by name; -1 without a model.
    int getTagIndex(const String& name) const;

    const BitArray& getMeshMask() const;
    void setMeshMask(const BitArray& mask);
    // A mesh outside the mask is ignored.
    void setMeshVisible(int mesh, bool visible);

    // ----- Animation -----

    // Starts an animation of the model under the priority rules; true when it
    // started. The playing animation again without force keeps running (its
    // priority may rise, its loop value changes) and gives false.
    bool playAnimation(int animation, int priority, int loopValue, bool force, bool interrupt);
    // False without a model or for an empty name.
    bool playAnimationByName(const String& name, int priority, int loopValue, bool force, bool interrupt);
    bool playAnimationByName(const AnimationName& name, int priority, int loopValue, bool force, bool interrupt);
    // Back to idle.
    void stopAnimation();
    // Only while the playing animation has that name.
    void stopAnimationByName(const String& name);
    bool isPlayingAnimation(const String& name) const;
    // It ended in the last step, or it is not the playing one.
    bool isAnimationOver(int animation) const;
    // Advances the playing animation by dt seconds and reports its events.
    void advanceAnimation(float dt);

    int getAnimation() const { return animation_; }
    int getAnimationLoopValue() const { return loopValue_; }
    int getAnimationPriority() const { return animationPriority_; }
    void clearAnimationPriority() { animationPriority_ = kAnimationPriorityNone; }
    float getAnimationTime() const { return animationTime_; }
    void setAnimationTime(float time) { animationTime_ = time; }
    int getAnimationFrames() const { return animationFrames_; }
    float getAnimationFps() const { return animationFps_; }
    bool hasAnimationStarted() const { return animationStarted_; }
    bool hasAnimationFinished() const { return finished_; }
    bool isAnimationHeld() const { return held_; }
    int getAnimationCounter() const { return animationCounter_; }
    void freezeAnimation() { frozen_ = true; }
    void unfreezeAnimation() { frozen_ = false; }
    bool isAnimationFrozen() const { return frozen_; }
    // The renderer poses the playing animation at its time blended from this
    // one at getBlendTime: the playing one itself while frozen.
    int getShownAnimation() const { return frozen_ ? animation_ : blendAnimation_; }
    int getBlendAnimation() const { return blendAnimation_; }
    float getBlendTime() const { return blendTime_; }

private:
    void forgetAnimationLookups() const;
    // The held slot of that name, or the name's model when the slot cannot serve as it is.
    void takeModel(const ResourceHandle& held, const String& name, bool direct);
    // The blend source becomes the playing animation where it is left.
    void leaveAnimation();
    // Frame events of frames first .. last of the playing animation.
    void fireFrameEvents(int first, int last);
    // The events between the last step and now.
    void fireAnimationEvents();
    // The step's idle and animation, for an entity with a model.
    void updateModel(float dt);

    Timers timers_;
    Position position_;
    Position movePosition_;
    // What every step reads of an entity without a model, beside its place.
    ResourceHandle model_;
    bool frozen_ = false;
    bool finished_ = false;
    Direction direction_ = 6;
    float height_ = 0.0f;
    bool solid_ = true;
    SolidType solidType_ = kSolidTypeNormal;
    String name_;
    int entityNumber_ = -1;
    int maxHealth_ = 0;
    int health_ = 0;
    int covenantIndex_ = -1;
    Color lightColor_;
    float lightFalloff_ = 0.0f;
    Vector2 extra_;
    float scale_ = 1.0f;
    String modelName_;
    int blendAnimation_ = -1;
    float blendTime_ = 0.0f;
    int animation_ = -1;
    float animationTime_ = 0.0f;
    int animationFrames_ = 0;
    int animationPriority_ = kAnimationPriorityNone;
    float animationFps_ = 0.0f;
    bool matchMoveSpeed_ = false;
    float animationMoveDistance_ = 0.0f;
    bool animationStarted_ = false;
    int loopValue_ = kAnimationPlayOnce;
    int eventAnimation_ = -1;
    float eventTime_ = -1.0f;
    bool held_ = false;
    int animationCounter_ = 0;
    Vector2 overheadExtent_;
    float radius_ = 0.0f;
    static inline float largestRadius_ = 0.0f;
    uint32_t stateFlags_ = 0;
    uint32_t flags_ = 0;
    float alpha_ = 1.0f;
    int linkEntity_ = -1;
    int linkTag_ = -1;
    // Every mesh shown until one is hidden: most entities never touch it, so
    // the mask is made only then.
    BitArray meshMask_;
    bool meshMaskMade_ = false;
    bool alwaysRelevant_ = false;
    bool blocksSightFlag_ = false;
    // The matches of the last two animation names looked up on this model:
    // figures ask for their idle animation every step, and one other name
    // between two of those asks (a walk, an attack) must not push it out.
    struct AnimationLookup {
        const ModelResource* model = nullptr;
        String name;
        // The kept name it was last asked by; null when asked by text alone.
        const AnimationName* key = nullptr;
        int first = -1;
        int count = 0;
    };
    mutable AnimationLookup lookups_[2];
    mutable int lookupNewest_ = 0;
    int findAnimationIndex(const String& name, const AnimationName* key) const;
    mutable ModelResource* modelKept_ = nullptr;
    mutable uint64_t modelKeptUnloads_ = 0;
    mutable const ResourceSystem* modelKeptSystem_ = nullptr;
};
