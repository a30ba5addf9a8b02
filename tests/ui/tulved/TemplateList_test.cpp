// The template list: origins and names in byte order, one origin pop-up
// open at a time, a node placed at every press, refills that leave no
// pop-ups behind.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <map>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "core/TemplateManager.h"
#include "support/TestPaths.h"
#include "ui/tulved/EditorPanelsFixture.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/browsers/TemplateList.h"

namespace TulvedTemplateListTests {

using Gwen::Controls::ListBox;
using Gwen::Controls::PopUpWindow;
using Gwen::Controls::TemplateList;

class TulvedTemplateList : public TulvedPanelsTest::EditorPanelsFixture {
protected:
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        TUL::TemplateManager::instance().clear();
        load("global", {"Rock", "Bush"});
        load("level", {"crate", "Crate"});
        load("Cirrus", {"Cloud"});
        host = new PopUpWindow(canvas());
        host->SetSize(200, 300);
        list = new TemplateList(host);
        list->Dock(Gwen::Pos::Fill);
        list->fill();
    }
    void TearDown() override {
        kit.reset();
        TUL::TemplateManager::instance().clear();
        EditorPanelsFixture::TearDown();
    }
    static void load(const char* scope, std::vector<const char*> names) {
        std::string xml = "<templates>";
        for (const char* name : names) xml += std::string("<node templateName=\"") + name + "\" layer=\"main\" />";
        xml += "</templates>";
        TiXmlDocument document;
        document.Parse(xml.c_str());
        ASSERT_EQ(TUL::TemplateManager::instance().load(document.RootElement()->FirstChildElement(), TUL::Symbol(scope)),
                  0u);
    }
    int popUpsOnCanvas() const {
        int n = 0;
        for (Gwen::Controls::Base* child : canvas()->GetChildren())
            if (child != host && dynamic_cast<PopUpWindow*>(child)) ++n;
        return n;
    }

    PopUpWindow* host = nullptr;
    TemplateList* list = nullptr;
};

TEST_F(TulvedTemplateList, OriginsAndTheirTemplatesAreInByteOrder) {
    EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Cirrus", "global", "level"}));
    EXPECT_EQ(rowNames(list->listOf(TUL::Symbol("global"))), (std::vector<std::string>{"Bush", "Rock"}));
    EXPECT_EQ(rowNames(list->listOf(TUL::Symbol("level"))), (std::vector<std::string>{"Crate", "crate"}));
    EXPECT_EQ(rowNames(list->listOf(TUL::Symbol("Cirrus"))), (std::vector<std::string>{"Cloud"}));
    EXPECT_TRUE(list->popUpOf(TUL::Symbol("global"))->Hidden());
    // Beside the whole list, not its row: centred on a row near the top it
    // rose over the editor's strips.
    EXPECT_EQ(list->popUpOf(TUL::Symbol("global"))->GetAnchor(), list);
}

TEST_F(TulvedTemplateList, OneOriginPopUpIsOpenAtATime) {
    rowNamed(list, "global")->OnMouseClickLeft(0, 0, true);
    EXPECT_FALSE(list->popUpOf(TUL::Symbol("global"))->Hidden());
    rowNamed(list, "level")->OnMouseClickLeft(0, 0, true);
    EXPECT_TRUE(list->popUpOf(TUL::Symbol("global"))->Hidden());
    EXPECT_FALSE(list->popUpOf(TUL::Symbol("level"))->Hidden());
}

TEST_F(TulvedTemplateList, EveryPressOnATemplatePlacesOneMoreSelectedNode) {
    Gwen::Controls::Layout::TableRow* bush = rowNamed(list->listOf(TUL::Symbol("global")), "Bush");
    ASSERT_NE(bush, nullptr);
    const std::size_t roots = TUL::Node::rootNodes().size();
    bush->OnMouseClickLeft(0, 0, true);
    TUL::Node* first = selection().firstNode();
    bush->OnMouseClickLeft(0, 0, true);
    TUL::Node* second = selection().firstNode();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(TUL::Node::rootNodes().size(), roots + 2);
    EXPECT_EQ(selection().nodes.size(), 1u);
    EXPECT_TRUE(TUL::TemplateManager::instance().isInstance(second));
}

// Through the canvas's own click path, as a drawn pointer presses: the
// row stays selected after the first press, and the second press of the
// same row still places a node.
TEST_F(TulvedTemplateList, TwoClicksOnTheSameRowThroughTheCanvasPlaceTwoNodes) {
    auto clickOn = [&](Gwen::Controls::Base* control) {
        kit->frame();
        const Gwen::Point at = control->LocalPosToCanvas();
        kit->click(at.x + control->Width() / 2, at.y + control->Height() / 2);
    };
    host->SetPos(10, 10);
    clickOn(rowNamed(list, "global"));
    ASSERT_FALSE(list->popUpOf(TUL::Symbol("global"))->Hidden());
    Gwen::Controls::Layout::TableRow* bush = rowNamed(list->listOf(TUL::Symbol("global")), "Bush");
    ASSERT_NE(bush, nullptr);
    const std::size_t roots = TUL::Node::rootNodes().size();
    clickOn(bush);
    ASSERT_EQ(TUL::Node::rootNodes().size(), roots + 1);
    TUL::Node* first = selection().firstNode();
    clickOn(bush);
    EXPECT_EQ(TUL::Node::rootNodes().size(), roots + 2);
    EXPECT_NE(selection().firstNode(), first);
}

TEST_F(TulvedTemplateList, ARefillLeavesNoPopUpsOfTheLastOneBehind) {
    kit->frame();
    const int before = popUpsOnCanvas();
    EXPECT_EQ(before, 3);
    list->fill();
    list->fill();
    kit->frame();
    EXPECT_EQ(popUpsOnCanvas(), before);
    EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Cirrus", "global", "level"}));

    // Templates gone: the list empties.
    TUL::TemplateManager::instance().clear();
    list->fill();
    kit->frame();
    EXPECT_TRUE(rowNames(list).empty());
    EXPECT_EQ(popUpsOnCanvas(), 0);
}

// The building blocks that the Templates pop-up offers every level draw
// with pictures a new level has (its template's resources, or the global
// ones every level reads), none with a picture of the sky, and each with a
// picture of its own: a boulder is no tinted crate.
TEST(TulvedGlobalTemplates, EveryBuildingBlockDrawsWithAPictureOfItsOwnThatANewLevelHas) {
    const std::string data = KestraneTest::sourceDir() + "/data/";
    std::map<std::string, std::string> declared;  // texture name: its file
    for (const char* file : {"Kestrane/levels/templates/empty.resources.xml", "global/levels/resources.xml"}) {
        TiXmlDocument resources;
        ASSERT_TRUE(resources.LoadFile((data + file).c_str())) << file;
        const std::string folder = std::string(file).rfind("global/", 0) == 0 ? "global/textures/" : "Kestrane/textures/";
        for (const TiXmlElement* e = resources.RootElement()->FirstChildElement("texture"); e;
             e = e->NextSiblingElement("texture"))
            if (e->Attribute("name") && e->Attribute("filename"))
                declared[e->Attribute("name")] = data + folder + e->Attribute("filename");
    }
    TiXmlDocument templates;
    ASSERT_TRUE(templates.LoadFile((data + "global/levels/templates.xml").c_str()));
    std::map<std::string, std::string> drawnWith;  // texture: template
    for (const TiXmlElement* node = templates.RootElement()->FirstChildElement("node"); node;
         node = node->NextSiblingElement("node")) {
        const TiXmlElement* sprite = node->FirstChildElement("SpriteRenderer");
        const char* texture = sprite ? sprite->Attribute("texture") : nullptr;
        if (!texture) continue;
        const std::string name = node->Attribute("templateName") ? node->Attribute("templateName") : "";
        ASSERT_TRUE(declared.count(texture)) << name << ": " << texture;
        EXPECT_TRUE(std::ifstream(declared[texture]).good()) << name << ": " << declared[texture];
        for (const char* sky : {"sun", "sky", "clouds"}) EXPECT_STRNE(texture, sky) << name;
        EXPECT_TRUE(drawnWith.emplace(texture, name).second)
            << name << " draws with the picture of " << drawnWith[texture] << " (" << texture << ")";
    }
    EXPECT_EQ(drawnWith.size(), 2u) << "the crate and the boulder";
}

} // namespace TulvedTemplateListTests
