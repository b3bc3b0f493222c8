// What the renderer asks of a client entity it draws. The batch holds an
// EntityBase; the client's entities also derive from this, and the renderer
// finds it with dynamic_cast. An entity without it is lit from the model's
// position instead of its own light cube.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"

class EntityBase;

class RenderEntity {
public:
    virtual ~RenderEntity() = default;

    // The entity this one hangs on (a weapon on its bearer), null for none.
    virtual EntityBase* getLinkedEntity() const { return nullptr; }
    // Below 0 hides the entity; a value that is not a number counts as shown.
    virtual float getAlpha() const { return 1.0f; }
    // The world position and axes (rows) of a tag, -1 for the entity itself;
    // false when the entity cannot say (the effects then use its position).
    virtual bool getTagTransform(int, Position3&, Matrix3x3&) const { return false; }
    // The tag of the model worn at an equipment location, -1 for none.
    virtual int getEquipmentTagIndex(int, const String&) const { return -1; }
    virtual bool getEquipmentTagTransform(int, int, Position3&, Matrix3x3&) const { return false; }
    // A beam between entities: the (entity number, tag) pairs of its ends.
    virtual bool getBeamSource(int&, int&) const { return false; }
    virtual bool getBeamTarget(int&, int&) const { return false; }
    // The rarity of the item the entity shows, 0 for none.
    virtual int getItemRarity() const { return 0; }
    // The scale the entity is drawn at.
    virtual float getScale() const { return 1.0f; }

    // The six light colours around the entity, in the order right (-y),
    // left (+y), front (+x), back (-x), top (+z), bottom (-z), and the frame
    // they were computed in: a model's surfaces share one cube per frame.
    Color lightCube[6];
    int lightCubeFrame = -1;
};
