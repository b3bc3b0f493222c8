// What play makes available to a user. After every win and every time a user
// is loaded each record is tested in this order against the user's profile;
// the UnlockName of each whose conditions all hold is unlocked (and shown
// after a win). The entry is "Unlock" + its UnlockName, so the award text
// finds it; a name that is a class entry's names the class instead.

// No conditions: every user holds it from the first load.
UnlockNewcomerAward
{
    Type            Unlock
    UnlockName      NewcomerAward
    UnlockDesc      NewcomerAwardDesc
}

// The first official adventure won, after the newcomer's award.
UnlockFirstVictory
{
    Type            Unlock
    UnlockName      FirstVictory
    UnlockDesc      FirstVictoryDesc
    AdventuresWon   1
    RequiresUnlock  NewcomerAward
}

// The Vale March also names this one with its UnlockOnWin.
UnlockValeMarchAward
{
    Type                Unlock
    UnlockName          ValeMarchAward
    UnlockDesc          ValeMarchAwardDesc
    AdventuresWon       1
    AtLeastOneUnlock    FirstVictory
    AtLeastOneUnlock    SlayerAward
}

// A class record: its name is the class's entry.
UnlockClassHexer
{
    Type            Unlock
    UnlockName      ClassHexer
    UnlockDesc      ClassHexerUnlockDesc
    TotalScore      1
}

// Kills summed over every adventure won, at their highest.
UnlockSlayerAward
{
    Type                Unlock
    UnlockName          SlayerAward
    UnlockDesc          SlayerAwardDesc
    StatName            Kills
    StatValue           25
    StatCompareFunction ">="
    StatNormal          0
    StatUseMax          1
    StatTotal           1
}
