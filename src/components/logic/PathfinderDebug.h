#pragma once
// A testing aid for navigation: on a creature's node, it sends the creature
// to the world point a developer right-clicks while holding the left Shift
// key. It tries the node's Router ("target"), then its Navigate (derived
// types included), then its Pathfinder ("findPathTo"), and says so when
// none takes the point.
//
//   <PathfinderDebug useRouter="false" />
#include "componentsystem/Component.h"

namespace TUL {

class PathfinderDebug : public Component {
    TUL_COMPONENT(PathfinderDebug, Component)
public:
    struct Def : Component::Def {
        bool useRouter = true;
        bool useNavigate = true;
    };

    // The mouse buttons and key it answers to.
    static constexpr u32 rightButton = 1;
    static constexpr u32 leftShiftKey = 299;

    PathfinderDebug() : Component(&s_componentType) {}
    ~PathfinderDebug() override;

    // Stage 3 joins the mouse presses (once); release leaves them.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void onMousePressed(i32 x, i32 y, u32 button);

    bool useRouter = true;
    bool useNavigate = true;
};

} // namespace TUL
