// The one object through which the program plays sound: 256 virtual channels
// mapped onto the driver's sources, the four volumes, background muting, the
// pause, the listener at the local player, owners' positions, fades and slots.
// Channels 0 and 1 belong to the music; every other sound takes 2 to 255.
#pragma once

#include <atomic>
#include <initializer_list>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Time.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "sound/SoundClientView.h"
#include "sound/SoundDriver.h"

class LevelSoundBankResource;
class MusicResource;

enum SoundKind {
    kSoundKind3D = 0,
    kSoundKind2D = 1,
    kSoundKindStreamed = 2,
    kSoundKindDialog = 3,
    kSoundKindMusic = 4,
};

// Owner slots beside the positive ones: the level's base sound and dialog.
constexpr int kSoundSlotLevelBase = -2;
constexpr int kSoundSlotDialog = -3;

// A driver source: the virtual channel that holds it, -1 when free.
struct RealSoundChannel {
    int virtualChannel = -1;
};

class VirtualSoundChannel {
public:
    VirtualSoundChannel() = default;
    // Copies take a new reference on the resource.
    VirtualSoundChannel(const VirtualSoundChannel&) = default;
    VirtualSoundChannel& operator=(const VirtualSoundChannel&) = default;

    // Resolves the resource (a wave, an ogg or a bank), takes a source of its
    // kind and plays; nothing plays without a buffer or stream or a free source.
    // An ogg streams (kind 2), as dialog (kind 3) in slot -3.
    void start(const ResourceHandle& handle, int ownerId, int slot, bool loop, const Position3& position,
               float minDistance, float fadeInTime);
    // A music channel (0 or 1): kind 4 on the music source of its index,
    // always looping, fading in when the time is above 0. The channel holds
    // the resource (the handle's reference) until it stops, since the stream
    // decodes from its bytes.
    void startMusic(const ResourceHandle& handle, MusicResource& music, float fadeInTime, float volume);
    void stop();
    void update();
    // Runs the fade and sets the driver's gain; only for a playing channel of that kind.
    void updateVolume(int kind);
    // Positional kinds: at the owner entity while it exists, else where it
    // was started, or at the listener when it was started without a place.
    void updatePosition();
    void moveOffListener();
    void fadeOut(float time);
    // Towards a volume at one unit per time, rising or falling; at once for a
    // time not above 0. A fade out under way keeps going.
    void fadeTo(float time, float target);
    // 0 for a loop during a pause (unless it plays during pauses), else the
    // channel's volume times its kind's.
    float getEffectiveVolume() const;

    bool isPlaying() const { return playing_; }
    // Playing, not fading out, and this owner and slot.
    bool matches(int ownerId, int slot) const
    {
        return playing_ && !fadingOut_ && ownerId_ == ownerId && slot_ == slot;
    }
    bool playsResource(const ResourceHandle& handle) const
    {
        return playing_ && resource_.getIndex() == handle.getIndex();
    }
    int getIndex() const { return index_; }
    void setIndex(int index) { index_ = index; }

    int getRealChannel() const { return realChannel_; }
    SoundVoice getVoice() const { return voice_; }
    SoundBuffer getBuffer() const { return buffer_; }
    SoundStream* getStream() const { return stream_; }
    const ResourceHandle& getResource() const { return resource_; }
    // The music piece a music channel holds while it plays.
    const ResourceHandle& getMusicHold() const { return musicHold_; }
    float getVolume() const { return volume_; }
    float getPitch() const { return pitch_; }
    float getMinDistance() const { return minDistance_; }
    float getMaxDistance() const { return maxDistance_; }
    int getOwnerId() const { return ownerId_; }
    int getSlot() const { return slot_; }
    int getKind() const { return kind_; }
    bool isLooping() const { return looping_; }
    bool isFadingIn() const { return fadingIn_; }
    bool isFadingOut() const { return fadingOut_; }
    bool isFadingDown() const { return fadingDown_; }
    float getFadeTarget() const { return fadeTarget_; }
    float getFadeRate() const { return fadeRate_; }
    const Position3& getPosition() const { return position_; }

private:
    // ownerPosition: the owner's, null when it does not exist.
    void placeAt(const Position3* ownerPosition);
    bool findOwner(Position3& out) const;
    bool isFading() const { return fadingIn_ || fadingOut_ || fadingDown_; }
    // Takes a free source of the kind's range; false when none is free.
    bool takeRealChannel(SoundDriver& driver);

    int index_ = 0;
    int realChannel_ = -1;
    SoundVoice voice_ = -1;
    SoundBuffer buffer_ = 0;
    SoundStream* stream_ = nullptr;
    ResourceHandle resource_;
    ResourceHandle musicHold_;
    bool playing_ = false;
    float minDistance_ = 64.0f;
    float maxDistance_ = 10000.0f;
    float volume_ = 1.0f;
    int sampleRate_ = 0;
    float pitch_ = 1.0f;
    int ownerId_ = -1;
    int slot_ = 0;
    int kind_ = kSoundKind3D;
    bool looping_ = false;
    bool playDuringPause_ = false;
    Position3 position_{-1, Vector3(0.0f, 0.0f, 0.0f)};
    // Started at a place of its own (a level), not at the listener.
    bool placed_ = false;
    bool fadingOut_ = false;
    bool fadingIn_ = false;
    bool fadingDown_ = false;
    Time fadeStart_;
    float fadeRate_ = 0.0f;
    float fadeTarget_ = 0.0f;
    float sideOffset_ = 0.0f;
};

class SoundSystem {
public:
    static constexpr int kNumVirtualChannels = 256;
    // The first channel an effect may take: 0 and 1 are the music's.
    static constexpr int kFirstEffectChannel = 2;

    static void create();
    // Deletes the system and its driver.
    static void destroy();

    // The "snd", "wav" and "lsb" processors and the info procedures
    // "getSpeakerTypes" and "getSoundDevices"; before the driver exists.
    void registerProcessors();
    // Takes the driver (deleted with the system). Registers the variables and,
    // unless s_initSound is 0, opens the driver; false only when it fails to open.
    bool init(SoundDriver* driver);
    // The frame's step: volumes, muting, pause, channels, speakers, listener,
    // and the streams' refill unless the busy cursor shows.
    void update();

    void playSound(const ResourceHandle& handle, int ownerId, int slot, bool loop, const Position3& position,
                   float minDistance = 0.0f, float fadeInTime = 0.0f);
    void playSound(const ResourceHandle& handle, int ownerId, int slot, bool loop, float fadeInTime, float minDistance,
                   const Position3& position);
    void stopSound(int ownerId, int slot);
    void fadeOutSound(int ownerId, int slot, float time);
    void stopSoundsOfResource(const ResourceHandle& handle);
    // Stops every channel and closes the driver; afterwards nothing plays.
    void stopAllSounds();

    // A music piece (an ogg) on the other music channel, after the current
    // piece stopped at once; a missing or unknown resource changes nothing.
    void playMusic(const ResourceHandle& handle, float fadeInTime, float volume);
    // The current piece fades out over the time, or stops at once for 0.
    void stopMusic(float time);
    // The current piece fades to the volume (at once for a time of 0).
    void adjustMusic(float time, float volume);
    // A sound for the local player with no place (the console's beep).
    static void playForLocalPlayer(const ResourceHandle& sound);
    // 0 or 1; -1 before the first piece.
    int getCurrentMusicChannel() const { return currentMusicChannel_; }

    float getVolume(int kind) const;
    int getSoundDevice() const;
    bool getMoveOffListener() const;
    VirtualSoundChannel* findChannel(int ownerId, int slot);

    // Not owned; null puts the neutral view back.
    void setClientView(const SoundClientView* view) { view_ = view ? view : &neutralView_; }
    const SoundClientView& getClientView() const { return *view_; }

    bool isInitialized() const { return initialized_.load(std::memory_order_acquire); }
    bool isPaused() const { return paused_; }
    const Position3& getListenerPosition() const { return listenerPosition_; }
    int getNumRealChannels() const { return numRealChannels_; }
    int getNumVirtualChannels() const { return numVirtualChannels_; }
    VirtualSoundChannel& getChannel(int i) { return virtualChannels_[static_cast<size_t>(i)]; }
    RealSoundChannel& getRealChannel(int i) { return realChannels_[static_cast<size_t>(i)]; }
    bool isRealChannel(int i) const { return realChannels_.validIndex(i); }
    // The driver's buffer for a wave file's bytes; a resource without a buffer
    // before the driver opened or for a file it cannot play.
    static Resource* createWaveResource(const String& name, void* data, uint32_t size, int loadArgument);

private:
    SoundSystem() = default;
    ~SoundSystem();

    // updateVolume of these kinds on every channel.
    void stepVolumes(std::initializer_list<int> kinds);

    int numRealChannels_ = 0;
    int numVirtualChannels_ = 0;
    UserVarRef cpuUsageVar_, soundsPlayingVar_, initSoundVar_, volumeMasterVar_, volumeSfxVar_, volumeMusicVar_,
        volumeDialogVar_, speakerTypeVar_, soundDeviceVar_, moveOffListenerVar_;
    int speakerType_ = 4;
    float masterVolume_ = 1.0f;
    float sfxVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    float dialogVolume_ = 1.0f;
    int currentMusicChannel_ = -1;
    Array<VirtualSoundChannel> virtualChannels_;
    Array<RealSoundChannel> realChannels_;
    bool mutedInBackground_ = false;
    bool paused_ = false;
    // Read by the loader thread's wave processor.
    std::atomic<bool> initialized_{false};
    Position3 listenerPosition_{-1, Vector3(0.0f, 0.0f, 0.0f)};
    SoundClientView neutralView_;
    const SoundClientView* view_ = &neutralView_;
    SoundDriver* driver_ = nullptr;
};

extern SoundSystem* gSoundSystem;

// The bank's base sound for the local player: slot -2, looping, a 5 s fade-in,
// following the player's entity.
void playLevelBaseSound(const LevelSoundBankResource& bank);
// Fades the local player's base sound out over 5 s.
void stopLevelBaseSound();
