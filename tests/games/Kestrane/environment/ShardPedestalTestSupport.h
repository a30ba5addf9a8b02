#pragma once
// A shard pedestal on a real world without gravity, stepped by the
// engine's frame loop on a fake clock: the pedestal's static sensor box
// with its trigger "attractTo", its unique object, the attraction point
// and the progress circle built from a real node template, and shards with
// bodies, grabables, unique objects and shard components. The task manager
// runs on the same clock; settings, unique-object records and templates
// are emptied before and after each test.
#include <string>
#include <vector>
#include <tinyxml.h>
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "Kestrane/environment/ShardProgressCircle.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "components/logic/UniqueObject.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/ConfigurationManager.h"
#include "core/TemplateManager.h"
#include "platform/System.h"
#include "core/UniqueObjectManager.h"
#include "core/tasks/TaskManager.h"
#include "support/TempDir.h"

namespace KestraneTest {

// Names of the global events heard, in order, while it lives.
class PedestalEventLog {
public:
    void listen(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            hooks.push_back(std::make_unique<Hook>(Hook{this, name}));
            TUL::EventManager::instance().getEvent(TUL::Symbol(name))->connect(hooks.back().get(),
                                                                                [](void* self, void* payload) {
                auto* hook = static_cast<Hook*>(self);
                hook->log->lines.push_back(hook->name);
                hook->log->payloads.push_back(payload);
            });
        }
    }
    void listenOn(TUL::Node* node, const char* name, const char* label) {
        hooks.push_back(std::make_unique<Hook>(Hook{this, label}));
        TUL::EventManager::instance().getNodeEvent(node, name)->connect(hooks.back().get(),
                                                                         [](void* self, void* payload) {
            auto* hook = static_cast<Hook*>(self);
            hook->log->lines.push_back(hook->name);
            hook->log->payloads.push_back(payload);
        });
    }
    int count(const std::string& name) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), name));
    }
    ~PedestalEventLog() {
        for (auto& hook : hooks) TUL::EventManager::instance().disconnectAll(hook.get());
    }
    std::vector<std::string> lines;
    std::vector<void*> payloads;

private:
    struct Hook {
        PedestalEventLog* log;
        std::string name;
    };
    std::vector<std::unique_ptr<Hook>> hooks;
};

class ShardPedestalFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return now; });
        TUL::UniqueObjectManager::instance().clear();
        TUL::TemplateManager::instance().clear();
        templates.Parse("<root>\n"
                        "\t<node templateName=\"progressTriangle\" rotation=\"0.25\">\n"
                        "\t\t<node name=\"animation\"><AnimationStateMachine /><TransformationAnimator /></node>\n"
                        "\t</node>\n"
                        "\t<node templateName=\"shard\" />\n"
                        "</root>\n");
        ASSERT_FALSE(templates.Error());
        TUL::TemplateManager::instance().load(templates.RootElement()->FirstChildElement(), TUL::Symbol("level"));
        ASSERT_NE(nullptr, TUL::TemplateManager::instance().getNodeTemplate(TUL::Symbol("progressTriangle")));
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::TaskManager::instance().clear();
        TUL::TaskManager::instance().update();
        TUL::TaskManager::instance().setTimeSource(nullptr);
        TUL::UniqueObjectManager::instance().clear();
        TUL::TemplateManager::instance().clear();
        CollisionWorldFixture::TearDown();
    }

    // The setting "shardsInArea" of section "game", read from a settings
    // file in the fresh per-user folder as the game reads it.
    void needShards(const char* count) {
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
        const std::string folder = home.file(".wings-of-kestrane/");
        TUL::System::createDirectory(folder.c_str());
        writeAll(folder + "Options.xml", std::string("<root>\n\t<game>\n\t\t<shardsInArea value=\"") + count +
                                             "\" />\n\t</game>\n</root>\n");
        TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
        config.shutdown();
        config.init();
        ASSERT_TRUE(config.hasValue("shardsInArea", "game"));
    }

    // A node under the parent (or a root) at the local position.
    static TUL::Node* child(const char* name, TUL::Node* parent, TUL::V2f at = TUL::V2f(0.0f, 0.0f)) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        node->setPosition(at);
        node->invalidateTransform();
        node->markTransformChanged(true, true);
        refreshPaths(node);
        return node;
    }

    // A circle on a root node of its own (its own unique object is the
    // container whose shards it shows).
    TulvarGames::ShardProgressCircle* ringAt(TUL::Node* node, TUL::f32 radius = 5.0f) {
        TulvarGames::ShardProgressCircle::Def def;
        def.radius = radius;
        return attach<TulvarGames::ShardProgressCircle>(node, def);
    }

    // The whole pedestal at the origin: a sensor box of half size 20.
    TulvarGames::ShardDropZone* pedestal(bool enabled, TUL::f32 timeToFinish = 2.0f) {
        TUL::Box2dBody* body = box("pedestal", TUL::V2f(0.0f, 0.0f), TUL::V2f(20.0f, 20.0f), b2_staticBody);
        TUL::Node* node = body->getNode();
        attach<TUL::UniqueObject>(node, TUL::UniqueObject::Def());
        TUL::Trigger::Def trigger;
        trigger.name = TUL::Symbol("attractTo");
        attach<TUL::Trigger>(node, trigger);
        TUL::Node* point = child("attractTo", node);
        ringAt(child("progressCircle", point));
        TulvarGames::ShardDropZone::Def def;
        def.enabled = enabled;
        def.timeToFinish = timeToFinish;
        return attach<TulvarGames::ShardDropZone>(node, def);
    }

    // A shard made from the template "shard", as the levels place them: a
    // small dynamic box with its grabable, identity and shard component.
    static TUL::Box2dBody* shard(const char* name, TUL::V2f at) {
        TUL::NodeTemplate* templ = TUL::TemplateManager::instance().getNodeTemplate(TUL::Symbol("shard"));
        TUL::Node* node = templ ? templ->instantiate(name, TUL::Symbol()) : nullptr;
        if (!node) return nullptr;
        node->setPosition(at);
        refreshPaths(node);
        auto* body =
            static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        body->setBodyType(b2_dynamicBody);
        addBox(node, TUL::V2f(0.25f, 0.25f), 1.0f);
        attach<TUL::UniqueObject>(node, TUL::UniqueObject::Def());
        attach<TulvarGames::Grabable>(node, TulvarGames::Grabable::Def());
        attach<TulvarGames::Shard>(node, TulvarGames::Shard::Def());
        return body;
    }

    static TUL::UniqueObjectIdentity identityOf(TUL::Node* node) {
        return node->getComponent<TUL::UniqueObject>()->identity();
    }
    static TUL::u32 storedIn(TUL::Node* container) {
        return TUL::UniqueObjectManager::instance().getStoredCount("shard", identityOf(container));
    }
    // Files a shard of another level in the container, as a save does.
    static void fileFormerShard(TUL::Node* container, const char* path) {
        TUL::UniqueObjectIdentity former;
        former.levelName = TUL::FixedSymbol("Singleplayer.earlier");
        former.path = TUL::FixedSymbol(path);
        former.templateName = TUL::FixedSymbol("shard");
        TUL::UniqueObjectManager::instance().registerContainer("shard", identityOf(container));
        TUL::UniqueObjectManager::instance().storeInContainer(identityOf(container), former);
    }

    // The state asked of the element's animation node.
    static std::string requestedStateOf(TUL::Node* ringNode, std::size_t index) {
        TUL::Node* animation = ringNode->children().at(index)->findChild(TUL::Symbol("animation"), false);
        auto* machine = animation ? animation->getComponent<TUL::AnimationStateMachine>() : nullptr;
        return machine ? machine->requestedState().c_str() : "(none)";
    }
    static TUL::NodeAnimator* animatorOf(TUL::Node* ringNode, std::size_t index) {
        TUL::Node* animation = ringNode->children().at(index)->findChild(TUL::Symbol("animation"), false);
        return animation ? animation->getComponent<TUL::TransformationAnimator>() : nullptr;
    }

    // Runs the frames and the due tasks until the predicate holds.
    bool runTasksUntil(const std::function<bool()>& done, TUL::f64 seconds) {
        return runUntil(
            [&] {
                TUL::TaskManager::instance().update();
                return done();
            },
            seconds);
    }

    TempHome home;
    TiXmlDocument templates;
};

} // namespace KestraneTest
