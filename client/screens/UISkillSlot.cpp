/*
 * Ties a slot to one skill of the local player through a tree number and an index, and shows,
 * explains, uses or drags that skill. The frame update comes first: it looks the skill up again,
 * then sets picture, tint and the ready state from it. Drawing and the tooltip work from the
 * pointer that lookup stored, so they show what the last update found. Using the skill and asking
 * for a higher level go by the two numbers instead. Most of the display has two forms, a full one
 * for the tree and a short one that shows whether the skill can be used now.
 */
#include "client/screens/UISkillSlot.h"

#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/SkillClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/SkillDefinition.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

constexpr int kTintDarkRed = kColorUnnamed;
constexpr int kPopColour = 145;
constexpr int kActionAttack = 2;

// Null before a game client or a player exists, so callers test the result before using it.
PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

uint32_t playerFlags(const PlayerClient* player)
{
    const EntityClient* body = player->getBody();
    return body ? body->getFlags() : 0;
}

bool hasEnemyTarget(const PlayerClient* player)
{
    const EntityClient* target = player->getTargetEntity(true);
    return target && target->getActionType(true, true) == kActionAttack;
}

void requestOutline(const String& name, ResourceHandle& handle)
{
    // An empty name leaves the handle as it was, so a picture requested earlier stays.
    if (gShaderSystem && !name.empty())
        gShaderSystem->requestShader(name, handle, kShaderKindInterface);
}

} // namespace

UISkillSlot::UISkillSlot()
{
    canClick = true;
    showHotKey = true;
    clickButton = 6;
    if (gGraphicsSystem)
        if (ResourceHandle* black = gGraphicsSystem->getStandardResource(1))
            cooldownImage = *black;
    // A default, asked for before the menu's parameters are read; an "outlineShader" parameter
    // replaces it.
    requestOutline("Textures/outline.tga", outlineImage);
}

bool UISkillSlot::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    // This key takes two numbers, the tree first: "skillIndex 2 5" gives tree 2, index 5.
    if (is("skillIndex")) {
        skillTree = parser.getInt(false);
        skillIndex = parser.getInt(false);
    } else if (is("canPickup"))
        canPickup = parser.getBool(false);
    else if (is("minPointsToShow"))
        minPointsToShow = parser.getInt(false);
    else if (is("maxPointsToShow"))
        maxPointsToShow = parser.getInt(false);
    else if (is("iconOnly"))
        iconOnly = parser.getBool(false);
    else if (is("hideNumbers"))
        hideNumbers = parser.getBool(false);
    else if (is("manaHint"))
        manaHint = parser.getBool(false);
    else if (is("outlineShader"))
        requestOutline(parser.getString(false), outlineImage);
    else if (is("fullDisplay"))
        fullDisplay = parser.getBool(false);
    else
        return UISlotBase::parseParm(key, parser);
    // The keys handled above all end here with false; an unknown key gets the base class's answer
    // instead.
    return false;
}

// ---------------------------------------------------------------- the slot operations

void UISkillSlot::getSlotInfo(int& kind, int& group, int& index)
{
    kind = 1;
    group = skillTree;
    index = skillIndex;
}

void UISkillSlot::setSlot(int group, int index)
{
    // Changes the numbers alone. The stored skill, level and position still belong to the former
    // skill until findSkill runs again, which update does.
    skillTree = group;
    skillIndex = index;
}

void UISkillSlot::addedToHotbar()
{
    // The message is for a skill that exists but has no points; an empty slot stays silent.
    if (hasPoints() || !skill || !gGameClient)
        return;
    gGameClient->showInvalidAction(Translation::makeToken("DontHaveXSkill", "%s", skill->getName().c_str()), false);
}

// ---------------------------------------------------------------- queries

bool UISkillSlot::hasPoints() const
{
    // Reads the level from the skill itself, not from the copy that findSkill keeps. An unset
    // number, a missing skill or level 0 all count as no points.
    return localPlayer() && skillTree != -1 && skillIndex != -1 && skill && skill->getLevel() > 0;
}

void UISkillSlot::findSkill()
{
    // Cleared first, so that a missing player or skill leaves null and -1 rather than the previous
    // result.
    skill = nullptr;
    level = -1;
    PlayerClient* player = localPlayer();
    if (!player)
        return;
    skill = player->getSkill(skillTree, skillIndex);
    if (!skill)
        return;
    level = skill->getLevel();
    position = getTreePosition(skill);
}

// Column and row are scaled by the menu's size, and half the slot is taken off to centre it there.
// With a menu of 800 by 600, a slot of 40 by 40, column 0.5 and row 0.25, the result is (380,
// 130), relative to the menu.
Vector2 UISkillSlot::getTreePosition(const SkillClient* of) const
{
    if (!of)
        return Vector2();
    const SkillDefinition* definition = of->getDefinition();
    // Here the slot's own position comes back, so the assignment in findSkill leaves a short or
    // hand-placed slot where it is.
    if (!isFullDisplay() || (definition && definition->hardCodedLocation))
        return position;
    const Vector2 area = menu ? menu->getSize() : Vector2();
    return Vector2(area.x * of->getColumn() - size.x / 2.0f, area.y * of->getRow() - size.y / 2.0f);
}

void UISkillSlot::updateReady()
{
    PlayerClient* player = localPlayer();
    const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
    if (!definition || !definition->showSkillHint || !hasPoints() || !player)
        return;
    // Ready needs the entity state, a finished reuse time and enough power; power equal to the
    // cost is enough.
    const bool now = definition->meetsEntityStateRequirements(playerFlags(player)) &&
                     !(skill->getReuseRemaining() > 0.0f) &&
                     skill->getPowerCost() <= player->getStat(kCharacterStatPower);
    // The hint is given on the change from not ready to ready, not on each frame. Since ready
    // starts as true, a skill usable from the start gives none.
    if (now && !ready)
        player->addUseHint(this);
    ready = now;
}

// The test for a skill also protects draw, which uses the pointer after checking no more than
// this.
bool UISkillSlot::isVisible() const { return UIWidget::isVisible() && skill; }

// ---------------------------------------------------------------- frame

void UISkillSlot::update(float)
{
    PlayerClient* player = localPlayer();
    if (!player)
        return;
    // Must come before the rest of the frame's work, which reads the pointer it refreshes.
    findSkill();
    if (!skill) {
        setTexture("Textures/black.tga");
        return;
    }
    setTexture(skill->getIconName());
    int tint = kColorWhite;
    // A short slot turns dark red whenever the skill can't be used now, for lack of points or any
    // other refusal. A full slot does so just for missing power, and then only with manaHint set.
    if (!isFullDisplay()) {
        if (!hasPoints() || skill->getUseResult(player, player->getStatsBlock(), player->getSelected(),
                                                playerFlags(player)) != kSkillUseOk)
            tint = kTintDarkRed;
    } else if (manaHint && skill->getPowerCost() > player->getStat(kCharacterStatPower))
        tint = kTintDarkRed;
    setColor(Color(tint));
    updateReady();
}

void UISkillSlot::draw()
{
    PlayerClient* player = localPlayer();
    if (!isVisible() || !player || !gGraphicsSystem)
        return;
    const int shown = skill->getLevel();
    // -1 means no limit, and both limits are inclusive: with 1 and 4 the slot is drawn at levels 1
    // to 4 and skipped at 0 and 5.
    if ((minPointsToShow != -1 && shown < minPointsToShow) || (maxPointsToShow != -1 && shown > maxPointsToShow))
        return;
    UIWidget::draw();
    if (iconOnly)
        return;
    const Vector2 p = getScreenPosition();
    const float f = skill->getReuseFraction();
    // Drawn after the picture and before the outline and numbers, so the shade covers the picture
    // but not them.
    if (f > 0.0f)
        gGraphicsSystem->drawClockWipe(cooldownImage, p.x, p.y, size.x, size.y, Color(kColorBlack), 0.75f, f);
    const SkillDefinition* definition = skill->getDefinition();
    const bool basic = definition && definition->basicSkill;
    if (hasPoints()) {
        gGraphicsSystem->drawImage(outlineImage, p.x, p.y, p.x + size.x, p.y + size.y, Color(kColorGold), 1.0f, true,
                                   false, false, false);
        if (isFullDisplay() && !basic && !hideNumbers) {
            textAlignment = kTextCenter;
            drawText(Vector2(p.x, p.y + size.y - 7.0f), String::format("%d", shown), Color(kColorWhite), true);
        }
    }
    if (!isFullDisplay() || hideNumbers)
        return;
    const int maxLevel = definition ? definition->getMaxLevel() : 0;
    // A maximum of 0 means no cap, which is also the case without a definition. At the cap no cost
    // is shown.
    if (maxLevel == 0 || shown < maxLevel) {
        const int cost = skill->getCostForLevel(shown);
        if (cost > 0 && !basic) {
            textAlignment = kTextBottomLeft;
            const bool affordable = cost <= player->getStat(kCharacterStatSkillPointsLeft);
            drawText(Vector2(p.x + size.x + 6.0f, p.y + size.y / 2.0f), String::format("%d", cost),
                     Color(affordable ? kColorGreen : kColorRed), true);
        }
    }
    // The box is drawn by the slot at the linked end, so a pair doesn't get it from both sides. A
    // link that isn't a SkillClient becomes null here and draws nothing.
    if (definition && definition->linkedEnd)
        drawLinkBox(skill, dynamic_cast<const SkillClient*>(skill->getLink()));
}

void UISkillSlot::drawLinkBox(const SkillClient* first, const SkillClient* second)
{
    if (!first || !second || !gGraphicsSystem)
        return;
    const Vector2 p1 = getTreePosition(first);
    const Vector2 p2 = getTreePosition(second);
    // The skill with the smaller x supplies the first corner. With the menu at (0, 0), slots of 40
    // by 40 and skills at (100, 50) and (180, 50), the box runs from (97, 47) to (223, 93).
    const Vector2 start = p2.x > p1.x ? p1 : p2;
    const Vector2 end = p2.x > p1.x ? p2 : p1;
    const Vector2 m = menu ? menu->getPosition() : Vector2();
    gGraphicsSystem->drawRect2D(Vector2(start.x + m.x - 3.0f, start.y + m.y - 3.0f),
                                Vector2(end.x + m.x + size.x + 3.0f, end.y + m.y + size.y + 3.0f), 1.0f,
                                Color(kColorWhite), 65535);
}

// ---------------------------------------------------------------- input

void UISkillSlot::use()
{
    PlayerClient* player = localPlayer();
    // On the target the player chose (or the one it fights), as a pending use is.
    if (skillTree != -1 && skillIndex != -1 && player)
        player->useSkill(skillTree, skillIndex,
                         gGameClient ? gGameClient->getEntity(player->getTargetNumber(true)) : nullptr);
}

void UISkillSlot::click(int button, bool down, int, int)
{
    // Acts on the press; the release does nothing.
    if (!down)
        return;
    if (button == 1) {
        use();
        return;
    }
    if (button != 0 || !gUISystem)
        return;
    // Tested before the drag, so in this mode a left click never picks the skill up.
    if (gUISystem->getUIMode() == kModeIncreaseSkill) {
        // The server decides; only the two numbers enter the text.
        if (gClientSystem)
            gClientSystem->queueServerCommand(String::format("increaseSkill %d %d ", skillTree, skillIndex));
        return;
    }
    // A click while a skill slot is being dragged just ends that drag; picking up this one takes
    // another click.
    if (dynamic_cast<UISkillSlot*>(gUISystem->getDragWidget())) {
        gUISystem->clearDragWidget(nullptr);
        return;
    }
    if (skill && canPickup)
        gUISystem->setDragWidget(this);
}

bool UISkillSlot::getHighlightInfo(int x, int y, String& text, String& secondText)
{
    PlayerClient* player = localPlayer();
    if (!skill || iconOnly || !player)
        return false;
    const CharacterClass* characterClass = player->getCharacterClass();
    skill->getLevelHeaderText(text, player->getStatsBlock(), characterClass, false);
    text += "\n";
    text += getHotKeyText("$$use$$");
    // The short form lists in red what prevents use now: reuse time, power, a missing enemy. The
    // colour is switched afterwards for the text that follows.
    if (!isFullDisplay()) {
        text += ColorSystem::getColorCode(kColorRed);
        const int n = ceilingSeconds(skill->getReuseRemaining());
        // One second has its own wording, larger counts put the number into the text, and 0 adds
        // no line.
        if (n == 1)
            text += "\n$$CantUseForAnotherSecond$$";
        else if (n > 1)
            text += "\n" + Translation::makeToken("CantUseForAnotherXSeconds", "%d", n);
        if (skill->getPowerCost() > player->getStat(kCharacterStatPower))
            text += "\n" + Translation::makeToken("NotEnoughPower", "%s",
                                                  characterClass ? characterClass->powerName.c_str() : "");
        if (skill->needsEnemy() && !hasEnemyTarget(player))
            text += "\n$$NeedAnEnemy$$";
        text += ColorSystem::getColorCode(kPopColour);
    }
    // Building the tooltip also brings up the help topics that match the skill's effects.
    if (skill->causesDeepWounds() || skill->causesCrushingBlow() || skill->causesCriticalHit())
        player->showHelpTopic("FindCombatPercents");
    if (skill->appliesDistraction())
        player->showHelpTopic("Distractions");
    if (skill->hasStateRequirement())
        player->showHelpTopic("StateRequirements");
    // Called last so that the base class works on the finished text; its result isn't used, as
    // there is already something to show.
    UIWidget::getHighlightInfo(x, y, text, secondText);
    return true;
}
