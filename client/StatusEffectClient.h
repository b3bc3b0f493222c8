// A status effect on a client entity: the shared record with the keys only
// the client reads (how it shows and sounds).
#pragma once

#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "game/defs/StatusEffectBase.h"

class StatusEffectClient : public StatusEffectBase {
public:
    // Effects that last at least this long sound when they end.
    static constexpr float kLostSoundTime = 60.0f;

    void loadWithLevel(DatabaseEntry* entry, int effectLevel) override;

    String victimShader;
    bool victimShaderOnChild = false;
    // Asked for on the first draw.
    ResourceHandle victimShaderHandle;
    bool freezeAnim = false;
    bool playLostEffectSound = false;
    bool alwaysPlayLostEffectSound = false;
    // Matched by the last record's merge.
    bool seen = false;
};
