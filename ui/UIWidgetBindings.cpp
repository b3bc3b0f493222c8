// What a widget's conditions, text sources and selectors answer: the rows that
// read only the widget, the user variables, the definitions, the database and
// the platform are answered here, every other row by UIBindings.
#include "engine/commands/CommandSystem.h"
#include "engine/database/Database.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/enums/NameTables.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UIWidget.h"

namespace {

// Gives an empty string while no user variable system exists, so callers need no test of their
// own.
String userVarText(const char* varName) { return gUserVarSystem ? gUserVarSystem->getString(varName) : String(); }

bool userVarBool(const char* varName) { return gUserVarSystem && gUserVarSystem->getBool(varName); }

// The character's level reaches the difficulty's start, or the one below was beaten.
bool canPlay(int difficulty, const char* beatVar)
{
    // The level comes from a user variable, not from a loaded character, so it is only as current
    // as the last write to ParsedCharacterLevel.
    const int level = userVarText("ParsedCharacterLevel").toInt();
    // Without definitions the start is 0, which leaves a level of 0 or more enough to pass.
    const int start = gGameDefinitions ? gGameDefinitions->getDifficultyMonsterLevelStart(difficulty) : 0;
    return level >= start || userVarBool(beatVar);
}

} // namespace

// Rows that need a menu, parent, variable or system first test that it exists and answer false
// without it, except kCondUserVarNotSet. That order keeps a half-linked widget from being
// dereferenced.
bool UIWidget::evaluateCondition(UICondition condition) const
{
    switch (condition) {
    case kCondNone: return false;
    case kCondParentWidgetSelected: return parentWidget && parentWidget->isSelected();
    case kCondParentWidgetVisible: return parentWidget && parentWidget->isVisible();
    case kCondTextMatchesUserVar:
        // Markers are taken off the label only; the variable must already hold the bare text.
        return userVar.isValid() && userVar.getString() == Translation::removeTokenMarkers(text);
    case kCondStatMaxed: return isStatMaxed();
    case kCondSubmenuSelected: return menu && subMenuIndex == menu->getSelectedSubMenu();
    case kCondUserVarSet: return userVar.isValid() && userVar.getInt() != 0;
    // The exact opposite of the row above: an unlinked variable counts as not set.
    case kCondUserVarNotSet: return !userVar.isValid() || userVar.getInt() == 0;
    case kCondUserVarHasValue: return userVar.isValid() && !userVar.getString().empty();
    case kCondUserVarDeleteVerification: return userVar.isValid() && userVar.getString().compareNoCase("delete") == 0;
    case kCondCanResumeGame: return !userVarText("resumeGameChar").empty();
    // The flag belongs to the difficulty below: index 1 asks for Normal beaten, 2 for Champion, 3
    // for Elite.
    case kCondCanPlayChampion: return canPlay(1, "ParsedCharacterBeatNormal");
    case kCondCanPlayElite: return canPlay(2, "ParsedCharacterBeatChampion");
    case kCondCanPlayLegendary: return canPlay(3, "ParsedCharacterBeatElite");
    case kCondAlwaysTrue: return true;
    case kCondBelowDifficultyMinLevel: {
        int level = text.toInt();
        // A label that reads as 0 counts as level 1. With a start of 1 it is then not below the
        // minimum, while 0 would be.
        if (level == 0)
            level = 1;
        const String difficultyName = userVarText("WorldDifficultyLevel");
        const int difficulty = worldDifficultyLevelFromName(difficultyName);
        // Strictly below: for a start of 40, level 39 answers true and level 40 false.
        return gGameDefinitions && level < gGameDefinitions->getDifficultyMonsterLevelStart(difficulty);
    }
    case kCondUserVarMatchesDefault: return userVar.isValid() && userVar.getString().compareNoCase(userVarValue) == 0;
    case kCondValidDatabaseEntry:
        return userVar.isValid() && gDatabase && gDatabase->findEntry(userVar.getString()) != nullptr;
    case kCondIsWindows: return gPlatformSystem && gPlatformSystem->isWindows();
    case kCondIsMac: return gPlatformSystem && gPlatformSystem->isMac();
    case kCondMultiLanguageSupport: {
        if (!gCommandSystem)
            return false;
        Array<Info> rows;
        gCommandSystem->callInfoProc("getSupportedLanguages", rows);
        // One row is no choice of language; at least two are needed.
        return rows.size() > 1;
    }
    // Anything not listed above goes to UIBindings, so a new condition needs a row in one of the
    // two places.
    default: return UIBindings::condition(condition, *this);
    }
}

String UIWidget::getSourceText(UITextSource source, int param, const String& sourceText) const
{
    switch (source) {
    // Listed explicitly so that these sources end here with an empty string and do not reach
    // UIBindings::text.
    case kSourceNone:
    case kSourceTextFile:
    case kSourceTextFileDirect:
    case kSourceTextFileUserVar: return String();
    case kSourceText: return sourceText;
    case kSourceUserVar: return getUserVarValue();
    case kSourceSpecifiedUserVar: return gUserVarSystem ? gUserVarSystem->getString(sourceText) : String();
    case kSourceShelfName: return String::format("$$Shelf$$ %d", param + 1);
    case kSourceVersion: return gGameDefinitions ? gGameDefinitions->getVersion() : String();
    case kSourceSubmenuName: {
        const UIMenu* subMenu = menu ? menu->getSubMenu(param) : nullptr;
        return subMenu ? subMenu->getExternalName() : String();
    }
    // Only builds the token: topic "Trade" gives "$$HelpTextTrade$$", and the title row gives
    // "$$HelpTitleTrade$$".
    case kSourceHelpTopic: return String::format("$$HelpText%s$$", userVarText("HelpTopic").c_str());
    case kSourceHelpTopicTitle: return String::format("$$HelpTitle%s$$", userVarText("HelpTopic").c_str());
    case kSourceVirtualKeyRealKeyName: {
        // -1 stands for a missing system as well as an unknown key, so the next line uses
        // gVirtualKeySystem only when it exists.
        const int code = gVirtualKeySystem ? gVirtualKeySystem->findVirtualKey(sourceText, true) : -1;
        return code < 0 ? String() : gVirtualKeySystem->getBoundKeyText(code);
    }
    case kSourceSelectedCharacterClassDescription: {
        const CharacterClass* characterClass =
            gGameDefinitions ? gGameDefinitions->findCharacterClass(getUserVarValue()) : nullptr;
        return characterClass ? characterClass->desc : String();
    }
    default: return UIBindings::text(source, *this, param, sourceText);
    }
}

EntityBase* UIWidget::getEntity() const
{
    // The covenant selectors name no entity.
    if (entityType >= kEntityPlayerCovenant)
        return nullptr;
    return UIBindings::entity(entityType, *this);
}

int UIWidget::getEntityLevel() const { return UIBindings::entityLevel(getEntity()); }

int UIWidget::getLevelDifference() const
{
    int playerLevel = 0;
    // Without a player the result is 0, which getDifficultyWord calls "Average".
    if (!UIBindings::playerLevelStat(playerLevel))
        return 0;
    return getEntityLevel() - playerLevel;
}

const char* UIWidget::getDifficultyWord(int difference)
{
    // The tests run upward and rely on the earlier returns: -5 or less, -4 to -2, -1 to 2, 3 to 4,
    // exactly 5, then the rest. A level 15 entity against a level 10 player gives 5, "Very hard".
    if (difference <= -5)
        return "Very easy";
    if (difference <= -2)
        return "Easy";
    if (difference <= 2)
        return "Average";
    if (difference <= 4)
        return "Hard";
    if (difference == 5)
        return "Very hard";
    return "Impossible";
}

String UIWidget::getHistoryName() const
{
    return getTextSource() == kSourceAreaName ? UIBindings::playerAreaName() : String();
}

CovenantBase* UIWidget::getCovenant() const { return UIBindings::covenant(*this); }

int UIWidget::getCovenantIndex() const { return UIBindings::covenantIndex(*this); }

void UIWidget::applyColorSource()
{
    Color value;
    // The answer goes through a local value, so a failed lookup leaves the old colour untouched.
    if (UIBindings::color(colorSource, *this, value))
        color = value;
}
