// Template and level files that once broke loading or lost objects at the
// next save: each loads with no harm, and what loaded saves back to a file
// that loads to the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "componentsystem/TestComponents.h"
#include "core/NodeTestSupport.h"
#include "core/TemplateManager.h"
#include "core/properties/PropertyManager.h"
#include "support/TempDir.h"
#include "utils/XmlUtils.h"
#include "support/TestPaths.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

const std::string kDamaged = KestraneTest::fixturesDir() + "/templates/damaged/";

TemplateManager& damagedTemplates() { return TemplateManager::instance(); }

class DamagedTemplates : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        damagedTemplates().clear();
        damagedTemplates().missingTemplates.clear();
    }
    void TearDown() override {
        NodeFixture::TearDown();
        damagedTemplates().clear();
        damagedTemplates().missingTemplates.clear();
    }

    // The scene loader's passes over one file's root element.
    void loadTemplates(const std::string& path, Symbol scope) {
        TiXmlDocument document;
        ASSERT_TRUE(XmlUtils::loadDocument(&document, path.c_str(), true)) << path;
        u32 previous = ~0u;
        for (;;) {
            const u32 count = damagedTemplates().load(document.RootElement()->FirstChildElement(), scope);
            if (count == 0 || count == previous)
                break;
            previous = count;
        }
    }

    // The scope's templates written as a file would be.
    std::string savedTemplates(Symbol scope) {
        TempDir dir;
        TiXmlDocument document(dir.file("t.xml").c_str());
        auto* root = new TiXmlElement("root");
        document.LinkEndChild(root);
        damagedTemplates().save(root, scope);
        EXPECT_TRUE(XmlUtils::saveDocument(&document));
        return readAll(dir.file("t.xml"));
    }

    std::vector<Node*> loadLevel(const std::string& path) {
        TiXmlDocument document;
        EXPECT_TRUE(XmlUtils::loadDocument(&document, path.c_str(), true)) << path;
        std::vector<Node*> roots;
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            roots.push_back(Node::createFromXml(e, Sym::level));
        return roots;
    }

    std::string savedLevel(const std::vector<Node*>& roots) {
        TempDir dir;
        TiXmlDocument document(dir.file("o.xml").c_str());
        auto* root = new TiXmlElement("root");
        document.LinkEndChild(root);
        for (Node* node : roots)
            node->save(root, false, false);
        EXPECT_TRUE(XmlUtils::saveDocument(&document));
        return readAll(dir.file("o.xml"));
    }

    // Loads the templates again from the text.
    void reloadTemplates(const std::string& text, Symbol scope) {
        damagedTemplates().clear();
        TempDir dir;
        writeAll(dir.file("again.xml"), text);
        loadTemplates(dir.file("again.xml"), scope);
    }
};

std::string childSummary(const Node* node) {
    std::string out;
    for (const Node* child : node->children())
        out += std::string(out.empty() ? "" : ",") + child->name().c_str() + "@" +
               std::to_string(static_cast<int>(child->position().x));
    return out;
}

std::string speeds(const Node* node) {
    std::string out;
    for (const Component* component : node->components())
        if (const auto* alpha = dynamic_cast<const TestAlpha*>(component))
            out += std::string(out.empty() ? "" : ",") + std::to_string(static_cast<int>(alpha->speed));
    return out;
}

// Twenty templates of two children each made from the one before ask for a
// million parts from a file of two kilobytes: the load stops at its budget
// with a line, keeps what fitted whole, and that saves back to itself.
TEST_F(DamagedTemplates, DoublingTemplatesStopAtTheBudget) {
    ::testing::internal::CaptureStderr();
    loadTemplates(kDamaged + "doubling.xml", Sym::level);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("a load builds at most 16384 template parts"), std::string::npos) << log;
    EXPECT_NE(damagedTemplates().getNodeTemplate(Symbol("Step10")), nullptr);
    EXPECT_EQ(damagedTemplates().getNodeTemplate(Symbol("Step20")), nullptr);
    // Each template that loaded is whole: Step10 has 2^11 - 1 node parts.
    std::vector<const NodeTemplate*> open{damagedTemplates().getNodeTemplate(Symbol("Step10"))};
    size_t parts = 0;
    while (!open.empty()) {
        const NodeTemplate* t = open.back();
        open.pop_back();
        ++parts;
        for (const NodeTemplate* child : t->children)
            open.push_back(child);
    }
    EXPECT_EQ(parts, 2047u);

    const std::string first = savedTemplates(Sym::level);
    reloadTemplates(first, Sym::level);
    EXPECT_EQ(savedTemplates(Sym::level), first);
}

// The same doubling with one template that refers to a missing one, so the
// scene loader makes pass after pass: the budget holds across the passes
// (a fresh budget per pass loaded more at every pass, and the save of what
// loaded no longer fitted into one load), the line comes once, and what
// loaded saves back to itself.
TEST_F(DamagedTemplates, DoublingTemplatesKeepOneBudgetOverThePasses) {
    ::testing::internal::CaptureStderr();
    loadTemplates(kDamaged + "doubling-across-passes.xml", Sym::level);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string line = "a load builds at most 16384 template parts";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + line.size()), std::string::npos) << log;
    EXPECT_EQ(damagedTemplates().getNodeTemplate(Symbol("Step03")), nullptr);
    // Step00, Step01 and Step04 to Step14 hold 16369 parts; Step15 doesn't fit.
    EXPECT_NE(damagedTemplates().getNodeTemplate(Symbol("Step14")), nullptr);
    EXPECT_EQ(damagedTemplates().getNodeTemplate(Symbol("Step15")), nullptr);

    const std::string first = savedTemplates(Sym::level);
    reloadTemplates(first, Sym::level);
    EXPECT_EQ(savedTemplates(Sym::level), first);
}

// Siblings of one name pair with the template's parts in order, each part
// at most once, nodes and components alike; a part left unchanged before a
// changed sibling of its name keeps its place in the file.
TEST_F(DamagedTemplates, SameNameSiblingsPairInOrderAndSaveBackUnchanged) {
    loadTemplates(kDamaged + "same-name-siblings.templates.xml", Sym::level);
    std::vector<Node*> roots = loadLevel(kDamaged + "same-name-siblings.objects.xml");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(childSummary(roots[0]), "lid@1,lid@9");
    EXPECT_EQ(speeds(roots[0]), "3,8");
    EXPECT_EQ(childSummary(roots[1]), "lid@1,lid@9");

    Node* chest = damagedTemplates().getNodeTemplate(Symbol("Chest"))->instantiate("chest", Sym::level);
    EXPECT_EQ(childSummary(chest), "lid@1,lid@5");
    EXPECT_EQ(speeds(chest), "3,7");

    EXPECT_EQ(savedLevel(roots), readAll(kDamaged + "same-name-siblings.objects.xml"));
    EXPECT_EQ(savedTemplates(Sym::level), readAll(kDamaged + "same-name-siblings.templates.xml"));

    // And once more through the files the save wrote.
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    SceneState::setLoadState(SceneState::Loading);
    reloadTemplates(savedTemplates(Sym::level), Sym::level);
    roots = loadLevel(kDamaged + "same-name-siblings.objects.xml");
    EXPECT_EQ(savedLevel(roots), readAll(kDamaged + "same-name-siblings.objects.xml"));
    EXPECT_EQ(savedTemplates(Sym::level), readAll(kDamaged + "same-name-siblings.templates.xml"));
}

// A template pasted into a base as a child keeps its "templateName" there;
// a template derived from that base saves its version of the child without
// a reference to a template that doesn't exist, and loads back.
TEST_F(DamagedTemplates, PastedTemplateChildSavesWhatLoadsBack) {
    loadTemplates(kDamaged + "pasted-template.xml", Sym::level);
    ASSERT_NE(damagedTemplates().getNodeTemplate(Symbol("FastCart")), nullptr);
    EXPECT_EQ(savedTemplates(Sym::level), readAll(kDamaged + "pasted-template.xml"));

    TiXmlDocument instance;
    instance.Parse("<node name=\"cart\" ref=\"FastCart\"><node name=\"wheel\" position=\"4.0 0.0\" /></node>");
    Node* cart = Node::createFromXml(instance.RootElement(), Sym::level);
    ASSERT_EQ(cart->children().size(), 1u);
    EXPECT_EQ(cart->children()[0]->position(), V2f(4.0f, 0.0f));
    const std::string level = savedLevel({cart});
    EXPECT_EQ(level.find("ref=\"Wheel\""), std::string::npos) << level;

    reloadTemplates(savedTemplates(Sym::level), Sym::level);
    ASSERT_NE(damagedTemplates().getNodeTemplate(Symbol("FastCart")), nullptr);
    EXPECT_TRUE(damagedTemplates().missingTemplates.empty());
    EXPECT_EQ(savedTemplates(Sym::level), readAll(kDamaged + "pasted-template.xml"));
}

// A template of `levels` nested node levels, the innermost holding a child
// that refers to `ref` (none when null).
std::string nestedTemplate(const std::string& name, int levels, const char* ref) {
    std::string text = "\t<node templateName=\"" + name + "\">";
    for (int i = 1; i < levels; ++i)
        text += "<node name=\"n\">";
    if (ref)
        text += std::string("<node name=\"r\" ref=\"") + ref + "\" />";
    for (int i = 1; i < levels; ++i)
        text += "</node>";
    return text + "</node>\n";
}

std::size_t height(const NodeTemplate* templ) {
    std::size_t deepest = 0;
    for (const NodeTemplate* child : templ->children)
        deepest = std::max(deepest, height(child));
    return deepest + 1;
}

// Twenty-four templates, each 250 levels deep around a reference to the one
// before, nest thousands of levels though each file nests 252: a template
// that would nest deeper than 255 levels with what it refers to is left
// out with one line, so saving, instantiating and deleting stay within the
// stack, and what loaded saves into a file that loads back the same.
TEST_F(DamagedTemplates, NestingThroughReferencesIsBounded) {
    TempDir dir;
    std::string file = "<root>\n";
    file += nestedTemplate("Base", 10, nullptr);
    file += nestedTemplate("Fits", 245, "Base");
    file += nestedTemplate("TooDeep", 246, "Base");
    file += nestedTemplate("C01", 250, nullptr);
    for (int i = 2; i <= 24; ++i) {
        char name[8], previous[8];
        std::snprintf(name, sizeof name, "C%02d", i);
        std::snprintf(previous, sizeof previous, "C%02d", i - 1);
        file += nestedTemplate(name, 250, previous);
    }
    writeAll(dir.file("nested.xml"), file + "</root>\n");

    ::testing::internal::CaptureStderr();
    loadTemplates(dir.file("nested.xml"), Sym::level);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(damagedTemplates().getNodeTemplate(Symbol("Fits")), nullptr);
    EXPECT_EQ(height(damagedTemplates().getNodeTemplate(Symbol("Fits"))), 255u);
    EXPECT_EQ(height(damagedTemplates().getNodeTemplate(Symbol("C01"))), 250u);
    EXPECT_EQ(damagedTemplates().getNodeTemplate(Symbol("TooDeep")), nullptr);
    for (const char* name : {"C02", "C03", "C24"})
        EXPECT_EQ(damagedTemplates().getNodeTemplate(Symbol(name)), nullptr) << name;
    for (const char* name : {"TooDeep", "C02"}) {
        const std::string line = std::string("template ") + name + " in scope level is not loaded";
        EXPECT_EQ(log.find(line), log.rfind(line)) << log;
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }

    Node* fits = damagedTemplates().getNodeTemplate(Symbol("Fits"))->instantiate("fits", Sym::level);
    ASSERT_NE(fits, nullptr);
    const std::string first = savedTemplates(Sym::level);
    reloadTemplates(first, Sym::level);
    EXPECT_EQ(savedTemplates(Sym::level), first);
}

// A name ending in bytes that start no UTF-8 character (the XML reader
// passes them whole) keeps them: the file saves back byte for byte.
TEST_F(DamagedTemplates, NamesEndingInBytesThatStartNoCharacterSaveBackUnchanged) {
    const std::string path = kDamaged + "bytes-that-start-no-character.xml";
    loadTemplates(path, Sym::level);
    const NodeTemplate* crate = damagedTemplates().getNodeTemplate(Symbol("Crate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->children.size(), 2u);
    EXPECT_STREQ(crate->children[0]->def.name.c_str(), "a\xFF\xFF\xFF");
    EXPECT_EQ(savedTemplates(Sym::level), readAll(path));
    reloadTemplates(savedTemplates(Sym::level), Sym::level);
    EXPECT_EQ(savedTemplates(Sym::level), readAll(path));
}

} // namespace
