// soundprobe: the real sound system and OpenAL driver in a process of their
// own, for the checks that need an OpenAL configuration (ALSOFT_CONF,
// ALSOFT_DRIVERS) of their own. OpenAL reads it once per process.
//   soundprobe sources           prints "sources N effects M"
//   soundprobe scene NAME ASSETS plays a scene in real time on the output that
//                                the configuration names (the wave backend's file):
//     center  a 440 Hz loop at the listener: 1.2 s at full volume, 1.2 s with
//             s_volumeSfx 0.5, 1.2 s paused, 1.2 s again
//     pan     the loop 300 units right of the listener for 1.5 s
//     town    the town's level bank for 6 s, then three clicks 300 units right
//             at 6.5, 7.0 and 7.5 s
//     loop    loop.ogg streamed as a looping sound at the listener for 2.2 s
//     fades   music.ogg as music: a 1 s fade-in, at 1.3 s adjusted to 0.5 over
//             0.3 s, until 2.5 s
//     music   "Music/town.ogg" fading in over 2 s to 0.5, and at 3 s the one-shot
//             "Sounds/levelUp.ogg" streamed 40 units right, until 5 s
//     beep    the console's beep, through the hook the application sets: at
//             0.5 s an area file that cannot be saved, until 1.2 s
//   soundprobe correlate WAV OGG onset|end OFFSET SECONDS
//                                prints "correlation C": the best normalised
//                                correlation of a window of the recording (mono)
//                                with the decoded ogg (looped once, at any lag).
//                                The window starts OFFSET seconds after the first
//                                sound of the recording (onset), or ends OFFSET
//                                seconds before its last sound (end).
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/console/DebugSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/AreaResource.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "tests/sound/Recording.h"
#include "tests/sound/SoundServices.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLocalEntity = 7;

// Frames every 10 ms until the scene's clock passes the time; step runs at every frame.
template <class Step>
void runUntil(SoundServices& services, Clock::time_point begin, float seconds, Step step)
{
    for (;;) {
        const float t = std::chrono::duration<float>(Clock::now() - begin).count();
        if (t >= seconds)
            return;
        services.timer->now = 1000 + static_cast<uint32_t>(t * 1000.0f);
        services.timer->update();
        step(t);
        gSoundSystem->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Position3 listenerPlus(const ScriptedView& view, float dx)
{
    Position3 at(view.listener);
    at.x += dx;
    return at;
}

int scene(const std::string& name, const std::string& assets)
{
    SoundServices services(assets);
    ScriptedView view;
    view.listener = Position(0, Vector2(1000.0f, 1000.0f));
    view.localEntity = kLocalEntity;
    view.entities[kLocalEntity] = Position3(view.listener);
    if (!gSoundSystem->init(new OpenALDriver)) {
        std::fprintf(stderr, "soundprobe: the driver did not open\n");
        return 1;
    }
    gSoundSystem->setClientView(&view);
    RandomSystem::seedStream(0, 2024);
    const Clock::time_point begin = Clock::now();
    auto nothing = [](float) {};
    if (name == "center" || name == "pan") {
        const ResourceHandle tone = SoundServices::request("tone.wav");
        if (!gResourceSystem->getIfFound(tone))
            return 1;
        if (name == "pan") {
            gSoundSystem->playSound(tone, -1, 1, true, listenerPlus(view, 300.0f));
            runUntil(services, begin, 1.5f, nothing);
        } else {
            // No place and no owner: it plays at the listener.
            gSoundSystem->playSound(tone, -1, 1, true, Position3());
            runUntil(services, begin, 1.2f, nothing);
            SoundServices::setVar("s_volumeSfx", "0.5");
            runUntil(services, begin, 2.4f, nothing);
            view.paused = true;
            runUntil(services, begin, 3.6f, nothing);
            view.paused = false;
            runUntil(services, begin, 4.8f, nothing);
        }
    } else if (name == "town") {
        const ResourceHandle bankHandle = SoundServices::request("Sounds/Levels/town.lsb");
        const ResourceHandle click = SoundServices::request("Sounds/UI/select.wav");
        auto* bank = dynamic_cast<LevelSoundBankResource*>(gResourceSystem->getIfFound(bankHandle));
        if (!bank || !gResourceSystem->getIfFound(click))
            return 1;
        playLevelBaseSound(*bank);
        float last = 0.0f;
        runUntil(services, begin, 6.0f, [&](float t) {
            bank->update(t - last);
            last = t;
        });
        gSoundSystem->stopSoundsOfResource(bank->getBaseSound());
        for (int i = 0; i < bank->getNumSounds(); ++i)
            gSoundSystem->stopSoundsOfResource(bank->getSound(i).sound);
        int clicks = 0;
        runUntil(services, begin, 8.2f, [&](float t) {
            if (clicks < 3 && t >= 6.5f + 0.5f * clicks) {
                gSoundSystem->playSound(click, -1, 0, false, listenerPlus(view, 300.0f));
                ++clicks;
            }
        });
    } else if (name == "loop") {
        const ResourceHandle loop = SoundServices::request("loop.ogg");
        if (!gResourceSystem->getIfFound(loop))
            return 1;
        gSoundSystem->playSound(loop, -1, 0, true, Position3());
        runUntil(services, begin, 2.2f, nothing);
    } else if (name == "fades") {
        const ResourceHandle piece = SoundServices::request("music.ogg");
        if (!gResourceSystem->getIfFound(piece))
            return 1;
        gSoundSystem->playMusic(piece, 1.0f, 1.0f);
        runUntil(services, begin, 1.3f, nothing);
        gSoundSystem->adjustMusic(0.3f, 0.5f);
        runUntil(services, begin, 2.5f, nothing);
    } else if (name == "music") {
        const ResourceHandle town = SoundServices::request("Music/town.ogg");
        const ResourceHandle chime = SoundServices::request("Sounds/levelUp.ogg");
        if (!gResourceSystem->getIfFound(town) || !gResourceSystem->getIfFound(chime))
            return 1;
        gSoundSystem->playMusic(town, 2.0f, 0.5f);
        runUntil(services, begin, 3.0f, nothing);
        gSoundSystem->playSound(chime, -1, 0, false, listenerPlus(view, 40.0f));
        runUntil(services, begin, 5.0f, nothing);
    } else if (name == "beep") {
        DebugSystem::create();
        gDebugSystem->start();
        gDebugSystem->setBeepHook(&SoundSystem::playForLocalPlayer);
        gResourceSystem->getIfFound(gDebugSystem->getBeep());
        runUntil(services, begin, 0.5f, nothing);
        // Below a file: the save fails.
        AreaResource area(16, 16);
        const bool saved = area.save("Sounds/debugBeep.ogg/area.ara", kDirAssets);
        std::printf("saved %d\n", saved ? 1 : 0);
        runUntil(services, begin, 1.2f, nothing);
    } else {
        std::fprintf(stderr, "soundprobe: no scene %s\n", name.c_str());
        return 2;
    }
    gSoundSystem->setClientView(nullptr);
    // Closing the device finishes the wave backend's file.
    gSoundSystem->stopAllSounds();
    DebugSystem::destroy();
    return 0;
}

int sources()
{
    SoundServices services("/nonexistent");
    if (!gSoundSystem->init(new OpenALDriver)) {
        std::printf("failed\n");
        return 1;
    }
    int first = 0, count = 0;
    gSoundDriver->getSourceRange(kSoundKind3D, first, count);
    std::printf("sources %d effects %d\n", gSoundDriver->getNumSources(), count);
    return 0;
}

} // namespace

// Mono samples of an ogg at its own rate.
bool decodeOgg(const std::string& path, std::vector<float>& out, int& rate)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    rate = static_cast<int>(info->rate);
    const int channels = info->channels;
    float** pcm = nullptr;
    int section = 0;
    for (long n; (n = ov_read_float(&file, &pcm, 4096, &section)) > 0;)
        for (long i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += pcm[c][i];
            out.push_back(sum / static_cast<float>(channels));
        }
    ov_clear(&file);
    return !out.empty();
}

void fft(std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * M_PI / static_cast<double>(len) * (inverse ? 1.0 : -1.0);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (auto& x : a)
            x /= static_cast<double>(n);
}

// The best normalised correlation of the window with the signal at any lag.
double bestCorrelation(const std::vector<float>& window, const std::vector<float>& signal)
{
    const size_t n = window.size(), m = signal.size();
    if (n == 0 || m < n)
        return 0.0;
    size_t size = 1;
    while (size < m + n)
        size <<= 1;
    std::vector<std::complex<double>> a(size), b(size);
    for (size_t i = 0; i < m; ++i)
        a[i] = signal[i];
    for (size_t i = 0; i < n; ++i)
        b[i] = window[i];
    fft(a, false);
    fft(b, false);
    for (size_t i = 0; i < size; ++i)
        a[i] *= std::conj(b[i]);
    fft(a, true);
    double windowEnergy = 0.0;
    for (float v : window)
        windowEnergy += static_cast<double>(v) * v;
    std::vector<double> energy(m + 1, 0.0);
    for (size_t i = 0; i < m; ++i)
        energy[i + 1] = energy[i] + static_cast<double>(signal[i]) * signal[i];
    double best = 0.0;
    for (size_t k = 0; k + n <= m; ++k) {
        const double den = std::sqrt(windowEnergy * (energy[k + n] - energy[k]));
        if (den > 1e-9)
            best = std::max(best, a[k].real() / den);
    }
    return best;
}

int correlate(const std::string& wave, const std::string& ogg, const std::string& mode, float offset, float length)
{
    Recording r;
    std::vector<float> music;
    int musicRate = 0;
    if (!r.read(wave) || !decodeOgg(ogg, music, musicRate)) {
        std::fprintf(stderr, "soundprobe: cannot read %s or %s\n", wave.c_str(), ogg.c_str());
        return 1;
    }
    std::vector<float> mono(r.left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (r.left[i] + r.right[i]);
    size_t first = 0, last = mono.size();
    while (first < mono.size() && std::fabs(mono[first]) < 0.01f)
        ++first;
    while (last > first && std::fabs(mono[last - 1]) < 0.01f)
        --last;
    const auto samples = [&](float seconds) { return static_cast<size_t>(seconds * static_cast<float>(r.rate)); };
    const size_t n = samples(length);
    const size_t begin =
        mode == "end" ? (last > samples(offset) + n ? last - samples(offset) - n : 0) : first + samples(offset);
    if (begin + n > mono.size() || first == mono.size()) {
        std::fprintf(stderr, "soundprobe: the recording is too short\n");
        return 1;
    }
    const std::vector<float> window(mono.begin() + static_cast<long>(begin),
                                    mono.begin() + static_cast<long>(begin + n));
    // The piece at the recording's rate, looped once for a window across its end.
    std::vector<float> signal;
    const double step = static_cast<double>(musicRate) / r.rate;
    for (int loop = 0; loop < 2; ++loop)
        for (double t = 0.0; t + 1.0 < static_cast<double>(music.size()); t += step) {
            const size_t i = static_cast<size_t>(t);
            const float f = static_cast<float>(t - static_cast<double>(i));
            signal.push_back(music[i] * (1.0f - f) + music[i + 1] * f);
        }
    std::printf("correlation %.3f\n", bestCorrelation(window, signal));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 7 && std::strcmp(argv[1], "correlate") == 0)
        return correlate(argv[2], argv[3], argv[4], static_cast<float>(std::atof(argv[5])),
                         static_cast<float>(std::atof(argv[6])));
    if (argc >= 2 && std::strcmp(argv[1], "sources") == 0)
        return sources();
    if (argc >= 4 && std::strcmp(argv[1], "scene") == 0)
        return scene(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: soundprobe sources | scene NAME ASSETS | correlate WAV OGG onset|end OFFSET SECONDS\n");
    return 2;
}
