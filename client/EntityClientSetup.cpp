// How a client entity sets itself up from its database entry, and how its
// appearance follows the server: shown equipment, skin changes, name seed.
#include <memory>

#include "client/EntityClient.h"

#include "client/GameClient.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/defs/NameGenerator.h"
#include "game/defs/SkillDefinition.h"
#include "render/model/Skin.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// The stream the name seed draws the head and the size from.
constexpr int kNameSeedStream = 3;

void requestShader(const String& name, ResourceHandle& handle, int kind)
{
    if (gShaderSystem)
        gShaderSystem->requestShader(name, handle, kind);
}

} // namespace

// The part that depends on the entry's type runs first and loadCommonKeys last, because the common
// radius and select radius fill in only where the first part left 0. A null entry changes nothing.
void EntityClient::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    isItem_ = false;
    switch (entry->getType()) {
    case kDatabaseEntryTypeMonsterType: loadMonsterType(entry); break;
    case kDatabaseEntryTypeClass: {
        const CharacterClass* found =
            gGameDefinitions ? gGameDefinitions->findCharacterClass(entry->getString("Name")) : nullptr;
        // A class name that is not found, or missing definitions, falls back to class 0.
        setCharacterClass(found ? found->classIndex : 0);
        break;
    }
    case kDatabaseEntryTypeItem:
        isItem_ = true;
        itemType_ = itemTypeFromName(entry->getString("ItemType"));
        break;
    default: loadObjectFlags(entry); break;
    }
    loadCommonKeys(entry);
}

void EntityClient::loadMonsterType(DatabaseEntry* entry)
{
    archetype_ = gGameDefinitions ? gGameDefinitions->findMonsterArchetype(entry->getString("Archetype")) : nullptr;
    monsterType_ = gGameDefinitions ? gGameDefinitions->getMonsterTypeByEntry(entry->getIndex()) : nullptr;
    // Both halves are needed. If either lookup fails, the whole block is skipped and the flags,
    // radius and text file keep the values they had.
    if (archetype_ && monsterType_) {
        const MonsterArchetype& a = *archetype_;
        // This must come before setRadius below: setCharacterClass sets the class's radius, and
        // the archetype's has to replace it. The other way round the class would win whenever the
        // index changes.
        setCharacterClass(a.classIndex);
        isNpc_ = a.npc;
        npcType_ = a.npcType;
        npcGhost_ = a.npcGhost;
        npcRenegade_ = a.npcRenegade;
        npcThief_ = a.npcThief;
        givesQuests_ = a.givesQuests;
        canBeRescued_ = a.canBeRescued;
        canReceiveDelivery_ = a.canReceiveDelivery;
        canBeEscorted_ = a.canBeEscorted;
        nameFile_ = a.randomNameFile;
        canAttack_ = a.canBeAttacked;
        isVendor_ = entry->getBool("Vendor");
        isGuardVendor_ = entry->getBool("GuardVendor");
        isGambler_ = entry->getBool("Gambler");
        talks_ = entry->getBool("Talks");
        setRadius(a.radius);
        setSelectRadius(a.selectRadius);
        hideFromMiniMap_ = a.hideFromMiniMap;
        const String& typeText = entry->getString("TextFile");
        // The entry's own text file wins over the archetype's, so one monster can speak
        // differently from the rest of its kind.
        textFile_ = typeText.empty() ? a.textFile : typeText;
        requestShader("Textures/Icons/questAvailable.tga", questAvailableIcon_, kShaderKindTransparentEffect);
        requestShader("Textures/Icons/questCompleted.tga", questCompletedIcon_, kShaderKindTransparentEffect);
        addPrecacheResource(a.onSightSound);
        addPrecacheResource(a.idleSound);
        // Skills come from both the archetype and the monster type, so the projectiles of either
        // are requested before the first shot needs them.
        precache(a.skills);
        precache(monsterType_->skills);
        addPrecacheResources(a.precache);
        addPrecacheResources(monsterType_->precache);
    }
    level_ = 0;
}

void EntityClient::loadObjectFlags(DatabaseEntry* entry)
{
    isStash_ = entry->getBool("Stash");
    isPlayerStash_ = entry->getBool("PlayerStash");
    isBookshelf_ = entry->getBool("Bookshelf");
    isPedestal_ = entry->getBool("Pedestal");
    isNpcList_ = entry->getBool("NpcList");
    isUsable_ = entry->getBool("UsableObject");
    isToggleUsable_ = entry->getBool("ToggleUsableObject");
    useOnlyWhenSolid_ = entry->getBool("UseOnlyWhenSolid");
    isGate_ = entry->getBool("Gate");
    isTownGate_ = entry->getBool("TownGate");
    isLifeStone_ = entry->getBool("LifeStone");
    hideFromMiniMap_ = entry->getBool("HideFromMiniMap");
    showAltHelp_ = entry->getBool("ShowAltHelp");
    canAttack_ = entry->getBool("CanAttack");
}

void EntityClient::loadCommonKeys(DatabaseEntry* entry)
{
    const String& skinName = entry->getString("SkinName");
    if (!skinName.empty() && gResourceSystem)
        gResourceSystem->request(skinName, skin_);
    iconHeight_ = entry->getFloat("IconHeight");
    // An archetype's or a class's size stands.
    if (getRadius() == 0.0f)
        setRadius(entry->getFloat("Radius"));
    // The same rule as for the radius: with an archetype select radius of 1.5 the entry's value is
    // ignored, with 0 it is used.
    if (selectRadius_ == 0.0f)
        setSelectRadius(entry->getFloat("SelectRadius"));
    showBlip_ = !entry->getBool("NoBlip");
    castsShadow_ = !entry->getBool("NoShadow");
    drawIcons_ = !entry->getBool("DontDrawIcons");
    setSolidType(entry->getString("SolidType"));
    fakeAttach_ = entry->getBool("FakeAttach");
    isSecret_ = entry->getBool("Secret");
    setBlocksSightFlag(entry->getBool("BlocksSight"));
    hideWhenOutOfSight_ = entry->getBool("HideWhenOutOfSight");
    // The key is tested first, so an entry that does not name a map shader leaves the handle as it
    // was.
    if (entry->hasKey("MapShader"))
        requestShader(entry->getString("MapShader"), mapShader_, kShaderKindTransparentEffect);
    useMapShaderWhenSolid_ = entry->getBool("UseMapShaderWhenSolid");
    alwaysUseMapShader_ = entry->getBool("AlwaysUseMapShader");
    useDefaultMapShader_ = entry->getBool("UseDefaultMapShader");
    if (entry->getBool("DontAnimate"))
        freezeAnimation();
    turnSpeed_ = entry->getFloat("TurnSpeed");
}

void EntityClient::setCharacterClass(int index)
{
    // Setting the same class again does nothing, so a radius changed since then is not put back to
    // the class's.
    if (index == classIndex_)
        return;
    classIndex_ = index;
    characterClass_ = gGameDefinitions ? gGameDefinitions->getCharacterClass(index) : nullptr;
    // The new index is kept even when no class is found for it; the model and radius then stay as
    // they were, and characterClass_ is null.
    if (!characterClass_)
        return;
    setModel(characterClass_->modelName);
    setRadius(characterClass_->radius);
}

// Follows each skill to its projectile's database entry and requests the model, the explosion and
// whatever the entry lists under "precache". A skill that is unknown, has no projectile or names a
// missing entry is skipped without stopping the others.
void EntityClient::precache(const Array<String>& skills)
{
    if (!gGameDefinitions || !gDatabase)
        return;
    for (const String& name : skills) {
        const SkillDefinition* skill = gGameDefinitions->findSkillDefinition(name);
        if (!skill || skill->projectile.empty())
            continue;
        const DatabaseEntry* projectile = gDatabase->findEntry(skill->projectile);
        if (!projectile)
            continue;
        addPrecacheResource(projectile->getString("ModelName"));
        addPrecacheResource(projectile->getString("ExplosionName"));
        Array<String> more;
        projectile->getStringValues("precache", more);
        addPrecacheResources(more);
    }
}

void EntityClient::addPrecacheResource(const String& name)
{
    if (name.empty() || !gResourceSystem)
        return;
    // The handle is added first and filled in place, so the entity holds one handle for each name
    // requested. Empty names have returned above and leave no blank handles behind.
    precached_.emplace_back();
    gResourceSystem->request(name, precached_.back());
}

void EntityClient::addPrecacheResources(const Array<String>& names)
{
    for (const String& name : names)
        addPrecacheResource(name);
}

// Dresses one location in the item with the given database index. A negative index, or one without
// an entry, undresses it: the surface shader goes back to the skin's own and the model handle is
// emptied.
void EntityClient::setVisibleItem(int location, int definition, bool showAlways)
{
    if (location < 0 || location >= kVisibleItems)
        return;
    VisibleItem& item = visibleItems_[location];
    // An unchanged definition ends the call, so repeated updates do not request shaders and models
    // again. A change of showAlways alone therefore has no effect.
    if (item.definition == definition)
        return;
    item.definition = definition;
    item.tagBody = nullptr;
    const DatabaseEntry* entry = gDatabase && definition >= 0 ? gDatabase->getEntry(definition) : nullptr;
    if (characterClass_) {
        // The texture key is built from the class name without its token markers, so one item can
        // carry a different texture for each class. Without a class no texture is changed, but the
        // model below still is.
        const String key = "SkinTextureName" + Translation::removeTokenMarkers(characterClass_->name);
        // Players, and NPCs with equipmentFlag_ set, are dressed surface by surface. Other NPCs
        // react to the chest alone, whose texture covers every surface of the class.
        if (!isNpc_ || equipmentFlag_) {
            const int surface = characterClass_->getSurface(location);
            if (surface != -1) {
                const String shader = entry ? entry->getString(key) : String();
                if (shader.empty())
                    restoreSurfaceShader(surface);
                else
                    setSurfaceShader(surface, shader);
            }
        } else if (location == kEquipedLocationChest) {
            setBodyTexture(entry ? entry->getString(key) : String());
        }
    }
    const String& modelName = entry ? entry->getString("UseModelName") : String();
    // A separate model needs an entry that names an "mdl" file and either showAlways or the
    // entry's ShowOnBody. Failing one of these, the location shows no model, though its texture
    // may still have changed above.
    if (entry && !modelName.empty() && (showAlways || entry->getBool("ShowOnBody")) &&
        FileSystem::hasExtension(modelName, "mdl") && gResourceSystem) {
        String path = modelName;
        FileSystem::addDirectoryPrefix("Models", path);
        gResourceSystem->request(path, item.model);
        item.scale = entry->getFloat("Scale");
        item.tagName = entry->getString("TagName");
        // The order decides for an item with several marks: one that is both unique and in a set
        // gets 6, one in a set and an artifact gets 5.
        item.glowKind = entry->getBool("Unique")           ? 6
                        : !entry->getString("Set").empty() ? 5
                        : entry->getBool("Artifact")       ? 7
                                                           : 0;
    } else {
        item.model = ResourceHandle();
    }
}

void EntityClient::copyVisibleItems(const EntityClient& other)
{
    for (int i = 0; i < kVisibleItems; ++i)
        visibleItems_[i] = other.visibleItems_[i];
}

// The override is a private copy of the shared skin, made at the first change so that other users
// of the resource do not see it. If the skin is not loaded by then, copySurfaces gets null, and
// the copy is not made again later.
Skin* EntityClient::makeOverrideSkin()
{
    if (!overrideSkin_) {
        overrideSkin_ = std::make_unique<Skin>();
        const bool in = skin_.isValid() && gResourceSystem && gResourceSystem->isLoaded(skin_);
        overrideSkin_->copySurfaces(in ? dynamic_cast<Skin*>(gResourceSystem->getIfFound(skin_)) : nullptr);
    }
    return overrideSkin_.get();
}

void EntityClient::setOverrideSkin(const Skin* skin)
{
    // Null removes the override, and getSkin goes back to the shared skin.
    if (!skin) {
        overrideSkin_.reset();
        return;
    }
    if (!overrideSkin_)
        overrideSkin_ = std::make_unique<Skin>();
    // The surfaces are copied into this entity's own skin, so the caller's skin is not kept.
    overrideSkin_->copySurfaces(skin);
}

void EntityClient::setSurfaceShader(int surface, const String& shader)
{
    ResourceHandle handle;
    requestShader(shader, handle, kShaderKindSphereMapped);
    // makeOverrideSkin has to run before the next line, which uses overrideSkin_ without a test.
    // The shader's name is stored beside its handle, so the two have to change together.
    makeOverrideSkin()->setSurfaceShader(surface, handle);
    if (ModelSurface* s = overrideSkin_->findSurface(surface))
        s->shaderName = shader;
}

void EntityClient::restoreSurfaceShader(int surface)
{
    // Without an override the shared skin is already showing, so there is nothing to restore and
    // no copy is made.
    if (!overrideSkin_ || surface < 0)
        return;
    const bool in = skin_.isValid() && gResourceSystem && gResourceSystem->isLoaded(skin_);
    const Skin* resource = in ? dynamic_cast<Skin*>(gResourceSystem->getIfFound(skin_)) : nullptr;
    // Handle and name are both taken from the shared skin. If it is not loaded, the surface gets
    // an empty handle and an empty name.
    overrideSkin_->setSurfaceShader(surface, resource ? resource->getSurfaceShader(surface) : ResourceHandle());
    const ModelSurface* original = resource ? resource->findSurface(surface) : nullptr;
    if (ModelSurface* s = overrideSkin_->findSurface(surface))
        s->shaderName = original ? original->shaderName : String();
}

void EntityClient::setBodyTexture(const String& shader)
{
    if (!characterClass_)
        return;
    // A surface of -1 marks a location that the class has no surface for. An empty shader restores
    // the others one by one, which leaves changes to surfaces outside this list alone.
    for (int surface : characterClass_->surface) {
        if (surface == -1)
            continue;
        if (shader.empty())
            restoreSurfaceShader(surface);
        else
            setSurfaceShader(surface, shader);
    }
}

Skin* EntityClient::getSkin() const
{
    if (overrideSkin_)
        return overrideSkin_.get();
    // Drawn once it is in: the client never waits for the loader here.
    if (!skin_.isValid() || !gResourceSystem || !gResourceSystem->isLoaded(skin_))
        return nullptr;
    return dynamic_cast<Skin*>(gResourceSystem->getIfFound(skin_));
}

void EntityClient::setNameSeed(uint32_t seed)
{
    // The same seed again must not roll again: the name, head and scale already stand for it.
    if (seed == nameSeed_)
        return;
    nameSeed_ = seed;
    if (!nameFile_.empty() && gNameGenerator)
        generatedName_ = gNameGenerator->generateName(nameFile_, seed);
    // Seeding the stream just before the draws makes the look follow from the seed, so equal seeds
    // and archetypes give the same head and size. The head is drawn first and the scale second;
    // swapping them would change the look for every seed.
    if (gRandomSystem)
        gRandomSystem->setSeed(kNameSeedStream, seed);
    if (!archetype_)
        return;
    const Array<String>& heads = archetype_->randomHeadTextures;
    if (archetype_->headSurface != -1 && !heads.empty())
        setSurfaceShader(archetype_->headSurface,
                         heads[static_cast<size_t>(RandomSystem::randomInt(heads.count(), kNameSeedStream))]);
    if (archetype_->randomScale)
        scaleMultiplier_ =
            RandomSystem::randomRange(archetype_->minRandomScale, archetype_->maxRandomScale, kNameSeedStream);
}

// The class answers first. After that the entity must be a recruit of the player's covenant,
// matched by entity number, with a learnt skill that carries the requirement.
bool EntityClient::canUseItemRequirement(ItemRequirement requirement)
{
    if (characterClass_ && characterClass_->canUseItemRequirement(requirement))
        return true;
    // A recruit of the player's covenant may by one of its skills that it has learnt.
    const PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!covenant || !gDatabase || !gGameDefinitions)
        return false;
    for (int slot = 0; slot < covenant->getNumRecruitSlots(); ++slot) {
        const RecruitClient* recruit = covenant->getRecruit(slot);
        if (!recruit || recruit->getEntityNumber() != getEntityNumber())
            continue;
        for (int i = 0; i < recruit->getNumSkills(); ++i) {
            const DatabaseEntry* entry = gDatabase->getEntry(recruit->getSkill(i));
            const SkillDefinition* skill = entry ? gGameDefinitions->findSkillDefinition(entry->getName()) : nullptr;
            if (skill && skill->hasItemRequirement(requirement) && recruit->stats.get(kCharacterStatSkill1 + 1 + i) > 0)
                return true;
        }
        // The recruit for this entity has been found and none of its skills fit, so the remaining
        // slots need no look.
        return false;
    }
    return false;
}
