/*
 * Runs a level's player set-up, its wind sounds and its camera helpers. onEnter fills the player
 * slots, places the taking-part character, records the players as handles and starts two silent
 * loops; update then moves their volumes and the flight filter a little each frame from the forces
 * and speeds at the tracked players. onExit stops the loops and clears the slots and handles,
 * while the connection to "saveOptions" lasts until the destructor. Two free functions at the end
 * scale a shard carrier's movement values.
 */
#include "Kestrane/levels/CirrelanLevel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/Box2dBody.h"
#include "components/fluid/ForceGrid.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/SoundManager.h"

namespace TulvarGames {

using namespace TUL;

namespace {

constexpr i32 windPriority = 20;
// The camera fit mode that keeps the width and fits the height.
constexpr i32 drcFitMode = 4;
constexpr f32 drcRestY = 80.0f;
constexpr f32 drcScreenHeight = 480.0f;
// The flight EQ: its bandwidth is set once, the centre and the gain follow
// the speed factor.
constexpr u32 eqCentreParameter = SoundManager::eqCenterParameter;
constexpr u32 eqBandwidthParameter = SoundManager::eqBandwidthParameter;
constexpr u32 eqGainParameter = SoundManager::eqGainParameter;

// Accepts a null node and answers null, so callers can pass a lookup result straight in and test
// only the component.
template <class C> C* cirrelanLevelComponentOf(Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(
        node->findComponent(static_cast<u16>(C::s_componentType.id), true, Symbol(), false, false));
}

f32 cirrelanLevelClamp01(f32 value) { return std::clamp(value, 0.0f, 1.0f); }

// Moves value towards target by at most step.
f32 approach(f32 value, f32 target, f32 step) {
    // The min and max stop the value at the target instead of overshooting: from 0.45 towards 0.5
    // with step 0.1 gives 0.5, not 0.55. The step must not be negative.
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

bool takesPart(Node* node) {
    const BirdStateMachine* machine = cirrelanLevelComponentOf<BirdStateMachine>(node);
    return machine && machine->isInGame;
}

void cirrelanLevelPlaceAt(Node* node, V2f position) {
    // The body is moved along with the node, so physics and scene agree on the start position; a
    // node without a body is just moved.
    if (Box2dBody* body = cirrelanLevelComponentOf<Box2dBody>(node)) body->setPosition(position);
    node->setPosition(position);
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

} // namespace

CirrelanLevel::CirrelanLevel(const std::vector<FixedSymbol>& environments) : GameLevel(environments) {}

CirrelanLevel::~CirrelanLevel() {
    // "saveOptions" stays connected after exit; a state deleted by a rebuild
    // of the game states must not be called by it.
    EventManager& events = EventManager::instance();
    const Symbol key = Symbol::find("saveOptions");
    if (Event* event = key ? events.findEvent(key) : nullptr) {
        // Undoes both halves of the connection made in onEnter: the handler on the event and the
        // listener entry in the event manager.
        if (event->isConnected(this)) {
            event->disconnect(this);
            events.forgetListener(this, event);
        }
    }
}

void CirrelanLevel::onEnter() {
    GameLevel::onEnter();
    // When the engine is not running, only the base class enters. m_entered is not set, so the
    // camera getters do not look anything up.
    if (!Tulvar::running) return;
    SoundManager& sound = SoundManager::instance();
    sound.setNumListeners(1);

    // Without such a node the global grid becomes null, which updateWindSounds takes as no wind.
    ForceGrid::setGlobal(cirrelanLevelComponentOf<ForceGrid>(Node::find(Symbol::find("forceGrid"))));

    m_entered = true;

    std::vector<Component*> found;
    ComponentManager::getComponents(found, PlayableCharacter::s_componentType.id);
    // All characters are filed before the next loop asks for slot indexes, so each answer is given
    // with the slots complete.
    clearRegisteredPlayers();
    for (Component* component : found) registerPlayer(static_cast<PlayableCharacter*>(component));
    for (Component* component : found) {
        auto* character = static_cast<PlayableCharacter*>(component);
        Node* node = character->getNode();
        if (!node) continue;
        const i32 player = slotPlayerIndex(character->characterID);
        if (BirdStateMachine* machine = cirrelanLevelComponentOf<BirdStateMachine>(node)) machine->isInGame = player == 0;
        if (player != 0) {
            node->setActive(false);
        } else if (Node* start = findStartPosition(character)) {
            cirrelanLevelPlaceAt(node, start->worldPosition());
        }
    }
    // Sent once the characters are placed or deactivated, but before m_players is refilled: a
    // listener that calls players() from this event does not see the new list yet.
    EventManager::instance().sendKey(Symbol("playersLoaded"), this);
    std::vector<PlayableCharacter*> ordered;
    collectPlayersInOrder(ordered);
    m_players.clear();
    // An empty slot is kept as a null handle, so positions in the list still match the player
    // order.
    for (PlayableCharacter* character : ordered) m_players.push_back(character ? character->handle() : PoolHandle());

    startWindSounds("windFlight");
    for (PoolHandle handle : m_players)
        if (!handle.isNull()) wind.tracked.insert(handle);
    // The loops are let go only now, with both volumes at zero and the players tracked, so they
    // rise from silence through updateWindSounds.
    wind.ambient.setPaused(false);
    wind.flight.setPaused(false);

    sound.setMasterFade(0.0f);
    SoundChannelGroup* music = sound.getChannelGroup(Symbol(FixedSymbol("music")));
    // An effect already on the music group is reused and bypassed; testing first keeps repeated
    // entries from stacking a new one each time.
    if (sound.getDsp(music, SoundManager::lowpassEffect))
        sound.setDspBypass(music, SoundManager::lowpassEffect, true);
    else
        sound.addDsp(music, SoundManager::lowpassEffect, true);

    EventManager& events = EventManager::instance();
    // The connection outlives onExit, so a second entry finds it in place. Connecting again would
    // save the configuration twice for one event.
    if (Event* event = events.getEvent(Symbol("saveOptions")); event && !event->isConnected(this)) {
        event->connect(this, [](void* self, void* payload) { static_cast<CirrelanLevel*>(self)->onSaveOptions(payload); });
        events.addListener(this, event);
    }
}

void CirrelanLevel::onSaveOptions(void*) { ConfigurationManager::instance().save(); }

void CirrelanLevel::onExit() {
    // Engine objects are touched only while the engine runs; the level's own handles and flag are
    // reset in either case.
    if (Tulvar::running) {
        if (Camera2D* drc = RenderManager::instance().camera(Symbol(FixedSymbol("cameraDrc")))) {
            drc->setPosition(V2f(0.0f, drcRestY));
            drc->updateProjection(drcFitMode);
        }
        stopWindSounds();
        resetPlayerSlots();
    }
    m_players.clear();
    m_entered = false;
    GameLevel::onExit();
}

std::vector<PlayableCharacter*> CirrelanLevel::players() const {
    std::vector<PlayableCharacter*> out;
    out.reserve(m_players.size());
    // A destroyed character gives null at its place and is not left out, so callers must test each
    // entry.
    for (PoolHandle handle : m_players) out.push_back(Actions::liveComponent<PlayableCharacter>(handle));
    return out;
}

Camera2D* CirrelanLevel::mainCamera() const {
    return m_entered ? RenderManager::instance().camera(Symbol(FixedSymbol("camera1"))) : nullptr;
}

Camera2D* CirrelanLevel::drcCamera() const {
    return m_entered ? RenderManager::instance().camera(Symbol(FixedSymbol("cameraDrc"))) : nullptr;
}

void CirrelanLevel::update() {
    GameLevel::update();
    updateWindSounds(static_cast<f32>(Tulvar::instance().frameDelta()));
}

Node* CirrelanLevel::findStartPosition(PlayableCharacter* character) {
    if (!character) return nullptr;
    const i32 device = slotPlayerIndex(character->characterID) == 0 ? playerDevice(false) : -1;
    const std::string base = "player" + std::to_string(device) + "startPosition";
    // The name with the kind is tried first, then the plain one: device 2 ends at
    // "player2startPosition". With an empty kind both lookups use the same name.
    if (Node* node = Node::find(Symbol::find((base + kind.c_str()).c_str()))) return node;
    return Node::find(Symbol::find(base.c_str()));
}

void CirrelanLevel::alignDrcCamera() {
    Camera2D* drc = RenderManager::instance().camera(Symbol(FixedSymbol("cameraDrc")));
    if (!drc) return;
    Camera2D* main = RenderManager::instance().camera(Symbol(FixedSymbol("camera1")));
    const f32 height = main ? main->viewportPixelSize.y : 0.0f;
    // A main viewport 720 pixels high gives y = (720 - 480) / 2 = 120. Without a main camera the
    // height counts as 0 and y becomes -240.
    drc->setPosition(V2f(0.0f, (height - drcScreenHeight) * 0.5f));
    drc->updateProjection(drcFitMode);
}

f32 CirrelanLevel::zoomFactor(Camera2D* camera, const std::vector<PlayableCharacter*>& characters,
                              const std::vector<Node*>& extraNodes, f32 zoomScale) {
    if (!camera) return 0.0f;
    bool any = false;
    V2f low(0.0f, 0.0f);
    V2f high(0.0f, 0.0f);
    auto include = [&](Node* node) {
        const V2f at = node->worldPosition();
        // The first node sets both corners. Growing the box from the initial (0, 0) would wrongly
        // stretch it to the origin.
        if (!any) {
            low = high = at;
            any = true;
            return;
        }
        low = V2f(std::min(low.x, at.x), std::min(low.y, at.y));
        high = V2f(std::max(high.x, at.x), std::max(high.y, at.y));
    };
    // Null entries, as players() can return, are skipped, and so are characters not in the game.
    // Extra nodes count whenever they are not null.
    for (PlayableCharacter* character : characters)
        if (character && takesPart(character->getNode())) include(character->getNode());
    for (Node* node : extraNodes)
        if (node) include(node);
    if (!any) return 0.0f;
    // The viewport's pixel width and height, and the camera's world height.
    const f32 w = camera->viewportPixelSize.x;
    const f32 h = camera->viewportPixelSize.y;
    const f32 s = camera->size.y;
    // Both sides of the viewport are divisors below, so an empty one ends here.
    if (!(std::max(w, h) > 0.0f) || !(std::min(w, h) > 0.0f)) return 0.0f;
    // With a 1000 by 500 viewport, s = 1000 and zoomScale 2, minSize is 0.1 and maxSize is 4. A
    // box 2.05 wide and almost flat then gives (2.05 - 0.1) / 3.9 = 0.5.
    const f32 minSize = s / std::max(w, h) * 0.1f;
    const f32 maxSize = zoomScale * s / std::min(w, h);
    if (minSize == maxSize) return minSize;
    // The height is multiplied by the aspect ratio to make it comparable with the width; the
    // larger of the two decides.
    const f32 size = std::max(high.x - low.x, (high.y - low.y) * camera->aspectRatio);
    const f32 factor = (size - minSize) / (maxSize - minSize);
    // A single node makes a box of size 0 and so a negative factor, which is raised to 0.
    return factor > 0.0f ? std::min(factor, 1.0f) : 0.0f;
}

void CirrelanLevel::startWindSounds(const char* groupName) {
    SoundManager& sound = SoundManager::instance();
    wind.group = FixedSymbol(groupName);
    if (Sound* ambient = sound.get(FixedSymbol("windLoopAmbient"))) ambient->play(wind.ambient, true);
    wind.ambient.setVolume(0.0f);
    wind.ambientVolume = 0.0f;
    wind.ambient.setPriority(windPriority);
    sound.setChannelGroup(wind.ambient, Symbol(FixedSymbol("environment")));

    // The flight loop gets a group of its own under "sfx", so the EQ put on it does not colour the
    // ambient loop, which goes to "environment".
    sound.createGroup(Symbol(wind.group), Symbol(FixedSymbol("sfx")), false);
    SoundChannelGroup* group = sound.getChannelGroup(Symbol(wind.group));
    // The group can still carry its EQ from an earlier start, so one is added only when none is
    // found.
    if (group && !sound.getDsp(group, SoundManager::parametricEqEffect))
        sound.addDsp(group, SoundManager::parametricEqEffect, false);
    sound.setDspParameter(group, SoundManager::parametricEqEffect, eqBandwidthParameter, 2.0f);

    if (Sound* flight = sound.get(FixedSymbol("windLoopFlight"))) flight->play(wind.flight, true);
    wind.flight.setVolume(0.0f);
    wind.flightVolume = 0.0f;
    wind.speedFactor = 0.0f;
    wind.flight.setPriority(windPriority);
    sound.setChannelGroup(wind.flight, Symbol(wind.group));
}

void CirrelanLevel::stopWindSounds() {
    // The level lets go of its handles: stopped and reset, no end of theirs
    // can count for a later start.
    wind.ambient.stop();
    wind.flight.stop();
    wind.ambient.reset();
    wind.flight.reset();
    wind.tracked.clear();
}

void CirrelanLevel::updateWindSounds(f32 dt) {
    // The strongest wind and the highest speed among the players count, not a sum. Squares are
    // compared in the loop, which leaves one square root for each at the end.
    f32 windSq = 0.0f;
    f32 speedSq = 0.0f;
    ForceGrid* grid = ForceGrid::global();
    for (PoolHandle handle : wind.tracked) {
        auto* character = Actions::liveComponent<PlayableCharacter>(handle);
        Node* node = character ? character->getNode() : nullptr;
        const BirdStateMachine* machine = cirrelanLevelComponentOf<BirdStateMachine>(node);
        // A destroyed character has no node and therefore no machine, so it drops out here too;
        // past this line node is not null.
        if (!machine || !machine->isInGame) continue;
        ForceGrid::Cell* cell = nullptr;
        if (grid && grid->findCell(node->worldPosition(), &cell) && cell) {
            // The forces are added as vectors before the length is taken, so opposite static and
            // dynamic forces cancel out.
            const V2f sum = cell->staticForce + cell->dynamicForce;
            windSq = std::max(windSq, sum.x * sum.x + sum.y * sum.y);
        }
        // A bird under water does not fly: its speed makes no wind.
        const bool underWater = !GameSym::underWater.empty() && machine->isInState(GameSym::underWater);
        if (const Box2dBody* body = underWater ? nullptr : cirrelanLevelComponentOf<Box2dBody>(node)) {
            const V2f velocity = body->velocity();
            speedSq = std::max(speedSq, velocity.x * velocity.x + velocity.y * velocity.y);
        }
    }
    // A force of 9 or more counts as full wind. Speed counts from 5 up to 60: 32.5 gives (32.5 -
    // 5) / 55 = 0.5, and anything slower than 5 gives 0.
    const f32 windValue = cirrelanLevelClamp01(std::sqrt(windSq) / 9.0f);
    const f32 speed = cirrelanLevelClamp01((std::sqrt(speedSq) - 5.0f) / 55.0f);
    const f32 flightTarget = 0.55f * speed;

    // The target runs from 0.05 * 0.3 = 0.015 in still air to 0.3 in full wind, so the ambient
    // loop keeps a faint floor. At 2/3 per second, rising from 0 to 0.3 takes 0.45 s.
    wind.ambientVolume = cirrelanLevelClamp01(approach(wind.ambientVolume, (windValue * 0.95f + 0.05f) * 0.3f, dt * volumeRate));
    wind.ambient.setVolume(wind.ambientVolume);
    wind.flightVolume = cirrelanLevelClamp01(approach(wind.flightVolume, flightTarget, dt * volumeRate));
    wind.flight.setVolume(wind.flightVolume);
    // The filter's factor moves more slowly than the volumes: from 0 to 1 takes 2 s, so the tone
    // trails behind a sudden dive or stop.
    wind.speedFactor = cirrelanLevelClamp01(approach(wind.speedFactor, speed, dt * speedFactorRate));

    SoundManager& sound = SoundManager::instance();
    SoundChannelGroup* group = sound.getChannelGroup(Symbol(wind.group));
    // The square keeps the centre low at modest speed: a factor of 0 gives 515, 0.5 gives 1515 and
    // 1 gives 4515. The gain below rises evenly from 1.5 to 2.5.
    sound.setDspParameter(group, SoundManager::parametricEqEffect, eqCentreParameter,
                          515.0f + 4000.0f * wind.speedFactor * wind.speedFactor);
    sound.setDspParameter(group, SoundManager::parametricEqEffect, eqGainParameter, 1.5f + wind.speedFactor);
}

void applyShardCarrierFactors(Node* carrier, f32 maxVelocityFactor, f32 maxGlideVelocityFactor, f32 impulseFactor,
                              f32 dropFactor) {
    if (BirdFlyingMovement* flying = cirrelanLevelComponentOf<BirdFlyingMovement>(carrier)) {
        // Each value is computed from the saved one, not the current one, so repeated calls do not
        // compound: a saved 10 with factor 0.8 is 8 however often this runs.
        flying->setMaxVelocity(flying->savedMaxVelocity() * maxVelocityFactor);
        flying->setMaxGlideVelocity(flying->savedMaxGlideVelocity() * maxGlideVelocityFactor);
        flying->setImpulse(flying->savedImpulse() * impulseFactor);
    }
    if (BirdFoldMovement* fold = cirrelanLevelComponentOf<BirdFoldMovement>(carrier)) {
        // One factor scales both the top speed and the downward force of the fold movement.
        fold->setMaxSpeed(fold->savedMaxSpeed() * dropFactor);
        fold->setDownwardForce(fold->savedDownwardForce() * dropFactor);
    }
}

// Factors of 1 write the saved values back unchanged, whatever factors were applied before.
void resetShardCarrierFactors(Node* carrier) { applyShardCarrierFactors(carrier, 1.0f, 1.0f, 1.0f, 1.0f); }

} // namespace TulvarGames
