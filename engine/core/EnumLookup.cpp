/*
 * Finds a name's index by a linear search that ignores case, treating a null table as one without
 * names.
 */
#include "engine/core/EnumLookup.h"

#include "engine/core/Report.h"

int enumNameToNum(const String& name, const String* names, int count, int defaultValue, const String& enumName,
                  bool quiet)
{
    if (names) {
        for (int i = 0; i < count; ++i)
            if (names[i].compareNoCase(name) == 0)
                return i;
    }
    if (!quiet)
        reportError("Unknown %s name %s\n", enumName.c_str(), name.c_str());
    return defaultValue;
}
