// Music that follows a player's fights: the enemies the player meets name
// music tracks (an entity's Music entry), the player's combat events raise
// the intensity of the other entity's track up to its ceiling, intensities
// fall over time, and the loudest track takes over when it beats the current
// one by its margin or the current one has gone quiet. The player's state
// carries the current track's entry and a level between 0 and 1, which the
// client plays. Server data: it asks entities only for their Music entry.
#pragma once

#include "engine/core/Containers.h"

class DatabaseEntry;
class Entity;

// One track: a Music entry's values and its current intensity.
struct DynamicMusicData {
    float missedIntensity = 0.0f;
    float painIntensity = 0.0f;
    float missIntensity = 0.0f;
    float hitIntensity = 0.0f;
    float killIntensity = 0.0f;
    float killedIntensity = 0.0f;
    float enemySkillUseIntensity = 0.0f;
    float intensityMult = 0.0f;
    float intensityDecreasePerSecond = 0.0f;
    float intensityDiffToChange = 0.0f;
    float maxIntensity = 0.0f;
    float minVolumeIntensity = 0.0f;
    float maxVolumeIntensity = 0.0f;
    DatabaseEntry* entry = nullptr;
    float intensity = 0.0f;

    // IntensityMult first; every key absent is 0, so an entry without it gains nothing.
    void read(DatabaseEntry* from);
};

class DynamicMusic {
public:
    DynamicMusic() = default;
    ~DynamicMusic();
    DynamicMusic(const DynamicMusic&) = delete;
    DynamicMusic& operator=(const DynamicMusic&) = delete;

    // No tracks, none current.
    void reset();
    // The track of the entity's Music entry, made on first use; null for no
    // entity, no entry or an entry of another type.
    DynamicMusicData* getTrack(const Entity* entity);

    // An enemy's attack on the player missed.
    void onMissed(const Entity* attacker);
    // The player's attack missed.
    void onMiss(const Entity* target);
    void onEnemySkillUse(const Entity* user);
    // The player damaged a creature; nothing when skip (damage over time) is set.
    void onHit(int damage, const Entity* target, bool melee, bool critical, bool crushing, bool deepWound, bool skip);
    // The player took damage; nothing when either flag (over time, silent) is set.
    void onPain(int damage, const Entity* attacker, bool skipA, bool skipB);
    void onKill(const Entity* victim);
    void onKilled(const Entity* killer);

    // The intensities fall by the seconds, and the current track is chosen.
    void update(float seconds);
    // 0 to 1 between the current track's MinVolumeIntensity and MaxVolumeIntensity.
    float getLevel() const;
    // The current track's entry; null without one or while it is below its MinVolumeIntensity.
    DatabaseEntry* getEntry() const;

    int getNumTracks() const { return tracks_.count(); }
    const DynamicMusicData& getTrackAt(int i) const { return *tracks_[static_cast<size_t>(i)]; }
    int getCurrentTrack() const { return currentTrack_; }

private:
    void raise(const Entity* other, float DynamicMusicData::*amount);

    Array<DynamicMusicData*> tracks_;
    int currentTrack_ = -1;
};
