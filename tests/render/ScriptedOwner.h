// An effects owner for tests: a client entity as the renderer sees one.
#pragma once

#include "game/defs/EntityBase.h"
#include "render/RenderEntity.h"

// An entity whose tags stand where the test puts them (tag t at place + t along x).
class ScriptedOwner : public EntityBase, public RenderEntity {
public:
    EntityBase* getLinkedEntity() const override { return parent; }
    float getAlpha() const override { return alpha; }
    bool getTagTransform(int tag, Position3& p, Matrix3x3& r) const override
    {
        p = Position3(place.level, Vector3(place.x + (tag > 0 ? tag : 0), place.y, place.z));
        r = axes;
        return true;
    }
    int getEquipmentTagIndex(int, const String& name) const override { return name.empty() ? -1 : 1; }
    bool getEquipmentTagTransform(int, int tag, Position3& p, Matrix3x3& r) const override
    {
        return getTagTransform(tag + 10, p, r);
    }
    bool getBeamSource(int& entity, int& tag) const override
    {
        entity = sourceEntity;
        tag = 0;
        return true;
    }
    bool getBeamTarget(int& entity, int& tag) const override
    {
        entity = targetEntity;
        tag = 0;
        return true;
    }

    ScriptedOwner()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axes.m[r][c] = r == c ? 1.0f : 0.0f;
    }
    EntityBase* parent = nullptr;
    float alpha = 1.0f;
    Position3 place{0, Vector3(0, 0, 10)};
    Matrix3x3 axes;
    int sourceEntity = -1;
    int targetEntity = -1;
};
