// The overhead game's art files under "gart\": the rink seen from above with its markings, benches and
// penalty boxes; misc.blb with the arrows, markers, nets, shadows, line-change panels, the rink palette, the
// bench decal, the clock digits, the 6 x 5 font and the energy bar; overlay.blb with the score panel and
// its words; the three language files; the 92 animation files of the figures; and one file per team with
// its two palettes, name plate, centre-ice emblem, small logo and message background.
#include <cmath>
#include <iterator>
#include <random>
#include <string>

#include "container_writer.h"
#include "frontend_data.h"
#include "ft_text.h"
#include "game2d/art_names.h"
#include "paint.h"
#include "replay2d_art.h"
#include "rink2d_art.h"
#include "rink2d_sprites.h"

namespace datagen {

namespace {

using namespace rink2d;

// Rink pixels: the centre spot, and the half sizes of the ice (4904 and 10000 rink units).
constexpr int kRinkW = 454, kRinkH = 850, kCentreX = 227, kCentreY = 425;
constexpr float kHalfAcross = 178, kHalfAlong = 382;
constexpr float kBlueLine = 107, kGoalLine = 328, kDotAcross = 92, kEndDots = 229, kNeutralDots = 88;

// Indices of the rink palette.
constexpr uint8_t kWhiteIndex = 16, kYellowIndex = 95, kNavyIndex = 179, kGreyIndex = 8;

Bytes Entry(const Picture& p, int x = 0, int y = 0) {
    return bitmap_object(p.width, p.height, p.pixels, x, y);
}

// An RGBA painting as rink-palette indices; transparent where its alpha is below a half (when keyed).
Picture ToRink(const Image& image, bool keyed) {
    Picture p(image.width(), image.height());
    const auto& palette = rink_palette();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgba& c = image.at(x, y);
            if (keyed && c.a < 0.5f)
                continue;
            p.at(x, y) = nearest(palette, int(c.r * 255), int(c.g * 255), int(c.b * 255), 1, 198);
        }
    return p;
}

// An RGBA painting as overlay-palette indices: clear below alpha 0.3, translucent (1-31) below 0.85,
// opaque (128-255) above.
Picture ToOverlay(const Image& image) {
    Picture p(image.width(), image.height());
    const auto& palette = overlay_palette();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgba& c = image.at(x, y);
            if (c.a < 0.3f)
                continue;
            const bool opaque = c.a >= 0.85f;
            p.at(x, y) = nearest(palette, int(c.r * 255), int(c.g * 255), int(c.b * 255), opaque ? 128 : 1,
                                 opaque ? 255 : 31);
        }
    return p;
}

struct Faces {
    FtFace bold{"DejaVuSans-Bold.ttf"};
    FtFace condensed{"DejaVuSansCondensed-Bold.ttf"};
};

// A word centred in a box.
void Word(Image& image, FtFace& face, int size, float cx, float baseline, const std::string& text,
          Rgba colour) {
    const int w = Image::text_width(face, size, 0, text);
    image.text(face, size, 0, cx - w / 2.f, baseline, text, solid(colour));
}

// ---------------------------------------------------------------------------------------------------------
// The rink

Picture Rink() {
    Image img(kRinkW, kRinkH, rgb(24, 26, 34));
    // The stands: rows of seats with the crowd in them.
    std::mt19937 random(98);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    for (int y = 0; y < kRinkH; y += 3)
        for (int x = 0; x < kRinkW; x += 3) {
            const Rgba seat = (y / 3) % 2 ? rgb(60, 20, 30) : rgb(40, 16, 26);
            img.rect(float(x), float(y), float(x + 3), float(y + 2), solid(seat));
            if (unit(random) < 0.55f) {
                const Rgba shirts[] = {rgb(200, 40, 40),  rgb(230, 230, 230), rgb(40, 60, 160),
                                       rgb(230, 180, 40), rgb(60, 140, 70),   rgb(120, 80, 50),
                                       rgb(20, 20, 20),   rgb(200, 120, 160)};
                img.rect(float(x), float(y), float(x + 2), float(y + 2), solid(shirts[random() % 8]));
            }
        }
    const float left = kCentreX - kHalfAcross, right = kCentreX + kHalfAcross;
    const float top = kCentreY - kHalfAlong, bottom = kCentreY + kHalfAlong;
    // The concourse round the boards, the benches on the left and the penalty boxes on the right.
    img.rounded_rect(left - 14, top - 14, right + 14, bottom + 14, 70, solid(rgb(52, 54, 62)));
    img.rect(8, 262, left - 3, 535, solid(rgb(70, 50, 32)));
    img.rect(8, 262, 14, 535, solid(rgb(40, 28, 18)));
    img.rect(8, 398, left - 3, 402, solid(rgb(30, 30, 34)));
    for (float y : {360.f, 440.f})
        img.rect(right + 3, y, kRinkW - 8, y + 52, solid(rgb(46, 48, 56)));
    img.rect(right + 3, 420, kRinkW - 8, 430, solid(rgb(30, 30, 34)));
    // Boards and glass, then the ice.
    img.rounded_rect(left - 5, top - 5, right + 5, bottom + 5, 62, solid(rgb(150, 200, 215)));
    img.rounded_rect(left - 3, top - 3, right + 3, bottom + 3, 60, solid(rgb(245, 245, 240)));
    img.rounded_rect(left - 1, top - 1, right + 1, bottom + 1, 58, solid(rgb(235, 200, 40)));
    img.rounded_rect(left, top, right, bottom, 57, [](float x, float y) {
        const float d = std::hypot((x - kCentreX) / kHalfAcross, (y - kCentreY) / kHalfAlong);
        return mix(rgb(250, 252, 255), rgb(222, 232, 242), std::min(1.f, d * 0.9f));
    });
    img.noise(0.02f, 7);
    // Skate scratches.
    for (int i = 0; i < 140; ++i) {
        const float x = left + 10 + unit(random) * (2 * kHalfAcross - 20),
                    y = top + 12 + unit(random) * (2 * kHalfAlong - 24);
        const float a = unit(random) * 6.28f, l = 6 + unit(random) * 18;
        img.line(x, y, x + std::cos(a) * l, y + std::sin(a) * l, 0.6f, solid(rgb(214, 224, 236, 0.6f)));
    }
    const Paint red = solid(rgb(200, 30, 36)), blue = solid(rgb(30, 70, 190));
    // The centre line, the blue lines and the goal lines.
    img.rect(left, kCentreY - 2.5f, right, kCentreY + 2.5f, red);
    for (float y = left; y < right; y += 8)
        img.rect(y + 4, kCentreY - 0.8f, y + 6, kCentreY + 0.8f, solid(rgb(250, 250, 255)));
    for (int s : {-1, 1}) {
        img.rect(left, kCentreY + s * kBlueLine - 2.5f, right, kCentreY + s * kBlueLine + 2.5f, blue);
        const float g = kCentreY + s * kGoalLine;
        const float inset =
            57 - std::sqrt(std::max(0.f, 57.f * 57.f - std::pow(57.f - (kHalfAlong - kGoalLine), 2.f)));
        img.rect(left + inset, g - 0.8f, right - inset, g + 0.8f, red);
        // The crease in front of the net, towards the centre.
        std::vector<Vec2> crease;
        for (int i = 0; i <= 24; ++i) {
            const float t = 3.14159265f * float(i) / 24.f;
            crease.push_back(Vec2{kCentreX + 24 * std::cos(t), g - s * 22 * std::sin(t)});
        }
        img.polygon(crease, solid(rgb(120, 180, 240)));
        for (int i = 0; i < 24; ++i)
            img.line(crease[size_t(i)].x, crease[size_t(i)].y, crease[size_t(i + 1)].x,
                     crease[size_t(i + 1)].y, 1.2f, red);
        // The end-zone circles with their hash marks, and the dots.
        for (int side : {-1, 1}) {
            const float cx = kCentreX + side * kDotAcross, cy = kCentreY + s * kEndDots;
            img.ring(cx, cy, 58, 55, 1.4f, red);
            for (int h : {-1, 1})
                for (int v : {-1, 1})
                    img.rect(cx + h * 10 - 0.7f, cy + v * 53 - (v > 0 ? 0 : 7), cx + h * 10 + 0.7f,
                             cy + v * 53 + (v > 0 ? 7 : 0), red);
            img.ellipse(cx, cy, 3.5f, 3.5f, red);
            img.ellipse(kCentreX + side * kDotAcross, kCentreY + s * kNeutralDots, 3, 3, red);
        }
    }
    // The centre circle and spot.
    img.ring(kCentreX, kCentreY, 56, 53, 1.4f, blue);
    img.ellipse(kCentreX, kCentreY, 2.5f, 2.5f, blue);
    // The referee's crease at the boards.
    img.ring(right, kCentreY, 20, 20, 1.2f, red);
    img.rect(right + 0.1f, kCentreY - 22, right + 6, kCentreY + 22, solid(rgb(245, 245, 240)));
    img.rect(right + 0.1f, kCentreY - 22, right + 1.2f, kCentreY + 22, solid(rgb(235, 200, 40)));
    return ToRink(img, false);
}

// The benches' players, in the sprites' team colours, painted twice into the rink.
Picture BenchDecal() {
    Picture p(30, 124);
    for (int i = 0; i < 9; ++i) {
        const int y = 6 + i * 13;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (dx * dx * 9 + dy * dy * 25 <= 300)
                    p.at(18 + dx, y + dy) = uint8_t(208 + std::clamp(5 - dx / 2 - dy / 2, 0, 7)); // shoulders
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (dx * dx + dy * dy <= 9)
                    p.at(16 + dx, y + dy) = uint8_t(224 + std::clamp(5 - dx - dy, 0, 7)); // helmets
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------------
// misc.blb

const uint8_t kMarkerColours[9] = {0, 95, 158, 194, 142, 193, 16, 62, 78};

Picture Arrow(int kind, int direction) {
    Picture p(11, 11);
    const float a = float(direction) * 3.14159265f / 4.f;
    const float dx = std::cos(a), dy = -std::sin(a);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            const float u = (x - 5) * dx + (y - 5) * dy;  // along the arrow
            const float v = -(x - 5) * dy + (y - 5) * dx; // across
            const bool head = u >= 0 && u <= 5 && std::fabs(v) <= (5 - u) * 0.9f;
            const bool shaft = u < 0 && u >= -5 && std::fabs(v) <= 1.3f;
            if (head || shaft)
                p.at(x, y) = kMarkerColours[kind];
        }
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if (!p.at(x, y))
                for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (p.inside(x + ox, y + oy) && p.at(x + ox, y + oy) && p.at(x + ox, y + oy) != 1)
                        p.at(x, y) = 1;
    return p;
}

// The line-change panel: a title and the rows of units, whose energy bars are drawn over it.
Picture LineHeader(Faces&, const std::string& title, const std::vector<std::string>& rows, int columns) {
    const int height = rows.size() > 2 ? 58 : 30, width = columns > 1 ? 118 : 64;
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? kGreyIndex : kNavyIndex;
    auto text = [&](const std::string& t, int x, int y, uint8_t colour) {
        for (unsigned char c : t) {
            int g = c >= 'A' && c <= 'Z' ? c - 'A' : c >= '0' && c <= '9' ? 27 + c - '0' : c == ' ' ? 26 : 39;
            if (c == 0xC4)
                g = 44;
            if (c == 0xDC)
                g = 45;
            const auto& glyph = font_glyph(g);
            for (int gy = 0; gy < 5; ++gy)
                for (int gx = 0; gx < 6; ++gx)
                    if (glyph[size_t(gy * 6 + gx)] && p.inside(x + gx, y + gy))
                        p.at(x + gx, y + gy) = colour;
            x += 6;
        }
    };
    text(title, 3, 2, kYellowIndex);
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool second = columns > 1 && i >= 4;
        text(rows[i], second ? 61 : 3, 10 + 14 * int(second ? i - 4 : i) + (second ? 7 : 0), kWhiteIndex);
    }
    return p;
}

// The net's outline on the ice, in rink units from the middle of its goal line with the net behind it (y
// below 0): the goal mouth between the posts, then the frame round the back. The puck scores, rebounds off a
// post and bounces off the frame on this outline, so the net drawn over it is the net the puck meets.
constexpr float kNetOutline[][2] = {{451, 0},     {-451, 0},   {-551, -202}, {-550, -372}, {-398, -522},
                                    {-145, -571}, {145, -571}, {401, -520},  {552, -368},  {550, -198}};
constexpr int kNetHalfWidth = 21, kNetDepth = 22, kNetBarHeight = 13;

bool InsideNet(float x, float y) {
    bool inside = false;
    const size_t n = std::size(kNetOutline);
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = kNetOutline[i][0], yi = kNetOutline[i][1];
        const float xj = kNetOutline[j][0], yj = kNetOutline[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// A net whose goal line is row `line`, its body `kNetDepth` rows above it (the far net, at the top) or below
// it (the near one). The far net shows its mouth towards the viewer, posts and crossbar standing on the goal
// line; the near one its top and back, the crossbar lying along the goal line and the tubes round the whole
// body behind it. Column kNetHalfWidth is the middle of the mouth.
Picture Net(bool far) {
    const int width = 2 * kNetHalfWidth + 1, line = far ? kNetDepth : 0;
    Picture p(width, kNetDepth + 1);
    const uint8_t redPost = 56, mesh = 12, meshLight = 15;
    // Rink units a pixel: across, the view's 178 pixels for 4904 units; along, 382 for 10000.
    const float unitsAcross = 4904.f / 178.f, unitsAlong = 10000.f / 382.f;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < width; ++x) {
            const float behind = float(far ? line - y : y - line) * unitsAlong;
            if (InsideNet(float(x - kNetHalfWidth) * unitsAcross, -behind - 1.f))
                p.at(x, y) = ((x + y) % 2) ? mesh : meshLight;
        }
    // The posts sit on the ends of the mouth, the crossbar between them.
    const int post = int(std::lround(kNetOutline[0][0] / unitsAcross));
    const int bar = far ? line - kNetBarHeight : line;
    if (!far) {
        // Seen from above, the tubes run from the crossbar's ends round the body to its back, two pixels
        // thick: every pixel of the body within two columns of its sides or two rows of its back.
        auto body = [&p](int x, int y) { return p.inside(x, y) && p.at(x, y) != 0; };
        Picture framed = p;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < width; ++x)
                if (body(x, y) && (!body(x - 2, y) || !body(x - 1, y) || !body(x + 1, y) || !body(x + 2, y) ||
                                   !body(x, y + 1) || !body(x, y + 2)))
                    framed.at(x, y) = redPost;
        p = framed;
    }
    for (int x = kNetHalfWidth - post; x <= kNetHalfWidth + post; ++x)
        p.at(x, bar) = p.at(x, bar + 1) = redPost;
    if (far)
        for (int y = bar; y <= line; ++y)
            for (int x : {kNetHalfWidth - post - 1, kNetHalfWidth - post, kNetHalfWidth + post,
                          kNetHalfWidth + post + 1})
                p.at(x, y) = redPost;
    return p;
}

Picture Marker(int kind, bool carrier) {
    Picture p(9, 7);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            const int half = 4 - (y * 4) / 5;
            if (std::abs(x - 4) > half)
                continue;
            const bool edge = std::abs(x - 4) == half || y == 0;
            p.at(x, y) = edge || carrier ? kMarkerColours[kind] : 0;
        }
    return p;
}

Picture Shadow(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f - width / 2.f) / (width / 2.f),
                        v = (y + 0.5f - height / 2.f) / (height / 2.f);
            if (u * u + v * v <= 1.f)
                p.at(x, y) = kShadePixel;
        }
    return p;
}

// The glass at the near end: a faint tint over the ice below it.
Picture Glass() {
    Picture p(380, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 380; ++x)
            if ((x + y) % 2 == 0 && ((x + 2 * y) % 23 < 14))
                p.at(x, y) = kShadePixel;
    return p;
}

Picture ClockDigits(Faces& faces) {
    Image img(13 * 8, 9);
    const std::string glyphs = "0123456789:.";
    for (size_t i = 0; i < glyphs.size(); ++i)
        Word(img, faces.bold, 10, float(i * 8 + 4), 8, std::string(1, glyphs[i]), rgb(255, 235, 80));
    return ToRink(img, true);
}

// Variant 0 writes only the players' labels, which lie on the ice: it is dark, to read there. Variant 1
// writes the panel messages on their navy plates.
Picture Font() {
    Picture p(46 * 6, 10);
    for (int g = 0; g < 46; ++g) {
        const auto& glyph = font_glyph(g);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                if (glyph[size_t(y * 6 + x)]) {
                    p.at(g * 6 + x, y) = kNavyIndex;
                    p.at(g * 6 + x, y + 5) = kYellowIndex;
                }
    }
    return p;
}

Picture EnergyBar() {
    Picture p(24, 4);
    for (int x = 0; x < 24; ++x) {
        const uint8_t c = x < 8 ? 62 : x < 16 ? 93 : 140;
        for (int y = 0; y < 4; ++y)
            p.at(x, y) = y == 0 ? uint8_t(c + 2) : c;
    }
    return p;
}

void WriteMisc(const Output& out, Faces& faces) {
    std::vector<ContainerObject> objects(103);
    // The arrows of the eight marker kinds at the screen's edges: the tip on the edge it points at.
    for (int kind = 1; kind <= 8; ++kind)
        for (int d = 0; d < 8; ++d) {
            const Picture a = Arrow(kind, d);
            const int dx = d == 0 || d == 1 || d == 7 ? 1 : d == 3 || d == 4 || d == 5 ? -1 : 0;
            const int dy = d >= 1 && d <= 3 ? -1 : d >= 5 ? 1 : 0;
            const int hotX = dx > 0 ? a.width : dx < 0 ? 0 : a.width / 2;
            const int hotY = dy < 0 ? 0 : dy > 0 ? a.height : a.height / 2;
            objects[size_t(8 * (kind - 1) + d)].bytes = frame_record(a, hotX, hotY);
        }
    struct Header {
        int entry;
        std::string title;
        std::vector<std::string> rows;
    };
    const Header headers[9] = {
        {64, "LINES", {"L1", "L2", "L3", "L4", "D1", "D2", "D3"}},
        {65, "SHORT", {"PK1", "PK2"}},
        {66, "POWER PLAY", {"PP1", "PP2"}},
        {67, "LIGNES", {"L1", "L2", "L3", "L4", "D1", "D2", "D3"}},
        {68, "INF\xC9RIORIT\xC9", {"IN1", "IN2"}},
        {69, "AVANTAGE", {"AN1", "AN2"}},
        {71, "REIHEN", {"R1", "R2", "R3", "R4", "V1", "V2", "V3"}},
        {72, "UNTERZAHL", {"UZ1", "UZ2"}},
        {73,
         "\xDC"
         "BERZAHL",
         {"PP1", "PP2"}},
    };
    for (const Header& h : headers) {
        std::string title;
        for (unsigned char c : h.title)
            title += c == 0xC9 ? 'E' : char(c);
        objects[size_t(h.entry)].bytes =
            frame_record(LineHeader(faces, title, h.rows, h.rows.size() > 2 ? 2 : 1), 0, 120);
    }
    objects[70].bytes = frame_record(Glass(), 190, 204);
    {
        Picture current(5, 5), initial(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x <= 4 - 2 * std::abs(y - 2); ++x) {
                current.at(x, y) = kYellowIndex;
                initial.at(x, y) = kGreyIndex;
            }
        objects[74].bytes = frame_record(current, 0, 120);
        objects[75].bytes = frame_record(initial, 0, 120);
    }
    objects[76].bytes = frame_record(Net(true), kNetHalfWidth, kNetDepth);
    objects[77].bytes = frame_record(Net(false), kNetHalfWidth, 0);
    for (int kind = 1; kind <= 8; ++kind)
        for (int carrier = 0; carrier < 2; ++carrier)
            objects[size_t(76 + 2 * kind + carrier)].bytes =
                frame_record(Marker(kind, carrier != 0), 4, 7 + 30);
    objects[94].bytes = frame_record(Marker(8, false), 4, 37);
    objects[95].bytes = frame_record(Shadow(14, 5), 7, 2);
    objects[96].bytes = frame_record(Shadow(5, 3), 2, 1);
    objects[97].bytes = Bytes(4, 0);
    for (int i = 0; i < 200; ++i)
        for (int c = 0; c < 3; ++c)
            objects[98].bytes.push_back(rink_palette()[size_t(i)][size_t(c)]);
    objects[99].bytes = Entry(BenchDecal());
    objects[100].bytes = Entry(ClockDigits(faces));
    objects[101].bytes = Entry(Font());
    objects[102].bytes = Entry(EnergyBar());
    write_file(out.cd / "gart" / "misc.blb", ContainerFile(BuildContainerImage(objects, false), true));
}

// ---------------------------------------------------------------------------------------------------------
// overlay.blb and the language files

// A word over a translucent plate: the letters solid, so that they stay sharp over the ice.
Picture OverlayWord(Faces& faces, const std::string& text, int width, int height, int size, Rgba ink,
                    float tint, int logoRoom = 0) {
    Image plate(width, height), letters(width, height);
    plate.rounded_rect(0, 0, float(width), float(height), 3, solid(rgb(10, 20, 60, tint)));
    Word(letters, faces.condensed, size, (logoRoom + width) / 2.f, height - (height - size * 0.72f) / 2.f,
         text, ink);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (letters.at(x, y).a > 0.45f)
                plate.at(x, y) = Rgba{ink.r, ink.g, ink.b, 1.f};
    return ToOverlay(plate);
}

// A short word in the 6 x 5 font on a translucent plate, with room for a logo on its left.
Picture SmallWord(const std::string& text, int logoRoom) {
    const int width = logoRoom + 6 * int(text.size()) + 2, height = 7;
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = 3; // translucent navy
    int x = logoRoom + 1;
    for (unsigned char c : text) {
        const int g = c >= 'A' && c <= 'Z' ? c - 'A' : c == 0xDC ? 45 : 26;
        const auto& glyph = font_glyph(g);
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 6; ++gx)
                if (glyph[size_t(gy * 6 + gx)])
                    p.at(x + gx, 1 + gy) = 128; // solid white
        x += 6;
    }
    return p;
}

void WriteOverlay(const Output& out, Faces& faces) {
    std::vector<ContainerObject> objects(45);
    for (auto& o : objects)
        o.bytes = bitmap_object(1, 1, {0});
    {
        Image digits(80, 10);
        for (int i = 0; i < 10; ++i)
            Word(digits, faces.bold, 11, float(i * 8 + 4), 9.5f, std::string(1, char('0' + i)),
                 rgb(255, 255, 255));
        objects[0].bytes = Entry(ToOverlay(digits));
    }
    struct Words {
        int delayed, state, banners[3], captions[4], advantage, replay;
        const char* texts[10];
    };
    const Words languages[3] = {
        {1,
         2,
         {3, 4, 11},
         {5, 6, 7, 8},
         9,
         10,
         {"DELAYED", "PP", "ICING", "OFFSIDE", "TWO-LINE PASS", "1ST PER", "2ND PER", "3RD PER", "OVERTIME",
          "PP"}},
        {12,
         13,
         {14, 15, 23},
         {17, 18, 19, 20},
         21,
         22,
         {"DIFFERE", "AN", "D\xC9GAGEMENT", "HORS-JEU", "PASSE DE DEUX LIGNES", "1re P\xC9R", "2e P\xC9R",
          "3e P\xC9R", "PROLONG.", "AN"}},
        {24,
         25,
         {26, 27, 34},
         {28, 29, 30, 31},
         32,
         33,
         {"VERZOEGERT", "PP", "BEFREIUNG", "ABSEITS", "ZWEI-LINIEN-PASS", "1. DRITT", "2. DRITT", "3. DRITT",
          "VERL\xC4NG.", "PP"}},
    };
    for (const Words& w : languages) {
        const Picture delayed = SmallWord(w.texts[0], 0), state = SmallWord(w.texts[1], 8);
        objects[size_t(w.delayed)].bytes = Entry(delayed, 312 - delayed.width, 7);
        objects[size_t(w.state)].bytes = Entry(state, 312 - state.width, 7);
        for (int i = 0; i < 3; ++i) {
            const Picture banner = OverlayWord(faces, w.texts[2 + i], 150, 18, 13, rgb(255, 230, 70), 0.65f);
            objects[size_t(w.banners[i])].bytes = Entry(banner, 314 - banner.width, 14);
        }
        for (int i = 0; i < 4; ++i) {
            const Picture caption = OverlayWord(faces, w.texts[5 + i], 52, 13, 10, rgb(255, 220, 60), 1.f);
            objects[size_t(w.captions[i])].bytes = Entry(caption, 50, 7);
        }
        const Picture word = SmallWord(w.texts[9], 8);
        objects[size_t(w.advantage)].bytes = Entry(word, 312 - word.width, 7);
        // The same words as game3d's replay panel and the pause menu's replay line.
        static constexpr const char* kReplayTitles[3] = {"REPLAY", "RALENTI", "ZEITLUPE"};
        objects[size_t(w.replay)].bytes =
            Entry(ToOverlay(ReplayPanel2d(faces.bold, kReplayTitles[&w - languages])), 104, 202);
    }
    // The pause menu's titles: over the main page's panel, and above the quit page's.
    objects[35].bytes = Entry(OverlayWord(faces, "PAUSE", 100, 18, 14, rgb(255, 255, 255), 0.7f), 110, 53);
    objects[16].bytes = Entry(OverlayWord(faces, "PAUSE", 100, 18, 14, rgb(255, 255, 255), 0.7f), 110, 63);
    objects[36].bytes = Entry(ToOverlay(ReplayButtons2d()));
    {
        // The score panel: two name plates on the left, the scores beside them, the period and clock on the
        // right; translucent with a light rim.
        Image panel(104, 30);
        panel.rounded_rect(0, 0, 104, 30, 4, solid(rgb(200, 210, 230)));
        panel.rounded_rect(1, 1, 103, 29, 3, solid(rgb(8, 16, 50, 0.6f)));
        panel.rect(28, 3, 47, 27, solid(rgb(4, 6, 20, 0.6f)));
        objects[43].bytes = Entry(ToOverlay(panel), 4, 6);
    }
    // The palette is the whole entry: the blend tables read its 256 colours from the entry's first byte.
    objects[44].bytes.clear();
    for (const Colour& c : overlay_palette())
        for (uint8_t v : c)
            objects[44].bytes.push_back(v);
    write_file(out.cd / "gart" / "overlay.blb", ContainerFile(BuildContainerImage(objects, false), true));
}

// The texts of a language file: the pause menu's items and question, the period plates, the captions.
struct LanguageTexts {
    const char* file;
    const char *resume, *replay, *third, *awayBack, *awayPull, *quit, *homeBack, *homePull, *yes, *no;
    const char* question;
    const char* periods[4];  // first, second, third period and overtime
    const char* captions[3]; // goal, injury, penalty
};

// The pause menu's layout on the 320 x 240 rink view: a panel in the middle, the items stacked 15 rows
// apart inside it; the quit page's panel below its title with the two answers side by side.
constexpr int kMenuPanelX = 80, kMenuPanelY = 50, kMenuPanelW = 160, kMenuPanelH = 122;
constexpr int kMenuItemX = 86, kMenuItemY = 77, kMenuItemW = 148, kMenuItemH = 13, kMenuItemStep = 15;
constexpr int kQuitPanelX = 70, kQuitPanelY = 84, kQuitPanelW = 180, kQuitPanelH = 62;
constexpr int kAnswerW = 64, kAnswerY = 111;

// A plate with a word on it, the word shrunk until it fits.
Image Plate(Faces& faces, const std::string& text, int width, int height, Rgba plate, Rgba ink) {
    Image img(width, height);
    img.rounded_rect(0, 0, float(width), float(height), 3, solid(plate));
    int size = height - 3;
    while (size > 7 && Image::text_width(faces.condensed, size, 0, text) > width - 8)
        --size;
    Word(img, faces.condensed, size, width / 2.f, height / 2.f + size * 0.36f, text, ink);
    return img;
}

// A menu item: unselected white on navy, selected dark on gold.
std::pair<Bytes, Bytes> MenuItem(Faces& faces, const std::string& text, int width, int x, int y) {
    const Image normal = Plate(faces, text, width, kMenuItemH, rgb(20, 32, 78), rgb(255, 255, 255));
    const Image selected = Plate(faces, text, width, kMenuItemH, rgb(250, 200, 40), rgb(12, 12, 24));
    return {Entry(ToRink(normal, true), x, y), Entry(ToRink(selected, true), x, y)};
}

// A scoreboard-like panel: a light rim, a dark face, a red and a blue stripe under the title's place.
Image MenuPanel(int width, int height) {
    Image img(width, height);
    img.rounded_rect(0, 0, float(width), float(height), 5, solid(rgb(210, 216, 228)));
    img.rounded_rect(2, 2, float(width - 2), float(height - 2), 4, solid(rgb(8, 14, 40)));
    img.rect(6, 21, float(width - 6), 23, solid(rgb(200, 30, 40)));
    img.rect(6, 23, float(width - 6), 25, solid(rgb(30, 70, 190)));
    return img;
}

void WriteLanguage(const Output& out, Faces& faces, const LanguageTexts& t) {
    std::vector<ContainerObject> objects(29);
    auto put = [&](int entry, std::pair<Bytes, Bytes> item) {
        objects[size_t(entry)].bytes = std::move(item.first);
        objects[size_t(entry + 1)].bytes = std::move(item.second);
    };
    // The main page: the panel, and the items at the places the menu stacks them from (the first item's
    // place is the one it keeps).
    objects[7].bytes = Entry(ToRink(MenuPanel(kMenuPanelW, kMenuPanelH), true), kMenuPanelX, kMenuPanelY);
    const int step = kMenuItemStep;
    put(22, MenuItem(faces, t.resume, kMenuItemW, kMenuItemX, kMenuItemY));
    put(18, MenuItem(faces, t.replay, kMenuItemW, kMenuItemX, kMenuItemY + step));
    put(20, MenuItem(faces, t.third, kMenuItemW, kMenuItemX, kMenuItemY + 2 * step));
    put(8, MenuItem(faces, t.awayBack, kMenuItemW, kMenuItemX, kMenuItemY + 3 * step));
    put(10, MenuItem(faces, t.awayPull, kMenuItemW, kMenuItemX, kMenuItemY + 3 * step));
    put(14, MenuItem(faces, t.homeBack, kMenuItemW, kMenuItemX, kMenuItemY + 4 * step));
    put(16, MenuItem(faces, t.homePull, kMenuItemW, kMenuItemX, kMenuItemY + 4 * step));
    put(12, MenuItem(faces, t.quit, kMenuItemW, kMenuItemX, kMenuItemY + 5 * step));
    // The quit page: the question on its panel, "yes" above "no", as up and down choose between them.
    {
        Image panel = MenuPanel(kQuitPanelW, kQuitPanelH);
        int size = 12;
        while (size > 7 && Image::text_width(faces.condensed, size, 0, t.question) > kQuitPanelW - 12)
            --size;
        Word(panel, faces.condensed, size, kQuitPanelW / 2.f, 18, t.question, rgb(255, 255, 255));
        objects[2].bytes = Entry(ToRink(panel, true), kQuitPanelX, kQuitPanelY);
    }
    put(3, MenuItem(faces, t.yes, kAnswerW, 160 - kAnswerW / 2, kAnswerY));
    put(0, MenuItem(faces, t.no, kAnswerW, 160 - kAnswerW / 2, kAnswerY + kMenuItemStep));
    // The period plates (the second, a later and the first period; and one more) that nothing shows.
    const int periodEntries[4] = {25, 5, 6, 24};
    for (int i = 0; i < 4; ++i)
        objects[size_t(periodEntries[i])].bytes = Entry(
            ToRink(Plate(faces, t.periods[i], 120, 16, rgb(20, 32, 78), rgb(255, 230, 70)), true), 100, 30);
    // The panel captions: goal, injury, penalty.
    for (int i = 0; i < 3; ++i) {
        const std::string text = t.captions[i];
        const int width = Image::text_width(faces.condensed, 9, 0, text) + 10;
        Image img(width, 10);
        img.rect(0, 0, float(width), 10, solid(rgb(235, 200, 40)));
        Word(img, faces.condensed, 9, width / 2.f, 8.5f, text, rgb(10, 10, 30));
        objects[size_t(26 + i)].bytes = Entry(ToRink(img, true));
    }
    write_file(out.cd / "gart" / t.file, ContainerFile(BuildContainerImage(objects, false), true));
}

// ---------------------------------------------------------------------------------------------------------
// Figures

struct Family {
    FigureKind kind;
    PoseKind pose;
    int frames;
};

Family FamilyOf(const std::string& name) {
    const std::string stem = name.substr(0, 3);
    if (name[0] == 'g')
        return {FigureKind::Goalie,
                stem == "gld" || stem == "gpa" || stem == "gss" ? PoseKind::Save : PoseKind::Stand, 4};
    if (name[0] == 'r')
        return {FigureKind::Referee, PoseKind::Skate, 4};
    if (stem == "trf")
        return {FigureKind::Trophy, PoseKind::Stand, 1};
    if (stem == "cup" || stem == "ice" || stem == "hip" || stem == "hok")
        return {FigureKind::Skater, PoseKind::Celebrate, 4};
    if (stem == "sla" || stem == "slb" || stem == "slp" || stem == "sbs" || stem == "sbt" || stem == "spn" ||
        stem == "ptp" || stem == "pas" || stem == "pok" || stem == "fps" || stem == "sgs" || stem == "bsw")
        return {FigureKind::Skater, PoseKind::Shoot, 4};
    if (stem == "fac" || stem == "stp" || stem == "stu" || stem == "tgd" || stem == "xch" || stem == "xov")
        return {FigureKind::Skater, PoseKind::Stand, 4};
    return {FigureKind::Skater, PoseKind::Skate, 4};
}

Bytes AnimationFile(const std::string& name) {
    std::vector<ContainerObject> objects;
    if (name == "puk00.asp") {
        objects.push_back({"", Bytes{1, 0}});
        for (int f = 0; f < 4; ++f)
            objects.push_back({"", frame_record(puck(f), 3, 2)});
        return ContainerFile(BuildContainerImage(objects, false), true);
    }
    const Family family = FamilyOf(name);
    objects.push_back({"", Bytes{8, 0}});
    for (int f = 0; f < family.frames; ++f)
        for (int d = 0; d < 8; ++d) {
            int sx = 0, sy = 0;
            const Picture p =
                figure(family.kind, Pose{family.pose, float(f) / float(family.frames)}, d, &sx, &sy);
            objects.push_back({"", frame_record(p, kFigureHotX, kFigureHotY, sx, sy)});
        }
    return ContainerFile(BuildContainerImage(objects, false), true);
}

// ---------------------------------------------------------------------------------------------------------
// Team files

// Eight shades of a colour, dark to light (6-bit).
void Shades(Bytes& b, std::array<uint8_t, 3> c) {
    for (int i = 0; i < 8; ++i) {
        const float t = 0.42f + 0.13f * float(i);
        for (int k = 0; k < 3; ++k)
            b.push_back(uint8_t(
                std::clamp(int(std::lround(c[size_t(k)] * t / 4.f + (i > 5 ? (i - 5) * 3 : 0))), 0, 63)));
    }
}

Bytes TeamPalette(const TeamInfo& t, bool home) {
    Bytes b;
    const uint8_t fixed[8][3] = {{56, 42, 32}, {3, 3, 4},    {46, 36, 20}, {62, 62, 63},
                                 {14, 14, 16}, {50, 52, 56}, {52, 6, 6},   {60, 50, 10}};
    for (const auto& c : fixed)
        for (uint8_t v : c)
            b.push_back(v);
    const JerseyLook look = jersey_look(t, home);
    Shades(b, look.body);
    Shades(b, look.first);
    Shades(b, home ? std::array<uint8_t, 3>{uint8_t(look.body[0] * 3 / 4), uint8_t(look.body[1] * 3 / 4),
                                            uint8_t(look.body[2] * 3 / 4)}
                   : look.first);
    return b;
}

void WriteTeam(const Output& out, Faces& faces, const TeamInfo& t) {
    std::vector<ContainerObject> objects(6);
    objects[0].bytes = TeamPalette(t, false);
    objects[1].bytes = TeamPalette(t, true);
    {
        Image plate(24, 13);
        plate.rect(0, 0, 24, 13, solid(rgb(t.primary[0], t.primary[1], t.primary[2], 0.6f)));
        Word(plate, faces.condensed, 10, 12, 10.5f, t.code, rgb(255, 255, 255));
        objects[2].bytes = Entry(ToOverlay(plate));
    }
    {
        // The centre-ice emblem in the home side's colours as the rink palette holds them in a match: the
        // jersey shades at 200-207, the stripes at 208-215, the dark shades at 216-223.
        Picture logo(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float d = std::hypot(x - 31.5f, y - 31.5f);
                if (d > 31)
                    continue;
                logo.at(x, y) = d > 28 ? 210 : d > 25 ? 3 : uint8_t(200 + std::clamp(int(7 - d / 5), 0, 7));
            }
        Image letters(64, 64);
        Word(letters, faces.bold, 20, 32, 39, t.code, rgb(255, 255, 255));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (letters.at(x, y).a > 0.5f && logo.at(x, y))
                    logo.at(x, y) = 212;
        objects[3].bytes = Entry(logo);
    }
    {
        Image small(7, 7);
        small.ellipse(3.5f, 3.5f, 3.5f, 3.5f, solid(rgb(t.secondary[0], t.secondary[1], t.secondary[2])));
        small.ellipse(3.5f, 3.5f, 2.f, 2.f, solid(rgb(t.primary[0], t.primary[1], t.primary[2])));
        objects[4].bytes = Entry(ToOverlay(small));
    }
    {
        Picture message(196, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 196; ++x)
                message.at(x, y) = (x < 2 || y < 2 || x > 193 || y > 27)
                                       ? kGreyIndex
                                       : uint8_t(kNavyIndex + (y < 3 ? 2 : 0));
        objects[5].bytes = Entry(message, 118, 14);
    }
    const std::string name =
        std::string(t.number < kFirstInternationalTeam ? "KTX" : "INT") + t.code + ".BLB";
    write_file(out.cd / "gart" / name, ContainerFile(BuildContainerImage(objects, false), true));
}

} // namespace

void generate_rink2d_art(const Output& out) {
    Faces faces;
    {
        std::vector<ContainerObject> rink(1);
        rink[0].bytes = Entry(Rink());
        write_file(out.cd / "gart" / "rinkw.blb", ContainerFile(BuildContainerImage(rink, false), true));
    }
    WriteMisc(out, faces);
    WriteOverlay(out, faces);
    const LanguageTexts languages[3] = {
        {"en.blb",
         "RESUME GAME",
         "INSTANT REPLAY",
         "DEMO VERSION",
         "AWAY GOALIE BACK",
         "PULL AWAY GOALIE",
         "QUIT GAME",
         "HOME GOALIE BACK",
         "PULL HOME GOALIE",
         "YES",
         "NO",
         "QUIT THE GAME?",
         {"1ST PERIOD", "2ND PERIOD", "3RD PERIOD", "OVERTIME"},
         {"GOAL", "INJURY", "PENALTY"}},
        {"fr.blb",
         "REPRENDRE LE MATCH",
         "RALENTI",
         "VERSION D\xC9MO",
         "GARDIEN VISITEUR REVIENT",
         "RETIRER GARDIEN VISITEUR",
         "QUITTER",
         "GARDIEN LOCAL REVIENT",
         "RETIRER GARDIEN LOCAL",
         "OUI",
         "NON",
         "QUITTER LE MATCH ?",
         {"1re P\xC9RIODE", "2e P\xC9RIODE", "3e P\xC9RIODE", "PROLONGATION"},
         {"BUT", "BLESSURE", "P\xC9NALIT\xC9"}},
        {"ge.blb",
         "WEITERSPIELEN",
         "ZEITLUPE",
         "DEMOVERSION",
         "GASTTORWART ZUR\xDC"
         "CK",
         "GASTTORWART HERAUSNEHMEN",
         "BEENDEN",
         "HEIMTORWART ZUR\xDC"
         "CK",
         "HEIMTORWART HERAUSNEHMEN",
         "JA",
         "NEIN",
         "SPIEL BEENDEN?",
         {"1. DRITTEL", "2. DRITTEL", "3. DRITTEL", "VERL\xC4NGERUNG"},
         {"TOR", "VERLETZUNG", "STRAFE"}},
    };
    for (const LanguageTexts& t : languages)
        WriteLanguage(out, faces, t);
    for (int i = kFirstAnimation; i < kArtFiles; ++i)
        write_file(out.cd / "gart" / kArtNames[i], AnimationFile(kArtNames[i]));
    for (const TeamInfo& team : read_league(out))
        WriteTeam(out, faces, team);
}

} // namespace datagen
