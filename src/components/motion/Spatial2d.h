#pragma once
// The sized base of everything that occupies a rectangle in its node's
// space: renderers, the path family, meshes, sizers, particle systems and
// grids. It holds one size and answers a centre; a node's local bounds are
// the union of size-sized boxes around the centres of its Spatial2d
// components (those with a positive width and height).
//
// Abstract: never allocated by itself, so that searches by type that
// include derived types find every subclass under "Spatial2d".
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Spatial2d : public Component {
    TUL_ABSTRACT_COMPONENT(Spatial2d, Component)
public:
    struct Def : Component::Def {
        V2f size{0.0f, 0.0f};
    };

    explicit Spatial2d(const ComponentType* type) : Component(type) {}

    // Name and activation, then the size through the virtual setSize, so a
    // subclass rebuilds; reinit ends with stage 1.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual V2f size() const { return m_size; }
    virtual f32 width() const { return m_size.x; }
    virtual f32 height() const { return m_size.y; }
    // Stores the size as given (zero and negative sizes too) and has the
    // node recompute its bounds, also when the value did not change.
    // Subclasses that build geometry from the size call this first.
    virtual void setSize(const V2f& size);
    // The centre in the node's local space; (0, 0) unless a subclass keeps
    // one.
    virtual V2f center() const { return V2f(0.0f, 0.0f); }

protected:
    V2f m_size{0.0f, 0.0f};
};

} // namespace TUL
