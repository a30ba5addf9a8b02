#pragma once
// A fixture for the progress of a player: a temporary data folder with a
// master package (levels a and b of kind K, version 1.3 accepting saves
// from 1.0 on), HOME in a temporary folder with the settings loaded, every
// component type registered, a fresh node pool, and the save games, unique
// objects and statistics as a new run has them.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "components/logic/UniqueObject.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/PackageManager.h"
#include "stats/StatisticsManager.h"
#include "support/TestPaths.h"

namespace KestraneTest {

class ProgressFixture : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        registerNodeTestTypes();
        TUL::Node::initPool(256);
        put("data/Kestrane/versionInfo.xml", "<root><versionNumber value=\"1.3\"/><buildNumber value=\"42\"/>"
                                             "<compatibleVersion value=\"1.0\"/></root>");
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"K\" startLevel=\"a\" levels=\"a,b\" />");
        for (const char* level : {"a", "b"})
            put(std::string("data/Kestrane/levels/") + level + ".desc.xml",
                "<root><kind value=\"K\" /><envs value=\"\" /></root>");
        TUL::ConfigurationManager::instance().shutdown();
        TUL::ConfigurationManager::instance().load();
        testing::internal::CaptureStdout();
        TUL::PackageManager::loadAll();
        TUL::PackageManager::activateMasterPackage(false);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        TUL::ConfigurationManager::instance().shutdown();
        GameDataFixture::TearDown();
    }

    // The active package's sync folder, ending with '/'.
    static std::string sync() { return TUL::PackageManager::getActiveSyncFolder().c_str(); }
    static bool syncHas(const std::string& name) { return TUL::System::fileExists((sync() + name).c_str()); }
    static std::string syncFile(const std::string& name) { return readAll(sync() + name); }
    static std::string fixture(const std::string& relative) {
        return readAll(KestraneTest::fixturesDir() + "/" + relative);
    }

    static TUL::UniqueObjectIdentity identity(const char* level, const char* path, const char* templ) {
        TUL::UniqueObjectIdentity id;
        id.levelName = TUL::FixedSymbol(level);
        id.path = TUL::FixedSymbol(path);
        id.templateName = TUL::FixedSymbol(templ);
        return id;
    }
};

} // namespace KestraneTest
