/*
 * Paints into a float RGBA image, then reduces finished images to palette indices or writes them
 * to disk. Shapes build a point list and hand it to polygon, which samples coverage and passes
 * each touched pixel to blend; text, fill and draw reach blend as well, so clipping and
 * source-over compositing live in one place. Colours come from Paint closures called with canvas
 * coordinates. For the palette, add must see the pictures before build, and build must run before
 * indices, which relies on the palette and match cache that build sets up.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "ft_text.h"

namespace datagen {

// Alpha is interpolated like the colours, without premultiplying. t is not clamped here, so the
// gradient closures clamp it before calling.
Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba shade(const Rgba& c, float f) {
    // Only the upper end is capped: 0.8 scaled by 1.5 gives 1.2 and is held at 1. Alpha passes
    // through untouched.
    return Rgba{std::min(1.f, c.r * f), std::min(1.f, c.g * f), std::min(1.f, c.b * f), c.a};
}

Paint solid(Rgba c) {
    // The colour is captured by value, so the closure may outlive the caller's variable. The
    // gradients below capture by value for the same reason.
    return [c](float, float) { return c; };
}

Paint vertical(float y0, Rgba top, float y1, Rgba bottom) {
    // Clamping holds the end colours outside the span. With y0 = 10 and y1 = 30, y = 15 gives t =
    // 0.25 and y = 40 stays at the bottom colour. y0 and y1 must differ.
    return [=](float, float y) { return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.f, 1.f)); };
}

Paint linear(Vec2 from, Rgba a, Vec2 to, Rgba b) {
    const float dx = to.x - from.x, dy = to.y - from.y, len2 = dx * dx + dy * dy;
    return [=](float x, float y) {
        // Projects the point onto the from-to axis as a fraction of its length, so points on one
        // perpendicular share a colour. From (0, 0) to (10, 0), the point (5, 7) gives 50 / 100 =
        // 0.5. The two ends must be distinct.
        const float t = ((x - from.x) * dx + (y - from.y) * dy) / len2;
        return mix(a, b, std::clamp(t, 0.f, 1.f));
    };
}

Paint radial(Vec2 centre, float radius, Rgba inner, Rgba outer) {
    return [=](float x, float y) {
        const float d = std::hypot(x - centre.x, y - centre.y) / radius;
        return mix(inner, outer, std::clamp(d, 0.f, 1.f));
    };
}

Image::Image(int width, int height, Rgba fill) : w_(width), h_(height), px_(size_t(width) * height, fill) {}

void Image::blend(int x, int y, const Rgba& c, float coverage) {
    // Shapes and text may run past the edges because pixels outside are dropped here, before at(),
    // which does no bounds check.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0)
        return;
    Rgba& d = at(x, y);
    const float a = std::clamp(c.a * coverage, 0.f, 1.f);
    // Colours are stored unpremultiplied, so the weighted sum is divided by the resulting alpha.
    // White at alpha 0.5 over opaque black gives outA = 1 and 0.5 grey; over a clear pixel it
    // gives outA = 0.5 and stays pure white, with no dark fringe.
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) {
        d = Rgba{0, 0, 0, 0};
        return;
    }
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Image::fill(const Paint& paint) {
    // Paints are sampled at pixel centres. This composites rather than overwrites, so a
    // translucent paint lets the old pixels show through.
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            blend(x, y, paint(x + 0.5f, y + 0.5f), 1.f);
}

// Scanline fill under the even-odd rule: for each of four sample rows in a pixel row, find where
// the edges cross, sort the crossings and fill between pairs. The point list closes itself, and
// winding direction does not matter.
void Image::polygon(const std::vector<Vec2>& points, const Paint& paint) {
    if (points.size() < 3)
        return;
    float minY = points[0].y, maxY = points[0].y, minX = points[0].x, maxX = points[0].x;
    for (const Vec2& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The bounds are cut to the image so the loops and the coverage row stay small. A shape wholly
    // above or below leaves y0 > y1 and the row loop does not run; one wholly to a side returns
    // before the row is sized.
    const int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(h_ - 1, int(std::ceil(maxY)));
    const int x0 = std::max(0, int(std::floor(minX))), x1 = std::min(w_ - 1, int(std::ceil(maxX)));
    if (x0 > x1)
        return;
    std::vector<float> cover(size_t(x1 - x0 + 1));
    std::vector<float> xs;
    for (int y = y0; y <= y1; ++y) {
        std::fill(cover.begin(), cover.end(), 0.f);
        for (int k = 0; k < 4; ++k) {
            const float sy = y + (k + 0.5f) / 4;
            xs.clear();
            for (size_t i = 0; i < points.size(); ++i) {
                const Vec2& a = points[i];
                const Vec2& b = points[(i + 1) % points.size()];
                // The half-open test counts a vertex lying exactly on the sample row once, which
                // keeps the number of crossings even. It also skips horizontal edges, so the
                // division never sees equal y values.
                if ((a.y <= sy) != (b.y <= sy))
                    xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int px = std::max(x0, int(std::floor(xs[i])));
                     px <= std::min(x1, int(std::floor(xs[i + 1]))); ++px)
                    for (int j = 0; j < 4; ++j) {
                        const float sx = px + (j + 0.5f) / 4;
                        // Half-open again, so two shapes sharing an edge do not both claim a
                        // sample on it. Each hit adds 1/16, which is exact in float: eight hits
                        // give 0.5 and sixteen give exactly 1.
                        if (sx >= xs[i] && sx < xs[i + 1])
                            cover[size_t(px - x0)] += 1.f / 16;
                    }
        }
        for (int x = x0; x <= x1; ++x)
            if (const float c = cover[size_t(x - x0)]; c > 0)
                blend(x, y, paint(x + 0.5f, y + 0.5f), c);
    }
}

void Image::rect(float x0, float y0, float x1, float y1, const Paint& paint) {
    polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, paint);
}

void Image::rounded_rect(float x0, float y0, float x1, float y1, float r, const Paint& paint) {
    std::vector<Vec2> p;
    // Corner centres run top right, top left, bottom left, bottom right, matching the quarter
    // turns of the angle below. Nine points per corner make 36, and the straight sides are simply
    // the edges between one arc's end and the next one's start.
    const float cx[4] = {x1 - r, x0 + r, x0 + r, x1 - r}, cy[4] = {y0 + r, y0 + r, y1 - r, y1 - r};
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= 8; ++i) {
            const float a = float(M_PI) / 2 * (corner + i / 8.f);
            p.push_back({cx[corner] + r * std::cos(a), cy[corner] - r * std::sin(a)});
        }
    polygon(p, paint);
}

void Image::ellipse(float cx, float cy, float rx, float ry, const Paint& paint) {
    std::vector<Vec2> p;
    // The segment count grows with size so large ellipses stay smooth: radii of 20 and 20 give 60
    // segments, and small ones keep at least 24.
    const int n = std::max(24, int((rx + ry) * 1.5f));
    for (int i = 0; i < n; ++i) {
        const float a = 2 * float(M_PI) * i / n;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    polygon(p, paint);
}

void Image::ring(float cx, float cy, float rx, float ry, float width, const Paint& paint) {
    // The ring as one polygon: outer circle, then the inner one backwards, joined at angle 0.
    std::vector<Vec2> p;
    const int n = std::max(32, int((rx + ry) * 1.5f));
    // Both loops include i = n, repeating the starting angle so each circle closes before the
    // join. The even-odd fill then leaves the hole empty, since a row through the middle crosses
    // outer, inner, inner, outer. width straddles the given radii, half on each side.
    for (int i = 0; i <= n; ++i) {
        const float a = 2 * float(M_PI) * i / n;
        p.push_back({cx + (rx + width / 2) * std::cos(a), cy + (ry + width / 2) * std::sin(a)});
    }
    for (int i = n; i >= 0; --i) {
        const float a = 2 * float(M_PI) * i / n;
        p.push_back({cx + (rx - width / 2) * std::cos(a), cy + (ry - width / 2) * std::sin(a)});
    }
    polygon(p, paint);
}

void Image::line(float x0, float y0, float x1, float y1, float width, const Paint& paint) {
    const float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    if (len <= 0)
        return;
    // Half the width along the unit normal. From (0, 0) to (10, 0) with width 2, the corners lie
    // at y = 1 and y = -1; the ends are cut square at the end points.
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, paint);
}

void Image::noise(float amount, uint32_t seed) {
    uint32_t s = seed * 2654435761u + 1;
    for (Rgba& p : px_) {
        // The generator relies on 32-bit wraparound and steps once per pixel in row order, so the
        // same seed and image size repeat the same grain. Sixteen middle bits are mapped to -1..1,
        // and one value moves all three channels, changing brightness rather than adding coloured
        // specks. Alpha is left alone.
        s = s * 1664525u + 1013904223u;
        const float n = ((s >> 8) & 0xFFFF) / 65535.f * 2 - 1;
        p.r = std::clamp(p.r + n * amount, 0.f, 1.f);
        p.g = std::clamp(p.g + n * amount, 0.f, 1.f);
        p.b = std::clamp(p.b + n * amount, 0.f, 1.f);
    }
}

void Image::draw(const Image& other, int x, int y) {
    for (int j = 0; j < other.h_; ++j)
        for (int i = 0; i < other.w_; ++i) {
            const Rgba& c = other.at(i, j);
            if (c.a > 0)
                blend(x + i, y + j, c, 1.f);
        }
}

Image Image::blurred(int radius) const {
    Image out = *this;
    if (radius <= 0)
        return out;
    // Three box passes each way over premultiplied colour.
    std::vector<Rgba> a(px_.size()), b(px_.size());
    for (size_t i = 0; i < px_.size(); ++i)
        a[i] = Rgba{px_[i].r * px_[i].a, px_[i].g * px_[i].a, px_[i].b * px_[i].a, px_[i].a};
    auto pass = [&](std::vector<Rgba>& from, std::vector<Rgba>& to, bool horizontal) {
        const int n = horizontal ? w_ : h_, m = horizontal ? h_ : w_;
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < n; ++i) {
                Rgba sum{0, 0, 0, 0};
                int count = 0;
                // The window is cut at the borders and divided by what it really held, so edges do
                // not darken. With radius 2, pixel 0 averages three pixels instead of five.
                for (int k = std::max(0, i - radius); k <= std::min(n - 1, i + radius); ++k) {
                    const Rgba& c = horizontal ? from[size_t(j) * w_ + k] : from[size_t(k) * w_ + j];
                    sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
                    ++count;
                }
                Rgba& d = horizontal ? to[size_t(j) * w_ + i] : to[size_t(i) * w_ + j];
                d = Rgba{sum.r / count, sum.g / count, sum.b / count, sum.a / count};
            }
    };
    for (int k = 0; k < 3; ++k) {
        // Each round goes a to b across and back to a down, so the result always ends in a.
        // Repeating the box three times approximates a Gaussian.
        pass(a, b, true);
        pass(b, a, false);
    }
    for (size_t i = 0; i < a.size(); ++i)
        out.px_[i] =
            a[i].a > 0 ? Rgba{a[i].r / a[i].a, a[i].g / a[i].a, a[i].b / a[i].a, a[i].a} : Rgba{0, 0, 0, 0};
    return out;
}

int Image::text_width(FtFace& face, int pixels, double slant, const std::string& text) {
    face.SetSize(pixels, slant);
    int width = 0;
    // Reading bytes as unsigned keeps codes above 127 from turning negative before the lookup. The
    // sum covers advances only, without outline, shadow or overhang, and the face is left at this
    // size.
    for (unsigned char c : text)
        width += face.Render(cp1252_to_unicode(c)).advance;
    return width;
}

// Collects the whole string into one coverage mask first, then composites shadow, outline and fill
// from it in that order, so a glyph's outline never covers its neighbour's fill.
int Image::text(FtFace& face, int pixels, double slant, float x, float y, const std::string& text,
                const Paint& fill, float outline, Rgba outlineColour, float shadow) {
    face.SetSize(pixels, slant);
    // Room on every side for outline and shadow: 1.5 and 2 give ceil(3.5) + 2 = 6. The width below
    // also gets one extra glyph size for a last letter that reaches past its advance.
    const int pad = int(std::ceil(outline + shadow)) + 2;
    const int width = text_width(face, pixels, slant, text) + pixels + 2 * pad;
    const int ascent = face.Ascender(), descent = face.Descender();
    const int height = ascent + descent + 2 * pad;
    std::vector<float> cover(size_t(width) * height, 0.f);
    int pen = pad;
    for (unsigned char c : text) {
        const GlyphImage g = face.Render(cp1252_to_unicode(c));
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i) {
                const int cx = pen + g.left + i, cy = pad + ascent - g.top + j;
                if (cx >= 0 && cx < width && cy >= 0 && cy < height)
                    cover[size_t(cy) * width + cx] =
                        std::max(cover[size_t(cy) * width + cx], g.coverage[size_t(j) * g.width + i] / 255.f);
            }
        pen += g.advance;
    }
    // Mask cell (pad, pad + ascent) is the baseline start and lands on the floor of (x, y), so
    // text sits on whole pixels.
    const int ox = int(std::floor(x)) - pad, oy = int(std::floor(y)) - pad - ascent;
    // The outline: the largest coverage within the outline's reach, softened at its rim.
    std::vector<float> edge(cover.size(), 0.f);
    if (outline > 0) {
        const int r = int(std::ceil(outline));
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                float m = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        const int si = i + dx, sj = j + dy;
                        if (si < 0 || sj < 0 || si >= width || sj >= height)
                            continue;
                        const float d = std::hypot(float(dx), float(dy));
                        // With outline 1.5, a neighbour at distance 1 counts fully, a diagonal one
                        // at 1.41 counts about 0.59 and one at distance 2 not at all. The work
                        // grows with the square of the outline width.
                        const float falloff = std::clamp(outline + 0.5f - d, 0.f, 1.f);
                        m = std::max(m, cover[size_t(sj) * width + si] * falloff);
                    }
                edge[size_t(j) * width + i] = m;
            }
    }
    // The shadow is cast by the outlined shape when there is an outline, otherwise by the bare
    // glyphs.
    const std::vector<float>& body = outline > 0 ? edge : cover;
    if (shadow > 0) {
        const int s = int(std::round(shadow));
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                blend(ox + i + s, oy + j + s, Rgba{0, 0, 0, 0.55f}, body[size_t(j) * width + i]);
    }
    if (outline > 0)
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                blend(ox + i, oy + j, outlineColour, edge[size_t(j) * width + i]);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (const float c = cover[size_t(j) * width + i]; c > 0)
                blend(ox + i, oy + j, fill(float(ox + i), float(oy + j)), c);
    // The padding is taken off again, which leaves the sum of the advances, the same value
    // text_width gives.
    return pen - pad;
}

// --- palette ---------------------------------------------------------------------------------------------

namespace {
uint8_t to6(float v) {
    // Rounds to the nearest of 64 levels, so 0.5 becomes 31.5 and then 32. The clamp catches
    // colours outside 0-1.
    return static_cast<uint8_t>(std::clamp(int(std::lround(v * 63)), 0, 63));
}
} // namespace

void Quantiser::add(const Image& image, float weight) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgba& c = image.at(x, y);
            if (c.a >= 0.5f)
                samples_.push_back(Sample{to6(c.r), to6(c.g), to6(c.b), weight});
        }
}

void Quantiser::build() {
    // Merge equal colours first.
    std::vector<float> weights(1 << 18, 0.f);
    for (const Sample& s : samples_)
        weights[(size_t(s.r) << 12) | (size_t(s.g) << 6) | s.b] += s.weight;
    std::vector<Sample> colours;
    for (size_t i = 0; i < weights.size(); ++i)
        if (weights[i] > 0)
            colours.push_back(Sample{uint8_t(i >> 12), uint8_t((i >> 6) & 63), uint8_t(i & 63), weights[i]});
    // The samples are used up here, so a later build sees only pictures added after this one.
    samples_.clear();
    // A half-open range of colours. The boxes always split the whole list between them without
    // overlap, which is why sorting inside one box leaves the others valid.
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes;
    if (!colours.empty())
        boxes.push_back(Box{0, colours.size()});
    auto range = [&](const Box& b, int channel) {
        uint8_t lo = 63, hi = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            const uint8_t v = channel == 0 ? colours[i].r : channel == 1 ? colours[i].g : colours[i].b;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    while (boxes.size() < 255) {
        // Split the box with the widest channel (weighted by its pixels' share) at its weighted median.
        int best = -1, bestChannel = 0;
        float bestScore = 0;
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (boxes[k].end - boxes[k].begin < 2)
                continue;
            float weight = 0;
            for (size_t i = boxes[k].begin; i < boxes[k].end; ++i)
                weight += colours[i].weight;
            for (int ch = 0; ch < 3; ++ch) {
                // The square root tempers the pixel count: range 10 with weight 400 scores 200 and
                // beats range 30 with weight 25, which scores 150.
                const float score = float(range(boxes[k], ch)) * std::sqrt(weight);
                if (score > bestScore) {
                    bestScore = score;
                    best = int(k);
                    bestChannel = ch;
                }
            }
        }
        // Nothing can be split once every box holds a single colour, so a set with few colours
        // ends with a short palette. Three colours give three boxes and four entries.
        if (best < 0)
            break;
        Box b = boxes[size_t(best)];
        auto key = [&](const Sample& s) { return bestChannel == 0 ? s.r : bestChannel == 1 ? s.g : s.b; };
        std::sort(colours.begin() + long(b.begin), colours.begin() + long(b.end),
                  [&](const Sample& x, const Sample& y) { return key(x) < key(y); });
        float total = 0, half = 0;
        for (size_t i = b.begin; i < b.end; ++i)
            total += colours[i].weight;
        size_t cut = b.begin + 1;
        // Stopping before the last colour keeps both halves non-empty. Weights 5, 1, 1, 1 total 8,
        // so the cut falls right after the first colour.
        for (size_t i = b.begin; i < b.end - 1; ++i) {
            half += colours[i].weight;
            cut = i + 1;
            if (half >= total / 2)
                break;
        }
        boxes[size_t(best)] = Box{b.begin, cut};
        boxes.push_back(Box{cut, b.end});
    }
    palette_.assign(1, {0, 0, 0});
    for (const Box& b : boxes) {
        float r = 0, g = 0, bl = 0, w = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            r += colours[i].r * colours[i].weight;
            g += colours[i].g * colours[i].weight;
            bl += colours[i].b * colours[i].weight;
            w += colours[i].weight;
        }
        palette_.push_back(
            {uint8_t(std::lround(r / w)), uint8_t(std::lround(g / w)), uint8_t(std::lround(bl / w))});
    }
    // Resetting to -1 drops matches made against an earlier palette. The signed 16-bit type holds
    // both that marker and indices up to 255.
    cache_.assign(1 << 18, -1);
}

Bytes Quantiser::palette6() const {
    // The output is always 768 bytes; entries beyond the palette stay black.
    Bytes out(768, 0);
    for (size_t i = 0; i < palette_.size() && i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = palette_[i][size_t(c)];
    return out;
}

std::vector<uint8_t> Quantiser::indices(const Image& image, bool keyed) const {
    std::vector<uint8_t> out(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgba& c = image.at(x, y);
            uint8_t& o = out[size_t(y) * image.width() + x];
            if (keyed && c.a < 0.5f) {
                o = 0;
                continue;
            }
            const uint8_t r = to6(c.r), g = to6(c.g), b = to6(c.b);
            const size_t key = (size_t(r) << 12) | (size_t(g) << 6) | b;
            // The nearest entry is searched once per distinct colour and then remembered. This
            // writes to the cache from a const method without locking, so calls on one Quantiser
            // must not overlap.
            if (cache_[key] < 0) {
                int best = 1, bestD = 1 << 30;
                // Starting at 1 keeps opaque black off entry 0, which keyed pictures read as
                // transparent. Ties keep the lower index.
                for (size_t i = 1; i < palette_.size(); ++i) {
                    const int dr = palette_[i][0] - r, dg = palette_[i][1] - g, db = palette_[i][2] - b;
                    // Squared distance with green weighted most and blue least: an error of 2
                    // costs 16 in green, 12 in red and 8 in blue.
                    const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    if (d < bestD) {
                        bestD = d;
                        best = int(i);
                    }
                }
                cache_[key] = int16_t(best);
            }
            o = uint8_t(cache_[key]);
        }
    return out;
}

Bytes bitmap_object(int width, int height, const std::vector<uint8_t>& pixels, int x, int y) {
    if (size_t(width) * height != pixels.size())
        throw std::runtime_error("bitmap size does not match its pixels");
    Bytes b;
    put_u16(b, static_cast<uint16_t>(x));
    put_u16(b, static_cast<uint16_t>(y));
    put_u16(b, static_cast<uint16_t>(width));
    put_u16(b, static_cast<uint16_t>(height));
    // The stride equals the width because rows are stored without padding. A 10 x 4 bitmap takes
    // 16 header bytes, 16 for the row table and 40 pixels, 72 in all.
    put_u16(b, static_cast<uint16_t>(width));
    put_u16(b, 0);
    put_u32(b, 0);
    b.insert(b.end(), size_t(height) * 4, 0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

void write_bmp(const std::string& path, const Image& image) {
    const int w = image.width(), h = image.height();
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const int rowBytes = (w * 3 + 3) & ~3;
    Bytes b;
    put_u8(b, 'B');
    put_u8(b, 'M');
    put_u32(b, uint32_t(54 + rowBytes * h));
    put_u32(b, 0);
    put_u32(b, 54);
    put_u32(b, 40);
    put_u32(b, uint32_t(w));
    // A negative height marks the rows as stored top to bottom, matching the loop below.
    put_u32(b, uint32_t(-h));
    put_u16(b, 1);
    put_u16(b, 24);
    // Six zero words complete the 40-byte info header, including compression 0 for plain pixels.
    for (int i = 0; i < 6; ++i)
        put_u32(b, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba& c = image.at(x, y);
            // Transparent pixels show magenta.
            const Rgba shown = c.a < 0.5f ? Rgba{1, 0, 1, 1} : c;
            // BMP stores blue first. Going through six bits previews the palette's depth, so full
            // white comes out as 252.
            put_u8(b, to6(shown.b) * 4);
            put_u8(b, to6(shown.g) * 4);
            put_u8(b, to6(shown.r) * 4);
        }
        for (int k = w * 3; k < rowBytes; ++k)
            put_u8(b, 0);
    }
    write_file(path, b);
}

} // namespace datagen
