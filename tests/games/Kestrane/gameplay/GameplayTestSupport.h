#pragma once
// What the health, stun and damage tests share: a scene with a physics
// world, a game clock the test moves (the task manager's), an action
// manager stepped by hand on real and scaled time with the time-scale caps
// it asks for recorded, the sound manager on its silent device, the game's
// lives and coins, and a trace of named events in send order.
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>
#include "../../../components/motion/MotionTestSupport.h"
#include "Kestrane/GameState.h"
#include "core/EventManager.h"
#include "core/SavegameManager.h"
#include "core/actions/ActionManager.h"
#include "Kestrane/GameEnums.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/SoundManager.h"
#include "Kestrane/gameplay/DamageDirector.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/Stunnable.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/Box2dFixture.h"
#include "components/motion/Path.h"
#include "components/particlesystems/ParticleSystem.h"
#include "componentsystem/UpdatePhase.h"
#include "core/NodeUtils.h"

namespace KestraneTest {

namespace Game = TulvarGames;

// One heard event: its name, the game and real time of the fixture's
// clocks, and the payload pointer (with a copy of a damage record for the
// events that carry one).
struct HeardEvent {
    std::string name;
    double gameTime = 0.0;
    double realTime = 0.0;
    void* payload = nullptr;
    bool hasDamage = false;
    Game::Damage damage;
    // The value of "healed".
    f32 number = 0.0f;
};

class GameplayFixture : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        TulvarGames::registerGameEnums();
        SceneState::setLoadState(SceneState::Running);
        s_gameTime = 0.0;
        s_realTime = 0.0;
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([] { return s_gameTime; });
        ActionManager& actions = ActionManager::instance();
        actions.clear();
        actions.init();
        s_cap = 1.0f;
        actions.setTimeScaleLimiter([](f32 factor) { s_cap = std::min(s_cap, factor); });
        actions.setGameTimeSource([] { return s_gameTime; });
        SoundManager::instance().clear();
        SoundManager::instance().init();
        SavegameManager::instance().saveEnabled = true;
        Game::progress = Game::Progress();
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
    }
    void TearDown() override {
        Node::destroyAll();
        // The ears go below: no event may reach them after this.
        EventManager::instance().clear();
        ActionManager& actions = ActionManager::instance();
        actions.clear();
        actions.setTimeScaleLimiter(nullptr);
        actions.setGameTimeSource(nullptr);
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        SoundManager::instance().clear();
        SavegameManager::instance().saveEnabled = true;
        Game::progress = Game::Progress();
        RenderManager::instance().clearCameras();
        Camera2D::setWindowSizeSource(nullptr);
        m_heard.clear();
        m_ears.clear();
        MotionFixture::TearDown();
    }

    // Records the node's event (the global one for a null node).
    void listen(Node* node, const char* name) {
        m_ears.push_back(Ear{this, name});
        Ear* ear = &m_ears.back();
        Event* event = node ? EventManager::instance().getNodeEvent(node, name)
                            : EventManager::instance().getEvent(FixedSymbol(name));
        event->connect(ear, [](void* e, void* payload) {
            auto* self = static_cast<Ear*>(e);
            HeardEvent heard;
            heard.name = self->name;
            heard.gameTime = s_gameTime;
            heard.realTime = s_realTime;
            heard.payload = payload;
            if (payload && (self->name == "stun" || self->name == "damaged" || self->name == "damage")) {
                heard.hasDamage = true;
                heard.damage = *static_cast<const Game::Damage*>(payload);
            }
            if (payload && self->name == "healed") heard.number = *static_cast<const f32*>(payload);
            self->fixture->m_heard.push_back(heard);
        });
    }
    void listen(Node* node, std::initializer_list<const char*> names) {
        for (const char* name : names) listen(node, name);
    }
    std::vector<std::string> heardNames() const {
        std::vector<std::string> names;
        for (const HeardEvent& h : m_heard) names.push_back(h.name);
        return names;
    }
    const HeardEvent* firstHeard(const char* name) const {
        for (const HeardEvent& h : m_heard)
            if (h.name == name) return &h;
        return nullptr;
    }
    int countHeard(const char* name) const {
        return static_cast<int>(std::count_if(m_heard.begin(), m_heard.end(),
                                              [&](const HeardEvent& h) { return h.name == name; }));
    }
    void forget() { m_heard.clear(); }

    // Game time moves on by the seconds and the task manager runs what is due.
    static void passGameTime(double seconds) {
        s_gameTime += seconds;
        TaskManager::instance().update();
    }
    // One frame as the engine runs it: real time `real`, the game at the
    // cap the last frame asked for; the actions step, then the tasks run.
    static void frame(f32 real = 1.0f / 60.0f) {
        const f32 scale = s_cap;
        s_cap = 1.0f;
        s_lastFrameScale = scale;
        s_realTime += real;
        s_gameTime += static_cast<double>(real * scale);
        ActionManager::instance().update(real * scale, real);
        TaskManager::instance().update();
    }
    // Frames until the real clock has passed `seconds` more.
    static void runFor(double seconds, f32 real = 1.0f / 60.0f) {
        const double end = s_realTime + seconds;
        while (s_realTime < end - 1e-9) frame(real);
    }
    // The game camera "camera1", owned by the render manager.
    static Camera2D* gameCamera() {
        auto* camera = new Camera2D("camera1");
        RenderManager::instance().registerCamera(camera);
        return camera;
    }

    static inline double s_gameTime = 0.0;
    static inline double s_realTime = 0.0;
    // The smallest time-scale cap asked for since the last frame.
    static inline f32 s_cap = 1.0f;
    static inline f32 s_lastFrameScale = 1.0f;
    std::vector<HeardEvent> m_heard;

private:
    struct Ear {
        GameplayFixture* fixture;
        std::string name;
    };
    std::deque<Ear> m_ears;
};

// A victim of hits: a node with a dynamic body (a unit box of density 1),
// a Health, a Stunnable and a DamageDirector, as the player's bird has
// them, with a "crashFeather" child whose emitter bursts for 0.5 s.
struct DirectorVictim {
    Node* node = nullptr;
    Game::Health* health = nullptr;
    Game::Stunnable* stun = nullptr;
    Game::DamageDirector* director = nullptr;
    Game::PlayableCharacter* character = nullptr;
    ParticleSystem* feathers = nullptr;

    Box2dBody* body() const { return node->getComponent<Box2dBody>(); }
    void hit(Game::Damage::Type kind, f32 amount = 1.0f, f32 recover = 0.5f, f32 invincible = 0.7f,
             V2f direction = V2f(10.0f, 0.0f)) const {
        Game::Damage d;
        d.amount = amount;
        d.type = kind;
        d.direction = direction;
        d.angularImpulse = 1.0f;
        d.recoverDuration = recover;
        d.invincibleDuration = invincible;
        EventManager::instance().send(node, "damage", &d);
    }
};

struct VictimParts {
    bool playable = true;
    bool stunnable = true;
    bool feathers = true;
    bool body = true;
    f32 healthMax = 3.0f;
};

inline DirectorVictim makeVictim(const char* name, const VictimParts& parts = VictimParts()) {
    DirectorVictim v;
    v.node = Node::create(name, Symbol());
    if (parts.body) {
        addBody(v.node);
        auto* path = addTo<Path>(v.node);
        Path::Def points;
        points.points = {V2f(-0.5f, -0.5f), V2f(0.5f, -0.5f), V2f(0.5f, 0.5f), V2f(-0.5f, 0.5f)};
        path->readDef(&points, true);
        auto* fixture = addTo<Box2dFixture>(v.node);
        Box2dFixture::Def shape;
        shape.density = 1.0f;
        fixture->readDef(&shape, false);
        v.node->refreshFullName(false);
        fixture->setInitStage(2);
    }
    if (parts.playable) {
        v.character = addTo<Game::PlayableCharacter>(v.node);
        Game::PlayableCharacter::Def def;
        def.color = color4f(0.1f, 0.2f, 0.3f, 1.0f);
        v.character->readDef(&def, true);
    }
    Game::Health::Def health;
    health.healthMax = parts.healthMax;
    v.health = addTo<Game::Health>(v.node);
    v.health->readDef(&health, true);
    if (parts.stunnable) {
        v.stun = addTo<Game::Stunnable>(v.node);
        v.stun->readDef(v.stun->defaultDef(), true);
    }
    v.director = addTo<Game::DamageDirector>(v.node);
    v.director->readDef(v.director->defaultDef(), true);
    if (parts.feathers) {
        Node* child = Node::create("crashFeather", Symbol());
        v.node->addChild(child->handle());
        v.feathers = addTo<ParticleSystem>(child);
        ParticleSystem::Def burst;
        burst.duration = 0.5f;
        // No camera looks at the test's world: the burst runs regardless.
        burst.needsCamera = false;
        v.feathers->readDef(&burst, true);
    }
    v.node->refreshFullName(false);
    for (u32 stage = 2; stage <= 4; ++stage)
        for (Component* c : std::vector<Component*>(v.node->components()))
            if (c->getType() != &Box2dBody::s_componentType && c->getType() != &Box2dFixture::s_componentType &&
                c->getType() != &Path::s_componentType)
                c->setInitStage(stage);
    return v;
}

} // namespace KestraneTest
