// The reflected properties of live nodes ("Node") and of node definitions
// ("Node::Def"), and the copying between a definition and a live node.
#include <cstring>
#include <tinyxml.h>

#include "componentsystem/StartupCallbacks.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRevision.h"
#include "utils/CompactXml.h"
#include "utils/RecentLookups.h"

namespace TUL {

namespace {

Node::DefPropertyHandles g_defHandles;

// The read-only properties compute their values on demand (cached world
// transforms and bounds), which the getters refresh: they can't be const.
V2f readSize(const Node& node) { return const_cast<Node&>(node).size(); }
V2f readWorldPosition(const Node& node) { return const_cast<Node&>(node).worldPosition(); }
V2f readPivotWorldPosition(const Node& node) { return const_cast<Node&>(node).pivotWorldPosition(); }

void setNodeName(Node& node, Symbol name) { node.setName(name); }

[[maybe_unused]] const bool s_propertiesQueued = Node::registerPropertiesOnce();

} // namespace

const Node::DefPropertyHandles& Node::defPropertyHandles() { return g_defHandles; }

bool Node::registerPropertiesOnce() {
    static bool queued = false;
    if (queued)
        return false;
    queued = true;
    addInitCallback(&Node::registerProperties);
    return true;
}

void Node::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // Several start-up paths (engine init, tests) may ask; the first wins.
    if (pm.findProperty("Node", "active"))
        return;

    const char* hidden = "visible=false";
    // Read-only properties get " readonly=true " appended by their kind.
    const char* readOnly = hidden;

    // ---- The live node ----------------------------------------------------------
    pm.registerProperty(new RwProperty<Node, bool, &Node::active, &Node::setActive>(ValueType::Bool, "Node",
                                                                                     "active", "", true, true));
    pm.registerProperty(new RwProperty<Node, Symbol, &Node::name, &setNodeName>(ValueType::ObjectName, "Node", "name",
                                                                                "", true, Symbol()));
    pm.registerProperty(new RwProperty<Node, V2f, &Node::position, &Node::setPosition>(
        ValueType::Vec2f, "Node", "position", "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(new RwProperty<Node, f32, &Node::rotation, &Node::setRotation>(
        ValueType::Rotation, "Node", "rotation", "", true, 0.0f));
    pm.registerProperty(new RwProperty<Node, V2f, &Node::scale, &Node::setScale>(ValueType::Vec2f, "Node", "scale",
                                                                                 "", true, V2f(1.0f, 1.0f)));
    pm.registerProperty(new RwProperty<Node, V2f, &Node::shear, &Node::setShear>(ValueType::Vec2f, "Node", "shear",
                                                                                 "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(new RwProperty<Node, bool, &Node::useParentTransform, &Node::setUseParentTransform>(
        ValueType::Bool, "Node", "useParentTransform", "", true, true));
    pm.registerProperty(new RwProperty<Node, bool, &Node::dynamic, &Node::setDynamic>(ValueType::Bool, "Node",
                                                                                      "dynamic", "", true, false));
    pm.registerProperty(new RwProperty<Node, bool, &Node::blendable, &Node::setBlendable>(
        ValueType::Bool, "Node", "blendable", "", true, false));
    pm.registerProperty(new RwProperty<Node, bool, &Node::persistent, &Node::setPersistent>(
        ValueType::Bool, "Node", "persistent", hidden, true, false));
    pm.registerProperty(new RwProperty<Node, bool, &Node::deleted, &Node::setDeleted>(ValueType::Bool, "Node",
                                                                                      "deleted", hidden, true, false));
    pm.registerProperty(new RwProperty<Node, bool, &Node::transcending, &Node::setTranscending>(
        ValueType::Bool, "Node", "transcending", hidden, true, false));
    // Reads the effective layer: a node without a layer of its own shows
    // the one it is drawn in.
    pm.registerProperty(new RwProperty<Node, Layer::Value, &Node::layer, &Node::setLayer>(
        ValueType::Layer, "Node", "layer", "", true, Layer::none));
    pm.registerProperty(new RwProperty<Node, V2f, &Node::pivot, &Node::setPivot>(ValueType::Vec2f, "Node", "pivot",
                                                                                 "", true, V2f(0.0f, 0.0f)));
    pm.registerProperty(new RoProperty<Node, V2f, &readSize>(ValueType::Vec2f, "Node", "size", readOnly, false));
    pm.registerProperty(
        new RoProperty<Node, V2f, &readWorldPosition>(ValueType::Vec2f, "Node", "worldPosition", readOnly, false));
    pm.registerProperty(new RoProperty<Node, V2f, &readPivotWorldPosition>(ValueType::Vec2f, "Node",
                                                                            "pivotWorldPosition", readOnly, false));
    pm.registerProperty(new WoProperty<Node, Symbol, &Node::selectActiveChild>(
        ValueType::SymbolName, "Node", "selectActiveChild", hidden, true));
    pm.registerProperty(new CallbackProperty<Node, &Node::destroyCallback>("Node", "destroy", hidden));

    // ---- The definition -----------------------------------------------------------
    const char* owner = "Node::Def";
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, owner, "active", "", true, &Def::active, true));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::ObjectName, owner, "name", "", true, &Def::name, Symbol()));
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, owner, "position", "", true, &Def::position,
                                               V2f(0.0f, 0.0f)));
    // Radians with three decimals: "1.571" is a quarter turn.
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, owner, "rotation", "step=0.1 ", true, &Def::rotation, 0.0f));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, owner, "scale", "", true, &Def::scale, V2f(1.0f, 1.0f)));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, owner, "shear", "", true, &Def::shear, V2f(0.0f, 0.0f)));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, owner, "useParentTransform", "", true,
                                                &Def::useParentTransform, true));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, owner, "dynamic", "", true, &Def::dynamic, false));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, owner, "blendable", "", true, &Def::blendable, false));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, owner, "persistent", "", true, &Def::persistent, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, owner, "deleted", "", true, &Def::deleted, false));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, owner, "transcending", "", true, &Def::transcending, false));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, owner, "pivot", "", true, &Def::pivot, V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new Property<Def, Layer::Value>(ValueType::Layer, owner, "layer", "", true, &Def::layer, Layer::none));

    // Node edits and the physics body mark template overrides through these.
    g_defHandles.position = pm.findProperty(owner, "position");
    g_defHandles.pivot = pm.findProperty(owner, "pivot");
    g_defHandles.rotation = pm.findProperty(owner, "rotation");
    g_defHandles.scale = pm.findProperty(owner, "scale");
    g_defHandles.shear = pm.findProperty(owner, "shear");
    g_defHandles.layer = pm.findProperty(owner, "layer");
}

// ---- Definition <-> live node ---------------------------------------------------

void Node::applyDef(const Def& def) {
    // The definition may be the node's own: setName writes its name, and
    // nothing below reads the name again.
    setName(def.name);
    setActive(def.active);

    setPosition(def.position);
    setPivot(def.pivot);
    setScale(def.scale);
    setRotation(def.rotation);
    setShear(def.shear);

    setLayer(def.layer);

    setDynamic(def.dynamic);
    setBlendable(def.blendable);

    setPersistent(def.persistent);
    setTranscending(def.transcending);
    setDeleted(def.deleted);
    setUseParentTransform(def.useParentTransform);
}

void Node::storeInDef(Def& def) const {
    // A node named by its handle has no name of its own: its definition
    // keeps the empty name, so a saved tree doesn't pin handle numbers.
    def.name = m_def ? m_def->name : m_name;
    def.active = m_active;
    def.position = m_position;
    def.pivot = m_pivot;
    def.scale = m_scale;
    def.rotation = m_rotation;
    def.shear = m_shear;
    def.layer = m_layer;
    def.dynamic = m_dynamic;
    def.blendable = m_blendable;
    def.deleted = m_deleted;
    def.persistent = m_persistent;
    def.transcending = m_transcending;
    def.useParentTransform = tf().useParentTransform;
}

namespace {

// The definition property of each attribute name looked up lately (null
// for a name that is no definition value), each then looked up by path
// once instead of at every node.
using RecentDefAttributes = RecentLookups<const PropertyBase*, 32>;

RecentDefAttributes& recentDefAttributes() {
    static RecentDefAttributes recent;
    return recent;
}

// Reads the attributes that name a "Node::Def" property into the Def.
class DefAttributeReader {
public:
    DefAttributeReader() : m_properties(PropertyManager::instance()), m_recent(recentDefAttributes()) {
        std::memcpy(m_path, prefix, sizeof prefix);
    }
    void read(Node::Def& def, const char* name, const char* value) {
        const std::size_t length = std::strlen(name);
        const PropertyBase* property = nullptr;
        if (!m_recent.find(PropertyRevision::current(), std::string_view(name, length), {}, property)) {
            // The property's path is formed in place: a level reads a few
            // attributes per node, and none of them needs the heap.
            if (length + sizeof prefix > sizeof m_path)
                return; // longer than any property name
            std::memcpy(m_path + sizeof prefix - 1, name, length + 1);
            property = m_properties.findPropertyByPath(FixedSymbol::find(m_path));
            m_recent.keep(std::string_view(name, length), {}, property);
        }
        // "ref", "templateName" and unknown names are no definition values.
        if (!property || property->typeCode == ValueType::None)
            return;
        property->fromText(&def, value);
    }

private:
    static constexpr char prefix[] = "Node::Def.";
    PropertyManager& m_properties;
    RecentDefAttributes& m_recent;
    char m_path[512];
};

} // namespace

void Node::readDefAttributes(Def& def, const TiXmlElement* element) {
    if (!element)
        return;
    DefAttributeReader reader;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        reader.read(def, attribute->Name(), attribute->Value());
}

void Node::readDefAttributes(Def& def, const CompactXmlAttribute* attributes, u32 count) {
    DefAttributeReader reader;
    for (u32 i = 0; i < count; ++i)
        reader.read(def, attributes[i].name, attributes[i].value);
}

} // namespace TUL
