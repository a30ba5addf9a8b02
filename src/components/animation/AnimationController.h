#pragma once
// Plays an animation bundle on the node tree of a creature's skeleton and
// turns the creature round.
//
// A bundle holds, for every state of the node's AnimationStateMachine and
// every node below the controller's node (by its path relative to it), one
// track list per animator kind (transformation, physics, sprite,
// property). Binding (stage 3, and every write of "bundleName") completes
// the bundle with an empty "any" track for every animator that lacks one,
// then binds the tracks to the live animators state by state. Whenever the
// machine changes state, the tracks that fit the new state and the one
// just left start on their animators. A child node with a controller of
// its own is that controller's: neither completed nor bound here.
//
// Turning round mirrors the node tree: `setFlipped` at once, `flip` as an
// animation in which the scale of the mirrored axis runs through zero and
// the tree is mirrored physically (fixtures, bone bodies and their joints,
// optionally joints to bodies outside the tree) at the crossing. After
// every mirroring the node event "flipped" is sent with the controller.
//
// Everything held across frames is checked at use: the state machine and
// the animators by pool handle, tracks by name, the bundle by its serial
// (a level load replaces it: the next play binds again), the root node of
// a deferred teleport by handle. "stateChanged" is a node event anybody
// may send; only the machine's own change (its previous state as payload)
// starts tracks.
#include <map>
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Animation;
class AnimationState;
class AnimationStateMachine;
class NodeAnimator;
class State;

class AnimationController : public Component {
    TUL_COMPONENT(AnimationController, Component)
public:
    struct Def : Component::Def {
        Symbol bundleName;
        bool flipX = true;
        bool flipBoneRotations = true;
        bool flipExternalJoints = false;
        f32 flipSpeed = 10.0f;
        f32 animationBaseScale = 1.0f;
    };

    // One track bound to one animator for a state.
    struct Binding {
        PoolHandle animator;
        FixedSymbol track;
        // The animator while it lives, else null.
        NodeAnimator* liveAnimator() const;
        // The track while the animation manager holds it, else null.
        Animation* liveTrack() const;
    };
    using Bindings = std::vector<Binding>;

    AnimationController() : Component(&s_componentType) {}

    // Stage 2: no flip running, the stored scale from the node, the node's
    // state machine; stage 3: binds.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 512: the animated flip.
    void update(u32 phase);

    // ---- Bundles -----------------------------------------------------------------
    // Stores the name; once set up, with a state machine and a name, binds
    // (a bundle that isn't loaded is made empty in memory, nothing is
    // written).
    void setBundleName(Symbol name);
    Symbol bundleName() const { return Symbol(m_bundleName); }
    // Plays the state's tracks as if no state had been left; the machine
    // stays where it is. An unknown name does nothing.
    void setOverrideAnimation(Symbol stateName);
    // The bindings of the state; null when the state or its bindings don't
    // exist.
    const Bindings* findStateAnimations(Symbol stateName) const;
    // Every node animator of the tree, below other controllers too.
    void setPaused(bool paused);
    // The node's own state machine (derived ones too) while it lives.
    AnimationStateMachine* stateMachine() const;

    // ---- Flipping ----------------------------------------------------------------
    // The stored scale is negative: the creature faces the other way.
    bool isMirrored() const { return storedScale < 0.0f; }
    bool isFlipped() const { return isMirrored(); }
    // Starts (or redirects) the animated flip, unless the editor's
    // animation tool is in use. A flip that can't advance (a flip speed of 0
    // or below) is finished at once, as setFlipped would.
    void flip();
    // Ends a running flip: the scale is the stored scale again.
    void finishFlip();
    // Finishes a running flip, then mirrors the tree when the node's scales
    // say it faces the other side than asked.
    void setFlipped(bool flipped);

    bool flipX = true;
    bool flipBoneRotations = true;
    bool flipExternalJoints = false;
    f32 flipSpeed = 10.0f;
    // The scale a running flip runs to; 0 when none runs.
    f32 flipTarget = 0.0f;
    // The signed scale of the mirrored axis while no flip runs.
    f32 storedScale = 1.0f;
    f32 animationBaseScale = 1.0f;

private:
    void bind();
    // Binds again when the bundle bound last is no longer the one loaded.
    void refreshBindings();
    void completeTracks(Animation& bundle, FixedSymbol state, Node* node);
    void bindState(Animation& bundle, FixedSymbol stateName, const std::vector<std::string>& excluded);
    void divideBaseScale();
    // A flip speed that is no finite number above 0 is said once a level.
    void refuseFlipSpeed() const;
    // The relative path of a node below the controller's node ("" for it).
    std::string relativePath(const Node* node) const;

    void onStateChanged(void* payload);
    void handleStateChange(State* previous, AnimationState* state, u32 depth);
    void playStateAnimations(State* previous, AnimationState* state, bool specificOnly);

    f32 scaleComponent() const;
    // The value on the node and, recursively, on the children that don't
    // use the parent transform.
    void applyScale(Node* node, f32 value);
    void mirrorTree();
    void mirrorNode(Node* node, const V2f& axis, const V2f& centre, f32 centreRotation);
    void mirrorJoints(Node* node, const V2f& axis, const V2f& centre, f32 centreRotation);

    FixedSymbol m_bundleName;
    PoolHandle m_stateMachine;
    // Bindings by state name.
    std::map<FixedSymbol, Bindings> m_bindings;
    // The serial of the bundle bound last; 0 before the first binding.
    u64 m_boundSerial = 0;
};

} // namespace TUL
