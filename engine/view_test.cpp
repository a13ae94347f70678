/*
 * Checks the camera's projection and view matrix, the view's light list and record, and the order
 * of port calls around a picture. The last test installs a recording table in place of the port,
 * runs Begin and End on a view with a camera and two lights, and compares the calls as text. The
 * installed table is shared by all views, so that test puts the old one back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/view.h"

namespace {

TEST(Camera, DefaultsAndDerivedScales) {
    tMatrixCamera camera;
    float xs, ys, xr, yr;
    camera.GetProjection(&xs, &ys, &xr, &yr);
    EXPECT_FLOAT_EQ(xs, 5.0f);
    EXPECT_NEAR(ys, 6.666667f, 1e-5f);
    EXPECT_FLOAT_EQ(xr, 0.2f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 100000.0f);
    EXPECT_EQ(camera.changed, 1u);

    camera.changed = 0;
    // Both scales double with the view plane at 2: 5 becomes 10 and 6.67 becomes 13.33. The mark
    // was cleared first so that the setter has to raise it.
    camera.SetViewPlane(2);
    camera.GetProjection(&xs, &ys, &xr, &yr);
    EXPECT_FLOAT_EQ(xs, 10.0f);
    EXPECT_NEAR(ys, 13.333333f, 1e-5f);
    EXPECT_EQ(camera.changed, 1u);

    camera.SetFieldOfView(0.6f, 0.5227723f);
    float hw, hh;
    camera.GetFieldOfView(&hw, &hh);
    EXPECT_FLOAT_EQ(hw, 0.6f);
    camera.GetProjection(&xs, &ys, &xr, &yr);
    EXPECT_NEAR(xs, 2 * 2 / 0.6f, 1e-5f);
}

TEST(Camera, MatrixCameraViewIsThePlacementsInverse) {
    // Nine rotation values, here the identity, then the position at 9 to 11. Without rotation the
    // inverse is just the negated position, -1, -2, -3.
    float placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
    tMatrixCamera camera(placement);
    float x, y, z;
    camera.GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
    camera.Update();
    const float* view = camera.GetViewMatrix();
    EXPECT_FLOAT_EQ(view[9], -1);
    EXPECT_FLOAT_EQ(view[10], -2);
    EXPECT_FLOAT_EQ(view[11], -3);
    EXPECT_EQ(camera.GetMatrix()[9], 1);
}

TEST(View, LightsAreAtMostFiveAndMoveDownWhenOneGoes) {
    tView view;
    ViewLight lights[6] = {};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view.AddLight(&lights[i]), i);
    EXPECT_EQ(view.AddLight(&lights[5]), -1) << "a sixth light is refused";
    EXPECT_EQ(view.GetLightCount(), 5);
    EXPECT_EQ(view.RemoveLight(0), 1);
    EXPECT_EQ(view.GetLight(0), &lights[1]);
    EXPECT_EQ(view.GetLight(1), &lights[2]);
    EXPECT_EQ(view.GetLightCount(), 4);
    // Four lights remain, numbered 0 to 3, so 4 is the first number past the end.
    for (int bad : {-1, 4, 99})
        EXPECT_EQ(view.RemoveLight(bad), 0) << bad;
    EXPECT_EQ(view.GetLightCount(), 4);
}

TEST(View, SettersFillTheRecordAndMarkTheViewChanged) {
    tView view;
    // The pointer stays on the view's own record, so it shows what later setters store.
    tViewRecord* r = view.GetViewRecord();
    EXPECT_EQ(r->width, 1.0f);
    EXPECT_EQ(r->ambient, 0xFFFFFFFFu);
    EXPECT_EQ(r->clearColour, 0u);
    view.changed = 0;
    view.SetViewport(0.25f, 0, 0.5f, 1);
    EXPECT_EQ(view.changed, 1u);
    view.changed = 0;
    view.SetClearColour(0x123456);
    EXPECT_EQ(r->clearColour, 0x123456u);
    EXPECT_EQ(view.changed, 1u);
    EXPECT_EQ(r->x, 0.25f);
}

// These are globals because the table holds plain function pointers, and a lambda that captures
// cannot become one.
std::vector<std::string> s_calls;
const float* cameraMatrix = nullptr;
const tViewPortCalls kRecorder = {
    [](tView*) { s_calls.push_back("SetView"); },
    [] { s_calls.push_back("BeginView"); },
    [](const float* m) {
        cameraMatrix = m;
        // Element 9 is the x part of the position, enough to tell which matrix arrived.
        s_calls.push_back("SetCameraMatrix " + std::to_string(int(m[9])));
    },
    [] { s_calls.push_back("ClearLights"); },
    [](ViewLight* l) {
        s_calls.push_back("AddLight " + std::to_string(l->colour));
        return 0;
    },
    [] { s_calls.push_back("EndView"); },
};

TEST(View, BeginAndEndBracketThePicture) {
    const tViewPortCalls* old = SetViewPortCalls(&kRecorder);
    // Placed at x = 4, so the view matrix has -4 there, the number expected in the recorded call.
    float placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0};
    tMatrixCamera camera(placement);
    tView view;
    view.SetCamera(&camera);
    ViewLight a{1, {0, 0, 1}}, b{2, {0, 1, 0}};
    view.AddLight(&a);
    view.AddLight(&b);
    view.Begin();
    view.End();
    EXPECT_EQ(s_calls, (std::vector<std::string>{"SetView", "BeginView", "SetCameraMatrix -4", "ClearLights",
                                                 "AddLight 1", "AddLight 2", "EndView"}))
        << "the camera's view matrix is worked out before the port reads it";
    // The port receives the camera's own matrix, not a copy of it.
    EXPECT_EQ(cameraMatrix, camera.GetViewMatrix());
    SetViewPortCalls(old);
}

} // namespace
