// Team emblems, controller pictures and slot labels of the controller select screen.
#include <algorithm>
#include <cmath>

#include "menu_art.h"

namespace datagen {

namespace {

Rgba colour(const std::array<uint8_t, 3>& c, float a = 1.f) {
    return rgb(c[0], c[1], c[2], a);
}

// The accent colours of the six joysticks and the two keyboard players.
const Rgba kSlotColours[8] = {rgb(220, 40, 40),  rgb(40, 110, 230), rgb(40, 170, 60),   rgb(235, 190, 30),
                              rgb(160, 60, 200), rgb(240, 120, 30), rgb(190, 190, 200), rgb(150, 150, 160)};

// A shield outline in a box.
std::vector<Vec2> shield(float x0, float y0, float x1, float y1) {
    const float w = x1 - x0, h = y1 - y0, cx = (x0 + x1) / 2;
    std::vector<Vec2> p = {{x0, y0 + h * 0.08f}, {cx - w * 0.18f, y0}, {cx, y0 + h * 0.06f},
                           {cx + w * 0.18f, y0}, {x1, y0 + h * 0.08f}, {x1, y0 + h * 0.5f}};
    for (int i = 1; i < 10; ++i) { // the curved lower sides down to the point
        const float t = i / 10.f;
        p.push_back({x1 - w / 2 * t, y0 + h * 0.5f + h * 0.5f * std::sin(t * float(M_PI) / 2)});
    }
    p.push_back({cx, y1});
    for (int i = 9; i >= 1; --i) {
        const float t = i / 10.f;
        p.push_back({x0 + w / 2 * t, y0 + h * 0.5f + h * 0.5f * std::sin(t * float(M_PI) / 2)});
    }
    p.push_back({x0, y0 + h * 0.5f});
    return p;
}

} // namespace

Image team_emblem(ArtFaces& faces, const TeamInfo* team) {
    Image img(96, 80);
    if (!team) {
        // The league: a silver shield with the game's monogram.
        img.polygon(shield(14, 2, 82, 78), solid(rgb(20, 24, 40)));
        img.polygon(shield(18, 6, 78, 74), vertical(6, rgb(235, 240, 250), 74, rgb(120, 135, 160)));
        img.polygon(shield(24, 12, 72, 68), vertical(12, rgb(30, 60, 140), 68, rgb(10, 20, 60)));
        centred_text(img, faces, 48, 50, 26, 0.15, "FL", chrome(28, 52), 2, 1);
        return img;
    }
    const TeamInfo& t = *team;
    const Rgba primary = colour(t.primary), secondary = colour(t.secondary), trim = colour(t.trim);
    img.polygon(shield(6, 2, 90, 78), solid(shade(trim, 0.35f)));
    img.polygon(shield(9, 5, 87, 75), solid(trim));
    img.polygon(shield(13, 9, 83, 71),
                vertical(9, mix(primary, rgb(255, 255, 255), 0.25f), 71, shade(primary, 0.7f)));
    // A band across the shield in the second colour.
    img.polygon({{13, 30}, {83, 22}, {83, 34}, {13, 42}}, solid(secondary));
    // One to three stars along the top.
    const int stars = (t.number * 7) % 3 + 1;
    for (int s = 0; s < stars; ++s) {
        const float cx = 48 + (s - (stars - 1) / 2.f) * 12, cy = 16;
        std::vector<Vec2> star;
        for (int k = 0; k < 10; ++k) {
            const float a = -float(M_PI) / 2 + k * float(M_PI) / 5, r = (k % 2) ? 2.2f : 5.f;
            star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        img.polygon(star, solid(secondary));
    }
    // The code in the second colour, or the trim when the second colour is too dark to read on black.
    const float light = 0.3f * secondary.r + 0.59f * secondary.g + 0.11f * secondary.b;
    centred_text(img, faces, 48, 60, 21, 0.12, t.code, solid(light < 0.3f ? trim : secondary), 2.0f, 0);
    return img;
}

Image controller_picture(int slot, int frame) {
    Image img(64, 44);
    const float angle = frame * float(M_PI) / 3; // a sixth of a turn each frame
    const float c = std::cos(angle);
    const bool back = c < 0;
    const float sx = std::max(0.12f, std::fabs(c));
    const Rgba accent = kSlotColours[slot & 7];
    auto X = [&](float x) { return 32 + (x - 32) * sx; };
    if (slot < 6) {
        // A gamepad: a body with two grips.
        const Rgba body = back ? rgb(40, 42, 50) : rgb(70, 74, 86);
        img.ellipse(X(14), 26, 12 * sx + 1, 14, solid(shade(body, 0.8f)));
        img.ellipse(X(50), 26, 12 * sx + 1, 14, solid(shade(body, 0.8f)));
        img.rounded_rect(X(8), 10, X(56), 34, 8 * sx + 1,
                         vertical(10, mix(body, rgb(255, 255, 255), 0.3f), 34, body));
        if (!back && sx > 0.3f) {
            // The pad's cross and four buttons in the slot's colour.
            img.rect(X(13), 19, X(23), 23, solid(rgb(20, 20, 24)));
            img.rect(X(16), 16, X(20), 26, solid(rgb(20, 20, 24)));
            const float bx[4] = {44, 50, 44, 38}, by[4] = {15, 21, 27, 21};
            for (int k = 0; k < 4; ++k)
                img.ellipse(X(bx[k]), by[k], 3 * sx + 0.3f, 3,
                            solid(k == 0 ? accent : mix(accent, rgb(255, 255, 255), 0.35f * k)));
            img.rect(X(27), 13, X(37), 15, solid(accent));
        } else {
            img.rect(X(20), 20, X(44), 24, solid(accent));
        }
    } else {
        // A keyboard seen from above, tilting.
        const Rgba body = back ? rgb(60, 60, 64) : rgb(210, 210, 200);
        img.rounded_rect(X(4), 8, X(60), 38, 3, vertical(8, body, 38, shade(body, 0.8f)));
        if (!back && sx > 0.3f) {
            for (int row = 0; row < 4; ++row)
                for (int k = 0; k < 10; ++k)
                    img.rect(X(8 + k * 5.0f), 11 + row * 6.f, X(11.5f + k * 5.0f), 15.5f + row * 6.f,
                             solid(row == 3 && k > 2 && k < 7 ? rgb(150, 150, 140) : rgb(60, 60, 66)));
            img.rect(X(12), 35, X(52), 36.5f, solid(accent));
        } else {
            img.rect(X(8), 20, X(56), 24, solid(accent));
        }
    }
    return img;
}

Image slot_label(ArtFaces& faces, int slot) {
    Image img(44, 20);
    const Rgba accent = kSlotColours[slot & 7];
    img.rounded_rect(0.5f, 0.5f, 43.5f, 19.5f, 6, solid(rgb(10, 12, 20)));
    img.rounded_rect(2, 2, 42, 18, 5,
                     vertical(2, mix(accent, rgb(255, 255, 255), 0.35f), 18, shade(accent, 0.7f)));
    centred_text(img, faces, 22, 15, 13, 0.0, std::to_string(slot + 1), solid(rgb(255, 255, 255)), 1.5f);
    return img;
}

} // namespace datagen
