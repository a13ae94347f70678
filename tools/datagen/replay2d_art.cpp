#include "replay2d_art.h"

#include <vector>

namespace datagen {

namespace {

constexpr int kPanelWidth = 112, kPanelHeight = 34;
constexpr int kButtonX[7] = {0, 16, 28, 40, 52, 64, 80};
constexpr int kButtonW[7] = {16, 12, 12, 12, 12, 16, 13};

// A triangle pointing right (dir 1) or left (dir -1) with its tip at x, centred on row cy.
void Triangle(Image& img, float x, float cy, float size, int dir, const Paint& paint) {
    img.polygon({{x, cy}, {x - dir * size, cy - size}, {x - dir * size, cy + size}}, paint);
}

void Bar(Image& img, float x, float top, float bottom, const Paint& paint) {
    img.rect(x, top, x + 1.5f, bottom, paint);
}

} // namespace

Image ReplayPanel2d(FtFace& face, const char* title) {
    Image img(kPanelWidth, kPanelHeight);
    img.rounded_rect(0, 0, kPanelWidth, kPanelHeight, 4, solid(rgb(200, 210, 230, 0.7f)));
    img.rounded_rect(1, 1, kPanelWidth - 1, kPanelHeight - 1, 3, solid(rgb(8, 16, 50, 0.6f)));
    const int w = Image::text_width(face, 10, 0, title);
    img.text(face, 10, 0, kPanelWidth / 2.f - w / 2.f, 12, title, solid(rgb(255, 255, 255)));
    // The track the progress marker runs along, and the colour codes at its start: its first pixel keeps the
    // track's colour as drawn over the panel, which the replay paints the other two codes with.
    img.rect(5, 16, 108, 19, solid(rgb(90, 110, 150, 0.6f)));
    img.at(6, 16) = rgb(255, 220, 40);
    img.at(7, 16) = rgb(255, 140, 20);
    return img;
}

Image ReplayButtons2d() {
    Image img(93, 18);
    for (int pressed = 0; pressed < 2; ++pressed) {
        const float top = float(pressed * 9);
        const Paint plate = solid(pressed ? rgb(250, 200, 40) : rgb(185, 195, 215));
        const Paint ink = solid(pressed ? rgb(90, 30, 0) : rgb(20, 30, 60));
        for (int b = 0; b < 7; ++b)
            img.rounded_rect(float(kButtonX[b]), top, float(kButtonX[b] + kButtonW[b]), top + 9, 2, plate);
        const float cy = top + 4.5f;
        // To the first frame: a bar and two left triangles.
        Bar(img, 3, top + 2, top + 7, ink);
        Triangle(img, 5, cy, 2.5f, -1, ink);
        Triangle(img, 9, cy, 2.5f, -1, ink);
        // One back: a left triangle and a bar.
        Triangle(img, 19, cy, 2.5f, -1, ink);
        Bar(img, 23, top + 2, top + 7, ink);
        // Play back, play.
        Triangle(img, 31, cy, 3, -1, ink);
        Triangle(img, 48, cy, 3, 1, ink);
        // One on: a bar and a right triangle.
        Bar(img, 55, top + 2, top + 7, ink);
        Triangle(img, 61, cy, 2.5f, 1, ink);
        // To the last frame: two right triangles and a bar.
        Triangle(img, 70, cy, 2.5f, 1, ink);
        Triangle(img, 74, cy, 2.5f, 1, ink);
        Bar(img, 75, top + 2, top + 7, ink);
        // Follow the play: a target ring on the puck.
        img.ring(86.5f, cy, 3, 3, 1, ink);
        img.ellipse(86.5f, cy, 1, 1, ink);
    }
    return img;
}

} // namespace datagen
