#include "d3d_gl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "shim/cpu_wide.h"

namespace shim::d3d {

using gl::api;

namespace {

// Screen positions reach the card as they are; the vertex shader maps them onto the target so that a
// pixel's centre on the card lies where the reference rasterizer samples it (its integer position). Depth
// and colour are interpolated across the screen as the reference does; texture coordinates too, divided in
// the fragment shader by the interpolated 1/w when perspective correction is on. Flat shading takes the
// first vertex's colour, which the card calls the last (primitives are sent rotated).
// Each combination of the features below is a program of its own, compiled at its first use: a software
// GL runs a shader without branches much faster. A fragment's alpha matters only to blending (the targets
// have none of their own), and a software GL skips the work for what a program never writes.
constexpr unsigned kGouraud = 1, kTextured = 2, kTextureAlpha = 4, kKeyed = 8, kModulate = 16,
                   kPerspective = 32, kBlended = 64;
constexpr unsigned kFeatureCombinations = 128;

constexpr const char* kVertexShader = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texcoord;
layout(location = 3) in float layer;
uniform vec2 size;
#if GOURAUD
out vec4 shade;
#else
flat out vec4 shade;
#endif
#if TEXTURED
uniform lowp sampler2DArray texels;
flat out float texelLayer;
#if PERSPECTIVE
out vec3 uvq;
#else
out vec2 uv;
#endif
#endif
void main() {
    vec2 ndc = (position.xy + 0.5) / size * 2.0 - 1.0;
    gl_Position = vec4(ndc, clamp(position.z, 0.0, 1.0) * 2.0 - 1.0, 1.0);
    shade = colour.zyxw;
#if TEXTURED
    // A pixel whose coordinate falls exactly on a texel's edge takes the texel after it, as the reference
    // does; interpolation on the card lands a hair either side. The nudge is a constant in texture space,
    // so it may ride on the coordinates before they are divided.
    vec2 nudged = texcoord + vec2(1.0 / 1024.0) / vec2(textureSize(texels, 0).xy);
    texelLayer = layer;
#if PERSPECTIVE
    uvq = vec3(nudged * position.w, position.w);
#else
    uv = nudged;
#endif
#endif
    gl_PointSize = 1.0;
}
)";

constexpr const char* kFragmentShader = R"(
precision highp float;
#if GOURAUD
in vec4 shade;
#else
flat in vec4 shade;
#endif
#if TEXTURED
#if PERSPECTIVE
in vec3 uvq;
#else
in vec2 uv;
#endif
flat in float texelLayer;
uniform lowp sampler2DArray texels;
uniform lowp sampler2DArray keyMask;
#endif
out vec4 result;
void main() {
    vec4 c = shade;
#if TEXTURED
#if PERSPECTIVE
    vec2 uv = uvq.z != 0.0 ? uvq.xy / uvq.z : vec2(0.0);
#endif
#if KEYED
    if (texture(keyMask, vec3(uv, texelLayer)).r > 0.5)
        discard;
#endif
    vec4 t = texture(texels, vec3(uv, texelLayer));
#if MODULATE && TEXTURE_ALPHA
    c = t * c;
#elif MODULATE
    c = vec4(t.rgb * c.rgb, c.a);
#elif TEXTURE_ALPHA
    c = t;
#else
    c = vec4(t.rgb, c.a);
#endif
#endif
#if BLENDED
    result = c;
#else
    result = vec4(c.rgb, 1.0);
#endif
}
)";

struct Program {
    GLuint id = 0;
    GLint size = -1;
};

GLuint GlCompile(GLenum kind, const std::string& source) {
    const GLuint shader = api.glCreateShader(kind);
    const char* text = source.c_str();
    api.glShaderSource(shader, 1, &text, nullptr);
    api.glCompileShader(shader);
    GLint ok = 0;
    api.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        api.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shim: the Direct3D shader does not compile: %s\n", log);
    }
    return shader;
}

Program MakeProgram(unsigned features) {
    auto flag = [&](const char* name, unsigned bit) {
        return std::string("#define ") + name + ((features & bit) ? " 1\n" : " 0\n");
    };
    const std::string head = std::string("#version 300 es\n") + flag("GOURAUD", kGouraud) +
                             flag("TEXTURED", kTextured) + flag("TEXTURE_ALPHA", kTextureAlpha) +
                             flag("KEYED", kKeyed) + flag("MODULATE", kModulate) +
                             flag("PERSPECTIVE", kPerspective) + flag("BLENDED", kBlended);
    Program q;
    q.id = api.glCreateProgram();
    const GLuint vs = GlCompile(GL_VERTEX_SHADER, head + kVertexShader);
    const GLuint fs = GlCompile(GL_FRAGMENT_SHADER, head + kFragmentShader);
    api.glAttachShader(q.id, vs);
    api.glAttachShader(q.id, fs);
    api.glLinkProgram(q.id);
    api.glDeleteShader(vs);
    api.glDeleteShader(fs);
    GLint ok = 0;
    api.glGetProgramiv(q.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        api.glGetProgramInfoLog(q.id, sizeof log, nullptr, log);
        std::fprintf(stderr, "shim: the Direct3D shaders do not link: %s\n", log);
    }
    q.size = api.glGetUniformLocation(q.id, "size");
    api.glUseProgram(q.id);
    api.glUniform1i(api.glGetUniformLocation(q.id, "texels"), 0);
    api.glUniform1i(api.glGetUniformLocation(q.id, "keyMask"), 1);
    return q;
}

// The program of a combination of features, made at its first use.
const Program& gl_program(unsigned features) {
    static Program programs[kFeatureCombinations];
    Program& p = programs[features % kFeatureCombinations];
    if (!p.id)
        p = MakeProgram(features % kFeatureCombinations);
    return p;
}

// The vertex array every program reads: the vertices as the execute buffer holds them (D3DTLVERTEX), but for
// the specular colour.
struct VertexInput {
    GLuint vertexArray = 0, buffer = 0;
};

const VertexInput& vertex_input() {
    static const VertexInput input = [] {
        VertexInput v;
        api.glGenVertexArrays(1, &v.vertexArray);
        api.glBindVertexArray(v.vertexArray);
        api.glGenBuffers(1, &v.buffer);
        api.glBindBuffer(GL_ARRAY_BUFFER, v.buffer);
        constexpr GLsizei stride = sizeof(D3DTLVERTEX);
        static_assert(stride == 32);
        api.glEnableVertexAttribArray(0);
        api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        api.glEnableVertexAttribArray(1);
        api.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
        api.glEnableVertexAttribArray(2);
        api.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        // The texture's layer in its array rides where the specular colour was, which nothing draws.
        api.glEnableVertexAttribArray(3);
        api.glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
        return v;
    }();
    return input;
}

PixelLayout GlLayoutOf(const dd::Surface& s) {
    PixelLayout layout;
    layout.bits = s.format.bits;
    layout.red = s.format.red;
    layout.green = s.format.green;
    layout.blue = s.format.blue;
    layout.alpha = s.format.alpha;
    if (s.format.bits == 8 && s.palette)
        layout.palette = s.palette->entries;
    return layout;
}

uint32_t GlReadTexel(const dd::Surface& s, int x, int y) {
    return ReadRaw(s.memory.data() + static_cast<size_t>(y) * s.pitch, x, s.format.bits);
}

void GlWriteTexel(dd::Surface& s, int x, int y, uint32_t value) {
    WriteRaw(s.memory.raw() + static_cast<size_t>(y) * s.pitch, x, s.format.bits, value);
}

GLuint GlNewTexture(GLenum target = GL_TEXTURE_2D) {
    GLuint t = 0;
    api.glGenTextures(1, &t);
    api.glBindTexture(target, t);
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// Textures share texture arrays on the card, a layer each: the runs of primitives that differ only by which
// of them they show are drawn as one, each vertex naming its layer. Textures whose sides are powers of two up
// to kSharedSide share the arrays of that side, each repeated across its layer, their coordinates scaled to
// their share of it; others share with textures of their size. Sampled with the same wrap and filter, a
// layer gives the texels the texture's own would: scaling by a power of two is exact, and the repeats wrap
// as the texture does. The colour keys' array beside it is made when the first keyed texture arrives.
// Writing into an array the card still draws from makes Mesa finish that drawing first, so a texture written
// again while its page may still be drawn from (a frame of an animation, between two buffers of a scene)
// moves to a page of its own, sent anew whole each time, which Mesa takes without waiting. Once the target's
// pixels were read back, the card has drawn everything: a texture written after that (loaded again when the
// display comes back, or between frames) is sent into its layer again and keeps sharing.
// A shared page keeps a layer of white beside its textures: an untextured run between two of its textured
// ones is drawn with them, showing the white, when they modulate (white times a colour is the colour).
struct TexturePage {
    int width = 0, height = 0;
    GLuint texels = 0, mask = 0;
    std::vector<int> free; // the layers no texture holds
    int layers = 0;
    bool own = false; // one texture's alone
    int white = -1;   // the white layer, once made
    // The last execute buffers drawn from it: the one being gathered, and the last one sent before it.
    uint64_t gatheredIn = 0, sentIn = 0;
    // The last execute buffer sent to the card that draws from it.
    uint64_t LastSent() const;
};

// Execute buffers are numbered: the one being gathered, and the first of those the card may still be
// drawing (a read-back of the target's pixels waits until it has drawn every one before it).
uint64_t s_gathering = 1, s_unfinished = 1;
uint64_t s_drawCalls = 0;

uint64_t TexturePage::LastSent() const {
    return gatheredIn < s_gathering ? gatheredIn : sentIn;
}

// A page's layers take about this much of the card's memory, however small its textures.
constexpr size_t kPageBytes = size_t(8) << 20;
constexpr int kSharedSide = 128; // the side most of a scene's textures fit

// The side of the layers a texture's side is kept in.
int PageSide(int side) {
    return side <= kSharedSide && (side & (side - 1)) == 0 ? kSharedSide : side;
}
constexpr int kMostLayers = 256; // the fewest any GL ES 3 offers

// Never destroyed: textures released while the exit handlers run still give their layers back.
std::vector<TexturePage*>& texture_pages() {
    static auto& pages = *new std::vector<TexturePage*>();
    return pages;
}

// A free layer of the size, in a new page when the size's pages are full; `own`: a page of one layer, for
// nothing else.
std::pair<TexturePage*, int> TakeLayer(int width, int height, bool own) {
    std::vector<TexturePage*>& pages = texture_pages();
    auto found = std::find_if(pages.begin(), pages.end(), [&](const TexturePage* p) {
        return !own && !p->own && p->width == width && p->height == height && !p->free.empty();
    });
    TexturePage* page = found != pages.end() ? *found : nullptr;
    if (!page) {
        page = pages.emplace_back(new TexturePage);
        page->width = width;
        page->height = height;
        page->own = own;
        const size_t layerBytes = size_t(width) * size_t(height) * 4;
        page->layers = own ? 1 : int(std::clamp<size_t>(kPageBytes / layerBytes, 1, kMostLayers));
        for (int layer = page->layers; layer-- > 0;)
            page->free.push_back(layer);
        page->texels = GlNewTexture(GL_TEXTURE_2D_ARRAY);
        api.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, width, height, page->layers, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
    }
    const int layer = page->free.back();
    page->free.pop_back();
    return {page, layer};
}

// The layer free again; a page that holds no texture is given up.
void GiveLayer(TexturePage* page, int layer) {
    page->free.push_back(layer);
    if (int(page->free.size()) + (page->white >= 0 ? 1 : 0) < page->layers)
        return;
    std::vector<TexturePage*>& pages = texture_pages();
    pages.erase(std::find(pages.begin(), pages.end(), page));
    if (gl::make_current()) {
        const GLuint names[2] = {page->texels, page->mask};
        api.glDeleteTextures(page->mask ? 2 : 1, names);
    }
    delete page;
}

// The texels of a width x height texture, at the start of each row of a layer's, repeated across the layer:
// each row doubled until it is full, then the rows copied down, whole repeats at a time.
template <class Texel>
void RepeatAcross(Texel* layer, int width, int height, int layerWidth, int layerHeight) {
    if (width == layerWidth && height == layerHeight)
        return;
    for (int y = 0; y < height; ++y) {
        Texel* row = layer + size_t(y) * layerWidth;
        for (int filled = width; filled < layerWidth;) {
            const int n = std::min(filled, layerWidth - filled);
            std::memcpy(row + filled, row, size_t(n) * sizeof(Texel));
            filled += n;
        }
    }
    for (int y = height; y < layerHeight; ++y)
        std::memcpy(layer + size_t(y) * layerWidth, layer + size_t(y - height) * layerWidth,
                    size_t(layerWidth) * sizeof(Texel));
}

// The texels of the texture being sent: every one is written before it goes, so the buffers are kept from
// one send to the next and never cleared.
std::vector<uint32_t> s_sendTexels;
std::vector<uint8_t> s_sendKeys;

// The page's white layer, made at its first use; -1 where the page has none to spare.
int WhiteLayer(TexturePage& page) {
    if (page.white >= 0 || page.own || page.free.empty())
        return page.white;
    page.white = page.free.back();
    page.free.pop_back();
    const size_t texels = size_t(page.width) * size_t(page.height);
    if (s_sendTexels.size() < texels)
        s_sendTexels.resize(texels);
    std::fill_n(s_sendTexels.begin(), texels, 0xFFFFFFFFu);
    api.glBindTexture(GL_TEXTURE_2D_ARRAY, page.texels);
    api.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    api.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, page.white, page.width, page.height, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, s_sendTexels.data());
    return page.white;
}

// A texture's copy on the card, a layer of a page: its texels as RGBA and, when it has a colour
// key, which of them are keyed. It is sent again when the surface was written, or its key or palette
// changed, since it was last sent.
class GlTexture final : public dd::PixelHolder {
public:
    ~GlTexture() override {
        if (page)
            GiveLayer(page, layer);
    }
    void to_processor(dd::Surface&) override {} // the processor's copy is always the surface's

    // Brings the card's copy up to date with the surface.
    void Update(dd::Surface& s) {
        const bool paletted = s.format.bits == 8;
        PALETTEENTRY entries[256]{};
        if (paletted && s.palette)
            std::memcpy(entries, s.palette->entries, sizeof entries);
        // Sent before, written since, and perhaps drawn from still.
        const bool own = page && (page->own || (s.writes != writes && page->LastSent() >= s_unfinished));
        const int width = own ? s.width : PageSide(s.width), height = own ? s.height : PageSide(s.height);
        if (page && (page->width != width || page->height != height)) {
            GiveLayer(page, layer);
            page = nullptr;
        }
        if (page && writes == s.writes && keyed == s.hasSourceKey &&
            (!keyed ||
             (keyLow == s.sourceKey.dwColorSpaceLowValue && keyHigh == s.sourceKey.dwColorSpaceHighValue)) &&
            (!paletted || std::memcmp(entries, palette, sizeof entries) == 0))
            return;
        writes = s.writes;
        keyed = s.hasSourceKey;
        keyLow = s.sourceKey.dwColorSpaceLowValue;
        keyHigh = s.sourceKey.dwColorSpaceHighValue;
        std::memcpy(palette, entries, sizeof palette);
        const PixelLayout layout = GlLayoutOf(s);
        const size_t texels = static_cast<size_t>(width) * height;
        if (s_sendTexels.size() < texels)
            s_sendTexels.resize(texels);
        if (keyed && s_sendKeys.size() < texels)
            s_sendKeys.resize(texels);
        uint32_t* rgba = s_sendTexels.data();
        uint8_t* keys = s_sendKeys.data();
        // Bytes in memory: red, green, blue, alpha.
        const auto rgbaOf = [&](uint32_t raw) {
            const uint32_t argb = UnpackPixel(layout, raw);
            return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
        };
        uint32_t paletteRgba[256];
        if (paletted)
            for (uint32_t v = 0; v < 256; ++v)
                paletteRgba[v] = rgbaOf(v);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint32_t raw = GlReadTexel(s, x, y);
                const size_t i = static_cast<size_t>(y) * width + x;
                rgba[i] = paletted ? paletteRgba[raw] : rgbaOf(raw);
                if (keyed)
                    keys[i] = raw >= keyLow && raw <= keyHigh ? 255 : 0;
            }
        RepeatAcross(rgba, s.width, s.height, width, height);
        if (keyed)
            RepeatAcross(keys, s.width, s.height, width, height);
        scaleU = float(s.width) / float(width);
        scaleV = float(s.height) / float(height);
        api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (page && page->own) {
            // New arrays: the old ones go once the card has drawn what it holds of them.
            const GLuint names[2] = {page->texels, page->mask};
            api.glDeleteTextures(page->mask ? 2 : 1, names);
            page->texels = GlNewTexture(GL_TEXTURE_2D_ARRAY);
            page->mask = 0;
        } else if (page && own) {
            GiveLayer(page, layer);
            page = nullptr;
        }
        if (!page)
            std::tie(page, layer) = TakeLayer(width, height, own);
        const auto send = [&](GLuint array, GLenum internal, GLenum format, const void* texels) {
            api.glBindTexture(GL_TEXTURE_2D_ARRAY, array);
            if (page->own)
                api.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(internal), width, height, 1, 0, format,
                                 GL_UNSIGNED_BYTE, texels);
            else
                api.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, width, height, 1, format,
                                    GL_UNSIGNED_BYTE, texels);
        };
        send(page->texels, GL_RGBA8, GL_RGBA, rgba);
        if (keyed) {
            if (!page->mask) {
                page->mask = GlNewTexture(GL_TEXTURE_2D_ARRAY);
                if (!page->own)
                    api.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R8, width, height, page->layers, 0, GL_RED,
                                     GL_UNSIGNED_BYTE, nullptr);
            }
            send(page->mask, GL_R8, GL_RED, keys);
        }
    }

    TexturePage* page = nullptr;
    int layer = 0;
    float scaleU = 1, scaleV = 1; // the texture's share of its layer's sides
    bool keyed = false;

private:
    uint64_t writes = 0;
    uint32_t keyLow = 0, keyHigh = 0;
    PALETTEENTRY palette[256]{};
};

GlTexture* TextureOnCard(dd::Surface& s) {
    auto* t = dynamic_cast<GlTexture*>(s.holder.get());
    if (!t) {
        auto made = std::make_unique<GlTexture>();
        t = made.get();
        s.holder = std::move(made);
    }
    t->Update(s);
    if (t->page->gatheredIn != s_gathering) {
        t->page->sentIn = t->page->LastSent();
        t->page->gatheredIn = s_gathering;
    }
    return t;
}

// How the card's 8-bit channels become a 16-bit pixel: each truncated to its width, as PackPixel does, and
// moved to its place.
struct Narrowing {
    int redFrom, greenFrom, blueFrom;    // the channel's lowest bit in the card's pixel
    int redLost, greenLost, blueLost;    // low bits dropped
    int redShift, greenShift, blueShift; // where the channel's kept bits go
};

Narrowing NarrowingOf(const PixelLayout& layout, bool redHigh) {
    auto shiftOf = [](uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; };
    auto lostOf = [](uint32_t mask) { return 8 - std::min(__builtin_popcount(mask), 8); };
    return {redHigh ? 16 : 0,     8,
            redHigh ? 0 : 16,     lostOf(layout.red),
            lostOf(layout.green), lostOf(layout.blue),
            shiftOf(layout.red),  shiftOf(layout.green),
            shiftOf(layout.blue)};
}

void NarrowRowPlain(const uint32_t* in, uint16_t* out, int count, const Narrowing& n) {
    auto channel = [](uint32_t v, int from, int lost, int shift) {
        return ((v >> from & 0xFF) >> lost) << shift;
    };
    for (int x = 0; x < count; ++x)
        out[x] = static_cast<uint16_t>(channel(in[x], n.redFrom, n.redLost, n.redShift) |
                                       channel(in[x], n.greenFrom, n.greenLost, n.greenShift) |
                                       channel(in[x], n.blueFrom, n.blueLost, n.blueShift));
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels' channels narrowed in a 256-bit vector, a pixel to a 32-bit lane.
struct WideNarrowing {
    __m128i redDown, greenDown, blueDown, redShift, greenShift, blueShift;
    // What is kept of each channel once shifted down, so that the next channel's bits do not come along.
    __m256i redKept, greenKept, blueKept;
};

__attribute__((target("avx2"))) inline __m256i NarrowEight(const WideNarrowing& n, __m256i v) {
    const __m256i r =
        _mm256_sll_epi32(_mm256_and_si256(_mm256_srl_epi32(v, n.redDown), n.redKept), n.redShift);
    const __m256i g =
        _mm256_sll_epi32(_mm256_and_si256(_mm256_srl_epi32(v, n.greenDown), n.greenKept), n.greenShift);
    const __m256i b =
        _mm256_sll_epi32(_mm256_and_si256(_mm256_srl_epi32(v, n.blueDown), n.blueKept), n.blueShift);
    return _mm256_or_si256(r, _mm256_or_si256(g, b));
}

// Sixteen pixels at a time; the row's last few as the plain loop does them.
__attribute__((target("avx2"))) void NarrowRowWide(const uint32_t* in, uint16_t* out, int count,
                                                   const Narrowing& n) {
    const WideNarrowing w{_mm_cvtsi32_si128(n.redFrom + n.redLost),
                          _mm_cvtsi32_si128(n.greenFrom + n.greenLost),
                          _mm_cvtsi32_si128(n.blueFrom + n.blueLost),
                          _mm_cvtsi32_si128(n.redShift),
                          _mm_cvtsi32_si128(n.greenShift),
                          _mm_cvtsi32_si128(n.blueShift),
                          _mm256_set1_epi32(0xFF >> n.redLost),
                          _mm256_set1_epi32(0xFF >> n.greenLost),
                          _mm256_set1_epi32(0xFF >> n.blueLost)};
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i low = NarrowEight(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)));
        const __m256i high = NarrowEight(w, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + 8)));
        // Packing works within each 128-bit half: the quarters come out as low 0-3, high 0-3, low 4-7,
        // high 4-7.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
    }
    NarrowRowPlain(in + x, out + x, count - x, n);
}

bool HasWideIntegers() {
    static const bool wide = shim::cpu::query_wide_instructions().avx2;
    return wide;
}
#else
bool HasWideIntegers() {
    return false;
}
#endif

// The target's colour on the card: blue in the low byte where GL ES offers it both to draw into and to read
// back, as Mesa's software GL draws that order fastest; else red in the low byte, as GL ES always offers.
struct TargetFormat {
    GLenum format = GL_RGBA, internal = GL_RGBA8;
    bool redHigh = false;
};

const TargetFormat& target_format() {
    static const TargetFormat chosen = [] {
        constexpr GLenum kBgra = 0x80E1; // GL_BGRA_EXT
        TargetFormat f;
        if (gl::has_gl_extension("GL_EXT_texture_format_BGRA8888") &&
            gl::has_gl_extension("GL_EXT_read_format_bgra")) {
            f.format = f.internal = kBgra;
            f.redHigh = true;
        }
        return f;
    }();
    return chosen;
}

GLenum GlBlendFactor(DWORD factor) {
    switch (factor) {
    case D3DBLEND_ZERO:
    case D3DBLEND_INVDESTALPHA: // targets here have no alpha: their alpha reads as 255
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default: // D3DBLEND_ONE, D3DBLEND_DESTALPHA, D3DBLEND_SRCALPHASAT
        return GL_ONE;
    }
}

GLenum GlDepthFunc(DWORD func) {
    if (func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS)
        return GL_NEVER + (func - D3DCMP_NEVER);
    return GL_ALWAYS;
}

} // namespace

int texture_arrays_on_card() {
    return int(texture_pages().size());
}

uint64_t draw_calls_on_card() {
    return s_drawCalls;
}

void narrow_pixels(const uint32_t* in, uint16_t* out, int count, const PixelLayout& layout, bool redHigh,
                   bool wide) {
    const Narrowing n = NarrowingOf(layout, redHigh);
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide && HasWideIntegers()) {
        NarrowRowWide(in, out, count, n);
        return;
    }
#endif
    (void)wide;
    NarrowRowPlain(in, out, count, n);
}

// ---------------------------------------------------------------------------------------------------------

// The render target's copy on the card: its colour as RGBA in a texture, and its depth buffer, which lives
// only there.
class GlTarget final : public dd::PixelHolder {
public:
    explicit GlTarget(dd::Surface& s) : width(s.width), height(s.height) {
        colour = GlNewTexture();
        const TargetFormat& f = target_format();
        api.glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), width, height, 0, f.format, GL_UNSIGNED_BYTE,
                         nullptr);
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    }
    ~GlTarget() override {
        if (!gl::make_current())
            return;
        api.glDeleteFramebuffers(1, &framebuffer);
        api.glDeleteTextures(1, &colour);
        if (depth)
            api.glDeleteRenderbuffers(1, &depth);
    }

    // The card's pixels into the surface's memory, converted to its format.
    void to_processor(dd::Surface& s) override {
        if (!onCard)
            return;
        onCard = false;
        if (!gl::make_current())
            return;
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        rgba.resize(static_cast<size_t>(width) * height);
        api.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        api.glReadPixels(0, 0, width, height, target_format().format, GL_UNSIGNED_BYTE, rgba.data());
        s_unfinished = s_gathering;
        const PixelLayout layout = GlLayoutOf(s);
        if (s.format.bits == 16) {
            for (int y = 0; y < height; ++y)
                narrow_pixels(rgba.data() + static_cast<size_t>(y) * width,
                              reinterpret_cast<uint16_t*>(s.memory.raw() + static_cast<size_t>(y) * s.pitch),
                              width, layout, target_format().redHigh, HasWideIntegers());
        } else {
            const int redFrom = target_format().redHigh ? 16 : 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = rgba[static_cast<size_t>(y) * width + x];
                    GlWriteTexel(
                        s, x, y,
                        PackPixel(layout, v >> redFrom & 0xFF, (v >> 8) & 0xFF, v >> (16 - redFrom) & 0xFF));
                }
        }
        s.memory.wrote(0, s.memory.size());
    }

    // The surface's pixels onto the card.
    void to_card(dd::Surface& s) {
        const PixelLayout layout = GlLayoutOf(s);
        const bool redHigh = target_format().redHigh;
        rgba.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t argb = UnpackPixel(layout, GlReadTexel(s, x, y));
                rgba[static_cast<size_t>(y) * width + x] =
                    0xFF000000u |
                    (redHigh ? argb : (argb & 0x0000FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16));
            }
        api.glBindTexture(GL_TEXTURE_2D, colour);
        api.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, target_format().format, GL_UNSIGNED_BYTE,
                            rgba.data());
    }

    // A depth buffer for the target, made when the surface first has one attached.
    void want_depth() {
        if (depth)
            return;
        api.glGenRenderbuffers(1, &depth);
        api.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // The buffer starts at the farthest depth, as a fresh Z-buffer surface reads after its first clear.
        api.glDisable(GL_SCISSOR_TEST);
        api.glDepthMask(GL_TRUE);
        api.glClearDepthf(1.0f);
        api.glClear(GL_DEPTH_BUFFER_BIT);
    }

    int width, height;
    GLuint framebuffer = 0, colour = 0, depth = 0;
    bool onCard = false;        // the card's copy is the surface's pixels
    std::vector<uint32_t> rgba; // the pixels on their way, kept for the next frame's
};

// ---------------------------------------------------------------------------------------------------------

// What a run of primitives is drawn with: a run ends whenever it changes.
struct DrawSettings {
    GLenum mode = GL_TRIANGLES;
    GLuint texels = 0, mask = 0; // the texture's page
    float layer = 0, scaleU = 1, scaleV = 1;
    float white = -1; // the page's white layer, or -1
    bool textureAlpha = false, modulate = false, gouraud = true, perspective = false;
    bool blend = false;
    GLenum source = GL_ONE, destination = GL_ZERO;
    bool depthTest = false, depthWrite = false;
    GLenum depthFunc = GL_LEQUAL;
    bool operator==(const DrawSettings&) const = default;
};

struct GlDrawing::State {
    GlTarget* target = nullptr;
    ClipRect clip;
    DrawSettings pending;
    bool drawable = true; // false: the run's primitives are dropped (no context)
    // An execute buffer's primitives reach the card together: its vertices in one upload, and its runs (the
    // primitives between two changes of what they are drawn with) drawn from it in order, each setting only
    // what differs from the run before. A software GL spends more on each upload and each change of state
    // than on the few triangles of a run.
    struct Run {
        DrawSettings settings;
        bool evenW;
        GLint first;
        GLsizei count;
    };
    std::vector<D3DTLVERTEX> vertices; // the buffer's, from its first run on
    std::vector<Run> runs;
    // Runs drawn together, each with the settings of its `lead`; kept, as the runs are, from one buffer to
    // the next.
    struct Group {
        size_t lead, end;
        GLint first;
        GLsizei count;
    };
    std::vector<Group> groups;
    size_t runStart = 0; // where the open run's vertices begin
    // Whether every vertex of the open run has the same 1/w, and not 0: perspective then changes nothing,
    // and the program without its division per pixel draws the same.
    bool evenW = true;
    void Add(std::initializer_list<D3DTLVERTEX> added) {
        const float w = vertices.size() == runStart ? added.begin()->rhw : vertices[runStart].rhw;
        for (const D3DTLVERTEX& v : added) {
            evenW = evenW && v.rhw == w && w != 0.0f;
            D3DTLVERTEX& kept = vertices.emplace_back(v);
            std::memcpy(&kept.specular, &pending.layer, sizeof kept.specular);
            kept.tu *= pending.scaleU;
            kept.tv *= pending.scaleV;
        }
    }
    bool RunOpen() const { return vertices.size() > runStart; }
    // Ends the open run; its primitives are drawn with the buffer's.
    void Close() {
        if (RunOpen())
            runs.push_back({pending, evenW, static_cast<GLint>(runStart),
                            static_cast<GLsizei>(vertices.size() - runStart)});
        runStart = vertices.size();
        evenW = true;
    }
    void Drop() {
        vertices.clear();
        runs.clear();
        runStart = 0;
        evenW = true;
    }
};

std::unique_ptr<GlDrawing> GlDrawing::make(dd::Surface* target, SurfaceLookup lookup) {
    if (!gl::available() || !gl::make_current())
        return nullptr;
    vertex_input();
    return std::unique_ptr<GlDrawing>(new GlDrawing(target, lookup));
}

GlDrawing::GlDrawing(dd::Surface* target_, SurfaceLookup lookup_)
    : target(target_), lookup(lookup_), state(std::make_unique<State>()) {}

GlDrawing::~GlDrawing() = default;

bool GlDrawing::Bind(bool wholeClear) {
    if (!gl::make_current())
        return false;
    auto* t = dynamic_cast<GlTarget*>(target->holder.get());
    if (!t || t->width != target->width || t->height != target->height) {
        target->holder.reset();
        auto made = std::make_unique<GlTarget>(*target);
        t = made.get();
        target->holder = std::move(made);
    }
    state->target = t;
    api.glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    if (dd::Surface* z = target->zbuffer;
        z && !z->lost && z->width == target->width && z->height == target->height)
        t->want_depth();
    if (!t->onCard) {
        if (!wholeClear)
            t->to_card(*target);
        t->onCard = true;
    }
    api.glViewport(0, 0, t->width, t->height);
    api.glEnable(GL_SCISSOR_TEST);
    return true;
}

HRESULT GlDrawing::Execute(const BYTE* data, size_t size, const D3DEXECUTEDATA& execute, ExecuteState& render,
                           const ClipRect& clip) {
    state->drawable = Bind(false);
    ClipRect c = clip;
    c.x0 = std::max(c.x0, 0);
    c.y0 = std::max(c.y0, 0);
    c.x1 = std::min(c.x1, target->width);
    c.y1 = std::min(c.y1, target->height);
    state->clip = c;
    state->Drop();
    const HRESULT result = RunExecuteBuffer(data, size, execute, render, *this);
    Flush();
    ++s_gathering;
    return result;
}

void GlDrawing::Clear(const ClipRect* rects, int count, bool colour, uint32_t rgb, bool depth) {
    bool whole = false;
    for (int i = 0; i < count && colour; ++i)
        whole = whole || (rects[i].x0 <= 0 && rects[i].y0 <= 0 && rects[i].x1 >= target->width &&
                          rects[i].y1 >= target->height);
    if (!Bind(whole))
        return;
    api.glColorMask(colour, colour, colour, colour);
    api.glDepthMask(depth ? GL_TRUE : GL_FALSE);
    api.glClearColor(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                     float(rgb & 0xFF) / 255.0f, 1.0f);
    api.glClearDepthf(1.0f);
    const GLbitfield bits =
        (colour ? GL_COLOR_BUFFER_BIT : 0) | (depth && state->target->depth ? GL_DEPTH_BUFFER_BIT : 0);
    for (int i = 0; i < count && bits; ++i) {
        const int x0 = std::max(rects[i].x0, 0), y0 = std::max(rects[i].y0, 0);
        const int x1 = std::min(rects[i].x1, target->width), y1 = std::min(rects[i].y1, target->height);
        if (x0 >= x1 || y0 >= y1)
            continue;
        api.glScissor(x0, y0, x1 - x0, y1 - y0);
        api.glClear(bits);
    }
    api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlDrawing::Begin(const DWORD* render, Kind kind) {
    DrawSettings s;
    s.mode = kind == Kind::Points ? GL_POINTS : kind == Kind::Lines ? GL_LINES : GL_TRIANGLES;
    if (DWORD handle = render[D3DRENDERSTATE_TEXTUREHANDLE]; handle != 0 && state->drawable) {
        dd::Surface* t = lookup(handle);
        if (t && !t->lost && t->width > 0 && t->height > 0) {
            const GlTexture* onCard = TextureOnCard(*t);
            s.texels = onCard->page->texels;
            s.mask = onCard->keyed ? onCard->page->mask : 0;
            s.layer = float(onCard->layer);
            s.scaleU = onCard->scaleU;
            s.scaleV = onCard->scaleV;
            s.white = float(WhiteLayer(*onCard->page));
            s.textureAlpha = t->format.alpha != 0;
            const DWORD blend = render[D3DRENDERSTATE_TEXTUREMAPBLEND];
            s.modulate = blend == D3DTBLEND_MODULATE || blend == D3DTBLEND_MODULATEALPHA ||
                         blend == D3DTBLEND_MODULATEMASK;
        }
    }
    s.gouraud = render[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    s.perspective = render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    s.blend = render[D3DRENDERSTATE_BLENDENABLE] != 0;
    if (s.blend) {
        const DWORD source = render[D3DRENDERSTATE_SRCBLEND];
        DWORD destination = render[D3DRENDERSTATE_DESTBLEND];
        // The "both" factors set the destination's factor too.
        if (source == D3DBLEND_BOTHSRCALPHA)
            destination = D3DBLEND_INVSRCALPHA;
        else if (source == D3DBLEND_BOTHINVSRCALPHA)
            destination = D3DBLEND_SRCALPHA;
        s.source = GlBlendFactor(source);
        s.destination = GlBlendFactor(destination);
    }
    s.depthTest = render[D3DRENDERSTATE_ZENABLE] != 0 && state->target && state->target->depth;
    if (s.depthTest) {
        s.depthWrite = render[D3DRENDERSTATE_ZWRITEENABLE] != 0;
        s.depthFunc = GlDepthFunc(render[D3DRENDERSTATE_ZFUNC]);
    }
    if (!(s == state->pending))
        state->Close();
    state->pending = s;
}

void GlDrawing::Fill(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    // Rotated, so that the card's provoking (last) vertex is the first: the winding stays.
    state->Add({b, c, a});
}

void GlDrawing::Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
    // A line of the reference takes its first vertex's colour: lines are drawn flat, and the card's
    // provoking vertex is the last.
    state->Add({b, a});
}

void GlDrawing::Point(const D3DTLVERTEX& a) {
    state->Add({a});
}

void GlDrawing::Flush() {
    state->Close();
    const std::vector<State::Run>& runs = state->runs;
    const ClipRect& c = state->clip;
    if (runs.empty() || !state->drawable || c.x0 >= c.x1 || c.y0 >= c.y1) {
        state->Drop();
        return;
    }
    const auto featuresOf = [](const State::Run& run) {
        const DrawSettings& s = run.settings;
        // Lines and points are drawn flat: their colour is their first vertex's.
        unsigned features = ((s.mode == GL_TRIANGLES && s.gouraud) ? kGouraud : 0) | (s.blend ? kBlended : 0);
        if (s.texels)
            features |= kTextured | (s.textureAlpha ? kTextureAlpha : 0) | (s.mask ? kKeyed : 0) |
                        (s.modulate ? kModulate : 0) | (s.perspective && !run.evenW ? kPerspective : 0);
        return features;
    };
    // Runs that differ only by their texture's layer are drawn as one.
    const auto sameButLayer = [&](const State::Run& a, const State::Run& b) {
        DrawSettings s = b.settings;
        s.layer = a.settings.layer;
        s.scaleU = a.settings.scaleU;
        s.scaleV = a.settings.scaleV;
        return a.settings == s && featuresOf(a) == featuresOf(b);
    };
    // So is an untextured run with a textured one that modulates, unkeyed, when they are drawn alike
    // otherwise: it shows the page's white layer, and its colour comes out as it was.
    const auto foldsInto = [](const State::Run& plain, const State::Run& textured) {
        const DrawSettings& t = textured.settings;
        if (plain.settings.texels || !t.texels || t.mask || !t.modulate || t.white < 0)
            return false;
        DrawSettings s = plain.settings;
        s.texels = t.texels;
        s.layer = t.layer;
        s.scaleU = t.scaleU;
        s.scaleV = t.scaleV;
        s.white = t.white;
        s.textureAlpha = t.textureAlpha;
        s.modulate = t.modulate;
        s.perspective = t.perspective;
        return s == t;
    };
    using Group = State::Group;
    std::vector<Group>& groups = state->groups;
    groups.clear();
    for (size_t i = 0; i < runs.size();) {
        Group g{i, i + 1, runs[i].first, runs[i].count};
        for (; g.end < runs.size(); ++g.end) {
            const State::Run& lead = runs[g.lead];
            const State::Run& next = runs[g.end];
            if (!lead.settings.texels && foldsInto(lead, next))
                g.lead = g.end; // the runs so far are untextured: they take the texture's settings
            else if (!sameButLayer(lead, next) && !foldsInto(next, lead))
                break;
            g.count += next.count;
        }
        if (const DrawSettings& lead = runs[g.lead].settings; lead.texels)
            for (size_t r = i; r < g.end; ++r)
                if (!runs[r].settings.texels)
                    for (GLint v = runs[r].first; v < runs[r].first + runs[r].count; ++v) {
                        D3DTLVERTEX& folded = state->vertices[size_t(v)];
                        std::memcpy(&folded.specular, &lead.white, sizeof folded.specular);
                        folded.tu = folded.tv = 0;
                    }
        groups.push_back(g);
        i = g.end;
    }
    const VertexInput& input = vertex_input();
    api.glBindVertexArray(input.vertexArray);
    api.glBindBuffer(GL_ARRAY_BUFFER, input.buffer);
    api.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(state->vertices.size() * sizeof(D3DTLVERTEX)),
                     state->vertices.data(), GL_STREAM_DRAW);
    api.glScissor(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
    // Other work on the card (clears, texture uploads, the target's pixels) moves its state between buffers:
    // the first group sets everything, each later one what differs.
    struct Bound {
        GLuint program, texels, mask;
        bool blend;
        GLenum source, destination;
        bool depthTest, depthMask;
        GLenum depthFunc;
    };
    Bound on{};
    bool first = true, blendSet = false;
    for (const Group& g : groups) {
        const State::Run& run = runs[g.lead];
        const DrawSettings& s = run.settings;
        if (s.texels) {
            if (first || on.mask != s.mask) {
                api.glActiveTexture(GL_TEXTURE1);
                api.glBindTexture(GL_TEXTURE_2D_ARRAY, s.mask);
                api.glActiveTexture(GL_TEXTURE0);
                on.mask = s.mask;
            }
            if (first || on.texels != s.texels) {
                api.glBindTexture(GL_TEXTURE_2D_ARRAY, s.texels);
                on.texels = s.texels;
            }
        }
        const Program& p = gl_program(featuresOf(run));
        if (first || on.program != p.id) {
            api.glUseProgram(p.id);
            api.glUniform2f(p.size, float(target->width), float(target->height));
            on.program = p.id;
        }
        if (first || on.blend != s.blend) {
            (s.blend ? api.glEnable : api.glDisable)(GL_BLEND);
            on.blend = s.blend;
        }
        if (s.blend && (!blendSet || on.source != s.source || on.destination != s.destination)) {
            api.glBlendFunc(s.source, s.destination);
            on.source = s.source;
            on.destination = s.destination;
            blendSet = true;
        }
        if (first || on.depthTest != s.depthTest) {
            (s.depthTest ? api.glEnable : api.glDisable)(GL_DEPTH_TEST);
            on.depthTest = s.depthTest;
        }
        const bool depthMask = s.depthTest && s.depthWrite;
        if (first || on.depthMask != depthMask) {
            api.glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
            on.depthMask = depthMask;
        }
        if (first || on.depthFunc != s.depthFunc) {
            api.glDepthFunc(s.depthFunc);
            on.depthFunc = s.depthFunc;
        }
        first = false;
        api.glDrawArrays(s.mode, g.first, g.count);
        ++s_drawCalls;
    }
    state->Drop();
}

} // namespace shim::d3d
