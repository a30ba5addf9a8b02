#pragma once
// What the node module needs of the physics and animation components when
// Box2D edit mode is switched, kept behind an interface so that the core
// does not depend on the components: which nodes carry a body,
// the body's pose, moving the body to its node, unmirroring the animation
// controllers and stepping the world. The physics subsystem installs its
// implementation; without one the switch does nothing.
#include "core/MathTypes.h"

namespace TUL {

class Node;

class NodePhysicsLink {
public:
    virtual ~NodePhysicsLink() = default;
    virtual bool hasBody(Node* node) = 0;
    // The body's origin in game units and its angle in radians.
    virtual V2f bodyPosition(Node* node) = 0;
    virtual f32 bodyAngle(Node* node) = 0;
    // Moves the body to the node's world transform (no recursion).
    virtual void syncBodyFromNode(Node* node) = 0;
    // Finishes running flips and unmirrors mirrored controllers; true when
    // at least one was unmirrored.
    virtual bool unmirrorAnimationControllers() = 0;
    // Mirrors again the controllers the last unmirroring turned back.
    virtual void remirrorAnimationControllers() {}
    virtual void stepWorld(f32 seconds) = 0;
};

// The installed link, or null.
NodePhysicsLink* nodePhysicsLink();
void setNodePhysicsLink(NodePhysicsLink* link);

} // namespace TUL
