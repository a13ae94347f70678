#include "texpatch/texture_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/replace_file.h"
#include "engine/bitmap_reader.h"
#include "texpatch/chunk_writer.h"
#include "texpatch/memory_stream.h"

namespace {

using namespace TextureFile;
using ArtChunk::kPalette;
using ArtChunk::kPixels;
using ArtChunk::kTexture;

constexpr uint32_t kHeaderSize = tStreamChunkReader::kHeaderSize;
// The engine's chunk widths: sizes are 16-bit in a texture chunk.
constexpr int kMaxSide = 0xFFFF;

StreamHandle s_output;

// A file stream that remembers whether any write or seek failed, so that a data file with a hole in it is
// never put in the old one's place.
class CheckedFileStream : public FileStream {
public:
    explicit CheckedFileStream(const char* path) : FileStream(path, 1) {}
    int Write(const void* source, uint32_t length) override {
        return Note(FileStream::Write(source, length));
    }
    int Seek(uint32_t position) override { return Note(FileStream::Seek(position)); }
    bool Failed() const { return failed; }

private:
    int Note(int result) {
        failed = failed || !result;
        return result;
    }
    bool failed = false;
};

// A stored name field (length byte, then the characters) against a name, A-Z equal to a-z.
bool SameName(const uint8_t* body, uint32_t bodySize, const char* name) {
    if (!name || bodySize < 1 || body[0] + 1u > bodySize)
        return false;
    const size_t length = body[0];
    if (std::strlen(name) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(body[1 + i]) != lower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

enum class Copy { All, AllButName };

// The walk both copies share; answers 1 when a texture bore the name. `damagedAt`, when given, is set to the
// offset of a header that cannot be right, where the walk stopped.
int CopyChunks(StreamHandle* input, tStreamChunkReader* root, StreamHandle* output, const char* name,
               Copy mode, long* damagedAt = nullptr) {
    int found = 0;
    tStreamChunkReader child(root);
    while (input->Tell() < root->End()) {
        const uint32_t at = input->Tell();
        child.ReadHeader();
        // A header that cannot be right (cut short, too small, or running past the data) ends the walk.
        if (child.Malformed()) {
            if (damagedAt)
                *damagedAt = static_cast<long>(at);
            break;
        }
        const uint32_t bodySize = child.GetSize() - kHeaderSize;
        if (output && child.GetId() == kTexture && bodySize > 0) {
            std::vector<uint8_t> body(bodySize);
            input->Read(body.data(), bodySize);
            const bool named = SameName(body.data(), bodySize, name);
            found |= named;
            if (mode == Copy::All || !named) {
                tChunkWriter copy(output, kTexture);
                output->Write(body.data(), bodySize);
                copy.End();
            }
        }
        child.Skip();
    }
    return found;
}

} // namespace

StreamHandle& TextureOutputHandle() {
    return s_output;
}

bool IsBmpFile(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    return n >= 3 && (name[n - 3] == 'B' || name[n - 3] == 'b') &&
           (name[n - 2] == 'M' || name[n - 2] == 'm') && (name[n - 1] == 'P' || name[n - 1] == 'p');
}

bool IsTimFile(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    return n >= 3 && (name[n - 3] == 'T' || name[n - 3] == 't') &&
           (name[n - 2] == 'I' || name[n - 2] == 'i') && (name[n - 1] == 'M' || name[n - 1] == 'm');
}

int CopyTextureChunks(StreamHandle* input, tStreamChunkReader* root, StreamHandle* output, const char* name) {
    return CopyChunks(input, root, output, name, Copy::All);
}

int CopyTextureChunksExcept(StreamHandle* input, tStreamChunkReader* root, StreamHandle* output,
                            const char* name) {
    return CopyChunks(input, root, output, name, Copy::AllButName);
}

int ReadTextureImage(StreamHandle* input, uint32_t* /*flags*/, int* width, int* height, int* depth,
                     uint8_t* palette, uint8_t** pixels) {
    const std::string path = input->GetName();
    if (!IsBmpFile(path.c_str()) && !IsTimFile(path.c_str())) {
        std::fprintf(stderr, "\nillegal texture type - file %s", path.c_str());
        std::fprintf(stderr, "\nNimbo3D currently supports ony 4 and 8 bit bmp or tim files");
        delete input;
        return 0;
    }
    // There is no reader of TIM files.
    if (!IsBmpFile(path.c_str())) {
        delete input;
        return 0;
    }
    BmpReader reader;
    // From here the reader owns the handle: its Close deletes it.
    if (!reader.Open(input) || reader.Width() > kMaxSide || reader.Height() > kMaxSide) {
        reader.Close();
        return 0;
    }
    *width = reader.Width();
    *height = reader.Height();
    *depth = reader.BitsPerPixel();
    reader.GetPalette(palette);

    const size_t w = static_cast<size_t>(*width);
    auto* block = new (std::nothrow) uint8_t[w * static_cast<size_t>(*height)];
    // The reader hands 8-bit rows over whole, padding included.
    std::vector<uint8_t> row(std::max<size_t>({1024, reader.RowStride(), w}));
    for (int y = 0; block && y < *height; ++y) {
        if (!reader.ReadRow(y, row.data())) {
            std::fprintf(stderr, "\nerror reading in data from %s", path.c_str());
            delete[] block;
            block = nullptr;
            break;
        }
        std::memcpy(block + static_cast<size_t>(y) * w, row.data(), w);
    }
    reader.Close();
    *pixels = block;
    return block != nullptr;
}

int WriteTextureChunk(const char* imagePath, const char* textureName, StreamHandle* output) {
    auto* image = new (std::nothrow) StreamHandle;
    if (!image || !image->Open(imagePath, 0)) {
        std::fprintf(stderr, "\ncan't open texture file %s", imagePath);
        delete image;
        return 0;
    }
    uint32_t flags = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    uint8_t palette[kPaletteBytes] = {};
    uint8_t* pixels = nullptr;
    if (!ReadTextureImage(image, &flags, &width, &height, &depth, palette, &pixels)) {
        std::fprintf(stderr, "\nerror loading texture from %s", imagePath);
        return 0;
    }
    std::unique_ptr<uint8_t[]> owned(pixels);

    tChunkWriter texture(output, kTexture);
    output->WriteString(textureName);
    output->WriteU32(0);
    output->WriteU16(static_cast<uint16_t>(width));
    output->WriteU16(static_cast<uint16_t>(height));
    output->WriteU16(static_cast<uint16_t>(depth));
    {
        tChunkWriter paletteChunk(output, kPalette);
        output->Write(palette, kPaletteBytes);
        paletteChunk.End();
    }
    {
        tChunkWriter pixelChunk(output, kPixels);
        output->Write(pixels, static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
        pixelChunk.End();
    }
    texture.End();
    return 1;
}

int AddTextureFromBmp(const char* name, StreamHandle* output) {
    if (!name)
        return 1;
    const std::string path = std::string(name) + ".bmp";
    return WriteTextureChunk(path.c_str(), name, output);
}

namespace {

// Closes the output handle on every way out, before the new file beside the data file is dropped.
struct OutputCloser {
    ~OutputCloser() { s_output.Close(); }
};

void AddOrRemove(const char* dataFile, const char* removeName, const char* addName) {
    std::unique_ptr<FileStream> file(new FileStream(dataFile, 0));
    if (!file->IsOpen()) {
        std::fprintf(stderr, "\ncan't open %s", dataFile);
        return;
    }
    // The old content goes to memory, so that the same path can be written again.
    auto* memory = new MemoryStream(file.get(), false);
    file.reset();
    StreamHandle input(memory, 1);
    if (!memory->Complete()) {
        std::fprintf(stderr, "\ncan't read %s", dataFile);
        return;
    }
    tStreamChunkReader root(&input);
    root.ReadHeader();
    if (root.Malformed() && root.GetId() == 0) {
        std::fprintf(stderr, "\n%s is not a texture data file", dataFile);
        return;
    }
    // A damaged file is left alone: whatever lies past the damage would be lost with it.
    if (root.Malformed()) {
        std::fprintf(stderr, "\n%s is damaged: its root chunk runs past its %u bytes; left as it was",
                     dataFile, static_cast<unsigned>(memory->Size()));
        return;
    }
    {
        const uint32_t first = input.Tell();
        long damagedAt = -1;
        CopyChunks(&input, &root, nullptr, nullptr, Copy::AllButName, &damagedAt);
        if (damagedAt >= 0) {
            std::fprintf(stderr,
                         "\n%s is damaged: the chunk header at byte %ld cannot be read; left as it was",
                         dataFile, damagedAt);
            return;
        }
        input.Seek(first);
    }

    // Written beside the old file and put in its place only when whole.
    ReplaceFile replacement;
    if (!replacement.Begin(dataFile)) {
        std::fprintf(stderr, "\ncan't write beside %s; left as it was", dataFile);
        return;
    }
    OutputCloser closer;
    auto* stream = new CheckedFileStream(replacement.Path().c_str());
    StreamHandle& output = s_output;
    output.Attach(stream, 1);
    if (!output.IsOpen()) {
        output.Close();
        std::fprintf(stderr, "\ncan't write beside %s; left as it was", dataFile);
        return;
    }

    tChunkWriter rootWriter(&output, kRoot);
    bool added = true;
    if (removeName) {
        CopyTextureChunksExcept(&input, &root, &output, removeName);
    } else if (!CopyTextureChunks(&input, &root, &output, addName)) {
        added = AddTextureFromBmp(addName, &output) != 0;
    }
    rootWriter.End();
    const uint32_t length = output.Tell();
    const bool written = !stream->Failed() && rootWriter.Ok();
    output.Close();
    // A texture that could not be made has said so already; the file stays as it was.
    if (!added) {
        replacement.Commit(false);
        return;
    }
    if (!replacement.Commit(written, static_cast<long>(length)))
        std::fprintf(stderr, "\ncan't write %s (is the disk full or read-only?); left as it was", dataFile);
}

} // namespace

void addRemoveTexture(const char* dataFile, const char* removeName, const char* addName) {
    if (!dataFile)
        return;
    // A texture too large to copy or to add ends here, with the data file as it was: the new file beside it
    // is dropped on the way out.
    try {
        AddOrRemove(dataFile, removeName, addName);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "\nout of memory; %s left as it was", dataFile);
    }
}
