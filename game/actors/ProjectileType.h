// How a projectile flies; data files name the kinds in the table below.
#pragma once

#include <cstdint>

#include "engine/core/EnumNames.h"

enum ProjectileType : int32_t {
    kProjectileTypeNormal = 0,
    kProjectileTypeRing = 1,
    kProjectileTypeBeam = 2,
    kProjectileTypeLob = 3,
    kProjectileTypeStraight = 4,
    kProjectileTypeStraightLob = 5,
    kProjectileTypeCount
};

// Set up by the server game when it is made; an unknown name gives Normal.
extern EnumNames<ProjectileType> gProjectileTypeTable;
void setupProjectileTypeTable();
