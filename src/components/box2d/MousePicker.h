#pragma once
// Lets the player drag movable physical objects with the mouse: a press of
// any button over a dynamic or kinematic body attaches a mouse joint from
// the world body to it, moving the mouse moves the joint's target, and the
// release removes the joint. While the button is held over nothing
// grabbable, every update tries again. A NodeFilter and a Prioritizer on
// the same node that bear the picker's own name decide which bodies may be
// grabbed and which one wins among several under the pointer; a picker
// without a name uses neither. While a body is held, a faint line shows
// the pull.
//
//   <MousePicker name="drag" maxForce="30" frequency="50" radius="1"/>
//
// The joint is made and destroyed between world steps through the
// adapter, which tells the picker when Box2D destroyed the joint together
// with the held body: the drag has then ended, and the joint is never
// destroyed again.
#include <vector>
#include <box2d/box2d.h>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Node;
class NodeFilter;
class Prioritizer;

class MousePicker : public Component {
    TUL_COMPONENT(MousePicker, Component)
public:
    struct Def : Component::Def {
        f32 maxForce = 30.0f;
        f32 frequency = 50.0f;
        f32 radius = 1.0f;
    };

    MousePicker() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phases 8 and 2048: the pending pick; in 2048 the line of a held body.
    void update(u32 phase);

    // Input handlers (window pixels).
    void onMousePressed(i32 x, i32 y, u32 button);
    void onMouseReleased(i32 x, i32 y, u32 button);
    void onMouseMoved(i32 x, i32 y);

    // Looks for a body under the pointer and grabs it.
    void pick();
    // Lets go of the held body.
    void releaseJoint();
    // One fixture of the area query; false stops the query.
    bool ReportFixture(b2Fixture* fixture);

    b2MouseJoint* joint() const { return m_joint; }
    // The held body while it lives; null otherwise.
    Box2dBody* picked() const;
    V2f pointer() const { return m_pointer; }
    bool pickRequested() const { return m_pickRequested; }
    NodeFilter* filter() const;
    Prioritizer* prioritizer() const;

    f32 frequency = 50.0f;
    f32 maxForce = 30.0f;
    f32 radius = 1.0f;

private:
    // Box2D takes its query callback as an object of its own class; the
    // component stays a single-base class.
    struct Query : b2QueryCallback {
        MousePicker* owner = nullptr;
        bool ReportFixture(b2Fixture* fixture) override { return owner->ReportFixture(fixture); }
    };

    void subscribe();
    void unsubscribe();
    // Box2D destroyed the joint with its body, or the world went.
    void jointGone();

    V2f m_pointer{0.0f, 0.0f};
    bool m_pickRequested = false;
    PoolHandle m_filter;
    PoolHandle m_prioritizer;
    std::vector<Node*> m_candidates;
    PoolHandle m_picked;
    b2Vec2 m_target{0.0f, 0.0f};
    b2MouseJoint* m_joint = nullptr;
};

} // namespace TUL
