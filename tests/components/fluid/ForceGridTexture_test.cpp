// The force-grid texture the GPU effects share and the linked-texture
// names: made once from the cells' static forces, bound on unit 1 by every
// user, placed by the offset; linked textures named "<base>_<i>" in full
// and bound on unit 2.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/fluid/ForceGridTexture.h"
#include "components/particlesystems/GpuEffectTestSupport.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

class ForceGridTextureTest : public GpuEffectFixture {};

TEST_F(ForceGridTextureTest, FirstUserUploadsTheStaticForcesRowMajorAndTheSecondOnlyBinds) {
    // The fixture gives each cell its own static force. The cells read as (column + 0.5, -row) in
    // the expected upload, so a swapped row and column or a flipped axis shows up.
    ForceGrid* grid = forceGrid(3, 2, V2f(18.0f, 12.0f), V2f(0.0f, 0.0f));
    ASSERT_NE(nullptr, grid);
    // Dynamic wind never reaches the texture.
    grid->cells[1].dynamicForce = V2f(9.0f, 9.0f);
    gl.clear();
    ForceGridTexture first, second;
    ASSERT_TRUE(first.acquire("first"));
    ASSERT_EQ(1u, gl.floatUploads.size());
    // Two floats for each of 3 x 2 cells, twelve in all, with row 0 before row 1. Cell 1 reads
    // (1.5, 0), with no trace of the (9, 9) set on its dynamic force.
    const std::vector<f32> expected = {0.5f, 0.0f, 1.5f, 0.0f, 2.5f, 0.0f, 0.5f, -1.0f, 1.5f, -1.0f, 2.5f, -1.0f};
    EXPECT_EQ(expected, gl.floatUploads[0]);
    const Calls images = gl.callsOf("glTexImage2D");
    ASSERT_FALSE(images.empty());
    // The last value stands for the pixel pointer: 1 with data, 0 in the empty grid's test. Taking
    // back() leaves room for earlier image calls made while the texture is created.
    EXPECT_EQ(Call("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RG32F, 3, 2, 0, GL_RG, GL_FLOAT, 1}), images.back());
    Texture* texture = TextureManager::instance().find(FixedSymbol("forceGridTexture"));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(texture->glName(), first.textureId);

    gl.clear();
    ASSERT_TRUE(second.acquire("second"));
    // Clearing the recorder drops the calls but keeps the float uploads, so the count of 1 is
    // still the first user's upload and the second user added none.
    EXPECT_TRUE(gl.floatUploads.size() == 1u && gl.callsOf("glTexImage2D").empty());
    EXPECT_EQ(first.textureId, second.textureId);
    EXPECT_EQ(V2f(3.0f, 2.0f), first.textureSize);
    EXPECT_EQ(first.textureSize, second.textureSize);
    // Unit 1 gets the texture clamped and linear; unit 0 is active after.
    const Calls expectedBinding = {
        Call("glActiveTexture", {GL_TEXTURE1}),
        Call("glBindTexture", {GL_TEXTURE_2D, double(first.textureId)}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}),
        Call("glActiveTexture", {GL_TEXTURE0}),
    };
    // The whole call list is compared, so an extra bind or a changed order fails as well. Leaving
    // unit 0 active matters to code that binds a texture without choosing a unit first.
    EXPECT_EQ(expectedBinding, gl.calls);
}

TEST_F(ForceGridTextureTest, AGridOfNoColumnsMakesAnEmptyTexture) {
    // Zero columns by four rows is a valid grid: acquire succeeds and the upload is recorded with
    // no floats in it, so users need no special case for an empty grid.
    forceGrid(0, 4, V2f(0.0f, 24.0f), V2f(0.0f, 0.0f));
    ForceGridTexture user;
    ASSERT_TRUE(user.acquire("user"));
    EXPECT_EQ(V2f(0.0f, 4.0f), user.textureSize);
    ASSERT_EQ(1u, gl.floatUploads.size());
    EXPECT_TRUE(gl.floatUploads[0].empty());
    EXPECT_EQ(Call("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RG32F, 0, 4, 0, GL_RG, GL_FLOAT, 0}),
              gl.callsOf("glTexImage2D").back());
}

TEST_F(ForceGridTextureTest, WithoutTheGridNodeNothingIsMadeAndTheUserIsToldOnce) {
    ForceGridTexture user;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(user.acquire("lonely"));
    EXPECT_FALSE(user.acquire("lonely"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("lonely"));
    // The first and last places of the name agree only when it occurs once. The check above is
    // needed too, since both searches would also agree on npos if nothing had been said.
    EXPECT_EQ(said.find("lonely"), said.rfind("lonely"));
    EXPECT_EQ(nullptr, TextureManager::instance().find(FixedSymbol("forceGridTexture")));
    EXPECT_FALSE(user.ready());
    // Acquiring fails before any texture unit is selected, so the GL state is as it was.
    EXPECT_TRUE(gl.callsOf("glActiveTexture").empty());
}

TEST_F(ForceGridTextureTest, OffsetTurnsTheUsersOriginIntoGridCornerCoordinates) {
    ForceGrid* grid = forceGrid(4, 4, V2f(40.0f, 20.0f), V2f(5.0f, -3.0f));
    Node* atGrid = make("atGrid");
    atGrid->setPosition(V2f(5.0f, -3.0f));
    Node* elsewhere = make("elsewhere");
    elsewhere->setPosition(V2f(1.0f, 2.0f));
    // The offset is half the grid's size, minus the grid's position, plus the user's position.
    // Here x is 20 - 5 + 5 = 20 and y is 10 + 3 - 3 = 10, so a user on the grid's centre gets half
    // the size.
    EXPECT_EQ(V2f(20.0f, 10.0f), ForceGridTexture::offset(*grid, atGrid));
    EXPECT_EQ(V2f(20.0f - 5.0f + 1.0f, 10.0f + 3.0f + 2.0f), ForceGridTexture::offset(*grid, elsewhere));
    // A null user counts as standing at the world origin: 20 - 5 = 15 and 10 + 3 = 13.
    EXPECT_EQ(V2f(15.0f, 13.0f), ForceGridTexture::offset(*grid, nullptr));
}

TEST_F(ForceGridTextureTest, LinkedTextureNamesKeepLongBasesWhole) {
    EXPECT_EQ("_0", LinkedTextures::textureName(Symbol(), 0));
    EXPECT_EQ("streams_1", LinkedTextures::textureName(Symbol("streams"), 1));
    // Two long bases that differ only past 255 characters name different
    // textures, so two effects never share a state.
    const std::string prefix(300, 'w');
    const std::string a = LinkedTextures::textureName(Symbol((prefix + "A").c_str()), 0);
    const std::string b = LinkedTextures::textureName(Symbol((prefix + "B").c_str()), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(prefix + "A_0", a);
}

TEST_F(ForceGridTextureTest, SettingTheBaseLogsBothNamesEveryTime) {
    LinkedTextures link;
    // The second round sets the same base again. It must log as the first did, so the setter can't
    // return early on an unchanged value.
    for (int round = 0; round < 2; ++round) {
        ::testing::internal::CaptureStdout();
        link.set(Symbol());
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, said.find("Streams: linkedTextures = \n")) << said;
        EXPECT_NE(std::string::npos, said.find("Streams: linkedTexturesFBO = _0\n")) << said;
        EXPECT_NE(std::string::npos, said.find("Streams: linkedTexturesFBO = _1\n")) << said;
    }
    EXPECT_EQ(FixedSymbol("_0"), link.name(0));
    EXPECT_EQ(FixedSymbol("_1"), link.name(1));
}

TEST_F(ForceGridTextureTest, LinkedTextureBindsOnUnitTwoWithItsSizeAndFallsBackToTheDefault) {
    // Only index 1 of the base "fluid" gets a texture. Index 0 has none under its name, which is
    // what sends the second case below to the default texture.
    Texture* state = texture("fluid_1", 32, 8, 1);
    Texture* fallback = TextureManager::instance().find(FixedSymbol("defaultTexture"));
    ASSERT_TRUE(state && fallback);
    LinkedTextures link;
    ::testing::internal::CaptureStdout();
    link.set(Symbol("fluid"));
    ::testing::internal::GetCapturedStdout();
    struct Case {
        u32 index;
        u32 name;
        V2f size;
    };
    for (const Case& c : {Case{1, state->glName(), V2f(32.0f, 8.0f)}, Case{0, fallback->glName(), V2f(16.0f, 16.0f)}}) {
        gl.clear();
        // The 7 is the uniform location that receives the texture's size. The fallback sends its
        // own size, 16 x 16, so the size always belongs to the texture that is really bound.
        link.bind(c.index, 7);
        const Calls expected = {Call("glUniform2f", {7, c.size.x, c.size.y}), Call("glActiveTexture", {GL_TEXTURE2}),
                                Call("glBindTexture", {GL_TEXTURE_2D, double(c.name)}),
                                Call("glActiveTexture", {GL_TEXTURE0})};
        EXPECT_EQ(expected, gl.calls) << "index " << c.index;
    }
    gl.clear();
    LinkedTextures::unbind();
    const Calls unbound = {Call("glActiveTexture", {GL_TEXTURE2}), Call("glBindTexture", {GL_TEXTURE_2D, 0}),
                           Call("glActiveTexture", {GL_TEXTURE0})};
    EXPECT_EQ(unbound, gl.calls);
}

} // namespace
