/*
 * Plays sounds and music through virtual channels laid over the driver's sources. playSound finds
 * an idle channel, whose start resolves the handle to a buffer or stream, claims a source and
 * plays it; stop gives the source back. Music skips the claim and alternates between channels 0
 * and 1, each tied to its own music source. Once a frame, update applies changed variables, steps
 * fades and positions, then moves the listener and refills the streams. Files must load after init
 * has succeeded, as a wave loaded earlier gets no buffer and stays silent.
 */
#include "sound/SoundSystem.h"

#include <algorithm>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/diag/MemorySystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundResources.h"

// Made by create and freed by destroy; null outside that span, which is why the free functions and
// the channels test it.
SoundSystem* gSoundSystem = nullptr;

namespace {

// How far the move-off rule keeps a positional sound from the listener.
constexpr float kMoveOff = 2.0f;
// Seconds, used both for fading the level's base sound in and for fading it out.
constexpr float kLevelBaseFade = 5.0f;

// Without a timer system each call gives the same default time, so differences are zero and fades
// stand still.
Time now() { return gTimerSystem ? gTimerSystem->getTime() : Time(); }

// The whole difference, days to seconds.
float secondsOf(const Time& t)
{
    // A difference of 1 minute and 2.5 seconds gives 62.5; reading the seconds field alone would
    // give 2.5.
    return static_cast<float>(t.days) * 86400.0f + static_cast<float>(t.hours) * 3600.0f +
           static_cast<float>(t.minutes) * 60.0f + t.seconds;
}

// Falls back to a neutral view that lives as long as the program, so callers can use the reference
// without a test.
const SoundClientView& view()
{
    static const SoundClientView neutral;
    return gSoundSystem ? gSoundSystem->getClientView() : neutral;
}

// Height is dropped so that the listener and the sounds placed at it share one plane.
Position3 listenerNow()
{
    Position3 at(view().getListenerPosition());
    at.z = 0.0f;
    return at;
}

// A bank of either kind read from its text; the file's bytes are not kept.
template <class Bank>
Resource* createBank(const String&, void* data, uint32_t size, int)
{
    // Reading also requests the member sounds, so making a bank asks for everything it names.
    auto* bank = new Bank;
    TokenParser parser;
    parser.setText(data, static_cast<int>(size), true);
    bank->read(parser);
    return bank;
}

// Carries the missing flag that VirtualSoundChannel::start tests before it reads any bank
// settings.
Resource* missingBank(const String&)
{
    auto* bank = new SoundBankResource;
    bank->setMissing(true);
    return bank;
}

Resource* missingWave(const String&)
{
    auto* sound = new SoundResource;
    sound->setMissing(true);
    return sound;
}

void getSpeakerTypes(Array<Info>& out)
{
    // The position in the list is the value handed to the driver, so the order matters: "Stereo"
    // stands at 4, the default that init sets.
    static const char* const kNames[] = {"Dolby",     "HeadPhones",       "Mono", "Quad", "Stereo", "Surround", "Dts",
                                         "Prologic2", "Prologic2Interior"};
    for (int i = 0; i < 9; ++i) {
        Info info;
        info.label = kNames[i];
        info.value = String::format("%d", i);
        out.push_back(info);
    }
}

void getSoundDevices(Array<Info>& out)
{
    static const char* const kNames[] = {"DirectSound3D", "DirectSound", "MMSYSTEM"};
    for (int i = 0; i < 3; ++i) {
        Info info;
        info.label = kNames[i];
        info.value = String::format("%d", i);
        out.push_back(info);
    }
}

} // namespace

// ---------------------------------------------------------------- VirtualSoundChannel

void VirtualSoundChannel::start(const ResourceHandle& handle, int ownerId, int slot, bool loop,
                                const Position3& position, float minDistance, float fadeInTime)
{
    // Resolves the handle, claims and binds a source, sets it up and only then plays. Each early
    // return leaves playing_ false, so the channel stays idle and playSound can pick it again.
    SoundDriver* driver = gSoundDriver;
    if (!gSoundSystem || !driver)
        return;
    // Channels are reused, so what the last sound left is reset first. These defaults also serve a
    // plain sound, which has no bank to set distances, volume or pitch.
    buffer_ = 0;
    stream_ = nullptr;
    sampleRate_ = 0;
    minDistance_ = 64.0f;
    maxDistance_ = 10000.0f;
    volume_ = 1.0f;
    pitch_ = 1.0f;
    kind_ = kSoundKind3D;
    playDuringPause_ = false;
    realChannel_ = -1;
    voice_ = -1;

    // A handle of anything but a sound (or a file that is gone) plays nothing and never ends the program.
    Resource* resource = gResourceSystem ? gResourceSystem->getIfFound(handle) : nullptr;
    // Bank settings are read once per play, so the random volume and pitch hold for the whole
    // sound. After this block the resource is the picked member, treated like a sound asked for
    // directly.
    if (auto* bank = dynamic_cast<SoundBankResource*>(resource)) {
        if (bank->isMissing())
            return;
        minDistance_ = bank->getMinDist();
        maxDistance_ = bank->getMaxDist();
        volume_ = bank->getVolume();
        pitch_ = bank->getPitch();
        playDuringPause_ = bank->getPlayDuringPause();
        resource = bank->pickSound();
    }
    auto* sound = dynamic_cast<SoundResource*>(resource);
    if (!sound)
        return;
    // A MusicResource is also a SoundResource, so the narrower type has to be tested before the
    // buffer path.
    if (auto* music = dynamic_cast<MusicResource*>(sound)) {
        // A missing ogg has no stream and so never plays.
        kind_ = kSoundKindStreamed;
        stream_ = music->getStream();
    } else {
        if (sound->isMissing())
            return;
        buffer_ = sound->getBuffer();
        sampleRate_ = sound->getSampleRate();
        // Stereo sounds play as 2D; every other channel count goes the 3D way.
        kind_ = sound->isStereo() ? kSoundKind2D : kSoundKind3D;
    }
    fadingIn_ = fadingOut_ = fadingDown_ = false;
    sideOffset_ = 0.0f;
    // The handle as it was asked for: for a bank this is the bank itself, not the member picked
    // from it.
    resource_ = handle;

    ownerId_ = ownerId;
    slot_ = slot;
    position_ = position;
    // Level -1 means no place was given; placeAt then uses the listener whenever there is no owner
    // to follow.
    placed_ = position.level != -1;
    if (minDistance > 0.0f)
        minDistance_ = minDistance;
    // The rate is for a full range of 1, not for this sound's volume: with volume 0.5 and a fade
    // of 2 seconds, the target is reached after 1 second.
    if (fadeInTime > 0.0f) {
        fadeTarget_ = volume_;
        fadingIn_ = true;
        fadeStart_ = now();
        volume_ = 0.0f;
        fadeRate_ = 1.0f / fadeInTime;
    }
    // Taken before kind_ may change to dialog, since dialog also plays through a stream and the
    // branches below ask only about that.
    const bool streamed = kind_ == kSoundKindStreamed;
    if (streamed) {
        if (!stream_)
            return;
        // Frees the one stream before it is bound again. This channel already carries the handle
        // too, but stop does nothing on it while playing_ is false.
        if (!driver->canPlayDuplicateStreams())
            gSoundSystem->stopSoundsOfResource(handle);
        // The dialog kind selects another source range and the dialog volume instead of the
        // effects volume.
        if (slot == kSoundSlotDialog)
            kind_ = kSoundKindDialog;
    } else if (!buffer_) {
        return;
    }

    // With every source of the kind taken, the new sound is dropped; nothing is queued and no
    // playing sound gives way.
    if (!takeRealChannel(*driver)) {
        buffer_ = 0;
        stream_ = nullptr;
        return;
    }
    voice_ = streamed ? driver->bindStream(realChannel_, stream_) : driver->bindBuffer(realChannel_, buffer_);
    if (voice_ == -1) {
        buffer_ = 0;
        stream_ = nullptr;
        realChannel_ = -1;
        return;
    }
    // The source is marked as taken only after the bind succeeded, so the failure paths above have
    // nothing to give back. stop clears the mark.
    gSoundSystem->getRealChannel(realChannel_).virtualChannel = index_;
    if (driver->isPositional(kind_)) {
        // Placed before playback starts, so the first samples already come from the right spot. It
        // needs voice_, hence after the bind.
        updatePosition();
        driver->setDistances(voice_, minDistance_, maxDistance_);
    }
    // The pitch reaches 3D sounds only; a bank's pitch has no effect on stereo or streamed
    // members.
    if (kind_ == kSoundKind3D)
        driver->setPitch(voice_, sampleRate_, pitch_);
    driver->setVolume(voice_, getEffectiveVolume());
    if (streamed)
        driver->setStreamLooping(voice_, stream_, loop);
    else
        driver->setLooping(voice_, loop);
    looping_ = loop;
    if (streamed)
        driver->startStream(voice_, stream_);
    else
        driver->playBuffer(voice_, buffer_);
    playing_ = true;
}

// Picks the first free source in the kind's range: first 4 and count 3 tries 4, 5 and 6. It only
// records the number, and start marks the source once it is bound. isRealChannel ends the loop if
// the range runs past the sources that exist.
bool VirtualSoundChannel::takeRealChannel(SoundDriver& driver)
{
    int first = 0, count = 0;
    driver.getSourceRange(kind_, first, count);
    SoundSystem& system = *gSoundSystem;
    for (int i = std::max(first, 0); i < first + count && system.isRealChannel(i); ++i) {
        if (system.getRealChannel(i).virtualChannel == -1) {
            realChannel_ = i;
            return true;
        }
    }
    return false;
}

// Plays a looping piece on the source that belongs to this channel's index. realChannel_ stays -1,
// as no RealSoundChannel is claimed.
void VirtualSoundChannel::startMusic(const ResourceHandle& handle, MusicResource& music, float fadeInTime, float volume)
{
    SoundDriver* driver = gSoundDriver;
    if (!gSoundSystem || !driver)
        return;
    kind_ = kSoundKindMusic;
    buffer_ = 0;
    stream_ = music.getStream();
    realChannel_ = -1;
    fadingIn_ = fadingOut_ = fadingDown_ = false;
    volume_ = volume;
    // The volume last asked for, so that a later fade to it is not taken as done.
    fadeTarget_ = volume;
    int first = 0, count = 0;
    driver->getSourceRange(kSoundKindMusic, first, count);
    // Channel 1 uses the source first + 1. If the driver offers only one music source, that
    // channel gets no voice and the piece does not play.
    voice_ = stream_ && index_ >= 0 && index_ < count ? driver->bindStream(first + index_, stream_) : -1;
    if (voice_ == -1) {
        stream_ = nullptr;
        return;
    }
    // Held until stop, so the bytes under the stream stay while the driver reads them.
    musicHold_ = handle;
    if (fadeInTime > 0.0f) {
        fadingIn_ = true;
        fadeStart_ = now();
        // Starts silent; update then raises the volume towards fadeTarget_, which keeps the volume
        // asked for.
        volume_ = 0.0f;
        fadeRate_ = 1.0f / fadeInTime;
        driver->setVolume(voice_, 0.0f);
    } else {
        driver->setVolume(voice_, getEffectiveVolume());
    }
    driver->setStreamLooping(voice_, stream_, true);
    driver->startStream(voice_, stream_);
    playing_ = true;
}

// Does nothing on an idle channel, so callers need not check first. The order matters: the driver
// lets go, then the source is freed, then the music handle is dropped.
void VirtualSoundChannel::stop()
{
    if (!playing_)
        return;
    if (stream_) {
        if (gSoundDriver)
            gSoundDriver->stopStream(voice_, stream_);
        stream_ = nullptr;
    } else if (buffer_) {
        if (gSoundDriver)
            gSoundDriver->stopSource(voice_);
        buffer_ = 0;
    }
    playing_ = false;
    if (gSoundSystem && gSoundSystem->isRealChannel(realChannel_)) {
        RealSoundChannel& real = gSoundSystem->getRealChannel(realChannel_);
        // Frees the source only if it still names this channel, so a source marked for another one
        // is left alone.
        if (real.virtualChannel == index_)
            real.virtualChannel = -1;
    }
    // Only once the driver has let go of the stream over its bytes.
    musicHold_ = ResourceHandle();
}

// Owner -1 is never looked up. The position is meaningful only when this returns true.
bool VirtualSoundChannel::findOwner(Position3& out) const
{
    return ownerId_ != -1 && view().getEntityPosition(ownerId_, out);
}

void VirtualSoundChannel::update()
{
    if (!playing_)
        return;
    if (isFading()) {
        // A fade-out that reaches silence stops the channel in here, so playing_ has to be tested
        // again before the voice is used.
        updateVolume(kind_);
        if (!playing_)
            return;
    }
    if ((!buffer_ && !stream_) || !gSoundDriver)
        return;
    if (gSoundDriver->isPlaying(voice_)) {
        Position3 owner;
        const bool exists = findOwner(owner);
        placeAt(exists ? &owner : nullptr);
        // A loop lives as long as its owner; one without an owner (a menu's) until it is stopped.
        if (looping_ && ownerId_ != -1 && !exists)
            stop();
    } else {
        // The driver has finished the sound or never played it; stopping gives the channel and its
        // source back.
        stop();
    }
}

// The kind works as a filter, so stepVolumes can offer a kind to every channel and only those
// playing it react. It steps a fade as well as setting the volume.
void VirtualSoundChannel::updateVolume(int kind)
{
    if (!playing_ || kind_ != kind)
        return;
    if (isFading()) {
        const Time t = now();
        volume_ += fadeRate_ * secondsOf(t - fadeStart_);
        // Moving the start to now makes each call add only the time since the last one. Several
        // calls in one frame, such as a volume change followed by update, therefore do not speed
        // up the fade.
        fadeStart_ = t;
        if (fadingIn_ && volume_ > fadeTarget_) {
            volume_ = fadeTarget_;
            fadingIn_ = false;
        } else if (fadingOut_ && volume_ <= 0.0f) {
            fadingOut_ = false;
            // Fading out ends the sound, while fading down below settles at its target and plays
            // on.
            stop();
            return;
        } else if (fadingDown_ && fadeTarget_ >= volume_) {
            volume_ = fadeTarget_;
            fadingDown_ = false;
        }
    }
    if (gSoundDriver)
        gSoundDriver->setVolume(voice_, getEffectiveVolume());
}

// Used by start, before playing_ is set. update does its own lookup because it also needs to know
// whether the owner exists.
void VirtualSoundChannel::updatePosition()
{
    Position3 owner;
    const bool exists = findOwner(owner);
    placeAt(exists ? &owner : nullptr);
}

void VirtualSoundChannel::placeAt(const Position3* ownerPosition)
{
    if (!gSoundDriver || !gSoundDriver->isPositional(kind_))
        return;
    // A living owner wins. Without one, a sound that was given a place stays at its last position,
    // even after its owner is gone, and an unplaced one follows the listener.
    if (ownerPosition)
        position_ = *ownerPosition;
    else if (!placed_)
        position_ = listenerNow();
    moveOffListener();
    gSoundDriver->setPosition(voice_, position_);
}

// Pushes the sound out to at least 2 units from the listener on each axis, keeping its side: a y
// difference of 0.5 gains 1.5 and becomes 2, one of -0.5 becomes -2. Values already 2 or more away
// are left as they are.
void VirtualSoundChannel::moveOffListener()
{
    if (!gSoundSystem || !gSoundSystem->getMoveOffListener())
        return;
    const Vector3 d = position_ - gSoundSystem->getListenerPosition();
    if (d.y >= 0.0f && d.y < kMoveOff)
        position_.y += kMoveOff - d.y;
    else if (d.y > -kMoveOff && d.y < 0.0f)
        position_.y -= d.y + kMoveOff;
    if (d.x > 0.0f && d.x < kMoveOff) {
        position_.x += kMoveOff - d.x;
    } else if (d.x > -kMoveOff && d.x < 0.0f) {
        position_.x -= d.x + kMoveOff;
    } else if (d.x == 0.0f) {
        // With no side to keep, one is drawn at random and held until the next start. Drawing each
        // time would make a sound that is placed anew every frame jump from left to right.
        if (sideOffset_ == 0.0f)
            sideOffset_ = RandomSystem::randomFloat() >= 0.5f ? kMoveOff : -kMoveOff;
        position_.x += sideOffset_;
    }
}

// Scaled to the current volume, so silence comes after the given time: from 0.8 over 4 seconds the
// rate is -0.2 a second. A time of zero or less takes one second. The channel is stopped by a
// later updateVolume, not here.
void VirtualSoundChannel::fadeOut(float time)
{
    fadingOut_ = true;
    fadeStart_ = now();
    fadeRate_ = time > 0.0f ? -volume_ / time : -volume_;
}

void VirtualSoundChannel::fadeTo(float time, float target)
{
    // Asking again for the same target neither restarts nor disturbs a fade already on its way
    // there.
    if (target == fadeTarget_)
        return;
    // A fade the other way that had not ended would otherwise snap to its target.
    fadingIn_ = fadingDown_ = false;
    fadeTarget_ = target;
    if (time > 0.0f) {
        fadeStart_ = now();
        // The time is for a full range of 1, unlike in fadeOut: going from 0.5 to 1.0 with a time
        // of 4 takes 2 seconds.
        if (target >= volume_) {
            fadeRate_ = 1.0f / time;
            fadingIn_ = true;
        } else {
            fadeRate_ = -1.0f / time;
            fadingDown_ = true;
        }
        return;
    }
    // At once means heard at once.
    volume_ = target;
    if (playing_ && gSoundDriver)
        gSoundDriver->setVolume(voice_, getEffectiveVolume());
}

float VirtualSoundChannel::getEffectiveVolume() const
{
    if (!gSoundSystem)
        return 0.0f;
    // Loops are muted in a pause, not stopped, so they are heard again afterwards without a new
    // start. One-shot sounds play on, as do loops whose bank allows it.
    if (looping_ && gSoundSystem->isPaused() && !playDuringPause_)
        return 0.0f;
    // The channel's volume times that of its kind, so 0.5 at an effects volume of 0.8 gives 0.4.
    // The master volume is not part of it; the driver applies that to the listener.
    return volume_ * gSoundSystem->getVolume(kind_);
}

// ---------------------------------------------------------------- SoundSystem

void SoundSystem::create()
{
    // A second call keeps the existing system.
    if (!gSoundSystem)
        gSoundSystem = new SoundSystem;
}

void SoundSystem::destroy()
{
    delete gSoundSystem;
    gSoundSystem = nullptr;
}

SoundSystem::~SoundSystem()
{
    // The channels' handles go before the driver they played on.
    virtualChannels_.clear();
    // Cleared before the delete, because sound resources freed later test this pointer before
    // giving back their buffers.
    if (gSoundDriver == driver_)
        gSoundDriver = nullptr;
    delete driver_;
}

void SoundSystem::registerProcessors()
{
    if (gResourceSystem) {
        gResourceSystem->registerFileProcessor("snd", &createBank<SoundBankResource>, &missingBank, kMemorySound, true,
                                               String(), true, nullptr);
        gResourceSystem->registerFileProcessor("wav", &SoundSystem::createWaveResource, &missingWave, kMemorySound,
                                               true, String(), true, nullptr);
        gResourceSystem->registerFileProcessor("lsb", &createBank<LevelSoundBankResource>, nullptr, kMemorySound, true,
                                               String(), true, nullptr);
    }
    if (gCommandSystem) {
        gCommandSystem->registerInfoProc("getSpeakerTypes", &getSpeakerTypes);
        gCommandSystem->registerInfoProc("getSoundDevices", &getSoundDevices);
    }
}

// Hands back a sound even when the bytes are unusable; without a buffer it simply never plays.
// info.samples points into data, so the buffer has to be made before the bytes go.
Resource* SoundSystem::createWaveResource(const String& name, void* data, uint32_t size, int)
{
    auto* sound = new SoundResource;
    WaveInfo info;
    readWaveFile(info, data, size);
    sound->setFromWave(info);
    if (!isPcmWave(info) || info.sampleCount <= 0) {
        reportDeveloper("%s is not a wave file of PCM samples\n", name.c_str());
        return sound;
    }
    // The driver can only make buffers once it is open. A sound loaded before that keeps buffer 0.
    if (gSoundSystem && gSoundSystem->isInitialized() && gSoundDriver) {
        const SoundBuffer buffer = gSoundDriver->createBuffer(data, size, info);
        if (!buffer)
            reportDeveloper("%s: %d-bit sound of %d channels cannot be played\n", name.c_str(), info.bitsPerSample,
                            info.channels);
        sound->setBuffer(buffer);
    }
    return sound;
}

// Takes ownership of the driver whatever the result: it is deleted by the destructor or when
// another driver replaces it.
bool SoundSystem::init(SoundDriver* driver)
{
    if (driver_ && driver_ != driver) {
        if (gSoundDriver == driver_)
            gSoundDriver = nullptr;
        delete driver_;
    }
    driver_ = driver;
    cpuUsageVar_.registerVar("s_cpuUsage", "0");
    soundsPlayingVar_.registerVar("s_soundsPlaying", "0");
    initSoundVar_.registerVar("s_initSound", "1");
    moveOffListenerVar_.registerVar("s_moveOffListener", "0");
    volumeMasterVar_.registerVar("s_volumeMaster", "1.0");
    volumeSfxVar_.registerVar("s_volumeSfx", "1.0");
    volumeMusicVar_.registerVar("s_volumeMusic", "1.0");
    volumeDialogVar_.registerVar("s_volumeDialog", "1.0");
    soundDeviceVar_.registerVar("s_soundDevice", "0");
    masterVolume_ = sfxVolume_ = musicVolume_ = dialogVolume_ = 1.0f;

    // Counts as success although nothing is opened. The initialized flag stays false, so
    // playSound, playMusic and update return at once.
    if (initSoundVar_.isValid() && initSoundVar_.getInt() == 0) {
        reportWarning("Skipped sound system initialization\n");
        return true;
    }
    if (!driver_)
        return false;
    gSoundDriver = driver_;
    if (!driver_->open())
        return false;
    numRealChannels_ = std::max(0, driver_->getNumSources());
    reportLine("Sound system initialized\n");
    driver_->onInitialized();

    virtualChannels_.assign(kNumVirtualChannels, VirtualSoundChannel());
    // The channels are copies of one default, so each must learn its own index; it is what marks a
    // source as taken and what picks a music source.
    for (int i = 0; i < kNumVirtualChannels; ++i)
        virtualChannels_[static_cast<size_t>(i)].setIndex(i);
    numVirtualChannels_ = kNumVirtualChannels;
    realChannels_.assign(static_cast<size_t>(numRealChannels_), RealSoundChannel());

    speakerType_ = 4;
    speakerTypeVar_.registerVar("s_speakerType", "4");
    driver_->setSpeakerType(speakerType_);
    // Set last and with release order: a loader thread that reads the flag with acquire order also
    // sees the opened driver and the finished channels.
    initialized_.store(true, std::memory_order_release);
    return true;
}

// A channel has one kind, so at most one of the inner calls has an effect on it.
void SoundSystem::stepVolumes(std::initializer_list<int> kinds)
{
    for (VirtualSoundChannel& channel : virtualChannels_)
        for (int kind : kinds)
            channel.updateVolume(kind);
}

void SoundSystem::update()
{
    if (!isInitialized())
        return;
    // Without system information the window counts as active, so sound is not muted.
    const bool active = !gSystemInfo || gSystemInfo->windowActive;
    // The master volume is sent only when the window's state changes, not on each frame.
    if (active && mutedInBackground_) {
        driver_->setMasterVolume(masterVolume_);
        mutedInBackground_ = false;
    } else if (!active && !mutedInBackground_) {
        driver_->setMasterVolume(0.0f);
        mutedInBackground_ = true;
    }
    if (volumeMasterVar_.isValid() && volumeMasterVar_.hasChanged()) {
        masterVolume_ = volumeMasterVar_.getFloat();
        volumeMasterVar_.clearChanged();
        // A change in the background waits for the window to come back.
        if (!mutedInBackground_)
            driver_->setMasterVolume(masterVolume_);
    }
    if (volumeSfxVar_.isValid() && volumeSfxVar_.hasChanged()) {
        sfxVolume_ = volumeSfxVar_.getFloat();
        volumeSfxVar_.clearChanged();
        // The driver keeps a volume per voice, so a new setting has to be pushed to what already
        // plays. These three kinds share the effects volume, as getVolume shows.
        stepVolumes({kSoundKind3D, kSoundKind2D, kSoundKindStreamed});
    }
    if (volumeMusicVar_.isValid() && volumeMusicVar_.hasChanged()) {
        musicVolume_ = volumeMusicVar_.getFloat();
        volumeMusicVar_.clearChanged();
        stepVolumes({kSoundKindMusic});
    }
    if (volumeDialogVar_.isValid() && volumeDialogVar_.hasChanged()) {
        dialogVolume_ = volumeDialogVar_.getFloat();
        volumeDialogVar_.clearChanged();
        stepVolumes({kSoundKindDialog});
    }
    const bool paused = getClientView().isPaused();
    if (paused != paused_) {
        // Stored before the volumes are stepped, because getEffectiveVolume asks for the pause
        // state.
        paused_ = paused;
        stepVolumes({kSoundKind3D, kSoundKind2D, kSoundKindStreamed});
    }

    if (cpuUsageVar_.isValid() && cpuUsageVar_.getInt() != 0)
        reportLine("Sound CPU percent = %.1f%%\n", static_cast<double>(driver_->getCpuUsage()));
    if (soundsPlayingVar_.isValid() && soundsPlayingVar_.getInt() != 0)
        reportLine("# sound playing = %d\n", driver_->getNumPlaying());

    for (VirtualSoundChannel& channel : virtualChannels_)
        channel.update();

    if (speakerTypeVar_.isValid() && speakerTypeVar_.hasChanged()) {
        speakerType_ = speakerTypeVar_.getInt();
        speakerTypeVar_.clearChanged();
        driver_->setSpeakerType(speakerType_);
    }
    listenerPosition_ = listenerNow();
    driver_->setListener(listenerPosition_);
    // A busy cursor means a long load on this thread: the refill waits.
    if (!getClientView().isBusyCursor())
        driver_->updateStreams();
}

// Starts the sound on the first idle effect channel. If none is idle, or start finds nothing to
// play, the sound is dropped without a report.
void SoundSystem::playSound(const ResourceHandle& handle, int ownerId, int slot, bool loop, const Position3& position,
                            float minDistance, float fadeInTime)
{
    if (!isInitialized() || !handle.isValid())
        return;
    // An owner has one sound per slot above 0: a new sound in slot 3 of entity 12 cuts the old
    // one. Slot 0 and sounds without an owner may overlap.
    if (slot > 0 && ownerId != -1)
        stopSound(ownerId, slot);
    // The channels below kFirstEffectChannel are skipped, which keeps effects off the music
    // channels.
    for (int i = kFirstEffectChannel; i < numVirtualChannels_; ++i) {
        VirtualSoundChannel& channel = virtualChannels_[static_cast<size_t>(i)];
        if (!channel.isPlaying()) {
            channel.start(handle, ownerId, slot, loop, position, minDistance, fadeInTime);
            return;
        }
    }
}

void SoundSystem::playSound(const ResourceHandle& handle, int ownerId, int slot, bool loop, float fadeInTime,
                            float minDistance, const Position3& position)
{
    // Same call with the last arguments in another order. The type of the fifth argument, a
    // position or a number, decides which overload is meant.
    playSound(handle, ownerId, slot, loop, position, minDistance, fadeInTime);
}

void SoundSystem::stopSound(int ownerId, int slot)
{
    if (!isInitialized())
        return;
    if (VirtualSoundChannel* channel = findChannel(ownerId, slot))
        channel->stop();
}

void SoundSystem::fadeOutSound(int ownerId, int slot, float time)
{
    if (!isInitialized())
        return;
    if (VirtualSoundChannel* channel = findChannel(ownerId, slot))
        channel->fadeOut(time);
}

// Stops every channel that matches, unlike stopSound, which ends only the first one found.
void SoundSystem::stopSoundsOfResource(const ResourceHandle& handle)
{
    if (!isInitialized())
        return;
    for (VirtualSoundChannel& channel : virtualChannels_)
        if (channel.playsResource(handle))
            channel.stop();
}

// Also shuts the system down: nothing plays again until init. The channels stop first, while the
// driver is still open to take the calls, and the flag falls before the driver closes.
void SoundSystem::stopAllSounds()
{
    for (VirtualSoundChannel& channel : virtualChannels_)
        channel.stop();
    initialized_.store(false, std::memory_order_release);
    if (driver_)
        driver_->close();
}

void SoundSystem::playMusic(const ResourceHandle& handle, float fadeInTime, float volume)
{
    if (!isInitialized())
        return;
    auto* music = dynamic_cast<MusicResource*>(gResourceSystem ? gResourceSystem->getIfFound(handle) : nullptr);
    // A piece that is not there leaves the old one playing.
    if (!music || music->isMissing())
        return;
    stopMusic(0.0f);
    // Starts at -1, so the first piece takes channel 0 and later ones alternate 1, 0, 1. The old
    // piece is cut at once, so there is no crossfade.
    const int next = currentMusicChannel_ == 0 ? 1 : 0;
    VirtualSoundChannel& channel = virtualChannels_[static_cast<size_t>(next)];
    if (channel.isPlaying())
        channel.stop();
    channel.startMusic(handle, *music, fadeInTime, volume);
    currentMusicChannel_ = next;
}

// The channel number is kept after a stop; stopping again is harmless because an idle channel
// ignores it.
void SoundSystem::stopMusic(float time)
{
    if (!isInitialized() || currentMusicChannel_ == -1)
        return;
    VirtualSoundChannel& channel = virtualChannels_[static_cast<size_t>(currentMusicChannel_)];
    if (time > 0.0f)
        channel.fadeOut(time);
    else
        channel.stop();
}

// Changes the piece on the current channel without restarting it; before the first piece there is
// nothing to adjust.
void SoundSystem::adjustMusic(float time, float volume)
{
    if (!isInitialized() || currentMusicChannel_ == -1)
        return;
    virtualChannels_[static_cast<size_t>(currentMusicChannel_)].fadeTo(time, volume);
}

// 3D, 2D and streamed sounds all fall through to the effects volume.
float SoundSystem::getVolume(int kind) const
{
    if (kind == kSoundKindMusic)
        return musicVolume_;
    if (kind == kSoundKindDialog)
        return dialogVolume_;
    return sfxVolume_;
}

int SoundSystem::getSoundDevice() const { return soundDeviceVar_.isValid() ? soundDeviceVar_.getInt() : 0; }

bool SoundSystem::getMoveOffListener() const
{
    return moveOffListenerVar_.isValid() && moveOffListenerVar_.getInt() != 0;
}

// The first match in channel order, or null. The pointer reaches into virtualChannels_, so it must
// not be kept across another init.
VirtualSoundChannel* SoundSystem::findChannel(int ownerId, int slot)
{
    for (VirtualSoundChannel& channel : virtualChannels_)
        if (channel.matches(ownerId, slot))
            return &channel;
    return nullptr;
}

// Slot 0, so it cuts none of the player's other sounds and may overlap itself.
void SoundSystem::playForLocalPlayer(const ResourceHandle& sound)
{
    if (gSoundSystem)
        gSoundSystem->playSound(sound, view().getLocalEntityNumber(), 0, false, Position3());
}

void playLevelBaseSound(const LevelSoundBankResource& bank)
{
    // Looped and owned by the player's entity, so update ends it if that entity disappears. The
    // minimum distance of 0 keeps the sound's own.
    if (gSoundSystem)
        gSoundSystem->playSound(bank.getBaseSound(), view().getLocalEntityNumber(), kSoundSlotLevelBase, true,
                                kLevelBaseFade, 0.0f, Position3());
}

// Finds the sound by owner and slot, so the local player's number must still be the one
// playLevelBaseSound used.
void stopLevelBaseSound()
{
    if (gSoundSystem)
        gSoundSystem->fadeOutSound(view().getLocalEntityNumber(), kSoundSlotLevelBase, kLevelBaseFade);
}
