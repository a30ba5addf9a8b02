#pragma once
// Lays a node out against the screen or its parent when its tree starts:
// scales the node to the window, stretches the sizes of its Spatial2d
// components to the reference area, and places it at a fraction of that
// area plus an offset, aligned by one of nine anchors. The reference area
// is the parent's bounds (for a node that uses its parent's transform),
// the viewport of the camera drawing its screen-space layer, or the design
// resolution. Every Snap of a tree runs both passes over the whole tree at
// its own stage 4; "snap" repeats the placing alone.
//
// A component whose width or height is 0 has no aspect: a "relative"
// dimension then keeps its own length, so no NaN reaches the sizes or the
// node's bounds.
#include "componentsystem/Component.h"
#include "core/GeometryAlignment.h"
#include "core/MathTypes.h"

namespace TUL {

class Node;

namespace Stretch {
enum Mode : i32 { Fixed = 0, Flex = 1, Half = 2, Max = 3, Relative = 4, None = 5 };
}

class Snap : public Component {
    TUL_COMPONENT(Snap, Component)
public:
    // The "StretchMode" names, registered with Snap's properties.
    static void registerStretchMode();

public:
    struct Def : Component::Def {
        V2f direction{0.0f, 0.0f};
        V2f offset{0.0f, 0.0f};
        V2f padding{0.0f, 0.0f};
        i32 stretch = Stretch::Relative;
        i32 stretchX = Stretch::Relative;
        i32 stretchY = Stretch::Relative;
        i32 alignment = Geometry::Center;
    };

    Snap() : Component(&s_componentType) {}

    // Stage 2 reads the design resolution; stage 4 runs both passes over
    // the tree.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void doStretch();
    void doSnap();
    static void stretchTree(Node* node);
    static void snapTree(Node* node);

    V2f offset{0.0f, 0.0f};
    V2f padding{0.0f, 0.0f};
    V2f direction{0.0f, 0.0f};
    V2f referenceSize{0.0f, 0.0f};
    V2f designResolution{0.0f, 0.0f};
    i32 stretch = Stretch::Relative;
    i32 stretchX = Stretch::Relative;
    i32 stretchY = Stretch::Relative;
    i32 alignment = Geometry::Center;
};

} // namespace TUL
