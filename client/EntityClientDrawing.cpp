// What a client entity queues into the world each frame (model, shadow,
// outline, effect shaders, equipment, overhead icon) and what it draws on the
// flat screen after (damage numbers, health bar, another player's name).
#include <algorithm>
#include <cmath>

#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/StatusEffectClient.h"
#include "engine/core/ColorType.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/model/ModelResource.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UISystem.h"

namespace {

// These four ids are arguments for standard(), which turns each into a resource handle owned by
// the graphics system.
constexpr int kStandardFontSmall = 2;
constexpr int kStandardFontDefault = 3;
constexpr int kStandardShadow = 5;
constexpr int kStandardGradientWhite = 11;
constexpr int kStateBitNoBar = 1;
constexpr int kStateBitEscorted = 8;
constexpr float kBlobShadowSize = 32.0f;
constexpr float kBlobShadowAlpha = 0.5f;
constexpr float kFirstDamageLine = 480.0f;
// Added back after a line's height is taken off, so stacked damage texts sit two units closer than
// their full height.
constexpr float kDamageLineGap = 2.0f;

// Lives as long as the program because standard() returns a reference to it and OverlaySettings
// keeps the address.
const ResourceHandle kNoShader;

Color named(int index) { return Color(index); }

// Falls back to kNoShader when the id is unknown, so callers can take the address of the result
// without a null test. gGraphicsSystem must exist before the call.
const ResourceHandle& standard(int id)
{
    const ResourceHandle* handle = gGraphicsSystem->getStandardResource(id);
    return handle ? *handle : kNoShader;
}

// The overlays divide by this value, so a zoom of zero or less is replaced by 1.
float zoomOf()
{
    const float zoom = gGraphicsSystem->getZoom();
    return zoom > 0.0f ? zoom : 1.0f;
}

} // namespace

// ----------------------------------------------------------------- world pass

void EntityClient::drawInWorld()
{
    // Returning here drops the overhead icon as well as the model, since draw() queues both.
    if (hasFlag(kStateBitNoModel))
        return;
    Position3 position;
    Matrix3x3 rotation;
    getWorldTransform(position, rotation);
    draw(position, rotation);
}

// A linked entity lends its position, so both cast shadows from the same light. From (500, 300, 0)
// the light stands at (400, 200, 150).
Position3 EntityClient::getShadowLightPosition() const
{
    const EntityClient* linked = getLinkedEntity();
    const Position& from = linked ? linked->getPosition() : getPosition();
    Position3 light(from);
    light.x -= 100.0f;
    light.y -= 100.0f;
    light.z += 150.0f;
    return light;
}

// Null means that no surface is switched off, which also covers an empty mask. Otherwise the
// result points into the caller's scratch array and is good only while that array lives.
const Array<bool>* EntityClient::surfaceMask(Array<bool>& scratch) const
{
    const BitArray& mask = getMeshMask();
    if (std::find(mask.begin(), mask.end(), false) == mask.end())
        return nullptr;
    scratch.assign(mask.begin(), mask.end());
    return &scratch;
}

// The location must lie in 0 to kVisibleItems - 1, as it indexes the array unchecked. The tag is
// written only once the item, the body and the helmet rule have passed, so callers start it at -1.
bool EntityClient::showsEquipmentAt(int location, const ModelResource* body, int& tag) const
{
    const VisibleItem& item = visibleItems_[location];
    if (!item.model.isValid() || !body)
        return false;
    // Only the head location asks the game client, and without a game client the helmet stays
    // visible.
    if (location == kEquipedLocationHead && gGameClient && !gGameClient->drawPlayerHelmet(this))
        return false;
    tag = findItemTag(location, body);
    return tag >= 0;
}

// Every body pass goes through here with the same pose, and only the shadow flag, light and shader
// differ. That keeps the shadow, outline and effect passes lined up with the plain model.
void EntityClient::queueModel(const ModelPass& pass, const Position3& position, const Matrix3x3& rotation,
                              float alpha) const
{
    // Declared outside the call because surfaceMask() may return a pointer to it, which has to
    // stay valid while addModel runs.
    Array<bool> scratch;
    gGraphicsSystem->addModel(const_cast<EntityClient*>(this), getModelHandle(), getSkin(), getAnimation(),
                              getAnimationTime(), position, rotation, getDirection(), getScale(), isHighlighted(),
                              alpha, false, pass.shadow, pass.light, pass.shader ? *pass.shader : kNoShader,
                              surfaceMask(scratch));
}

// An item has no skin, animation or surface mask here and uses its own scale, but it shares the
// entity's alpha, direction and highlight. The position and rotation are those of the tag it hangs
// on.
void EntityClient::queueEquipment(int location, const ModelPass& pass, const Position3& position,
                                  const Matrix3x3& rotation, float alpha) const
{
    const VisibleItem& item = visibleItems_[location];
    gGraphicsSystem->addModel(const_cast<EntityClient*>(this), item.model, nullptr, -1, 0.0f, position, rotation,
                              getDirection(), item.scale, isHighlighted(), alpha, false, pass.shadow, pass.light,
                              pass.shader ? *pass.shader : kNoShader, nullptr);
}

void EntityClient::draw(const Position3& position, const Matrix3x3& rotation)
{
    if (!gGraphicsSystem)
        return;
    const float alpha = getAlpha();
    // Written as a negated comparison so that a NaN alpha is turned away along with zero and
    // negative ones. Nothing is queued then, not even the icon.
    if (!(alpha > 0.0f))
        return;
    if (getModelHandle().isValid() && getAnimation() >= 0) {
        const Position3 light = getShadowLightPosition();
        queueModel(ModelPass{}, position, rotation, alpha);
        const int shadowMode = gGraphicsSystem->getShadowMode();
        // Mode 1 lays a flat dark quad at the entity's position, and mode 2 queues the model again
        // as a shadow lit from the shared light. With another mode neither is queued.
        if (castsShadow_ && !isHidden()) {
            if (shadowMode == 1)
                gGraphicsSystem->queueGroundQuad(standard(kStandardShadow), position, kBlobShadowSize,
                                                 named(kColorBlack), kBlobShadowAlpha);
            else if (shadowMode == 2)
                queueModel(ModelPass{true, light, nullptr}, position, rotation, alpha);
        }
        const bool outlined = gGameClient && gGameClient->getEntityUnderMouse() && isUnderMouse() && !isSecret_;
        // Stays null when the entity is not outlined or no shader exists for its map colour, so
        // one pointer decides the outline for the body and for the equipment below.
        const ResourceHandle* outline = outlined ? gGraphicsSystem->getOutlineShader(getMapColorIndex()) : nullptr;
        if (outline)
            queueModel(ModelPass{false, light, outline}, position, rotation, alpha);
        // The entity's own effects are all considered, while those of a linked entity count only
        // if they are marked to show on the child. Both are drawn over this entity's body and
        // equipment.
        drawStatusEffectShaders(position, rotation, statusEffects_, false);
        if (const EntityClient* linked = getLinkedEntity())
            drawStatusEffectShaders(position, rotation, linked->getStatusEffects(), true);

        // The tags are looked up on the body, so a missing model makes showsEquipmentAt() refuse
        // every location.
        const ModelResource* body = getModel();
        for (int location = 0; location < kVisibleItems; ++location) {
            int tag = -1;
            if (!showsEquipmentAt(location, body, tag))
                continue;
            Position3 at;
            Matrix3x3 axes;
            getTagTransform(tag, at, axes);
            queueEquipment(location, ModelPass{}, at, axes, alpha);
            if (shadowMode == 2 && castsShadow_)
                queueEquipment(location, ModelPass{true, light, nullptr}, at, axes, alpha);
            // Stricter than the body's test: the entity under the mouse must be this very object.
            if (outline && gGameClient->getEntityUnderMouse() == this)
                queueEquipment(location, ModelPass{false, light, outline}, at, axes, alpha);
            // Only kinds 5 to 7 get an additional pass over the item. A kind of 4 or 8 leaves it
            // with the passes above.
            const int glow = visibleItems_[location].glowKind;
            if (glow >= 5 && glow <= 7)
                if (const ResourceHandle* shader = gGraphicsSystem->getGlowShader(glow))
                    queueEquipment(location, ModelPass{false, light, shader}, at, axes, alpha);
        }
        if (gGraphicsSystem->isShowTagsOn())
            drawTagAxes();
    }
    // Kept outside the model block so that an entity with no valid model or animation can still
    // show its icon.
    drawOverheadIcon(chooseOverheadIcon());
}

// Each effect with a shader queues the body and all shown equipment once more, so two such effects
// add two full passes. With childOnly set, effects not marked for the child are skipped.
void EntityClient::drawStatusEffectShaders(const Position3& position, const Matrix3x3& rotation,
                                           const Array<StatusEffectClient*>& effects, bool childOnly)
{
    const float alpha = getAlpha();
    const ModelResource* body = getModel();
    for (StatusEffectClient* effect : effects) {
        if (!effect || effect->victimShader.empty() || (childOnly && !effect->victimShaderOnChild))
            continue;
        // The handle is stored in the effect itself, so once it is valid later frames reuse it
        // without another request.
        if (!effect->victimShaderHandle.isValid() && gShaderSystem)
            gShaderSystem->requestShader(effect->victimShader, effect->victimShaderHandle,
                                         kShaderKindTransparentEffect);
        const ModelPass pass{false, Position3(), &effect->victimShaderHandle};
        queueModel(pass, position, rotation, alpha);
        for (int location = 0; location < kVisibleItems; ++location) {
            int tag = -1;
            if (!showsEquipmentAt(location, body, tag))
                continue;
            Position3 at;
            Matrix3x3 axes;
            getTagTransform(tag, at, axes);
            queueEquipment(location, pass, at, axes, alpha);
        }
    }
}

// The first match wins, so the order is the priority: covenant crest, finished quest, available
// quest, then rescue, delivery and escort. A member of the player's own covenant gets no icon,
// even with a quest to offer.
const ResourceHandle* EntityClient::chooseOverheadIcon() const
{
    if (gGameClient && getCovenantIndex() != -1) {
        if (getCovenantIndex() == gGameClient->getPlayerCovenantIndex())
            return nullptr;
        // If the covenant can't be found, control falls through to the quest checks.
        if (CovenantClient* covenant = gGameClient->getCovenant(getCovenantIndex(), false))
            return &covenant->getCrestShader();
    }
    if (hasQuestToComplete())
        return &questCompletedIcon_;
    if (hasAvailableQuest())
        return &questAvailableIcon_;
    if (isRescueTarget())
        return &questCompletedIcon_;
    // Requires full opacity, so an entity that is still fading shows no delivery icon.
    if (canReceiveDelivery_ && getAlpha() >= 1.0f)
        return &questCompletedIcon_;
    if (canBeEscorted_ && !hasFlag(kStateBitEscorted))
        return &questCompletedIcon_;
    return nullptr;
}

// Accepts the null that chooseOverheadIcon() returns for no icon. Dead entities and those with
// drawIcons_ off are skipped too.
void EntityClient::drawOverheadIcon(const ResourceHandle* shader)
{
    if (!shader || !shader->isValid() || !isAlive() || !drawIcons_ || !gGameDefinitions)
        return;
    Position3 at(getPosition());
    at.z += iconHeight_;
    gGraphicsSystem->addParticle(at, 0.0f, gGameDefinitions->getOverHeadIconSize(), named(kColorWhite),
                                 gGameDefinitions->getOverHeadIconAlpha(), *shader, 0.0f);
}

// Visits each point from the first tag index to the last point of the model and draws the three
// rows of its rotation as coloured lines.
void EntityClient::drawTagAxes()
{
    const ModelResource* model = getModel();
    if (!model)
        return;
    for (int point = model->getFirstTagIndex(); point < model->getNumPoints(); ++point) {
        Position3 at;
        Matrix3x3 axes;
        getTagTransform(point, at, axes);
        const Vector3 from(at.x, at.y, at.z);
        const float lengths[3] = {10.0f, 5.0f, 2.5f};
        const int colours[3] = {kColorRed, kColorGreen, kColorBlue};
        for (int axis = 0; axis < 3; ++axis) {
            Vector3 direction(axes.m[axis][0], axes.m[axis][1], axes.m[axis][2]);
            const float length = direction.length();
            // A row of zero length is left alone to avoid dividing by zero. A third row of (0, 0,
            // 2) becomes (0, 0, 1) and is then drawn 2.5 units long.
            if (length > 0.0f)
                direction = direction * (1.0f / length);
            gGraphicsSystem->drawLine3D(from, from + direction * lengths[axis], 1.0f, named(colours[axis]), -1);
        }
    }
}

// Uses only x and y of the point, and needs a valid model and an animation just as draw() does for
// its model passes.
void EntityClient::drawSprite(const Position& point)
{
    if (!gGraphicsSystem || !getModelHandle().isValid() || getAnimation() < 0)
        return;
    gGraphicsSystem->drawSpriteAt(getModelHandle(), getAnimation(), getAnimationTime(), Vector2(point.x, point.y),
                                  getScale(), getDirection());
}

// ------------------------------------------------------------- screen overlays

EntityClient::OverlaySettings EntityClient::OverlaySettings::read()
{
    // Takes one snapshot of options, resources and definitions. Where a system is absent, its
    // fields keep the defaults of the struct.
    OverlaySettings settings;
    if (gUISystem) {
        settings.damageNumbers = gUISystem->isShowDamageNumbers();
        settings.experienceNumbers = gUISystem->isShowXpNumbers();
        settings.healthBars = gUISystem->isInGameHealthBars();
        settings.playerHealthBar = gUISystem->isPlayerHealthBar();
        settings.playerNames = gUISystem->isShowPlayerNames();
    }
    settings.networkGame = gClientSystem && gClientSystem->isNetworkGameActive();
    if (gGraphicsSystem) {
        settings.zoom = zoomOf();
        // These are pointers to handles held elsewhere, not copies. A resource that isn't found
        // points to kNoShader, so the pointer itself is not null.
        settings.font = &standard(kStandardFontDefault);
        settings.smallFont = &standard(kStandardFontSmall);
        settings.bar = &standard(kStandardGradientWhite);
    }
    if (gGameDefinitions) {
        settings.damageSpeed = gGameDefinitions->getDamageEventSpeed();
        settings.damageMaxTime = gGameDefinitions->getDamageEventMaxTime();
        settings.damageFadeTime = gGameDefinitions->getDamageEventFadeTime();
    }
    if (gGameClient) {
        settings.localPlayer = gGameClient->getPlayerEntity();
        settings.playerCovenant = gGameClient->getPlayerCovenantIndex();
    }
    // Holds every colour the overlay methods ask for through settings.colour(). A new colour used
    // there belongs in this list too, with kColours raised to match.
    const int used[OverlaySettings::kColours] = {kColorBlack, kColorWhite,       kColorYellow, kColorGreen, kColorRed,
                                                 kColorBlue,  kColorForestGreen, kColorMaroon, kColorOrange};
    for (int k = 0; k < OverlaySettings::kColours; ++k) {
        settings.colourIndex[k] = used[k];
        settings.colours[k] = named(used[k]);
    }
    return settings;
}

void EntityClient::drawOverlays(const OverlaySettings& settings)
{
    if (!gGraphicsSystem || !isShown())
        return;
    // One pass serves all three overlays, so the screen position is worked out at most once and is
    // shared.
    OverlayPass pass = startOverlayPass(settings);
    drawDamageEvents(pass);
    drawHealthBar(pass);
    drawPlayerName(pass);
}

EntityClient::OverlayPass EntityClient::startOverlayPass(const OverlaySettings& settings) const
{
    OverlayPass pass{std::nullopt, settings.localPlayer == this, false, false, settings};
    // networkGame is true only if gClientSystem existed when the settings were read, which is what
    // allows the call here. The local player never counts as a network player.
    pass.network = settings.networkGame && !pass.local && gClientSystem->isNetworkPlayer(getEntityNumber());
    // As isInPlayerCovenant answers.
    pass.inPlayerCovenant =
        getCovenantIndex() != -1 && settings.playerCovenant != -1 && getCovenantIndex() == settings.playerCovenant;
    return pass;
}

// Projects on first use and keeps the result in the pass, so entities with nothing to show cost no
// projection. gClientSystem must exist: two callers test it, and drawPlayerName() relies on
// pass.network.
const Vector2& EntityClient::screenPoint(OverlayPass& pass) const
{
    if (!pass.at)
        pass.at = gClientSystem->worldToScreen(getPosition(), true);
    return *pass.at;
}

namespace {

enum DamageTextKind { kDamageNumber, kGainNumber, kExperienceNumber, kDamageWord };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Sorts a text by its form alone: "25xp" is experience, "+10" a gain, "-12" a number and "Miss" a
// word. A text shorter than two characters counts as a number.
DamageTextKind classify(const String& text)
{
    const int n = text.length();
    if (n < 2)
        return kDamageNumber;
    const char* s = text.c_str();
    // Tested before the plus sign, so "+10xp" counts as experience and not as a gain.
    if (n >= 3 && s[n - 2] == 'x' && s[n - 1] == 'p')
        return kExperienceNumber;
    // The second form allows five characters, starting with '^', ahead of the plus sign.
    if (s[0] == '+' || (n >= 7 && s[0] == '^' && s[5] == '+'))
        return kGainNumber;
    // One digit among the first two characters is enough for a number, which lets a leading minus
    // through.
    if (!isDigit(s[0]) && !isDigit(s[1]))
        return kDamageWord;
    return kDamageNumber;
}

} // namespace

void EntityClient::drawDamageEvents()
{
    const OverlaySettings settings = OverlaySettings::read();
    OverlayPass pass = startOverlayPass(settings);
    drawDamageEvents(pass);
}

void EntityClient::drawDamageEvents(OverlayPass& pass)
{
    if (!gClientSystem || !gGameDefinitions || !pass.settings.font || damageEvents_.empty())
        return;
    const bool damage = pass.settings.damageNumbers;
    const bool experience = pass.settings.experienceNumbers;
    // Words such as "Miss" belong to neither option, so they show while at least one of the two is
    // on.
    if ((!damage && !experience) || hasFlag(kStateBitHidden))
        return;
    const ResourceHandle& font = *pass.settings.font;
    const Vector2 s = screenPoint(pass);
    // Starts above the entity's head, with the height scaled by the zoom. With s.y 400, an extent
    // of 68 and zoom 2, the line is 400 - 100 / 2 = 350.
    const float baseLine = s.y - (32.0f + getOverheadExtent().y) / pass.settings.zoom;
    const float speed = pass.settings.damageSpeed;
    const float maxTime = pass.settings.damageMaxTime;
    const float fadeTime = pass.settings.damageFadeTime;
    int gainColour = kColorYellow, otherColour = kColorWhite;
    // Checked before the covenant, because the local player can also be in the player's covenant
    // and must keep the green and red pair.
    if (pass.local) {
        gainColour = kColorGreen;
        otherColour = kColorRed;
    } else if (pass.inPlayerCovenant) {
        gainColour = kColorForestGreen;
        otherColour = kColorMaroon;
    }
    // Each of the two colours looked up once a pass.
    std::optional<Color> colours[2];
    float limit = kFirstDamageLine;
    // Newest first: the list keeps them in the order they came.
    for (auto it = damageEvents_.rbegin(); it != damageEvents_.rend(); ++it) {
        const DamageEvent& event = *it;
        const DamageTextKind kind = classify(event.text);
        if ((kind == kExperienceNumber && !experience) || ((kind == kDamageNumber || kind == kGainNumber) && !damage))
            continue;
        const bool gain = kind == kExperienceNumber || kind == kGainNumber;
        // A text rises with age but may not come lower than the limit left by the newer one. With
        // baseLine 350, speed 40 and height 16, a new text sits at 350 and sets the limit to 336.
        // One aged 0.1 would be at 346 and is pushed up to 336.
        const float y = std::min(limit, baseLine - event.age * speed);
        float alpha = 1.0f;
        // Fades in a straight line over the last fadeTime. With maxTime 3 and fadeTime 1, age 2.5
        // gives 0.5 and age 3 or more gives 0. A fadeTime of zero keeps the text opaque and avoids
        // the division.
        if (fadeTime > 0.0f && event.age > maxTime - fadeTime)
            alpha = event.age >= maxTime ? 0.0f : 1.0f - (event.age - (maxTime - fadeTime)) / fadeTime;
        std::optional<Color>& colour = colours[gain ? 0 : 1];
        if (!colour)
            colour = pass.settings.colour(gain ? gainColour : otherColour);
        const Vector2 size = gGraphicsSystem->getTextSize(font, event.text);
        gGraphicsSystem->drawText(font, event.text, static_cast<int>(s.x - 0.5f * size.x), static_cast<int>(y), *colour,
                                  true, alpha);
        // Only drawn texts reach this, so those filtered out above leave no empty row.
        limit = y - size.y + kDamageLineGap;
    }
}

// For the local player the option alone decides. For others the hiding conditions come first, then
// a wound, then the kinds that show a bar even at full health.
bool EntityClient::showsHealthRow(const OverlayPass& pass) const
{
    if (pass.local)
        return pass.settings.playerHealthBar;
    if (getAlpha() < 0.4f || isHidden() || hasFlag(kStateBitNoBar))
        return false;
    const int health = getHealth();
    // Any wounded entity qualifies, whatever its kind: with a maximum of 50, health from 1 to 49.
    if (health > 0 && health < getMaxHealth())
        return true;
    const DatabaseEntry* entry = getDefinition();
    const bool monster = entry && entry->getType() == kDatabaseEntryTypeMonsterType;
    if (monster && isAlive() && !givesQuests_ && !isVendor_)
        return true;
    if (isNpc_ && isAlive() && getCovenantIndex() != -1)
        return true;
    return isRescueTarget() || (canReceiveDelivery_ && getAlpha() >= 1.0f) || canBeEscorted_ || pass.network;
}

// The order matters: friends and network players are green before renegade, thief or covenant is
// looked at, and a renegade NPC is red even without a covenant.
int EntityClient::healthBarColour(const OverlayPass& pass) const
{
    if (pass.inPlayerCovenant || pass.local || pass.network)
        return kColorGreen;
    if (isNpc_ && (npcRenegade_ || npcThief_))
        return kColorRed;
    if (getCovenantIndex() == -1)
        return isNpc_ ? kColorYellow : kColorRed;
    PlayerCovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    // Orange covers both a covenant that isn't hostile and a player who has no covenant.
    return own && own->isHostile(getCovenantIndex()) ? kColorRed : kColorOrange;
}

void EntityClient::drawHealthBar()
{
    const OverlaySettings settings = OverlaySettings::read();
    OverlayPass pass = startOverlayPass(settings);
    drawHealthBar(pass);
}

void EntityClient::drawHealthBar(OverlayPass& pass)
{
    if (!gClientSystem || !pass.settings.bar || !pass.settings.healthBars)
        return;
    const bool network = pass.network;
    const bool healthRow = showsHealthRow(pass);
    // Demands an elapsed time strictly between zero and the duration, so the fraction drawn below
    // is always between 0 and 1.
    const bool timer = timerElapsed_ > 0.0f && timerDuration_ > 0.0f && timerDuration_ > timerElapsed_;
    if (!healthRow && !network && !timer)
        return;
    const float zoom = pass.settings.zoom;
    const float w = 30.0f / zoom, h = 4.0f / zoom;
    const Vector2 s = screenPoint(pass);
    const float x0 = s.x - 0.5f * w;
    // With s.y 400, an extent of 68 and zoom 1 this gives 400 - 90 = 310, ten units below where
    // fresh damage texts start.
    const float y0 = s.y - (32.0f + getOverheadExtent().y - 10.0f) / zoom;
    const ResourceHandle& texture = *pass.settings.bar;
    const Color back = pass.settings.colour(kColorBlack);
    // Draws the full black back first and the coloured part over it from the left. At zoom 1 a
    // fraction of 0.25 covers 7.5 of the 30 units.
    const auto row = [&](float y, float fraction, int colour) {
        gGraphicsSystem->drawImage(texture, x0, y, x0 + w, y + h, back, 1.0f, false, false, false, false);
        gGraphicsSystem->drawImage(texture, x0, y, x0 + fraction * w, y + h, pass.settings.colour(colour), 1.0f, false,
                                   false, false, false);
    };
    const int maxHealth = getMaxHealth();
    // Drawn whenever one of the three tests above passed, even if only the timer did. A maximum of
    // zero counts as a full bar, which avoids the division.
    row(y0, maxHealth > 0 ? static_cast<float>(getHealth()) / static_cast<float>(maxHealth) : 1.0f,
        healthBarColour(pass));
    if (network)
        row(y0 + 5.0f, maxPower_ > 0 ? static_cast<float>(power_) / static_cast<float>(maxPower_) : 1.0f, kColorBlue);
    // Shares its place with the power row, and its black back spans the whole width, so a running
    // timer covers the power.
    if (timer)
        row(y0 + 5.0f, timerElapsed_ / timerDuration_, kColorWhite);
}

void EntityClient::drawPlayerName()
{
    const OverlaySettings settings = OverlaySettings::read();
    OverlayPass pass = startOverlayPass(settings);
    drawPlayerName(pass);
}

// pass.network excludes the local player, so a player's own name isn't drawn here.
void EntityClient::drawPlayerName(OverlayPass& pass)
{
    if (!pass.network || !pass.settings.smallFont || !pass.settings.playerNames)
        return;
    const ResourceHandle& font = *pass.settings.smallFont;
    const String name = getHoverText(true, true, false);
    const Vector2 size = gGraphicsSystem->getTextSize(font, name);
    const Vector2 s = screenPoint(pass);
    // The text height is part of the offset, which puts the name above the health bar. At zoom 1 a
    // text 14 units high starts 14 units above the bar's top edge.
    const float y = s.y - (32.0f + getOverheadExtent().y + size.y - 10.0f) / pass.settings.zoom;
    gGraphicsSystem->drawText(font, name, static_cast<int>(s.x - 0.5f * size.x), static_cast<int>(y),
                              pass.settings.colour(kColorWhite), false, 1.0f);
}
