#pragma once
// What the respawn, ice and indicator tests share: a chase level (a level
// state of kind "Chase" derived from the game's players' level, made
// current), an engine on a fake clock whose frames run the update phases,
// the actions and the tasks, a physics world without gravity, boxes with
// real fixtures, the first player in slot 0, and a trace of node events.
#include <gtest/gtest.h>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "../../../graphics/CameraTrackingSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/levels/CirrelanLevel.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/Path.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "core/gameManagement/GameStateManager.h"
#include "Kestrane/GameEnums.h"

namespace KestraneTest {

// The chase level: its respawn delay is the players' level's unless a test
// sets one; the start position is the node "startHere".
class ChaseLevelForTests : public TulvarGames::CirrelanLevel {
public:
    explicit ChaseLevelForTests(const char* levelKind) : CirrelanLevel({}) { kind = FixedSymbol(levelKind); }
    TUL::f32 respawnDelay(TUL::u32 characterId, TUL::f32 defaultDelay) const override {
        return delay ? *delay : CirrelanLevel::respawnDelay(characterId, defaultDelay);
    }
    TUL::Node* findStartPosition(TulvarGames::PlayableCharacter*) override {
        return TUL::Node::find(TUL::Symbol("startHere"));
    }
    std::optional<TUL::f32> delay;
};

struct ChaseHeard {
    std::string name;
    f64 gameTime = 0.0;
    f64 realTime = 0.0;
    void* payload = nullptr;
};

class ChaseFixture : public CameraTrackingFixture {
protected:
    void SetUp() override {
        CameraTrackingFixture::SetUp();
        TulvarGames::registerGameEnums();
        SceneState::setLoadState(SceneState::Running);
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TulvarGames::resetPlayers();
        TulvarGames::assignPlayer(0, 0);
        TulvarGames::setPlayerDevice(0, 0);
        useLevel("Chase");
    }
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        GameStateManager::instance().stateMachine().current = m_previousState;
        m_level.reset();
        TulvarGames::resetPlayers();
        Box2dManager::setPhysicsScale(1.0f);
        m_heard.clear();
        m_ears.clear();
        CameraTrackingFixture::TearDown();
    }

    // Makes a level of the kind the current level state.
    ChaseLevelForTests& useLevel(const char* levelKind) {
        StateMachine& machine = GameStateManager::instance().stateMachine();
        if (!m_level) m_previousState = machine.current;
        m_level = std::make_unique<ChaseLevelForTests>(levelKind);
        machine.current = m_level.get();
        return *m_level;
    }
    ChaseLevelForTests& level() { return *m_level; }

    template <class C> static C* attach(Node* node, const typename C::Def& def = typename C::Def()) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
        if (component) component->readDef(&def, true);
        return component;
    }
    static void registerPaths(Node* node) {
        while (node->parent()) node = node->parent();
        node->refreshFullName(false);
    }
    // A box fixture on the node whose outline is the path of the child node
    // `pathName` (made here), in category 1, meeting every category.
    static Box2dFixture* boxFixture(Node* node, V2f half, const char* pathName = "outline") {
        Node* holder = Node::create(pathName, Symbol());
        node->addChild(holder->handle());
        auto* path = attach<Path>(holder);
        Path::Def points;
        points.points = {V2f(-half.x, -half.y), V2f(half.x, -half.y), V2f(half.x, half.y), V2f(-half.x, half.y)};
        path->readDef(&points, true);
        Box2dFixture::Def def;
        def.density = 1.0f;
        def.pathNode = Symbol(pathName);
        auto* fixture = attach<Box2dFixture>(node, def);
        fixture->setCollisionCategoryBits(1);
        fixture->setCollisionMaskBits(0xFFFF);
        registerPaths(node);
        fixture->setInitStage(2);
        return fixture;
    }
    // A root node at the point with a body of the type and a box.
    static Box2dBody* boxBody(const char* name, V2f at, V2f half, b2BodyType type = b2_dynamicBody) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        registerPaths(node);
        auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
        body->setBodyType(type);
        boxFixture(node, half);
        return body;
    }
    // Stages 2 to 4 for the node's components other than bodies, fixtures
    // and paths (those are made already).
    static void startComponents(Node* node) {
        for (u32 stage = 2; stage <= 4; ++stage)
            for (Component* c : std::vector<Component*>(node->components()))
                if (c->getType() != &Box2dBody::s_componentType && c->getType() != &Box2dFixture::s_componentType &&
                    c->getType() != &Path::s_componentType)
                    c->setInitStage(stage);
    }

    static constexpr f64 frameSeconds = 1.0 / 60.0;
    // Frames until the condition holds, at most `limit` seconds of real
    // time; whether it came.
    bool runUntil(const std::function<bool()>& condition, f64 limit = 10.0) {
        const f64 end = engine.timeSinceStart() + limit;
        while (!condition()) {
            if (engine.timeSinceStart() > end) return false;
            step(frameSeconds);
        }
        return true;
    }
    void runFor(f64 seconds) {
        const f64 end = engine.timeSinceStart() + seconds;
        while (engine.timeSinceStart() < end - 1e-9) step(frameSeconds);
    }
    f64 gameNow() const { return engine.gameTime(); }
    f64 realNow() const { return engine.timeSinceStart(); }

    void listen(Node* node, const char* name) {
        m_ears.push_back(Ear{this, name});
        Ear* ear = &m_ears.back();
        Event* event = node ? EventManager::instance().getNodeEvent(node, name)
                            : EventManager::instance().getEvent(FixedSymbol(name));
        event->connect(ear, [](void* e, void* payload) {
            auto* self = static_cast<Ear*>(e);
            self->fixture->m_heard.push_back(ChaseHeard{self->name, self->fixture->engine.gameTime(),
                                                        self->fixture->engine.timeSinceStart(), payload});
        });
    }
    void listen(Node* node, std::initializer_list<const char*> names) {
        for (const char* name : names) listen(node, name);
    }
    std::vector<std::string> heardNames() const {
        std::vector<std::string> names;
        for (const ChaseHeard& h : m_heard) names.push_back(h.name);
        return names;
    }
    const ChaseHeard* firstHeard(const char* name) const {
        for (const ChaseHeard& h : m_heard)
            if (h.name == name) return &h;
        return nullptr;
    }
    bool heard(const char* name) const { return firstHeard(name) != nullptr; }
    void forget() { m_heard.clear(); }

    // A deque: what firstHeard gave stays valid while more is heard.
    std::deque<ChaseHeard> m_heard;

private:
    struct Ear {
        ChaseFixture* fixture;
        std::string name;
    };
    std::deque<Ear> m_ears;
    std::unique_ptr<ChaseLevelForTests> m_level;
    State* m_previousState = nullptr;
};

} // namespace KestraneTest
