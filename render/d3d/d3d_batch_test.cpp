// What d3draster writes into its execute buffers: the batching of primitives into triangle instructions
// and fans, texture and blend switches, full buffers, and the render states and when they are sent.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/d3d/d3d_texture.h"
#include "render/d3d/testing/d3d_test_support.h"

using d3dtest::Draw;
using d3dtest::Driver;
using d3dtest::Executed;
using d3dtest::Polygon;

namespace {

// Runs the d3draster context against a recording driver and reads back what each test made it
// execute. A test calls Start itself, so that it can choose the device, and then Take between
// steps to empty the driver's log, so each check sees only what was executed since the last one.
// The fixture owns the materials, the context and the driver.
struct BatchTest : ::testing::Test {
    void Start(std::vector<shim::d3d::DeviceSpec> devices = {shim::d3d::rgb_emulation_device()}) {
        driver = std::make_unique<Driver>(devices);
        ASSERT_EQ(driver->Init(), 1);
        rc = driver->device->NewRenderContext();
        ASSERT_NE(rc, nullptr);
        opaque = Material(255);
        translucent = Material(128);
    }
    // The materials go back first, then the context, then the driver whose device made both. With
    // nothing started this does nothing, which the test that calls it by hand before its first
    // Start relies on; a caller that starts again must also clear objects and rc, since the
    // pointers are left as they were.
    void TearDown() override {
        for (gfxiObject* o : objects)
            o->Release();
        if (rc)
            rc->Release();
        driver.reset();
    }
    // The reference stays in objects and TearDown gives it back, so a test must not release the
    // material itself.
    gfxiMat* Material(uint8_t alpha) {
        gfxiMat* m = driver->device->NewMaterial();
        objects.push_back(m);
        m->SetColour(255, 255, 255, alpha);
        return m;
    }
    // The batches executed since the last call (state buffers and batch buffers alike).
    std::vector<Executed> Take() {
        // Swapping with an empty vector hands over the log and clears it in one step.
        std::vector<Executed> out;
        out.swap(driver->executed);
        return out;
    }
    // NextExecuteBuffer begins a batch buffer with vertex processing, while EmitRenderStates
    // begins its buffer with a render state instruction. The first opcode is therefore enough to
    // tell them apart; a buffer without instructions counts as a state buffer.
    static bool IsBatch(const Executed& e) {
        return !e.instructions.empty() && e.instructions[0].opcode == D3DOP_PROCESSVERTICES;
    }
    static std::vector<Executed> Batches(const std::vector<Executed>& all) {
        std::vector<Executed> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out), IsBatch);
        return out;
    }
    static std::vector<Executed> StateBuffers(const std::vector<Executed>& all) {
        std::vector<Executed> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [](const Executed& e) { return !IsBatch(e); });
        return out;
    }
    // The last value wins, as it would on the device when one state is sent twice. A state that
    // was not sent gives -1, so an expected -1 means it must be absent.
    static int StateValue(const std::vector<D3DSTATE>& states, DWORD type) {
        int value = -1;
        for (const D3DSTATE& s : states)
            if (s.dwState == type)
                value = int(s.dwArg);
        return value;
    }

    std::unique_ptr<Driver> driver;
    gfxiRenderContext* rc = nullptr;
    gfxiMat* opaque = nullptr;
    gfxiMat* translucent = nullptr;
    std::vector<gfxiObject*> objects;
};

TEST_F(BatchTest, PrimitivesShareTriangleInstructionsAndBecomeFans) {
    Start();
    rc->BeginFrame();
    // Drops the state buffer that BeginFrame sends because a new build marks all states dirty.
    Take();
    rc->BeginView();
    auto a = Polygon(3, 50, 50), b = Polygon(3, 80, 50), quad = Polygon(4, 110, 50),
         pentagon = Polygon(5, 140, 50);
    Draw(rc, opaque, a);
    Draw(rc, opaque, b);
    Draw(rc, opaque, quad);
    Draw(rc, opaque, pentagon);
    rc->EndView();
    rc->EndFrame();
    const std::vector<Executed> batches = Batches(Take());
    ASSERT_EQ(batches.size(), 1u);
    const Executed& e = batches[0];
    // 3 + 3 + 4 + 5 vertices: a fan adds its own corners once and repeats none for its triangles.
    EXPECT_EQ(e.data.dwVertexCount, 15u);
    EXPECT_EQ(e.vertices.size(), 15u);
    // The first triangle took vertices 0 to 2, so the second one starts at 3.
    EXPECT_EQ(e.vertices[3].sx, b[0].x);
    // One texture handle (none), one triangle instruction with every triangle.
    const std::vector<D3DSTATE> states = e.States();
    // No blend switch is expected: the frame's first states set blendState to 0, which is what an
    // opaque primitive asks for.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].dwState, DWORD(D3DRENDERSTATE_TEXTUREHANDLE));
    EXPECT_EQ(states[0].dwArg, 0u);
    int triangleInstructions = 0;
    for (const auto& in : e.instructions)
        if (in.opcode == D3DOP_TRIANGLE) {
            ++triangleInstructions;
            // 1 + 1 + 2 + 3 triangles. The instruction is written with a count of 1 and
            // CloseTriangleInstruction puts the real count in when the buffer is flushed.
            EXPECT_EQ(in.count, 7);
        }
    EXPECT_EQ(triangleInstructions, 1);
    EXPECT_EQ(e.instructions.back().opcode, D3DOP_EXIT);
    // Each fan turns about its first vertex: the quad at 6 gives 6,7,8 and 6,8,9. The low bits of
    // a fan's first triangle tell how many follow it, 1 for the quad and 2 for the pentagon, and a
    // lone triangle has 0 there.
    struct Expected {
        WORD v1, v2, v3, flags;
    } expected[] = {{0, 1, 2, 0x700},    {3, 4, 5, 0x700},    {6, 7, 8, 0x701},   {6, 8, 9, 0x71F},
                    {10, 11, 12, 0x702}, {10, 12, 13, 0x71F}, {10, 13, 14, 0x71F}};
    const std::vector<D3DTRIANGLE> triangles = e.Triangles();
    ASSERT_EQ(triangles.size(), 7u);
    for (size_t i = 0; i < triangles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(triangles[i].v1, expected[i].v1);
        EXPECT_EQ(triangles[i].v2, expected[i].v2);
        EXPECT_EQ(triangles[i].v3, expected[i].v3);
        EXPECT_EQ(triangles[i].wFlags, expected[i].flags);
    }
}

TEST_F(BatchTest, AFullBufferIsExecutedAndTheNextStartsWithItsTexture) {
    Start();
    // The counts below depend on this limit: 170 triangles use 510 vertices, and one more would
    // need 513.
    ASSERT_EQ(static_cast<tD3DRenderContext*>(rc)->VertexLimit(), 512);
    rc->BeginFrame();
    rc->BeginView();
    Take();
    for (int i = 0; i < 170; ++i) { // 510 vertices
        auto t = Polygon(3, 50, 50);
        Draw(rc, opaque, t);
    }
    // Two vertices are still free and nothing has been executed: a buffer is flushed when a
    // primitive does not fit, not when it is nearly full.
    EXPECT_TRUE(Take().empty());
    auto more = Polygon(3, 60, 60); // would be the 511th to 513th
    Draw(rc, opaque, more);
    std::vector<Executed> first = Take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].data.dwVertexCount, 510u);
    rc->EndView();
    std::vector<Executed> second = Take();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].data.dwVertexCount, 3u);
    EXPECT_EQ(second[0].vertices[0].sx, more[0].x);
    // The material has no texture, yet the handle 0 is sent again, because NextExecuteBuffer
    // resets lastTexture to a value that no texture equals. Without that reset this would be -1.
    EXPECT_EQ(StateValue(second[0].States(), D3DRENDERSTATE_TEXTUREHANDLE), 0);
    // Vertex numbers start again from 0 in each buffer, as vertexCount is reset with it.
    EXPECT_EQ(second[0].Triangles()[0].v1, 0);
    rc->EndFrame();
}

TEST_F(BatchTest, BlendingFollowsTranslucencyAcrossBatches) {
    Start();
    rc->BeginFrame();
    rc->BeginView();
    Take();
    auto a = Polygon(3, 50, 50), b = Polygon(3, 60, 60);
    Draw(rc, opaque, a);
    Draw(rc, translucent, b);
    rc->EndView();
    std::vector<Executed> first = Batches(Take());
    // A change of translucency closes the triangle instruction and opens another in the same
    // buffer; it does not flush.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(StateValue(first[0].States(), D3DRENDERSTATE_BLENDENABLE), 1);
    // The next view starts with blending still on: a translucent primitive sends nothing more.
    rc->BeginView();
    Draw(rc, translucent, a);
    Draw(rc, opaque, b);
    rc->EndView();
    std::vector<Executed> second = Batches(Take());
    ASSERT_EQ(second.size(), 1u);
    const std::vector<D3DSTATE> states = second[0].States();
    ASSERT_EQ(states.size(), 2u); // the texture handle, then blending off for the opaque one
    EXPECT_EQ(states[1].dwState, DWORD(D3DRENDERSTATE_BLENDENABLE));
    EXPECT_EQ(states[1].dwArg, 0u);
    rc->EndFrame();

    // Blending left on when the device is rebuilt: the rebuilt device starts with it off, and the first
    // translucent primitive must turn it on again.
    rc->BeginFrame();
    rc->BeginView();
    // The frame before ended with an opaque primitive, so this one turns blending on and leaves
    // blendState at 1 for the rebuild.
    Draw(rc, translucent, a);
    rc->EndView();
    rc->EndFrame();
    rc->DisplayChange(GFXI_DISPLAY_BEFORE_CHANGE);
    rc->DisplayChange(GFXI_DISPLAY_AFTER_CHANGE);
    Take();
    rc->BeginFrame();
    rc->BeginView();
    Draw(rc, translucent, b);
    rc->EndView();
    rc->EndFrame();
    // The new device gets blending off in the frame's state buffer and then on in the batch.
    // StateValue keeps the later one, so 1 shows that the batch did send its switch; a blendState
    // still at 1 from the old build would have left 0 here.
    std::vector<D3DSTATE> sent;
    for (const Executed& e : Take())
        for (const D3DSTATE& s : e.States())
            sent.push_back(s);
    EXPECT_EQ(StateValue(sent, D3DRENDERSTATE_BLENDENABLE), 1);
}

TEST_F(BatchTest, EmptyViewsAndTheNoExecuteBitExecuteNothing) {
    Start();
    rc->BeginFrame();
    Take();
    rc->BeginView();
    rc->EndView();
    // With no triangles in the batch, FlushExecuteBuffer unlocks the buffer and returns before
    // executing it.
    EXPECT_TRUE(Take().empty());
    rc->SetState(GFXI_STATE_NO_EXECUTE, 1);
    rc->BeginView();
    auto a = Polygon(3, 50, 50);
    // The primitive is still accepted and written to the buffer; the state bit is looked at in the
    // flush, which then discards the batch.
    EXPECT_EQ(Draw(rc, opaque, a), 1);
    rc->EndView();
    EXPECT_TRUE(Take().empty());
    rc->EndFrame();
}

TEST_F(BatchTest, StatesOfTheImmediateGroupAreSentInsideAFrameAndOthersWait) {
    Start();
    rc->BeginFrame();
    // The frame's first states go out in one buffer. On failure the message shows the scene flag
    // and the dirty mask, the two values on which BeginFrame's sending depends.
    ASSERT_EQ(driver->executed.size(), 1u) << static_cast<tD3DRenderContext*>(rc)->SceneFlag() << " "
                                           << static_cast<tD3DRenderContext*>(rc)->DirtyMask();
    const std::vector<D3DSTATE> first = Take().at(0).States();
    EXPECT_EQ(StateValue(first, D3DRENDERSTATE_CULLMODE), int(D3DCULL_NONE));
    EXPECT_EQ(StateValue(first, D3DRENDERSTATE_TEXTUREMAPBLEND), int(D3DTBLEND_MODULATE));
    EXPECT_EQ(StateValue(first, D3DRENDERSTATE_FILLMODE), int(D3DFILL_SOLID));

    rc->BeginView();
    auto a = Polygon(3, 50, 50), b = Polygon(3, 60, 60);
    Draw(rc, opaque, a);
    // Inside an open view this flushes the batch, sends the states and opens another buffer, so
    // the first triangle is still drawn solid.
    rc->SetState(GFXI_STATE_WIREFRAME, 1);
    Draw(rc, opaque, b);
    std::vector<Executed> sent = Take();
    ASSERT_EQ(sent.size(), 2u); // the batch so far, then the states
    EXPECT_TRUE(IsBatch(sent[0]));
    EXPECT_EQ(StateValue(sent[1].States(), D3DRENDERSTATE_FILLMODE), int(D3DFILL_WIREFRAME));
    rc->EndView();
    std::vector<Executed> last = Take();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].vertices[0].sx, b[0].x); // the later primitive went to a new batch

    rc->SetState(GFXI_STATE_PERSPECTIVE, 1); // waits for the next frame
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(rc->GetState() & GFXI_STATE_FRONT_TO_BACK, 0u);
    // SetState returns at once for this bit, so the state keeps reading as before.
    rc->SetState(GFXI_STATE_FRONT_TO_BACK, 1);
    EXPECT_EQ(rc->GetState() & GFXI_STATE_FRONT_TO_BACK, 0u);
    rc->EndFrame();
    rc->BeginFrame();
    EXPECT_EQ(StateValue(Take().at(0).States(), D3DRENDERSTATE_TEXTUREPERSPECTIVE), 1);
    rc->EndFrame();
}

TEST_F(BatchTest, DepthSettingsWaitForTheDepthBuffer) {
    Start();
    rc->BeginFrame();
    Take();
    // With the depth buffer off the comparison is stored but not sent.
    rc->SetDepthCompare(2);
    EXPECT_TRUE(Take().empty());
    rc->SetState(GFXI_STATE_ZBUFFER, 1);
    // Turning the depth buffer on sends the enable, the write flag and the comparison stored
    // earlier; index 2 is D3DCMP_LESS in kDepthCompareTable.
    const std::vector<D3DSTATE> states = Take().at(0).States();
    EXPECT_EQ(StateValue(states, D3DRENDERSTATE_ZENABLE), 1);
    EXPECT_EQ(StateValue(states, D3DRENDERSTATE_ZWRITEENABLE), 1);
    EXPECT_EQ(StateValue(states, D3DRENDERSTATE_ZFUNC), int(D3DCMP_LESS));
    rc->EndFrame();
}

TEST_F(BatchTest, BlendAndFilterStatesFollowTheDevice) {
    // The device's capabilities, the bits switched on and the values expected, with -1 for a state
    // that must not be sent. With both-source alpha the one source factor also settles the
    // destination, so no destination factor is expected. The last case asks for mip-mapping on a
    // device without mip-linear filtering and falls back to plain linear.
    struct Case {
        const char* name;
        DWORD shade, src, dest;
        gfxiStateFlags on;
        int stippled, srcBlend, destBlend, filter;
    } cases[] = {
        {"stippled alpha only", D3DPSHADECAPS_ALPHAFLATSTIPPLED, D3DPBLENDCAPS_SRCALPHA,
         D3DPBLENDCAPS_INVSRCALPHA, GFXI_STATE_ALPHA_BLEND, 1, int(D3DBLEND_SRCALPHA),
         int(D3DBLEND_INVSRCALPHA), -1},
        {"both-source alpha", D3DPSHADECAPS_ALPHAFLATBLEND, D3DPBLENDCAPS_BOTHSRCALPHA, 0,
         GFXI_STATE_ALPHA_BLEND, -1, int(D3DBLEND_BOTHSRCALPHA), -1, -1},
        {"filter with mip-mapping, no mip linear", 0, 0, 0, GFXI_STATE_FILTER | GFXI_STATE_MIPMAP, -1, -1, -1,
         int(D3DFILTER_LINEAR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shim::d3d::DeviceSpec s = shim::d3d::rgb_emulation_device();
        s.emulation.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | c.shade;
        s.emulation.dpcTriCaps.dwSrcBlendCaps = c.src;
        s.emulation.dpcTriCaps.dwDestBlendCaps = c.dest;
        // The device is fixed when the driver starts, so each case needs a new one. The objects
        // and rc are cleared before Start, or the last TearDown would release the old ones twice.
        TearDown();
        objects.clear();
        rc = nullptr;
        Start({s});
        rc->BeginFrame();
        Take();
        rc->SetState(c.on, 1);
        const std::vector<Executed> sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        const std::vector<D3DSTATE> states = sent[0].States();
        EXPECT_EQ(StateValue(states, D3DRENDERSTATE_STIPPLEDALPHA), c.stippled);
        EXPECT_EQ(StateValue(states, D3DRENDERSTATE_SRCBLEND), c.srcBlend);
        EXPECT_EQ(StateValue(states, D3DRENDERSTATE_DESTBLEND), c.destBlend);
        EXPECT_EQ(StateValue(states, D3DRENDERSTATE_TEXTUREMAG), c.filter);
        EXPECT_EQ(StateValue(states, D3DRENDERSTATE_TEXTUREMIN), c.filter);
        rc->EndFrame();
    }
}

TEST_F(BatchTest, SoftwareOptionsChangeNothingAndTheFrontFacingTestKeepsTheGivenOrder) {
    Start();
    const gfxiStateFlags before = rc->GetState();
    EXPECT_EQ(rc->DriverOption(GFXI_OPTION_SET_SOFT, 1), 0);
    EXPECT_EQ(rc->GetState(), before);
    auto* frame = static_cast<tRenderContext*>(rc);
    // The same three corners in two orders: swapping the last two reverses the winding, and with
    // it the answer.
    const gfxiVertex p0{0, 0, 0.5f, 1, 0, 0, 0, 0}, p1{1, 0, 0.5f, 1, 0, 0, 0, 0},
        p2{0, 1, 0.5f, 1, 0, 0, 0, 0};
    EXPECT_TRUE(frame->IsFrontFacing(p0, p1, p2));
    EXPECT_FALSE(frame->IsFrontFacing(p0, p2, p1));
}

TEST_F(BatchTest, ALostPrimarySkipsTheRestOfTheFrame) {
    Start();
    rc->BeginFrame();
    rc->BeginView();
    Take();
    auto a = Polygon(3, 50, 50);
    Draw(rc, opaque, a);
    // The triangle is already in the buffer, so the loss is found by the flush in EndView, which
    // checks the primary before it executes and clears the scene flag.
    shim::ddraw::lose_surfaces();
    rc->EndView();
    EXPECT_TRUE(Batches(Take()).empty());
    EXPECT_EQ(static_cast<tD3DRenderContext*>(rc)->SceneFlag(), 0);
    rc->EndFrame();
    // Once the host has its back surface back, the next frame restores the primary and draws again.
    driver->display->GetBackSurface()->GetSurface()->Restore();
    rc->BeginFrame();
    rc->BeginView();
    Draw(rc, opaque, a);
    rc->EndView();
    rc->EndFrame();
    EXPECT_EQ(Batches(Take()).size(), 1u);
}

TEST_F(BatchTest, APrimaryLostWhenABufferFillsLeavesTheNextFramesBuffersFree) {
    Start();
    auto fill = [&] {
        // 171 triangles need 513 vertices against a limit of 512, so the last one flushes the
        // buffer from inside DrawPrimitive and goes into the next.
        for (int i = 0; i < 171; ++i) { // one more triangle than a buffer holds
            auto t = Polygon(3, 50, 50);
            Draw(rc, opaque, t);
        }
    };
    rc->BeginFrame();
    rc->BeginView();
    fill();
    rc->EndView();
    rc->EndFrame();
    Take();

    rc->BeginFrame();
    rc->BeginView();
    shim::ddraw::lose_surfaces(); // found by the flush of the full buffer
    // The flush clears the scene flag, NextExecuteBuffer then returns without locking a buffer,
    // and the last triangle is refused. Were a buffer locked here, it would stay so into the next
    // frame.
    fill();
    rc->EndView();
    rc->EndFrame();
    EXPECT_EQ(static_cast<tD3DRenderContext*>(rc)->SceneFlag(), 0);
    driver->display->GetBackSurface()->GetSurface()->Restore();
    Take();

    rc->BeginFrame();
    rc->BeginView();
    fill();
    rc->EndView();
    rc->EndFrame();
    const std::vector<Executed> batches = Batches(Take());
    // 510 vertices in the first batch and 3 in the second: both buffers the view came to could be
    // written.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].data.dwVertexCount + batches[1].data.dwVertexCount, 513u);
}

} // namespace
