// The raise and lower buttons of a skill slot, and a recruit's skill.
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/RecruitClient.h"
#include "client/SkillClient.h"
#include "client/UserProfile.h"
#include "client/screens/UISkillSlot.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

constexpr int kSoundSkillIncrease = 9;
// A recruit's skill number n has its level at index n + 11 of the recruit's stats, so skill 0
// reads stat 11 and skill 4 reads stat 15.
constexpr int kFirstSkillStat = 11;

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

// The parent's skill while there is a local player.
SkillClient* parentSkill(const UIWidget& button, UISkillSlot*& slot)
{
    // The slot is written even when the result is null, so callers test the returned skill before
    // they use the slot or localPlayer(). A parent of another class gives a null slot and no
    // skill.
    slot = dynamic_cast<UISkillSlot*>(button.getParentWidget());
    return slot && localPlayer() ? slot->getSkill() : nullptr;
}

// The format must take two integers, the tree first and then the index. The command is only
// queued; the slot's own level is not changed here.
void request(const char* format, const UISkillSlot& slot)
{
    if (gClientSystem)
        gClientSystem->queueServerCommand(String::format(format, slot.getSkillTree(), slot.getSkillIndex()));
    if (gGameClient)
        gGameClient->playSound(kSoundSkillIncrease, -1, 0);
}

} // namespace

// ---------------------------------------------------------------- raising

bool UISkillSlotIncrease::canIncrease() const
{
    UISkillSlot* slot = nullptr;
    const SkillClient* skill = parentSkill(*this, slot);
    if (!skill)
        return false;
    const int level = skill->getLevel();
    const int maxLevel = skill->getMaxLevel();
    // A maximum of 0 means no upper limit: at level 30 with maximum 0 the test goes on to the
    // cost, while level 5 with maximum 5 stops here.
    if (maxLevel != 0 && level >= maxLevel)
        return false;
    // The cost is asked with the present level, so a skill at level 3 passes 3 to learn the price
    // of level 4. Points equal to the cost are enough. The player cannot be null here, since
    // parentSkill returns a skill only when there is one.
    return skill->getCostForLevel(level) <= localPlayer()->getStat(kCharacterStatSkillPointsLeft);
}

void UISkillSlotIncrease::draw()
{
    if (canIncrease())
        UIWidget::draw();
}

void UISkillSlotIncrease::click(int button, bool down, int, int)
{
    // Only the press of button 0 counts. A true canIncrease also proves that the parent is a skill
    // slot with a skill and that a player exists, so the cast and the player below are used
    // untested.
    if (!down || button != 0 || !canIncrease())
        return;
    auto* slot = dynamic_cast<UISkillSlot*>(parentWidget);
    PlayerClient* player = localPlayer();
    if (player->isFake()) {
        // The preview character spends the profile's points here and now.
        if (UserProfile* profile = gGameClient->getUserProfile())
            profile->buySkillLevel(slot->getSkillTree(), slot->getSkillIndex());
        if (gGameClient)
            gGameClient->playSound(kSoundSkillIncrease, -1, 0);
        // Leaves before request, so no server command is queued for a fake player.
        return;
    }
    request("increaseSkill %d %d ", *slot);
}

bool UISkillSlotIncrease::getHighlightInfo(int, int, String& text, String&)
{
    if (!canIncrease())
        return false;
    UISkillSlot* slot = nullptr;
    const SkillClient* skill = parentSkill(*this, slot);
    // The text is appended, so whatever the caller already wrote stays in front. The skill is not
    // null, because canIncrease has just found it the same way.
    text += Translation::makeToken("LeftClickToIncreaseXByY", "%s %d", skill->getName().c_str(), 1);
    skill->getNextPointCostText(text, localPlayer()->getStatsBlock(), false);
    return true;
}

// ---------------------------------------------------------------- lowering

bool UISkillSlotDecrease::canDecrease() const
{
    UISkillSlot* slot = nullptr;
    const SkillClient* skill = parentSkill(*this, slot);
    const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
    // With a starting level of 1, a skill at level 2 can be lowered and one at level 1 cannot. A
    // skill without a definition has no known floor and is refused.
    return definition && skill->getLevel() > definition->startingSkillLevel;
}

void UISkillSlotDecrease::draw()
{
    if (canDecrease())
        UIWidget::draw();
}

void UISkillSlotDecrease::click(int button, bool down, int, int)
{
    if (!down || button != 0 || !canDecrease())
        return;
    request("decreaseSkill %d %d ", *dynamic_cast<UISkillSlot*>(parentWidget));
}

bool UISkillSlotDecrease::getHighlightInfo(int, int, String& text, String&)
{
    if (!canDecrease())
        return false;
    UISkillSlot* slot = nullptr;
    const SkillClient* skill = parentSkill(*this, slot);
    text += Translation::makeToken("SkillDecreaseClick", "%s", skill->getName().c_str());
    text += "\n";
    skill->getDecreaseCostText(text, localPlayer()->getStatsBlock());
    return true;
}

// ---------------------------------------------------------------- a recruit's skill

UISkillSlotRecruit::UISkillSlotRecruit()
{
    if (gShaderSystem)
        gShaderSystem->requestShader("Textures/outline.tga", outlineImage, kShaderKindInterface);
}

bool UISkillSlotRecruit::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("skillIndex") == 0) {
        skillNumber = parser.getInt(false);
        return false;
    }
    return UIWidget::parseParm(key, parser);
}

void UISkillSlotRecruit::update(float)
{
    // Both fields are rebuilt on each update. With no recruit selected, or no entry found, they
    // stay null and -1, and draw and getHighlightInfo then show nothing.
    definition = nullptr;
    level = -1;
    const RecruitClient* recruit = gGameClient ? gGameClient->getSelectedRecruit() : nullptr;
    // The recruit gives a database index, where -1 stands for no skill; the entry's name then
    // leads to the definition.
    const int d = recruit ? recruit->getSkill(skillNumber) : -1;
    const DatabaseEntry* entry = d != -1 && gDatabase ? gDatabase->getEntry(d) : nullptr;
    if (entry && gGameDefinitions)
        definition = gGameDefinitions->findSkillDefinition(entry->getName());
    // A number outside the recruit's stat block reads 0.
    if (definition)
        level = recruit->stats.get(skillNumber + kFirstSkillStat);
    setTexture(definition ? String(definition->textureName) : String("Textures/black.tga"));
}

void UISkillSlotRecruit::draw()
{
    if (!definition || !gGraphicsSystem)
        return;
    UIWidget::draw();
    if (!isVisible())
        return;
    const Vector2 p = getScreenPosition();
    // The gold outline marks a skill the recruit has at level 1 or more. At level 0 the picture
    // and the number appear without it.
    if (level > 0)
        gGraphicsSystem->drawImage(outlineImage, p.x, p.y, p.x + size.x, p.y + size.y, Color(kColorGold), 1.0f, true,
                                   false, false, false);
    // The number hangs from the middle of the bottom edge: a 32 by 32 slot at (100, 50) puts it at
    // (116, 82).
    drawText(Vector2(p.x + size.x / 2.0f, p.y + size.y), String::format("%d", level), Color(kColorWhite), true);
}

bool UISkillSlotRecruit::getHighlightInfo(int, int, String& text, String&)
{
    const RecruitClient* recruit = gGameClient ? gGameClient->getSelectedRecruit() : nullptr;
    if (!recruit || !definition)
        return false;
    const EntityClient* entity = gGameClient->getEntity(recruit->getEntityNumber());
    definition->getDescriptionText(recruit->stats, entity ? entity->getCharacterClass() : nullptr,
                                   skillNumber + kFirstSkillStat, true, text);
    return true;
}
