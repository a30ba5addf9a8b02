#pragma once
// Draws the game camera ("camera1") towards its node while a visitor (as a
// rule the player's bird) is inside the area of the Trigger component on
// the same node: the nearer the visitor comes to the area's centre, the more
// the node weighs among the camera's tracked nodes. With fullControl it also
// takes weight from the camera's other tracked nodes, so that near the
// centre the camera frames the point alone. The node events "minimize" and
// "maximize" scale the influence down and up over scaleDuration seconds;
// the player's death ("playerDied") shrinks it.
//
// The visitor and the entries saved on entering are held by node handle and
// checked at each use: a visitor destroyed inside the area counts as having
// left, and a saved entry whose node has gone is skipped. The camera is
// looked up at each use; without a camera "camera1" the point steers
// nothing (its scale still runs), which stage 3 reports.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Camera2D;
class Node;
class Path;

class PointOfInterest : public Component {
    TUL_COMPONENT(PointOfInterest, Component)
public:
    struct Def : Component::Def {
        f32 fullWeightFactor = 0.15f;
        f32 weight = 1.0f;
        f32 fallOff = 1.0f;
        V2f zoomRange{0.0f, 0.0f};
        bool keepInView = false;
        bool fullControl = false;
        bool visible = true;
        f32 scaleDuration = 1.0f;
        f32 initialScale = 1.0f;
        Symbol trigger;
    };

    PointOfInterest() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 256 weighs; phase 2048 does nothing.
    void update(u32 phase);

    Symbol trigger() const { return m_trigger; }
    // Stores the name and listens to that trigger's enter and leave events
    // on the own node (earlier triggers' events stay subscribed).
    void setTrigger(Symbol name);
    // True while a visitor is inside.
    bool isInteresting() const { return visitor() != nullptr; }

    // The trigger's largest fixture gives the radius and the centre.
    void updateArea();
    V2f areaCenter();

    void onEnter(void* enteringNode);
    void onExit(void* leavingNode);

    // The visitor while it lives, else null.
    Node* visitor() const;
    f32 radius() const { return m_radius; }
    f32 scale() const { return m_scale; }

    f32 fullWeightFactor = 0.15f;
    f32 weight = 1.0f;
    f32 fallOff = 1.0f;
    f32 scaleDuration = 1.0f;
    f32 initialScale = 1.0f;
    V2f zoomRange{0.0f, 0.0f};
    bool keepInView = false;
    bool fullControl = false;
    bool visible = true;
    bool minimizing = false;
    bool maximizing = false;

private:
    // A tracked entry's node and weight as they were when the visitor came.
    struct SavedEntry {
        PoolHandle node;
        f32 weight = 0.0f;
    };

    Camera2D* camera() const;
    void subscribe(const char* eventName, void (*handler)(void*, void*));
    void subscribeTrigger();
    void onMinimize(void*);
    void onMaximize(void*);
    void onPlayerDied(void*);
    void onFixtureUpdated(void*);
    // Sets the weight of the node's camera entry at once.
    static void setEntryWeight(Camera2D* camera, PoolHandle node, f32 weight);

    Symbol m_trigger;
    f32 m_radius = 0.0f;
    PoolHandle m_areaNode;
    PoolHandle m_areaPath;
    f32 m_scale = 1.0f;
    std::vector<SavedEntry> m_savedTracking;
    PoolHandle m_visitor;
};

} // namespace TUL
