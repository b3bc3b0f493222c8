// The keys of the input layer as the engine's own services need them: the
// debug console types the characters of keys, and a new binding clears the
// press that made it. The input layer lies above the engine; its object
// registers itself here while it exists.
#pragma once

#include "engine/core/String.h"

class KeyInput {
public:
    virtual ~KeyInput() = default;

    virtual bool isKeyDown(int key, bool pressedThisFrame) const = 0;
    virtual void clearKeyPressed(int key) = 0;
    // Shifted while a shift key is held, unless ignoreShift; 0 for a key that types nothing.
    virtual int getKeyCharacter(int key, bool ignoreShift) const = 0;

    // The input layer's object, null while there is none.
    static KeyInput* current();
    static void setCurrent(KeyInput* input);
};
