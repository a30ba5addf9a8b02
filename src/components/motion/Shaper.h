#pragma once
// Turns its node's path into a regular outline centred on the node's
// origin: a line, an ellipse or a square of a given size. It writes the
// path when it finds it (stage 2) and whenever the shape is set, then sends
// the node event "pathChanged" with itself as payload.
#include "componentsystem/Component.h"
#include "components/motion/GeometryShape.h"
#include "core/MathTypes.h"

namespace TUL {

class Path;

class Shaper : public Component {
    TUL_COMPONENT(Shaper, Component)
public:
    struct Def : Component::Def {
        Geometry::Shape shape = Geometry::Square;
        V2f size{10.0f, 10.0f};
        u32 detail = 32;
    };

    // Most points an ellipse gets.
    static constexpr u32 maxDetail = 64;

    Shaper() : Component(&s_componentType) {}

    // Stage 2 finds the node's path (derived types count) and generates.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Reads the fields and generates (nothing before stage 2).
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Geometry::Shape shape() const { return m_shape; }
    void setShape(Geometry::Shape shape);
    // Rewrites the path; nothing without a path or before stage 2. A circle
    // lowers detail to maxDetail for good.
    void generate();

    // The path found at stage 2, while it lives; null otherwise.
    Path* path() const;

    // Changing these does not regenerate; the next setShape does.
    V2f size{10.0f, 10.0f};
    u32 detail = 32;

private:
    // A handle: the editor may remove the path before the shaper.
    PoolHandle m_path;
    Geometry::Shape m_shape = Geometry::Square;
};

} // namespace TUL
