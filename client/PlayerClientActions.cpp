// The local player's selection, its click action with the menus each action
// opens, and the skill requests a click or a key turns into.
#include <cmath>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"
#include "ui/input/InputSystem.h"

namespace {

// Tested with hasFlag in setAction, where it blocks a new attack unless the caller allows one
// while stealthed.
constexpr int kStealthFlag = 10;
// Only these action numbers are named. The others appear as bare literals in closeActionMenus and
// openActionMenus, which have to agree on them.
constexpr int kActionAttack = 2, kActionAutoAttack = 3, kActionApproach = 4;
constexpr int kMessageRefusal = 4;
constexpr float kReachCells = 1.5f;

void pushMenu(const char* name)
{
    if (gUISystem)
        gUISystem->pushMenu(name);
}

void popMenu(const char* name)
{
    if (gUISystem)
        gUISystem->popMenu(name);
}

// A menu of that name, else a widget of that name in any menu.
void showNamed(const char* name, bool show)
{
    if (!gUISystem)
        return;
    // A menu takes precedence: once one matches, widgets of the same name are left alone. Without
    // one, the loop below sets the matching widget in each menu and does not stop at the first.
    if (gUISystem->findMenu(name)) {
        gUISystem->showMenu(name, show);
        return;
    }
    for (UIMenu* menu : gUISystem->getMenus())
        if (UIWidget* widget = menu ? menu->findWidget(name) : nullptr)
            widget->setVisible(show);
}

void setUserVar(const char* name, const char* value)
{
    if (gUserVarSystem)
        gUserVarSystem->setString(name, value);
}

Position mouseWorldPosition()
{
    int x = 0, y = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(x, y);
    return gClientSystem ? gClientSystem->screenToWorld(x, y, true) : Position();
}

EntityClient* entityOf(int number) { return gGameClient ? gGameClient->getEntity(number) : nullptr; }

} // namespace

// ---------------------------------------------------------------- selection

void PlayerClient::select(EntityClient* entity, bool closeMenus)
{
    // Selecting the same entity again changes nothing, so its open menus and a skill waiting for
    // range both survive.
    if (entity == selected_.get())
        return;
    // This runs while selected_ still holds the old entity. setAction closes the menus of the
    // action being left, and action 0 opens none.
    if (closeMenus)
        setAction(0, false, false);
    // The waiting skill was meant for the previous target. Left in place, usePendingSkill would
    // fire it at the new one.
    pendingSkillTree_ = pendingSkillIndex_ = -1;
    selected_ = entity;
}

void PlayerClient::selectAndAct(EntityClient* entity, bool inReachFlag, bool allowWhileStealthed)
{
    select(entity, true);
    EntityClient* selected = selected_.get();
    // The action is forced so that a second click on the same entity closes and reopens its menus,
    // although select returned early. With nothing selected the action becomes 0.
    setAction(selected ? selected->getActionType(isSelectedInReach(), inReachFlag) : 0, true, allowWhileStealthed);
}

// Steps through attackable entities in range by entity number and wraps round. With candidates 3,
// 7 and 12 and a current target of 7, next is 12; from 12 no higher number exists, so lowest gives
// 3. It only selects: the attack has to be started separately.
void PlayerClient::selectNextTarget()
{
    if (!gGameClient)
        return;
    const int current = getTargetNumber(false);
    EntityClient* next = nullptr;
    EntityClient* lowest = nullptr;
    const EntityClient* body = getBody();
    for (int i = 0; i < GameClient::kEntitySlots; ++i) {
        EntityClient* e = gGameClient->getEntity(i);
        if (!e || e == body || e->isDead() || e->isHidden() || e->getActionType(true, false) != kActionAttack)
            continue;
        if (!isInRange(e, nullptr))
            continue;
        if (!lowest)
            lowest = e;
        if (!next && e->getEntityNumber() > current)
            next = e;
    }
    if (EntityClient* chosen = next ? next : lowest)
        select(chosen, true);
}

// Selects the first recruit slot whose entity exists, optionally only a party member. When none
// qualifies the selection is cleared, not kept. Menus stay open in both cases.
bool PlayerClient::selectFirstRecruit(bool partyOnly)
{
    PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    const int slots = gGameDefinitions ? gGameDefinitions->getMaxRecruits() : 0;
    for (int i = 0; covenant && i < slots; ++i) {
        const RecruitClient* recruit = covenant->getRecruit(i);
        EntityClient* e = recruit ? entityOf(recruit->getEntityNumber()) : nullptr;
        if (e && (!partyOnly || isPartyMember(e))) {
            select(e, false);
            return true;
        }
    }
    select(nullptr, false);
    return false;
}

// Moves the selection from one recruit to the next in slot order, skipping slots without an
// entity. It does nothing unless the current target is itself a recruit, since the step needs a
// starting slot.
void PlayerClient::stepRecruit(int step)
{
    PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    const EntityClient* target = entityOf(getTargetNumber(false));
    const int start = covenant && target ? covenant->findRecruitSlot(target) : -1;
    const int slots = gGameDefinitions ? gGameDefinitions->getMaxRecruits() : 0;
    if (start < 0 || slots <= 0)
        return;
    // The last round, n == slots, lands on the starting slot again, where select has nothing to
    // change.
    for (int n = 1; n <= slots; ++n) {
        // The second modulo keeps a backward step in range, because % keeps the sign in C++. With
        // 4 slots, start 0 and step -1, the first remainder is -1, and adding 4 gives slot 3.
        const int slot = ((start + step * n) % slots + slots) % slots;
        const RecruitClient* recruit = covenant->getRecruit(slot);
        if (EntityClient* e = recruit ? entityOf(recruit->getEntityNumber()) : nullptr) {
            select(e, false);
            return;
        }
    }
}

// A living selection comes first, then the server's target if automatic attack is in effect, and
// last a dead selection. So a corpse still yields its number here, while getTargetEntity returns
// null for it.
int PlayerClient::getTargetNumber(bool allowAutomatic) const
{
    const EntityClient* selected = selected_.get();
    if (selected && !selected->isDead())
        return selected->getEntityNumber();
    if (allowAutomatic && getEffectiveAction() == kActionAutoAttack)
        return serverTarget_;
    return selected ? selected->getEntityNumber() : -1;
}

EntityClient* PlayerClient::getTargetEntity(bool allowAutomatic) const
{
    EntityClient* selected = selected_.get();
    // An entity with no maximum health counts as a target whatever isDead says, so things without
    // health can be targeted.
    if (selected && (selected->getMaxHealth() == 0 || !selected->isDead()))
        return selected;
    if (allowAutomatic && getEffectiveAction() == kActionAutoAttack)
        return entityOf(serverTarget_);
    return nullptr;
}

int PlayerClient::getSelectedNumber() const { return selected_ ? selected_->getEntityNumber() : -1; }

// Automatic attack is derived on each call and not written to action_, which stays 0. It needs an
// idle player who has not walked this frame and a server target; a missing UI system counts as the
// option being on.
int PlayerClient::getEffectiveAction() const
{
    const bool autoAttack = !gUISystem || gUISystem->isAutoAttack();
    if (action_ == 0 && serverTarget_ >= 0 && !walkedThisFrame_ && autoAttack)
        return kActionAutoAttack;
    return action_;
}

bool PlayerClient::isSelectedAttackable() const
{
    const EntityClient* selected = selected_.get();
    return selected && selected->getActionType(false, false) == kActionAttack;
}

bool PlayerClient::isSelectedInReach() const
{
    const EntityClient* selected = selected_.get();
    // Until stepDone_ is set nothing counts as in reach, however close it is.
    if (!selected || !stepDone_)
        return false;
    const float grid = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
    const Position at(selected->getMovePosition());
    // The gap is measured from rim to rim. At distance 5 with both radii 1 it is 3; a grid size of
    // 2.5 allows up to 3.75, so that is in reach, while a grid size of 2 allows less than 3 and is
    // not.
    const float gap = (at - Position(getPosition())).length() - getRadius() - selected->getRadius();
    return gap < kReachCells * grid && (!gGameClient || gGameClient->isPositionVisible(at));
}

// Gives the player itself, or null while an attackable NPC is selected.
EntityClient* PlayerClient::getPickExclusion()
{
    const EntityClient* selected = selected_.get();
    if (selected && selected->isNpc() && selected->isAttackable())
        return nullptr;
    return this;
}

// ---------------------------------------------------------------- skills

bool PlayerClient::hasPowerForSkill(int tree, int index) const
{
    const SkillClient* skill = getSkill(tree, index);
    return skill && stats_.get(kCharacterStatPower) >= skill->getPowerCost();
}

// A learned skill that stops attacking blocks attacks for as long as it is waiting. useSkill puts
// it in that state, and setAction asks here before it starts an attack.
bool PlayerClient::canAttackNow() const
{
    for (int i = 0; i < skills_->getNumSkills(); ++i) {
        const auto* skill = dynamic_cast<const SkillClient*>(skills_->getSkill(i));
        if (skill && skill->getLevel() > 0 && skill->getDefinition() && skill->getDefinition()->stopAttacking &&
            skill->isWaiting())
            return false;
    }
    return true;
}

void PlayerClient::useSkill(int tree, int index, EntityClient* target)
{
    SkillClient* skill = getSkill(tree, index);
    const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
    if (!definition)
        return;
    // Out of range, nothing is sent and the skill is not marked as waiting. The player goes into
    // the attack action and the skill is stored for usePendingSkill to retry. The range is taken
    // to the current target, not to the target argument, so callers select first.
    if (definition->canAutoAttack &&
        skill->getUseResult(this, stats_, entityOf(getTargetNumber(true)), 0) == kSkillUseOutOfRange) {
        action_ = kActionAttack;
        pendingSkillTree_ = tree;
        pendingSkillIndex_ = index;
        return;
    }
    skill->setWaiting();
    // Neither action has a menu in closeActionMenus, so action_ can be cleared directly without
    // leaving one open.
    if (action_ == 18 || action_ == 19)
        action_ = 0;
    int targetNumber = target ? target->getEntityNumber() : -1;
    // A skill for a friend ignores the target passed in. It takes the party member whose widget is
    // under the mouse, or sends -1 when there is none.
    if (definition->needsFriend) {
        targetNumber = -1;
        const UIWidget* widget = gUISystem ? gUISystem->getWidgetUnderMouse(false) : nullptr;
        const EntityBase* friendly = widget ? widget->getEntity() : nullptr;
        if (friendly && isPartyMember(friendly))
            targetNumber = friendly->getEntityNumber();
    }
    // The mouse's world position goes along with each request, even one that names a target. Tree
    // 1, index 4, target 57 at level 0, x 12.5, y 8 is sent as "useSkill 1 4 57 0 12.500000
    // 8.000000".
    const Position at = mouseWorldPosition();
    if (gClientSystem)
        gClientSystem->queueServerCommand(
            String::format("useSkill %d %d %d %d %f %f", tree, index, targetNumber, at.level, at.x, at.y));
    if (target && skill->shouldFaceTarget(this))
        faceEntity(target, false);
    if (definition->stopAttacking && action_ == kActionAttack)
        action_ = 0;
}

// Returns true only when an attackable target was given and there was power for the skill. Skills
// on oneself and clicks that turn into another action return false, even though something was
// done.
bool PlayerClient::trySkill(int tree, int index, EntityClient* target)
{
    // Asks for the action as if the target were in reach, so distance does not decide whether it
    // can be attacked.
    const int action = target ? target->getActionType(true, true) : 0;
    const SkillClient* skill = getSkill(tree, index);
    const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr;
    if (!definition)
        return false;
    if (definition->alwaysWorks || definition->self) {
        useSkill(tree, index, target);
        return false;
    }
    // A target that cannot be attacked gets its ordinary click action in place of the skill.
    if (action != kActionAttack) {
        if (target)
            selectAndAct(target, true, true);
        return false;
    }
    if (!definition->canAutoAttack) {
        useSkill(tree, index, target);
        select(target, true);
        // Needed as well as select, which returns early and leaves the action alone if this target
        // was already selected. The power check below affects only the return value, as the
        // request has already gone out.
        action_ = 0;
        return hasPowerForSkill(tree, index);
    }
    // Has to come before useSkill, which measures range to the selected target and may store a
    // pending skill. Selecting a new target afterwards would erase that skill.
    selectAndAct(target, true, true);
    if (!hasPowerForSkill(tree, index)) {
        const CharacterClass* c = getCharacterClass();
        if (gGameClient)
            gGameClient->addMessage(
                kMessageRefusal, Translation::makeToken("NotEnoughPower", "%s", c ? c->powerName.c_str() : ""), false);
        return false;
    }
    useSkill(tree, index, target);
    return true;
}

// Retries the skill that useSkill stored for being out of range. It is kept until it can be used
// and the target is well in range, and dropped if the skill or its definition is gone.
void PlayerClient::usePendingSkill()
{
    if (pendingSkillTree_ < 0)
        return;
    SkillClient* skill = getSkill(pendingSkillTree_, pendingSkillIndex_);
    EntityClient* target = entityOf(getTargetNumber(true));
    if (!skill || !skill->getDefinition()) {
        pendingSkillTree_ = pendingSkillIndex_ = -1;
        return;
    }
    if (skill->getUseResult(this, stats_, target, 0) != kSkillUseOk ||
        (target && !skill->getDefinition()->isWellInRange(this, target)))
        return;
    const int tree = pendingSkillTree_, index = pendingSkillIndex_;
    // Cleared before the call because useSkill may store the skill again; clearing afterwards
    // would lose it.
    pendingSkillTree_ = pendingSkillIndex_ = -1;
    useSkill(tree, index, target);
}

// ---------------------------------------------------------------- the action

void PlayerClient::closeActionMenus(int action)
{
    switch (action) {
    case 1: popMenu("PlayerDead"); break;
    case 5: popMenu("NpcMenu"); break;
    case 6: popMenu("NpcUnavailableMenu"); break;
    case 7: popMenu("NpcSharedAdventureMenu"); break;
    case 8: popMenu("NpcInPartyMenu"); break;
    case 9: popMenu("NpcInCovenantMenu"); break;
    case 10:
        popMenu("Stash");
        // The bag menus stashBag0 to stashBag7 close with the stash, though openActionMenus does
        // not push them itself.
        for (int i = 0; i < 8; ++i)
            popMenu(String::format("stashBag%d", i).c_str());
        break;
    case 11: popMenu("Bookshelf"); break;
    case 12: popMenu("NpcList"); break;
    case 13: popMenu("GateList"); break;
    case 14: setUserVar("drawWorldMap", "0"); break;
    case 15:
        popMenu("NpcEquipmentFull");
        popMenu("NpcEquipment");
        popMenu("NpcEquipmentOnly");
        break;
    case 16: popMenu("House"); break;
    case 17: popMenu("HouseEnemy"); break;
    case 22:
        popMenu("Buy-sell");
        popMenu("VendorMenu");
        popMenu("VendorMenuWithQuests");
        popMenu("GetQuest");
        showNamed("BagControl", false);
        break;
    case 24:
        popMenu("QuestNpcMenu");
        popMenu("NpcPotentialRecruitMenu");
        popMenu("GetQuest");
        break;
    case 25: popMenu("SolveQuest"); break;
    case 26: popMenu("NpcRescueMenu"); break;
    case 27: popMenu("NpcDeliveryMenu"); break;
    case 28: popMenu("NpcEscortMenu"); break;
    default: break;
    }
}

// Works from action_, which setAction has just stored, and may put it back to 0 when the action is
// refused or finished at once.
void PlayerClient::openActionMenus()
{
    EntityClient* selected = selected_.get();
    switch (action_) {
    case 1: pushMenu("PlayerDead"); break;
    case 5: pushMenu("NpcMenu"); break;
    case 6: pushMenu("NpcUnavailableMenu"); break;
    case 7: pushMenu("NpcSharedAdventureMenu"); break;
    case 8:
        // With the dialog disabled the action still stays 8; only the menu is left out.
        if (!gUISystem || !gUISystem->isDisablePartyMemberDialog())
            pushMenu("NpcInPartyMenu");
        break;
    case 9: pushMenu("NpcInCovenantMenu"); break;
    case 10:
        // A hardcore character keeps out of the shared stashes.
        if (isHardcore() && selected && selected->isStash() && !selected->isPlayerStash()) {
            action_ = 0;
            break;
        }
        pushMenu("Stash");
        if (selected && selected->isPlayerStash())
            showHelpTopic("Stash");
        else if (selected && selected->isStash())
            showHelpTopic("SharedStash");
        break;
    case 11:
        pushMenu("Bookshelf");
        showHelpTopic("Bookshelf");
        break;
    case 12: pushMenu("NpcList"); break;
    case 13: pushMenu("GateList"); break;
    case 14:
        setUserVar("drawWorldMap", "1");
        showHelpTopic("CovenantGate");
        break;
    case 15:
        // The equipment flag decides first. Otherwise an entity with covenant index -1 or the
        // player's own covenant gets NpcEquipment, and anything else, including no selection, gets
        // NpcEquipmentOnly.
        if (selected && selected->getEquipmentFlag())
            pushMenu("NpcEquipmentFull");
        else if (selected && (selected->getCovenantIndex() == -1 ||
                              (gGameClient && selected->getCovenantIndex() == gGameClient->getPlayerCovenantIndex())))
            pushMenu("NpcEquipment");
        else
            pushMenu("NpcEquipmentOnly");
        break;
    case 16:
        pushMenu("House");
        showHelpTopic("HouseLayout");
        break;
    case 17: pushMenu("HouseEnemy"); break;
    case 19:
        if (selected && selected->isLifeStone())
            showHelpTopic("Lifestone");
        break;
    case 22:
        if (selected && selected->talks()) {
            pushMenu(selected->givesQuests() ? "VendorMenuWithQuests" : "VendorMenu");
        } else {
            pushMenu("Buy-sell");
            showNamed("BagControl", true);
        }
        if (selected) {
            const NpcType type = selected->getNpcType();
            if (type == kNpcTypeVendorBasic || type == kNpcTypeVendorWeapon || type == kNpcTypeVendorArmor)
                showHelpTopic("Vendors");
            else if (type == kNpcTypeGambler)
                showHelpTopic("Gambler");
            else if (type == kNpcTypeVendorGuard)
                showHelpTopic("GuardVendor");
        }
        break;
    case 23:
        if (selected) {
            if (gClientSystem)
                gClientSystem->queueServerCommand(String::format("pickupEntity %d", selected->getEntityNumber()));
            const String sound =
                selected->getDefinition() ? selected->getDefinition()->getString("PickupSoundName") : String();
            if (!sound.empty() && gResourceSystem && gSoundSystem) {
                ResourceHandle handle;
                gResourceSystem->request(sound, handle);
                gSoundSystem->playSound(handle, selected->getEntityNumber(), 0, false,
                                        Position3(selected->getPosition()));
            }
        }
        // Picking up is a single request with no menu to hold open. Returning to 0 lets the next
        // pickup pass setAction's test for an unchanged action.
        action_ = 0;
        break;
    case 24:
        if (selected) {
            if (selected->talks())
                pushMenu("QuestNpcMenu");
            else if (selected->getNpcType() == kNpcTypeRecruit)
                pushMenu("NpcPotentialRecruitMenu");
            else
                pushMenu("GetQuest");
            const NpcType type = selected->getNpcType();
            if (type == kNpcTypeWarmaster || type == kNpcTypeApothecary || type == kNpcTypeSteward)
                showHelpTopic("QuestGivers");
        }
        break;
    case 25:
        if (selected)
            pushMenu("SolveQuest");
        break;
    case 26: pushMenu("NpcRescueMenu"); break;
    case 27: pushMenu("NpcDeliveryMenu"); break;
    case 28: pushMenu("NpcEscortMenu"); break;
    default: break;
    }
}

// Every refusal comes before closeActionMenus, so a refused action leaves the current one and its
// menus as they were.
void PlayerClient::setAction(int action, bool force, bool allowWhileStealthed)
{
    const EntityClient* selected = selected_.get();
    if (action == kActionAttack && hasFlag(kStealthFlag) && !allowWhileStealthed)
        return;
    // An unforced attack will not break an effect that ends on damage. A click through
    // selectAndAct is forced and goes ahead.
    if (action == kActionAttack && !force && selected && selected->hasDamageBreakingEffect())
        return;
    if (action == kActionApproach && isControlHeld())
        return;
    if (action == action_ && !force)
        return;
    // Checked even for a forced action, so a click cannot start an attack while a skill that stops
    // attacking is waiting.
    if (action == kActionAttack && !canAttackNow())
        return;
    // The order matters: the old number is needed to close its menus, and openActionMenus reads
    // the new one.
    closeActionMenus(action_);
    action_ = action;
    openActionMenus();
}

// ---------------------------------------------------------------- the frame's upkeep

void PlayerClient::updateAction()
{
    EntityClient* body = getBody();
    EntityClient* selected = selected_.get();
    if (action_ == 1 && body && !body->isDead())
        setAction(0, false, false);
    // Only the death action can stand without a selection. Any other ends when the selected entity
    // disappears.
    if (action_ != 1 && !selected)
        setAction(0, false, false);
    if (action_ == kActionAttack && selected && selected->isDead())
        setAction(0, false, false);
    if (body && body->isDead()) {
        const PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
        // A player whose covenant is eliminated in a started game is not put into the death
        // action, so PlayerDead is not opened for them.
        const bool eliminated = gGameClient && gGameClient->isGameStarted() && covenant && covenant->isEliminated();
        if (!eliminated)
            setAction(1, false, false);
    }
    // On arrival the entity is asked again, now as in reach, so an approach to an NPC can become
    // the action that opens its menu.
    if (action_ == kActionApproach && selected && isSelectedInReach())
        setAction(selected->getActionType(true, false), false, false);
}

void PlayerClient::faceSelectionWhileBusy()
{
    const int a = action_;
    // Covers 5 to 11, 15 to 22 and 24 to 28. That leaves out the NPC list, gate list and world map
    // (12 to 14) and the pickup (23), which resets itself to 0. Walking takes precedence over
    // turning to the selection.
    const bool busy = (a >= 5 && a <= 11) || (a >= 15 && a <= 22) || (a >= 24 && a <= 28);
    EntityClient* selected = selected_.get();
    // The player is drawn and reported in the body's place.
    if (busy && !walkedThisFrame_ && selected)
        faceEntity(selected, false);
}
