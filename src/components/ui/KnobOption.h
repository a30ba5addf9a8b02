#pragma once
// One option of a Knob. It draws nothing itself: it answers the knob's,
// the menu's and the level's events on its node (and "selected" and
// "deSelected" on its root) by recolouring its node's first renderer at
// once or by appending a short move, fade or both to its own action queue,
// so that one option's animations play one after another and never
// overlap. The queue runs on scaled time from the start stage on.
#include "components/logic/EventConnections.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Knob;
class RenderBase2D;
namespace Actions {
class FiniteTimeAction;
class Queue;
}

class KnobOption : public Component {
    TUL_COMPONENT(KnobOption, Component)
public:
    struct Def : Component::Def {
        i32 id = -1;
    };

    KnobOption() : Component(&s_componentType) {}
    ~KnobOption() override;

    // Stage 1 resets and makes a new queue, stage 2 binds the renderer and
    // the knob and connects the handlers, stage 4 starts the queue.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // On: a disabled option becomes enabled and grey at once. Off: an
    // enabled option fades dark and becomes disabled.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    // Takes the action; appends it to the queue when the option is enabled
    // and its knob holds no selection, else deletes it unplayed.
    void queueAction(Actions::FiniteTimeAction* action);

    RenderBase2D* renderer() const;
    Knob* knob() const;
    // The option's queue (null before the first reset) and its handle in
    // the action manager.
    Actions::Queue* queue() const { return actionQueue; }
    PoolHandle queueHandle() const { return m_queueHandle; }

    i32 id = -1;
    // The option's place on the ring, in its parent's space; written by the
    // knob's layout.
    V2f ringPosition{0.0f, 0.0f};

private:
    friend class KnobOptionQueue;
    void bind();
    void makeQueue();
    void discardQueue();
    void runQueue();
    void moveAndLight(const V2f& target);
    void fadeTo(const color4f& colour, f32 duration, f32 easeOutRate);
    void fadeAndDisable(const color4f& colour);
    void recolour(const color4f& colour);

    bool enabled = true;
    Actions::Queue* actionQueue = nullptr;
    PoolHandle m_queueHandle;
    bool m_started = false;
    PoolHandle m_renderer;
    PoolHandle m_knob;
    EventConnections m_events;
};

} // namespace TUL
