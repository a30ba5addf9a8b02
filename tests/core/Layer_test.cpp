/*
 * Checks the static layer tables and the rules that change them. Fifty-five layers, 0 to 54, share
 * global arrays for visibility, locks and parallax, and the fixture registers the module again
 * around each test so that one test's edits can't reach the next. Most tests first force a table
 * into a known state, call one range function, then compare the whole table as a 64-bit mask, so a
 * change to a wrong layer shows up too.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

using namespace TUL;

namespace {

// The layer tables live for the whole program: every test starts from the
// start-up state and leaves it behind.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { Layer::registerModule(); }
    void TearDown() override { Layer::registerModule(); }

    // Both ends are included: bits(39, 41) sets three bits. A first above last gives an empty
    // mask, and last must stay below 64 for the shift to be defined.
    static u64 bits(u32 first, u32 last) {
        u64 mask = 0;
        for (u32 n = first; n <= last; ++n) mask |= u64(1) << n;
        return mask;
    }
};

} // namespace

TEST_F(LayerTest, DepthSpreadsEachLayerOverItsOwnFiftyFifthAndMeetsTheNextAtFifteen) {
    // The expected values fit (layer + z / 15) / 55: layer 21 at z 15 gives 22 / 55 = 0.4, exactly
    // where layer 22 begins.
    EXPECT_EQ(Layer::depth(21, 0.0f), static_cast<f32>(21.0 / 55.0));
    EXPECT_EQ(Layer::depth(21, 15.0f), 0.4f);
    EXPECT_EQ(Layer::depth(22, 0.0f), 0.4f);
    EXPECT_EQ(Layer::depth(0, 0.0f), 0.0f);
    EXPECT_EQ(Layer::depth(54, 15.0f), 1.0f);
    EXPECT_LT(Layer::depth(21, 7.5f), Layer::depth(22, 0.0f));
    EXPECT_GT(Layer::depth(21, 7.5f), Layer::depth(21, 0.0f));
}

TEST_F(LayerTest, StartsAllVisibleWithTheBackAndTheFrameBuffersLockedAndTheDefaultParallax) {
    EXPECT_EQ(Layer::visibleMask(), bits(0, 54));
    EXPECT_EQ(Layer::lockedMask(), bits(0, 0) | bits(39, 41));
    const struct {
        u32 layer;
        f32 factor;
    } table[] = {{0, 0.0f},   {1, 0.999f}, {2, 0.95f}, {3, 0.85f},  {4, 0.75f},  {5, 0.65f}, {6, 0.55f},
                 {7, 0.45f},  {8, 0.35f},  {9, 0.25f}, {10, 0.15f}, {11, 0.0f},  {21, 0.0f}, {33, 0.0f},
                 {34, -0.1f}, {35, -0.3f}, {36, -0.5f}, {37, 0.0f}, {52, 0.0f},  {54, 0.0f}};
    for (const auto& row : table) EXPECT_EQ(Layer::parallaxFactor[row.layer], row.factor) << "layer " << row.layer;
    const EnumDescriptor* names = EnumDescriptor::find(ValueType::Layer);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->valueOf("main"), 21u);
    EXPECT_EQ(names->valueOf("camera2.fb0"), 41u);
    EXPECT_EQ(names->valueOf("UI_EDITOR"), 53u);
    // An unknown name yields 0, which is also a valid layer number, so the result alone can't tell
    // the two apart.
    EXPECT_EQ(names->valueOf("no such layer"), 0u);
}

TEST_F(LayerTest, ResetThenDefaultParallaxRestoresExactlyTheTable) {
    f32 before[Layer::count];
    std::copy(std::begin(Layer::parallaxFactor), std::end(Layer::parallaxFactor), before);
    Layer::parallaxFactor[21] = 0.25f;  // not a parallax layer: the reset clears it too
    Layer::resetParallax();
    for (f32 factor : Layer::parallaxFactor) EXPECT_EQ(factor, 0.0f);
    // Restoring the defaults matches the saved copy only because the reset has already put layer
    // 21 back to 0; this call would have left its 0.25 alone.
    Layer::setDefaultParallax();
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(Layer::parallaxFactor)));

    // The defaults only touch the parallax layers.
    Layer::parallaxFactor[21] = 0.25f;
    Layer::setDefaultParallax();
    EXPECT_EQ(Layer::parallaxFactor[21], 0.25f);
}

TEST_F(LayerTest, ShowOnlyWorksOnTheEditableLayersAndLeavesTheOthersAsTheyWere) {
    // Hide the untouchable ones first, to see that showOnly leaves them.
    for (u32 n : {0u, 39u, 40u, 41u, 52u, 53u, 54u}) Layer::visible[n] = false;
    // One untouchable layer is visible and the other six hidden, so forcing them either way would
    // change the mask.
    Layer::visible[40] = true;

    Layer::showOnly(11, 20, true);
    const u64 untouched = bits(40, 40);  // the only visible one of 0, 39-41, 52-54
    EXPECT_EQ(Layer::visibleMask(), bits(11, 20) | untouched);

    // With false the range no longer limits anything: layers 11 to 20 stay visible and the other
    // editable ones come back.
    Layer::showOnly(11, 20, false);
    EXPECT_EQ(Layer::visibleMask(), bits(1, 38) | bits(42, 51) | untouched);

    // A range over the frame buffers and beyond 51 still only touches 1-51.
    Layer::showOnly(0, 54, true);
    EXPECT_EQ(Layer::visibleMask(), bits(1, 38) | bits(42, 51) | untouched);
    // Layers 39 to 41 lie inside this range, yet 39 and 41 stay hidden and 40 keeps its earlier
    // state.
    Layer::showOnly(30, 45, true);
    EXPECT_EQ(Layer::visibleMask(), bits(30, 38) | bits(42, 45) | untouched);
}

TEST_F(LayerTest, UnlockRangeLeavesTheBackTheFrameBuffersAndTheEditorLayersLocked) {
    for (u32 n = 0; n < 55; ++n) Layer::locked[n] = true;
    Layer::unlockRange(0, 54);
    // Layers 52 to 54 start out unlocked, so they are locked here only because the loop locked
    // them and unlockRange passed over them.
    EXPECT_EQ(Layer::lockedMask(), bits(0, 0) | bits(39, 41) | bits(52, 54));

    for (u32 n = 0; n < 55; ++n) Layer::locked[n] = true;
    Layer::unlockRange(20, 22);
    EXPECT_EQ(Layer::lockedMask(), bits(0, 54) & ~bits(20, 22));
    // The ends are not swapped, so layers 10 to 30 keep their locks apart from the three opened
    // before.
    Layer::unlockRange(30, 10);  // an empty range
    EXPECT_EQ(Layer::lockedMask(), bits(0, 54) & ~bits(20, 22));
}

TEST_F(LayerTest, LayerKindsDecideWhichMatrixDrawsThem) {
    // The rows sit on both sides of each change of kind, such as 38 and 39 or 48 and 49. Layers 52
    // and 54 are of none of the three kinds, although 53 between them is a screen layer.
    const struct {
        u32 layer;
        bool screen;
        bool design;
        bool frameBuffer;
    } table[] = {
        {0, false, false, false},  {21, false, false, false}, {38, false, false, false}, {39, true, false, true},
        {40, true, false, true},   {41, true, false, true},   {42, false, false, false}, {43, false, false, false},
        {45, false, false, false}, {46, false, true, false},  {47, false, true, false},   {48, false, true, false},
        {49, true, false, false},  {50, true, false, false},  {51, true, false, false},   {52, false, false, false},
        {53, true, false, false},  {54, false, false, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Layer::isScreenSpace(row.layer), row.screen) << "layer " << row.layer;
        EXPECT_EQ(Layer::isDesignLayer(row.layer), row.design) << "layer " << row.layer;
        EXPECT_EQ(Layer::isFrameBufferLayer(row.layer), row.frameBuffer) << "layer " << row.layer;
    }
}
