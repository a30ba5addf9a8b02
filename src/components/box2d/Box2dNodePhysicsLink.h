#pragma once
// What the node module asks of physics when Box2D edit mode switches and
// when it builds definitions with physics settling, answered by the body
// components, the animation controllers and the world. The world installs
// it at its start and removes it at its end.
#include <vector>
#include "core/NodePhysicsLink.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dNodePhysicsLink : public NodePhysicsLink {
public:
    bool hasBody(Node* node) override;
    V2f bodyPosition(Node* node) override;
    f32 bodyAngle(Node* node) override;
    void syncBodyFromNode(Node* node) override;
    bool unmirrorAnimationControllers() override;
    void remirrorAnimationControllers() override;
    void stepWorld(f32 seconds) override;

    static void install();
    static void uninstall();

private:
    // The controllers the last unmirroring turned, checked at use.
    std::vector<PoolHandle> m_unmirrored;
};

} // namespace TUL
