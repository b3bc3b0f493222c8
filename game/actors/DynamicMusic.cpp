/*
 * Picks combat music from what happens between creatures. Each event raises the intensity of the
 * track that belongs to the other entity's music entry, and update() lets the tracks fade and
 * chooses the current one. getLevel() and getEntry() then report how loud that track is and which
 * entry it plays. currentTrack_ is an index into tracks_, which stays valid because tracks are
 * only appended until reset() clears both together.
 */
#include "game/actors/DynamicMusic.h"

#include <algorithm>

#include "engine/database/Database.h"
#include "game/actors/Entity.h"
#include "game/defs/EntryRead.h"

// The event amounts are scaled by intensityMult after reading, so a hit of 4 with a multiplier of
// 1.5 adds 6; the limits and the decrease per second are not scaled. A null entry leaves the other
// fields as they were.
void DynamicMusicData::read(DatabaseEntry* from)
{
    entry = from;
    if (!from)
        return;
    using namespace entry_read;
    const DatabaseEntry& e = *from;
    // clang-format off
#define GV_DYNAMIC_MUSIC_KEYS(X) \
    X(Float, intensityMult, IntensityMult) \
    X(Float, missedIntensity, MissedIntensity) \
    X(Float, painIntensity, PainIntensity) \
    X(Float, missIntensity, MissIntensity) \
    X(Float, hitIntensity, HitIntensity) \
    X(Float, killIntensity, KillIntensity) \
    X(Float, killedIntensity, KilledIntensity) \
    X(Float, enemySkillUseIntensity, EnemySkillUseIntensity) \
    X(Float, intensityDecreasePerSecond, IntensityDecreasePerSecond) \
    X(Float, intensityDiffToChange, IntensityDiffToChange) \
    X(Float, maxIntensity, MaxIntensity) \
    X(Float, minVolumeIntensity, MinVolumeIntensity) \
    X(Float, maxVolumeIntensity, MaxVolumeIntensity)
    // clang-format on
    GV_DYNAMIC_MUSIC_KEYS(GV_ENTRY_READ_ROW)
#undef GV_DYNAMIC_MUSIC_KEYS
    // Applied once, here.
    for (float* event : {&missedIntensity, &painIntensity, &missIntensity, &hitIntensity, &killIntensity,
                         &killedIntensity, &enemySkillUseIntensity})
        *event *= intensityMult;
}

DynamicMusic::~DynamicMusic() { reset(); }

void DynamicMusic::reset()
{
    currentTrack_ = -1;
    tracks_.deleteMembers();
}

// Tracks are found by entry, not by entity, so creatures sharing an entry feed the same track. A
// track is made at the first event that needs it; an entity without a music entry gets none.
DynamicMusicData* DynamicMusic::getTrack(const Entity* entity)
{
    DatabaseEntry* entry = entity ? entity->getMusicDatabaseEntry() : nullptr;
    if (!entry || entry->getType() != kDatabaseEntryTypeMusic)
        return nullptr;
    for (DynamicMusicData* track : tracks_)
        if (track->entry == entry)
            return track;
    auto* track = new DynamicMusicData;
    track->read(entry);
    tracks_.push_back(track);
    return track;
}

void DynamicMusic::raise(const Entity* other, float DynamicMusicData::*amount)
{
    DynamicMusicData* track = getTrack(other);
    if (!track)
        return;
    // Capped at the track's own maximum: 95 plus 10 with a maximum of 100 gives 100.
    track->intensity = std::min(track->intensity + track->*amount, track->maxIntensity);
}

void DynamicMusic::onMissed(const Entity* attacker) { raise(attacker, &DynamicMusicData::missedIntensity); }

void DynamicMusic::onMiss(const Entity* target) { raise(target, &DynamicMusicData::missIntensity); }

void DynamicMusic::onEnemySkillUse(const Entity* user) { raise(user, &DynamicMusicData::enemySkillUseIntensity); }

void DynamicMusic::onHit(int, const Entity* target, bool, bool, bool, bool, bool skip)
{
    if (!skip)
        raise(target, &DynamicMusicData::hitIntensity);
}

void DynamicMusic::onPain(int, const Entity* attacker, bool skipA, bool skipB)
{
    if (!skipA && !skipB)
        raise(attacker, &DynamicMusicData::painIntensity);
}

void DynamicMusic::onKill(const Entity* victim) { raise(victim, &DynamicMusicData::killIntensity); }

void DynamicMusic::onKilled(const Entity* killer) { raise(killer, &DynamicMusicData::killedIntensity); }

void DynamicMusic::update(float seconds)
{
    int best = -1;
    float bestIntensity = 0.0f;
    for (int i = 0; i < tracks_.count(); ++i) {
        DynamicMusicData& track = *tracks_[static_cast<size_t>(i)];
        if (track.intensity <= 0.0f)
            continue;
        // The decrease comes before the comparison, so tracks compete with their faded values, and
        // one that drops below 0 is out of the running.
        track.intensity -= seconds * track.intensityDecreasePerSecond;
        if (track.intensity < 0.0f) {
            track.intensity = 0.0f;
            continue;
        }
        // The first of equal tracks wins; one just at 0 may still be the only candidate.
        if (best == -1 || track.intensity > bestIntensity) {
            best = i;
            bestIntensity = track.intensity;
        }
    }
    // With no current track the loudest is taken at once, without any margin; if there is none,
    // this stays -1.
    if (currentTrack_ == -1) {
        currentTrack_ = best;
        return;
    }
    // When everything has faded the current track is kept; getLevel() reports its silence.
    if (best == -1 || best == currentTrack_)
        return;
    const DynamicMusicData& current = *tracks_[static_cast<size_t>(currentTrack_)];
    // The margin keeps two close tracks from swapping back and forth: with a current intensity of
    // 30 and a difference of 10, a rival at 40 isn't enough but one at 41 is. A current track
    // below its audible minimum gives way without a margin.
    if (bestIntensity > current.intensity + current.intensityDiffToChange ||
        current.intensity < current.minVolumeIntensity)
        currentTrack_ = best;
}

float DynamicMusic::getLevel() const
{
    if (currentTrack_ == -1)
        return 0.0f;
    const DynamicMusicData& track = *tracks_[static_cast<size_t>(currentTrack_)];
    if (track.intensity <= track.minVolumeIntensity)
        return 0.0f;
    // Intensity maps linearly to 0..1: with limits of 20 and 60, an intensity of 30 gives 0.25. An
    // empty or reversed range gives full level instead of a division by zero.
    const float range = track.maxVolumeIntensity - track.minVolumeIntensity;
    if (track.intensity >= track.maxVolumeIntensity || range <= 0.0f)
        return 1.0f;
    return (track.intensity - track.minVolumeIntensity) / range;
}

DatabaseEntry* DynamicMusic::getEntry() const
{
    if (currentTrack_ == -1)
        return nullptr;
    const DynamicMusicData& track = *tracks_[static_cast<size_t>(currentTrack_)];
    // At exactly the minimum the entry is already returned while getLevel() is still 0.
    return track.intensity < track.minVolumeIntensity ? nullptr : track.entry;
}
