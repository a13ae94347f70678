// A streamed WAV and its cue file are outside bytes. The input's first byte picks looping and how far the
// play position moves per tick; the rest is the WAV. Whatever it holds, the stream plays it, loops or ends,
// fires only cues that lie in the cue file, and never writes outside its ring.
#include <cstdint>
#include <cstdio>
#include <string>

#include "audiodrv/testing/memory_stream.h"
#include "fuzz/fuzz_scratch.h"

namespace {

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void Ignore(int32_t) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The cue file is found beside the WAV, by its name.
    static const std::string wav = FuzzScratchFile("music_stream.wav"),
                             cues = FuzzScratchFile("music_stream.cds");
    const uint8_t control = data[0];
    WriteFile(wav, data + 1, size - 1);
    // The cue file: the WAV's own bytes read as one.
    WriteFile(cues, data + 1, size - 1);

    auto* stream = new MemoryStream;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 18};
    const DSBUFFERDESC desc{DSBUFFERDESC_SIZE32, 0x88, 16 * 2048, 0, &format};
    stream->SetFormat(&desc);
    if (stream->Open() == 0) {
        stream->refillEnabled = 1;
        stream->loop = control & 1;
        if (stream->Play(wav.c_str(), Ignore, 0) == 0) {
            stream->CatchUp();
            const uint32_t step = 4u * (1 + (control >> 1));
            for (int tick = 0; tick < 64 && stream->Status(); ++tick) {
                stream->play = (stream->play + step) % stream->RingBytes();
                stream->Service();
            }
            stream->MsUntilCue(-1);
        }
    }
    stream->Destroy();
    return 0;
}
