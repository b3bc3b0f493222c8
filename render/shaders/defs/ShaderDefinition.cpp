#include "render/shaders/defs/ShaderDefinition.h"

ShaderDefinition::~ShaderDefinition() { stages.deleteMembers(); }
