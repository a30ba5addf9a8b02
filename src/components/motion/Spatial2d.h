#pragma once
// STAND-IN for the spatial base component until the spatial and motion
// components land: only the size and centre that the node module and the
// actions read and write.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Spatial2d : public Component {
    TUL_ABSTRACT_COMPONENT(Spatial2d, Component)
public:
    struct Def : Component::Def {
        V2f size{1.0f, 1.0f};
    };

    explicit Spatial2d(const ComponentType* type) : Component(type) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;

    virtual V2f size() const { return m_size; }
    // Stores the size and has the node recompute its bounds.
    virtual void setSize(const V2f& size);
    // The centre in the node's local space.
    virtual V2f center() const { return V2f(0.0f, 0.0f); }

protected:
    V2f m_size{1.0f, 1.0f};
};

} // namespace TUL
