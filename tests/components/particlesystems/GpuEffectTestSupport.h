#pragma once
// What the GPU effect tests share: the render fixture with shaders that
// declare every uniform the effects send (the recording layer answers a
// uniform's location with its place in the list), the materials the
// effects choose among, a "noise" texture and a force grid.
#include <gtest/gtest.h>
#include <SOIL/SOIL.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "components/fluid/ForceGrid.h"
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "core/SceneState.h"
#include "resources/Material.h"
#include "support/TempDir.h"

namespace KestraneTest {

class GpuEffectFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        const std::vector<std::string> uniforms = {
            "u_mvpMtx", "u_blendcolor", "u_angularVelocityRangeRad", "u_duration", "u_emissionRate",
            "u_excentricityRange", "u_force", "u_lifetimeRange", "u_mass", "u_scaleRange", "u_targetScaleRange",
            "u_spawnPosRange", "u_spawnTime", "u_velocityRange", "u_particlesInSystem", "u_angularRangeRad",
            "u_centrifugal", "u_colorVariation", "u_fadeOut", "u_reverse", "u_noiseTextureDim",
            "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT", "u_forceFactor", "u_forceGridTextureDim",
            "s_tex1", "u_pathPoints", "u_numPathPoints", "u_closed", "u_spawnInArea", "u_pathCenter", "u_mainDir",
            "u_subdivisions", "u_instanceCount"};
        gl.activeUniforms = uniforms;
        for (const char* name : {"psStatelessShader", "psStatelessExtShader", "psStatelessFGShader",
                                 "psStatelessPathShader", "lightningLinesShader", "gpuOtherShader"})
            effectShader(name);
        for (const char* name : {"psStateless", "psStatelessOverlay"})
            material(name, "psStatelessShader");
        for (const char* name : {"psStatelessExt", "psStatelessExtOverlay", "gpuOwnExt"})
            material(name, "psStatelessExtShader");
        material("psStatelessFG", "psStatelessFGShader");
        for (const char* name : {"psStatelessPath", "psStatelessPathOverlay"})
            material(name, "psStatelessPathShader");
        material("psWindStreamsSimulationMaterial", "psStatelessShader");
        material("lightningLinesMaterial", "lightningLinesShader");
        material("gpuOther", "gpuOtherShader");
        plainNoise = texture("noise", 64, 32, 1);
        // As a level loads with the soup switched on (the render manager's
        // reset at tear-down switches it off again).
        TUL::RenderManager::instance().setRenderToSoup(true);
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
    }

    // Declares every uniform of the list with its kind, so the material's
    // parameter map holds them all.
    void effectShader(const char* name) {
        gl.activeAttributes = {"a_position"};
        TUL::Shader::Definition definition;
        auto declare = [&](const char* uniform, const char* kind) {
            definition.declarations[TUL::FixedSymbol(uniform)] = TUL::FixedSymbol(kind);
        };
        for (const char* v2 : {"u_angularVelocityRangeRad", "u_excentricityRange", "u_force", "u_lifetimeRange",
                               "u_scaleRange", "u_targetScaleRange", "u_angularRangeRad", "u_noiseTextureDim",
                               "u_forceGridOffset", "u_forceGridTextureDim", "u_pathCenter"})
            declare(v2, "V2f");
        for (const char* f : {"u_duration", "u_emissionRate", "u_mass", "u_spawnTime", "u_particlesInSystem",
                              "u_colorVariation", "u_forceGridCellsize", "u_forceGridT", "u_forceFactor",
                              "u_instanceCount"})
            declare(f, "f32");
        for (const char* v4 : {"u_spawnPosRange", "u_velocityRange", "u_mainDir"})
            declare(v4, "V4f");
        for (const char* b : {"u_centrifugal", "u_fadeOut", "u_reverse", "u_closed", "u_spawnInArea"})
            declare(b, "bool");
        for (const char* i : {"s_tex1", "u_numPathPoints", "u_subdivisions"})
            declare(i, "i32");
        declare("u_pathPoints", "V2fArray");
        TUL::ShaderManager::instance().create(TUL::FixedSymbol(name), definition);
        gl.activeAttributes.clear();
    }

    // Nodes found by their full path, as a level's nodes are.
    static TUL::Node* make(const char* name, TUL::Node* parent = nullptr, TUL::Layer::Value layer = 21) {
        TUL::Node* node = RenderFixture::make(name, parent, layer);
        if (node)
            node->refreshFullName(false);
        return node;
    }

    TUL::i32 location(const char* uniform) const {
        for (std::size_t i = 0; i < gl.activeUniforms.size(); ++i)
            if (gl.activeUniforms[i] == uniform)
                return static_cast<TUL::i32>(i);
        return -1;
    }

    // A node "forceGrid" whose grid has columns x rows cells, each with the
    // static force (column + 0.5, -row), without a camera or a resource.
    TUL::ForceGrid* forceGrid(TUL::u32 columns, TUL::u32 rows, TUL::V2f size, TUL::V2f at, TUL::f32 cellSize = 6.0f) {
        TUL::Node* node = make("forceGrid");
        auto* grid = static_cast<TUL::ForceGrid*>(
            node->addComponent(static_cast<TUL::u16>(TUL::ForceGrid::s_componentType.id), nullptr));
        if (!grid)
            return nullptr;
        grid->columns = columns;
        grid->rows = rows;
        grid->cellSize = cellSize;
        grid->cells.assign(std::size_t(columns) * rows, TUL::ForceGrid::Cell());
        for (TUL::u32 r = 0; r < rows; ++r)
            for (TUL::u32 c = 0; c < columns; ++c)
                grid->cells[std::size_t(r) * columns + c].staticForce = TUL::V2f(c + 0.5f, -static_cast<float>(r));
        grid->TUL::Spatial2d::setSize(size);
        node->setPosition(at);
        return grid;
    }

    // A "noise" texture whose every texel is the given RGBA, kept in memory;
    // it replaces the plain one.
    TUL::Texture* noiseWithPixels(int w, int h, std::vector<unsigned char> rgba) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < w * h; ++i)
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        const std::string path = dir.file("noise.tga");
        EXPECT_NE(0, SOIL_save_image(path.c_str(), SOIL_SAVE_TYPE_TGA, w, h, 4, pixels.data()));
        TUL::TextureManager::instance().unload(TUL::FixedSymbol("noise"));
        TUL::Texture::Definition definition;
        definition.path = TUL::FixedSymbol(path);
        definition.keepBitmapData = true;
        return TUL::TextureManager::instance().create(TUL::FixedSymbol("noise"), definition);
    }

    // Phase 2048 and the frame drawn as the engine draws it (the stream
    // batches emptied after, the static ones kept), recorded from the
    // start of the drawing.
    void drawFrame() {
        TUL::Node::processPendingChanges();
        TUL::ComponentManager::update(static_cast<TUL::i32>(TUL::UpdatePhase::FrameRender));
        gl.clear();
        TUL::RenderManager::instance().render();
    }

    // The recorded calls of one function whose first argument is the value.
    TUL::GL::Calls callsAt(const char* function, double first) const {
        TUL::GL::Calls out;
        for (const TUL::GL::Call& c : gl.callsOf(function))
            if (!c.args.empty() && c.args[0] == first)
                out.push_back(c);
        return out;
    }
    // For each instanced draw, the last call of the function at the
    // location before it: the value the draw saw (the material's own copy
    // of a uniform goes up before the component's value).
    TUL::GL::Calls inForceAtDraws(const char* function, double first) const {
        TUL::GL::Calls out;
        const TUL::GL::Call* last = nullptr;
        for (const TUL::GL::Call& c : gl.calls) {
            if (c.function == function && !c.args.empty() && c.args[0] == first)
                last = &c;
            else if (c.function == "glDrawArraysInstancedARB" || c.function == "glDrawArrays")
                out.push_back(last ? *last : TUL::GL::Call("none"));
        }
        return out;
    }
    // The texture each unit holds after the recorded calls.
    std::map<int, double> boundTextures() const {
        std::map<int, double> bound;
        int unit = 0;
        for (const TUL::GL::Call& c : gl.calls) {
            if (c.function == "glActiveTexture")
                unit = static_cast<int>(c.args[0]) - GL_TEXTURE0;
            else if (c.function == "glBindTexture")
                bound[unit] = c.args[1];
        }
        return bound;
    }
    long indexOf(const char* function, double first) const {
        for (std::size_t i = 0; i < gl.calls.size(); ++i)
            if (gl.calls[i].function == function && !gl.calls[i].args.empty() && gl.calls[i].args[0] == first)
                return static_cast<long>(i);
        return -1;
    }

    TempDir dir;
    TUL::Texture* plainNoise = nullptr;
};

} // namespace KestraneTest
