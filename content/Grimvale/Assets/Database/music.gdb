// The music that follows a player's fights. A monster names its entry with
// its Music key (its type's, else its archetype's); the player's blows, the
// blows it takes and its kills raise the entry's intensity, which falls by
// IntensityDecreasePerSecond. The loudest entry plays once it beats the one
// playing by IntensityDiffToChange, from silence at MinVolumeIntensity to
// full volume at MaxVolumeIntensity. What each event adds is multiplied by
// IntensityMult; a key left out counts 0.

MusicBeasts
{
    Type                        Music
    Music                       "Music/battle.ogg"
    IntensityMult               1
    HitIntensity                2
    PainIntensity               3
    KillIntensity               5
    MaxIntensity                20
    IntensityDecreasePerSecond  1
    IntensityDiffToChange       2
    MinVolumeIntensity          1
    MaxVolumeIntensity          10
}
