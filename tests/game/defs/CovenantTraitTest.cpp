/*
 * Builds game definitions from a short database text and checks how covenant traits are read and
 * when they conflict. Both tests pass the same records to define(), which reads them after a
 * GameSystem entry and then creates the definitions, so gGameDefinitions can be used from that
 * call until the fixture's TearDown. The first test reads indices, factors, texts and references;
 * the second hands lists of traits to conflictsWith.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/defs/CovenantTrait.h"
#include "tests/game/defs/DefsFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Poisoned has another type and Generous is BaseOnly, so four records count as traits. Kind takes
// what it does not set itself from Generous.
const char* const kTraits = R"(
Poisoned { Type StatusEffect }
Generous { Type CovenantTrait BaseOnly 1 CovMultGifts 1.5 }
Plain { Type CovenantTrait Name Plain }
Kind { Base Generous Name "$$Kind$$" Desc "$$KindDesc$$" TextureName Traits/kind
    CovMultTaxes 0.5 CovMultTrading "" StatusEffect Poisoned ConflictingTrait Cruel }
Cruel { Type CovenantTrait Name Cruel CovMultGifts 0.25 ConflictingTrait Kind StatusEffect NoSuchEffect }
Lonely { Type CovenantTrait Name Lonely ConflictingTrait NoSuchTrait }
)";

} // namespace

TEST_F(DefsTest, TraitsReadTheirFactorsNamesAndReferences)
{
    // The capture has to exist before define() to see what loading reports. The names NoSuchEffect
    // and NoSuchTrait match no record, yet they raise no report.
    ReportCapture capture;
    define("", kTraits);
    EXPECT_EQ(capture.count(), 0u);
    const GameDefinitions& d = *gGameDefinitions;
    ASSERT_EQ(d.getNumCovenantTraits(), 4);
    for (int i = 0; i < d.getNumCovenantTraits(); ++i)
        EXPECT_EQ(d.getCovenantTrait(i)->getIndex(), i);
    for (int index : {-1, 4, INT_MAX})
        EXPECT_EQ(d.getCovenantTrait(index), nullptr) << index;
    EXPECT_EQ(d.findCovenantTrait("kind"), nullptr); // exact names
    EXPECT_EQ(d.findCovenantTrait("Generous"), nullptr);

    const CovenantTrait& plain = *d.findCovenantTrait("Plain");
    for (int type = 0; type < kCovenantMultiplierTypeCount; ++type)
        EXPECT_FLOAT_EQ(plain.getCovMult(type), 1.0f) << type;
    EXPECT_EQ(plain.getText(), "Plain");
    EXPECT_EQ(plain.getStatusEffect(), nullptr);

    const CovenantTrait& kind = *d.findCovenantTrait("Kind");
    EXPECT_EQ(kind.getIndex(), 1);
    EXPECT_FLOAT_EQ(kind.getCovMult(kCovenantMultiplierTypeGifts), 1.5f); // from the base
    EXPECT_FLOAT_EQ(kind.getCovMult(kCovenantMultiplierTypeTaxes), 0.5f);
    EXPECT_FLOAT_EQ(kind.getCovMult(kCovenantMultiplierTypeTrading), 0.0f); // present but empty
    // Neither Kind nor its base sets this factor, so it stays at the neutral 1, as do types
    // outside the valid range.
    EXPECT_FLOAT_EQ(kind.getCovMult(kCovenantMultiplierTypeHonor), 1.0f);
    EXPECT_FLOAT_EQ(kind.getCovMult(-1), 1.0f);
    EXPECT_FLOAT_EQ(kind.getCovMult(kCovenantMultiplierTypeCount), 1.0f);
    EXPECT_EQ(kind.getText(), "$$Kind$$\n$$KindDesc$$");
    EXPECT_EQ(kind.getTextureName(), "Traits/kind");
    EXPECT_EQ(kind.getStatusEffect(), entry("Poisoned"));
    EXPECT_EQ(kind.getConflictingTrait(), entry("Cruel"));
    EXPECT_EQ(d.findCovenantTrait("Cruel")->getStatusEffect(), nullptr);
    EXPECT_EQ(d.findCovenantTrait("Lonely")->getConflictingTrait(), nullptr);
}

TEST_F(DefsTest, TraitConflicts)
{
    define("", kTraits);
    const GameDefinitions& d = *gGameDefinitions;
    CovenantTrait* plain = d.findCovenantTrait("Plain");
    CovenantTrait* kind = d.findCovenantTrait("Kind");
    CovenantTrait* cruel = d.findCovenantTrait("Cruel");
    CovenantTrait* lonely = d.findCovenantTrait("Lonely");
    EXPECT_FALSE(kind->conflictsWith({}));
    // A null in the list is passed over, and Kind does not conflict with itself.
    EXPECT_FALSE(kind->conflictsWith({plain, nullptr, kind}));
    EXPECT_TRUE(kind->conflictsWith({plain, cruel}));
    EXPECT_TRUE(cruel->conflictsWith({kind}));
    // Without a conflicting trait nothing conflicts, not even the trait itself.
    EXPECT_FALSE(plain->conflictsWith({plain, kind, cruel}));
    EXPECT_FALSE(lonely->conflictsWith({lonely, plain, kind, cruel}));
}
