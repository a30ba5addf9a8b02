/*
 * Moves a camera between two nodes while blending its zoom, started by a key press. Names are
 * resolved to node handles when they are set and once more in stage 3, which also connects the key
 * listener and leaves the component inactive. A key press calls start, which checks the camera,
 * sets the clock to 0 and may take the player out, and then activates the component. From then on
 * update turns the elapsed time into a blend factor and writes position and zoom each frame.
 */
#include "Kestrane/gameplay/CutSequenceController.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(CutSequenceController, UpdatePhase::FrameAnimation)

namespace {

Camera2D* shotCamera() { return RenderManager::instance().camera(Symbol("camera1")); }

} // namespace

void CutSequenceController::registerProperties() {
    const PropertyRegistrar<Def> defs{"CutSequenceController::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "startNodeName", "", &Def::startNodeName, Symbol());
    defs.field<Symbol>(ValueType::ObjectName, "endNodeName", "", &Def::endNodeName, Symbol());
    defs.field<bool>(ValueType::Bool, "eased", "", &Def::eased, true);
    defs.field<bool>(ValueType::Bool, "disablePlayer", "", &Def::disablePlayer, true);
    defs.field<f32>(ValueType::F32, "duration", "step=0.1 min=0", &Def::duration, 10.0f);
    defs.field<f32>(ValueType::F32, "startZoom", "step=0.1 min=0", &Def::startZoom, 1.0f);
    defs.field<f32>(ValueType::F32, "endZoom", "step=0.1 min=0", &Def::endZoom, 1.0f);
    using C = CutSequenceController;
    const PropertyRegistrar<C> own{"CutSequenceController"};
    // Both names go through their setters, so that writing the property looks up the node at once.
    own.rw<Symbol, &C::startNodeName, &C::setStartNodeName>(ValueType::ObjectName, "startNodeName", "", Symbol());
    own.rw<Symbol, &C::endNodeName, &C::setEndNodeName>(ValueType::ObjectName, "endNodeName", "", Symbol());
    own.field<bool>(ValueType::Bool, "eased", "", &C::eased, true);
    own.field<bool>(ValueType::Bool, "disablePlayer", "", &C::disablePlayer, true);
    own.field<f32>(ValueType::F32, "duration", "step=0.1 min=0", &C::duration, 10.0f);
    own.field<f32>(ValueType::F32, "startZoom", "step=0.1 min=0", &C::startZoom, 1.0f);
    own.field<f32>(ValueType::F32, "endZoom", "step=0.1 min=0", &C::endZoom, 1.0f);
}

void CutSequenceController::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // m_listening is not reset here: the connection outlasts a new initialisation, and the flag
    // keeps stage 3 from connecting a second time.
    if (stage == 0) {
        m_elapsed = 0.0f;
        m_startNode = m_endNode = PoolHandle();
        m_cameraBound = false;
        return;
    }
    if (stage != 3) return;
    // A node may not have existed yet when the def was read, so stored names get another try in
    // this late stage.
    if (!m_endNodeName.empty()) setEndNodeName(m_endNodeName);
    if (!m_startNodeName.empty()) setStartNodeName(m_startNodeName);
    if (!m_listening)
        m_listening = InputSignals::onKeyPressed.connect(
            this, [this](u32 key, bool alt, bool control, bool shift) { onKeyPressed(key, alt, control, shift); });
    // The key listener is independent of the active state, so a deactivated component can still be
    // started by the key.
    applyActive(false);
}

void CutSequenceController::release() {
    // The connected lambda holds this component's pointer; left connected, a later key press would
    // call into a released component.
    if (m_listening) InputSignals::onKeyPressed.disconnect(this);
    m_listening = false;
    m_cameraBound = false;
    Component::release();
}

void CutSequenceController::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    setStartNodeName(def->startNodeName);
    setEndNodeName(def->endNodeName);
    eased = def->eased;
    disablePlayer = def->disablePlayer;
    duration = def->duration;
    startZoom = def->startZoom;
    endZoom = def->endZoom;
    // Stage 1 does nothing in this class beyond the base's part; names were already resolved by
    // the setters above.
    if (reinit) onInitStage(nullptr, 1);
}

void CutSequenceController::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->startNodeName = m_startNodeName;
    def->endNodeName = m_endNodeName;
    def->eased = eased;
    def->disablePlayer = disablePlayer;
    def->duration = duration;
    def->startZoom = startZoom;
    def->endZoom = endZoom;
}

Component::Def* CutSequenceController::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CutSequenceController::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

PoolHandle CutSequenceController::resolve(Symbol name, PoolHandle kept) {
    if (name.empty()) return kept;
    Node* node = Node::findNode(name);
    // A failed lookup doesn't clear the handle, so after renaming to an unknown node the shot
    // still uses the previous one.
    return node ? node->handle() : kept;
}

void CutSequenceController::setStartNodeName(Symbol name) {
    // Stored even if no node is found, so that stage 3 can retry it and writeDef keeps it.
    m_startNodeName = name;
    m_startNode = resolve(name, m_startNode);
}

void CutSequenceController::setEndNodeName(Symbol name) {
    m_endNodeName = name;
    m_endNode = resolve(name, m_endNode);
}

Node* CutSequenceController::nodeOrOwn(PoolHandle handle) const {
    Node* node = Node::get(handle);
    // If both ends fall back to the own node, the camera stays there while the zoom still changes.
    return node ? node : m_node;
}

void CutSequenceController::onKeyPressed(u32 key, bool, bool, bool) {
    if (key != static_cast<u32>(Key::C)) return;
    // Without a camera, start leaves m_cameraBound false; the component becomes active all the
    // same, but update returns at once.
    start();
    applyActive(true);
}

void CutSequenceController::start() {
    Camera2D* camera = shotCamera();
    m_cameraBound = camera != nullptr;
    if (!camera) {
        TUL_LOG_ERROR("CutSequenceController on %s: there is no camera \"camera1\" to move",
                      m_node ? m_node->fullName().c_str() : "?");
        return;
    }
    // A restart in the middle of a shot begins again at the start node. Without a player node the
    // shot still runs, as the clock is set before the player is looked up.
    m_elapsed = 0.0f;
    if (!disablePlayer) return;
    Node* player = Node::findNode(Symbol("thePlayer"));
    if (!player) return;
    player->setActive(false);
    camera->setTrackedForceSafeFrame(player, 0.0f);
    camera->fadeTrackedWeight(camera->findTrackedNode(player), 0.0f, 0.0f);
}

void CutSequenceController::update(u32 /*phase*/) {
    if (!m_cameraBound || !m_node) return;
    Camera2D* camera = shotCamera();
    if (!camera) return;
    // The time before this frame: the first frame shows the start.
    f32 t = duration > 0.0f ? m_elapsed / duration : 1.0f;
    // The curve starts and ends with no speed: at 2.5 of 10 seconds t is 0.25 and becomes 0.1875 -
    // 0.03125 = 0.15625. Without easing t is not clamped: at 15 of 10 seconds it is 1.5, and a
    // zoom from 1 to 2.5 has reached 3.25.
    if (eased) {
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
        else
            t = 3.0f * t * t - 2.0f * t * t * t;
    }
    m_elapsed += static_cast<f32>(MotionClock::deltaTime());
    // Both positions are read anew each frame, so a node that moves during the shot bends the
    // path.
    const V2f from = nodeOrOwn(m_startNode)->position();
    const V2f to = nodeOrOwn(m_endNode)->position();
    camera->setPosition(V2f(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    camera->setZoom(true, startZoom + (endZoom - startZoom) * t);
}

} // namespace TulvarGames
