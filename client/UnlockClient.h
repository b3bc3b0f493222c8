// One condition under which content becomes available to the user: read from
// an Unlock entry of the database and tested against the current profile
// after a win and after a user is loaded.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"

class UserProfile;

class UnlockClient : public SimpleData {
public:
    UnlockClient() = default;

    void readDefinition(DatabaseEntry* entry) override;
    // Every condition of the record holds for the game client's current profile.
    bool isMet() const;
    // The same against the given profile (false for null).
    bool isMetBy(const UserProfile* profile) const;
    // Unless omitTitle, the text becomes the title token first; then the
    // description token with the record's number is appended.
    void describe(bool omitTitle, String& text) const;

    const String& getUnlockName() const { return unlockName_; }
    const String& getUnlockDesc() const { return unlockDesc_; }
    int getStatIndex() const { return statIndex_; }
    int getStatCompare() const { return statCompare_; }
    const Array<String>& getRequiresUnlock() const { return requiresUnlock_; }
    const Array<String>& getAtLeastOneUnlock() const { return atLeastOneUnlock_; }

private:
    String unlockName_;
    String unlockDesc_;
    int32_t totalScore_ = 0;
    int32_t adventuresWon_ = 0;
    bool wonAllAdventures_ = false;
    bool atLeastSilverTrophies_ = false;
    bool allGoldTrophies_ = false;
    bool wonAdventureWithAllChars_ = false;
    bool wonWithAllChars_ = false;
    Array<String> requiresUnlock_;
    Array<String> atLeastOneUnlock_;
    int32_t statIndex_ = -1;
    int32_t statValue_ = 0;
    int32_t statCompare_ = 0;
    bool statNormal_ = false;
    bool statUseMax_ = false;
    bool statTotal_ = false;
};
