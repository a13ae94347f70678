/*
 * Sets up what the geometry pipeline draws with: its library-wide state and buffers, view and
 * projection, lights, fog, and the sink that receives primitives. Projection and viewport setters
 * store values and raise dirty flags, and BeginView turns them into scale factors, pixel bounds
 * and the frustum. LoadMatrix then multiplies the factors into the view matrix, so after a
 * projection change BeginView has to come before LoadMatrix. The results go into g_Pipeline, which
 * the first live context owns until its destructor frees the buffers.
 */
#include "render/render_context.h"

#include <cmath>
#include <cstring>
#include <new>

#include "render/light.h"
#include "render/material.h"
#include "render/sinks.h"

// A null context pointer in here means that no render context lives; the constructor and
// destructor keep it so.
tPipelineState g_Pipeline{};

namespace {

constexpr int32_t kInitialVertexCapacity = 1500;
constexpr int32_t kDepthSortCapacity = 2000;
// FrameOption 16 asks for a lit-colour capacity; nothing the hosts draw comes near this.
constexpr intptr_t kMaxLitCapacity = 1 << 22;

constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A viewport comes in fractions of the display from the host; a fraction far past any display, or not a
// number, is held to 2^24 pixels (0 for NaN), where corners and sizes still add up in 32 bits.
constexpr float kMaxViewPixels = float(1 << 24);

int32_t ViewPixels(float fraction, float size) {
    const float v = fraction * size;
    // The NaN test has to come before the clamp: fmax returns its other operand for NaN, which
    // would give -2^24 instead of 0.
    if (!(v == v))
        return 0;
    return int32_t(std::fmin(std::fmax(v, -kMaxViewPixels), kMaxViewPixels));
}

// Overwrites the buffer pointers without freeing them, so it may run only while no context owns
// the state.
void ResetPipeline() {
    tPipelineState& p = g_Pipeline;
    std::memcpy(p.view, kIdentity, sizeof p.view);
    p.nearZ = 1.0f;
    p.farZ = 1000.0f;
    p.invFar = 1.0f / 1000.0f;
    p.width = 320.0f;
    p.height = 200.0f;
    p.halfWidth = 160.0f;
    p.halfHeight = 100.0f;
    p.centreX = 160.0f;
    p.centreY = 100.0f;
    p.eye[0] = 0.0f;
    p.eye[1] = 0.0f;
    p.eye[2] = 1.0f;
    p.ambient[0] = p.ambient[1] = p.ambient[2] = 0.2f;
    p.fogMode = 0;
    p.fogStart = p.fogEnd = p.fogScale = 0.0f;
    p.fogColour[0] = p.fogColour[1] = p.fogColour[2] = 0.0f;
    for (tLightRecord& l : p.lights)
        l = tLightRecord{0, {0, 0, 1}, {0, 0, 1}, {1, 1, 1}};
    p.vertices = nullptr;
    p.vertexCapacity = 0;
    p.lit = nullptr;
    p.packed = nullptr;
    p.litCapacity = 0;
    p.packSerial = 0;
    p.packStamp = 0;
    p.packMaterial = nullptr;
    p.stats = gfxiStats{};
    p.context = nullptr;
    p.geometry = nullptr;
    p.face = nullptr;
    p.shadingIndex = 0;
    p.objectStamp = 0;
    p.someOutside = false;
}

} // namespace

tRenderContext::tRenderContext() {
    // The pipeline state belongs to the library, and a second context would re-initialise it under the
    // first one and free its buffers when destroyed: refuse it instead.
    if (g_Pipeline.context) {
        // Returning here leaves owner false and the sink pointers null, so destroying the refused
        // context does not touch the first one's buffers.
        m_status = kStatusContextInUse;
        return;
    }
    ResetPipeline();
    owner = true;
    g_Pipeline.context = this;
    // Gives LoadMatrix usable factors even before the first BeginView. With the default scaleX of
    // 0.4 and near 1, hx is 0.2 and kx is 5.
    hx = 0.5f * scaleX / g_Pipeline.nearZ;
    hy = 0.5f * scaleY / g_Pipeline.nearZ;
    kx = 1.0f / hx;
    ky = 1.0f / hy;
    directSink = new (std::nothrow) tDirectSink(this);
    currentSink = directSink;
    if (!directSink || !GrowVertexBuffer(kInitialVertexCapacity))
        m_status = 0;
}

tRenderContext::~tRenderContext() {
    delete depthSink;
    delete directSink;
    if (!owner)
        return;
    // The pointers and capacities are cleared along with the context, so a later context can be
    // made and starts from an empty state.
    delete[] g_Pipeline.vertices;
    delete[] g_Pipeline.lit;
    delete[] g_Pipeline.packed;
    g_Pipeline.vertices = nullptr;
    g_Pipeline.vertexCapacity = 0;
    g_Pipeline.lit = nullptr;
    g_Pipeline.packed = nullptr;
    g_Pipeline.litCapacity = 0;
    g_Pipeline.context = nullptr;
}

// Never shrinks. Growing replaces the array with a zeroed one and copies nothing, so vertices
// already transformed are lost and pointers into the old array dangle. The new array is allocated
// first, so a failure leaves the old one in use.
bool tRenderContext::GrowVertexBuffer(int32_t n) {
    if (n <= g_Pipeline.vertexCapacity)
        return true;
    auto* fresh = new (std::nothrow) tFrameVertex[size_t(n)]();
    if (!fresh)
        return false;
    delete[] g_Pipeline.vertices;
    g_Pipeline.vertices = fresh;
    g_Pipeline.vertexCapacity = n;
    return true;
}

bool tRenderContext::GrowLitBuffer(int32_t n) {
    if (n <= g_Pipeline.litCapacity)
        return true;
    // Cleared, so that a face lit per vertex never reads colours nobody wrote, nor a pack nobody made.
    auto* fresh = new (std::nothrow) float[3 * size_t(n) + 150]();
    auto* packed = new (std::nothrow) tLitColour[size_t(n) + 50]();
    // The two arrays are replaced together or not at all, because litCapacity describes both.
    // Asking for 1000 gives 3150 floats and 1050 packed colours, hence a capacity of 1050 with
    // three floats to each entry.
    if (!fresh || !packed) {
        delete[] fresh;
        delete[] packed;
        return false;
    }
    delete[] g_Pipeline.lit;
    delete[] g_Pipeline.packed;
    g_Pipeline.lit = fresh;
    g_Pipeline.packed = packed;
    g_Pipeline.litCapacity = n + 50;
    return true;
}

tPrimitiveSink* tRenderContext::NewDepthSortSink() {
    auto* sink = new (std::nothrow) tDepthSortSink(this, kDepthSortCapacity);
    return sink;
}

// ---------------------------------------------------------------------------------------------------------
// Views, projection and state

void tRenderContext::BeginView() {
    tPipelineState& p = g_Pipeline;
    if (projectionDirty) {
        projectionDirty = false;
        // hx is half the view width at distance 1, and multiplying x by its inverse moves the side
        // planes to x = +-z. A scale of 2 at near 1 gives hx = 1 and leaves the matrix unscaled.
        hx = 0.5f * scaleX / p.nearZ;
        hy = 0.5f * scaleY / p.nearZ;
        kx = 1.0f / hx;
        ky = 1.0f / hy;
    }
    if (viewportDirty) {
        viewportDirty = false;
        const float W = float(DisplayWidth());
        const float H = float(DisplayHeight());
        const int32_t w = ViewPixels(viewW, W);
        const int32_t h = ViewPixels(viewH, H);
        x0 = ViewPixels(viewX, W);
        y0 = ViewPixels(viewY, H);
        // x1 and y1 are inclusive. On a 640 pixel wide display, a viewport at 0.5 with width 0.5
        // gives x0 = 320, w = 320 and x1 = 639, with a half width of 160 and its centre at 480.
        x1 = x0 + w - 1;
        y1 = y0 + h - 1;
        p.width = float(w);
        p.height = float(h);
        p.halfWidth = float(w - 1) * 0.5f + 0.5f;
        p.halfHeight = float(h - 1) * 0.5f + 0.5f;
        p.centreX = float(x0) + p.halfWidth;
        p.centreY = float(y0) + p.halfHeight;
        frustum.SetProjection(scaleX, scaleY, p.nearZ, p.farZ);
        frustum.SetScreen(W, H);
    }
    ++p.stats.beginViews;
}

// Depth sorting applies only while the z-buffer flag is off. If the sorting sink cannot be
// allocated, drawing falls back to the direct sink.
void tRenderContext::ChooseSink() {
    if ((state & GFXI_STATE_DEPTH_SORT) && !(state & GFXI_STATE_ZBUFFER)) {
        if (!depthSink) {
            // Created on demand and then kept until destruction. The call is virtual, and from the
            // base constructor it would not reach a driver's override.
            depthSink = NewDepthSortSink();
            if (depthSink)
                depthSink->Reset();
        }
        if (depthSink) {
            currentSink = depthSink;
            sortingActive = true;
            return;
        }
    }
    currentSink = directSink;
    sortingActive = false;
}

void tRenderContext::SetState(gfxiStateFlags bits, int32_t on) {
    if (on)
        state |= bits;
    else
        state &= ~bits;
    // Affects matrices loaded from now on: after switching sphere culling on, LoadMatrix must run
    // again before the kept matrix is current.
    keepMatrix = (state & GFXI_STATE_SPHERE_CULL) != 0;
    ChooseSink();
}

void tRenderContext::SetClipPlanes(uint32_t mask) {
    frustum.planeMask = mask;
    sphereResult = int32_t(mask);
}

void tRenderContext::GetStats(gfxiStats** stats) {
    // Hands out the live counters, not a copy: the caller sees later changes and must not free
    // them.
    if (stats)
        *stats = &g_Pipeline.stats;
}

void tRenderContext::DisplayChange(int32_t) {
    backSurface = FetchBackSurface();
    // Both flags are raised so that the next BeginView reads the display size again.
    projectionDirty = true;
    viewportDirty = true;
}

void tRenderContext::SetAmbient(const uint8_t* bgr) {
    if (!bgr)
        return;
    // Bytes arrive blue first and are stored red first: {10, 20, 30} puts the 30 into ambient[0].
    g_Pipeline.ambient[0] = bgr[2] * kByteToUnit;
    g_Pipeline.ambient[1] = bgr[1] * kByteToUnit;
    g_Pipeline.ambient[2] = bgr[0] * kByteToUnit;
}

void tRenderContext::SetFog(int32_t mode, float start, float end, const uint8_t* bgr) {
    tPipelineState& p = g_Pipeline;
    p.fogMode = mode;
    p.fogStart = start;
    p.fogEnd = end;
    // Start 100 and end 300 give 1/200 = 0.005. A range of 0.001 or less gives 0 rather than a
    // huge or infinite factor.
    p.fogScale = std::fabs(end - start) > 0.001f ? 1.0f / (end - start) : 0.0f;
    // Without a colour the previous fog colour stays.
    if (bgr) {
        p.fogColour[0] = bgr[2] * kByteToUnit;
        p.fogColour[1] = bgr[1] * kByteToUnit;
        p.fogColour[2] = bgr[0] * kByteToUnit;
    }
}

void tRenderContext::LoadMatrix(const float* m) {
    if (!m)
        return;
    float* v = g_Pipeline.view;
    for (int row = 0; row < 4; ++row) {
        // Four rows of three, the last being the translation. Only x and y are scaled; z stays the
        // true view depth.
        v[3 * row] = m[3 * row] * kx;
        v[3 * row + 1] = m[3 * row + 1] * ky;
        v[3 * row + 2] = m[3 * row + 2];
    }
    // The kept copy is the host's matrix without the projection factors.
    if (keepMatrix)
        std::memcpy(keptMatrix, m, sizeof keptMatrix);
    if (state & GFXI_STATE_CAMERA_FROM_MATRIX) {
        // The viewer's position in object space: the negated translation dotted with each rotation
        // row, which inverts the matrix only if those rows are orthonormal. An identity rotation
        // with translation (0, 0, 5) gives camera (0, 0, -5) and eye (0, 0, -1).
        camera[0] = -(m[0] * m[9] + m[1] * m[10] + m[2] * m[11]);
        camera[1] = -(m[3] * m[9] + m[4] * m[10] + m[5] * m[11]);
        camera[2] = -(m[6] * m[9] + m[7] * m[10] + m[8] * m[11]);
        const float length = std::sqrt(camera[0] * camera[0] + camera[1] * camera[1] + camera[2] * camera[2]);
        float* eye = g_Pipeline.eye;
        // A camera at the object's own origin has no direction to it; environment mapping then looks
        // straight down the view axis rather than dividing by zero.
        if (length > 0.0f && std::isfinite(length)) {
            eye[0] = camera[0] / length;
            eye[1] = camera[1] / length;
            eye[2] = camera[2] / length;
        } else {
            eye[0] = 0.0f;
            eye[1] = 0.0f;
            eye[2] = 1.0f;
        }
    }
}

void tRenderContext::SetViewport(float x, float y, float width, float height) {
    viewX = x;
    viewY = y;
    viewW = width;
    viewH = height;
    viewportDirty = true;
}

void tRenderContext::SetProjectionScale(float sx, float sy) {
    scaleX = sx;
    scaleY = sy;
    projectionDirty = true;
}

void tRenderContext::SetNear(float z) {
    g_Pipeline.nearZ = z;
    // Near feeds both halves of BeginView: the scale factors divide by it, and the frustum
    // receives it in the viewport half.
    projectionDirty = true;
    viewportDirty = true;
}

void tRenderContext::SetFar(float z) {
    g_Pipeline.farZ = z;
    g_Pipeline.invFar = 1.0f / z;
    projectionDirty = true;
    viewportDirty = true;
}

int32_t tRenderContext::FrameOption(int32_t id, intptr_t value) {
    // The upper bound is checked before the value is narrowed to 32 bits. The result is 0 whether
    // or not the buffer grew.
    if (id == GFXI_OPTION_LIT_CAPACITY && value > g_Pipeline.litCapacity && value <= kMaxLitCapacity)
        GrowLitBuffer(int32_t(value));
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Lights

void tRenderContext::SetLight(int32_t index, gfxiLight* light) {
    // Only the five records exist: any other index, negative ones included, changes nothing.
    if (index < 0 || index >= kLightCount || !light)
        return;
    // The light must be a tFrameLight, as the cast is unchecked. Its values are copied, so later
    // changes to the light need another SetLight.
    auto* l = static_cast<tFrameLight*>(light);
    tLightRecord& r = g_Pipeline.lights[index];
    r.on = 1;
    std::memcpy(r.position, l->Position(), sizeof r.position);
    std::memcpy(r.direction, l->Direction(), sizeof r.direction);
    std::memcpy(r.colour, l->Colour(), sizeof r.colour);
}

void tRenderContext::RemoveLight(int32_t index) {
    if (index < 0 || index >= kLightCount)
        return;
    g_Pipeline.lights[index].on = 0;
}

int32_t tRenderContext::AddLight(gfxiLight* light) {
    if (!light)
        return -1;
    // Record 4 is left to SetLight with its index.
    for (int32_t i = 0; i < 4; ++i) {
        // Takes the lowest free record: with 0 and 2 in use the light goes into 1. When all four
        // are on, the result is -1.
        if (!g_Pipeline.lights[i].on) {
            SetLight(i, light);
            return i;
        }
    }
    return -1;
}

void tRenderContext::ClearLights() {
    // Record 4 stays as it is; RemoveLight(4) turns it off.
    for (int32_t i = 0; i < 4; ++i)
        g_Pipeline.lights[i].on = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Batches

void tRenderContext::BeginBatch(float, float) {
    // EndBatch leaves the direct sink current while sortingActive stays set, so each new batch has
    // to select the sorting sink again.
    if (sortingActive && depthSink)
        currentSink = depthSink;
    currentSink->SetFrontToBack((state & GFXI_STATE_FRONT_TO_BACK) ? 1 : 0);
    currentSink->Reset();
}

void tRenderContext::EndBatch() {
    // The flush must come before the switch, or it would go to the direct sink instead of the one
    // that took the batch.
    currentSink->Flush();
    currentSink = directSink;
}
