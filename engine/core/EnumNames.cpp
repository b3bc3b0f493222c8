#include "engine/core/EnumNames.h"

#include "engine/core/Report.h"

int enumNameToNum(const String& name, const String* names, int count, int defaultValue,
                  const String& enumName, bool quiet)
{
    for (int i = 0; i < count; ++i)
        if (names[i].compareNoCase(name) == 0)
            return i;
    if (!quiet)
        reportError("Unknown %s name %s\n", enumName.c_str(), name.c_str());
    return defaultValue;
}

String fixedEnumNumToName(const String* names, int count, int value, bool translate)
{
    if (value < 0 || value >= count)
        return String();
    if (translate)
        return "$$" + names[value] + "$$";
    return names[value];
}
