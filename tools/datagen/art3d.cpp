/*
 * Paints pictures, reduces them to 256 colours, assembles meshes and writes all of these as chunks
 * or bitmap files. A picture is drawn in an Image, where whatever falls outside is clipped, then
 * goes through Quantise to WriteTexture or BmpFile. A Mesh gathers vertices, texture coordinates
 * and polygons that refer to them by index, and Write turns them into nested chunks. Each Begin
 * needs its End, so the order of the calls is the layout of the file. generate_art3d runs the
 * three generators one after another.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>

#include "art3d.h"

namespace datagen::art3d {

float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order of the arguments sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapped it
// gives (0,0,-1).
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}

// A vector of no length has no direction to keep, so it becomes (0,1,0) instead of being divided
// by zero.
Vec3 Normalised(Vec3 a) {
    const float l = Length(a);
    return l > 0 ? a * (1.0f / l) : Vec3{0, 1, 0};
}

namespace {

// 5 x 7 glyphs, one byte a row (bit 4 the leftmost dot). The scoreboard, the boards and centre ice show them
// at about half size from the broadcast camera, so letters that differ only in a corner or a last row there
// (V and U, P and F, Q and O) differ in their shape: V narrows from the middle, W spreads at its foot.
struct Glyph {
    char c;
    uint8_t rows[7];
};
// The second row of '1' is 12, binary 01100, which lights the second and third dots.
constexpr Glyph kGlyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {28, 18, 17, 17, 17, 18, 28}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {15, 16, 16, 16, 19, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 25, 21, 19, 19, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 17, 30, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 14, 3}},  {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 10, 10, 4, 4}},
    {'W', {17, 17, 17, 21, 21, 27, 17}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'.', {0, 0, 0, 0, 0, 12, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'\'', {4, 4, 8, 0, 0, 0, 0}},
    {'/', {1, 1, 2, 4, 8, 16, 16}},      {'+', {0, 4, 4, 31, 4, 4, 0}},
};
// The accented capitals of the French and German words, as Windows-1252 bytes: the accent on the top row and
// the letter a row shorter beneath it, so that a word keeps to the seven rows its strip has room for and its
// capitals stand about as tall as the plain ones.
constexpr Glyph kAccented[] = {
    {'\xC4', {17, 14, 17, 17, 31, 17, 17}},
    {'\xC9', {2, 31, 16, 30, 16, 16, 31}},
    {'\xD6', {17, 14, 17, 17, 17, 17, 14}},
    {'\xDC', {10, 0, 17, 17, 17, 17, 14}},
};

// Only plain a-z is folded to capitals; an accented letter must come in as the capital's own byte.
// A character without a glyph, such as a space, gives null, which Text has to allow for.
const Glyph* GlyphOf(char c) {
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    for (const Glyph& g : kAccented)
        if (g.c == c)
            return &g;
    return nullptr;
}

// A fixed pseudo-random sequence (xorshift), so that the art is the same on every build.
struct Noise {
    uint32_t state;
    // A xorshift state of zero would stay zero for good, so seed 0 is replaced by a fixed value.
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 16 bits give a number from 0 to 1, both ends included.
        return static_cast<float>(state & 0xFFFF) / 65535.0f;
    }
};

} // namespace

// A factor of 0 gives black, 1 leaves the colour alone and 2 gives white. A channel of 100 becomes
// 50 at 0.5, and at 1.5 it becomes 100 + 155 * 0.5 = 177.5, cut to 177.
Rgb Shade(Rgb c, float f) {
    auto ch = [f](uint8_t v) {
        float x = f <= 1.0f ? v * f : v + (255.0f - v) * (f - 1.0f);
        return static_cast<uint8_t>(std::clamp(x, 0.0f, 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// At t = 0 the result is `a` and at t = 1 it is `b`; fractions are cut, so 0 and 255 at one half
// give 127. A t outside that range runs on past the two colours until the clamp stops it.
Rgb Mix(Rgb a, Rgb b, float t) {
    auto ch = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::clamp(x + (y - x) * t, 0.0f, 255.0f));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

// Reading outside the picture gives the default colour instead of failing, as Set ignores writes
// there.
Rgb Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Image::Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

// The right and bottom edges are exclusive, so neighbouring rectangles can share an edge value
// without overlapping. The limits are clipped before the loops, which is why the pixels can be
// written without Set's test.
void Image::Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width_, x1); ++x)
            pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Image::Disc(float cx, float cy, float r, Rgb c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Distances are taken from the middle of the pixel: a disc at (4, 4) with radius 1
            // colours the four pixels that meet at that point.
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r)
                Set(x, y, c);
        }
}

void Image::Ring(float cx, float cy, float r, float w, Rgb c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            // `r` is the middle of the band: radius 10 and width 2 colour the distances from 9 to
            // 11.
            const float d = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(d - r) <= w * 0.5f)
                Set(x, y, c);
        }
}

void Image::Line(float x0, float y0, float x1, float y1, float w, Rgb c) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // `t` is how far along the line the point nearest to this pixel lies. Clamping it to
            // the two ends makes them round, and a line of no length becomes a disc of diameter
            // `w`.
            float t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= w * w * 0.25f)
                Set(x, y, c);
        }
}

// Each dot of a glyph becomes a square of `scale` pixels, with `x` and `y` the top left corner of
// the first letter.
void Image::Text(int x, int y, const std::string& text, int scale, Rgb c) {
    for (char ch : text) {
        if (const Glyph* g = GlyphOf(ch))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (16 >> col))
                        Fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale,
                             c);
        // The pen moves on even when there was no glyph, which is how a space gets its width. Five
        // dots and a gap of one make 6.
        x += 6 * scale;
    }
}

// The gap after the last letter is not counted: two letters at scale 2 measure 2 * 12 - 2 = 22
// pixels.
int Image::TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// One random value serves all three channels of a pixel, so they brighten or darken together. An
// amount of 0.1 gives factors from 0.9 to 1.1, and the same seed gives the same grain.
void Image::Grain(uint32_t seed, float amount) {
    Noise n(seed);
    for (Rgb& p : pixels_)
        p = Shade(p, 1.0f + (n.Next() - 0.5f) * 2.0f * amount);
}

// ---------------------------------------------------------------------------------------------------------
// Colour reduction: median cut over the distinct colours.

IndexedImage Quantise(const Image& image, bool reserveBlack) {
    // The distinct colours start in one box, which is split until the palette is full or nothing
    // is left to split. Each box then yields one palette colour, and the pixels are matched to the
    // nearest one.
    IndexedImage out;
    out.width = image.Width();
    out.height = image.Height();
    out.palette.assign(256, Rgb{});
    std::map<uint32_t, uint32_t> counts;
    auto key = [](Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // With `reserveBlack`, pure black stays out of the count, since it has index 0 to
            // itself and must not pull a mean towards it.
            Rgb c = image.At(x, y);
            if (reserveBlack && c == Rgb{})
                continue;
            ++counts[key(c)];
        }
    // Reserving black moves the other colours up to index 1 and leaves 255 slots for them.
    const int first = reserveBlack ? 1 : 0;
    const int slots = 256 - first;
    struct Entry {
        Rgb c;
        uint32_t n;
    };
    std::vector<Entry> colours;
    // The map is ordered by colour, not by where a colour appears in the picture, so the boxes
    // start from a fixed order.
    for (auto& [k, n] : counts) {
        Rgb c{uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k)};
        // A colour that would read as black is nudged off it, so that it is never left out.
        if (reserveBlack && c == Rgb{})
            c = Rgb{1, 1, 1};
        colours.push_back({c, n});
    }
    std::vector<std::vector<Entry>> boxes;
    if (!colours.empty())
        boxes.push_back(colours);
    // The spread of one channel within a box: reds of 10, 40 and 200 give 190. The caller skips
    // boxes with fewer than two colours.
    auto range = [](const std::vector<Entry>& box, int channel) {
        int lo = 255, hi = 0;
        for (const Entry& e : box) {
            const int v = channel == 0 ? e.c.r : channel == 1 ? e.c.g : e.c.b;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    // Each round splits the box with the widest spread in a single channel, along that channel. On
    // a tie the earlier box and channel stay chosen.
    while (static_cast<int>(boxes.size()) < slots) {
        int best = -1, bestRange = 0, bestChannel = 0;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            if (boxes[i].size() < 2)
                continue;
            for (int ch = 0; ch < 3; ++ch)
                if (int r = range(boxes[i], ch); r > bestRange)
                    best = i, bestRange = r, bestChannel = ch;
        }
        // Boxes of one colour cannot be split, so a picture with 20 colours stops at 20 boxes and
        // keeps its colours exactly.
        if (best < 0)
            break;
        std::vector<Entry> box = std::move(boxes[best]);
        std::sort(box.begin(), box.end(), [bestChannel](const Entry& a, const Entry& b) {
            const int va = bestChannel == 0 ? a.c.r : bestChannel == 1 ? a.c.g : a.c.b;
            const int vb = bestChannel == 0 ? b.c.r : bestChannel == 1 ? b.c.g : b.c.b;
            return va < vb;
        });
        // The cut halves the number of distinct colours, not of pixels: 5 colours become 2 and 3.
        // As the box holds at least two, neither half is empty.
        const size_t half = box.size() / 2;
        boxes[best] = std::vector<Entry>(box.begin(), box.begin() + static_cast<long>(half));
        boxes.push_back(std::vector<Entry>(box.begin() + static_cast<long>(half), box.end()));
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        // The mean is weighted by pixels: a red of 10 on three pixels and of 50 on one gives 80 /
        // 4 = 20.
        double r = 0, g = 0, b = 0, n = 0;
        for (const Entry& e : boxes[i])
            r += e.c.r * double(e.n), g += e.c.g * double(e.n), b += e.c.b * double(e.n), n += e.n;
        Rgb c{uint8_t(std::lround(r / n)), uint8_t(std::lround(g / n)), uint8_t(std::lround(b / n))};
        // Rounding can make a mean black: (1,0,0), (0,1,0) and (0,0,1) in one box average to a
        // third in each channel. Moving it to (1,1,1) keeps black at index 0 alone.
        if (reserveBlack && c == Rgb{})
            c = Rgb{1, 1, 1};
        out.palette[first + i] = c;
    }
    // The palette entries from `used` on are only filler and must not take part in the search
    // below.
    const int used = first + static_cast<int>(boxes.size());
    // Remembers the entry found for each colour, so the palette is searched once per distinct
    // colour and not once per pixel.
    std::map<uint32_t, uint8_t> lookup;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const Rgb c = image.At(x, y);
            uint8_t& dst = out.pixels[static_cast<size_t>(y) * out.width + x];
            if (reserveBlack && c == Rgb{}) {
                dst = 0;
                continue;
            }
            auto it = lookup.find(key(c));
            if (it == lookup.end()) {
                // The start value lies above the largest possible distance, 3 * 255 * 255 =
                // 195075, so the first entry tried is accepted. Among equally near entries the
                // lowest index wins.
                int bestIndex = first, bestDistance = 1 << 30;
                for (int i = first; i < used; ++i) {
                    const Rgb p = out.palette[i];
                    const int d =
                        (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b);
                    if (d < bestDistance)
                        bestDistance = d, bestIndex = i;
                }
                it = lookup.emplace(key(c), uint8_t(bestIndex)).first;
            }
            dst = it->second;
        }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Meshes

int Mesh::Vertex(Vec3 p, Rgb colour) {
    // Positions and colours grow together, so the returned index serves for both. Write relies on
    // this when it lists one colour index per vertex.
    vertices_.push_back(p);
    colours_.push_back(colour);
    return static_cast<int>(vertices_.size()) - 1;
}

// Equal coordinates are not merged; each call adds an entry and returns its index.
int Mesh::Uv(float u, float v) {
    uvs_.push_back({u, v});
    return static_cast<int>(uvs_.size()) - 1;
}

// Materials are numbered in the order of their first use, and Write puts out their polygon lists
// in that order.
int Mesh::MaterialIndex(const std::string& material) {
    for (size_t i = 0; i < materials_.size(); ++i)
        if (materials_[i] == material)
            return static_cast<int>(i);
    materials_.push_back(material);
    return static_cast<int>(materials_.size()) - 1;
}

// A corner pairs a vertex index with a texture coordinate index, as returned by Vertex and Uv. The
// indices are not checked here, so both must already exist.
void Mesh::Polygon(const std::string& material, std::initializer_list<std::pair<int, int>> corners) {
    polys_.push_back(Poly{MaterialIndex(material), std::vector<std::pair<int, int>>(corners)});
}

void Mesh::Quad(const std::string& material, int a, int b, int c, int d, float u0, float v0, float u1,
                float v1) {
    // `u` runs from `a` to `b` and `v` from `b` to `c`, so the corners must be given in order
    // around the quad. A quad adds four coordinates of its own, which count towards Write's limit.
    const int ta = Uv(u0, v0), tb = Uv(u1, v0), tc = Uv(u1, v1), td = Uv(u0, v1);
    Polygon(material, {{a, ta}, {b, tb}, {c, tc}, {d, td}});
}

// Works on the polygon added last, so it has to be called before the next one is added. `outward`
// needs only a rough direction, because just the sign of the product counts.
void Mesh::FaceLast(Vec3 outward) {
    if (polys_.empty())
        return;
    const auto& c = polys_.back().corners;
    // The polygon's normal (Newell's sum): a front face turns clockwise seen from its front, so that the
    // normal of (p1 - p0) x (p2 - p1) points at the viewer.
    Vec3 n{};
    for (size_t i = 0; i < c.size(); ++i) {
        const Vec3 a = vertices_[static_cast<size_t>(c[i].first)];
        const Vec3 b = vertices_[static_cast<size_t>(c[(i + 1) % c.size()].first)];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    // The corners (0,0,0), (1,0,0), (0,1,0) sum to (0,0,1), so an outward of (0,0,-1) gives -1 and
    // turns them round. A product of zero leaves the order as it is.
    if (Dot(n, outward) < 0)
        FlipLast();
}

// Each corner carries its texture index along, so the picture stays on the same vertices when the
// order is turned.
void Mesh::FlipLast() {
    if (!polys_.empty())
        std::reverse(polys_.back().corners.begin(), polys_.back().corners.end());
}

// The copy keeps the same vertices, coordinates and materials and turns every polygon to face the
// other way; this mesh is left unchanged.
Mesh Mesh::Reversed(const std::string& name) const {
    Mesh m = *this;
    m.name_ = name;
    for (Poly& p : m.polys_)
        std::reverse(p.corners.begin(), p.corners.end());
    return m;
}

void Mesh::Write(ChunkWriter& w) const {
    // The counts are written as signed 16-bit numbers, so 32767 is the most that fits. The test
    // comes before the first Begin, so a mesh that is refused leaves nothing in the writer.
    if (vertices_.size() > 0x7FFF || polys_.size() > 0x7FFF || uvs_.size() > 0x7FFF)
        throw std::runtime_error("mesh " + name_ + " is too large");
    w.Begin(0x3000);
    w.String(name_);
    w.I16(static_cast<int16_t>(vertices_.size()));
    w.I16(static_cast<int16_t>(polys_.size()));
    w.I16(static_cast<int16_t>(uvs_.size()));

    // The bounds start inside out, so that the first vertex sets both of them.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Vec3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // The sphere is centred on the box, not on the mean of the vertices, so a crowd of vertices on
    // one side does not shift it.
    const Vec3 centre = (lo + hi) * 0.5f;
    float radius = 0;
    for (const Vec3& v : vertices_)
        radius = std::max(radius, Length(v - centre));
    w.Begin(0x2008);
    for (float f : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        w.Float(f);
    w.End();
    // The sphere is written a unit wider than measured: vertices at x = 0 and x = 10 alone give
    // centre 5 and radius 5, written as 6.
    w.Begin(0x2009);
    for (float f : {centre.x, centre.y, centre.z, radius + 1.0f})
        w.Float(f);
    w.End();
    w.Begin(0x3001);
    for (const Vec3& v : vertices_) {
        w.Float(v.x);
        w.Float(v.y);
        w.Float(v.z);
    }
    w.End();
    w.Begin(0x3005);
    // Polygons may differ in their number of corners, so each begins with its count, followed by
    // pairs of vertex and texture index.
    for (const Poly& p : polys_) {
        w.U16(static_cast<uint16_t>(p.corners.size()));
        for (auto [v, t] : p.corners) {
            w.U16(static_cast<uint16_t>(v));
            w.U16(static_cast<uint16_t>(t));
        }
    }
    w.End();
    w.Begin(0x3006);
    for (auto [u, v] : uvs_) {
        w.Float(u);
        w.Float(v);
    }
    w.End();
    // Polygons were stored in the order they were added, so each material gathers its own by
    // index. A polygon has one material and thus stands in exactly one list.
    for (size_t m = 0; m < materials_.size(); ++m) {
        std::vector<uint16_t> list;
        for (size_t i = 0; i < polys_.size(); ++i)
            if (polys_[i].material == static_cast<int>(m))
                list.push_back(static_cast<uint16_t>(i));
        w.Begin(0x3008);
        w.String(materials_[m]);
        w.U16(static_cast<uint16_t>(list.size()));
        for (uint16_t i : list)
            w.U16(i);
        w.End();
    }
    // Vertex colours: a table of the distinct colours and an index per vertex.
    std::vector<uint32_t> table;
    std::vector<uint16_t> indices;
    // Red, red, blue give a table of two colours and the indices 0, 0, 1. The top byte is set in
    // every entry, so red is 0xFFFF0000.
    for (const Rgb& c : colours_) {
        const uint32_t word = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        auto it = std::find(table.begin(), table.end(), word);
        if (it == table.end()) {
            table.push_back(word);
            // Adding to the table may move it in memory, so the iterator has to be taken afresh
            // before the index is worked out.
            it = table.end() - 1;
        }
        indices.push_back(static_cast<uint16_t>(it - table.begin()));
    }
    w.Begin(0x300D);
    w.U16(static_cast<uint16_t>(table.size()));
    for (uint32_t c : table)
        w.U32(c);
    for (uint16_t i : indices)
        w.U16(i);
    w.End();
    // Closes the mesh's own chunk, which has been open around all the others since the start.
    w.End();
}

// ---------------------------------------------------------------------------------------------------------
// Writers

void WriteTexture(ChunkWriter& w, const std::string& name, const IndexedImage& image, int bits) {
    w.Begin(0x3010);
    w.String(name);
    w.U32(0);
    w.I16(static_cast<int16_t>(image.width));
    w.I16(static_cast<int16_t>(image.height));
    // `bits` is only recorded: whatever its value, the pixels below go out as one palette index
    // per byte.
    w.I16(static_cast<int16_t>(bits));
    w.Begin(0x3011);
    // The palette chunk has 256 entries whatever the image holds; a shorter palette is filled up
    // with the default colour.
    for (int i = 0; i < 256; ++i) {
        const Rgb c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Rgb{};
        w.U8(c.r);
        w.U8(c.g);
        w.U8(c.b);
    }
    w.End();
    w.Begin(0x3012);
    // The rows follow one another from the top without padding, unlike those of BmpFile.
    w.Raw(image.pixels.data(), image.pixels.size());
    w.End();
    w.End();
}

void WriteMaterial(ChunkWriter& w, const MaterialDef& m) {
    w.Begin(0x3020);
    w.String(m.name);
    w.U32(m.flags);
    w.Begin(0x3021);
    w.U8(m.colour.r);
    w.U8(m.colour.g);
    w.U8(m.colour.b);
    w.End();
    // A material without a texture gets no texture chunk at all, rather than one with an empty
    // name.
    if (!m.texture.empty()) {
        w.Begin(0x3022);
        w.String(m.texture);
        w.End();
    }
    // A keyed material gets this chunk even when `see` is 0, so the value alone does not decide
    // whether it is there.
    if (m.keyed || m.see > 0) {
        w.Begin(0x3023);
        w.Float(m.see);
        w.End();
    }
    w.End();
}

void WriteAnimation(ChunkWriter& w, const std::string& name, const std::string& meshName,
                    const std::vector<std::vector<Vec3>>& frames) {
    // The first frame sets the vertex count that the others must match; with no frames the count
    // is 0.
    const size_t count = frames.empty() ? 0 : frames[0].size();
    // An odd count is rounded up to an even one: 5 vertices take 6 words a frame.
    const size_t words = count + (count & 1);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& f : frames)
        for (const Vec3& v : f) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
    // One sphere is worked out over all the frames together, from the positions before they are
    // rounded for packing.
    const Vec3 centre = (lo + hi) * 0.5f;
    float radius = 0;
    for (const auto& f : frames)
        for (const Vec3& v : f)
            radius = std::max(radius, Length(v - centre));

    w.Begin(0x400D);
    w.String(name);
    w.String(meshName);
    w.U32(static_cast<uint32_t>(words));
    w.U32(static_cast<uint32_t>(frames.size()));
    w.Begin(0x400E);
    for (float f : {centre.x, centre.y, centre.z, radius + 2.0f})
        w.Float(f);
    w.End();
    w.Begin(0x400F);
    w.U32(0); // plain packing
    w.Float(0);
    w.Float(0);
    w.Float(0);
    // A coordinate is a signed whole part and a fraction that is always added: x in quarters, y and z in
    // eighths.
    auto pack = [](float value, int steps, int* whole, int* fraction) {
        // 127.875 is 127 and seven eighths, the largest value that the y and z packing can hold.
        const float v = std::clamp(value, -128.0f, 127.875f);
        // Rounds to the nearest step. With eighths, -1.3 becomes -10 steps, stored as whole -2 and
        // fraction 6, since -2 + 6/8 = -1.25.
        const int fixed = static_cast<int>(std::floor(v * steps + 0.5f));
        *whole = static_cast<int>(std::floor(static_cast<float>(fixed) / steps));
        *fraction = fixed - *whole * steps;
        // In quarters the largest value rounds up to 128, which a signed byte cannot hold, so it
        // becomes 127 and three quarters.
        if (*whole > 127)
            *whole = 127, *fraction = steps - 1;
    };
    for (const auto& frame : frames) {
        if (frame.size() != count)
            throw std::runtime_error("animation " + name + " changes its vertex count");
        for (size_t i = 0; i < words; ++i) {
            // The word that evens out an odd count repeats the frame's last vertex.
            const Vec3 v = i < count ? frame[i] : frame.back();
            int wx, fx, wy, fy, wz, fz;
            pack(v.x, 4, &wx, &fx);
            pack(v.y, 8, &wy, &fy);
            pack(v.z, 8, &wz, &fz);
            // The three whole parts fill the low bytes, and the top byte holds the fractions: two
            // bits for x, then three each for y and z. Fractions 1, 2 and 3 give 1 + 8 + 96 = 105.
            // The casts to a byte keep a negative part's sign bits out of its neighbours.
            const uint32_t word = uint32_t(uint8_t(int8_t(wx))) | uint32_t(uint8_t(int8_t(wy))) << 8 |
                                  uint32_t(uint8_t(int8_t(wz))) << 16 |
                                  uint32_t(fx | fy << 2 | fz << 5) << 24;
            w.U32(word);
        }
    }
    w.End();
    w.End();
}

Bytes BmpFile(const IndexedImage& image) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 takes 8.
    const uint32_t stride = (static_cast<uint32_t>(image.width) + 3) & ~3u;
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette, at
    // 1078.
    const uint32_t dataOffset = 14 + 40 + 256 * 4;
    const uint32_t size = dataOffset + stride * static_cast<uint32_t>(image.height);
    Bytes b;
    put_u16(b, 0x4D42);
    put_u32(b, size);
    put_u32(b, 0);
    put_u32(b, dataOffset);
    put_u32(b, 40);
    put_u32(b, static_cast<uint32_t>(image.width));
    // A positive height tells readers that the rows run from the bottom up, which the pixel loop
    // has to follow.
    put_u32(b, static_cast<uint32_t>(image.height));
    put_u16(b, 1);
    put_u16(b, 8);
    put_u32(b, 0);
    put_u32(b, stride * static_cast<uint32_t>(image.height));
    put_u32(b, 2835);
    put_u32(b, 2835);
    put_u32(b, 256);
    put_u32(b, 0);
    for (int i = 0; i < 256; ++i) {
        const Rgb c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Rgb{};
        // Palette entries of a bitmap are stored blue first, with a fourth byte left at zero.
        put_u8(b, c.b);
        put_u8(b, c.g);
        put_u8(b, c.r);
        put_u8(b, 0);
    }
    // The bottom row goes first, each row followed by zeros up to the stride.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            put_u8(b, image.pixels[static_cast<size_t>(y) * image.width + x]);
        for (uint32_t p = static_cast<uint32_t>(image.width); p < stride; ++p)
            put_u8(b, 0);
    }
    return b;
}

// Folders are spelt in small letters like every other folder of the CD, so that a name looked up in any case
// finds one folder, not two that differ only in case; the file keeps its name.
std::filesystem::path ArtPath(const Output& out, const std::string& windowsPath) {
    std::filesystem::path p = out.cd;
    std::string part;
    for (char c : windowsPath) {
        // A folder is added only when its backslash is reached, so the lowered file name left in
        // `part` is not used. "Art\Rink\Ice.BMP" becomes art/rink/Ice.BMP below `out.cd`.
        if (c == '\\') {
            // Leading or doubled backslashes give empty parts, which are skipped.
            if (!part.empty())
                p /= part;
            part.clear();
        } else {
            part += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // The last part is the file: its own spelling, not the lowered one.
    const size_t slash = windowsPath.find_last_of('\\');
    const std::string file = slash == std::string::npos ? windowsPath : windowsPath.substr(slash + 1);
    // A path that ends in a backslash names no file, and the folder itself is returned.
    if (!file.empty())
        p /= file;
    return p;
}

} // namespace datagen::art3d

namespace datagen {

// An exception from one generator ends the run, and those after it are not started.
void generate_art3d(const Output& out) {
    art3d::GenerateRink(out);
    art3d::GenerateCharacters(out);
    art3d::GenerateOverlays(out);
}

} // namespace datagen
