// Name-to-value lookup over a fixed table of enumeration names.
#pragma once

#include "engine/core/String.h"

// Walks names[0..count) and returns the index of the first one equal to name
// ignoring case. An unknown name gives defaultValue and, unless quiet, the error
// line "Unknown <enumName> name <name>". An empty name is searched like any other.
int enumNameToNum(const String& name, const String* names, int count, int defaultValue, const String& enumName,
                  bool quiet);
