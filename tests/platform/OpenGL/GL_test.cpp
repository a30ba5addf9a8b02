/*
 * Pins down the GL layer by the exact GL calls it issues: a test creates a recording backend, runs
 * the layer's code and compares the recorded list in content and order. Nothing passes the
 * recorder to the code under test, so it reaches it through shared state and has to be created
 * first. Clearing the recorder between steps limits a comparison to the step just run. Vertex
 * buffers, render state, shader linking, uniforms and the reading of the context's strings are
 * covered this way, while the staging array needs no GL at all.
 */
#include <gtest/gtest.h>

#include "platform/OpenGL/GL.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "platform/OpenGL/StagingArray.h"
#include "platform/System.h"

namespace {

using namespace TUL;
using GL::Call;
using GL::Calls;

TEST(GLVertexBuffer, StreamBuffersStayDirtyWhileStaticOnesUploadOnce) {
    GL::RecordingBackend gl;
    const f32 data[6] = {0, 1, 2, 3, 4, 5};

    // The recorder hands out buffer names from 1 in order of initialisation, and the expected
    // bindings below rely on that: the stream buffer is 1, the static one 2.
    GL::VertexBuffer stream;
    stream.init(GL_STREAM_DRAW);
    GL::VertexBuffer still;
    still.init(GL_STATIC_DRAW);
    EXPECT_EQ(stream.name, 1u);
    EXPECT_EQ(still.name, 2u);
    // Forgets what init recorded, so that the comparison starts at the first upload.
    gl.clear();

    // Two rounds are needed: in the first both buffers behave alike, and only the second shows the
    // static one skipping its data.
    for (int frame = 0; frame < 2; ++frame) {
        stream.upload(6, 3, data);
        still.upload(6, 3, data);
    }
    // Sizes are in bytes: 6 floats of 4 bytes make 24. The recorder notes the data pointer as 0
    // for null and 1 for anything else, so an orphaning call, which only gives the buffer fresh
    // storage, differs from the filling call in that argument.
    const Call bindStream{"glBindBuffer", {GL_ARRAY_BUFFER, 1}};
    const Call bindStatic{"glBindBuffer", {GL_ARRAY_BUFFER, 2}};
    const Call orphanStream{"glBufferData", {GL_ARRAY_BUFFER, 24, 0, GL_STREAM_DRAW}};
    const Call fillStream{"glBufferData", {GL_ARRAY_BUFFER, 24, 1, GL_STREAM_DRAW}};
    const Call orphanStatic{"glBufferData", {GL_ARRAY_BUFFER, 24, 0, GL_STATIC_DRAW}};
    const Call fillStatic{"glBufferData", {GL_ARRAY_BUFFER, 24, 1, GL_STATIC_DRAW}};
    // The first round gives three calls for each buffer, the second three for the stream buffer
    // and one for the static. The static buffer is still bound when its upload is skipped, so
    // after upload the buffer is the current one in either case.
    EXPECT_EQ(gl.calls, (Calls{bindStream, orphanStream, fillStream, bindStatic, orphanStatic, fillStatic,
                               bindStream, orphanStream, fillStream, bindStatic}));
    EXPECT_TRUE(stream.dirty);
    EXPECT_FALSE(still.dirty);
    // The count is in floats, not vertices: 6 floats at 3 per vertex describe 2 vertices.
    EXPECT_EQ(still.count, 6u);
    EXPECT_EQ(still.floatsPerVertex, 3u);

    // Empty uploads: a stream buffer is orphaned to nothing and stays dirty;
    // a fresh static buffer becomes clean and empty.
    gl.clear();
    stream.upload(0, 3, data);
    GL::VertexBuffer emptyStatic;
    emptyStatic.init(GL_STATIC_DRAW);
    emptyStatic.upload(0, 3, data);
    // With a count of 0 the filling call is left out, although the data pointer isn't null.
    EXPECT_EQ(gl.callsOf("glBufferData"), (Calls{{"glBufferData", {GL_ARRAY_BUFFER, 0, 0, GL_STREAM_DRAW}},
                                                 {"glBufferData", {GL_ARRAY_BUFFER, 0, 0, GL_STATIC_DRAW}}}));
    EXPECT_TRUE(stream.dirty);
    EXPECT_FALSE(emptyStatic.dirty);

    // Re-initialising keeps the usage and makes the buffer dirty again.
    still.release();
    // Without the dirty flag a static buffer would skip its next upload, and the storage made by
    // this init would stay empty.
    still.init();
    EXPECT_EQ(still.usage, static_cast<GLenum>(GL_STATIC_DRAW));
    EXPECT_TRUE(still.dirty);
}

TEST(GLVertexBuffer, AttributesAndDraws) {
    GL::RecordingBackend gl;
    GL::VertexBuffer buffer;
    const u16 indices[3] = {0, 1, 2};
    // Stride and offset are given in floats and reach GL in bytes: 9 * 4 = 36 and 5 * 4 = 20.
    buffer.setAttribute(2, 9, 5, GL::texcoordAttribute);
    buffer.drawElements(GL_TRIANGLES, 3, indices);
    buffer.drawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 100);
    // Without instanced drawing the same call records nothing, which is why the list below holds
    // one instanced draw and not two.
    gl.instancedDrawing = false;
    buffer.drawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 100);
    EXPECT_EQ(gl.calls, (Calls{{"glVertexAttribPointer", {1, 2, GL_FLOAT, 0, 36, 20}},
                               {"glDrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 1}},
                               {"glDrawArraysInstancedARB", {GL_TRIANGLE_STRIP, 0, 4, 100}}}));
}

TEST(GLStagingArray, GrowsByDoublingAndKeepsTheFilledPart) {
    GL::StagingArray<u16> array;
    EXPECT_TRUE(array.empty());
    array.reserve(4);
    EXPECT_EQ(array.capacity(), 4u);
    array.resize(3);
    for (u16 i = 0; i < 3; ++i) {
        *array.at(i) = static_cast<u16>(10 + i);
    }
    // Below the capacity only the fill position moves.
    const u16* before = array.data();
    // Also drops the third value from the filled part, so only 10 and 11 have to survive the
    // growth below.
    array.resize(2);
    EXPECT_EQ(array.data(), before);
    EXPECT_EQ(array.size(), 2u);
    // At the capacity the array doubles the request and keeps what was filled.
    array.resize(4);
    // Reaching the capacity is enough to grow: a request for 4 with room for 4 gives 4 * 2 = 8.
    // The pointer taken earlier must not be used after this.
    EXPECT_EQ(array.capacity(), 8u);
    EXPECT_EQ(array.size(), 4u);
    EXPECT_EQ(array.data()[0], 10);
    EXPECT_EQ(array.data()[1], 11);
    array.clear();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.capacity(), 8u);
    // Unlike std::vector's, this reserve is exact and can shrink the array, here from 8 to 2.
    array.reserve(2);
    EXPECT_EQ(array.capacity(), 2u);
    EXPECT_EQ(array.size(), 0u);
}

TEST(GLLayer, StateOperationsIssueTheirCalls) {
    GL::RecordingBackend gl;
    GL::resetState();
    GL::setDepthWrite(true);
    GL::setDepthWrite(false);
    GL::setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::setRenderToTextureBlendFunc();
    // The depth clear falls between the two mask changes because glClear leaves the depth buffer
    // alone while its mask is off. The two-factor blend function sets colour only; alpha is added
    // with GL_ONE, GL_ONE.
    EXPECT_EQ(gl.calls, (Calls{{"glDisable", {GL_SCISSOR_TEST}},
                               {"glUseProgram", {0}},
                               {"glDisable", {GL_TEXTURE_2D}},
                               {"glDisable", {GL_BLEND}},
                               {"glDisableClientState", {GL_TEXTURE_COORD_ARRAY}},
                               {"glDisableClientState", {GL_COLOR_ARRAY}},
                               {"glColor4f", {1, 1, 1, 1}},
                               {"glDepthMask", {1}},
                               {"glClear", {GL_DEPTH_BUFFER_BIT}},
                               {"glDepthMask", {0}},
                               {"glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE}},
                               {"glBlendFuncSeparate", {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_SRC_ALPHA}}}));
}

TEST(GLLayer, MaterialState) {
    GL::RecordingBackend gl;
    GL::MaterialState material;
    material.textureScale = V2f(2.0f, 0.5f);
    material.wrapMode = GL_REPEAT;
    material.enableBlending = true;
    material.srcBlendFactor = GL_ONE;
    material.dstBlendFactor = GL_ONE;
    material.lineWidth = 3.0f;
    GL::applyMaterialState(material);
    // These calls open the list with or without blending. The texture matrix mode stays selected
    // afterwards, so code that changes another matrix has to select it first.
    const Calls texture{{"glMatrixMode", {GL_TEXTURE}}, {"glLoadIdentity", {}}, {"glScalef", {2, 0.5, 1}}};
    const Call wrapS{"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}};
    const Call wrapT{"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}};
    Calls expected = texture;
    expected.insert(expected.end(), {{"glEnable", {GL_BLEND}},
                                     {"glBlendFuncSeparate", {GL_ONE, GL_ONE, GL_ONE, GL_ONE}},
                                     {"glEnable", {GL_LINE_SMOOTH}},
                                     {"glLineWidth", {3}},
                                     wrapS,
                                     wrapT});
    EXPECT_EQ(gl.calls, expected);

    // Render-to-texture blending; without blending the line state is left alone.
    gl.clear();
    // The material's own factors are still GL_ONE, GL_ONE; the render-to-texture function takes
    // their place.
    material.rtt = true;
    GL::applyMaterialState(material);
    EXPECT_EQ(gl.callsOf("glBlendFuncSeparate"),
              (Calls{{"glBlendFuncSeparate", {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_SRC_ALPHA}}}));
    gl.clear();
    // The render-to-texture flag is still set, but without blending no blend function is issued.
    material.enableBlending = false;
    GL::applyMaterialState(material);
    expected = texture;
    expected.insert(expected.end(), {{"glDisable", {GL_BLEND}}, wrapS, wrapT});
    EXPECT_EQ(gl.calls, expected);
}

TEST(GLLayer, LinkBindsTheFixedAttributesAndReturnsTheProgramEvenWhenTheLinkFails) {
    GL::RecordingBackend gl;
    const char* source = "void main() {}";
    const i32 length = 14;
    const u32 vertex = GL::compileVertexShader(1, &source, &length);
    const u32 fragment = GL::compileFragmentShader(1, &source, &length);
    // Set before linking, because the status is queried right after glLinkProgram.
    gl.linkStatus = GL_FALSE;
    gl.infoLog = "error: no main";
    testing::internal::CaptureStdout();
    const u32 program = GL::linkProgram(vertex, fragment);
    const std::string out = testing::internal::GetCapturedStdout();
    // The return value doesn't tell a caller that linking failed; only the printed log does.
    EXPECT_EQ(program, 1u);
    EXPECT_NE(out.find("Link log: error: no main"), std::string::npos) << out;
    // The attribute locations have to be bound before glLinkProgram, since a binding only takes
    // effect at the next link. The log has 14 characters, so the 16 asked for leave room for the
    // terminator.
    const Calls expected{{"glCreateShader", {GL_VERTEX_SHADER}},
                         {"glShaderSource", {1, 1}, "void main() {}"},
                         {"glCompileShader", {1}},
                         {"glCreateShader", {GL_FRAGMENT_SHADER}},
                         {"glShaderSource", {2, 1}, "void main() {}"},
                         {"glCompileShader", {2}},
                         {"glCreateProgram", {}},
                         {"glBindAttribLocation", {1, 0}, "a_position"},
                         {"glBindAttribLocation", {1, 1}, "a_texcoord"},
                         {"glBindAttribLocation", {1, 2}, "a_color"},
                         {"glAttachShader", {1, 1}},
                         {"glAttachShader", {1, 2}},
                         {"glLinkProgram", {1}},
                         {"glGetProgramiv", {1, GL_LINK_STATUS}},
                         {"glGetProgramiv", {1, GL_INFO_LOG_LENGTH}},
                         {"glGetProgramInfoLog", {1, 16}}};
    EXPECT_EQ(gl.calls, expected);
}

TEST(GLLayer, ActiveNamesAndUniforms) {
    GL::RecordingBackend gl;
    gl.activeUniforms = {"u_mvpMtx", "u_blendcolor"};
    EXPECT_EQ(GL::activeUniformCount(3), 2);
    EXPECT_EQ(GL::activeUniformName(3, 1), Symbol("u_blendcolor"));
    EXPECT_TRUE(GL::activeAttributeName(3, 0).empty());
    gl.clear();
    const M44f m(1.0f);
    GL::setUniformMatrix4(5, m);
    GL::setUniform(6, 1.5f, 2.0f);
    GL::setUniform(7, 3);
    const f32 values[6] = {1, 2, 3, 4, 5, 6};
    GL::setUniform2fv(8, 2, values);
    GL::setUniformMatrix2x3fv(9, 1, true, values);
    ASSERT_EQ(gl.calls.size(), 5u);
    EXPECT_EQ(gl.calls[0].function, "glUniformMatrix4fv");
    // Location, count and transpose flag come first, then the 16 matrix elements.
    EXPECT_EQ(gl.calls[0].args.size(), 3u + 16u);
    EXPECT_EQ(gl.calls[0].args[2], 0);  // not transposed
    EXPECT_EQ(gl.calls[1], (Call{"glUniform2f", {6, 1.5, 2}}));
    EXPECT_EQ(gl.calls[2], (Call{"glUniform1i", {7, 3}}));
    // The count is in pairs: 2 pairs take four of the six values, so 5 and 6 are not passed.
    EXPECT_EQ(gl.calls[3], (Call{"glUniform2fv", {8, 2, 1, 2, 3, 4}}));
    EXPECT_EQ(gl.calls[4].function, "glUniformMatrix2x3fv");
}

TEST(GLLayer, GraphicsInfoFromTheContext) {
    struct Case {
        const char* version;
        const char* extensions;
        f32 number;
        bool instanced, shader4;
    };
    // The number is read from the start of the version text, and text that doesn't start with one
    // gives 0. Extension names count only as whole words: GL_EXT_gpu_shader4x comes before the
    // real name, so a search that gave up at the first partial match would miss it. From the 3.1
    // row on, both features are reported without any extension.
    const Case cases[] = {
        {"2.1 Mesa 22.3.6", "GL_ARB_multitexture GL_ARB_instanced_arrays", 2.1f, true, false},
        {"2.1", "GL_EXT_gpu_shader4x GL_EXT_gpu_shader4", 2.1f, false, true},
        {"2.1", "GL_ARB_instanced_arrays_extra", 2.1f, false, false},
        {"3.1.0 NVIDIA", "", 3.1f, true, true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", "", 4.5f, true, true},
        {"", "", 0.0f, false, false},
        {"OpenGL ES", "", 0.0f, false, false},
    };
    for (const Case& c : cases) {
        GL::RecordingBackend gl;
        gl.strings[GL_VERSION] = c.version;
        gl.strings[GL_RENDERER] = "llvmpipe";
        gl.strings[GL_VENDOR] = "Mesa";
        gl.strings[GL_EXTENSIONS] = c.extensions;
        const System::GraphicsInfo info = GL::readGraphicsInfo();
        // An exact comparison, so parsing must give the very float the literal gives.
        EXPECT_EQ(info.version, c.number) << c.version;
        EXPECT_EQ(info.instancedArrays, c.instanced) << c.version << " / " << c.extensions;
        EXPECT_EQ(info.gpuShader4, c.shader4) << c.version << " / " << c.extensions;
        EXPECT_EQ(info.versionText, c.version);
        EXPECT_EQ(info.renderer, "llvmpipe");
        EXPECT_EQ(info.vendor, "Mesa");
        EXPECT_EQ(info.extensions, c.extensions);
    }
}

} // namespace
