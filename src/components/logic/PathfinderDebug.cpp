/*
 * Turns a mouse press into a move order for the creature on the same node. Stage 3 connects the
 * global mouse signal to onMousePressed, which filters the press, takes the pointer's world
 * position and offers it to the node's navigation components in turn until one takes it. The two
 * flags switch off the first two attempts; the last has no flag and runs when neither of them
 * ended the search.
 */
#include "components/logic/PathfinderDebug.h"

#include "components/ai/Navigate.h"
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PathfinderDebug, UpdatePhase::None)

void PathfinderDebug::registerProperties() {
    const PropertyRegistrar<Def> defs{"PathfinderDebug::Def"};
    defs.field<bool>(ValueType::Bool, "useRouter", "", &Def::useRouter, true);
    defs.field<bool>(ValueType::Bool, "useNavigate", "", &Def::useNavigate, true);
    const PropertyRegistrar<PathfinderDebug> live{"PathfinderDebug"};
    live.field<bool>(ValueType::Bool, "useRouter", "", &PathfinderDebug::useRouter, true);
    live.field<bool>(ValueType::Bool, "useNavigate", "", &PathfinderDebug::useNavigate, true);
}

// The connected lambda holds a raw this, so a component destroyed without release must still leave
// the signal, or the next press would call into freed memory.
PathfinderDebug::~PathfinderDebug() { InputSignals::onMousePressed.disconnect(this); }

void PathfinderDebug::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        useRouter = true;
        useNavigate = true;
    } else if (stage == 3) {
        InputSignals::onMousePressed.connect(this, [this](i32 x, i32 y, u32 button) { onMousePressed(x, y, button); });
    }
}

void PathfinderDebug::release() {
    Component::release();
    InputSignals::onMousePressed.disconnect(this);
}

void PathfinderDebug::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    useRouter = def.useRouter;
    useNavigate = def.useNavigate;
    if (reinit)
        onInitStage(nullptr, 1);
}

void PathfinderDebug::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.useRouter = useRouter;
    def.useNavigate = useNavigate;
}

Component::Def* PathfinderDebug::createDef() const { return newDefOf<Def>(this); }

const Component::Def* PathfinderDebug::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PathfinderDebug::onMousePressed(i32 /*x*/, i32 /*y*/, u32 button) {
    // The connection stays while the component is inactive, so activation is checked at each
    // press.
    if (!isActive() || !m_node || button != rightButton || !InputManager::instance().isKeyDown(leftShiftKey))
        return;
    // The point comes from the current view; the x and y sent with the signal are not used.
    const V2f p = EditorView::current().pointerWorldPosition();
    // p is a local, so its address is good only for the length of the call. A false return falls
    // through to the next attempt.
    if (useRouter && m_node->setComponentProperty("Router", "target", &p))
        return;
    if (useNavigate) {
        if (auto* navigate = static_cast<Navigate*>(m_node->findComponent(
                static_cast<u16>(Navigate::s_componentType.id), true, Symbol(), false, false))) {
            // Once a Navigate is found the press counts as handled, whatever navigateTo makes of
            // the point, and the Pathfinder is not tried.
            navigate->navigateTo(p);
            return;
        }
    }
    // The last attempt; only its failure is logged. A point at 12.34, 5 shows as 12.3 / 5.0.
    if (!m_node->setComponentProperty("Pathfinder", "findPathTo", &p))
        TUL_LOG("Found no component capable of bringing me to %3.1f / %3.1f ", static_cast<double>(p.x),
                static_cast<double>(p.y));
}

} // namespace TUL
