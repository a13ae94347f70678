// The texture data file and its patcher. A texture data file is a chunk file: a root chunk (0xFF04) whose
// children are texture chunks (0x3010), each holding its name, a reserved word, width, height and the source
// image's depth, a palette sub-chunk (0x3011: 256 x R, G, B) and a pixel sub-chunk (0x3012: one palette
// index a pixel, rows from the top). addRemoveTexture rewrites such a file with one texture removed, or with
// one added from a BMP image when no texture of its name is there yet. Diagnostics go to standard error.
#pragma once

#include <cstdint>

#include "engine/art_handlers.h"
#include "engine/chunk.h"
#include "engine/stream.h"

namespace TextureFile {
// The root; its children are the art files' texture chunks (ArtChunk::kTexture, kPalette, kPixels).
constexpr uint16_t kRoot = 0xFF04;
constexpr uint32_t kPaletteBytes = 768;
} // namespace TextureFile

using tStreamChunkReader = tChunkReaderOf<StreamHandle>;

// With a name to remove, rewrites the file without that texture; otherwise adds the texture `addName` from
// the image `addName` + ".bmp" unless one of that name is there (names compare without regard to case). The
// file is replaced whole or left as it was: a missing or unreadable file, one that is no texture data file,
// a damaged one (a chunk header that cannot be right), an image that cannot be read or a failed write
// changes nothing and says why on standard error. Chunks other than textures are not kept.
extern "C" void addRemoveTexture(const char* dataFile, const char* removeName, const char* addName);

// Copy every texture chunk among the root's children, from the input's position, to the output:
// CopyTextureChunks answers 1 when one of them bears the name; CopyTextureChunksExcept leaves out those
// that bear it.
int CopyTextureChunks(StreamHandle* input, tStreamChunkReader* root, StreamHandle* output, const char* name);
int CopyTextureChunksExcept(StreamHandle* input, tStreamChunkReader* root, StreamHandle* output,
                            const char* name);
// The texture `name` from the image `name` + ".bmp" in the current directory; nothing for a null name. 0
// when the image could not be made into a texture.
int AddTextureFromBmp(const char* name, StreamHandle* output);
// Loads the image and writes one texture chunk of that name; 1 on success, 0 (after its message) on failure.
int WriteTextureChunk(const char* imagePath, const char* textureName, StreamHandle* output);
// Loads a 4- or 8-bit BMP through the engine's reader: its size, depth, palette (3 bytes a colour into the
// 768-byte buffer) and a new block of width x height palette indices, rows from the top, which the caller
// frees with delete[]. Takes the handle over and deletes it. 1 on success, 0 on failure; `flags` is not
// written.
int ReadTextureImage(StreamHandle* input, uint32_t* flags, int* width, int* height, int* depth,
                     uint8_t* palette, uint8_t** pixels);
// True when the name ends in "BMP" (resp. "TIM"), in either case.
bool IsBmpFile(const char* name);
bool IsTimFile(const char* name);

// The one handle every data file is written through, made when the library is loaded.
StreamHandle& TextureOutputHandle();
