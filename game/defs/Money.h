// Money is one count of copper pieces: 100 copper make a silver piece and 100
// silver a gold piece. These texts show an amount in the coin colours.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

// A sum computed wider than 32 bits, brought back into the range of an amount
// instead of wrapping round.
int32_t clampMoney(int64_t amount);

// Gold, silver and copper of an amount above 0; 0, 0, 0 otherwise.
void splitMoney(int32_t amount, int32_t& gold, int32_t& silver, int32_t& copper);
// gold x 10000 + silver x 100 + copper, clamped to the range of an amount.
int32_t joinMoney(int32_t gold, int32_t silver, int32_t copper);

// "1GP 2SP 3CP" in the coin colours; gold only when there is some, silver
// whenever gold is shown or there is some.
String formatMoneyShort(int32_t amount);
// "1/2/3" in the coin colours.
String formatMoneySlash(int32_t amount);
// One line per coin, with the coins' names and plural endings.
String formatMoneyLong(int32_t amount);
// What 100 copper and 100 silver are worth, a line each.
String formatMoneyExchangeRates();
