// Node and property paths: splitting, building and resolving.
#include "core/NodeTestSupport.h"
#include "core/PropertyPath.h"

namespace KestraneTest {
namespace {

namespace PP = TUL::PropertyPath;

// Absent parts come back as empty text, so "a.b" has no type, name, property or separate owner.
// The owner stops before a bracketed name: "a.b:T(x)/p" gives "a.b:T". A leading dot is dropped
// from the node but stays in the owner, as ".a.b:T" shows.
TEST(PropertyPathSplit, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* node;
        const char* type;
        const char* name;
        const char* property;
        const char* owner;
    } cases[] = {
        {"a.b:T(x)/p", "a.b", "T", "x", "p", "a.b:T"},
        {"a.b:T/p", "a.b", "T", "", "p", "a.b:T"},
        {"a.b/p", "a.b", "", "", "p", "a.b"},
        {"a.b", "a.b", "", "", "", "a.b"},
        {":T/p", "", "T", "", "p", ":T"},
        {"/p", "", "", "", "p", ""},
        {".a.b:T", "a.b", "T", "", "", ".a.b:T"},
        {"a:T(x", "a", "T", "x", "", "a:T"},
        {"a:T)x(y", "a", "T)x", "y", "", "a:T)x"},
    };
    // An unclosed bracket still yields the name "x" in "a:T(x", and a closing bracket ahead of the
    // opening one counts as part of the type, giving "T)x" and "y". The streamed path tells which
    // row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(PP::nodePath(c.path), c.node) << c.path;
        EXPECT_EQ(PP::componentType(c.path), c.type) << c.path;
        EXPECT_EQ(PP::componentName(c.path), c.name) << c.path;
        EXPECT_EQ(PP::propertyName(c.path), c.property) << c.path;
        EXPECT_EQ(PP::ownerPath(c.path), c.owner) << c.path;
    }
    // The two node splitters differ on purpose.
    EXPECT_EQ(PP::nodePath("a.b:T/c:d"), "a.b:T/c");
    // nodePath cut this text at its last colon, while splitNode cuts at the first.
    EXPECT_EQ(PP::splitNode("a.b:T/c:d"), "a.b");
    EXPECT_EQ(PP::nodePath("a.b/p"), "a.b");
    // Without a colon splitNode returns the text whole, property included, where nodePath still
    // cuts at the slash.
    EXPECT_EQ(PP::splitNode("a.b/p"), "a.b/p");
    // Unlike ownerPath, splitOwner keeps the bracketed name.
    EXPECT_EQ(PP::splitOwner("a.b:T(x)/p"), "a.b:T(x)");
    EXPECT_EQ(PP::splitProperty("a.b:T(x)/p"), "p");
    // The name runs from the first opening bracket to the last closing one, so nested brackets
    // survive.
    EXPECT_EQ(PP::splitComponentName("a:T(x(y))/p"), "x(y)");
    EXPECT_EQ(PP::splitComponentName("a:T)x("), "");
    EXPECT_EQ(PP::splitComponentType("a.b:T(x)/p"), "T(x)");
    // A slash before the colon does not hide the type.
    EXPECT_EQ(PP::splitComponentType("a/b:T"), "T");
    EXPECT_EQ(PP::splitComponentType("a.b"), "");
}

TEST(PropertyPathSplit, SymbolFormsAndTextsThatCantBeSymbols) {
    EXPECT_STREQ(PP::nodePathSymbol("a.b:T/p").c_str(), "a.b");
    EXPECT_STREQ(PP::componentTypeSymbol("a.b:T/p").c_str(), "T");
    EXPECT_STREQ(PP::componentNameSymbol("a:T(x)").c_str(), "x");
    EXPECT_STREQ(PP::propertyNameSymbol("a:T/p").c_str(), "p");
    // The node part is too long for a symbol. The symbol form then gives an empty symbol instead
    // of a shortened one, which could name another node.
    const std::string longPath = std::string(1100, 'n') + ":T/p";
    EXPECT_EQ(PP::nodePath(longPath).size(), 1100u); // text forms are whole
    EXPECT_TRUE(PP::nodePathSymbol(longPath).empty());
}

TEST(PropertyPathSplit, CharacterChecks) {
    for (const char* good : {"a.b-c_1", ""})
        EXPECT_TRUE(PP::isValidNodePath(good)) << good;
    // A colon belongs to property paths, so a node path with one fails, as do spaces and bytes
    // outside ASCII.
    for (const char* bad : {"a:b", "a b", "a\xc3\xa4"})
        EXPECT_FALSE(PP::isValidNodePath(bad)) << bad;
    for (const char* good : {"a.b:T(x)/p", ""})
        EXPECT_TRUE(PP::isValidPropertyPath(good)) << good;
    for (const char* bad : {"a b", "a#b"})
        EXPECT_FALSE(PP::isValidPropertyPath(bad)) << bad;
}

using PropertyPathTest = NodeFixture;

TEST_F(PropertyPathTest, ResolvingAgainstAContextNode) {
    Node* level = make("level");
    Node* cave = make("cave", level);
    Node* door = make("door", cave);
    level->initialize(nullptr);
    // A keyword counts only as a whole first segment, so "ownerX" and "parent_2" are plain names.
    // After a replaced keyword the type and property stay, but a plain path is cut to its node:
    // "a.b:T/p" gives "a.b". From door, two parents reach level; a third leaves nothing in front
    // of "a". Without a context, "owner" is a plain name too.
    struct Case {
        const Node* context;
        const char* path;
        const char* resolved;
    } cases[] = {
        {door, "owner", "level.cave.door"},
        {door, "owner.hinge", "level.cave.door.hinge"},
        {door, "parent", "level.cave"},
        {door, "parent.parent/position", "level/position"},
        {door, "root:SliverContainer/numStoredObjects", "level:SliverContainer/numStoredObjects"},
        {door, "ownerX.y", "ownerX.y"},
        {door, ".ownerX.y", "ownerX.y"},
        {door, "parent_2", "parent_2"},
        {door, "root-1:T", "root-1"},
        {door, "parent.parent.parent.a", "a"},
        {level, "parent", ""},
        {level, "root", "level"},
        {door, "a.b:T/p", "a.b"},
        {nullptr, "owner:T/p", "owner"},
        {nullptr, ".x.y/p", "x.y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PP::resolve(c.context, c.path), c.resolved) << c.path;
    EXPECT_EQ(PP::resolve(door, nullptr), "");
}

TEST_F(PropertyPathTest, BuildersNameNodesComponentsAndProperties) {
    Node* a = make("a");
    make("b", a);
    a->initialize(nullptr);
    Node* b = a->findChild(Symbol("b"), false);
    // Both probes sit on one node and share a type, so the bracketed name alone tells their paths
    // apart.
    NodeProbe* unnamed = addTo<NodeProbe>(b);
    NodeProbe* named = addTo<NodeProbe>(b);
    named->setName(Symbol("x"));
    EXPECT_EQ(PP::ofNode(b), "a.b");
    EXPECT_EQ(PP::ofComponent(unnamed), "a.b:NodeProbe");
    EXPECT_EQ(PP::ofComponent(named), "a.b:NodeProbe(x)");
    EXPECT_EQ(PP::ofComponentProperty(named, "active"), "a.b:NodeProbe(x)/active");
    EXPECT_EQ(PP::ofNodeProperty(b, "position"), "a.b/position");
    EXPECT_STREQ(PP::ofComponentSymbol(named).c_str(), "a.b:NodeProbe(x)");
    // The path of a component names that component again.
    EXPECT_EQ(Node::find(PP::nodePathSymbol(PP::ofComponent(named))), b);
}

} // namespace
} // namespace KestraneTest
