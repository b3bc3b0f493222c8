// The client's mirror of one server entity. A record is decoded whole into an
// EntityRecord first (nothing of the entity changes while a message may still
// fail); the committed record is then applied to the entity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/data/BitArray.h"
#include "game/defs/EntityBase.h"
#include "render/RenderEntity.h"

class CharacterClass;
class CovenantBase;
class MonsterArchetype;
class ModelResource;
class MonsterType;
class PackedData;
class Skin;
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
        ResourceHandle model;
        float scale = 0.0f;
        String tagName;
        int glowKind = 0;
        // The body's point the tag names, found again for another body, another
        // item or after an unload (the search by name costs every frame).
        mutable const ModelResource* tagBody = nullptr;
        mutable uint64_t tagUnloads = 0;
        mutable int tag = -1;
    };
    struct DamageEvent {
        float age = 0.0f;
        String text;
    };

    EntityClient();
    ~EntityClient() override;
    EntityClient(const EntityClient&) = delete;
    EntityClient& operator=(const EntityClient&) = delete;

    // The record taken in: a new entity is placed at once, a known one smooths
    // towards its new position over the game's step.
    void apply(const EntityRecord& record, int type, bool isNew);
    int getNetworkType() const { return networkType_; }

    // Set-up from the entry whenever the definition changes: by the entry's
    // type (monster type, class, item, any other object), then the keys every
    // kind reads. What it does not read keeps its earlier value.
    void readDefinition(DatabaseEntry* entry) override;
    virtual void setCharacterClass(int index);
    // The projectiles of the skills, their explosions and "precache" lists, kept loaded.
    void precache(const Array<String>& skills);
    void addPrecacheResource(const String& name);
    void addPrecacheResources(const Array<String>& names);
    void copyVisibleItems(const EntityClient& other);
    // Null drops the override skin; otherwise it takes a copy of the skin's surfaces.
    void setOverrideSkin(const Skin* skin);
    void setSurfaceShader(int surface, const String& shader);
    void restoreSurfaceShader(int surface);
    // Every surface of the class's equipment locations.
    void setBodyTexture(const String& shader);
    // The override skin, else the skin resource once it is in; null otherwise.
    Skin* getSkin() const;
    // The generated name, random head and size of the seed: alike on every client.
    void setNameSeed(uint32_t seed);
    const String& getGeneratedName() const { return generatedName_; }
    int getClassIndex() const { return classIndex_; }
    CharacterClass* getCharacterClass() const { return characterClass_; }
    MonsterArchetype* getArchetype() const { return archetype_; }
    MonsterType* getMonsterType() const { return monsterType_; }
    NpcType getNpcType() const override { return npcType_; }
    float getMoveSpeed() const override { return moveSpeed_; }
    bool canUseItemRequirement(ItemRequirement requirement) override;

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
    // The last position the server sent, where smoothing ends.
    const Position& getNetworkPosition() const { return smoothTo_; }
    float getSmoothSpeed() const { return smoothSpeed_; }

    EntityClient* getLinkedEntity() const override;
    // Where the entity stands and faces: on the entity or the tag it hangs on.
    void getWorldTransform(Position3& position, Matrix3x3& orientation) const;
    // The model's tag posed by the playing animation; the world transform for
    // tag -1 or while the model is not in.
    // Always answers (true), so the effects follow the entity's own fallback.
    bool getTagTransform(int tag, Position3& position, Matrix3x3& orientation) const override;
    // The point of the shown item's model at the location; -1 when any part is missing.
    int getEquipmentTagIndex(int location, const String& name) const override;
    bool getEquipmentTagTransform(int location, int point, Position3& position, Matrix3x3& orientation) const override;
    void getFacingMatrix(Matrix3x3& out) const;
    void setOrientation(const Matrix3x3& orientation);
    bool hasFixedOrientation() const { return hasFixedOrientation_; }
    const Vector3& getAngles() const { return angles_; }

    void setTimer(float duration, int kind);
    float getTimerElapsed() const { return timerElapsed_; }
    float getTimerDuration() const { return timerDuration_; }
    int getTimerKind() const { return timerKind_; }
    int getPower() const { return power_; }
    int getMaxPower() const { return maxPower_; }
    void addDamageEvent(const String& text);
    const Array<DamageEvent>& getDamageEvents() const { return damageEvents_; }
    const VisibleItem& getVisibleItem(int location) const { return visibleItems_[location]; }
    void setVisibleItem(int location, int definition, bool showAlways);

    bool isGate() const { return isGate_; }
    bool isTownGate() const { return isTownGate_; }
    // On level 0, or leading somewhere known.
    bool isGateActive() const;
    bool isItemLike() const;
    bool isItem() const { return isItem_; }
    ItemType getItemType() const { return itemType_; }
    // Hidden by the local player's own drawing, or its or its bearer's hidden state bit.
    bool isHidden() const;
    bool isShown() const;
    void setHiddenExtra(bool hidden) { isHiddenExtra_ = hidden; }
    bool isNpc() const { return isNpc_; }
    bool isNpcGhost() const { return npcGhost_; }
    bool isNpcRenegade() const { return npcRenegade_; }
    bool isNpcThief() const { return npcThief_; }
    bool isPlayerStash() const { return isPlayerStash_; }
    bool isBookshelf() const { return isBookshelf_; }
    bool isLifeStone() const { return isLifeStone_; }
    bool talks() const { return talks_; }
    bool getEquipmentFlag() const { return equipmentFlag_; }
    void setAlwaysHighlighted(bool on) { alwaysHighlighted_ = on; }

    // ----- What the player's clicks and the interface ask (EntityClientActions.cpp) -----

    bool hasQuestToComplete() const;
    bool isRescueTarget() const;
    bool isInPlayerCovenant() const;
    bool isAtWarWithPlayer(CovenantBase* playerCovenant) const;
    bool isUnderMouse() const;
    bool isHighlighted() const;
    bool isPickable() const;
    bool hasDamageBreakingEffect() const;
    bool hasAvailableQuest() const;
    // 0 for an entity that cannot be seen, 0.75 for what lies on the ground, else 1.
    float getMarkerAlpha() const;
    bool isFriendlyOrQuestTarget() const;
    // A forced item use may target it: a creature of the player's covenant, or an NPC of none.
    bool acceptsForcedItem() const;
    // What a click on the entity means now (the click action codes); 0 when nothing.
    int getActionType(bool inReach, bool forced) const;
    bool isAttackable() const { return getActionType(true, true) == 2; }
    // The tooltip: the name, its title, and the hints unless noHints.
    String getHoverText(bool noHints, bool withName, bool withTitle) const;
    bool isHoverable(bool useMode, bool monsters) const;
    bool isVendor() const { return isVendor_; }
    bool isGuardVendor() const { return isGuardVendor_; }
    bool isGambler() const { return isGambler_; }
    bool isUsable() const { return isUsable_; }
    bool isStash() const { return isStash_; }
    bool canAttack() const { return canAttack_; }
    bool givesQuests() const { return givesQuests_; }
    bool showsBlip() const { return showBlip_; }
    bool castsShadow() const { return castsShadow_; }
    // Models that hang on another (a menu's attachments) leave the shadow to it.
    void setCastsShadow(bool on) { castsShadow_ = on; }
    bool drawsIcons() const { return drawIcons_; }
    bool isSecret() const { return isSecret_; }
    bool hidesWhenOutOfSight() const { return hideWhenOutOfSight_; }
    bool isHiddenFromMiniMap() const { return hideFromMiniMap_; }
    float getSelectRadius() const { return selectRadius_; }
    // The largest select radius any client entity had (a bound for picking).
    static float getLargestSelectRadius() { return largestSelectRadius_; }
    float getIconHeight() const { return iconHeight_; }
    const String& getTextFile() const { return textFile_; }
    const String& getNameFile() const { return nameFile_; }
    float getScaleMultiplier() const { return scaleMultiplier_; }
    float getTurnSpeed() const { return turnSpeed_; }
    int getPrecachedCount() const { return precached_.count(); }
    const ResourceHandle& getMapShader() const { return mapShader_; }
    // The maps colour the tiles near it with a map shader: while solid when so set, or always.
    bool usesMapShader() const { return (useMapShaderWhenSolid_ && isSolid()) || alwaysUseMapShader_; }
    bool usesDefaultMapShader() const { return useDefaultMapShader_; }
    // The maps' colour of the entity (a ColorType), taken from the end of its
    // chain of links; kColorNone for no blip.
    int getMapColorIndex() const;
    // False (out untouched) without a blip.
    bool getMapColor(Color& out) const;
    // Marked on the maps; strict (the world map) keeps only party members,
    // the player's own dropped item and the other players.
    bool isShownOnMap(bool strict) const;
    DatabaseEntry* getQuestItemEntry() const { return questItemEntry_; }
    DatabaseEntry* getQuestItemArchetype() const { return questItemArchetype_; }
    void collectStatusEffects(std::vector<StatusEffectClient*>& out) const;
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
    // -1 outside the list.
    int getQuest(int i) const { return i >= 0 && i < quests_.count() ? quests_[static_cast<size_t>(i)] : -1; }
    int getNumQuests() const { return quests_.count(); }
    bool hasQuest(int id) const;
    int getRarity() const { return rarity_; }
    int getItemRarity() const override { return itemRarity_; }
    int getMoneyAmount() const { return moneyAmount_; }
    int getMonsterLevel() const { return level_; }
    uint32_t getNameSeed() const { return nameSeed_; }
    const Position& getGateDestination() const { return gateDestination_; }
    int getModelIndex() const { return modelIndex_; }
    int getAnimationSequence() const { return sequence_; }
    bool getBeamSource(int& entity, int& tag) const override
    {
        entity = sourceEntity_;
        tag = sourceTag_;
        return true;
    }
    bool getBeamTarget(int& entity, int& tag) const override
    {
        entity = targetEntity_;
        tag = targetTag_;
        return true;
    }

    static constexpr int kStateBitNoModel = 0;
    static constexpr int kStateBitHidden = 10;

    // ----- Drawing (EntityClientDrawing.cpp) -----

    // Queues the entity into the world at its world transform, unless its model is hidden.
    virtual void drawInWorld();
    void draw(const Position3& position, const Matrix3x3& rotation);
    // The model (and shown equipment) again with each effect's victim shader.
    void drawStatusEffectShaders(const Position3& position, const Matrix3x3& rotation,
                                 const Array<StatusEffectClient*>& effects, bool childOnly);
    // Null for none: a foreign covenant's crest, else a quest icon.
    const ResourceHandle* chooseOverheadIcon() const;
    void drawOverheadIcon(const ResourceHandle* shader);
    // What the overlays read of the interface's settings, the graphics, the
    // definitions and the client game, read once for a pass over every
    // entity; the settings all off without the interface.
    struct OverlaySettings {
        bool damageNumbers = false;
        bool experienceNumbers = false;
        bool healthBars = false;
        bool playerHealthBar = false;
        bool playerNames = false;
        bool networkGame = false;
        float zoom = 1.0f;
        float damageSpeed = 0.0f;
        float damageMaxTime = 0.0f;
        float damageFadeTime = 0.0f;
        const ResourceHandle* font = nullptr;
        const ResourceHandle* smallFont = nullptr;
        const ResourceHandle* bar = nullptr;
        const EntityBase* localPlayer = nullptr;
        int playerCovenant = -1;
        // The named colours the overlays draw in, each looked up once; others as Color (index) gives them.
        static constexpr int kColours = 9;
        int colourIndex[kColours] = {};
        Color colours[kColours];
        Color colour(int index) const
        {
            for (int k = 0; k < kColours; ++k)
                if (colourIndex[k] == index)
                    return colours[k];
            return Color(index);
        }
        static OverlaySettings read();
    };
    // On the flat screen while shown: damage numbers, health bar, another player's name.
    void drawOverlays() { drawOverlays(OverlaySettings::read()); }
    virtual void drawOverlays(const OverlaySettings& settings);
    void drawDamageEvents();
    void drawHealthBar();
    void drawPlayerName();
    void drawSprite(const Position& point);
    Position3 getShadowLightPosition() const;
    void drawTagAxes();

    // ----- Animation events (EntityClientEvents.cpp) -----

    static constexpr int kEventTypeCount = 15;
    // The listener class of every client entity, registered once at start-up.
    static ClassInfo* registerClass(const String& name, const String& parent,
                                    ClassInfo::RegisterFunction registerEvents,
                                    ClassInfo::RegisterFunction registerHandlers);
    static void registerEventTypes();
    static void registerEventHandlers();
    ClassInfo* getClassInfo() const override { return sClassInfo; }
    EventHandler findHandler(const Event* event) const override;
    void onAnimationEvent(int animation, int kind, int frame) override;
    bool hearsAnimationEvents() const override { return true; }
    // The animation's client commands matching the kind and frame, each handled on the entity.
    void fireAnimationEvents(int animation, int kind, int frame);
    // The sound the definition names under the key; item-like entities only.
    void playDatabaseSound(const String& key);
    void onSound(Event* event);
    void onLoopSound(Event* event);
    void onStopLoopSound(Event* event);
    void onStartEffect(Event* event);
    void onStopEffect(Event* event);
    void onSpawnEffect(Event* event);
    void onStartBeam(Event* event);
    void onStopBeam(Event* event);
    void onStartSwipe(Event* event);
    void onStopSwipe(Event* event);
    void onStartClientModelSwipe(Event* event);
    void onStopClientModelSwipe(Event* event);
    void onStartAttachedSwipe(Event* event);
    void onStopAttachedSwipe(Event* event);
    void onPlayDatabaseSound(Event* event);

private:
    static ClassInfo* sClassInfo;
    static Event* sEventTypes[kEventTypeCount];
    struct ModelPass {
        bool shadow = false;
        Position3 light;
        const ResourceHandle* shader = nullptr;
    };
    void queueModel(const ModelPass& pass, const Position3& position, const Matrix3x3& rotation, float alpha) const;
    void queueEquipment(int location, const ModelPass& pass, const Position3& position, const Matrix3x3& rotation,
                        float alpha) const;
    // The body's point the shown item hangs on; -1 without one.
    int findItemTag(int location, const ModelResource* body) const;
    // The shown item's tag on the body's model; false when it is not drawn.
    bool showsEquipmentAt(int location, const ModelResource* body, int& tag) const;
    // Null while every mesh shows.
    const Array<bool>* surfaceMask(Array<bool>& scratch) const;
    // network: another player of a network game.
    // What the overlays of one entity share: the point on the screen, worked
    // out when one asks, whether this is the local player's entity, another
    // player of a network game or of the player's covenant, and the settings.
    struct OverlayPass {
        std::optional<Vector2> at;
        bool local = false;
        bool network = false;
        bool inPlayerCovenant = false;
        const OverlaySettings& settings;
    };
    bool showsHealthRow(const OverlayPass& pass) const;
    int healthBarColour(const OverlayPass& pass) const;
    OverlayPass startOverlayPass(const OverlaySettings& settings) const;
    const Vector2& screenPoint(OverlayPass& pass) const;
    void drawDamageEvents(OverlayPass& pass);
    void drawHealthBar(OverlayPass& pass);
    void drawPlayerName(OverlayPass& pass);

    void loadMonsterType(DatabaseEntry* entry);
    void loadObjectFlags(DatabaseEntry* entry);
    void loadCommonKeys(DatabaseEntry* entry);
    // The skin's surfaces, made on the first change.
    Skin* makeOverrideSkin();
    void considerLostSound(const StatusEffectClient* lost) const;
    // The frame's rarer steps, apart so that its walk stays small.
    [[gnu::noinline]] void ageDamageEvents(float dt);
    [[gnu::noinline]] void advanceTimer(float dt);
    [[gnu::noinline]] void animateGate();

    int networkType_ = -1;
    // What every frame reads, on one cache line of its own: the walk over the
    // slots is bound by the lines it touches in each entity.
    alignas(64) Position smoothTo_;
    float smoothSpeed_ = 0.0f;
    float turnSpeed_ = 0.0f;
    float timerDuration_ = 0.0f;
    float timerElapsed_ = 0.0f;
    bool isMoving_ = false;
    bool isGate_ = false;
    mutable bool holdFirstFrame_ = false;
    // In the order they came; side by side, as the overlays read them each frame.
    Array<DamageEvent> damageEvents_;
    Array<StatusEffectClient*> statusEffects_;
    int timerKind_ = 0;
    Vector3 angles_;
    Position smoothFrom_;
    bool hasTarget_ = false;
    int power_ = 0;
    int maxPower_ = 0;
    int classIndex_ = -1;
    CharacterClass* characterClass_ = nullptr;
    bool isNpc_ = false;
    NpcType npcType_ = kNpcTypeNone;
    bool npcGhost_ = false, npcRenegade_ = false, npcThief_ = false;
    bool isStash_ = false, isPlayerStash_ = false, isBookshelf_ = false, isPedestal_ = false;
    bool isUsable_ = false;
    bool isToggleUsable_ = false, useOnlyWhenSolid_ = false, isLifeStone_ = false;
    int level_ = 0;
    bool isNpcList_ = false;
    bool canAttack_ = false;
    bool isTownGate_ = false;
    Position gateDestination_;
    bool equipmentFlag_ = false;
    bool isVendor_ = false, isGuardVendor_ = false, isGambler_ = false, talks_ = false;
    bool alwaysHighlighted_ = false;
    bool hasFixedOrientation_ = false;
    Matrix3x3 orientation_{};
    bool isHiddenExtra_ = false;
    bool isItem_ = false;
    int itemRarity_ = 0;
    ItemType itemType_ = kItemTypeOther;
    int moneyAmount_ = 1;
    int rarity_ = 0;
    ResourceHandle skin_;
    std::unique_ptr<Skin> overrideSkin_;
    VisibleItem visibleItems_[kVisibleItems];
    bool givesQuests_ = false;
    ResourceHandle questAvailableIcon_;
    ResourceHandle questCompletedIcon_;
    bool canBeRescued_ = false, canReceiveDelivery_ = false, canBeEscorted_ = false;
    float iconHeight_ = 0.0f;
    Array<int32_t> quests_;
    bool projectileLinked_ = false;
    int sourceEntity_ = -1, sourceTag_ = -1, targetEntity_ = -1, targetTag_ = -1;
    DatabaseEntry* questItemEntry_ = nullptr;
    DatabaseEntry* questItemArchetype_ = nullptr;
    String nameFile_;
    String generatedName_;
    uint32_t nameSeed_ = 0;
    bool hideFromMiniMap_ = false, showAltHelp_ = false;
    Array<ResourceHandle> precached_;
    bool showBlip_ = true, castsShadow_ = true;
    float moveSpeed_ = 0.0f;
    MonsterArchetype* archetype_ = nullptr;
    MonsterType* monsterType_ = nullptr;
    bool drawIcons_ = true;
    float scaleMultiplier_ = 1.0f;
    bool fakeAttach_ = false;
    String textFile_;
    float selectRadius_ = 0.0f;
    static inline float largestSelectRadius_ = 0.0f;
    void setSelectRadius(float radius)
    {
        selectRadius_ = radius;
        largestSelectRadius_ = std::max(largestSelectRadius_, radius);
    }
    bool isSecret_ = false;
    bool hideWhenOutOfSight_ = false;
    ResourceHandle mapShader_;
    bool useMapShaderWhenSolid_ = false, alwaysUseMapShader_ = false, useDefaultMapShader_ = false;
    int modelIndex_ = -1;
    int sequence_ = 0;
};
