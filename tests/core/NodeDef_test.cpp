// Node definitions: the "Node" and "Node::Def" properties, copying a
// definition into a live node and back, and reading definition attributes.
#include <cmath>
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "core/NodeTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {
namespace {

// The empty subclass gives these tests a suite name of their own; set-up and tear-down are
// whatever NodeFixture does.
class NodeDefTest : public NodeFixture {};

// The names are copied into strings, so the result compares by value and does not depend on the
// property objects afterwards. The order is the one the registry hands out, and callers compare it
// position by position.
std::vector<std::string> propertyNames(const char* owner) {
    std::vector<PropertyBase*> list;
    PropertyManager::instance().getClassProperties(list, FixedSymbol(owner));
    std::vector<std::string> names;
    for (const PropertyBase* p : list)
        names.push_back(p->name.c_str());
    return names;
}

// An unknown property gives an empty string instead of a null dereference, so a misspelt name
// shows up as a failed comparison wherever text is expected. The object travels as a void pointer:
// it has to be of the class that owner names, and the compiler cannot check that.
std::string text(const char* owner, const char* property, const void* object) {
    const PropertyBase* p = PropertyManager::instance().findProperty(owner, property);
    std::string out;
    if (p)
        p->toText(object, out);
    return out;
}

TEST_F(NodeDefTest, PropertiesAreRegisteredInOrderWithTheirKinds) {
    // The engine registers the node's properties first and all at once;
    // tests of property references add their own behind them in this
    // program's shared table, so only the engine's leading part is compared.
    std::vector<std::string> nodeNames = propertyNames("Node");
    // 19 is the number of names in the list below, so the two have to change together. A shorter
    // list is left as it is, and a property that was not registered then fails the comparison.
    if (nodeNames.size() > 19) nodeNames.resize(19);
    EXPECT_EQ(nodeNames,
              (std::vector<std::string>{"active", "name", "position", "rotation", "scale", "shear",
                                        "useParentTransform", "dynamic", "blendable", "persistent", "deleted",
                                        "transcending", "layer", "pivot", "size", "worldPosition",
                                        "pivotWorldPosition", "selectActiveChild", "destroy"}));
    // The definition's list is compared whole, with no cut. It ends in pivot, layer, while the
    // node has layer before pivot, so one expected list cannot serve for both.
    EXPECT_EQ(propertyNames("Node::Def"),
              (std::vector<std::string>{"active", "name", "position", "rotation", "scale", "shear",
                                        "useParentTransform", "dynamic", "blendable", "persistent", "deleted",
                                        "transcending", "pivot", "layer"}));

    // The four flags at the end of each row follow this order: saved, visible, readOnly,
    // writeOnly. The hint is compared as exact text, so a trailing space in a row counts.
    struct Row {
        const char* owner;
        const char* name;
        u32 code;
        const char* hint;
        bool saved, visible, readOnly, writeOnly;
    };
    // Equal names need not mean equal kinds: rotation is a Rotation on the node but a stepped F32
    // in the definition. The two read-only rows are not saved, whereas selectActiveChild is
    // write-only and saved all the same.
    const Row rows[] = {
        {"Node", "name", ValueType::ObjectName, "", true, true, false, false},
        {"Node", "rotation", ValueType::Rotation, "", true, true, false, false},
        {"Node", "layer", ValueType::Layer, "", true, true, false, false},
        {"Node", "persistent", ValueType::Bool, "visible=false", true, false, false, false},
        {"Node", "size", ValueType::Vec2f, "visible=false readonly=true ", false, false, true, false},
        {"Node", "pivotWorldPosition", ValueType::Vec2f, "visible=false readonly=true ", false, false, true, false},
        {"Node", "selectActiveChild", ValueType::SymbolName, "visible=false", true, false, false, true},
        {"Node", "destroy", ValueType::Callback, "visible=false", false, false, false, false},
        {"Node::Def", "rotation", ValueType::F32, "step=0.1 ", true, true, false, false},
        {"Node::Def", "layer", ValueType::Layer, "", true, true, false, false},
        {"Node::Def", "name", ValueType::ObjectName, "", true, true, false, false},
    };
    for (const Row& row : rows) {
        // The checks below are shared by all rows, so the trace is what tells which property a
        // failure belongs to, for example "Node.size".
        SCOPED_TRACE(std::string(row.owner) + "." + row.name);
        const PropertyBase* p = PropertyManager::instance().findProperty(row.owner, row.name);
        // This has to be an assertion, because the pointer is dereferenced right after it.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->typeCode, row.code);
        EXPECT_EQ(p->hint, row.hint);
        EXPECT_EQ(p->serialisable, row.saved);
        EXPECT_EQ(p->visible, row.visible);
        EXPECT_EQ(p->readOnly, row.readOnly);
        EXPECT_EQ(p->writeOnly, row.writeOnly);
    }

    // The handles must be the very objects the registry finds, so pointers are compared and not
    // names or values.
    const Node::DefPropertyHandles& handles = Node::defPropertyHandles();
    PropertyManager& pm = PropertyManager::instance();
    EXPECT_EQ(handles.position, pm.findProperty("Node::Def", "position"));
    EXPECT_EQ(handles.pivot, pm.findProperty("Node::Def", "pivot"));
    EXPECT_EQ(handles.rotation, pm.findProperty("Node::Def", "rotation"));
    EXPECT_EQ(handles.scale, pm.findProperty("Node::Def", "scale"));
    EXPECT_EQ(handles.shear, pm.findProperty("Node::Def", "shear"));
    EXPECT_EQ(handles.layer, pm.findProperty("Node::Def", "layer"));
    // Two null pointers would also pass the equality above; this rules that out for layer.
    EXPECT_NE(handles.layer, nullptr);
    // Queued once, from the library's static initialisation.
    EXPECT_FALSE(Node::registerPropertiesOnce());
}

TEST_F(NodeDefTest, DefaultsAreTheDefinitionDefaults) {
    Node::Def def;
    std::vector<PropertyBase*> list;
    PropertyManager::instance().getClassProperties(list, FixedSymbol("Node::Def"));
    // Each registered property judges a freshly constructed definition, so a member initialiser
    // that disagrees with the registered default fails here, and the streamed name tells which
    // one. Going through the registry brings later properties into the check without a change to
    // this test.
    for (const PropertyBase* p : list)
        EXPECT_TRUE(p->isDefault(&def)) << p->name.c_str();
    EXPECT_EQ(def.layer, Layer::none);
}

TEST_F(NodeDefTest, ReadDefAttributesParsesTextFormsAndSkipsOthers) {
    TiXmlDocument doc;
    // The attributes ref, templateName and bogus match no name in the Node::Def property list, so
    // the reader has to pass over them and still take the ones that follow. The capitals in
    // deleted='TRUE' are deliberate input for the check on exact boolean text.
    doc.Parse("<node name='crate' ref='Box' templateName='x' bogus='1' active='false' position='1.5 -2'"
              " rotation='1.571' scale='2 3' shear='0.25 0' useParentTransform='false' dynamic='true'"
              " blendable='true' persistent='true' deleted='TRUE' transcending='true' pivot='3 4' layer='main'/>");
    ASSERT_FALSE(doc.Error());
    Node::Def def;
    Node::readDefAttributes(def, doc.RootElement());
    EXPECT_STREQ(def.name.c_str(), "crate");
    EXPECT_FALSE(def.active);
    EXPECT_EQ(def.position, V2f(1.5f, -2.0f));
    EXPECT_FLOAT_EQ(def.rotation, 1.571f);
    EXPECT_EQ(def.scale, V2f(2.0f, 3.0f));
    EXPECT_EQ(def.shear, V2f(0.25f, 0.0f));
    EXPECT_FALSE(def.useParentTransform);
    EXPECT_TRUE(def.dynamic);
    EXPECT_TRUE(def.blendable);
    EXPECT_TRUE(def.persistent);
    // Only the exact text "true" is true.
    EXPECT_FALSE(def.deleted);
    EXPECT_TRUE(def.transcending);
    EXPECT_EQ(def.pivot, V2f(3.0f, 4.0f));
    // A layer is written by name in the text and kept as a number in the definition: "main" reads
    // as 21.
    EXPECT_EQ(def.layer, 21);
    EXPECT_TRUE(def.scope.empty());

    Node::readDefAttributes(def, nullptr); // nothing happens
    EXPECT_STREQ(def.name.c_str(), "crate");
}

// Attribute names found once are not looked up again at every node, but
// what they found follows the registry: a property registered since, or the
// registry cleared and filled again (the old properties freed), is what the
// next read finds. Clearing the registry takes every other test's
// properties, so it runs in a forked child.
TEST_F(NodeDefTest, ReadDefAttributesFollowTheRegistryAsItChanges) {
    // The child process reports through its exit code, so each step folds into one flag that stays
    // false once it fails. At first extraPivot is unknown and pivot stays 0,0. Registered onto the
    // pivot member, the same attribute gives 5,6. After the clear even position='9 9' has no
    // effect. Once the node's own properties are registered again, position reads 3,4 while
    // extraPivot is unknown once more.
    EXPECT_EXIT(
        {
            const auto read = [](const char* text) {
                TiXmlDocument doc;
                doc.Parse(text);
                // Each read starts from a new definition, so a value left by an earlier read
                // cannot satisfy a later expectation.
                Node::Def def;
                Node::readDefAttributes(def, doc.RootElement());
                return def;
            };
            bool ok = true;
            Node::Def def = read("<node extraPivot='1 1' position='1 2'/>");
            ok = ok && def.position == V2f(1.0f, 2.0f) && def.pivot == V2f(0.0f, 0.0f);

            PropertyManager& pm = PropertyManager::instance();
            pm.registerProperty(new Property<Node::Def, V2f>(ValueType::Vec2f, "Node::Def", "extraPivot", "", true,
                                                             &Node::Def::pivot, V2f(0.0f, 0.0f)));
            def = read("<node extraPivot='5 6' position='1 2'/>");
            ok = ok && def.pivot == V2f(5.0f, 6.0f);

            pm.clear();
            def = read("<node position='9 9'/>");
            ok = ok && def.position == V2f(0.0f, 0.0f);
            Node::registerProperties();
            def = read("<node extraPivot='7 8' position='3 4'/>");
            ok = ok && def.position == V2f(3.0f, 4.0f) && def.pivot == V2f(0.0f, 0.0f);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(NodeDefTest, ApplyDefAndStoreInDefRoundTrip) {
    // Four generations are needed to see how far blendable spreads from the node in the middle:
    // down to the child and the grandchild, but not up to the parent.
    Node* parent = make("parent");
    Node* node = make("old", parent);
    Node* child = make("child", node);
    Node* grandchild = make("grandchild", child);
    // All fourteen registered definition properties get a value here, so the comparison at the end
    // has something to find for each of them.
    Node::Def def;
    def.name = Symbol("rock");
    def.active = false;
    def.position = V2f(1.0f, 2.0f);
    def.pivot = V2f(0.5f, 0.5f);
    def.scale = V2f(2.0f, 2.0f);
    def.rotation = 0.5f;
    def.shear = V2f(0.1f, 0.0f);
    def.useParentTransform = false;
    def.dynamic = true;
    def.blendable = true;
    def.persistent = true;
    def.transcending = true;
    def.deleted = true;
    def.layer = 21;
    node->applyDef(def);

    EXPECT_STREQ(node->name().c_str(), "rock");
    EXPECT_FALSE(node->active());
    EXPECT_EQ(node->position(), def.position);
    EXPECT_EQ(node->pivot(), def.pivot);
    EXPECT_EQ(node->scale(), def.scale);
    EXPECT_EQ(node->rotation(), def.rotation);
    EXPECT_EQ(node->shear(), def.shear);
    EXPECT_FALSE(node->useParentTransform());
    EXPECT_TRUE(node->dynamic());
    EXPECT_TRUE(node->blendable());
    // What blends takes its whole subtree along.
    EXPECT_TRUE(child->blendable());
    EXPECT_TRUE(grandchild->blendable());
    EXPECT_FALSE(parent->blendable());
    EXPECT_TRUE(node->persistent());
    EXPECT_TRUE(node->transcending());
    EXPECT_TRUE(node->deleted());
    EXPECT_EQ(node->ownLayer(), 21);
    EXPECT_EQ(node->layer(), 21);

    Node::Def back;
    node->storeInDef(back);
    std::vector<PropertyBase*> list;
    PropertyManager::instance().getClassProperties(list, FixedSymbol("Node::Def"));
    // Comparing through the registry covers a property added to Node::Def later, although that
    // property also needs a value above to be tested with more than its default.
    for (const PropertyBase* p : list)
        EXPECT_TRUE(p->equals(&def, &back)) << p->name.c_str();
}

TEST_F(NodeDefTest, EmptyNameNamesByHandleAndOwnLayerIsStored) {
    Node* parent = make("parent");
    parent->setLayer(21);
    Node* child = make("child", parent);
    // The node's own definition, whose name setName keeps in step.
    child->setDef(new Node::Def());
    child->applyDef(*child->def());
    // An empty name in the definition makes the node take its handle's value, in decimal, as its
    // name.
    EXPECT_EQ(std::string(child->name().c_str()), std::to_string(child->handle().value()));
    // The generated name must not reach the definition. A handle value belongs to one life of a
    // node, so it would mean nothing if it were stored and loaded.
    EXPECT_TRUE(child->def()->name.empty());

    // Drawn in its parent's layer, stored with none of its own.
    child->updateLayer(parent->layer());
    // The live property shows the layer the node is drawn in, here 21 or "main" from the parent.
    // The definition takes the node's own setting instead; storing the drawn layer would tie the
    // child to it even after the parent moved to another.
    EXPECT_EQ(text("Node", "layer", child), "main");
    Node::Def stored;
    child->storeInDef(stored);
    EXPECT_EQ(stored.layer, Layer::none);
    EXPECT_EQ(text("Node::Def", "layer", &stored), "none");
}

TEST_F(NodeDefTest, RotationTextIsRadiansInTheDefinitionAndDegreesOnTheNode) {
    Node* node = make("n");
    Node::Def def;
    def.rotation = static_cast<f32>(M_PI / 2.0);
    node->applyDef(def);
    // The radians keep the digits that read back as the same float.
    EXPECT_EQ(text("Node::Def", "rotation", &def), "1.5707964");
    // The same angle reads as 1.5707964 in the definition and as 90.0 here, so text copied from
    // one to the other would change its meaning.
    EXPECT_EQ(text("Node", "rotation", node), "90.0");

    // Writing the live property goes through the setter (degrees in text).
    PropertyManager::instance().findProperty("Node", "rotation")->fromText(node, "180");
    // The degrees pass through a float conversion on the way in, hence a tolerance in place of
    // equality.
    EXPECT_NEAR(node->rotation(), M_PI, 1e-5);
    PropertyManager::instance().findProperty("Node", "position")->fromText(node, "4 5");
    // The node has no parent, so its world position equals the position just written. Seeing it at
    // once shows that the write went through the setter and not straight into the field.
    EXPECT_EQ(node->worldPosition(), V2f(4.0f, 5.0f));
    V2f world;
    ASSERT_TRUE(PropertyManager::instance().findProperty("Node", "worldPosition")->getValue(node, world));
    EXPECT_EQ(world, V2f(4.0f, 5.0f));
}

TEST_F(NodeDefTest, SelectActiveChildAndDestroyWorkThroughProperties) {
    Node* parent = make("parent");
    Node* a = make("a", parent);
    Node* b = make("b", parent);
    PropertyManager& pm = PropertyManager::instance();
    // The child is chosen by name: writing "b" switches b on and its sibling a off.
    pm.findProperty("Node", "selectActiveChild")->fromText(parent, "b");
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(b->active());
    // The string starts as "x" so that a toText that leaves it untouched would be noticed. The
    // write-only property succeeds and gives empty text.
    std::string out = "x";
    EXPECT_TRUE(pm.findProperty("Node", "selectActiveChild")->toText(parent, out));
    EXPECT_EQ(out, "");

    // The callback only marks the node, which is why b can still be asked about on the next line.
    pm.findProperty("Node", "destroy")->invoke(b);
    EXPECT_TRUE(Node::isMarkedForDeletion(b));
}

} // namespace
} // namespace KestraneTest
