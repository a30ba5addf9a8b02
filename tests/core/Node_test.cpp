// Nodes: handles, hierarchy, names and unique paths, tags, layers, flags and
// the component lookups.
#include <algorithm>
#include <functional>
#include "core/NodeTestSupport.h"
#include "core/TemplateManager.h"
#include "utils/Finder.h"

namespace KestraneTest {
namespace {

using NodeTest = NodeFixture;

// Records every event it hears as "<listener name> <event>".
struct NodeEventListener {
    // Both texts are copies, so a trace entry keeps the name the node had when it was listened to,
    // even if the node is renamed later.
    std::string name;
    std::string event;
    void heard(void*) { nodeTrace().push_back(name + " " + event); }
};

// Connects by the listener's address, so the listener must stay in place for as long as the node
// can raise the event. The tests use plain local arrays, which don't move their elements. Call it
// after the node has its name, since that name goes into the trace.
void listen(Node* node, const char* event, NodeEventListener& listener) {
    listener.name = node->name().c_str();
    listener.event = event;
    EventManager::instance().getNodeEvent(node, event)->connect<NodeEventListener, &NodeEventListener::heard>(&listener);
}

TEST_F(NodeTest, UnnamedNodeIsNamedByItsHandleAndItsDefinitionKeepsTheEmptyName) {
    // The four fillers take slots 0 to 3, so the node under test lands in slot 4.
    for (int i = 0; i < 4; ++i)
        make("filler");
    // Restarted after the fillers, so the next node gets serial 1 whatever ran before. The
    // expected name depends on it.
    Node::setSerialCounter(0);
    Node* node = Node::createUnnamed(Symbol());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->handle().index(), 4);
    EXPECT_EQ(node->handle().serial(), 1u);
    // The name is the handle as one decimal number, with the serial in the upper 32 bits and the
    // index in the lower: 1 * 4294967296 + 4 = 4294967300.
    EXPECT_STREQ(node->name().c_str(), "4294967300");

    node->setDef(new Node::Def());
    // An empty name makes the node fall back to its handle's number, while the definition stays
    // empty. The generated number therefore doesn't end up in the definition as if it had been
    // chosen.
    node->setName(Symbol());
    EXPECT_STREQ(node->name().c_str(), "4294967300");
    EXPECT_TRUE(node->def()->name.empty());
    // Initializing registers the path, so the lookup by generated name comes after it.
    node->initialize(nullptr);
    EXPECT_EQ(Node::find(path("4294967300")), node);
}

TEST_F(NodeTest, HandlesGoStaleWhenTheNodeDiesAndTheSlotIsReused) {
    // A fresh pool, slot 0 never handed out: the null handle names nothing,
    // in the node pool and in a component pool alike.
    EXPECT_EQ(Node::get(PoolHandle()), nullptr);
    EXPECT_FALSE(Node::isValid(PoolHandle()));
    EXPECT_EQ(ComponentManager::getComponentIfValid(NodeProbe::s_componentType.id, PoolHandle()), nullptr);
    Node* first = make("first");
    const PoolHandle handle = first->handle();
    EXPECT_EQ(Node::get(handle), first);
    EXPECT_EQ(Node::get(PoolHandle()), nullptr);
    // The serial is that of a live node, but the index names another slot. A matching serial alone
    // must not resolve a handle.
    EXPECT_EQ(Node::get(PoolHandle(60000, 0, handle.serial())), nullptr);
    Node::destroy(first, false);
    EXPECT_EQ(Node::get(handle), nullptr);
    // The freed slot is handed out again at once, so both handles share an index and differ in the
    // serial. That difference is what keeps the old handle from resolving to the new node.
    Node* second = make("second");
    EXPECT_EQ(second->handle().index(), handle.index());
    EXPECT_NE(second->handle().serial(), handle.serial());
    EXPECT_EQ(Node::get(handle), nullptr);
    EXPECT_TRUE(Node::isValid(second->handle()));
}

TEST_F(NodeTest, RootsWithTheSameNameGetUniquePaths) {
    std::vector<Node*> crates;
    for (int i = 0; i < 3; ++i) {
        crates.push_back(make("crate"));
        crates.back()->initialize(nullptr);
    }
    // The first root keeps its plain name. Later ones get "_" and a three-digit counter, and the
    // node's own name changes along with its path.
    const char* expected[] = {"crate", "crate_001", "crate_002"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(crates[i]->name().c_str(), expected[i]);
        EXPECT_STREQ(crates[i]->fullName().c_str(), expected[i]);
        EXPECT_EQ(Node::find(path(expected[i])), crates[i]);
    }
    // Trailing digits are the counter's start, with or without "_".
    Node* seven = make("crate7");
    // "crate7" is still free, so it is registered as it stands, without being rewritten to the
    // "_007" form.
    seven->initialize(nullptr);
    Node* again = make("crate7");
    again->initialize(nullptr);
    // The taken name splits into "crate" and 7, and counting goes on from there: 7 + 1 gives
    // "crate_008", although "crate_003" is free.
    EXPECT_STREQ(again->name().c_str(), "crate_008");
    // Counting starts after 1. "crate_002" is taken by the third crate, so the result is
    // "crate_003".
    EXPECT_EQ(Node::makeUniquePath("crate_001"), "crate_003");
    // A path nobody holds comes back unchanged, with no counter added.
    EXPECT_EQ(Node::makeUniquePath("barrel"), "barrel");
    // A name of digits only is a name of its own, not a counter.
    Node* first = make("7");
    first->initialize(nullptr);
    Node* second = make("7");
    second->initialize(nullptr);
    // Had the digits been taken for a counter, the base would be empty and the result "_008".
    // Instead "7" is the base and the counter starts at 1.
    EXPECT_STREQ(second->name().c_str(), "7_001");
    EXPECT_EQ(Node::find(path("7_001")), second);
}

TEST_F(NodeTest, RenamingMovesTheDescendantsPathsButNotTheirNames) {
    Node* level = make("level");
    Node* cave = make("cave", level);
    Node* door = make("door", cave);
    // Gives the definition the same name as the node, so the check after the rename shows that
    // setName changed both.
    auto* caveDef = new Node::Def();
    caveDef->name = Symbol("cave");
    cave->setDef(caveDef);
    // Initializing the root registers the paths of the whole tree, so cave and door need no call
    // of their own.
    level->initialize(nullptr);
    ASSERT_EQ(Node::find(path("level.cave.door")), door);

    cave->setName("grotto");
    // The definition follows, so the next save writes the new name.
    EXPECT_EQ(cave->def()->name, Symbol("grotto"));
    EXPECT_STREQ(door->name().c_str(), "door");
    // The full name is built from the ancestors' names, so renaming cave changes door's path while
    // door's own name stays "door".
    EXPECT_STREQ(door->fullName().c_str(), "level.grotto.door");
    EXPECT_EQ(Node::find(path("level.grotto.door")), door);
    EXPECT_EQ(Node::find(path("level.grotto")), cave);
    // The old paths of the renamed node and of the node below it must both be gone. An entry left
    // behind would still lead to a live node under a wrong path.
    EXPECT_EQ(Node::find(Symbol::find("level.cave.door")), nullptr);
    EXPECT_EQ(Node::find(Symbol::find("level.cave")), nullptr);
    // The path is relative to the node asked, so it leaves out "level". It follows the rename just
    // as the full paths do.
    EXPECT_EQ(level->findDescendant("grotto.door"), door);
    EXPECT_EQ(level->findDescendant("cave.door"), nullptr);
}

TEST_F(NodeTest, APathGivenUpNamesTheNodeNoLonger) {
    // Each case registers a node's path, then gives it up for a new one in
    // the way given; afterwards only the new path finds it.
    struct Case {
        const char* what;
        const char* oldPath;
        const char* newPath;
        // Builds the scene, makes the change and returns the node whose path changed. The loop
        // then checks that node against both paths.
        std::function<Node*()> run;
    };
    const Case cases[] = {
        {"a root renamed", "crate", "barrel",
         [] {
             Node* crate = make("crate");
             crate->initialize(nullptr);
             crate->setName("barrel");
             return crate;
         }},
        {"a root moved under another node", "crate", "level.crate",
         [] {
             Node* crate = make("crate");
             crate->initialize(nullptr);
             Node* level = make("level");
             level->initialize(nullptr);
             // Gaining a parent turns the registered root path "crate" into "level.crate". Both
             // nodes are initialized beforehand, so this is a move between registered paths and
             // not a first registration.
             level->addChild(crate->handle());
             return crate;
         }},
        {"a node in the record of one destroyed in the same level", "second", "third",
         [] {
             Node* first = make("first");
             first->initialize(nullptr);
             // Read before the destroy, because the node can't be asked afterwards. The check
             // below proves that second really sits in the same slot.
             const u32 index = first->handle().index();
             Node::destroy(first, false);
             Node* second = make("second");
             EXPECT_EQ(second->handle().index(), index);
             second->initialize(nullptr);
             second->setName("third");
             return second;
         }},
        {"a child in a level loaded after another into a pool of the same size", "level.cave.door",
         "level.grotto.door",
         [] {
             Node* before = make("level");
             make("door", make("cave", before));
             before->initialize(nullptr);
             // Drops the first level and its pool with its paths still registered. The second
             // level then makes its nodes in the same order and under the same paths, so anything
             // remembered from the first would look as if it belonged to them.
             Node::destroyAll();
             Node::initPool(64);
             Node* level = make("level");
             Node* cave = make("cave", level);
             Node* door = make("door", cave);
             level->initialize(nullptr);
             // Renames the parent and not the door, so the door's old path has to be given up
             // through its ancestor.
             cave->setName("grotto");
             return door;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty pool of 64 slots, so no node or path of the case before
        // can satisfy or spoil its lookups.
        Node::destroyAll();
        Node::initPool(64);
        Node* node = c.run();
        EXPECT_STREQ(node->fullName().c_str(), c.newPath);
        EXPECT_EQ(Node::find(path(c.newPath)), node);
        EXPECT_EQ(Node::find(path(c.oldPath)), nullptr);
    }
}

TEST_F(NodeTest, APathThatCantBeASymbolNamesNoNode) {
    // Longer than a symbol can be. With "root." in front, the full path can't be held even after
    // the name itself has been cut to fit.
    const std::string longName(1100, 'x');
    Node* root = make("root");
    Node* tooLong = make(longName.c_str(), root);
    Node* below = make("below", tooLong);
    ::testing::internal::CaptureStderr();
    // Stderr is captured around this call to keep what it prints about the long path out of the
    // test output. The text itself isn't checked.
    root->initialize(nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tooLong->fullName().empty());
    // A node below one without a path has none either. Building it from the empty parent path
    // would give "below", which is a valid path for a different node.
    EXPECT_TRUE(below->fullName().empty());
    EXPECT_EQ(Node::registeredPathCount(), 1u); // only "root"
    // A lookup of a path cut at the symbol length finds nothing either.
    EXPECT_EQ(root->findDescendant(longName.c_str()), nullptr);
    // Searching the children compares names and not registered paths, so the node can still be
    // reached from its parent.
    EXPECT_EQ(root->findChild(tooLong->name(), false), tooLong);
    // Relative forms from such a node name no node either, rather than a
    // root named like the rest of the path.
    Node* decoy = make("below");
    // Registers a real root called "below", so a relative form that loses its prefix would have
    // something wrong to find.
    decoy->initialize(nullptr);
    // Putting the empty full name in place of "owner" would leave ".below". A leading dot is
    // accepted in lookups, so that would find the decoy.
    EXPECT_EQ(Node::findRelative(tooLong, path("owner.below")), nullptr);
    EXPECT_EQ(Node::findRelative(below, path("root.below")), nullptr);
    // A plain path doesn't depend on the context node's own path, so it still resolves from here.
    EXPECT_EQ(Node::findRelative(below, path("below")), decoy);
}

TEST_F(NodeTest, FindChildPrefersADirectChildOverADeeperOneOfTheSameName) {
    Node* root = make("root");
    // first is added before direct, so a plain depth-first walk would meet the deeper target
    // before the direct one.
    Node* first = make("first", root);
    Node* deep = make("target", first);
    Node* direct = make("target", root);
    EXPECT_EQ(root->findChild(path("target"), true), direct);
    EXPECT_EQ(first->findChild(path("target"), false), deep);
    EXPECT_EQ(root->findChild(path("missing"), true), nullptr);

    std::vector<Node*> all;
    root->getDescendants(all);
    // Each node comes before its children and a whole branch before the next sibling. The root
    // itself is in neither the list nor the count.
    EXPECT_EQ(all, (std::vector<Node*>{first, deep, direct}));
    EXPECT_EQ(root->countDescendants(), 3u);
    EXPECT_EQ(deep->root(), root);
}

TEST_F(NodeTest, FindRelativeResolvesOwnerParentAndRootForms) {
    Node* level = make("level");
    Node* cave = make("cave", level);
    Node* door = make("door", cave);
    Node* hinge = make("hinge", door);
    level->initialize(nullptr);
    // Each row is resolved from its own context node. From door, whose path is "level.cave.door",
    // every "parent" takes one part off the end: one leaves "level.cave", two leave "level".
    struct Case {
        Node* from;
        const char* path;
        Node* expected;
    } cases[] = {
        {door, "owner", door},
        {door, "owner.hinge", hinge},
        {door, "parent", cave},
        {door, "parent.parent", level},
        // Past the root: the empty text, which names the context node.
        {door, "parent.parent.parent", door},
        {door, "root", level},
        {door, "root.cave", cave},
        {door, "level.cave", cave},
        {door, ".level.cave", cave},
        {door, "owner:NodeProbe/name", door},
        {door, "level.cave.door/position", door},
        {door, "nowhere", nullptr},
        {level, "parent", level},
        {door, "", nullptr},
    };
    // A suffix that names a component or property, after ":" or "/", is ignored and the node
    // before it is returned.
    for (const Case& c : cases)
        EXPECT_EQ(Node::findRelative(c.from, path(c.path)), c.expected) << c.path;
}

TEST_F(NodeTest, AddTagsRecursivelyTellsEveryNodeParentFirst) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    Node* grandchild = make("grandchild", child);
    NodeEventListener listeners[3];
    listen(parent, "tagsChanged", listeners[0]);
    listen(child, "tagsChanged", listeners[1]);
    listen(grandchild, "tagsChanged", listeners[2]);
    // 0x5 sets bits 0 and 2. The trace order matters: a listener on a child can count on its
    // parent having been told already.
    parent->addTags(0x5, true);
    EXPECT_EQ(nodeTrace(),
              (std::vector<std::string>{"parent tagsChanged", "child tagsChanged", "grandchild tagsChanged"}));
    EXPECT_EQ(grandchild->tags(), 0x5u);
    // Emptied so that the next comparison sees just the events of the removal.
    nodeTrace().clear();
    // Removing a bit the node lacks (0x8) leaves it off.
    child->removeTags(0x9, false);
    EXPECT_EQ(nodeTrace(), (std::vector<std::string>{"child tagsChanged"}));
    // 0x5 without the bits of 0x9 leaves 0x4. The grandchild keeps 0x5 because this call isn't
    // recursive.
    EXPECT_EQ(child->tags(), 0x4u);
    EXPECT_EQ(grandchild->tags(), 0x5u);
    // An empty mask asks for nothing, so "all" holds and "any" doesn't. Callers that pass a mask
    // of 0 get opposite answers from the two.
    EXPECT_TRUE(child->hasAllTags(0));
    EXPECT_FALSE(child->hasAnyTag(0));
    EXPECT_TRUE(grandchild->hasAllTags(0x5));
    // The child has 0x4 left, which is one of the two bits in 0x5: enough for "any" but not for
    // "all".
    EXPECT_FALSE(child->hasAllTags(0x5));
    EXPECT_TRUE(child->hasAnyTag(0x5));
}

TEST_F(NodeTest, LayerChangesReachChildrenWithoutALayerOfTheirOwn) {
    Node* parent = make("parent");
    Node* follower = make("follower", parent);
    follower->setDef(new Node::Def()); // its definition names no layer
    Node* own = make("own", parent);
    own->setDef(new Node::Def());
    // The definition's layer is what marks this node as having a layer of its own. The call after
    // it sets the layer on the node to match.
    own->def()->layer = 7;
    own->setLayer(7);
    Node* free = make("free", parent); // no definition, no layer yet
    NodeEventListener heard[2];
    // Just parent and follower are listened to, so the trace says nothing about events on own and
    // free.
    listen(parent, "depthChanged", heard[0]);
    listen(follower, "depthChanged", heard[1]);

    // The parent has no layer yet, so setting none changes nothing and must raise no event.
    parent->setLayer(Layer::none);
    EXPECT_TRUE(nodeTrace().empty());
    EXPECT_EQ(follower->layer(), Layer::none);

    parent->setLayer(3);
    EXPECT_EQ(nodeTrace(), (std::vector<std::string>{"parent depthChanged", "follower depthChanged"}));
    EXPECT_EQ(follower->layer(), 3);
    EXPECT_EQ(own->layer(), 7);
    // free had no layer, so it takes the parent's 3. From then on that 3 stands in the way of the
    // next change, as the check after layer 5 shows.
    EXPECT_EQ(free->layer(), 3);
    parent->setLayer(5);
    EXPECT_EQ(follower->layer(), 5);
    EXPECT_EQ(own->layer(), 7);
    // Without a definition an effective layer counts as the node's own.
    EXPECT_EQ(free->layer(), 3);
    EXPECT_EQ(parent->ownLayer(), 5);
}

TEST_F(NodeTest, ScreenSpaceLayers) {
    Node* node = make("node");
    for (Layer::Value layer = 0; layer < Layer::count; ++layer) {
        node->setLayer(layer);
        // Two inclusive ranges, 39 to 42 and 49 to 53, so nine layers in all. 43 to 48 lie between
        // them and are not in screen space. Going through every layer checks the edges of both
        // ranges too.
        const bool screen = (layer >= 39 && layer <= 42) || (layer >= 49 && layer <= 53);
        EXPECT_EQ(node->isInScreenSpace(), screen) << layer;
    }
}

TEST_F(NodeTest, SoupRootIsTheLastStaticAncestorInTheLayer) {
    Node* top = make("top");
    Node* middle = make("middle", top);
    Node* leaf = make("leaf", middle);
    top->setLayer(4);
    // The layer set on top has reached middle and leaf as well. With the whole chain static and in
    // layer 4, no node below the root is singled out and the result is null.
    EXPECT_EQ(leaf->findSoupRoot(4), nullptr); // static up to the root
    // Takes top out of layer 4. The climb from leaf now ends at middle, the highest ancestor still
    // in that layer.
    top->setLayer(9);
    middle->setLayer(4);
    leaf->setLayer(4);
    EXPECT_EQ(leaf->findSoupRoot(4), middle);
    middle->setDynamic(true);
    // A dynamic node can itself be the soup root, so middle is still the answer.
    EXPECT_EQ(leaf->findSoupRoot(4), middle);
    leaf->setBlendable(true);
    // A blendable node is its own soup root, whatever its ancestors are.
    EXPECT_EQ(leaf->findSoupRoot(4), leaf);
}

TEST_F(NodeTest, BlendableSpreadsDownToChildrenNotBlendableYet) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    Node* grandchild = make("grandchild", child);
    Node* other = make("other", parent);
    other->setBlendable(true);
    // Made after other became blendable, so that call couldn't reach it. The order matters here:
    // made earlier, it would have been switched on together with other.
    Node* otherChild = make("otherChild", other);
    parent->setBlendable(true);
    EXPECT_TRUE(child->blendable());
    EXPECT_TRUE(grandchild->blendable());
    EXPECT_FALSE(otherChild->blendable()); // below a child that already was
    parent->setBlendable(false);
    EXPECT_FALSE(parent->blendable());
    // Switching off doesn't spread. Children that were switched on through the parent stay
    // blendable until they are changed themselves.
    EXPECT_TRUE(child->blendable());
}

TEST_F(NodeTest, StoredInSavegameDependsOnTheRoot) {
    Node* root = Node::create("root", Sym::level);
    Node* child = make("child", root);
    // The persistent flag is set on the root and the question is put to the child. Persistence
    // alone isn't enough: the level must also have been restored or the root be transcending.
    root->setPersistent(true);
    EXPECT_FALSE(child->isStoredInSavegame());
    SavegameManager::instance().levelRestored = true;
    EXPECT_TRUE(child->isStoredInSavegame());
    // Put back so that the next check rests on the transcending flag alone. The manager is a
    // singleton, so the value would otherwise outlive this check.
    SavegameManager::instance().levelRestored = false;
    root->setTranscending(true);
    EXPECT_TRUE(child->isStoredInSavegame());
    Node* global = Node::create("global", Sym::global);
    global->setPersistent(true);
    global->setTranscending(true);
    // The same two flags that made the level's child stored have no such effect on a root created
    // as global.
    EXPECT_FALSE(global->isStoredInSavegame());
}

TEST_F(NodeTest, SelectActiveChildWithAMissingNameDeactivatesAll) {
    Node* parent = make("parent");
    Node* a = make("a", parent);
    Node* b = make("b", parent);
    // Selecting one child also switches its siblings off, so at most one of them is active
    // afterwards.
    parent->selectActiveChild(path("b"));
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(b->active());
    parent->selectActiveChild(path("none"));
    EXPECT_FALSE(a->active());
    EXPECT_FALSE(b->active());
}

TEST_F(NodeTest, PathSearches) {
    Node* level = make("level");
    Node* cave = make("cave", level);
    Node* door = make("door", cave);
    Node* other = make("other");
    level->initialize(nullptr);
    other->initialize(nullptr);
    std::vector<Node*> found;
    // Matches anywhere in the full path. door is found through its parent's part of
    // "level.cave.door", though its own name doesn't contain the text.
    Node::findNodesByPathSubstring("cave", found);
    // Both lists are sorted by address, so the test doesn't depend on the order in which the
    // search meets the nodes.
    std::sort(found.begin(), found.end());
    std::vector<Node*> expected{cave, door};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    found.clear();
    Node::resolvePaths({path("other"), path("level.nope"), path("level.cave.door")}, found);
    // The path that names no node is skipped and leaves no null entry. The result can be shorter
    // than the request, so positions in the two lists don't correspond, but the order is kept.
    EXPECT_EQ(found, (std::vector<Node*>{other, door}));
}

TEST_F(NodeTest, FindComponentByTypeNameAndFallback) {
    Node* node = make("node");
    Node* child = make("child", node);
    const u16 probe = static_cast<u16>(NodeProbe::s_componentType.id);
    const u16 probeChild = static_cast<u16>(NodeProbeChild::s_componentType.id);
    NodeProbe* first = addTo<NodeProbe>(node);
    NodeProbe* named = addTo<NodeProbe>(node);
    named->setName(path("x"));
    // Its type derives from the probe's. It is the last component on the node, so the searches
    // below show whether derived types are let in.
    NodeProbe* last = addTo<NodeProbeChild>(node);
    NodeProbe* deep = addTo<NodeProbe>(child);
    deep->setName(path("deep"));

    EXPECT_EQ(node->getComponent(probe), first);
    EXPECT_EQ(node->getComponent(probeChild), last);
    // The flags are, in order: accept derived types, fall back when the name isn't found, and
    // search the children too. An empty name matches the first component of the type.
    EXPECT_EQ(node->findComponent(probe, false, Symbol(), false, false), first);
    EXPECT_EQ(node->findComponent(probe, false, path("x"), false, false), named);
    EXPECT_EQ(node->findComponent(probe, false, path("y"), false, false), nullptr);
    // The fallback takes the last component of the type, not the first.
    EXPECT_EQ(node->findComponent(probe, false, path("y"), true, false), named);
    // With derived types accepted, the last match is the NodeProbeChild at the end of the list and
    // no longer named.
    EXPECT_EQ(node->findComponent(probe, true, path("y"), true, false), last);
    EXPECT_EQ(node->findComponent(probe, false, path("deep"), false, true), deep);

    std::vector<Component*> out;
    node->getComponents(out, probe, true, true, false);
    // With the last flag off, the search through the tree leaves out the node it starts from, so
    // just the child's component remains.
    EXPECT_EQ(out, (std::vector<Component*>{deep}));
    out.clear();
    node->getComponents(out, probe, true, true, true);
    EXPECT_EQ(out, (std::vector<Component*>{first, named, last, deep}));
    out.clear();
    node->getComponents(out, probe, false, false, false);
    // The last flag is off here too, yet the node's own components are returned: it leaves them
    // out in the search through the tree but not in this one. The derived component is missing
    // because the match is exact.
    EXPECT_EQ(out, (std::vector<Component*>{first, named}));

    // Takes the name of the component's type, not the name given with setName.
    node->removeComponentByName(NodeProbeChild::s_componentType.name);
    EXPECT_EQ(node->components().size(), 2u);
    // With false the component is detached but not destroyed. It has no node for a moment and can
    // then be attached to another one, where it goes to the end of the list.
    node->removeComponent(named, false);
    EXPECT_EQ(named->getNode(), nullptr);
    EXPECT_EQ(node->components(), (std::vector<Component*>{first}));
    child->attachComponent(named);
    EXPECT_EQ(child->components(), (std::vector<Component*>{deep, named}));

    std::vector<Node*> holders;
    Node::findNodesWithComponent(holders, "NodeProbeChild");
    EXPECT_TRUE(holders.empty());
    Node::findNodesWithComponent(holders, "NodeProbe");
    // The child holds two probes by now but is listed once, so the two holders are node and child.
    EXPECT_EQ(holders.size(), 2u);
}

TEST_F(NodeTest, ComponentPropertiesByClassName) {
    Node* node = make("node");
    node->initialize(nullptr);
    NodeBox* first = addTo<NodeBox>(node);
    NodeBox* named = addTo<NodeBox>(node);
    named->setName(path("big"));
    const V2f size(3.0f, 4.0f);
    // "size" belongs to the base class Spatial2d.
    EXPECT_TRUE(node->setComponentProperty("NodeBox", "size", &size));
    EXPECT_EQ(first->size(), size);
    V2f read(0.0f, 0.0f);
    // The class name may be a base class: asking for "Spatial2d" finds the NodeBox derived from
    // it.
    EXPECT_TRUE(node->getComponentProperty("Spatial2d", "size", &read));
    EXPECT_EQ(read, size);
    const V2f bigSize(9.0f, 9.0f);
    EXPECT_TRUE(node->setNamedComponentProperty("NodeBox", "big", "size", &bigSize));
    EXPECT_EQ(named->size(), bigSize);
    // Finds the node by its registered path, which is why the node was initialized at the start.
    EXPECT_TRUE(Node::getComponentPropertyByPath("node", "NodeBox", "size", &read));
    EXPECT_EQ(read, size);
    // Starts as false, the opposite of the expected value, so a call that returns true without
    // writing would be noticed.
    bool active = false;
    EXPECT_TRUE(node->getNamedComponentProperty("NodeBox", "big", "active", &active));
    EXPECT_TRUE(active);

    // Missing class, property, component, name or node: false, nothing written.
    read = V2f(-1.0f, -1.0f);
    EXPECT_FALSE(node->getComponentProperty("NoSuchClass", "size", &read));
    EXPECT_FALSE(node->getComponentProperty("NodeBox", "noSuchProperty", &read));
    EXPECT_FALSE(node->getComponentProperty("NodeSprite", "size", &read));
    EXPECT_FALSE(node->getNamedComponentProperty("NodeBox", "nobody-has-this-name", "size", &read));
    EXPECT_FALSE(Node::getComponentPropertyByPath("nowhere", "NodeBox", "size", &read));
    // "size" exists but is a property and not a callback, so the call is refused.
    EXPECT_FALSE(node->callComponentCallback("NodeBox", "size"));
    // One check covers all the failed reads above, since none of them may touch the output.
    EXPECT_EQ(read, V2f(-1.0f, -1.0f));
}

TEST_F(NodeTest, TheEditorsSearchIndexFollowsPathsWhileTheSceneRuns) {
    // Set before the nodes are made, because the index is kept up to date while the scene runs.
    SceneState::setLoadState(SceneState::Running);
    Finder::clear();
    // Rebuilt while crate doesn't exist yet, so its entry can come just from the steps that
    // follow.
    Finder::rebuild();
    Node* crate = Node::create("crate", Sym::level);
    crate->setDef(new Node::Def());
    Node* lid = make("lid", crate);
    lid->setDef(new Node::Def());
    crate->initialize(nullptr);
    EXPECT_TRUE(Finder::contains("crate", Finder::Kind::Node));
    crate->setName("box");
    EXPECT_TRUE(Finder::contains("box", Finder::Kind::Node));
    // A rename has to take out the old path as well as add the new one, or the search would offer
    // a path that leads nowhere.
    EXPECT_FALSE(Finder::contains("crate", Finder::Kind::Node));
    Node::destroy(crate, false);
    EXPECT_FALSE(Finder::contains("box", Finder::Kind::Node));
    // The index is static and shared, so it is emptied to keep entries out of later tests.
    Finder::clear();
}

TEST_F(NodeTest, TemplateOfANodeIsForgottenWhenTheNodeDies) {
    Node* node = make("node");
    EXPECT_EQ(node->templateInstanceInfo(), nullptr);
    EXPECT_TRUE(node->templateName().empty());
    // A local that the record points to, so it has to live as long as the record is in use.
    TemplateBase crate;
    crate.name = Symbol("crate");
    auto* record = new TemplateInstanceRecord();
    record->templ = &crate;
    TemplateManager::instance().addInstance(node, record);
    EXPECT_EQ(node->templateInstanceInfo(), &crate);
    EXPECT_STREQ(node->templateName().c_str(), "crate");
    Node::destroy(node, false);
    // The dead node's address must find no record. Otherwise a node made later at the same address
    // would appear to come from this template.
    EXPECT_EQ(TemplateManager::instance().getInstanceInfo(node), nullptr);
}

TEST_F(NodeTest, CloneComponentCopiesTheSourcesState) {
    Node* node = make("node");
    NodeProbe* source = addTo<NodeProbe>(node);
    source->setName(path("original"));
    source->setNoSave(true);
    // A new component starts out active, so the copy can be inactive just by taking this state
    // from its source.
    source->setActive(false);
    Component* copy = node->cloneComponent(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), source->getType());
    EXPECT_STREQ(copy->name().c_str(), "original");
    EXPECT_FALSE(copy->isActive());
    EXPECT_TRUE(copy->noSave());
    // The clone is attached to the node as part of the call, at the end of the list, so the caller
    // must not attach it again.
    EXPECT_EQ(node->components().back(), copy);
}

} // namespace
} // namespace KestraneTest
