#pragma once
// Sets the draw alpha of the renderers of its node and the node's subtree
// by the distance d between the node's pivot and a target node's pivot:
// `from` at and beyond `radius`, `to` within the dead zone (deadZoneFactor x
// radius), and in between
//
//   t = (d - radius) / (deadZone - radius),  alpha = from + (to - from) x t^fallOffFactor
//
// (t raised to at least 0; a power above 1 or not a number leaves the
// alpha as it is for that frame). With the defaults the renderers are
// invisible at 20 units and beyond and opaque within 6.
//
// A Show underneath (it gathers the renderers the same way), but a type of
// its own: it names no parent type, so it shows none of the Show's
// properties and excludes nothing.
//
// The target is a full node path, resolved at the scene's start and by
// every setTarget after that; the node is held by handle, so a target that
// is destroyed leaves the component idle until a setTarget finds a node.
#include "components/rendering/Show.h"

namespace TUL {

class DistanceAlpha : public Show {
    TUL_COMPONENT(DistanceAlpha, Component)
public:
    struct Def : Component::Def {
        f32 radius = 20.0f;
        f32 deadZoneFactor = 0.3f;
        f32 fallOffFactor = 1.0f;
        f32 from = 0.0f;
        f32 to = 1.0f;
        Symbol target;
    };

    DistanceAlpha() : Show(&s_componentType) {}

    // The Show's stages; at stage 4 the target is resolved.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32 phase);

    Symbol target() const { return m_target; }
    // Stores the path; after stage 2 also looks the node up at once.
    void setTarget(Symbol path);
    // The target node while it lives, else null.
    Node* targetNode() const;

    f32 radius = 20.0f;
    f32 deadZoneFactor = 0.3f;
    f32 fallOffFactor = 1.0f;
    f32 from = 0.0f;
    f32 to = 1.0f;

private:
    Symbol m_target;
    PoolHandle m_targetNode;
};

} // namespace TUL
