#pragma once
// The plainest Spatial2d: a size and nothing else. It gives a node that
// draws nothing (a group, a marker, the editor's drag pin) a rectangle of
// that size around its origin for visibility tests and selection.
#include "components/motion/Spatial2d.h"

namespace TUL {

class Sizer : public Spatial2d {
    TUL_COMPONENT(Sizer, Spatial2d)
public:
    struct Def : Spatial2d::Def {};

    Sizer() : Spatial2d(&s_componentType) {}

    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
};

} // namespace TUL
