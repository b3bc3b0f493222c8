/*
 * Holds the one registered KeyInput pointer without owning the object.
 */
#include "engine/input/KeyInput.h"

namespace {

KeyInput* gKeyInput = nullptr;

} // namespace

KeyInput* KeyInput::current() { return gKeyInput; }

void KeyInput::setCurrent(KeyInput* input) { gKeyInput = input; }
