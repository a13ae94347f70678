// The screen archives of the front end ("vorta\sNN.CMN" with the screen's palette "sNN.PAL" and its
// language-neutral pictures, "vorta\sNN.ENG", ".FRE", ".GER" with the pictures that carry words), the swipe
// pictures ("vorta\swipes.cmn") and the loading screen ("vorta\s96.CMN"). The pictures' names are the texts
// of the screens' ids in data/lan.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "container_writer.h"
#include "menu_art.h"

namespace datagen {

namespace {

constexpr int kW = 640, kH = 480;

const Rgba kNavy = rgb(8, 14, 34);
const Rgba kDeepNavy = rgb(3, 6, 16);
const Rgba kIceBlue = rgb(150, 200, 245);
const Rgba kRinkRed = rgb(200, 30, 40);
const Rgba kRinkBlue = rgb(30, 70, 190);
const Rgba kWhite = rgb(255, 255, 255);

// --- shared pieces ---------------------------------------------------------------------------------------

// A tiny generator for scattered details, from a seed.
struct Scatter {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) & 0xFFFFFF) / float(0x1000000);
    }
};

// The rink from above, filling a rectangle: boards, ice, the centre red line, the blue lines, the circles.
void paint_rink_top(Image& img, float x0, float y0, float x1, float y1, uint32_t seed) {
    const float w = x1 - x0, h = y1 - y0, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    img.rounded_rect(x0 - 8, y0 - 8, x1 + 8, y1 + 8, h * 0.28f, solid(rgb(230, 200, 60)));
    img.rounded_rect(x0 - 5, y0 - 5, x1 + 5, y1 + 5, h * 0.27f, solid(rgb(240, 240, 245)));
    Image ice(kW, kH);
    paint_ice(ice, x0, y0, x1, y1, seed);
    Image mask(kW, kH);
    mask.rounded_rect(x0, y0, x1, y1, h * 0.26f, solid(kWhite));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (mask.at(x, y).a > 0)
                img.blend(x, y, ice.at(x, y), mask.at(x, y).a);
    img.rect(cx - 3, y0, cx + 3, y1, solid(kRinkRed));
    for (float s : {-1.f, 1.f}) {
        img.rect(cx + s * w * 0.17f - 4, y0, cx + s * w * 0.17f + 4, y1, solid(kRinkBlue));
        img.rect(cx + s * w * 0.44f - 1, y0 + h * 0.06f, cx + s * w * 0.44f + 1, y1 - h * 0.06f,
                 solid(kRinkRed));
        for (float t : {-1.f, 1.f}) {
            img.ring(cx + s * w * 0.32f, cy + t * h * 0.25f, h * 0.16f, h * 0.16f, 2, solid(kRinkRed));
            img.ellipse(cx + s * w * 0.32f, cy + t * h * 0.25f, 2.5f, 2.5f, solid(kRinkRed));
        }
        // The crease in front of the goal.
        img.ellipse(cx + s * w * 0.44f - s * 6, cy, 10, 14, solid(rgb(90, 150, 230, 0.8f)));
    }
    img.ring(cx, cy, h * 0.16f, h * 0.16f, 2, solid(kRinkBlue));
    img.ellipse(cx, cy, 4, 4, solid(kRinkBlue));
}

// An arena seen from the stands: darkness, spotlights, the crowd, the boards and the ice towards the viewer.
void paint_arena(Image& img, uint32_t seed) {
    img.fill(vertical(0, kDeepNavy, 250, rgb(22, 32, 64)));
    Scatter r{seed};
    // Spotlight beams from the roof.
    for (int k = 0; k < 5; ++k) {
        const float x = 60 + k * 130 + (r.next() - 0.5f) * 40;
        img.polygon({{x - 8, 0}, {x + 8, 0}, {x + 70, 260}, {x - 70, 260}},
                    vertical(0, rgb(200, 220, 255, 0.28f), 260, rgb(120, 160, 255, 0.0f)));
        img.ellipse(x, 4, 12, 5, solid(rgb(255, 255, 235)));
    }
    // The crowd: rows of small heads and shoulders in the dark.
    for (int row = 0; row < 9; ++row) {
        const float y = 150 + row * 11;
        for (float x = 2 + (row % 2) * 5; x < kW; x += 9 + r.next() * 3) {
            const float dim = 0.25f + 0.45f * r.next();
            const Rgba shirt = mix(rgb(30, 40, 70), (r.next() > 0.5f) ? rgb(160, 30, 40) : rgb(30, 60, 160),
                                   r.next() * 0.6f);
            img.ellipse(x, y + 6, 4.5f, 4, solid(shade(shirt, dim * 1.4f)));
            img.ellipse(x, y, 2.6f, 3, solid(rgb(int(160 * dim), int(120 * dim), int(100 * dim))));
        }
    }
    // The boards with their kick plate and the glass above.
    img.rect(0, 238, kW, 262, vertical(238, rgb(245, 245, 250), 262, rgb(200, 205, 215)));
    img.rect(0, 256, kW, 262, solid(rgb(230, 190, 40)));
    img.rect(0, 214, kW, 238, solid(rgb(180, 210, 255, 0.12f)));
    for (int k = 0; k < 7; ++k) // advertising boards
        img.rect(20 + k * 90, 241, 96 + k * 90, 253, solid(k % 2 ? rgb(30, 70, 190) : rgb(200, 30, 40)));
    // The ice towards the viewer, its lines in perspective from a point above the screen.
    paint_ice(img, 0, 262, kW, kH, seed + 7);
    const Vec2 vanish{320, -700};
    auto towards = [&](float xBottom, float y) {
        return xBottom + (vanish.x - xBottom) * (kH - y) / (kH - vanish.y);
    };
    for (float xb : {-60.f, 700.f})
        img.polygon({{towards(xb - 7, 262), 262}, {towards(xb + 7, 262), 262}, {xb + 7, kH}, {xb - 7, kH}},
                    solid(kRinkBlue));
    img.polygon({{towards(316, 262), 262}, {towards(324, 262), 262}, {326, kH}, {314, kH}}, solid(kRinkRed));
    img.ring(320, 380, 150, 52, 3, solid(kRinkBlue));
    img.ellipse(320, 380, 6, 3, solid(kRinkBlue));
    // A reflection of the lights on the ice.
    for (int k = 0; k < 5; ++k)
        img.ellipse(60 + k * 130, 300, 40, 10, solid(rgb(255, 255, 255, 0.25f)));
}

// Crossed sticks and a puck behind a logo centred on (cx, cy).
void paint_sticks(Image& img, float cx, float cy) {
    for (float s : {-1.f, 1.f}) {
        const float x0 = cx - s * 210, y0 = cy - 60, x1 = cx + s * 150, y1 = cy + 95;
        img.line(x0 + 3, y0 + 4, x1 + 3, y1 + 4, 13, solid(rgb(0, 0, 0, 0.5f)));
        img.line(x0, y0, x1, y1, 12, linear({x0, y0}, rgb(150, 100, 50), {x1, y1}, rgb(210, 160, 90)));
        img.line(x0 + (x1 - x0) * 0.05f, y0 + (y1 - y0) * 0.05f, x0 + (x1 - x0) * 0.16f,
                 y0 + (y1 - y0) * 0.16f, 13, solid(rgb(25, 25, 30)));
        // The blade, bent along the ice.
        img.polygon(
            {{x1 - s * 4, y1 - 6}, {x1 + s * 62, y1 + 2}, {x1 + s * 66, y1 + 14}, {x1 - s * 4, y1 + 8}},
            solid(rgb(30, 30, 34)));
    }
    img.ellipse(cx, cy + 120, 34, 11, solid(rgb(0, 0, 0, 0.4f)));
    img.ellipse(cx, cy + 112, 30, 10, solid(rgb(20, 20, 22)));
    img.rect(cx - 30, cy + 104, cx + 30, cy + 112, solid(rgb(20, 20, 22)));
    img.ellipse(cx, cy + 104, 30, 10, vertical(cy + 94, rgb(70, 70, 76), cy + 114, rgb(30, 30, 34)));
}

// A dark panel with a light rim, for menus.
void paint_panel(Image& img, float x0, float y0, float x1, float y1) {
    img.rounded_rect(x0 + 4, y0 + 5, x1 + 4, y1 + 5, 10, solid(rgb(0, 0, 0, 0.45f)));
    img.rounded_rect(x0, y0, x1, y1, 10, solid(rgb(140, 190, 240, 0.9f)));
    img.rounded_rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 9,
                     vertical(y0, rgb(20, 38, 80, 0.92f), y1, rgb(6, 12, 32, 0.95f)));
    img.rect(x0 + 12, y0 + 6, x1 - 12, y0 + 8, solid(rgb(255, 255, 255, 0.25f)));
}

// --- one screen's archives -------------------------------------------------------------------------------

struct Picture {
    std::string name;
    Image image;
    bool keyed;
    std::string table; // "co", or the language of its archive
};

// Quantises a screen's pictures over one palette and writes the common archive and the three language
// archives.
void write_screen(const Output& out, int screen, const std::vector<Picture>& pictures) {
    Quantiser q;
    for (const Picture& p : pictures)
        q.add(p.image, p.keyed ? 4.f : 1.f); // small pictures count for more: their colours matter
    q.build();
    char paletteName[16];
    std::snprintf(paletteName, sizeof paletteName, "s%02d.PAL", screen);
    for (const LanguageCode& l : text_languages()) {
        std::vector<ContainerObject> objects;
        if (std::string(l.source) == "co")
            objects.push_back({paletteName, q.palette6()});
        for (const Picture& p : pictures)
            if (p.table == l.source)
                objects.push_back({p.name + ".WIN", bitmap_object(p.image.width(), p.image.height(),
                                                                  q.indices(p.image, p.keyed))});
        char name[32];
        std::snprintf(name, sizeof name, "s%02d%s", screen, l.suffix);
        write_data(out, std::filesystem::path("vorta") / name,
                   ContainerFile(BuildContainerImage(objects, true), true));
    }
}

// When DATAGEN_ART_PREVIEW names a folder, every picture is also written there as a BMP.
void preview(const std::string& name, const Image& image) {
    if (const char* dir = std::getenv("DATAGEN_ART_PREVIEW"))
        write_bmp(std::string(dir) + "/" + name + ".bmp", image);
}

std::vector<Picture>& previewed(std::vector<Picture>& pictures) {
    for (const Picture& p : pictures)
        preview(p.name + "_" + p.table, p.image);
    return pictures;
}

// --- the screens -----------------------------------------------------------------------------------------

void title_screen(const Output& out, ArtFaces& faces) {
    const ScreenTexts texts = read_screen_texts(out, 7);
    Image img(kW, kH);
    paint_arena(img, 70);
    // A dark veil behind the logo so it stands out from the crowd.
    img.fill(radial({320, 150}, 330, rgb(0, 0, 10, 0.55f), rgb(0, 0, 10, 0.0f)));
    paint_sticks(img, 320, 150);
    const int size = 78;
    const int logoWidth = paint_logo(img, faces, 0, -1000, size); // measured, off the picture
    paint_logo(img, faces, 320 - logoWidth / 2.f, 176, size);
    // The maker's badge above, the sport below.
    img.rounded_rect(284, 74, 356, 104, 8, solid(rgb(10, 10, 20)));
    img.rounded_rect(287, 77, 353, 101, 6, vertical(77, rgb(240, 60, 60), 101, rgb(150, 10, 20)));
    centred_text(img, faces, 320, 97, 20, 0.1, "KTX", solid(kWhite), 1.5f);
    centred_text(img, faces, 320, 222, 22, 0.0, "I C E   H O C K E Y", solid(kIceBlue), 2, 2);
    centred_text(img, faces, 580, 462, 14, 0.1, "DEMO", solid(rgb(255, 220, 80)), 1.5f, 1);
    std::vector<Picture> pictures = {{texts.text(3, "en"), img, false, "co"}};
    write_screen(out, 7, previewed(pictures));
}

// The puck of the main menu, spinning on its edge-on face: frame 0-7.
Image spinning_puck(int frame) {
    Image img(80, 56);
    const float a = frame * float(M_PI) / 4;
    img.ellipse(40, 40, 30, 9, solid(rgb(10, 10, 14)));
    img.rect(10, 28, 70, 40, solid(rgb(16, 16, 20)));
    img.ellipse(40, 28, 30, 10, vertical(18, rgb(80, 80, 90), 38, rgb(30, 30, 36)));
    // The printed logo turning with the puck: a red slash and a white dot on the top face.
    const float c = std::cos(a), s = std::sin(a);
    auto P = [&](float u, float v) { return Vec2{40 + (u * c - v * s) * 22, 28 + (u * s + v * c) * 7.3f}; };
    img.polygon({P(-0.8f, -0.15f), P(0.8f, -0.15f), P(0.8f, 0.15f), P(-0.8f, 0.15f)},
                solid(rgb(220, 30, 40)));
    const Vec2 dot = P(0.45f, 0.55f);
    img.ellipse(dot.x, dot.y, 3.5f, 1.6f, solid(kWhite));
    // The rim catches the light as it turns.
    img.rect(40 + 24 * c - 2, 29, 40 + 24 * c + 2, 39, solid(rgb(120, 120, 130)));
    return img;
}

void main_menu(const Output& out, ArtFaces& faces) {
    const ScreenTexts texts = read_screen_texts(out, 72);
    Image img(kW, kH, kNavy);
    paint_rink_top(img, 30, 60, 610, 430, 720);
    img.fill(solid(rgb(4, 8, 24, 0.62f))); // the rink dimmed behind the menu
    img.fill(vertical(0, rgb(0, 0, 0, 0.5f), 120, rgb(0, 0, 0, 0)));
    // The logo at the top left, the menu panel on the right, a plate for the chosen item at the bottom left.
    const int w = paint_logo(img, faces, 0, -1000, 40);
    paint_logo(img, faces, 24, 62, 40);
    img.rect(24, 72, 24 + w, 74, linear({24, 0}, rgb(200, 30, 40), {24.f + w, 0}, rgb(200, 30, 40, 0)));
    paint_panel(img, 262, 118, 586, 352);
    img.rounded_rect(18, 370, 300, 406, 8, solid(rgb(0, 0, 0, 0.35f)));
    img.rect(18, 404, 300, 406, linear({18, 0}, kIceBlue, {300, 0}, rgb(150, 200, 245, 0)));
    // The spot the spinning puck sits in.
    img.fill(radial({548, 402}, 70, rgb(170, 210, 255, 0.35f), rgb(170, 210, 255, 0)));
    std::vector<Picture> pictures = {{texts.text(45, "en"), img, false, "co"}};
    for (int f = 0; f < 8; ++f)
        pictures.push_back({texts.text(17 - f, "en"), spinning_puck(f), true, "co"});
    write_screen(out, 72, previewed(pictures));
}

void controller_select(const Output& out, ArtFaces& faces) {
    const ScreenTexts texts = read_screen_texts(out, 15);
    std::vector<Picture> pictures;
    const std::map<std::string, std::string> titles = {
        {"en", "CONTROLLER SELECT"}, {"fr", "CHOIX DES MANETTES"}, {"de", "STEUERUNG WÄHLEN"}};
    for (const LanguageCode& l : text_languages()) {
        if (std::string(l.source) == "co")
            continue;
        Image img(kW, kH);
        img.fill(vertical(0, rgb(12, 20, 46), kH, kDeepNavy));
        paint_ice(img, 0, 0, kW, kH, 150);
        img.fill(solid(rgb(6, 10, 28, 0.8f)));
        // Three lanes: away (red), nobody (grey), home (blue). A slot's number sits 30 pixels above its
        // picture, the first row's from y 134: the lanes begin above it, and each row of a number over its
        // picture has a line of its own between the lines.
        const float lanes[4] = {14, 224, 416, 626};
        const Rgba tints[3] = {rgb(150, 30, 40, 0.35f), rgb(120, 130, 150, 0.18f), rgb(30, 70, 190, 0.38f)};
        for (int k = 0; k < 3; ++k) {
            img.rounded_rect(lanes[k] + 2, 130, lanes[k + 1] - 2, 452, 10, solid(rgb(150, 190, 240, 0.5f)));
            img.rounded_rect(lanes[k] + 4, 132, lanes[k + 1] - 4, 450, 9, solid(rgb(4, 8, 20, 0.85f)));
            img.rounded_rect(lanes[k] + 4, 132, lanes[k + 1] - 4, 450, 9,
                             vertical(132, tints[k], 450, rgb(0, 0, 0, 0)));
        }
        for (float y : {202.f, 277.f, 352.f})
            img.rect(20, y, 620, y + 1, solid(rgb(150, 190, 240, 0.15f)));
        // The title between the two emblems, the side names under them: the screen draws an emblem's shield
        // down to y 115, so a name starts below its point and ends above the lanes.
        centred_text(img, faces, 320, 74, 24, 0.18, to_cp1252(titles.at(l.source)), chrome(52, 78), 2, 2);
        centred_text(img, faces, 124, 127, 13, 0.15, texts.text(62, l.source), solid(rgb(255, 120, 120)), 2,
                     1);
        centred_text(img, faces, 516, 127, 13, 0.15, texts.text(63, l.source), solid(rgb(140, 190, 255)), 2,
                     1);
        // The emblems' frames.
        for (float x : {124.f, 516.f})
            img.fill(radial({x, 78}, 60, rgb(180, 210, 255, 0.25f), rgb(180, 210, 255, 0)));
        pictures.push_back({texts.text(61, l.source), img, false, l.source});
    }
    const int bases[8] = {34, 10, 16, 40, 46, 22, 28, 52};
    for (int s = 0; s < 8; ++s) {
        pictures.push_back({texts.text(60 - s, "en"), slot_label(faces, s), true, "co"});
        for (int f = 0; f < 6; ++f)
            pictures.push_back({texts.text(bases[s] - f, "en"), controller_picture(s, f), true, "co"});
    }
    // The league's clubs have emblems; every other team shows the league's.
    for (const TeamInfo& t : read_league(out))
        if (t.number < kLeagueTeams)
            pictures.push_back({"EMB" + std::string(t.number < 10 ? "0" : "") + std::to_string(t.number),
                                team_emblem(faces, &t), true, "co"});
    pictures.push_back({"EMBLEAG", team_emblem(faces, nullptr), true, "co"});
    write_screen(out, 15, previewed(pictures));
}

// A small bevelled plate: the frames of the buttons and tabs.
Image plate(int w, int h, Rgba top, Rgba bottom, Rgba rim) {
    Image img(w, h);
    img.rounded_rect(0.5f, 0.5f, w - 0.5f, h - 0.5f, h / 3.f, solid(rgb(0, 0, 0)));
    img.rounded_rect(1.5f, 1.5f, w - 1.5f, h - 1.5f, h / 3.f - 1, solid(rim));
    img.rounded_rect(3, 3, w - 3.f, h - 3.f, h / 3.f - 2, vertical(3, top, h - 3.f, bottom));
    return img;
}

// What each of the three tabs (centred at x 290, 320 and 350, y 430) leads to, drawn under it in signs
// that need no language: a button lit (hold a button to see what it does), an action chosen up or down and
// then a button (bind it), a tick (done, back to the menu).
void paint_tab_signs(Image& img) {
    const Paint sign = solid(rgb(150, 200, 245, 0.9f));
    const float y = 450;
    img.ellipse(290, y, 3.5f, 3.5f, sign);
    img.ring(290, y, 7, 7, 1.2f, solid(rgb(150, 200, 245, 0.6f)));
    img.polygon({{313, y - 8}, {309, y - 3}, {317, y - 3}}, sign);
    img.polygon({{313, y + 8}, {309, y + 3}, {317, y + 3}}, sign);
    img.ellipse(325, y, 3.5f, 3.5f, sign);
    img.line(344, y, 348, y + 5, 2.2f, sign);
    img.line(348, y + 5, 356, y - 6, 2.2f, sign);
}

void controller_config(const Output& out) {
    const ScreenTexts texts = read_screen_texts(out, 35);
    const Image img = controller_config_picture();
    std::vector<Picture> pictures = {
        {texts.text(5, "en"), img, false, "co"},
        {texts.text(28, "en"), plate(32, 28, rgb(90, 96, 112), rgb(36, 40, 52), rgb(170, 180, 200)), true,
         "co"},
        {texts.text(29, "en"), plate(32, 28, rgb(255, 220, 90), rgb(220, 120, 20), rgb(255, 250, 200)), true,
         "co"},
        {texts.text(31, "en"), plate(24, 14, rgb(80, 86, 100), rgb(40, 44, 56), rgb(140, 150, 170)), true,
         "co"},
        {texts.text(32, "en"), plate(24, 14, rgb(200, 235, 255), rgb(80, 150, 230), rgb(255, 255, 255)), true,
         "co"},
    };
    write_screen(out, 35, previewed(pictures));
}

void loading_screen(const Output& out, ArtFaces& faces) {
    Image img(kW, kH);
    paint_arena(img, 960);
    img.fill(radial({320, 130}, 300, rgb(0, 0, 10, 0.5f), rgb(0, 0, 10, 0)));
    const int w = paint_logo(img, faces, 0, -1000, 60);
    paint_logo(img, faces, 320 - w / 2.f, 140, 60);
    // The slot the red bar fills: 440 x 26 at (100, 393).
    img.rounded_rect(88, 382, 552, 430, 10, solid(rgb(0, 0, 0, 0.7f)));
    img.rounded_rect(94, 387, 546, 425, 6, solid(rgb(170, 190, 220)));
    img.rect(98, 391, 542, 421, vertical(391, rgb(10, 10, 16), 421, rgb(40, 44, 56)));
    Quantiser q;
    q.add(img);
    q.build();
    std::vector<ContainerObject> objects = {{"s96.PAL", q.palette6()},
                                            {"s96.WIN", bitmap_object(kW, kH, q.indices(img, false))}};
    preview("s96", img);
    write_data(out, "vorta/s96.CMN", ContainerFile(BuildContainerImage(objects, true), true));
}

// The two swipe pictures: sliding doors that meet in the middle (across, then down), each half showing
// half of the logo.
void swipes(const Output& out, ArtFaces& faces) {
    std::vector<ContainerObject> objects(4);
    for (int kind = 0; kind < 2; ++kind) {
        Image img(kW, kH);
        img.fill(vertical(0, rgb(40, 60, 110), kH, rgb(12, 20, 50)));
        paint_ice(img, 0, 0, kW, kH, 500 + kind);
        img.fill(solid(rgb(20, 40, 100, 0.55f)));
        // Rivets and panel seams of a steel door.
        for (int k = 0; k < 8; ++k) {
            const float t = 40 + k * 80.f;
            if (kind == 0)
                img.rect(t, 0, t + 2, kH, solid(rgb(0, 0, 0, 0.25f)));
            else
                img.rect(0, t * 0.75f, kW, t * 0.75f + 2, solid(rgb(0, 0, 0, 0.25f)));
        }
        for (int y = 20; y < kH; y += 40)
            for (int x = 20; x < kW; x += 40)
                img.ellipse(float(x), float(y), 2.5f, 2.5f, solid(rgb(200, 210, 230, 0.6f)));
        // The halves' inner edges: red and white stripes where they meet.
        if (kind == 0) {
            img.rect(300, 0, 340, kH, solid(rgb(240, 240, 245)));
            img.rect(308, 0, 332, kH, solid(kRinkRed));
        } else {
            img.rect(0, 225, kW, 255, solid(rgb(240, 240, 245)));
            img.rect(0, 231, kW, 249, solid(kRinkRed));
        }
        const int w = paint_logo(img, faces, 0, -1000, 64);
        paint_logo(img, faces, 320 - w / 2.f, 262, 64);
        Quantiser q;
        q.add(img);
        q.build();
        objects[size_t(kind)] = {"", bitmap_object(kW, kH, q.indices(img, false))};
        objects[size_t(kind) + 2] = {"", q.palette6()};
        preview(kind ? "swipe_vertical" : "swipe_across", img);
    }
    write_data(out, "vorta/swipes.cmn", ContainerFile(BuildContainerImage(objects, false), true));
}

} // namespace

// --- shared pieces
// -------------------------------------------------------------------------------------------

void paint_ice(Image& img, float x0, float y0, float x1, float y1, uint32_t seed) {
    img.rect(x0, y0, x1, y1, vertical(y0, rgb(222, 234, 246), y1, rgb(200, 216, 236)));
    Scatter r{seed};
    const int scratches = int((x1 - x0) * (y1 - y0) / 900);
    for (int k = 0; k < scratches; ++k) {
        const float x = x0 + r.next() * (x1 - x0), y = y0 + r.next() * (y1 - y0);
        const float a = r.next() * 6.28f, len = 6 + r.next() * 26;
        img.line(x, y, x + std::cos(a) * len, y + std::sin(a) * len * 0.6f, 0.8f,
                 solid(rgb(255, 255, 255, 0.35f + 0.3f * r.next())));
    }
    for (int k = 0; k < scratches / 3; ++k) {
        const float x = x0 + r.next() * (x1 - x0), y = y0 + r.next() * (y1 - y0);
        img.ellipse(x, y, 1 + r.next() * 3, 0.6f + r.next(), solid(rgb(170, 190, 215, 0.3f)));
    }
}

Paint chrome(float top, float bottom) {
    return [=](float, float y) {
        const float t = std::clamp((y - top) / std::max(1.f, bottom - top), 0.f, 1.f);
        // Sky above the horizon, dark ground below it, and a bright rim at the bottom.
        if (t < 0.5f)
            return mix(rgb(255, 255, 255), rgb(150, 190, 235), t / 0.5f);
        if (t < 0.56f)
            return mix(rgb(40, 60, 110), rgb(70, 95, 150), (t - 0.5f) / 0.06f);
        return mix(rgb(90, 120, 175), rgb(235, 245, 255), (t - 0.56f) / 0.44f);
    };
}

int paint_logo(Image& img, ArtFaces& faces, float x, float y, int size) {
    const int ascent = size * 3 / 4;
    const int w = img.text(faces.bold, size, 0.22, x, y, "FROSTLINE", chrome(y - ascent, y), size / 18.f + 1,
                           rgb(10, 20, 60), size / 22.f + 1);
    const int small = size * 6 / 10;
    const int w98 = img.text(faces.bold, small, 0.22, x + w + size / 8.f, y, "98",
                             vertical(y - small * 3 / 4.f, rgb(255, 120, 110), y, rgb(170, 10, 20)),
                             size / 22.f + 1, rgb(255, 255, 255), size / 22.f + 1);
    return w + size / 8 + w98;
}

void centred_text(Image& img, ArtFaces& faces, float x, float y, int size, double slant,
                  const std::string& text, const Paint& fill, float outline, float shadow) {
    const int w = Image::text_width(faces.bold, size, slant, text);
    img.text(faces.bold, size, slant, x - w / 2.f, y, text, fill, outline, rgb(0, 0, 0), shadow);
}

Image controller_config_picture() {
    Image img(kW, kH);
    img.fill(vertical(0, rgb(14, 24, 52), kH, kDeepNavy));
    paint_ice(img, 0, 0, kW, kH, 350);
    img.fill(solid(rgb(6, 10, 28, 0.82f)));
    // A large pad drawn faintly behind the actions.
    Image pad = controller_picture(0, 0);
    for (int y = 0; y < 176; ++y)
        for (int x = 0; x < 256; ++x) {
            const Rgba& c = pad.at(x / 4, y / 4);
            if (c.a > 0)
                img.blend(250 + x, 150 + y, c, 0.12f);
        }
    // The column of buttons on the left, the actions in the middle. The buttons' plates stand 32 pixels
    // apart from y 93 (a joystick of 12 buttons or more) to y 477 (the 13th), whose lower part the screen
    // cuts: the column's panel holds them from the top plate's rim and runs off the bottom.
    paint_panel(img, 10, 68, 122, 490);
    paint_panel(img, 196, 118, 546, 384);
    paint_tab_signs(img);
    img.rect(30, 40, 610, 42, linear({30, 0}, rgb(200, 30, 40, 0), {610, 0}, rgb(200, 30, 40, 0)));
    img.fill(radial({320, 66}, 260, rgb(150, 200, 245, 0.12f), rgb(0, 0, 0, 0)));
    img.rect(150, 92, 490, 94, linear({150, 0}, rgb(150, 200, 245, 0), {490, 0}, rgb(150, 200, 245, 0)));
    img.rect(180, 90, 460, 92, solid(rgb(200, 30, 40, 0.8f)));
    return img;
}

void generate_menu_art(const Output& out) {
    ArtFaces faces;
    swipes(out, faces);
    title_screen(out, faces);
    main_menu(out, faces);
    controller_select(out, faces);
    controller_config(out);
    loading_screen(out, faces);
}

} // namespace datagen
