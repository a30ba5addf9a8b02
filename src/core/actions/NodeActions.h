#pragma once
// Actions on nodes: tweens of a node's local position, rotation (radians),
// scale and shear; instant sets of a node's position, scale and activation
// and of a component's activation; the alpha or colour of every renderer of
// a subtree, and fades and blinks of those renderers.
//
// The tweens take their start value from the node at every start, so a
// tween built early starts from wherever the node is when it first steps.
// With updateDef each change is also written into the node's definition and
// marked as a template override, as an editor edit is; the editor keeps
// these actions as undo steps and undoes them with revert().
//
// Nodes and renderers are held by pool handle and looked up at every use:
// once they are gone, the action applies nothing and only keeps its timing.
#include <vector>
#include "core/MathTypes.h"
#include "core/actions/Actions.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Component;
class Node;
class PropertyBase;
}

namespace TUL::Actions {

class NodeAction : public FiniteTimeAction {
public:
    // Reverses, then applies the end: after the action has run, the node is
    // back at its start value; a second revert goes forward again.
    void revert() override {
        reverse();
        update(1.0f);
    }

    // The node, or null once it has gone.
    Node* getNode() const;

    PoolHandle node;
    bool updateDef = false;

protected:
    NodeAction(Node* node, bool updateDef, f32 duration);
};

// The common tween of one transform value: from (taken at start) + delta *
// t; stopping snaps to the target; reversing aims at the last start value
// from wherever the node is now.
template <class T> class NodeValueTween : public NodeAction {
public:
    void start() override;
    void update(f32 t) override;
    void stop() override;
    void reverse() override;
    // An undo entry's revert gives back the template override mark of the
    // value too: the mark it had at start, then (a second revert, the redo)
    // the one the edit left. With updateDef the node's definition gets back
    // its own value the same way: the node's value at start is what the
    // game left there (a crate fallen in a play-test), not what the level
    // holds.
    void revert() override;

    T from{};
    T to{};
    T delta{};

protected:
    NodeValueTween(Node* node, bool updateDef, f32 duration) : NodeAction(node, updateDef, duration) {}
    // Called by the constructors of the leaves, which know the value.
    void aimAt(const T& target);
    // The By forms: the target is the node's value now plus the offset (the
    // offset itself once the node has gone).
    void aimBy(const T& offset) { aimAt(from + offset); }
    virtual T read(Node* node) const = 0;
    virtual void write(Node* node, const T& value) = 0;
    // The "Node::Def" property whose override mark follows the value.
    virtual const PropertyBase* markedProperty() const { return nullptr; }
    // The value's field of the node's definition, or null.
    virtual T* defField(Node* node) const = 0;

private:
    bool m_markKnown = false;
    bool m_markToRestore = false;
    bool m_defKnown = false;
    T m_defToRestore{};
};

class MoveNodeTo : public NodeValueTween<V2f> {
public:
    MoveNodeTo(Node* node, const V2f& to, f32 duration);
    MoveNodeTo(Node* node, bool updateDef, const V2f& to, f32 duration);

protected:
    V2f read(Node* node) const override;
    void write(Node* node, const V2f& value) override;
    const PropertyBase* markedProperty() const override;
    V2f* defField(Node* node) const override;
};

// MoveNodeTo with the target position + offset at construction.
class MoveNodeBy : public MoveNodeTo {
public:
    MoveNodeBy(Node* node, bool updateDef, const V2f& offset, f32 duration);
    MoveNodeBy(Node* node, const V2f& offset, f32 duration);
};

class RotateNodeTo : public NodeValueTween<f32> {
public:
    RotateNodeTo(Node* node, f32 duration, f32 to);
    RotateNodeTo(Node* node, bool updateDef, f32 duration, f32 to);

protected:
    f32 read(Node* node) const override;
    void write(Node* node, const f32& value) override;
    const PropertyBase* markedProperty() const override;
    f32* defField(Node* node) const override;
};

class RotateNodeBy : public RotateNodeTo {
public:
    RotateNodeBy(Node* node, bool updateDef, f32 duration, f32 offset);
    RotateNodeBy(Node* node, f32 duration, f32 offset);
};

class ScaleNodeTo : public NodeValueTween<V2f> {
public:
    ScaleNodeTo(Node* node, const V2f& to, f32 duration);
    ScaleNodeTo(Node* node, bool updateDef, const V2f& to, f32 duration);

protected:
    V2f read(Node* node) const override;
    void write(Node* node, const V2f& value) override;
    const PropertyBase* markedProperty() const override;
    V2f* defField(Node* node) const override;
};

class ScaleNodeBy : public ScaleNodeTo {
public:
    ScaleNodeBy(Node* node, bool updateDef, const V2f& offset, f32 duration);
    ScaleNodeBy(Node* node, const V2f& offset, f32 duration);
};

class ShearNodeTo : public NodeValueTween<V2f> {
public:
    ShearNodeTo(Node* node, const V2f& to, f32 duration);
    ShearNodeTo(Node* node, bool updateDef, const V2f& to, f32 duration);

protected:
    V2f read(Node* node) const override;
    void write(Node* node, const V2f& value) override;
    const PropertyBase* markedProperty() const override;
    V2f* defField(Node* node) const override;
};

// Writes the alpha into every renderer of the subtree at start, then waits
// its duration. The renderers are those of the node and its descendants at
// construction; renderers made later are not affected.
class SetNodeAlpha : public NodeAction {
public:
    SetNodeAlpha(Node* node, f32 alpha);
    SetNodeAlpha(Node* node, f32 duration, f32 alpha);
    void start() override;

    f32 alpha;
    std::vector<PoolHandle> renderers;
};

// The same with the four components of the current blend colour.
class SetNodeColor : public NodeAction {
public:
    SetNodeColor(Node* node, const color4f& color, f32 duration);
    void start() override;

    color4f color;
    std::vector<PoolHandle> renderers;
};

// One sprite action per renderer of the subtree, timed together by this
// action (they get start and update, never step). Owns its children.
class SpriteNodeAction : public NodeAction {
public:
    SpriteNodeAction(Node* node, f32 duration);
    ~SpriteNodeAction() override;

    void start() override;
    void update(f32 t) override;
    void reverse() override;
    void skipToEnd() override;
    void stop() override;

    std::vector<PoolHandle> renderers;
    std::vector<FiniteTimeAction*> children;

protected:
    // One alpha fade to the target per renderer (inactive ones left alone).
    void fadeEachAlphaTo(f32 alpha);
};

// Fades every renderer's alpha (or its whole blend colour) to the target;
// inactive renderers are left alone.
class FadeNodeTo : public SpriteNodeAction {
public:
    FadeNodeTo(Node* node, f32 duration, f32 alpha);
    FadeNodeTo(Node* node, const color4f& color, f32 duration);
};

class FadeInNode : public SpriteNodeAction {
public:
    FadeInNode(Node* node, f32 duration);
};

class FadeOutNode : public SpriteNodeAction {
public:
    FadeOutNode(Node* node, f32 duration);
};

// Blinks the renderers that are active and visible at construction.
class BlinkNode : public SpriteNodeAction {
public:
    BlinkNode(Node* node, u32 count, f32 duration);
};

// Sets the node's local position directly (no definition, no editor
// bookkeeping).
class SetNodePosition : public Oneshot {
public:
    SetNodePosition(Node* node, const V2f& position);
    void execute() override;

    PoolHandle node;
    V2f position;
};

class SetNodeScale : public Oneshot {
public:
    SetNodeScale(Node* node, const V2f& scale);
    void execute() override;

    PoolHandle node;
    V2f scale;
};

// Activates or deactivates the node; reversing flips the stored flag, so
// revert applies the opposite state.
class SetNodeActive : public Oneshot {
public:
    SetNodeActive(Node* node, bool active);
    void execute() override;
    void reverse() override { active = !active; }

    PoolHandle node;
    bool active;
};

class SetComponentActive : public Oneshot {
public:
    SetComponentActive(Component* component, bool active);
    void execute() override;
    void reverse() override { active = !active; }

    PoolHandle component;
    bool active;
};

} // namespace TUL::Actions
