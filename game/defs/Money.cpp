/*
 * Splits a copper count into coins, joins coins back into one count and builds the coloured texts.
 * The three amount texts start from splitMoney, so they agree on the coins, and a zero or negative
 * amount reads as 0 copper in each. Copper is always written, which keeps these texts from being
 * empty.
 */
#include "game/defs/Money.h"

#include <algorithm>

#include "engine/core/ColorSystem.h"
#include "engine/core/Saturate.h"
#include "engine/loc/Translation.h"

namespace {

String code(int color) { return ColorSystem::getColorCode(color); }

// Without a translation the coin names stay without an ending.
String pluralEnding(int32_t n) { return gTranslation ? gTranslation->getPluralEnding(n) : String(); }

} // namespace

int32_t clampMoney(int64_t amount) { return saturatingInt(amount); }

void splitMoney(int32_t amount, int32_t& gold, int32_t& silver, int32_t& copper)
{
    if (amount <= 0) {
        gold = silver = copper = 0;
        return;
    }
    // 12345 splits into 1 gold, 23 silver and 45 copper.
    gold = amount / 10000;
    silver = (amount / 100) % 100;
    copper = amount % 100;
}

int32_t joinMoney(int32_t gold, int32_t silver, int32_t copper)
{
    // The products are taken in 64 bits: 300000 gold is 3000000000 copper, too much for 32 bits,
    // and is clamped. Parts need not be below 100; 150 copper simply adds 150.
    return clampMoney(int64_t{gold} * 10000 + int64_t{silver} * 100 + copper);
}

String formatMoneyShort(int32_t amount)
{
    int32_t g, s, c;
    splitMoney(amount, g, s, c);
    String text;
    if (g > 0)
        text += code(kColorGold) + String::format("%d$$GP$$ ", g) + code(kColorPop);
    // Silver keeps its place once gold is shown: 10005 reads as 1 gold, 0 silver, 5 copper.
    if (g > 0 || s >= 1)
        text += code(kColorSilver) + String::format("%d$$SP$$ ", s) + code(kColorPop);
    text += code(kColorCopper) + String::format("%d$$CP$$", c) + code(kColorPop);
    return text;
}

String formatMoneySlash(int32_t amount)
{
    int32_t g, s, c;
    splitMoney(amount, g, s, c);
    // The next colour code replaces the one before: only the last part pops.
    String text;
    if (g > 0)
        text.appendFormat("%s%d/", code(kColorGold).c_str(), g);
    if (g > 0 || s >= 1)
        text.appendFormat("%s%d/", code(kColorSilver).c_str(), s);
    text.appendFormat("%s%d%s", code(kColorCopper).c_str(), c, code(kColorPop).c_str());
    return text;
}

String formatMoneyLong(int32_t amount)
{
    int32_t g, s, c;
    splitMoney(amount, g, s, c);
    String text;
    if (g > 0)
        text.appendFormat("%s%d $$GoldPiece$$%s\n", code(kColorGold).c_str(), g, pluralEnding(g).c_str());
    // Gold and silver end their own lines and copper does not, so the text has no trailing line
    // break.
    if (g > 0 || s >= 1)
        text.appendFormat("%s%d $$SilverPiece$$%s\n", code(kColorSilver).c_str(), s, pluralEnding(s).c_str());
    text.appendFormat("%s%d $$CopperPiece$$%s", code(kColorCopper).c_str(), c, pluralEnding(c).c_str());
    text += code(kColorPop);
    return text;
}

String formatMoneyExchangeRates()
{
    String text;
    // The rates are written out here, so they must change together with the divisors in
    // splitMoney.
    text.appendFormat("%s%d $$CopperPieces$$%s = %s1 $$SilverPiece$$%s\n", code(kColorCopper).c_str(), 100,
                      code(kColorPop).c_str(), code(kColorSilver).c_str(), code(kColorPop).c_str());
    text.appendFormat("%s%d $$SilverPieces$$%s = %s1 $$GoldPiece$$%s\n", code(kColorSilver).c_str(), 100,
                      code(kColorPop).c_str(), code(kColorGold).c_str(), code(kColorPop).c_str());
    return text;
}
