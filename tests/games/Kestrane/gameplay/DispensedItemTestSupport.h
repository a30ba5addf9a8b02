#pragma once
// What the dispensed-item, coin, reward-orb and revival tests share: a
// real world stepped by the engine's frame loop (no gravity), the task
// manager on the engine's game clock, the action manager stepped after
// every frame on the frame's real time (time-scale requests recorded, not
// applied), the sound manager on its silent device, the camera "camera1",
// item templates, a seeded rand() and the game's lives and coins reset.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <tinyxml.h>

#include "Kestrane/GameState.h"
#include "Kestrane/collectibles/CoinOrb.h"
#include "Kestrane/gameplay/Dispensible.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Spawner.h"
#include "core/SavegameManager.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/SoundManager.h"

namespace KestraneTest {

inline const char* const kDispensedItemTemplates = R"(<root>
	<node templateName="Coin">
		<Path points="-0.2 -0.2,0.2 -0.2,0.2 0.2,-0.2 0.2" />
		<Box2dBody />
		<Box2dFixture name="environment" density="1" collisionCategory="creature" collisionMask="player" />
		<CoinOrb />
	</node>
	<node templateName="ShyCoin">
		<Path points="-0.2 -0.2,0.2 -0.2,0.2 0.2,-0.2 0.2" />
		<Box2dBody />
		<Box2dFixture name="environment" density="1" collisionCategory="creature" collisionMask="player" />
		<CoinOrb ignoreFullyHealed="true" />
	</node>
	<node templateName="LivesCoin">
		<Path points="-0.2 -0.2,0.2 -0.2,0.2 0.2,-0.2 0.2" />
		<Box2dBody />
		<Box2dFixture name="environment" density="1" collisionCategory="creature" collisionMask="player" />
		<CoinOrb ignoreLives="true" />
	</node>
	<node templateName="LifeOrb">
		<Path points="-0.2 -0.2,0.2 -0.2,0.2 0.2,-0.2 0.2" />
		<Box2dBody />
		<Box2dFixture name="environment" density="1" collisionCategory="creature" collisionMask="player" />
		<Box2dRopeJoint autoCreate="false" autoConfigure="false" />
		<Trigger name="pusherTrigger" active="false" />
		<CoinOrb />
	</node>
</root>)";

class DispensedItemFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return static_cast<double>(engine.currentTime()); });
        TUL::ActionManager& actions = TUL::ActionManager::instance();
        actions.clear();
        actions.init();
        cap = 1.0f;
        scaleRequests.clear();
        actions.setTimeScaleLimiter([this](TUL::f32 factor) {
            cap = std::min(cap, factor);
            scaleRequests.push_back(factor);
        });
        TUL::SoundManager::instance().clear();
        TUL::SoundManager::instance().init();
        TUL::Camera2D::setWindowSizeSource([] { return TUL::V2u(1920, 1080); });
        camera = new TUL::Camera2D("camera1");
        TUL::RenderManager::instance().registerCamera(camera);
        TUL::SavegameManager::instance().setUser(TUL::Symbol());
        TUL::SavegameManager::instance().saveEnabled = true;
        TUL::UniqueObjectManager::instance().clear();
        TUL::TemplateManager::instance().clear();
        document.Parse(kDispensedItemTemplates);
        ASSERT_FALSE(document.Error());
        TUL::TemplateManager::instance().load(document.RootElement()->FirstChildElement(), TUL::Symbol());
        TulvarGames::progress = TulvarGames::Progress();
        TulvarGames::resetPlayers();
        TulvarGames::clearRegisteredPlayers();
        std::srand(7);
    }
    void TearDown() override {
        taps.clear();
        TUL::Node::destroyAll();
        TUL::ActionManager& actions = TUL::ActionManager::instance();
        actions.clear();
        actions.setTimeScaleLimiter(nullptr);
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        TUL::SoundManager::instance().clear();
        TUL::RenderManager::instance().clearCameras();
        TUL::Camera2D::setWindowSizeSource(nullptr);
        TUL::TemplateManager::instance().clear();
        TUL::UniqueObjectManager::instance().clear();
        TUL::SavegameManager::instance().saveEnabled = true;
        TulvarGames::progress = TulvarGames::Progress();
        TulvarGames::clearRegisteredPlayers();
        TulvarGames::resetPlayers();
        CollisionWorldFixture::TearDown();
    }

    // The actions and the tasks after the engine's frame, as the program runs them.
    void afterFrame(TUL::f64 seconds) {
        cap = 1.0f;
        TUL::ActionManager::instance().update(static_cast<TUL::f32>(seconds), static_cast<TUL::f32>(seconds));
        TUL::TaskManager::instance().update();
    }
    void tick() {
        frame();
        afterFrame(1.0 / 60.0);
    }
    // One fixed step, then the frame's actions and tasks.
    void fixedStep() {
        step();
        afterFrame(1.0000001 / 180.0);
    }
    bool tickUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    void tickFor(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tick();
    }

    // The player's bird: a kinematic body with a solid unit box of category
    // "player" and, unless asked otherwise, a sensor circle of that radius
    // (also "player"), tagged "player" and "alive", with a Health of max 3
    // at `health` and a PlayableCharacter in slot 0.
    TUL::Node* player(TUL::V2f at, TUL::f32 health = 1.0f, TUL::f32 sensorRadius = 4.0f) {
        TUL::Box2dBody* body = box("thePlayer", at, TUL::V2f(0.5f, 0.5f), b2_kinematicBody);
        TUL::Node* node = body->getNode();
        if (sensorRadius > 0.0f) {
            TUL::Box2dFixture* sensor = addCircle(node, sensorRadius, 0.0f);
            sensor->setSensor(true);
            sensor->resetFixtures();
        }
        node->addTags(TulvarGames::Dispensible::playerTag | TulvarGames::Dispensible::aliveTag, false);
        TulvarGames::Health::Def def;
        def.healthMax = 3.0f;
        def.health = health;
        // Stage 3 starts a Health at full: the test's value comes after it.
        attach<TulvarGames::Health>(node, def)->health = health;
        auto* character = attach<TulvarGames::PlayableCharacter>(node, TulvarGames::PlayableCharacter::Def());
        TulvarGames::registerPlayer(character);
        TulvarGames::assignPlayer(0, 0);
        return node;
    }
    // A timer spawner of the template at the position; with a speed, on a
    // kinematic body moving that fast along x.
    TUL::Spawner* spawnerAt(TUL::V2f at, const char* templ, TUL::f32 speed = -1.0f) {
        TUL::Node* node = nullptr;
        if (speed >= 0.0f) {
            TUL::Box2dBody* body = box("spawner", at, TUL::V2f(0.0f, 0.0f), b2_kinematicBody);
            body->setVelocity(TUL::V2f(speed, 0.0f));
            node = body->getNode();
        } else {
            node = TUL::Node::create("spawner", TUL::Symbol());
            node->setPosition(at);
            node->invalidateTransform();
            node->markTransformChanged(true, true);
        }
        TUL::Spawner::Def def;
        def.templateName = TUL::Symbol(templ);
        def.poolSize = 100;
        return attach<TUL::Spawner>(node, def);
    }
    // Spawns one item and gives its node.
    static TUL::Node* spawnOne(TUL::SpawnerBase* spawner) {
        std::vector<TUL::PoolHandle> made;
        spawner->spawnAtNode(1, &made);
        return made.empty() ? nullptr : TUL::Node::get(made.back());
    }
    static TUL::f32 length(TUL::V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

    TiXmlDocument document;
    TUL::Camera2D* camera = nullptr;
    TUL::f32 cap = 1.0f;
    std::vector<TUL::f32> scaleRequests;
};

} // namespace KestraneTest
