// What the game fuzz targets without a running game share: a database of one
// file's text (the input, or the target's own entries) with the game
// definitions read from it.
#pragma once

#include <cstddef>
#include <cstring>

#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"

// A new database of the text as one file in the given parent slot.
inline void createFuzzDatabase(const char* text, size_t size, int parent)
{
    Database::create();
    gDatabase->beginSubDatabase("fuzz.gdb", 0, parent);
    gDatabase->readEntries(text, static_cast<int>(size));
}

inline void createFuzzDatabase(const char* text, int parent) { createFuzzDatabase(text, std::strlen(text), parent); }

// The same, and the game definitions read from it.
inline void createFuzzDefinitions(const char* text, size_t size, int parent)
{
    createFuzzDatabase(text, size, parent);
    GameDefinitions::create();
}

inline void destroyFuzzDefinitions()
{
    GameDefinitions::destroy();
    Database::destroy();
}
