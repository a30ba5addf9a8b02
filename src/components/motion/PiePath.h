#pragma once
// A path that is a circular sector around the node's origin: the centre,
// then points on the arc. The circle is cut into `wedges`; the sector
// covers `activeWedges` of them, so raising activeWedges from 0 to wedges
// grows a single spoke into a full disc. `vertices` is the number of arc
// steps of the whole circle.
//
// The setters rebuild once initialisation stage 3 has started; before it
// they only store, so a level's values are applied once.
#include "components/motion/Path.h"

namespace TUL {

class PiePath : public Path {
    TUL_COMPONENT(PiePath, Path)
public:
    struct Def : Path::Def {
        u16 vertices = 50;
        u16 wedges = 20;
        u16 activeWedges = 0;
        f32 radius = 20.0f;
    };

    PiePath() : Path(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Nothing per frame: the shape changes only through the setters.
    void update(u32 /*phase*/) override {}

    u16 vertices() const { return m_vertices; }
    u16 wedges() const { return m_wedges; }
    u16 activeWedges() const { return m_activeWedges; }
    void setVertices(u16 vertices);
    void setWedges(u16 wedges);
    void setActiveWedges(u16 activeWedges);
    // Writes the sector; the size becomes the full circle's box.
    void rebuild();

    // Changing it takes effect at the next rebuild.
    f32 radius = 20.0f;

private:
    void rebuildOnceStarted();

    u16 m_vertices = 50;
    u16 m_wedges = 20;
    u16 m_activeWedges = 0;
};

} // namespace TUL
