#pragma once
// What the tests of the demo meadow's creatures share: the level's own
// objects file loaded, with the engine's gravity and fixed step, the named
// nodes of it built as a level load builds them, and a plain floating body
// of the player's collision category that stands in for the hoopoe (it is
// what the creatures' watch and flee areas let in).
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <algorithm>
#include <string>
#include <vector>
#include "../games/Kestrane/creatures/FishTestSupport.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "support/TestPaths.h"
#include "support/UnusableValues.h"

namespace KestraneTest {

class DemoMeadowFixture : public FishFixture {
protected:
    void SetUp() override {
        FishFixture::SetUp();
        // The creatures' picture setters hold references to the renderers.
        TUL::PropertyReferenceManager::instance().clear();
        TUL::PropertyReferenceManager::instance().init();
        // The engine's own gravity: the demo's settings leave it as it is.
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, -9.81f));
        const std::string path = sourceDir() + "/data/Kestrane/levels/demo.objects.xml";
        ASSERT_TRUE(document.LoadFile(path.c_str())) << path;
        ASSERT_NE(document.RootElement(), nullptr);
    }

    void TearDown() override {
        FishFixture::TearDown();
        TUL::PropertyReferenceManager::instance().clear();
    }

    // The level's nodes of these names, made in the file's order, as a
    // level load makes them; the lines they logged go to `complaints`.
    void build(const std::vector<std::string>& names) {
        complaints = errorLinesOf([&] {
            for (const TiXmlElement* e = document.RootElement()->FirstChildElement("node"); e;
                 e = e->NextSiblingElement("node")) {
                const char* name = e->Attribute("name");
                if (name && std::find(names.begin(), names.end(), name) != names.end()) {
                    ASSERT_NE(TUL::Node::createFromXml(e, TUL::Symbol("level")), nullptr) << name;
                }
            }
            TUL::Node::setStageForAllNodes(4);
            fishStep();
        });
    }

    // The hoopoe's stand-in: a floating body of the player's category that
    // nothing moves but the test (dynamic: a static watch area meets only
    // dynamic bodies).
    static TUL::Node* visitor(TUL::V2f at) {
        TiXmlDocument xml;
        xml.Parse("<node name=\"visitor\">"
                  "<Box2dBody gravityScale=\"0.0\" allowSleep=\"false\" />"
                  "<Path points=\"-20 -15,20 -15,20 15,-20 15\" />"
                  "<Box2dFixture collisionCategory=\"player\" collisionMask=\"environment,creature\" />"
                  "</node>");
        TUL::Node* node = TUL::Node::createFromXml(xml.RootElement(), TUL::Symbol("level"));
        if (node) moveTo(node, at);
        return node;
    }
    static void moveTo(TUL::Node* node, TUL::V2f at) {
        auto* body = node->getComponent<TUL::Box2dBody>();
        if (body && body->b2body()) {
            body->b2body()->SetTransform(TUL::Box2dManager::toPhysics(at), 0.0f);
            body->b2body()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        }
        node->setPosition(at);
    }

    TiXmlDocument document;
    std::vector<std::string> complaints;
};

} // namespace KestraneTest
