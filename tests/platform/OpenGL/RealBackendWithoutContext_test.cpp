// The GL's own backend in a process without a GL context (as a headless
// run loads a level): the entry points GLEW loads are null there, and a
// call through one must do nothing rather than jump to address 0. A level
// whose GPU effects switch texture units (the wind streams, the fluid)
// then loads without a window.
#include <gtest/gtest.h>
#include <GL/glew.h>
#include "platform/OpenGL/GLBackend.h"

namespace {

TEST(RealBackendWithoutContext, LoadedEntryPointsThatAreMissingDoNothing) {
    if (glActiveTexture || glUseProgram || glBindBuffer)
        GTEST_SKIP() << "this process has a GL context";
    TUL::GL::Backend& gl = TUL::GL::realBackend();
    // Each of these goes through an entry point GLEW loads.
    gl.activeTexture(GL_TEXTURE1);
    gl.activeTexture(GL_TEXTURE0);
    gl.useProgram(0);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.blendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
    EXPECT_EQ(-1, gl.getUniformLocation(1, "u_dt"));
}

} // namespace
