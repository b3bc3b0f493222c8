/*
 * Checks how an amount in copper is split into gold, silver and copper, joined again, and printed
 * in short, slash and long form. One silver is 100 copper and one gold 10000. Amounts of zero or
 * less print as zero copper, while joining keeps negative sums and clamps at the 32-bit limits.
 * Expected texts are built from colour codes fetched once, and the long form is checked both
 * without and with the translation service, which supplies plural endings.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/Money.h"

namespace {

String code(int color) { return ColorSystem::getColorCode(color); }

// These are filled during static initialisation, before any test runs, so getColorCode has to work
// without a ColorSystem having been created.
const String kGold = code(kColorGold), kSilver = code(kColorSilver), kCopper = code(kColorCopper),
             kPop = code(kColorPop);

} // namespace

TEST(Money, SplitAndJoin)
{
    // Starting at -1 shows that the outputs are really written. 10203 is 1 x 10000 + 2 x 100 + 3.
    int32_t g = -1, s = -1, c = -1;
    splitMoney(10203, g, s, c);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(joinMoney(1, 2, 3), 10203);
    // INT32_MIN is included because it has no positive counterpart in 32 bits, so negating it
    // would overflow.
    for (int32_t nothing : {0, -1, -10203, INT32_MIN}) {
        splitMoney(nothing, g, s, c);
        EXPECT_EQ(g + s + c, 0) << nothing;
        EXPECT_EQ(g, 0);
    }
}

// A sum beyond 32 bits stops at the end of the range instead of turning negative.
TEST(Money, SumsClampInsteadOfWrapping)
{
    // 300000 gold is 3000000000 copper, above the limit of 2147483647.
    EXPECT_EQ(joinMoney(300000, 0, 0), INT32_MAX);
    // 214748 x 10000 + 36 x 100 + 47 is exactly 2147483647, so this sum fits; one copper more, on
    // the next line, is clamped to the same value.
    EXPECT_EQ(joinMoney(214748, 36, 47), INT32_MAX);
    EXPECT_EQ(joinMoney(214748, 36, 48), INT32_MAX);
    EXPECT_EQ(joinMoney(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(joinMoney(-300000, 0, 0), INT32_MIN);
    EXPECT_EQ(joinMoney(0, 0, -7), -7);
    // The sum is widened first so that the + 1 itself cannot overflow before clampMoney sees it.
    EXPECT_EQ(clampMoney(int64_t{INT32_MAX} + 1), INT32_MAX);
    EXPECT_EQ(clampMoney(int64_t{INT32_MIN} - 1), INT32_MIN);
    EXPECT_EQ(clampMoney(-5), -5);
}

TEST(Money, ShortAndSlashForms)
{
    const String nothing = kCopper + "0$$CP$$" + kPop;
    for (int32_t amount : {0, -1, -105, INT32_MIN})
        EXPECT_EQ(formatMoneyShort(amount), nothing) << amount;
    // Leading coins of zero are left out: 105 has no gold part. Once a larger coin is shown the
    // smaller ones follow even at zero, as 10000 shows.
    EXPECT_EQ(formatMoneyShort(105), kSilver + "1$$SP$$ " + kPop + kCopper + "5$$CP$$" + kPop);
    EXPECT_EQ(formatMoneyShort(10000),
              kGold + "1$$GP$$ " + kPop + kSilver + "0$$SP$$ " + kPop + kCopper + "0$$CP$$" + kPop);
    EXPECT_EQ(formatMoneyShort(99), kCopper + "99$$CP$$" + kPop);

    EXPECT_EQ(formatMoneySlash(0), kCopper + "0" + kPop);
    EXPECT_EQ(formatMoneySlash(-3), kCopper + "0" + kPop);
    // Here the colour is restored once at the very end and not after each coin.
    EXPECT_EQ(formatMoneySlash(105), kSilver + "1/" + kCopper + "5" + kPop);
    EXPECT_EQ(formatMoneySlash(10000), kGold + "1/" + kSilver + "0/" + kCopper + "0" + kPop);
}

TEST(Money, LongFormAndExchangeRates)
{
    // Without the translation service there are no plural endings.
    EXPECT_EQ(formatMoneyLong(20102),
              kGold + "2 $$GoldPiece$$\n" + kSilver + "1 $$SilverPiece$$\n" + kCopper + "2 $$CopperPiece$$" + kPop);
    Translation::create();
    // The ending s goes to amounts above one; 0 and 1 keep the singular, as the zero cases below
    // show.
    EXPECT_EQ(formatMoneyLong(20102),
              kGold + "2 $$GoldPiece$$s\n" + kSilver + "1 $$SilverPiece$$\n" + kCopper + "2 $$CopperPiece$$s" + kPop);
    EXPECT_EQ(formatMoneyLong(0), kCopper + "0 $$CopperPiece$$" + kPop);
    EXPECT_EQ(formatMoneyLong(-10000), kCopper + "0 $$CopperPiece$$" + kPop);
    EXPECT_EQ(formatMoneyLong(105), kSilver + "1 $$SilverPiece$$\n" + kCopper + "5 $$CopperPiece$$s" + kPop);
    EXPECT_EQ(formatMoneyLong(10000),
              kGold + "1 $$GoldPiece$$\n" + kSilver + "0 $$SilverPiece$$\n" + kCopper + "0 $$CopperPiece$$" + kPop);
    Translation::destroy();

    // The service is gone again by now: the rates name the plural with keys of their own, such as
    // $$CopperPieces$$, and need no ending added.
    EXPECT_EQ(formatMoneyExchangeRates(), kCopper + "100 $$CopperPieces$$" + kPop + " = " + kSilver +
                                              "1 $$SilverPiece$$" + kPop + "\n" + kSilver + "100 $$SilverPieces$$" +
                                              kPop + " = " + kGold + "1 $$GoldPiece$$" + kPop + "\n");
}
