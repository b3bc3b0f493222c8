/*
 * Loads the conditions of one unlock record from its database entry and tests them against a user
 * profile. readDefinition fills the fields; isMetBy then walks them as a chain in which the first
 * failed condition answers false, and a condition left at zero, false, empty or, for the stat, -1
 * is passed over. The profile supplies the recorded wins, the stats and the names already
 * unlocked, and is only read here. describe turns the same fields into text.
 */
#include "client/UnlockClient.h"

#include "client/GameClient.h"
#include "client/UserProfile.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

void UnlockClient::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    unlockName_ = entry->getString("UnlockName");
    unlockDesc_ = entry->getString("UnlockDesc");
    totalScore_ = entry->getInt("TotalScore");
    adventuresWon_ = entry->getInt("AdventuresWon");
    wonAllAdventures_ = entry->getBool("WonAllAdventures");
    atLeastSilverTrophies_ = entry->getBool("AtLeastSilverTrophies");
    allGoldTrophies_ = entry->getBool("AllGoldTrophies");
    wonAdventureWithAllChars_ = entry->getBool("WonAdventureWithAllChars");
    wonWithAllChars_ = entry->getBool("WonWithAllChars");
    entry->getStringValues("RequiresUnlock", requiresUnlock_);
    entry->getStringValues("AtLeastOneUnlock", atLeastOneUnlock_);
    const String& statName = entry->getString("StatName");
    // Without a stat name the index -1 switches the stat test off, so the other stat fields need
    // not be read.
    if (statName.empty()) {
        statIndex_ = -1;
        return;
    }
    statValue_ = entry->getInt("StatValue");
    statCompare_ = gCompareFunctionTable.nameToNum(entry->getString("StatCompareFunction"));
    statNormal_ = entry->getBool("StatNormal");
    statUseMax_ = entry->getBool("StatUseMax");
    statTotal_ = entry->getBool("StatTotal");
    // statNormal_ has to be read first: it decides which of two name lookups gives the index, and
    // later which stat block that index is applied to.
    statIndex_ = statNormal_ ? static_cast<int32_t>(characterStatFromName(statName))
                             : static_cast<int32_t>(characterFunStatFromName(statName));
}

bool UnlockClient::isMet() const { return isMetBy(gGameClient ? gGameClient->getUserProfile() : nullptr); }

bool UnlockClient::isMetBy(const UserProfile* profile) const
{
    if (!profile)
        return false;
    const int records = profile->getNumAdventures();
    // Sums the best score of each recorded adventure. Bests of 300 and 200 meet a TotalScore of
    // 500, since only a smaller sum fails.
    if (totalScore_ > 0 && profile->getTotalAdventureStat(kCharacterStatScore, true, true) < totalScore_)
        return false;
    if (adventuresWon_ > 0 && records < adventuresWon_)
        return false;
    if (wonAllAdventures_) {
        Array<Info> official;
        GameClient::buildAdventureList(official, true, false, false);
        if (records < official.count())
            return false;
    }
    if (atLeastSilverTrophies_)
        for (int i = 0; i < records; ++i)
            if (profile->getTrophyScore(i, "Bronze", "Silver"))
                return false;
    if (allGoldTrophies_)
        for (int i = 0; i < records; ++i)
            if (!profile->getTrophyScore(i, "Gold", String()))
                return false;
    if (wonAdventureWithAllChars_ || wonWithAllChars_) {
        Array<Info> classes;
        GameClient::buildClassList(classes, true, false, false, false);
        // One single adventure must have been won with every listed class: with classes A and B, A
        // in the first adventure and B in the second is not enough.
        if (wonAdventureWithAllChars_) {
            bool found = false;
            for (int i = 0; i < records && !found; ++i) {
                bool all = true;
                for (const Info& c : classes)
                    all = all && profile->hasWonAdventureWithClass(i, c.value);
                found = all;
            }
            if (!found)
                return false;
        }
        // Here the wins may be spread: A in one adventure and B in another passes.
        if (wonWithAllChars_)
            for (const Info& c : classes) {
                bool won = false;
                for (int i = 0; i < records && !won; ++i)
                    won = profile->hasWonAdventureWithClass(i, c.value);
                if (!won)
                    return false;
            }
    }
    if (statIndex_ != -1) {
        // With no records getBestAdventureStat returns -1, and a test such as "less than 10" would
        // hold for a user who has won nothing.
        if (records == 0)
            return false;
        // An unknown stat name gives an index outside the blocks: never met.
        const int blockSize = statNormal_ ? UserProfile::kStatCount : UserProfile::kFunStatCount;
        if (statIndex_ < 0 || statIndex_ >= blockSize || statCompare_ < 0 || statCompare_ >= kCompareFunctionCount)
            return false;
        const int value = statTotal_ ? profile->getTotalAdventureStat(statIndex_, statUseMax_, statNormal_)
                                     : profile->getBestAdventureStat(statIndex_, statUseMax_, statNormal_);
        bool holds = false;
        switch (statCompare_) {
        case kCompareFunctionGreater: holds = value > statValue_; break;
        case kCompareFunctionGreaterEqual: holds = value >= statValue_; break;
        case kCompareFunctionEqual: holds = value == statValue_; break;
        case kCompareFunctionLess: holds = value < statValue_; break;
        default: holds = value <= statValue_; break;
        }
        if (!holds)
            return false;
    }
    for (const String& name : requiresUnlock_)
        if (!profile->isUnlocked(name))
            return false;
    // An empty list sets no condition; otherwise one unlocked name is enough.
    if (!atLeastOneUnlock_.empty()) {
        bool any = false;
        for (const String& name : atLeastOneUnlock_)
            any = any || profile->isUnlocked(name);
        if (!any)
            return false;
    }
    return true;
}

void UnlockClient::describe(bool omitTitle, String& text) const
{
    if (!omitTitle)
        text = "$$" + unlockName_ + "$$\n";
    // Only one number is shown, the first in this order that the record uses: with no TotalScore
    // and AdventuresWon at 5, the text gets 5.
    int n = 0;
    if (totalScore_ > 0)
        n = totalScore_;
    else if (adventuresWon_ > 0)
        n = adventuresWon_;
    else if (statIndex_ != -1)
        n = statValue_;
    text += Translation::makeToken(unlockDesc_, "%s", Translation::formatNumber(n).c_str());
}
