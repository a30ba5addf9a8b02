/*
 * Shows nodes, templates, single properties, settings and materials in the inspector tree and
 * compares its entries, bar buttons and rows with what each should give. The tree takes the
 * selection from a global manager, so the fixture puts its own there and restores the former one
 * afterwards. Setting the dirty flag asks for a rebuild and refresh carries it out, while the
 * inspect calls fill the tree directly; a frame then clears out the replaced controls. The rows
 * point at live objects, so they are deleted before the nodes, settings or materials they edit.
 * Two derived fixtures add a material with its shader, and a state machine that a setting can be
 * bound to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "components/ai/WayPoint.h"
#include "core/NodeUtilsTestSupport.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Renderer2D.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/examiner/UniversalStackBoxController.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/examiner/PropertyExaminerTree.h"
#include "ui/tulved/examiner/ConfigurationNodeController.h"
#include "ui/tulved/examiner/PropertyNodeDefController.h"
#include "ui/tulved/values/PropertyState.h"
#include "ui/tulved/examiner/ShaderParameterNodeController.h"
#include "ui/tulved/widgets/StatemachineTextBox.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedInspectorTreeTests {

using namespace TUL;
using Gwen::Controls::PropertyExaminerTree;
using Gwen::Controls::TreeNode;

// Owns the canvas, and through it the tree, together with a selection that only the test fills.
class InspectorTreeTest : public KestraneTest::NodeUtilsFixture {
protected:
    void SetUp() override {
        NodeUtilsFixture::SetUp();
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        tree = new PropertyExaminerTree(kit->canvas.get(), "inspector");
        tree->SetBounds(0, 0, 300, 280);
        // The manager outlives the test, so its own selection is kept here and put back in
        // TearDown.
        keptSelection = GUIManager::instance().selection;
        GUIManager::instance().selection = &selection;
        // Needed for the stack box, which the stack button's test reads from this manager.
        GwenManager::instance().init();
    }
    void TearDown() override {
        // The order matters: first the rows, which point at nodes and controls, then the canvas
        // with the tree, then the manager's pointer to this fixture's selection, and the nodes
        // last.
        tree->deleteControllers();
        kit.reset();
        GUIManager::instance().selection = keptSelection;
        GwenManager::instance().shutdown();
        NodeUtilsFixture::TearDown();
    }

    // Replaces the selection and rebuilds. The selection holds handles, not pointers, so a node
    // destroyed later can be noticed; the dirty flag forces the rebuild even when the same nodes
    // are shown again.
    void show(std::vector<Node*> nodes) {
        selection.nodes.clear();
        for (Node* node : nodes) selection.nodes.push_back(node->handle());
        tree->dirty = true;
        tree->refresh();
        kit->frame();
    }
    // Where a control's children go.
    static Gwen::Controls::Base* contentOf(Gwen::Controls::Base* control) {
        // A panel may have an inner panel of its own. The innermost one returns itself, which ends
        // the loop.
        Gwen::Controls::Base* panel = control->GetInnerPanel();
        while (panel->GetInnerPanel() != panel) panel = panel->GetInnerPanel();
        return panel;
    }
    // The tree's entries and bars that are not waiting for deletion.
    std::vector<Gwen::Controls::Base*> content() const {
        std::vector<Gwen::Controls::Base*> out;
        for (Gwen::Controls::Base* c : contentOf(tree)->GetChildren())
            if (!c->IsPendingDelete()) out.push_back(c);
        return out;
    }
    // Top level only; entries nested in another entry come from childEntries.
    std::vector<TreeNode*> entries() const {
        std::vector<TreeNode*> out;
        for (Gwen::Controls::Base* c : content())
            if (auto* entry = dynamic_cast<TreeNode*>(c)) out.push_back(entry);
        return out;
    }
    // Unlike entries(), this also counts children that wait for deletion.
    static std::vector<TreeNode*> childEntries(TreeNode* entry) {
        std::vector<TreeNode*> out;
        for (Gwen::Controls::Base* c : contentOf(entry)->GetChildren())
            if (auto* child = dynamic_cast<TreeNode*>(c)) out.push_back(child);
        return out;
    }
    // Whatever is not an entry is taken for a bar, and its buttons are listed in child order,
    // which the tests compare too.
    std::vector<std::string> barButtons() const {
        std::vector<std::string> out;
        for (Gwen::Controls::Base* c : content()) {
            if (dynamic_cast<TreeNode*>(c)) continue;
            for (Gwen::Controls::Base* b : c->GetChildren())
                if (auto* button = dynamic_cast<Gwen::Controls::Button*>(b)) out.push_back(button->GetText());
        }
        return out;
    }
    // The cast is unchecked, so this may be called only while every row is a property row, not for
    // settings or a material's parameters. A start index skips the rows before it.
    std::vector<std::string> rowNames(size_t from = 0) const {
        std::vector<std::string> out;
        const auto& list = tree->getControllers();
        for (size_t i = from; i < list.size(); ++i)
            out.push_back(static_cast<Gwen::Controllers::PropertyNodeDefController*>(list[i])->property->name.c_str());
        return out;
    }
    // A root node registered under its path, as a level's nodes are.
    static Node* levelNode(Node* root) {
        Node::rootNodes().push_back(root);
        root->initialize(nullptr);
        return root;
    }
    // Drops the templates loaded before, so a test has only those of its last call. The template
    // has to be the first child of the XML's root element, as just that child is loaded. A failure
    // is recorded but does not stop the test, and null is then returned.
    static Node* instanceOf(const char* xml, const char* name) {
        TemplateManager& templates = TemplateManager::instance();
        templates.clear();
        // Static, so the parsed XML is still there after the call returns; Clear empties it for
        // the next use.
        static TiXmlDocument document;
        document.Clear();
        document.Parse(xml);
        EXPECT_EQ(templates.load(document.RootElement()->FirstChildElement(), Symbol("level")), 0u);
        Node* node = NodeUtils::instantiateTemplate(name, nullptr);
        EXPECT_NE(node, nullptr);
        return node;
    }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
    PropertyExaminerTree* tree = nullptr;
    NodeSelection selection;
    NodeSelection* keptSelection = nullptr;
};

TEST_F(InspectorTreeTest, NoSelectionIsAnEmptyTreeAndOfSeveralNodesTheFirstIsShown) {
    show({});
    EXPECT_TRUE(content().empty());
    EXPECT_TRUE(tree->getControllers().empty());
    // Both nodes are selected, but just the first gets an entry and rows.
    show({defNode("alpha"), defNode("beta")});
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "alpha");
    EXPECT_EQ(barButtons(), std::vector<std::string>{"Locate"});
    // The node's own rows, by name, without hidden or write-only ones.
    const std::vector<std::string> names = rowNames();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "position"), names.end());
}

TEST_F(InspectorTreeTest, AnInstanceShowsItsTemplateAndDetachRebuildsWithoutIt) {
    Node* bush = instanceOf("<templates><node templateName=\"Bush\" /></templates>", "Bush");
    show({bush});
    ASSERT_EQ(entries().size(), 1u);
    // The instance's name comes first, its template in brackets. After the detach the brackets go,
    // and with them the two buttons that concern the template.
    EXPECT_EQ(entries()[0]->GetText(), "Bush_001 (Bush)");
    EXPECT_EQ(barButtons(), (std::vector<std::string>{"Template", "Detach", "Locate"}));
    Gwen::Controls::Base* detach = nullptr;
    for (Gwen::Controls::Base* c : content())
        for (Gwen::Controls::Base* b : c->GetChildren())
            if (auto* button = dynamic_cast<Gwen::Controls::Button*>(b); button && button->GetText() == "Detach")
                detach = button;
    ASSERT_NE(detach, nullptr);
    // The press only marks the tree dirty. The bar with this button is replaced in refresh, not
    // while the button's own event is still running.
    static_cast<Gwen::Controls::Button*>(detach)->onPress.Call(detach);
    EXPECT_TRUE(tree->dirty);
    tree->refresh();
    kit->frame();
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "Bush_001");
    EXPECT_EQ(barButtons(), std::vector<std::string>{"Locate"});
}

TEST_F(InspectorTreeTest, AnInnerTemplateNodeIsLabelledByItsParentsTemplate) {
    Node* bush = instanceOf("<templates><node templateName=\"Bush\"><node name=\"leaf\" /></node></templates>", "Bush");
    ASSERT_EQ(bush->children().size(), 1u);
    Node* leaf = bush->children()[0];
    // The same node has two labels: "leaf < Bush.leaf" when it is the selected entry, and "leaf <
    // Bush (leaf)" when it is listed under its parent.
    show({leaf});
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "leaf < Bush.leaf");
    show({bush});
    ASSERT_EQ(entries().size(), 1u);
    const std::vector<TreeNode*> children = childEntries(entries()[0]);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->GetText(), "leaf < Bush (leaf)");
}

TEST_F(InspectorTreeTest, AComponentEntryPutsNameSecondAndQuotesAComponentsName) {
    Node* post = defNode("post");
    auto* renderer = NodeUtils::addComponent(post, WayPointRenderer::s_componentType.id);
    ASSERT_NE(renderer, nullptr);
    renderer->setName(Symbol("marker"));
    show({levelNode(post)});
    ASSERT_EQ(entries().size(), 1u);
    const std::vector<TreeNode*> parts = childEntries(entries()[0]);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->GetText(), "WayPointRenderer \"marker\"");
    // The entry starts closed, yet its rows exist already, as the names read below show. A child
    // node's entry, by contrast, stays empty until it is opened.
    EXPECT_FALSE(parts[0]->IsOpen());
    // The node's own rows come before the component's, so the first row whose object has a
    // component marks where the component's begin.
    size_t first = 0;
    const auto& list = tree->getControllers();
    while (first < list.size() &&
           static_cast<Gwen::Controllers::PropertyNodeDefController*>(list[first])->object.component() == nullptr)
        ++first;
    const std::vector<std::string> names = rowNames(first);
    ASSERT_GE(names.size(), 2u);
    // "active" and "name" lead the component's rows, whatever names follow.
    EXPECT_EQ(names[0], "active");
    EXPECT_EQ(names[1], "name");
}

TEST_F(InspectorTreeTest, AChildEntryIsFilledOnceWhenFirstOpened) {
    Node* parent = defNode("parent");
    Node* child = defNode("child", parent);
    defNode("grandchild", child);
    show({levelNode(parent)});
    std::vector<TreeNode*> children = childEntries(entries()[0]);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_FALSE(children[0]->IsOpen());
    EXPECT_TRUE(childEntries(children[0]).empty());
    // The first opening creates the grandchild's entry. Closing and opening again must keep that
    // one and not add a second.
    children[0]->Open();
    EXPECT_EQ(childEntries(children[0]).size(), 1u);
    children[0]->Close();
    children[0]->Open();
    EXPECT_EQ(childEntries(children[0]).size(), 1u);
}

TEST_F(InspectorTreeTest, InspectingAPropertyAppendsAnEntryEachTime) {
    Node* crate = levelNode(defNode("crate"));
    const std::string path = std::string(crate->fullName().c_str()) + "/position";
    // A path is the node's full name, a slash and the property. The same path twice gives two
    // entries, while an unknown property or an unknown node adds none, so four calls leave two.
    tree->inspectProperty(path.c_str());
    tree->inspectProperty(path.c_str());
    tree->inspectProperty((std::string(crate->fullName().c_str()) + "/nothing").c_str());
    tree->inspectProperty("nobody/position");
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(entries()[0]->GetText(), path);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"position", "position"}));
}

TEST_F(InspectorTreeTest, ApplyingToTheTemplateKeepsTheTopInstancesPlacement) {
    Node* bush = instanceOf("<templates><node templateName=\"Bush\" /></templates>", "Bush");
    TemplateManager& templates = TemplateManager::instance();
    // Overrides are kept per property of the definition, so the lookup goes to "Node::Def" and not
    // to "Node".
    auto defProp = [](const char* name) { return PropertyManager::instance().findProperty("Node::Def", name); };
    // Four edits make four overrides on the instance. Applying moves the shear of 0.25 into the
    // template, where it stops being an override; position, rotation and scale stay the instance's
    // own, so the template's position is still (0, 0).
    NodeUtils::moveTo(bush, V2f(3.0f, 4.0f), true, false);
    NodeUtils::rotateTo(bush, true, false, 0.5f);
    NodeUtils::scaleTo(bush, V2f(2.0f, 2.0f), true, false);
    NodeUtils::shearTo(bush, V2f(0.25f, 0.0f), true, false);
    PropertyExaminerTree::applyToTemplate(bush);
    auto* templ = static_cast<NodeTemplate*>(templates.getNodeTemplate(Symbol("Bush")));
    for (const char* kept : {"position", "rotation", "scale"}) EXPECT_TRUE(templates.isOverridden(bush, defProp(kept)));
    EXPECT_FALSE(templates.isOverridden(bush, defProp("shear")));
    EXPECT_EQ(templ->def.shear, V2f(0.25f, 0.0f));
    EXPECT_EQ(templ->def.position, V2f(0.0f, 0.0f));
}

// The shown node goes without a selection change: the next refresh
// rebuilds instead of reading the freed node through its rows.
TEST_F(InspectorTreeTest, ANodeDestroyedBetweenTwoRefreshesRebuildsTheTree) {
    Node* crate = defNode("crate");
    show({crate});
    ASSERT_FALSE(tree->getControllers().empty());
    Node::destroy(crate, false);
    // A node made right after the destruction may take the freed place. The old handle in the
    // selection must not lead to it, so the tree has to come out empty.
    defNode("other");
    tree->refresh();
    kit->frame();
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(tree->getControllers().empty());
}

TEST_F(InspectorTreeTest, TheStackAndShowButtonsNameTheirNode) {
    Node* crate = levelNode(defNode("crate"));
    show({crate});
    TreeNode* entry = entries()[0];
    // The button is found by its image index, as there is no text to tell it by.
    for (Gwen::Controls::Base* c : entry->GetButton()->GetChildren())
        if (auto* image = dynamic_cast<Gwen::Controls::ImageButton*>(c); image && image->GetImageIndex() == 4)
            image->onPress.Call(image);
    // Fires the double click through its event, without mouse input.
    entry->GetButton()->onDoubleClick.Call(entry->GetButton());
    const std::string name = crate->fullName().c_str();
    // The window's stack holds the node, and showing it selected it.
    const std::vector<Symbol> held = GwenManager::instance().stackBox->storedList();
    ASSERT_EQ(held.size(), 1u);
    // The stack keeps a tagged full name and not a pointer to the node.
    EXPECT_STREQ(held[0].c_str(), ("#NODE#" + name).c_str());
    // The crate was selected from the start, so the list must still hold one handle and not the
    // same one twice.
    EXPECT_EQ(selection.nodes, std::vector<TUL::PoolHandle>{crate->handle()});
}

TEST_F(InspectorTreeTest, ATemplateWithTwoChildTemplatesGivesThreeEntriesTheFirstOpened) {
    instanceOf("<templates><node templateName=\"Bush\"><node name=\"leaf\" /><node name=\"twig\" /></node>"
               "</templates>",
               "Bush");
    tree->inspectTemplate("Bush");
    kit->frame();
    const std::vector<TreeNode*> shown = entries();
    ASSERT_EQ(shown.size(), 3u);
    // The name is followed by the symbol the templates were loaded with, "level". A child template
    // has nothing after the comma.
    EXPECT_EQ(shown[0]->GetText(), "[T] \"Bush\", level");
    EXPECT_EQ(shown[1]->GetText(), "[T] \"leaf\", ");
    EXPECT_EQ(shown[2]->GetText(), "[T] \"twig\", ");
    EXPECT_TRUE(shown[0]->IsOpen());
    EXPECT_FALSE(shown[1]->IsOpen());
    EXPECT_EQ(barButtons(), (std::vector<std::string>{"Stack", "Instantiate"}));
    // An unknown template still replaces what was shown, so the tree ends up empty instead of
    // keeping the three entries.
    tree->inspectTemplate("Hedge");
    kit->frame();
    EXPECT_TRUE(entries().empty());
}

TEST_F(InspectorTreeTest, RootSettingsSitUnderConfigurationAndHiddenOnesAreAbsent) {
    ConfigurationManager& config = ConfigurationManager::instance();
    // The fourth argument decides whether the setting is shown: it is false for "treeHidden"
    // alone.
    config.addValue("treeShown", "root", Symbol(), true, false);
    config.addValue("treeHidden", "root", Symbol(), false, false);
    config.addValue("treeOther", "treeSection", Symbol(), true, false);
    tree->showConfiguration();
    kit->frame();
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "Configuration");
    // The sections are entries inside the Configuration entry's panel.
    std::vector<std::string> sections;
    // The sections lie some panels deep, so every control below the entry is visited, with this
    // vector as the stack of those still to do.
    std::vector<Gwen::Controls::Base*> open{entries()[0]};
    while (!open.empty()) {
        Gwen::Controls::Base* at = open.back();
        open.pop_back();
        for (Gwen::Controls::Base* c : at->GetChildren()) {
            if (auto* section = dynamic_cast<TreeNode*>(c)) {
                sections.push_back(section->GetText());
                EXPECT_TRUE(section->IsOpen()) << section->GetText() << ": every setting shows";
            }
            open.push_back(c);
        }
    }
    EXPECT_NE(std::find(sections.begin(), sections.end(), "treeSection"), sections.end());
    // "root" gets no entry of its own, although its setting has a row.
    EXPECT_EQ(std::find(sections.begin(), sections.end(), "root"), sections.end());
    std::vector<std::string> shownValues;
    // Rows are recognised by the setting they point at. Any other row adds an empty text, so the
    // search finds "treeShown" only if its own row exists.
    for (auto* row : tree->getControllers())
        shownValues.push_back(static_cast<Gwen::Controllers::ConfigurationNodeController*>(row)->value == config.findValue("treeShown", "root") ? "treeShown" : "");
    EXPECT_NE(std::find(shownValues.begin(), shownValues.end(), "treeShown"), shownValues.end());
    for (auto* row : tree->getControllers())
        EXPECT_NE(static_cast<Gwen::Controllers::ConfigurationNodeController*>(row)->value,
                  config.findValue("treeHidden", "root"));
    // The rows point at the settings, so they go before the settings are removed. The
    // configuration is shared by all tests, which is why the removal is needed at all.
    tree->deleteControllers();
    config.removeValue("treeShown", "root");
    config.removeValue("treeHidden", "root");
    config.removeValue("treeOther", "treeSection");
}

// A material with two shader parameters, built from no files.
class InspectorMaterialTest : public InspectorTreeTest {
protected:
    void SetUp() override {
        InspectorTreeTest::SetUp();
        EnumDescriptor::registerEngineEnums();
        Renderer2D::registerWrapMode();
        // Registered properties stay for the whole run, so a later test must not register them
        // again.
        if (!PropertyManager::instance().findProperty("Material::Def", "shader")) Material::registerProperties();
        auto shaderDef = std::make_unique<Shader::Definition>();
        // Declared with "tint" first, so that the rows' order by name differs from the order of
        // declaration.
        shaderDef->declarations[FixedSymbol("tint")] = FixedSymbol("f32");
        shaderDef->declarations[FixedSymbol("glow")] = FixedSymbol("f32");
        // Has to exist before the material is made. The material's definition names no shader, and
        // the "$glow" and "$tint" rows expected below show that it uses this one.
        ShaderManager::instance().create(FixedSymbol("defaultShader"), *shaderDef);
        Material::Def materialDef;
        material = MaterialManager::instance().create(FixedSymbol("insMetal"), materialDef);
        ASSERT_NE(material, nullptr);
    }
    void TearDown() override {
        // The rows write to the material, so they go before it is cleared. The base class calls
        // this once more and then finds an empty list.
        tree->deleteControllers();
        MaterialManager::instance().clear();
        ShaderManager::instance().clear();
        InspectorTreeTest::TearDown();
    }
    // Each row's name: a property's, or a shader parameter's with "$".
    std::vector<std::string> materialRows() const {
        // The two kinds of row are mixed in one list, so each is tested by its type. The "$" keeps
        // a parameter apart from a property of the same name.
        std::vector<std::string> out;
        for (auto* row : tree->getControllers()) {
            if (auto* p = dynamic_cast<Gwen::Controllers::ShaderParameterNodeController*>(row))
                out.push_back(std::string("$") + p->parameterName.c_str());
            else if (auto* d = dynamic_cast<Gwen::Controllers::PropertyNodeDefController*>(row))
                out.push_back(d->property->name.c_str());
        }
        return out;
    }

    Material* material = nullptr;
};

TEST_F(InspectorMaterialTest, AMaterialListsItsPropertiesThenItsParametersByName) {
    tree->inspectMaterial(Symbol("insMetal"));
    kit->frame();
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "insMetal");
    EXPECT_TRUE(entries()[0]->IsOpen());
    EXPECT_EQ(barButtons(), (std::vector<std::string>{"Stack"}));
    // Two runs, each sorted by name: first the properties, then the parameters.
    EXPECT_EQ(materialRows(),
              (std::vector<std::string>{"dstBlendFactor", "enableBlending", "lineWidth", "rtt", "shader",
                                        "srcBlendFactor", "textureScale", "wrapMode", "$glow", "$tint"}));
}

TEST_F(InspectorMaterialTest, MaterialRowsWriteTheLiveMaterialAndItsDefinition) {
    tree->inspectMaterial(Symbol("insMetal"));
    kit->frame();
    for (auto* row : tree->getControllers()) {
        auto* p = dynamic_cast<Gwen::Controllers::ShaderParameterNodeController*>(row);
        auto* d = dynamic_cast<Gwen::Controllers::PropertyNodeDefController*>(row);
        if (p && !std::strcmp(p->parameterName.c_str(), "glow")) {
            // With false the new text is set without a change event; the commit is what writes it.
            p->getEditor()->SetPropertyValue("0.25", false);
            p->getEditor()->DoCommit(p->getEditor());
        } else if (d && !std::strcmp(d->property->name.c_str(), "lineWidth")) {
            d->getEditor()->SetPropertyValue("3", false);
            d->getEditor()->DoCommit(d->getEditor());
        }
    }
    Material::Def& def = *material->definition();
    ASSERT_EQ(def.parameters.count(FixedSymbol("glow")), 1u);
    // A parameter is kept in the definition as text, the line width as a number.
    EXPECT_EQ(def.parameters[FixedSymbol("glow")], "0.25");
    EXPECT_EQ(def.lineWidth, 3.0f);
    std::string text;
    // Reads the live material through its own property, not through the definition. Comparing as a
    // number leaves the text's format open.
    PropertyManager::instance().findProperty("Material", "lineWidth")->toText(material, text);
    EXPECT_EQ(std::stof(text), 3.0f);
}

TEST_F(InspectorMaterialTest, AMaterialUnloadedWhileShownIsShownAgainByName) {
    tree->inspectMaterial(Symbol("insMetal"));
    kit->frame();
    ASSERT_FALSE(tree->getControllers().empty());
    // The fixture's pointer is cleared with the unload, as it would otherwise point at a material
    // that is gone.
    MaterialManager::instance().unload(FixedSymbol("insMetal"));
    material = nullptr;
    // The dirty flag is not set: refresh has to notice the loss by itself. The entry stays under
    // the material's name but has no rows, as for a name that was never loaded.
    tree->refresh();
    kit->frame();
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "insMetal");
    EXPECT_TRUE(tree->getControllers().empty());
}

TEST_F(InspectorMaterialTest, AnUnknownNameGivesABareEntryAndAnEmptyNameNothing) {
    tree->inspectMaterial(Symbol("insNoSuchMaterial"));
    kit->frame();
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->GetText(), "insNoSuchMaterial");
    EXPECT_EQ(barButtons(), (std::vector<std::string>{"Stack"}));
    EXPECT_TRUE(tree->getControllers().empty());
    // An empty name clears the tree completely, so the "Stack" button of the unknown name goes
    // too.
    tree->inspectMaterial(Symbol());
    kit->frame();
    EXPECT_TRUE(content().empty());
}

// A state machine that outlives every level, as an engine manager's does,
// whose current state is a state-typed property: bound to a setting, the
// machine is the setting's object. Registered in an order that is not the
// names' order, so the walk is seen to follow registration.
class InspectorStateBoxMachine : public StateMachine {
public:
    // "walk" is both the first state registered and the default, so a machine that nothing has
    // changed stays in it.
    InspectorStateBoxMachine() {
        for (const char* name : {"walk", "idle", "run"}) registerState(name, new State(name, false, nullptr));
        setDefaultState("walk");
    }
    Symbol mode() const { return getCurrentStateName(); }
    // Writing the bound property ends here, so a new value for the setting changes the machine's
    // state directly.
    void setMode(Symbol name) { changeState(name); }
};

class InspectorStateBoxTest : public InspectorTreeTest {
protected:
    void SetUp() override {
        InspectorTreeTest::SetUp();
        // The registration lasts for the whole run while SetUp runs for each test, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            registered = true;
            const PropertyRegistrar<InspectorStateBoxMachine> live{"InspectorStateBoxMachine"};
            // The two member functions are the property's getter and setter. Its type, a state's
            // name, is what gives the setting's row a state editor.
            live.rw<Symbol, &InspectorStateBoxMachine::mode, &InspectorStateBoxMachine::setMode>(
                ValueType::StateName, "mode", "", Symbol());
        }
    }
    void TearDown() override {
        // Deletes the rows before the settings they point at are removed below. The machine is a
        // member and lives until TearDown is over, so the bindings never outlast it.
        InspectorTreeTest::TearDown();
        // The bindings point at this fixture's machine.
        ConfigurationManager& config = ConfigurationManager::instance();
        config.removeValue("inspectorMode", "inspectorStates");
        // Each test adds just one of the two settings, so one of these removals finds nothing.
        config.removeValue("inspectorPlainMode", "inspectorStates");
    }
    // The settings view's row of the setting.
    Gwen::Controllers::ConfigurationNodeController* rowOf(const ConfigurationValue* value) const {
        // The cast is unchecked and holds only while the tree shows the configuration. Null means
        // that the setting has no row.
        for (auto* row : tree->getControllers()) {
            auto* settingRow = static_cast<Gwen::Controllers::ConfigurationNodeController*>(row);
            if (settingRow->value == value) return settingRow;
        }
        return nullptr;
    }
    static Gwen::Controls::TextBox* boxOf(Gwen::Controllers::ConfigurationNodeController* row) {
        // Null for an editor that is not built on a text box.
        auto* text = dynamic_cast<Gwen::Controls::Property::Text*>(row->getEditor());
        return text ? text->GetTextBox() : nullptr;
    }

    // The entry nearest above the control.
    static TreeNode* sectionOf(Gwen::Controls::Base* control) {
        // Starts at the parent, so an entry passed in is never its own answer.
        for (Gwen::Controls::Base* up = control->GetParent(); up; up = up->GetParent())
            if (auto* entry = dynamic_cast<TreeNode*>(up)) return entry;
        return nullptr;
    }

    InspectorStateBoxMachine machine;
};

TEST_F(InspectorStateBoxTest, AStateSettingsBoxStepsItsBoundMachineAndTheChoiceIsTheSettingsValue) {
    ConfigurationManager& config = ConfigurationManager::instance();
    // The player's options chose "idle" in an earlier run; binding applies it.
    TiXmlDocument options;
    options.Parse("<options><inspectorStates><inspectorMode value=\"idle\"/></inspectorStates></options>");
    // Loaded before the setting is bound, so the value has to wait for the binding. The machine
    // starts in "walk", and only the waiting "idle" can explain the state checked below.
    config.loadSection(options.RootElement()->FirstChildElement(), Symbol("user"), nullptr);
    config.registerProperty("inspectorMode", "InspectorStateBoxMachine.mode", static_cast<void*>(&machine),
                            "inspectorStates", true, false);
    ConfigurationValue* setting = config.findValue("inspectorMode", "inspectorStates");
    ASSERT_NE(setting, nullptr);
    ASSERT_EQ(std::string(machine.getCurrentStateName().c_str()), "idle");

    tree->showConfiguration();
    kit->frame();
    Gwen::Controllers::ConfigurationNodeController* row = rowOf(setting);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(dynamic_cast<Gwen::Controls::Property::State*>(row->getEditor()), nullptr);
    auto* box = dynamic_cast<Gwen::Controls::StatemachineTextBox*>(boxOf(row));
    ASSERT_NE(box, nullptr);
    // The box steps the very object the setting was bound to, not a copy of it.
    EXPECT_EQ(box->GetStateMachine(), &machine);
    EXPECT_EQ(box->GetText(), "idle");
    // The setting's section is open, so its box takes the keys.
    TreeNode* sectionEntry = sectionOf(box);
    ASSERT_NE(sectionEntry, nullptr);
    EXPECT_EQ(sectionEntry->GetText(), "inspectorStates");
    EXPECT_TRUE(sectionEntry->IsOpen());
    EXPECT_TRUE(box->Visible());

    // Up and Down offer the machine's states in its order, wrapping around;
    // each choice is the machine's state and so the setting's value.
    box->Focus();
    // The order is walk, idle, run. From "idle", Up goes to "run", wraps to "walk" and reaches
    // "idle" again; Down then goes back to "walk" and wraps to "run".
    const struct {
        int key;
        const char* chosen;
    } steps[] = {{Gwen::Key::Up, "run"}, {Gwen::Key::Up, "walk"}, {Gwen::Key::Up, "idle"}, {Gwen::Key::Down, "walk"},
                 {Gwen::Key::Down, "run"}};
    // No Return is pressed: each key alone must change the box, the machine and the setting.
    for (const auto& step : steps) {
        TulvedKitTest::kitTap(*kit, step.key);
        EXPECT_EQ(box->GetText(), step.chosen);
        EXPECT_EQ(std::string(machine.getCurrentStateName().c_str()), step.chosen);
        EXPECT_EQ(config.getValueText(setting), step.chosen);
    }

    // The player's options keep the last choice.
    TiXmlElement saved("options");
    // The saved XML has the shape of the one loaded above: an element for the section, one in it
    // for the setting, and the choice as its "value".
    config.saveSection(&saved, Symbol("user"));
    const TiXmlElement* section = saved.FirstChildElement("inspectorStates");
    ASSERT_NE(section, nullptr);
    const TiXmlElement* entry = section->FirstChildElement("inspectorMode");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->Attribute("value"), "run");
}

TEST_F(InspectorStateBoxTest, AnUnboundSettingIsANameToEditThatStepsNoMachine) {
    ConfigurationManager& config = ConfigurationManager::instance();
    ConfigurationValue* plain = config.addValue("inspectorPlainMode", "inspectorStates", Symbol(), true, false);
    ASSERT_NE(plain, nullptr);
    config.setValueText(plain, "walk");
    tree->showConfiguration();
    kit->frame();
    Gwen::Controllers::ConfigurationNodeController* row = rowOf(plain);
    ASSERT_NE(row, nullptr);
    // With no property bound there is no machine to ask for states, so the setting is edited as
    // plain text.
    EXPECT_EQ(row->valueType, ValueType::String);
    EXPECT_EQ(dynamic_cast<Gwen::Controls::Property::State*>(row->getEditor()), nullptr);
    Gwen::Controls::TextBox* box = boxOf(row);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dynamic_cast<Gwen::Controls::StatemachineTextBox*>(box), nullptr);
    EXPECT_EQ(box->GetText(), "walk");

    // Up steps nothing; the typed name is what Return writes.
    box->Focus();
    TulvedKitTest::kitTap(*kit, Gwen::Key::Up);
    EXPECT_EQ(config.getValueText(plain), "walk");
    // Selected first, so that the typed name replaces "walk" and is not added to it.
    box->SelectAll();
    TulvedKitTest::kitType(*kit, "idle");
    TulvedKitTest::kitTap(*kit, Gwen::Key::Return);
    EXPECT_EQ(config.getValueText(plain), "idle");
    // The setting now says "idle", but the machine was never bound to it and is still in its
    // default state.
    EXPECT_EQ(std::string(machine.getCurrentStateName().c_str()), "walk");
}

} // namespace TulvedInspectorTreeTests
