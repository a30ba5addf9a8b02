/*
 * Builds one action tree for the closing scene and leaves it with the base class, which runs it.
 * Init stage 3 passes over the base's own stage and calls buildTree; that disposes of an earlier
 * tree, looks up camera, player and HUD by name, and adds a parallel branch for each one it finds.
 * The names are resolved only while building, so an object created later gets no branch until
 * stage 3 runs again.
 */
#include "Kestrane/gameplay/EndSequenceController.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Actions.h"
#include "core/actions/CameraActions.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/NodeActions.h"
#include "core/actions/TimingActions.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;
using namespace TUL::Actions;

TUL_REGISTER_COMPONENT(EndSequenceController, UpdatePhase::None)

void EndSequenceController::registerProperties() {}

void EndSequenceController::onInitStage(const Component::Def* def, u32 stage) {
    if (stage != 3) {
        EventAction::onInitStage(def, stage);
        return;
    }
    Component::onInitStage(def, stage);
    buildTree();
}

Component::Def* EndSequenceController::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EndSequenceController::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void EndSequenceController::buildTree() {
    if (!m_node) return;
    if (action) {
        ActionManager& actions = ActionManager::instance();
        // A non-null handle alone does not prove that the manager still holds this tree, so the
        // pointers are compared too. A held tree must not be deleted here, because the manager
        // would go on using it; keep-alive is cleared before the stop so that the manager frees
        // it.
        if (!actionHandle.isNull() && actions.getAction(actionHandle) == action) {
            action->setKeepAlive(false);
            stopAction();
        } else {
            delete action;
        }
        action = nullptr;
        actionHandle = PoolHandle();
    }

    Camera2D* camera = RenderManager::instance().camera(Symbol("camera1"));
    Node* player = Node::findNode(Symbol("thePlayer"));
    Node* hud = Node::findNode(Symbol("modeHUD"));
    const char* where = m_node->fullName().c_str();
    if (!camera) TUL_LOG_ERROR("EndSequenceController on %s: no camera \"camera1\"; the camera stays", where);
    if (!player) TUL_LOG_ERROR("EndSequenceController on %s: no node \"thePlayer\" to fade out", where);
    if (!hud) TUL_LOG_ERROR("EndSequenceController on %s: no node \"modeHUD\" to fade out", where);
    const V2f p = m_node->position();

    auto* branches = new Parallel(static_cast<ActionBase*>(nullptr));
    if (camera) {
        auto* zoom = new Sequence(static_cast<ActionBase*>(nullptr));
        // Counted from the start of the run, the zoom steps begin at 3, 7 and 42 s. The last one
        // goes from 120 to 120 and so just holds the zoom for 100 s.
        zoom->add(new EaseInOut(new ZoomCameraTo(camera, true, 4.0f, 0.65f)));
        zoom->add(new EaseIn(new ZoomCameraTo(camera, true, 35.0f, 0.65f, 120.0f), 2.0f));
        zoom->add(new ZoomCameraTo(camera, true, 100.0f, 120.0f, 120.0f));
        branches->add(zoom);

        auto* move = new Sequence(static_cast<ActionBase*>(nullptr));
        move->add(new EaseInOut(new MoveCameraTo(camera, V2f(p.x, p.y + 30.0f), 4.0f, true)));
        move->add(new EaseInOut(new MoveCameraTo(camera, m_node, 14.0f, true)));
        // Reached after 3 + 4 + 14 = 21 s; the long duration keeps the camera on the node.
        move->add(new MoveCameraTo(camera, m_node, 1000.0f, true));
        branches->add(move);
    }
    if (player) {
        auto* leave = new Sequence(static_cast<ActionBase*>(nullptr));
        // Without a camera there is no tracking to fade: the wait keeps the
        // player's fade where it belongs in the sequence.
        if (camera)
            leave->add(new SetForceSafeFrame(camera, player, 8.0f, 0.0f));
        else
            leave->add(new Delay(8.0f));
        // The fade runs from 3 + 8 = 11 s to 12.5 s. The node is deactivated only afterwards, as
        // doing it sooner would cut the fade short.
        leave->add(new FadeOutNode(player, 1.5f));
        leave->add(new SetNodeActive(player, false));
        branches->add(leave);
    }
    if (hud) {
        auto* hide = new Sequence(static_cast<ActionBase*>(nullptr));
        // The HUD has no wait of its own and fades from 3 to 4.5 s.
        hide->add(new FadeOutNode(hud, 1.5f));
        hide->add(new SetNodeActive(hud, false));
        branches->add(hide);
    }
    // With none of the three found the parallel part is empty, but a tree still exists for the
    // event to run.
    action = new Sequence(new Delay(3.0f), branches, nullptr);
}

} // namespace TulvarGames
