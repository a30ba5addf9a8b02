#pragma once
// STAND-IN for the link-point renderer until the render components land:
// only the type, whose components mark the handle nodes that a NURBS path
// in the same subtree takes its control points from. It draws nothing.
#include "componentsystem/Component.h"

namespace TUL {

class LinkPointRenderer : public Component {
    TUL_COMPONENT(LinkPointRenderer, Component)
public:
    LinkPointRenderer() : Component(&s_componentType) {}
    Component::Def* createDef() const override { return new Component::Def(); }
};

} // namespace TUL
