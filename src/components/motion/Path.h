#pragma once
// STAND-IN for the path component until the spatial and motion components
// land: only the points and the bake step that apply transform uses.
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"

namespace TUL {

class Node;

class Path : public Spatial2d {
    TUL_COMPONENT(Path, Spatial2d)
public:
    struct Def : Spatial2d::Def {
        V2fArray points;
    };

    Path() : Spatial2d(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Bakes the node's transform, expressed in the context node's space
    // (the node's world transform for a null context), into the points:
    // the size becomes the extent of the transformed points, the points are
    // moved so that the centre of their bounds is the origin, and they are
    // copied into the component's own definition with "Path::Def.points"
    // marked as a template override. Returns that centre, in the context's
    // space.
    V2f bake(Node* context);

    V2fArray points;
};

} // namespace TUL
