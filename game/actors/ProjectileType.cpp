/*
 * Fills the table that pairs each projectile type with its data-file name.
 */
#include "game/actors/ProjectileType.h"

EnumNames<ProjectileType> gProjectileTypeTable;

void setupProjectileTypeTable()
{
    // The index is the enum value, so the names must keep the enum's order.
    static const char* const kNames[kProjectileTypeCount] = {"Normal", "Ring",     "Beam",
                                                             "Lob",    "Straight", "StraightLob"};
    gProjectileTypeTable.setup("ProjectileType", kProjectileTypeCount, kProjectileTypeNormal);
    for (int i = 0; i < kProjectileTypeCount; ++i)
        gProjectileTypeTable.set(static_cast<ProjectileType>(i), kNames[i]);
}
