// Feeds arbitrary bytes to game2d's art readers as an art file: the animation-file and mixed-file readers,
// every entry as a frame and as a bitmap, the column drawer over a page, and the frame choice of every
// heading and frame number. Nothing may be read or written outside the file's bytes or the page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game2d/bitmap_ops.h"
#include "game2d/cdisplay.h"
#include "game2d/sprite_art.h"

namespace {

void DrawAll(const ArtFile& file, uint8_t* page) {
    static uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = uint8_t(i);
    for (size_t e = 0; e < file.Count() && e < 256; ++e)
        if (const SpriteFrame* f = file.Frame(e)) {
            DrawSpriteColumns(page, -3, f->width, 0, 0, f->yOffset, *f, identity, identity);
            DrawSpriteColumns(page, 300, f->width, 1, 0, -f->height / 2, *f, identity, nullptr);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CDisplay* display = new CDisplay;
    static std::vector<uint8_t> page(320 * 240);
    std::vector<uint8_t> bytes(data, data + size);

    if (std::unique_ptr<ArtFile> animation = ParseAnimationFile(ContainerImage::FromFile(bytes))) {
        DrawAll(*animation, page.data());
        display->art[kFirstAnimation] = std::move(animation);
        SpriteObject object;
        for (int heading : {-1024, -1, 0, 100, 511, 1023, 2047})
            for (int frame : {0, 1, 7, 255}) {
                object.heading = int16_t(heading);
                object.anim = uint16_t(kFirstAnimation << 8 | frame);
                for (uint8_t mirror : {0, 1}) {
                    object.mirror = mirror;
                    if (const SpriteFrame* f = display->PickFrame(&object))
                        DrawSpriteColumns(page.data(), 100, f->width, mirror, 0, 100, *f, nullptr, nullptr);
                }
            }
        display->art[kFirstAnimation].reset();
    }

    std::vector<int> entries;
    for (int i = 0; i < 128; ++i)
        entries.push_back(i);
    if (std::unique_ptr<ArtFile> mixed = ParseArtFile(ContainerImage::FromFile(bytes), entries)) {
        DrawAll(*mixed, page.data());
        std::unique_ptr<Bitmap> target = Bitmap::Alloc(0, 0, 0, 64, 64);
        for (size_t e = 0; e < mixed->Count() && e < 128; ++e)
            if (std::unique_ptr<Bitmap> b = mixed->TakeBitmap(e)) {
                DrawKeyed(target.get(), b.get(), nullptr);
                CopyBitmap(target.get(), b.get());
                display->BlendBitmap(b.get());
            }
    }
    return 0;
}
