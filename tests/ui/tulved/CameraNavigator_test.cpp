// The editor camera's navigator: the wheel zooms about the pointer within
// its limits, only a right drag pans, and a visible width that is not above
// zero keeps the zoom.
#include <cmath>
#include "EditorCoreFixture.h"
#include "ui/tulved/tools/CameraNavigator.h"

namespace KestraneTest {
namespace {

using TUL::CameraNavigator;
using TUL::V2f;

class CameraNavigatorTest : public EditorCoreFixture {};

TEST_F(CameraNavigatorTest, OneWheelStepZoomsTwoPercentTowardThePointer) {
    directors->setTargetPosition(V2f(10.0f, 5.0f), true);
    CameraNavigator navigator(true, directors);
    // The wheel call carries a delta and no position, so this press gives the navigator its
    // pointer position. Button 0 does not pan, so the camera stays put.
    navigator.onMousePressed(1500, 800, 0);
    const V2f p = directors->screenToWorld(V2f(1500.0f, 800.0f));
    const V2f c = directors->position;
    // p and c must be read before this call, because zooming changes what screenToWorld returns.
    // The camera then goes 2 percent of the way from c to p.
    navigator.onMouseWheel(16000);
    EXPECT_FLOAT_EQ(directors->zoom, 1.02f);
    const V2f expected = c + 0.02f * (p - c);
    EXPECT_NEAR(directors->position.x, expected.x, 1e-4f);
    EXPECT_NEAR(directors->position.y, expected.y, 1e-4f);
    navigator.onMouseWheel(-16000);
    // A step out multiplies by 0.98 instead of dividing by 1.02, so one step in and one out end at
    // 0.9996, not at 1.
    EXPECT_FLOAT_EQ(directors->zoom, 1.02f * 0.98f);
}

TEST_F(CameraNavigatorTest, ZoomStaysWithinItsLimitsAndALockedNavigatorIgnoresTheWheel) {
    CameraNavigator navigator(true, directors);
    const struct {
        float start;
        int delta;
        float expected;
    } rows[] = {{499.0f, 16000, 500.0f}, {0.05f, -16000, 0.05f}, {1.0f, 160000, 1.2f}};
    for (const auto& row : rows) {
        directors->setZoom(true, row.start);
        navigator.onMouseWheel(row.delta);
        EXPECT_FLOAT_EQ(directors->zoom, row.expected) << row.start;
    }
    navigator.lock();
    navigator.onMouseWheel(16000);
    // The last row left the zoom at 1.2, so an ignored wheel must still show that value.
    EXPECT_FLOAT_EQ(directors->zoom, 1.2f);
}

TEST_F(CameraNavigatorTest, OnlyARightDragPansAndOnlyWithPanningOn) {
    const struct {
        bool panning;
        unsigned button;
        bool pans;
    } rows[] = {{true, 0, false}, {true, 2, false}, {true, 1, true}, {false, 1, false}};
    for (const auto& row : rows) {
        directors->setTargetPosition(V2f(0.0f, 0.0f), true);
        CameraNavigator navigator(row.panning, directors);
        navigator.onMousePressed(900, 500, row.button);
        const V2f a = directors->screenToWorld(V2f(900.0f, 500.0f));
        const V2f b = directors->screenToWorld(V2f(1000.0f, 560.0f));
        navigator.onMouseMoved(1000, 560);
        // The camera moves against the drag, which keeps the grabbed world point under the
        // pointer. Both points are measured before the move, while the camera is still at the
        // origin.
        const V2f expected = row.pans ? -(b - a) : V2f(0.0f, 0.0f);
        EXPECT_NEAR(directors->position.x, expected.x, 1e-4f) << row.button << " " << row.panning;
        EXPECT_NEAR(directors->position.y, expected.y, 1e-4f) << row.button << " " << row.panning;
        navigator.onMouseReleased(1000, 560, row.button);
    }
}

// A view without a design resolution or window asks for a width of 0: the
// zoom stays as it was rather than going infinite.
TEST_F(CameraNavigatorTest, AVisibleWidthNotAboveZeroKeepsTheZoom) {
    CameraNavigator navigator(true, directors);
    directors->setZoom(true, 1.5f);
    // NAN is false in every comparison, so a guard written as "width <= 0" would let it through;
    // the test has to be "not above zero".
    for (float width : {0.0f, -4.0f, NAN}) {
        navigator.setVisibleWidth(width);
        EXPECT_FLOAT_EQ(directors->zoom, 1.5f) << width;
        EXPECT_TRUE(std::isfinite(directors->zoom));
    }
    // Half the camera's width doubles the zoom, which shows that the guard still lets a usable
    // width through.
    navigator.setVisibleWidth(directors->size.x / 2.0f);
    EXPECT_FLOAT_EQ(directors->zoom, 2.0f);
}

} // namespace
} // namespace KestraneTest
