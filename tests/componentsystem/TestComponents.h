#pragma once
// Component classes that exist only in the test program. They register
// through the same macros as the engine's classes; their update records
// what the pools visit.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "components/rendering/RenderBase2D.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

namespace KestraneTest {

using namespace TUL;

// One entry per update call: (phase, slot index of the component).
std::vector<std::pair<u32, u16>>& updateTrace();
// Run by TestAlpha's update after its trace entry when set (tests clear it).
std::function<void()>& updateHook();

// Registers every type (once per process) and resolves parents.
void registerTestTypes();
// What the init list printed to standard output when registerTestTypes ran
// it, and the number of types registered before; empty when something else
// in this process ran the list first.
const std::string& registrationOutput();
u32 typesBeforeRegistration();

// A root type updated in phases 8 and 8192. Concrete, and the base of
// TestBeta.
class TestAlpha : public Component {
    TUL_COMPONENT(TestAlpha, Component)
public:
    struct Def : Component::Def {
        f32 speed = 1.0f;
        // Never in the save-game form (hint sync=false).
        i32 secret = 0;
        V2f offset{0.0f, 0.0f};
        // A Def property without a live twin: XML never reaches it.
        i32 defOnly = 0;
    };

    TestAlpha() : TestAlpha(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void onInitStage(const Component::Def* def, u32 stage) override;
    void update(u32 phase);

    f32 speed = 1.0f;
    i32 secret = 0;
    V2f offset{0.0f, 0.0f};
    u32 reinitCount = 0;

protected:
    explicit TestAlpha(const ComponentType* type) : Component(type) {}
};

class TestBeta : public TestAlpha {
    TUL_COMPONENT(TestBeta, TestAlpha)
public:
    struct Def : TestAlpha::Def {
        f32 weight = 2.0f;
    };

    TestBeta() : TestAlpha(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 weight = 2.0f;
};

// An abstract root and a concrete class below it.
class TestShape : public Component {
    TUL_ABSTRACT_COMPONENT(TestShape, Component)
public:
    explicit TestShape(const ComponentType* type) : Component(type) {}
};

class TestCircle : public TestShape {
    TUL_COMPONENT(TestCircle, TestShape)
public:
    TestCircle() : TestShape(&s_componentType) {}
    void update(u32 phase);
};

// Updated in phase 8 only, for the spreading tests.
class TestSpread : public Component {
    TUL_COMPONENT(TestSpread, Component)
public:
    TestSpread() : Component(&s_componentType) {}
    void update(u32 phase);
};

// A concrete renderer, for the render-type table.
class TestSprite : public RenderBase2D {
    TUL_COMPONENT(TestSprite, RenderBase2D)
public:
    TestSprite() : RenderBase2D(&s_componentType) {}
};

} // namespace KestraneTest
