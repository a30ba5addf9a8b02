// Damaged level data never brings the engine down: copies of the scene
// fixtures with random damage (junk attribute values, removed attributes,
// renamed, duplicated, moved and removed elements, references to templates
// that don't exist, deleted stubs) are loaded, saved in every form and
// unloaded again. The sanitizer builds turn any bad access into a failure.
// DAMAGE_SEED and DAMAGE_ROUNDS run other or longer series by hand.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <tinyxml.h>
#include "core/NodeTestSupport.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace KestraneTest {
namespace {
namespace fs = std::filesystem;
// Each round copies this directory and damages only the copy, so the fixtures that other tests
// read stay as they are.
const std::string kScene = KestraneTest::fixturesDir() + "/scene/";

// The pool serves as attribute values and as the "ref" of inserted stubs. It mixes empty and
// malformed text with numbers that overflow: 1e40 is beyond a float (about 3.4e38), and the twenty
// nines are beyond 64 bits (about 1.8e19). Picks are taken modulo the array's size, so adding an
// entry changes what a given seed produces.
const char* junk[] = {"", "-1", "nan", "inf", "1e40", "abc", "99999999999999999999", "1 2 3 4 5 6 7", "true",
                      "Crate", "Barrel", "Stump", "Haunted", "node", "NodeProbe", "main", "none", "0", "-99999",
                      "x.y.z", "a b", ":", "/"};
// Setting one of these on an element that lacks it adds it, and removing one that isn't there does
// nothing, so any name may be paired with any element.
const char* names[] = {"name", "ref", "deleted", "position", "rotation", "scale", "layer", "templateName", "pivot",
                       "active", "persistent", "shear"};

// Applies one to four random changes to the tree under root, which must not be null. The elements
// are listed once, up front; root is always in the list, so the modulo picks below never divide by
// zero.
void mutate(TiXmlElement* root, std::mt19937& rng) {
    std::vector<TiXmlElement*> all;
    std::vector<TiXmlElement*> stack{root};
    while (!stack.empty()) {
        TiXmlElement* e = stack.back();
        stack.pop_back();
        all.push_back(e);
        for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) stack.push_back(c);
    }
    // Elements inserted by this loop don't join the list, so a later change can't pick them
    // directly, only through an ancestor that is copied or removed.
    int n = 1 + rng() % 4;
    for (int i = 0; i < n; ++i) {
        TiXmlElement* e = all[rng() % all.size()];
        switch (rng() % 7) {
        case 0: e->SetAttribute(names[rng() % std::size(names)], junk[rng() % std::size(junk)]); break;
        case 1: e->RemoveAttribute(names[rng() % std::size(names)]); break;
        // Half the picks give "node", a quarter "NodeProbe" and a quarter "Bogus". Attributes and
        // children stay, so an element can end up with content that doesn't suit its new type.
        case 2: e->SetValue(rng() % 2 ? "node" : (rng() % 2 ? "NodeProbe" : "Bogus")); break;
        case 3:
            // InsertEndChild clones what it is given, so this leaves e in place and adds a twin as
            // the last sibling. The root is left out because its twin would be a second top-level
            // element.
            if (e != root)
                e->Parent()->InsertEndChild(*e);
            break;
        case 4: {
            // A copy of another element (a whole subtree) inside this one.
            TiXmlElement* other = all[rng() % all.size()];
            if (other != e && other != root) {
                // The copy is taken before the insertion, so other may even enclose e: pasting A
                // into its own child B gives A/B/A/B and stops there.
                TiXmlElement copy(*other);
                e->InsertEndChild(copy);
            }
            break;
        }
        case 5:
            // Removal ends this file's damage: the list would point at freed elements.
            if (e != root && e->Parent()) {
                e->Parent()->RemoveChild(e);
                return;
            }
            break;
        case 6: {
            // A stub that names an arbitrary template, half the time marked as deleted, placed
            // under an element that may have nothing to do with it.
            TiXmlElement child("node");
            child.SetAttribute("ref", junk[rng() % std::size(junk)]);
            child.SetAttribute("deleted", rng() % 2 ? "true" : "false");
            e->InsertEndChild(child);
            break;
        }
        }
    }
}

class DamagedLevels : public NodeFixture {};

TEST_F(DamagedLevels, LoadSaveAndUnloadWithoutHarm) {
    const char* seedText = std::getenv("DAMAGE_SEED");
    const char* countText = std::getenv("DAMAGE_ROUNDS");
    // One generator runs through all rounds, so a round depends on those before it. To see round
    // 17 again, use the same seed and at least 18 rounds, since counting starts at 0.
    std::mt19937 rng(seedText ? std::atoi(seedText) : 1);
    const int count = countText ? std::atoi(countText) : 25;
    TempDir dir;
    for (int round = 0; round < count; ++round) {
        // A fresh copy keeps damage from piling up over the rounds. In the first round there is
        // nothing to remove, which remove_all accepts.
        fs::remove_all(dir.path() + "s");
        fs::copy(kScene, dir.path() + "s", fs::copy_options::recursive);
        for (auto& entry : fs::recursive_directory_iterator(dir.path() + "s")) {
            // About half of the files stay whole, so damaged files also meet intact ones that
            // refer to them.
            if (!entry.is_regular_file() || rng() % 2) continue;
            TiXmlDocument doc(entry.path().c_str());
            if (!doc.LoadFile() || !doc.RootElement()) continue;
            mutate(doc.RootElement(), rng);
            doc.SaveFile();
        }
        SceneManager::LevelFiles files;
        const std::string s = dir.path() + "s/";
        files.dataFolder = s + "data/";
        files.projectFolder = s + "project/";
        files.levelName = "forest01";
        files.environments = {"forest"};
        files.statisticsFile = s + "project/project.stats.xml";
        files.objectsFiles = {{s + "project/project.objects.xml", Symbol("project")},
                              {s + "project/levels/forest01.objects.xml", Symbol("level")},
                              {s + "instances.objects.xml", Symbol("level")},
                              {s + "plain.objects.xml", Symbol("level")}};
        SceneManager::instance().loadLevel(files);
        for (const char* scope : {"global", "project", "level", "forest"}) {
            // The saved elements are thrown away unread: what counts is that saving can walk
            // whatever the damaged load left behind.
            TiXmlElement root("root");
            Node::saveRoots(&root, Symbol(scope), false);
            Node::saveRoots(&root, Symbol(scope), true);
            TemplateManager::instance().save(&root, Symbol(scope));
        }
        std::vector<Node*> roots = Node::rootNodes();
        for (Node* r : roots) {
            // The def belongs to this loop, which saves it with both flags off and both on, then
            // frees it with its children.
            Node::Def* def = r->createDef(false);
            TiXmlElement root("root");
            def->save(&root, false, false);
            def->save(&root, true, true);
            def->deleteRecursive();
        }
        SceneManager::instance().unload();
        // ASSERT rather than EXPECT: objects left over from one round would blur the counts of the
        // next, so the first bad round ends the test.
        ASSERT_EQ(Node::nodePool().usedCount(), 0u) << "round " << round;
        ASSERT_EQ(liveComponents(), 0u) << "round " << round;
        ASSERT_TRUE(Node::rootNodes().empty()) << "round " << round;
        // Sets up the load state and the node pool again for the next loadLevel; after the last
        // round the fixture's TearDown gets them in this state too.
        SceneState::setLoadState(SceneState::Loading);
        Node::initPool(64);
    }
}

} // namespace
} // namespace KestraneTest
