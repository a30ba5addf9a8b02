/*
 * Ties a character to its player slot and points the way to the nearest collectible.
 * Initialisation publishes the colour in playerSlots and connects "call"; that event runs
 * showSliverIndicator, which picks a target, spawns an indicator node and schedules its
 * destruction. From then on the parts meet through handles: updateSliverIndicator resolves
 * indicator and indicatorTarget per frame and moves the node, while the scheduled task ends it on
 * its own. A handle whose node has died resolves to null, so neither has to tell the other.
 */
#include "Kestrane/player/PlayableCharacter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>
#include "Kestrane/GameState.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/collectibles/Sliver.h"
#include "Kestrane/gameplay/Incal.h"
#include "Kestrane/levels/CirrelanLevel.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(PlayableCharacter, UpdatePhase::FrameAnimation)

namespace {

// The layer named "UI_EDITOR_WORLD".
constexpr u32 playableCharacterDebugLayer = 52;

// Ends one indicator: the node may be gone already (the level unloaded, or
// someone destroyed it), so it is looked up by handle.
class DestroyIndicatorTask : public TaskBase {
public:
    explicit DestroyIndicatorTask(PoolHandle node) : m_node(node) {}
    void run() override {
        if (Node* node = Node::get(m_node)) Node::destroy(node, false);
    }

private:
    PoolHandle m_node;
};

// Live components of exactly the type, in the component manager's order.
std::vector<Component*> playableCharacterComponentsOf(u32 typeId) {
    // A type without an id or a pool yields an empty list, so callers can loop over the result
    // without a check.
    std::vector<Component*> found;
    if (typeId == ComponentType::noId || !ComponentManager::getPool(typeId)) return found;
    ComponentManager::getComponents(found, typeId);
    return found;
}

// Enough for comparing distances; the root is taken once, for the winner.
f32 squaredDistance(V2f a, V2f b) {
    const V2f d = a - b;
    return d.x * d.x + d.y * d.y;
}

// Follows each direct setPosition or setRotation in this code; the teleport of a body goes without
// it.
void playableCharacterMarkMoved(Node* node) {
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

} // namespace

void PlayableCharacter::registerProperties() {
    const PropertyRegistrar<Def> defs{"PlayableCharacter::Def"};
    defs.field<f32>(ValueType::F32, "outsideSurvivalTime", "step=0.2 min=-1 max=10", &Def::outsideSurvivalTime, 3.0f);
    defs.field<color4f>(ValueType::Color4f, "color", "", &Def::color, color4f(1.0f, 1.0f, 1.0f, 1.0f));
    defs.field<V4f>(ValueType::Vec4f, "sliverIndicatorScale", "", &Def::sliverIndicatorScale,
                    V4f(2.0f, 200.0f, 0.3f, 20.0f));
    defs.field<Symbol>(ValueType::SymbolName, "characterName", "", &Def::characterName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "characterRace", "", &Def::characterRace, Symbol());
    defs.field<u32>(ValueType::U32, "characterID", "min=0 max=4", &Def::characterID, 0u);

    const PropertyRegistrar<PlayableCharacter> own{"PlayableCharacter"};
    own.field<f32>(ValueType::F32, "outsideSurvivalTime", "step=0.2 min=-1 max=10 ",
                   &PlayableCharacter::outsideSurvivalTime, 3.0f);
    own.field<color4f>(ValueType::Color4f, "color", "", &PlayableCharacter::color, color4f(1.0f, 1.0f, 1.0f, 1.0f));
    own.field<V4f>(ValueType::Vec4f, "sliverIndicatorScale", "", &PlayableCharacter::sliverIndicatorScale,
                   V4f(2.0f, 200.0f, 0.3f, 20.0f));
    own.field<Symbol>(ValueType::SymbolName, "characterName", "", &PlayableCharacter::characterName, Symbol());
    own.field<Symbol>(ValueType::SymbolName, "characterRace", "", &PlayableCharacter::characterRace, Symbol());
    own.field<u32>(ValueType::U32, "characterID", "min=0 max=4", &PlayableCharacter::characterID, 0u);
    // Published as a callable property, so the move can be triggered by name.
    PropertyManager::instance().registerProperty(new CallbackProperty<PlayableCharacter,
                                                                      &PlayableCharacter::acquireStartPosition>(
        "PlayableCharacter", "acquireStartPosition", ""));
}

void PlayableCharacter::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (!m_node) return;
    if (stage == 2) {
        m_node->addTags(playerTag, false);
        // Five slots: a larger ID (bad data) has no slot to colour.
        if (characterID < playerSlotCount) {
            playerSlots[characterID].colour = color;
        } else {
            TUL_LOG_ERROR("%s: characterID %u is no player slot (0 to %u); its colour is not published",
                          m_node->fullName().c_str(), characterID, playerSlotCount - 1);
        }
        // A character initialised again forgets its former indicator; the task scheduled for that
        // node still ends it.
        indicator = PoolHandle();
        indicatorTarget = PoolHandle();
    } else if (stage == 3) {
        EventManager& events = EventManager::instance();
        Event* call = events.getNodeEvent(m_node, "call");
        // Should stage 3 run again, this check keeps one "call" from spawning two indicators.
        if (call && !call->isConnected(this)) {
            call->connect(this, [](void* self, void*) { static_cast<PlayableCharacter*>(self)->showSliverIndicator(); });
            events.addListener(this, call);
        }
    }
}

void PlayableCharacter::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    outsideSurvivalTime = own->outsideSurvivalTime;
    color = own->color;
    sliverIndicatorScale = own->sliverIndicatorScale;
    characterName = own->characterName;
    characterRace = own->characterRace;
    characterID = own->characterID;
    // Stage 1 has no work of its own in this class; the slot colour is published at stage 2.
    if (reinit) onInitStage(nullptr, 1);
}

void PlayableCharacter::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->outsideSurvivalTime = outsideSurvivalTime;
    own->color = color;
    own->sliverIndicatorScale = sliverIndicatorScale;
    own->characterName = characterName;
    own->characterRace = characterRace;
    own->characterID = characterID;
}

Component::Def* PlayableCharacter::createDef() const {
    // Belongs to the caller: no pointer to it is kept here.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PlayableCharacter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// A slot index of -1 means that no player uses the slot; acquireStartPosition relies on this to
// leave such characters where they are.
bool PlayableCharacter::hasPlayer() const { return slotPlayerIndex(characterID) != -1; }

void PlayableCharacter::acquireStartPosition() {
    if (!m_node || !hasPlayer()) return;
    // A missing link ends the call without a move: a level state of another type, or no start
    // position for this character.
    auto* level = dynamic_cast<CirrelanLevel*>(GameStateManager::instance().currentLevelState());
    if (!level) return;
    Node* start = level->findStartPosition(this);
    if (!start) return;
    const V2f position = start->position();
    if (auto* body = static_cast<Box2dBody*>(
            m_node->findComponent(static_cast<u16>(Box2dBody::s_componentType.id), true, Symbol(), false, false))) {
        body->teleport(position);
        return;
    }
    // A character without a body stands where it is put.
    TUL_LOG_ERROR("%s has no Box2dBody: the character is placed without one", m_node->fullName().c_str());
    m_node->setPosition(position);
    playableCharacterMarkMoved(m_node);
}

void PlayableCharacter::showSliverIndicator() {
    if (!m_node) return;
    const V2f from = m_node->position();
    f32 best = FLT_MAX;
    Node* target = nullptr;
    auto consider = [&](Node* node) {
        const f32 distance = squaredDistance(node->position(), from);
        // Strictly nearer, so the first candidate wins a tie: slivers go before shards, and shards
        // before incals.
        if (distance < best) {
            best = distance;
            target = node;
        }
    };
    for (Component* component : playableCharacterComponentsOf(Sliver::s_componentType.id)) {
        Node* node = component->getNode();
        // A dispensed sliver is passed over, as is one whose node is switched off. Shards and
        // incals are tested by the component's own activity instead.
        if (!node || !node->isActive() || static_cast<Sliver*>(component)->wasDispensed) continue;
        consider(node);
    }
    std::vector<Component*> pieces = playableCharacterComponentsOf(Shard::s_componentType.id);
    const std::vector<Component*> incals = playableCharacterComponentsOf(Incal::s_componentType.id);
    pieces.insert(pieces.end(), incals.begin(), incals.end());
    for (Component* component : pieces)
        if (component->isActive() && component->getNode()) consider(component->getNode());
    // Without a candidate the target stays null. A target on top of the character gives no
    // direction, and the root of best is a divisor below, so a squared distance up to FLT_EPSILON
    // is refused too.
    if (!target || !(best > FLT_EPSILON)) return;

    NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(Symbol(indicatorTemplate));
    if (!templ) return;
    Node* made = templ->instantiate(nullptr, Symbol());
    if (!made) return;
    // Overwrites the former handles: an older indicator that is still alive stops following and
    // stays put until its own task destroys it.
    indicator = made->handle();
    indicatorTarget = target->handle();

    const V2f to = target->position();
    // With the character at (0, 0) and the target at (3, 4), best is 25, the middle (1.5, 2) and
    // the unit vector for the rotation (-0.6, -0.8), which runs from the target to the character.
    const V2f middle = (to + from) * 0.5f;
    made->setPosition(middle);
    playableCharacterMarkMoved(made);
    drawCircle(middle, color4f(1.0f, 1.0f, 1.0f, 1.0f), false, V2f(0.0f, 0.0f), playableCharacterDebugLayer, 0.2f, 7.0f);
    made->setRotation(signedAngle((from - to) / std::sqrt(best)));
    playableCharacterMarkMoved(made);

    f32 lifetime = 0.0f;
    if (const auto* particles = made->getComponent<ParticleSystem>()) {
        // The sum is the delay before the node is destroyed: 2, 0.5 and 1 give 3.5. Without a
        // particle system the delay stays 0.
        lifetime = particles->lifetime() + particles->lifetimeRange() + particles->duration();
    } else {
        TUL_LOG_ERROR("the template \"%s\" has no ParticleSystem: the indicator ends at once", indicatorTemplate);
    }
    auto* task = new DestroyIndicatorTask(made->handle());
    TaskManager::instance().schedule(task->handle(), true, false, lifetime);
}

void PlayableCharacter::updateSliverIndicator() {
    if (!m_node) return;
    Node* shown = Node::get(indicator);
    Node* target = Node::get(indicatorTarget);
    // Once either is gone nothing is touched: an indicator whose target has died keeps its last
    // place, angle and scale until its task ends it.
    if (!shown || !target) return;
    const V2f from = m_node->position();
    const V2f to = target->position();
    const V2f v = from - to;
    const f32 distance = std::sqrt(v.x * v.x + v.y * v.y);
    // Prevents a division by zero when both stand on one spot. The plain distance is compared
    // here, not its square as in showSliverIndicator.
    if (distance < FLT_EPSILON) return;
    shown->setRotation(signedAngle(v / distance));
    playableCharacterMarkMoved(shown);
    shown->setPosition((to + from) * 0.5f);
    playableCharacterMarkMoved(shown);

    const V4f& s = sliverIndicatorScale;
    // Maps the distance to 0 at the near end and 1 at the far end. With (2, 200, 0.3, 20), a
    // distance of 101 gives t = 99 / 198 = 0.5 and a scale of 0.3 + 19.7 * 0.5 = 10.15; below 2 it
    // stays at 0.3, above 200 at 20. Equal near and far distances would divide by zero, so they
    // give the far scale.
    const f32 t = s.x == s.y ? 1.0f : std::clamp((distance - s.x) / (s.y - s.x), 0.0f, 1.0f);
    if (auto* particles = shown->getComponent<ParticleSystem>()) particles->scale.y = s.z + (s.w - s.z) * t;
}

} // namespace TulvarGames
