/*
 * Turns a value into its name, wrapped in "$$" when translation is wanted.
 */
#include "engine/core/EnumNames.h"

String fixedEnumNumToName(const String* names, int count, int value, bool translate)
{
    if (value < 0 || value >= count)
        return String();
    if (translate)
        return "$$" + names[value] + "$$";
    return names[value];
}
