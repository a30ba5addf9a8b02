#pragma once
// Holds the game cameras on one side of a vertical line through its node
// while something is in the node's trigger: "onEnter" hands every camera
// but the editor's a limit rectangle that ends at the node's x ("left": the
// view stays left of the node, "right": right of it; other alignments hand
// out the unlimited rectangle), and "onExit" lifts the limit from the
// cameras that still carry this component's rectangle. A rectangle handed
// out later by another SnapCamera replaces it, and stays at this exit.
//
// A level may open paused (the main menu over a continued game), and the
// first "onEnter" waits for the world's first step; the camera places
// itself before that. So when the level starts (stage 4), the node's
// unnamed trigger is asked what already overlaps it, and anything it
// would let in limits the cameras at once, as its "onEnter" will.
#include "componentsystem/Component.h"
#include "core/GeometryAlignment.h"
#include "core/MathTypes.h"

namespace TUL {

class SnapCamera : public Component {
    TUL_COMPONENT(SnapCamera, Component)
public:
    struct Def : Component::Def {
        Geometry::Alignment alignment = Geometry::Left;
    };

    SnapCamera() : Component(&s_componentType) {}

    // At stage 3 joins the node's "onEnter" and "onExit"; at stage 4
    // limits the cameras if the node's unnamed trigger already holds
    // something it lets in.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // "onEnter": limits the cameras; "onExit": frees those still so limited.
    void snapCameras(void* sender);
    void releaseCameras(void* sender);
    // Every camera of the render manager but the directors camera gets the
    // rectangle (left, bottom, right, top) as its bounds.
    static void applyLimits(const V4f& limits);

    // The cameras start unlimited.
    static V4f unlimited();

    Geometry::Alignment alignment = Geometry::Left;
    // The rectangle last handed out; all 0 before the first "onEnter".
    V4f limits{0.0f, 0.0f, 0.0f, 0.0f};

private:
    // Connects the handler to the node's event once.
    template <void (SnapCamera::*Handler)(void*)> void join(const char* event);
};

} // namespace TUL
