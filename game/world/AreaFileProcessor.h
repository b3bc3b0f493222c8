// The resource processor of area files ("ara"). They move into the World once it
// exists, whose start-up registers them.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

class Resource;

void registerAreaFileProcessor();
// Reads the file's bytes into a new AreaResource, which does not keep them.
Resource* createAreaResource(const String& name, void* data, uint32_t size, int loadArgument);
