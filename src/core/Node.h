#pragma once
// The scene node: the element of a level's tree. A node has a name and a
// unique dotted full name, a parent and ordered children, components in
// attachment order, a 64-bit tag mask, a render layer, flags, a 2D
// transform with cached world matrix and bounds, and a lifecycle.
//
// Nodes are plain records in one fixed pool. Whoever may outlive a node
// holds its PoolHandle and looks it up with Node::get at each use; a
// pointer is fine while the caller knows the node lives. Records never
// move while the pool exists.
//
// The operations are split over Node.cpp (hierarchy, names, tags, layers,
// components, searches), NodeTransform.cpp (transforms, bounds,
// visibility, physics edit mode) and NodeLifecycle.cpp (pool, stages,
// activation, destruction, root lists, render depths).
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "core/Layer.h"
#include "core/MathTypes.h"
#include "core/Rect2f.h"
#include "core/Symbol.h"
#include "memory/ObjectPool.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Component;
class Camera2D;
class PropertyBase;
class TemplateBase;
class CompactXml;
struct CompactXmlAttribute;
}
class TiXmlElement;
class TiXmlNode;
namespace TUL {

// Records start on a cache line, so that the fields a world matrix reads,
// kept together at the front (see the private part), take one line.
class alignas(64) Node {
public:
    // The editable, savable definition of a node. Two forms: the flat
    // definition a live node owns (only the scalar fields; its children and
    // components carry their own), and a definition tree made by createDef
    // (child and component definitions filled; freed with deleteRecursive).
    struct Def {
        Def() = default;
        // Copies the scalar fields and the verbatim element, never the lists:
        // a copy of a tree definition is a flat definition.
        Def(const Def& other);
        Def& operator=(const Def& other);
        // Frees the lists' storage (not what they point to) and makes the
        // template manager forget the definition's instance record.
        ~Def();

        Symbol name;
        V2f position{0.0f, 0.0f};
        V2f pivot{0.0f, 0.0f};
        V2f scale{1.0f, 1.0f};
        V2f shear{0.0f, 0.0f};
        f32 rotation = 0.0f;
        bool useParentTransform = true;
        bool active = true;
        bool persistent = false;
        bool transcending = false;
        bool deleted = false;
        bool dynamic = false;
        bool blendable = false;
        Layer::Value layer = Layer::none;
        std::vector<Def*> children;
        std::vector<Component::Def*> components;
        Symbol scope;

        // A node that was read from an element it could not be built from
        // (a "ref" naming no loaded template) keeps an owned copy of that
        // element, so saving writes it back unchanged and the level loses
        // nothing while the template is missing. Null otherwise.
        TiXmlElement* verbatim = nullptr;

        // Frees the tree: child definitions front to back (recursively), then
        // the component definitions (null entries skipped), then itself.
        void deleteRecursive();
        // Writes the tree as a "node" element under the parent; returns
        // whether an element was written.
        bool save(TiXmlNode* parent, bool ignoreTemplate, bool nested) const;
    };

    using Pool = ObjectPool<Node>;

    Node();
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- Handles and lookup -------------------------------------------------
    PoolHandle handle() const { return m_handle; }
    // The live node of the handle: null for serial 0, a slot out of range or
    // a slot that now holds another serial.
    static Node* get(PoolHandle handle);
    static bool isValid(PoolHandle handle) { return get(handle) != nullptr; }
    static Node* fromHandle(PoolHandle handle);
    // The node registered under the full name, or null.
    static Node* find(Symbol path);
    static Node* findNode(Symbol path) { return find(path); }
    static Node* lookup(Symbol path) { return find(path); }
    // Resolves owner/parent/root forms against `from`: an empty result names
    // `from` itself, any other the node under the result's node part.
    static Node* findRelative(Node* from, Symbol path);
    static Pool& nodePool();
    static std::vector<Node*>& rootNodes();
    static std::vector<Node*>& spawnedRootNodes();
    // Number of registered paths.
    static u32 registeredPathCount();

    // ---- Hierarchy ----------------------------------------------------------
    Node* parent() const { return m_parent; }
    Node* root();
    const std::vector<Node*>& children() const { return m_children; }
    // Appends the child (no duplicate test, no removal from a former
    // parent) and sets its parent; a handle naming no live node does nothing.
    void addChild(PoolHandle child);
    void setParent(PoolHandle parent);
    void clearParent();
    // Erases the first child with that handle; the child's parent is left
    // for the caller to clear.
    void removeChild(PoolHandle child);
    void getChildren(std::vector<Node*>& out) const;
    // All descendants, each before its own children.
    void getDescendants(std::vector<Node*>& out) const;
    u32 countDescendants() const;
    // The first direct child of that name; with `recursive`, then each
    // child's subtree in order, every level checking its direct children
    // first.
    Node* findChild(Symbol name, bool recursive) const;
    // The node registered as this node's full name, '.', relativePath.
    Node* findDescendant(const char* relativePath) const;
    void selectActiveChild(Symbol name);

    // ---- Names and paths ----------------------------------------------------
    Symbol name() const { return m_name; }
    Symbol fullName() const { return m_fullName; }
    // An empty name names the node by its handle in decimal.
    void setName(Symbol name);
    void setName(const char* name) { setName(Symbol(name)); }
    void refreshFullName(bool makeUnique);
    void registerPath(Symbol path);
    void unregisterPath();
    // NodeUtils::makeUniqueName on the path's text: the path itself when no
    // node holds it, else the first free "_%03d" form ("crate" gives
    // "crate_001", "crate_001" gives "crate_002", "crate7" gives
    // "crate_008", "7" gives "7_001").
    static std::string makeUniquePath(const std::string& path);

    // ---- Tags ---------------------------------------------------------------
    u64 tags() const { return m_tags; }
    void addTags(u64 mask, bool recursive);
    void removeTags(u64 mask, bool recursive);
    bool hasAllTags(u64 mask) const { return (m_tags & mask) == mask; }
    bool hasAnyTag(u64 mask) const { return (m_tags & mask) != 0; }

    // ---- Layer and flags ----------------------------------------------------
    // The layer the node is drawn in (what the "layer" property reads).
    Layer::Value layer() const { return view().effectiveLayer; }
    Layer::Value ownLayer() const { return m_layer; }
    void setLayer(Layer::Value layer);
    void updateLayer(Layer::Value layer);
    // Inline: every drawn renderer asks it once per frame, and the camera
    // test asks again.
    bool isInScreenSpace() const { return isScreenSpaceLayer(view().effectiveLayer); }
    static bool isScreenSpaceLayer(Layer::Value l) {
        return (l >= Layer::firstCameraBufferLayer && l <= Layer::lighting) ||
               (l >= Layer::firstScreenUiLayer && l <= Layer::lastScreenUiLayer);
    }
    Node* findSoupRoot(Layer::Value layer);
    bool dynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    void makeDynamic(bool dynamic) { m_dynamic = dynamic; }
    bool blendable() const { return m_blendable; }
    void setBlendable(bool blendable);
    bool persistent() const { return m_persistent; }
    void setPersistent(bool persistent) { m_persistent = persistent; }
    bool deleted() const { return m_deleted; }
    void setDeleted(bool deleted) { m_deleted = deleted; }
    bool transcending() const { return m_transcending; }
    void setTranscending(bool transcending) { m_transcending = transcending; }
    bool isStoredInSavegame();
    Symbol scope() const { return m_scope; }
    Def* def() const { return m_def; }
    // Gives the node its definition (the node owns it from now on and
    // deletes the previous one).
    void setDef(Def* def);
    i32 initStage() const { return m_initStage; }

    // ---- Components ---------------------------------------------------------
    const std::vector<Component*>& components() const { return m_components; }
    // List maintenance for Component::setNode only: append, and erase the
    // first occurrence. Neither calls back into the component.
    void addComponent(Component* component);
    void removeComponent(Component* component);
    // The first component of exactly that type, or null.
    Component* getComponent(u16 typeId) const;
    // The same for a component class (null also while the class isn't
    // registered).
    template <class C> C* getComponent() const {
        const u32 typeId = C::s_componentType.id;
        if (typeId == ComponentType::noId)
            return nullptr;
        return static_cast<C*>(getComponent(static_cast<u16>(typeId)));
    }
    Component* findComponent(u16 typeId, bool includeDerived, Symbol name, bool anyNameFallback, bool recursive) const;
    void getComponents(std::vector<Component*>& out, u16 typeId, bool includeDerived, bool recursive,
                       bool includeSelf) const;
    // Allocates a component of the type for this node with the definition
    // (null for defaults) from the type's pool; null when the pool is full.
    Component* addComponent(u16 typeId, const void* def);
    Component* addComponentByName(Symbol typeName, const void* def);
    void attachComponent(Component* component);
    // With destroy the component's pool frees it; without, it is only
    // detached from this node.
    void removeComponent(Component* component, bool destroy);
    void removeComponentByName(Symbol typeName);
    Component* cloneComponent(Component* source);
    void raiseComponentStage(Component* component);
    // Reflected properties of the node's first component of a class (or a
    // class derived from it), the class given by its registered name; the
    // property may belong to the class, a base class or Component. False,
    // with nothing read or written, when the class, the property or the
    // component is missing (or, for callbacks, the property is no callback).
    bool getComponentProperty(const char* className, const char* property, void* out);
    bool setComponentProperty(const char* className, const char* property, const void* value);
    // The same for the component with that instance name.
    bool getNamedComponentProperty(const char* className, const char* componentName, const char* property,
                                   void* out);
    bool setNamedComponentProperty(const char* className, const char* componentName, const char* property,
                                   const void* value);
    bool callComponentCallback(const char* className, const char* property);
    bool callNamedComponentCallback(const char* className, const char* componentName, const char* property);
    // The same on the node registered under the path; false without one.
    static bool getComponentPropertyByPath(const char* nodePath, const char* className, const char* property,
                                           void* out);
    static bool setComponentPropertyByPath(const char* nodePath, const char* className, const char* property,
                                           const void* value);
    // The template the node was made from and its name; null and the empty
    // symbol for a node made from no template.
    TemplateBase* templateInstanceInfo() const;
    Symbol templateName() const;
    bool isPhysical() const;
    bool hasPhysicalChild() const;
    u32 countPhysicalChildren() const;

    // ---- Global searches (live nodes in dense order) -------------------------
    static void findNodesWithComponent(std::vector<Node*>& out, const char* typeName);
    static void findNodesByPathSubstring(const char* pattern, std::vector<Node*>& out);
    static void resolvePaths(const std::vector<Symbol>& paths, std::vector<Node*>& out);

    // ---- Transform ----------------------------------------------------------
    const V2f& position() const { return m_position; }
    const V2f& pivot() const { return m_pivot; }
    const V2f& scale() const { return m_scale; }
    f32 rotation() const { return m_rotation; }
    const V2f& shear() const { return m_shear; }
    bool useParentTransform() const { return tf().useParentTransform; }
    void setPosition(const V2f& position);
    void setPivot(const V2f& pivot);
    void setScale(const V2f& scale);
    void setRotation(f32 radians);
    void setShear(const V2f& shear);
    void setUseParentTransform(bool use);
    // Decomposes the matrix into position, rotation, shear (x only) and
    // scale; a mirroring matrix gives a negative y scale.
    void setLocalTransform(const M23f& m);
    void setLocalTransformM33f(const M33f& m);

    const M23f& worldTransform();
    V2f worldPosition();
    f32 worldRotation();
    V2f worldScale();
    f32 worldShear();
    const M33f& getInverseWorldTransform();
    V2f localToWorld(const V2f& p);
    V2f worldToLocal(const V2f& p);
    V2f pivotWorldPosition();
    V2f parallaxWorldPosition();
    const Rect2f& getLocalBounds();
    const Rect2f& getWorldBounds();
    Rect2f getLayerBounds(const Camera2D* camera);
    V2f size();

    // Multiplies m on the right by T(position) R(rotation) H(shear) S(scale).
    void applyLocalTransform(M23f& m) const;
    void invalidateTransform();
    void markTransformChanged(bool toChildren, bool toParents);
    void markLocalBoundsChanged();
    bool changedThisFrame() const { return slot().changedFrame == s_frameNumber; }

    // ---- Visibility against cameras ----------------------------------------
    Rect2f cameraViewRect(const Camera2D* camera) const;
    bool isVisibleIn(const Camera2D* camera, bool useBounds);
    bool isVisibleInGrown(const Camera2D* camera, const V2f& margin, bool useBounds);
    bool isVisibleInScaled(const Camera2D* camera, bool useBounds, f32 factor);
    bool isVisible(bool useBounds);
    bool isVisibleScaled(bool useBounds, f32 factor);
    u32 visibleCameraMask(bool useBounds);
    u32 visibleCameraMaskScaled(bool useBounds, f32 factor);
    // Asks for the entries that isInScreenSpace and visibleCameraMask(true)
    // read (while the node's bounds are fresh they read the slot tables,
    // never the record), so a renderer a few places ahead in its pool finds
    // them there by its update.
    void prefetchCameraTest() const {
        const ViewSlot* entry = s_views + slotOf(this);
        __builtin_prefetch(entry);
        __builtin_prefetch(reinterpret_cast<const char*>(entry + 1) - 1);
    }
    bool isVisibleInCamerasOfLayer(u32 layer, bool useBounds, f32 factor);
    bool isVisibleScaledExcept(const std::vector<Symbol>& cameraNames, bool useBounds, f32 factor);
    bool isWorldPositionIn(const Rect2f& rect);
    bool layerBoundsOverlap(const Rect2f& rect, const Camera2D* camera);
    bool layerBoundsContain(const V2f& point, const Camera2D* camera);
    bool isInsideRect(const Rect2f& rect, const Camera2D* camera);

    // ---- Spatial searches for the editor -------------------------------------
    static void findNodesAtPoint(const V2f& point, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                                 const Camera2D* camera, bool includeEmpty);
    static void findNodesInRect(const Rect2f& rect, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                                const Camera2D* camera, bool includeEmpty, bool ignoreCamera, bool excludeEnclosing);
    static void findNodesInsideRect(const Rect2f& rect, std::vector<Node*>& out,
                                    const std::vector<Node*>* candidates, const Camera2D* camera, bool includeEmpty,
                                    bool ignoreCamera);

    // The handler of the global event "onBox2dEditModeToggled" (payload: a
    // pointer to a bool, true when Box2D edit mode begins).
    static void onEditModeToggled(void* listener, void* payload);

    // ---- Definitions and node XML ---------------------------------------------
    // Copies a definition into the live node.
    void applyDef(const Def& def);
    // Copies the live node's values (its own layer) into the definition.
    void storeInDef(Def& def) const;
    // Parses every attribute that names a "Node::Def" property into def.
    static void readDefAttributes(Def& def, const TiXmlElement* element);
    static void readDefAttributes(Def& def, const CompactXmlAttribute* attributes, u32 count);
    // Fills a freshly created node from a "node" element: a "ref" lets the
    // template build it (a ref naming no template is reported, and the node
    // stays empty and uninitialised, keeping the element in its definition's
    // `verbatim`); deleted="true" makes a stub with only the name and the
    // marker; otherwise the child nodes, the definition, a legacy "pivot"
    // child, the components, then initialize. Unknown component elements
    // are reported ("Component %s does not exist!") and skipped.
    void loadFromXml(const TiXmlElement* element, Symbol scope);
    // create with the element's "name", then loadFromXml; null without an
    // element or with a full pool.
    static Node* createFromXml(const TiXmlElement* element, Symbol scope);
    // The same from an element of a level file's compact tree, read alike.
    static Node* createFromCompact(const CompactXml& xml, u32 element, Symbol scope);
    // A node made from the named template; a name naming no template is
    // logged and the plain node returned.
    static Node* createFromTemplate(const char* templateName, const char* nodeName, Symbol scope);
    // A definition tree of the live subtree (instance records copied); the
    // caller frees it with deleteRecursive. With settlePhysics a node with a
    // body first takes the body's pose and its child bodies are stored
    // relative to their parents.
    Def* createDef(bool settlePhysics);
    // Writes the live node as a "node" element; whether one was written.
    // A template instance writes its overrides, other nodes what differs
    // from the defaults; nested, an unchanged part of an instance writes
    // nothing. A node without definition writes nothing.
    bool save(TiXmlNode* parent, bool ignoreTemplate, bool nested);
    // save (false, false) for every root of the scope, in root-list order,
    // whose being a persistent "level" root equals persistentOnly.
    static void saveRoots(TiXmlNode* parent, Symbol scope, bool persistentOnly);
    // The "Node" and "Node::Def" properties; registered once at start-up.
    static void registerProperties();
    // Queues registerProperties on the engine's init list the first time;
    // true only for that call.
    static bool registerPropertiesOnce();
    // Six "Node::Def" properties kept at registration, with which node edits
    // and the physics body mark template overrides (null before it).
    struct DefPropertyHandles {
        const PropertyBase* position = nullptr;
        const PropertyBase* pivot = nullptr;
        const PropertyBase* rotation = nullptr;
        const PropertyBase* scale = nullptr;
        const PropertyBase* shear = nullptr;
        const PropertyBase* layer = nullptr;
    };
    static const DefPropertyHandles& defPropertyHandles();

    // ---- Pool and lifecycle ---------------------------------------------------
    // Sets the pool up for a scene (after destroyAll): the old records go,
    // `capacity` new ones are built.
    static void initPool(u32 capacity);
    // A new node from the pool, or null (after the pool's fatal report) when
    // the pool is full.
    static Node* create(const char* name, Symbol scope);
    static Node* createUnnamed(Symbol scope) { return create(nullptr, scope); }
    void advanceStage(const void* def, i32 stage, bool recursive);
    void initialize(const void* def);
    static void setStageForAllNodes(i32 stage);
    void setActive(bool active);
    bool active() const { return m_active; }
    bool isActive() const { return m_active; }
    static void destroy(Node* node, bool rootOnly);
    // Deferred destruction in the frame's node pass; a second mark of the
    // same node keeps the first flag.
    void markForDeletion(bool rootOnly);
    void destroyCallback() { markForDeletion(false); }
    static bool isMarkedForDeletion(const Node* node);
    // The per-frame node pass.
    static void processPendingChanges();
    // Destroys every node; the path registry, pending deletions and root
    // lists end empty.
    static void destroyAll();
    static void rebuildRootList();
    static void removeFromRootLists(Node* node);
    static void assignRootDepths();
    static void assignSpawnedRootDepths();
    void assignDepthRange(u32 n, f32 from, f32 to);
    static u32 highWaterCount();
    static u32 expectedCount();
    static void setExpectedCount(u32 count);
    // The serial the next created node gets after this one (tests and
    // diagnostics); the counter wraps from 0xFFFFFFFF to 1.
    static u32 serialCounter();
    static void setSerialCounter(u32 value);

private:
    friend class NodeAccess;

    void init(const char* name, Symbol scope, PoolHandle handle);
    // loadFromXml on either form of element (NodeXml.cpp).
    template <class Element> void loadElement(const Element& element, Symbol scope);
    void destroyNow(bool rootOnly);
    void release();
    void decomposeWorldTransform();
    // The cosine and sine of the rotation, from the cache when it holds them.
    void rotationTrig(f32& cosine, f32& sine) const;
    // Flags the node as changed this frame and, the first time in a frame,
    // puts it on the list that the frame's node pass walks.
    void markChanged();
    // The number of the current frame, as the frame's node pass counts them
    // (never 0, which no record that changed has).
    static inline u16 s_frameNumber = 1;
    // Moves on to the next frame number.
    static void startNewFrame();
    Node* findChildRecursive(Symbol name) const;
    void applyTagsChange(u64 mask, bool add, bool recursive);
    // The component and its property for the component-property access;
    // false when either is missing. A null name takes the first component
    // of the class; a name no component has finds none.
    bool findComponentProperty(const char* className, const char* componentName, const char* property,
                               Component*& component, const PropertyBase*& found) const;

public:
    // What a move's walk over a subtree reads and writes of each node, and
    // what a world matrix tests first: kept per pool slot in one dense
    // table beside the records, so that the walk goes from entry to entry
    // (eight to a cache line) and never reads a node record.
    struct TransformFlags {
        bool worldDirty : 1 = true;
        bool inverseDirty : 1 = true;
        bool decompositionDirty : 1 = true;
        bool worldBoundsDirty : 1 = true;
        bool useParentTransform : 1 = true;
        // Set when the node's world bounds and those of every descendant
        // that follows its parent's transform are marked stale, so a later
        // marking of the subtree can stop here. A following child's mark is
        // set whenever its parent's is.
        bool boundsMarkedBelow : 1 = false;
        // Whether firstChild and nextSibling name a slot.
        bool hasChildren : 1 = false;
        bool hasNextSibling : 1 = false;
    };
    struct TransformSlot {
        // The children again, as a list through the first child's and each
        // next sibling's slot, newest first. A node is in the list of the
        // parent that added it last, until it leaves it (removeChild,
        // setParent, clearParent).
        u16 firstChild = 0;
        u16 nextSibling = 0;
        // The node changed in the frame whose number this is
        // (changedThisFrame): the frame's node pass starts a new number
        // instead of visiting every node it listed.
        u16 changedFrame = 0;
        TransformFlags flags;
        // Whether the shear is other than (0, 0) (a matrix without shear
        // doesn't read it), and whether the rotation's cosine and sine are
        // to be taken again.
        bool hasShear : 1 = false;
        bool trigDirty : 1 = true;
    };

    // What the camera test of every drawn renderer reads of a node, in a
    // second table by slot: a frame's renderers test thousands of nodes
    // whose records they would otherwise each read a line of, on as many
    // pages, for a few bytes. The node's world bounds and effective layer
    // are kept nowhere else.
    struct ViewSlot {
        Rect2f worldBounds;
        Layer::Value effectiveLayer = Layer::none;
        bool localBoundsDirty = true;
    };

private:
    // The tables, one entry per slot of the node pool (set up by initPool).
    static inline TransformSlot* s_slots = nullptr;
    static inline ViewSlot* s_views = nullptr;
    // The pool's first record: a node's slot (its entry in both tables, the
    // index of its handle) is its place from there, found without reading
    // the record.
    static inline const Node* s_records = nullptr;
    static u32 slotOf(const Node* node) { return static_cast<u32>(node - s_records); }
    ViewSlot& view() const { return s_views[slotOf(this)]; }
    // The node's entry. A const node may change it (the cached cosine and
    // sine are made on a read).
    TransformSlot& slot() const { return s_slots[m_slot]; }
    TransformFlags& tf() const { return s_slots[m_slot].flags; }

    // What making the world matrix reads stands in the record's first
    // cache line; what else a matrix may need (shear, rotation) follows.
    Node* m_parent = nullptr;
    M23f m_worldTransform;
    V2f m_position{0.0f, 0.0f};
    V2f m_scale{1.0f, 1.0f};
    // The cosine and sine of the rotation, made again on the next read
    // after the rotation is set: a node whose parent moves has its world
    // matrix made again each frame while its own rotation mostly stays, and
    // the two would cost more than the rest of the matrix.
    mutable f32 m_cosRotation = 1.0f;
    mutable f32 m_sinRotation = 0.0f;
    // The record's slot (what slotOf gives), kept beside the matrix: the
    // move walk reads it from the line it reads anyway, which measured a few
    // per cent faster than working it out from the record's address.
    u16 m_slot = 0;

    PoolHandle m_handle;
    bool m_active = true;
    f32 m_rotation = 0.0f;
    V2f m_shear{0.0f, 0.0f};
    std::vector<Component*> m_components;
    std::vector<Node*> m_children;

    Symbol m_name;
    Symbol m_fullName;
    Symbol m_scope;
    Def* m_def = nullptr;
    u64 m_tags = 0;
    i32 m_initStage = 0;
    V2f m_pivot{0.0f, 0.0f};
    f32 m_worldRotation = 0.0f;
    V2f m_worldScale{1.0f, 1.0f};
    f32 m_worldShear = 0.0f;
    Rect2f m_localBounds;
    M33f m_inverseWorldTransform;
    Layer::Value m_layer = Layer::none;
    bool m_deleted = false;
    bool m_persistent = false;
    bool m_transcending = false;
    bool m_dynamic = false;
    bool m_blendable = false;
};

} // namespace TUL
