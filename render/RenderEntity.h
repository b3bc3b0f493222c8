// What the renderer asks of a client entity it draws. The batch holds an
// EntityBase; the client's entities also derive from this, and the renderer
// finds it with dynamic_cast. An entity without it is lit from the model's
// position instead of its own light cube.
#pragma once

#include "engine/core/Color.h"

class EntityBase;

class RenderEntity {
public:
    virtual ~RenderEntity() = default;

    // The entity this one hangs on (a weapon on its bearer), null for none.
    virtual EntityBase* getLinkedEntity() const { return nullptr; }
    // The scale the entity is drawn at.
    virtual float getScale() const { return 1.0f; }

    // The six light colours around the entity, in the order right (-y),
    // left (+y), front (+x), back (-x), top (+z), bottom (-z), and the frame
    // they were computed in: a model's surfaces share one cube per frame.
    Color lightCube[6];
    int lightCubeFrame = -1;
};
