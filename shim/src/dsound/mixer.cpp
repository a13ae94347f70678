// The mixer behind the DirectSound stand-in: every playing buffer, resampled to the output rate through a
// windowed-sinc filter, scaled by its volume and pan and summed into 16-bit stereo, saturated (never
// wrapped). The sum goes to the SDL audio device, or, headless, to a virtual device that consumes frames as
// the program's clock advances (the manual test clock makes that exact). SHIM_CAPTURE=dir also writes the sum
// to dir/sound.wav.
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dsound_internal.h"
#include "internal.h"
#include "shim/machine/clock.h"
#include "shim/mmsystem.h"
#include "shim/wintime.h"

namespace shim::ds {
namespace {

using dsound::kOutputRate;

// A jump of the clock larger than this (a debugger stop, a switch between real and manual time) is not
// played out: the virtual device starts again from the new time.
constexpr int64_t kMaxCatchUpMs = 60000;
// The frames the real device asks for at a time.
constexpr Uint16 kDeviceFrames = 1024;
// Headless work is done in pieces of at most this many frames.
constexpr size_t kChunkFrames = 4096;
// The capture is written out about once a second.
constexpr size_t kCaptureFlushSamples = kOutputRate * 2;

struct Fault {
    HRESULT result = S_OK;
    int remaining = 0; // < 0: every call
};

// The WAV file of SHIM_CAPTURE: a header whose sizes are rewritten at every flush, then the frames.
class CaptureFile {
public:
    void open(const std::string& folder) {
        if (file || folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        file = std::fopen((folder + "/sound.wav").c_str(), "wb");
        if (!file) {
            std::fprintf(stderr, "shim: cannot write %s/sound.wav\n", folder.c_str());
            return;
        }
        write_header();
    }
    bool is_open() const { return file != nullptr; }
    void append(const int16_t* samples, size_t count) {
        if (!file)
            return;
        pending.insert(pending.end(), samples, samples + count);
        if (pending.size() >= kCaptureFlushSamples)
            flush();
    }
    void flush() {
        if (!file)
            return;
        for (int16_t s : pending) {
            const uint8_t b[2] = {static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>((s >> 8) & 0xFF)};
            std::fwrite(b, 1, 2, file);
        }
        data_bytes += static_cast<uint32_t>(pending.size() * 2);
        pending.clear();
        write_header();
        std::fseek(file, 0, SEEK_END);
        std::fflush(file);
    }

private:
    void write_header() {
        uint8_t h[44];
        auto put32 = [&h](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        auto put16 = [&h](int at, uint16_t v) {
            h[at] = static_cast<uint8_t>(v);
            h[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        std::memcpy(h, "RIFF", 4);
        put32(4, 36 + data_bytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, WAVE_FORMAT_PCM);
        put16(22, 2);
        put32(24, kOutputRate);
        put32(28, kOutputRate * 4);
        put16(32, 4);
        put16(34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(40, data_bytes);
        std::fseek(file, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file);
    }

    FILE* file = nullptr;
    uint32_t data_bytes = 0;
    std::vector<int16_t> pending;
};

struct Mixer {
    std::mutex lock;
    std::vector<SoundBuffer*> buffers;
    int objects = 0; // DirectSound objects alive

    bool headless = true;
    SDL_AudioDeviceID device = 0;

    // The virtual device: milliseconds of clock played out and frames mixed from them.
    bool clock_started = false;
    DWORD last_ms = 0;
    uint64_t played_ms = 0;
    uint64_t mixed_frames = 0;
    unsigned continuations = 0; // stops of the process seen so far

    std::array<Fault, static_cast<size_t>(dsound::Call::Count)> faults{};
    std::array<int, static_cast<size_t>(dsound::Call::Count)> counts{};
    dsound::DeviceSpec spec;

    bool recording = false;
    std::vector<int16_t> recorded;
    CaptureFile capture;

    std::vector<float> sum;       // the mix before it is cut to 16 bits
    std::vector<int16_t> scratch; // headless output
};

Mixer& mixer() {
    // Never destroyed: the audio thread may still call in while the process exits.
    static Mixer* m = new Mixer;
    return *m;
}

bool audio_headless() {
    return is_headless() || env("SDL_AUDIODRIVER") == "dummy";
}

void flush_capture_at_exit() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.capture.flush();
}

// The mix goes nowhere but to the capture, at the pace of the clock.
void use_virtual_device(Mixer& m) {
    m.headless = true;
    if (!m.clock_started) {
        m.clock_started = true;
        m.last_ms = quiet_clock_ms();
        m.continuations = continuations();
    }
}

// What was mixed goes to whoever listens besides the device.
void observe(Mixer& m, const int16_t* out, size_t frames) {
    if (m.recording)
        m.recorded.insert(m.recorded.end(), out, out + frames * 2);
    m.capture.append(out, frames * 2);
}

void SDLCALL device_callback(void*, Uint8* stream, int length) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    const size_t frames = static_cast<size_t>(length) / 4;
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    mix(out, frames);
    observe(m, out, frames);
}

// One sample of a frame as a signed 16-bit value.
template <int Bits> inline float sample_at(const uint8_t* frame, int channel) {
    if constexpr (Bits == 8) {
        return static_cast<float>((static_cast<int>(frame[channel]) - 128) * 256);
    } else {
        const uint8_t* p = frame + 2 * channel;
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
    }
}

// The interpolating filter: a Kaiser-windowed sinc of kTaps source frames, tabulated at kPhases fractional
// positions. Played at twice its rate, a 22,050 Hz buffer would otherwise leave a mirror image of everything
// it holds above 11 kHz (a 3 kHz whistle at 19 kHz); the cutoff below the source's half rate and the window
// keep those images some 70 dB down while passing the band below 7 kHz untouched.
constexpr int kTaps = 16;
constexpr int kHalfTaps = kTaps / 2;
constexpr int kPhaseBits = 8;
constexpr int kPhases = 1 << kPhaseBits;
constexpr double kCutoff = 0.45; // cycles per source frame
constexpr double kKaiserBeta = 6.8;

// Row p holds the weights of source frames i - 7 .. i + 8 for the position i + p / kPhases; row kPhases
// (the position i + 1) spares the rounding of the phase a carry into i.
struct Kernel {
    alignas(64) float weights[kPhases + 1][kTaps];

    Kernel() {
        auto bessel_i0 = [](double x) {
            double term = 1, sum = 1;
            for (int k = 1; k < 40; ++k) {
                term *= (x / (2 * k)) * (x / (2 * k));
                sum += term;
            }
            return sum;
        };
        const double scale = 1.0 / bessel_i0(kKaiserBeta);
        for (int p = 0; p <= kPhases; ++p) {
            const double fraction = static_cast<double>(p) / kPhases;
            double weight[kTaps];
            double total = 0;
            for (int t = 0; t < kTaps; ++t) {
                const double x = (t - (kHalfTaps - 1)) - fraction; // distance from the position, in frames
                const double arg = M_PI * 2 * kCutoff * x;
                const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
                const double r = x / kHalfTaps;
                const double window = r * r < 1 ? bessel_i0(kKaiserBeta * std::sqrt(1 - r * r)) * scale : 0.0;
                weight[t] = sinc * window;
                total += weight[t];
            }
            // Each row passes a constant unchanged, so no phase adds a ripple of its own.
            for (int t = 0; t < kTaps; ++t)
                weights[p][t] = static_cast<float>(weight[t] / total);
        }
    }
};

const Kernel& kernel() {
    static const Kernel k;
    return k;
}

// The output frames a voice is mixed in at a time: its source frames for them are converted once, into
// a scratch of floats the filter then runs over without a test for the buffer's ends.
constexpr size_t kBlockFrames = 256;

// The weighted sum of kTaps source values.
inline float convolve(const float* w, const float* x) {
    // Four running sums the compiler keeps in one vector register.
    float acc[4] = {0, 0, 0, 0};
    for (int t = 0; t < kTaps; t += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += w[t + j] * x[t + j];
    return (acc[0] + acc[2]) + (acc[1] + acc[3]);
}

// Adds `frames` output frames of one voice into `sum`. A voice that does not loop stops at its end; before
// its start and after its end it is silent, and a looping voice's window wraps around.
template <int Bits, int Channels> void mix_voice(Voice& v, float* sum, size_t frames) {
    constexpr int kFrameBytes = Bits / 8 * Channels;
    thread_local std::vector<float> scratch[Channels];
    const Kernel& k = kernel();
    const uint8_t* memory = v.memory.get();
    const int64_t count = v.frames;
    const uint64_t total = static_cast<uint64_t>(v.frames) << 32;
    const uint64_t step = (static_cast<uint64_t>(v.frequency) << 32) / kOutputRate;
    const float left = v.gain_left;
    const float right = v.gain_right;
    uint64_t position = v.position;
    for (size_t done = 0; done < frames;) {
        size_t block = std::min(frames - done, kBlockFrames);
        if (!v.looping)
            block = static_cast<size_t>(std::min<uint64_t>(block, (total - position + step - 1) / step));
        // Source frames first .. first + needed - 1 cover every window of the block.
        const int64_t first = static_cast<int64_t>(position >> 32) - (kHalfTaps - 1);
        const size_t needed =
            static_cast<size_t>(((position + step * (block - 1)) >> 32) - (position >> 32)) + kTaps;
        for (int c = 0; c < Channels; ++c)
            scratch[c].resize(needed);
        for (size_t n = 0; n < needed; ++n) {
            int64_t i = first + static_cast<int64_t>(n);
            if (i < 0 || i >= count) {
                if (!v.looping) {
                    for (int c = 0; c < Channels; ++c)
                        scratch[c][n] = 0;
                    continue;
                }
                i = (i % count + count) % count;
            }
            const uint8_t* a = memory + static_cast<size_t>(i) * kFrameBytes;
            for (int c = 0; c < Channels; ++c)
                scratch[c][n] = sample_at<Bits>(a, c);
        }
        const uint64_t start = position >> 32;
        float* out = sum + 2 * done;
        for (size_t n = 0; n < block; ++n) {
            // The nearest of the tabulated phases; at its last the window is the next frame's first.
            const uint32_t phase =
                static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(position)) +
                                       (uint64_t{1} << (31 - kPhaseBits))) >>
                                      (32 - kPhaseBits));
            const float* w = k.weights[phase];
            const size_t at = static_cast<size_t>((position >> 32) - start);
            const float l = convolve(w, scratch[0].data() + at);
            const float r = Channels == 2 ? convolve(w, scratch[Channels - 1].data() + at) : l;
            out[2 * n] += l * left;
            out[2 * n + 1] += r * right;
            position += step;
        }
        done += block;
        if (position >= total) {
            if (!v.looping) {
                v.playing = false;
                v.position = 0;
                return;
            }
            position %= total;
        }
    }
    v.position = position;
}

// Whether a voice has data to play; one without is stopped (a looping voice would never get through it).
bool playable(Voice& v) {
    if (v.frames != 0 && v.memory)
        return true;
    v.playing = false;
    v.position = 0;
    return false;
}

// Moves a voice's cursor on by `frames` output frames, as mixing them would, without mixing.
void advance_voice(Voice& v, size_t frames) {
    const uint64_t total = static_cast<uint64_t>(v.frames) << 32;
    const uint64_t step = (static_cast<uint64_t>(v.frequency) << 32) / kOutputRate;
    const unsigned __int128 moved = static_cast<unsigned __int128>(step) * frames + v.position;
    if (moved >= total && !v.looping) {
        v.playing = false;
        v.position = 0;
    } else {
        v.position = static_cast<uint64_t>(moved % total);
    }
}

void mix_voice(Voice& v, float* sum, size_t frames) {
    if (!playable(v))
        return;
    if (v.gain_left == 0.0f && v.gain_right == 0.0f) {
        advance_voice(v, frames); // silent, but the cursor moves on as it would
        return;
    }
    const bool wide = v.format.wBitsPerSample == 16;
    if (v.format.nChannels == 2)
        wide ? mix_voice<16, 2>(v, sum, frames) : mix_voice<8, 2>(v, sum, frames);
    else
        wide ? mix_voice<16, 1>(v, sum, frames) : mix_voice<8, 1>(v, sum, frames);
}

float decibels_to_gain(LONG hundredths) {
    if (hundredths <= DSBVOLUME_MIN)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void Voice::update_gains() {
    const float level = decibels_to_gain(volume);
    gain_left = level * (pan > 0 ? decibels_to_gain(-pan) : 1.0f);
    gain_right = level * (pan < 0 ? decibels_to_gain(pan) : 1.0f);
}

DWORD Voice::play_cursor() const {
    return static_cast<DWORD>(position >> 32) * format.nBlockAlign;
}

// A playing buffer's write cursor stands this far ahead of its play cursor (a stopped one's on it).
constexpr DWORD kWriteLeadMs = 10;

DWORD Voice::write_cursor() const {
    const DWORD lead = static_cast<DWORD>(frequency) * kWriteLeadMs / 1000 * format.nBlockAlign;
    if (!playing || lead >= bytes)
        return play_cursor();
    return (play_cursor() + lead) % bytes;
}

std::mutex& lock() {
    return mixer().lock;
}

HRESULT enter(dsound::Call call) {
    Mixer& m = mixer();
    catch_up_locked();
    const size_t index = static_cast<size_t>(call);
    ++m.counts[index];
    Fault& fault = m.faults[index];
    if (fault.remaining == 0)
        return S_OK;
    if (fault.remaining > 0)
        --fault.remaining;
    return fault.result;
}

void catch_up_locked() {
    Mixer& m = mixer();
    if (!m.headless || !m.clock_started)
        return;
    const DWORD now = quiet_clock_ms();
    const int64_t elapsed = static_cast<int32_t>(now - m.last_ms);
    m.last_ms = now;
    // A device's thread stops with its process: the sound goes on from where it stood, instead of playing
    // out the stop from looping buffers that nobody refilled meanwhile. The leaping clock stood still with
    // the process, so what it moved since the last call is the program's own time and plays as usual.
    if (const unsigned continued = continuations(); continued != m.continuations) {
        m.continuations = continued;
        if (!shim::clock::is_leaping())
            return;
    }
    if (elapsed <= 0 || elapsed > kMaxCatchUpMs)
        return;
    m.played_ms += static_cast<uint64_t>(elapsed);
    const uint64_t target = m.played_ms * kOutputRate / 1000;
    bool any_playing = false;
    for (const SoundBuffer* b : m.buffers)
        any_playing = any_playing || (b->owner && b->voice.playing);
    if (!m.recording && !m.capture.is_open()) {
        // Nobody hears a headless mix that is neither captured nor recorded: the cursors move on as mixing
        // would have moved them, and the program's thread is spared the filter.
        if (any_playing && target > m.mixed_frames) {
            for (SoundBuffer* b : m.buffers)
                if (b->owner && b->voice.playing && !b->voice.lost && playable(b->voice))
                    advance_voice(b->voice, static_cast<size_t>(target - m.mixed_frames));
        }
        m.mixed_frames = target;
        return;
    }
    while (m.mixed_frames < target) {
        const size_t frames = static_cast<size_t>(std::min<uint64_t>(target - m.mixed_frames, kChunkFrames));
        m.scratch.resize(frames * 2);
        mix(m.scratch.data(), frames);
        observe(m, m.scratch.data(), frames);
        m.mixed_frames += frames;
    }
}

void mix(int16_t* out, size_t frames) {
    Mixer& m = mixer();
    m.sum.assign(frames * 2, 0.0f);
    for (SoundBuffer* b : m.buffers) {
        Voice& v = b->voice;
        if (b->owner && v.playing && !v.lost)
            mix_voice(v, m.sum.data(), frames);
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        const float s = std::clamp(m.sum[i], -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(s >= 0.0f ? s + 0.5f : s - 0.5f);
    }
}

namespace {

// ALSA tells of every open that fails on standard error, a dozen lines in the player's terminal on a machine
// without a sound card; the one line of open_output says what the player needs to know. The handler is set
// in the library SDL opens too, before SDL tries it.
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    static const bool quiet = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa)
            return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set_handler && set_handler(alsa_says_nothing) == 0;
    }();
    (void)quiet;
}

} // namespace

void open_output() {
    Mixer& m = mixer();
    std::unique_lock<std::mutex> held(m.lock);
    if (m.objects++ > 0)
        return;
    static const bool registered = [] {
        std::atexit(flush_capture_at_exit);
        return true;
    }();
    (void)registered;
    m.capture.open(env("SHIM_CAPTURE"));
    if (audio_headless()) {
        use_virtual_device(m);
        return;
    }
    held.unlock();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = device_callback;
    SDL_AudioDeviceID device = 0;
    quiet_alsa();
    if (sdl_init(SDL_INIT_AUDIO)) {
        SDL_AudioSpec got{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    }
    held.lock();
    if (!device) {
        // Without a device the game plays on with its sound mixed by the clock, as headless, so that a
        // capture still records it.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "shim: no sound device (%s): the game plays without sound\n", sdl::error());
        told = true;
        use_virtual_device(m);
        return;
    }
    m.device = device;
    held.unlock();
    SDL_PauseAudioDevice(device, 0);
}

void close_output() {
    Mixer& m = mixer();
    std::unique_lock<std::mutex> held(m.lock);
    if (--m.objects > 0)
        return;
    m.capture.flush();
    const SDL_AudioDeviceID device = m.device;
    m.device = 0;
    held.unlock();
    // The device's thread takes the lock in its callback: it is closed without it.
    if (device)
        SDL_CloseAudioDevice(device);
}

void add_buffer(SoundBuffer* buffer) {
    mixer().buffers.push_back(buffer);
}

void remove_buffer(SoundBuffer* buffer) {
    auto& list = mixer().buffers;
    list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
}

void orphan_buffers(DirectSound* owner) {
    for (SoundBuffer* b : mixer().buffers)
        if (b->owner == owner) {
            b->owner = nullptr;
            b->voice.playing = false;
        }
}

dsound::DeviceSpec device_spec() {
    return mixer().spec;
}

bool playable_format(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

} // namespace shim::ds

// ---------------------------------------------------------------------------------------------------------
// The machine.

namespace shim::dsound {

using ds::mixer;

void reset_machine() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.faults = {};
    m.counts = {};
    m.spec = DeviceSpec{};
    m.recording = false;
    m.recorded.clear();
}

void set_device(const DeviceSpec& spec) {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.spec = spec;
}

void inject_fault(Call call, HRESULT result, int count) {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    m.faults[static_cast<size_t>(call)] = {result, count};
}

void lose_buffers() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::catch_up_locked();
    for (ds::SoundBuffer* b : m.buffers) {
        b->voice.lost = true;
        b->voice.playing = false;
    }
}

int call_count(Call call) {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.counts[static_cast<size_t>(call)];
}

int live_buffers() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return static_cast<int>(m.buffers.size());
}

int playing_buffers() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::catch_up_locked();
    int n = 0;
    for (const ds::SoundBuffer* b : m.buffers)
        n += b->owner && b->voice.playing;
    return n;
}

void catch_up() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::catch_up_locked();
}

uint64_t mixed_frames() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::catch_up_locked();
    return m.mixed_frames;
}

void start_recording() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::catch_up_locked();
    m.recording = true;
    m.recorded.clear();
}

std::vector<int16_t> stop_recording() {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::catch_up_locked();
    m.recording = false;
    std::vector<int16_t> out;
    out.swap(m.recorded);
    return out;
}

void mix_for_benchmark(int16_t* out, size_t frames) {
    auto& m = mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    ds::mix(out, frames);
}

} // namespace shim::dsound
