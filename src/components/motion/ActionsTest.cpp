/*
 * Builds one fixed tree of actions from the component's fields and hands it to ActionManager,
 * keeping only the handle of the outermost action. That handle links triggerAction to stopAction:
 * the first stores it, the second uses it to remove the tree. The component has no update phase of
 * its own, so once started the tree is driven by the manager. The remaining methods register the
 * tuning fields and copy them to and from the Def.
 */
#include "components/motion/ActionsTest.h"

#include "componentsystem/ComponentManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/NodeActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ActionsTest, UpdatePhase::None)

void ActionsTest::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "ActionsTest::Def";
    const char* rate = "step=0.1 min=0 max=100";
    // These defaults repeat the member initialisers of Def and of the component in the header;
    // change a default in all of these places together.
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "easeOutFactor", rate, true, &Def::easeOutFactor, 1.0f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "easeInFactor", rate, true, &Def::easeInFactor, 1.0f));
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, d, "moveBy", "", true, &Def::moveBy, V2f(10.0f, 0.0f)));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, d, "moveDuration", "step=0.5 min=0 max=100", true, &Def::moveDuration, 2.0f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "fadeDuration", rate, true, &Def::fadeDuration, 1.0f));
    pm.registerProperty(new Property<Def, V4f>(ValueType::Vec4f, d, "fadeToColor", "", true, &Def::fadeToColor,
                                               V4f(1.0f, 1.0f, 1.0f, 0.0f)));
    const char* a = "ActionsTest";
    pm.registerProperty(
        new Property<ActionsTest, f32>(ValueType::F32, a, "easeOutFactor", rate, true, &ActionsTest::easeOutFactor, 1.0f));
    pm.registerProperty(
        new Property<ActionsTest, f32>(ValueType::F32, a, "easeInFactor", rate, true, &ActionsTest::easeInFactor, 1.0f));
    pm.registerProperty(
        new Property<ActionsTest, V2f>(ValueType::Vec2f, a, "moveBy", "", true, &ActionsTest::moveBy, V2f(10.0f, 0.0f)));
    pm.registerProperty(new Property<ActionsTest, f32>(ValueType::F32, a, "moveDuration", "step=0.5 min=0 max=100", true,
                                                       &ActionsTest::moveDuration, 2.0f));
    pm.registerProperty(
        new Property<ActionsTest, f32>(ValueType::F32, a, "fadeDuration", rate, true, &ActionsTest::fadeDuration, 1.0f));
    pm.registerProperty(new Property<ActionsTest, V4f>(ValueType::Vec4f, a, "fadeToColor", "", true,
                                                       &ActionsTest::fadeToColor, V4f(1.0f, 1.0f, 1.0f, 0.0f)));
    // Trigger and stop are callbacks without a stored value, so they have no counterpart in the
    // Def.
    pm.registerProperty(new CallbackProperty<ActionsTest, &ActionsTest::triggerAction>(a, "trigger", ""));
    pm.registerProperty(new CallbackProperty<ActionsTest, &ActionsTest::stopAction>(a, "stop", ""));
}

void ActionsTest::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Only the handle is dropped; a tree that still runs is not removed by this. Afterwards
    // stopAction does nothing until the next trigger.
    if (stage == 0 || stage == 3)
        m_action = PoolHandle();
}

// Allocates a new tree on each call, inner actions first, since each wrapper takes the actions it
// wraps. An earlier tree is not removed, and its handle is overwritten, so after two triggers
// stopAction reaches only the second tree.
void ActionsTest::triggerAction() {
    using namespace Actions;
    Node* node = m_node;
    // With the default fields the move lasts 2 and the fade 1, so the fade is the shorter of the
    // two parallel parts.
    auto* move = new MoveNodeBy(node, false, moveBy, moveDuration);
    auto* easedMove = new EaseIn(move, easeInFactor);
    auto* fade = new FadeNodeTo(node, fadeToColor, fadeDuration);
    // The null pointer closes the list of actions, here and in the Sequence below; an added action
    // goes before it.
    auto* both = new Parallel(easedMove, fade, nullptr);
    // The order in the Sequence matters: show comes last so that a completed run leaves the node
    // active. A tree removed during the pause has not yet reached show.
    auto* hide = new SetNodeActive(node, false);
    auto* pause = new Delay(0.05f);
    auto* show = new SetNodeActive(node, true);
    auto* sequence = new Sequence(both, hide, pause, show, nullptr);
    m_action = ActionManager::instance().runAction(new EaseOut(sequence, easeOutFactor));
}

void ActionsTest::stopAction() {
    // Nothing was triggered since the last reset of the handle. The handle itself is kept after
    // the removal.
    if (!m_action.isNull())
        ActionManager::instance().removeAction(m_action);
}

void ActionsTest::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    easeOutFactor = own->easeOutFactor;
    easeInFactor = own->easeInFactor;
    moveBy = own->moveBy;
    moveDuration = own->moveDuration;
    fadeDuration = own->fadeDuration;
    fadeToColor = own->fadeToColor;
    // Stage 1 does not touch m_action, so reading a Def with reinit keeps the handle of the last
    // tree.
    if (reinit)
        onInitStage(nullptr, 1);
}

void ActionsTest::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->easeOutFactor = easeOutFactor;
    own->easeInFactor = easeInFactor;
    own->moveBy = moveBy;
    own->moveDuration = moveDuration;
    own->fadeDuration = fadeDuration;
    own->fadeToColor = fadeToColor;
}

Component::Def* ActionsTest::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ActionsTest::defaultDef() const {
    // One shared object, created on first use and kept for the life of the program.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
