#include "core/NodeUtils.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/NodeUtilsDetail.h"
#include "core/SceneState.h"
#include "graphics/RenderManager.h"
#include "core/TemplateManager.h"
#include "core/UndoManager.h"
#include "core/actions/NodeActions.h"
#include "core/actions/PropertyActions.h"
#include "core/actions/ReplaceNodes.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"
#include "utils/MathConstants.h"
#include "utils/StringUtils.h"

namespace TUL::NodeUtils {

// ---- Shared helpers (NodeUtilsDetail.h) -----------------------------------------

namespace Detail {

Box2dBody* bodyOf(const Node* node) { return node ? node->getComponent<Box2dBody>() : nullptr; }

bool hasComponentOfType(const Node* node, const char* typeName, bool includeDerived) {
    if (!node) return false;
    const FixedSymbol name = FixedSymbol::find(typeName);
    if (name.empty()) return false;
    const u32 typeId = ComponentManager::typeIdOrNone(name);
    if (typeId == ComponentType::noId) return false;
    return node->findComponent(static_cast<u16>(typeId), includeDerived, Symbol(), false, false) != nullptr;
}

void markOverridden(Node* node, const PropertyBase* defProperty, bool overridden) {
    TemplateManager::instance().setOverridden(node, defProperty, overridden);
}

std::vector<PoolHandle> childHandles(const Node* node) {
    std::vector<PoolHandle> handles;
    handles.reserve(node->children().size());
    for (const Node* child : node->children()) handles.push_back(child->handle());
    return handles;
}

} // namespace Detail

using Detail::bodyOf;
using Detail::markOverridden;

namespace {

// A node moved by its body is left to the body while the game runs.
bool isRefusedForBody(const Node* node) {
    return bodyOf(node) && node->parent() && !EditorView::current().isPausedForEditing();
}

// The animation tool records keys, not definitions.
bool effectiveUpdateDef(bool updateDef) {
    return updateDef && !EditorView::current().isAnimationToolCurrent();
}

// The body follows its node. The definitions keep what they hold: the edit
// wrote its own value, and the bodies' other transforms (and those of the
// bodies above and below) are where the game left them, which a play-test
// may have changed and the level does not hold.
void moveBodyAlong(Node* node) {
    Box2dBody* body = bodyOf(node);
    if (!body) return;
    body->syncBodyFromNode(true, true);
}

void send(Node* node, const char* event, void* payload) { EventManager::instance().send(node, event, payload); }

// With updateDef the node's definition (when it has one) takes the value,
// and the property becomes a template override of the node.
template <class T>
void writeDef(Node* node, bool updateDef, T Node::Def::*field, const T& value, const PropertyBase* property) {
    if (!updateDef || !node->def()) return;
    node->def()->*field = value;
    markOverridden(node, property, true);
}

// Names and paths typed into the editor must not smuggle in characters that
// would change what they address.
bool isAcceptableText(u32 typeCode, const char* text) {
    // A number that is none (or none the type can hold) would be written
    // into the node and its file, and a body refuses it at the next load.
    if (!StringUtils::isFiniteValueText(typeCode, text)) return false;
    if (typeCode != ValueType::ObjectName && typeCode != ValueType::Path) return true;
    for (const char* c = text; *c; ++c) {
        if (StringUtils::isNameChar(*c) || *c == '.') continue;
        if (typeCode == ValueType::Path && std::strchr("():/", *c)) continue;
        return false;
    }
    return true;
}

V2f parseV2f(const char* text) {
    V2f value(0.0f, 0.0f);
    if (text && *text) StringUtils::fromString(&value, ValueType::Vec2f, text);
    return value;
}

f64 parseF64(const char* text) {
    f64 value = 0.0;
    if (text && *text) StringUtils::fromString(&value, ValueType::F64, text);
    return value;
}

bool isPath(const PropertyBase* property, const char* path) {
    return property && std::strcmp(property->path.c_str(), path) == 0;
}

// A node that changes its layer keeps its place in the editor's view: the
// conversion goes through the editor's camera, whose position and zoom are
// the user's own, not through a game camera. Without it there is no view
// to keep a place in, and the node stays where it is.
void keepPlaceAcrossLayers(Node* node, PropertyBase* defProperty, const char* text) {
    const Camera2D* camera = RenderManager::instance().directorsCamera();
    if (!camera || !defProperty) return;
    Node::Def parsed;
    defProperty->fromText(&parsed, text);
    const V2f design = camera->layerToDesign(node->position(), static_cast<u32>(node->layer()));
    moveTo(node, camera->designToLayer(design, static_cast<u32>(parsed.layer)), true, false);
}

} // namespace

// ---- Transform edits ------------------------------------------------------------

void moveTo(Node* node, const V2f& position, bool updateDef, bool recordUndo) {
    if (!node || isRefusedForBody(node)) return;
    updateDef = effectiveUpdateDef(updateDef);
    if (recordUndo)
        UndoManager::instance().push(new UndoManager::Entry(
            "moveTo", new Actions::MoveNodeTo(node, updateDef, position, 1.0f), node, node->def()));
    V2f delta = position - node->position();
    node->setPosition(position);
    writeDef(node, updateDef, &Node::Def::position, position, Node::defPropertyHandles().position);
    moveBodyAlong(node);
    send(node, "onPositionEdited", &delta);
}

void rotateTo(Node* node, bool updateDef, bool recordUndo, f32 radians) {
    if (!node || isRefusedForBody(node)) return;
    updateDef = effectiveUpdateDef(updateDef);
    if (recordUndo)
        UndoManager::instance().push(new UndoManager::Entry(
            "rotateTo", new Actions::RotateNodeTo(node, updateDef, 1.0f, radians), node, node->def()));
    f32 delta = angleDifference(node->rotation(), radians);
    node->setRotation(radians);
    writeDef(node, updateDef, &Node::Def::rotation, radians, Node::defPropertyHandles().rotation);
    moveBodyAlong(node);
    send(node, "onRotationEdited", &delta);
}

void shearTo(Node* node, const V2f& shear, bool updateDef, bool recordUndo) {
    if (!node || isRefusedForBody(node)) return;
    updateDef = effectiveUpdateDef(updateDef);
    if (recordUndo)
        UndoManager::instance().push(new UndoManager::Entry(
            "shearTo", new Actions::ShearNodeTo(node, updateDef, shear, 1.0f), node, node->def()));
    node->setShear(shear);
    writeDef(node, updateDef, &Node::Def::shear, shear, Node::defPropertyHandles().shear);
    moveBodyAlong(node);
    send(node, "onShearEdited", nullptr);
}

void scaleTo(Node* node, const V2f& scale, bool updateDef, bool recordUndo) {
    if (!node) return;
    // Scaling is recorded and applied even where a body refuses the other
    // edits; only the body step depends on the editor's pause.
    if (recordUndo)
        UndoManager::instance().push(new UndoManager::Entry(
            "scaleTo", new Actions::ScaleNodeTo(node, updateDef, scale, 1.0f), node, node->def()));
    node->setScale(scale);
    updateDef = effectiveUpdateDef(updateDef);
    writeDef(node, updateDef, &Node::Def::scale, scale, Node::defPropertyHandles().scale);
    if (isRefusedForBody(node)) return;
    moveBodyAlong(node);
    sendScaleEdited(node);
}

void sendScaleEdited(Node* node) {
    if (!node) return;
    send(node, "onScaleEdited", nullptr);
    // A listener may restructure the tree: walk a copy of the children.
    const PoolHandle self = node->handle();
    for (const PoolHandle child : Detail::childHandles(node)) {
        if (!Node::get(self)) return;
        sendScaleEdited(Node::get(child));
    }
}

void setPivot(Node* node, const V2f& pivot, bool updateDef) {
    if (!node) return;
    writeDef(node, updateDef, &Node::Def::pivot, pivot, Node::defPropertyHandles().pivot);
    node->setPivot(pivot);
    send(node, "onPivotEdited", nullptr);
}

void setPivotRecursive(Node* node, const V2f& pivot, bool updateDef) {
    if (!node) return;
    if (!Detail::hasComponentOfType(node, "Box2dJoint", true)) setPivot(node, pivot, updateDef);
    for (Node* child : node->children()) setPivotRecursive(child, pivot, updateDef);
}

void centerPivots(Node* node) {
    if (!node) return;
    if (!Detail::hasComponentOfType(node, "Box2dJoint", true)) {
        const Rect2f& bounds = node->getWorldBounds();
        const V2f centre((bounds.minX + bounds.maxX) * 0.5f, (bounds.minY + bounds.maxY) * 0.5f);
        setPivot(node, node->worldToLocal(centre), true);
    }
    for (Node* child : node->children()) centerPivots(child);
}

void resetTransform(Node* node) {
    if (!node) return;
    rotateTo(node, true, false, 0.0f);
    scaleTo(node, V2f(1.0f, 1.0f), true, false);
    shearTo(node, V2f(0.0f, 0.0f), true, false);

    // An instance overrides these only where its template's values differ
    // from the reset ones.
    TemplateManager& templates = TemplateManager::instance();
    if (!templates.isInstance(node)) return;
    const TemplateManager::InstanceRecord* record = templates.getInstanceInfo(node);
    if (!record || !record->templ || record->templ->kind != 1) return;
    const Node::Def& def = static_cast<const NodeTemplate*>(record->templ)->def;
    markOverridden(node, Node::defPropertyHandles().rotation, def.rotation != 0.0f);
    markOverridden(node, Node::defPropertyHandles().scale, def.scale != V2f(1.0f, 1.0f));
    markOverridden(node, Node::defPropertyHandles().shear, def.shear != V2f(0.0f, 0.0f));
}

// ---- Property edits -------------------------------------------------------------

namespace {
// The live value and the definition set from the text as one "Set Property"
// entry (a callback runs instead); false when the property or the text is
// refused.
template <class Object>
bool setLiveAndDef(PropertyBase* liveProperty, Object* object, PropertyBase* defProperty, void* def,
                   const char* text) {
    if (liveProperty->readOnly || liveProperty->writeOnly) return false;
    if (!isAcceptableText(liveProperty->typeCode, text)) return false;
    if (liveProperty->typeCode == ValueType::Callback) {
        liveProperty->invoke(object);
        return true;
    }
    if constexpr (std::is_same_v<Object, Node>) {
        if (liveProperty->typeCode == ValueType::Layer) keepPlaceAcrossLayers(object, defProperty, text);
    }
    auto* action = new Actions::SetPropertyDef(liveProperty, object, defProperty, def, text);
    action->execute();
    UndoManager::instance().push(new UndoManager::Entry("Set Property", action, object, def));
    return true;
}
} // namespace

void setProperty(PropertyBase* liveProperty, Node* node, PropertyBase* defProperty, Node::Def* def,
                 const char* text) {
    if (!liveProperty || !node) return;
    if (!text) text = "";
    UndoManager& undo = UndoManager::instance();

    if (!def || !defProperty) {
        setComponentProperty(liveProperty, node, text);
        undo.snap();
        return;
    }

    if (!isAcceptableText(defProperty->typeCode, text)) return;
    if (isPath(defProperty, "Node::Def.position")) {
        moveTo(node, parseV2f(text), true, true);
    } else if (isPath(defProperty, "Node::Def.rotation")) {
        // Typed in degrees.
        rotateTo(node, true, true, Math::radiansFromDegreesText(parseF64(text)));
    } else if (isPath(defProperty, "Node::Def.scale")) {
        scaleTo(node, parseV2f(text), true, true);
    } else if (isPath(defProperty, "Node::Def.shear")) {
        shearTo(node, parseV2f(text), true, true);
    } else if (!setLiveAndDef(liveProperty, node, defProperty, def, text)) {
        return;
    }
    undo.snap();
}

void setComponentProperty(PropertyBase* liveProperty, Component* component, PropertyBase* defProperty, void* def,
                          const char* text) {
    if (!liveProperty || !component) return;
    if (!text) text = "";
    UndoManager& undo = UndoManager::instance();
    if (!def || !defProperty) {
        setComponentProperty(liveProperty, component, text);
    } else if (!setLiveAndDef(liveProperty, component, defProperty, def, text)) {
        return;
    }
    undo.snap();
}

namespace {

// The common part of the component-style edit; `pushEntry` builds the entry
// for the object's kind.
template <class Object> void setObjectProperty(PropertyBase* property, Object* object, const char* text) {
    if (!property || !object) return;
    if (!text) text = "";
    if (property->readOnly) return;
    if (!isAcceptableText(property->typeCode, text)) return;
    if (property->typeCode == ValueType::Callback) {
        property->invoke(object);
        return;
    }
    // A write-only value can't be read back, so an undo would "restore" an
    // empty text (an alpha of 0, say): it is set without an entry.
    if (property->writeOnly) {
        property->fromText(object, text);
        return;
    }
    auto* action = new Actions::SetProperty(property, object, text);
    action->execute();
    UndoManager::instance().push(new UndoManager::Entry("Set Property", action, object));
}

} // namespace

void setComponentProperty(PropertyBase* property, Component* component, const char* text) {
    setObjectProperty(property, component, text);
}

void setComponentProperty(PropertyBase* property, Node* node, const char* text) {
    setObjectProperty(property, node, text);
}

// ---- Nodes and components -------------------------------------------------------

Node* createNode(const char* name, Symbol scope) {
    Node* node = Node::create(nullptr, scope);
    if (!node) return nullptr;
    const Node::Def defaults;
    node->applyDef(defaults);
    auto* own = new Node::Def();
    own->name = Symbol(name ? name : "");
    own->scope = scope;
    node->setDef(own);
    if (!own->name.empty()) node->setName(own->name);
    return node;
}

Node* instantiateTemplate(const char* templateName, Node* parent) {
    if (!templateName || !*templateName) return nullptr;
    NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(Symbol(templateName));
    if (!templ) return nullptr;
    const std::string name = std::string(templateName) + "_001";
    Node* node = templ->instantiate(name.c_str(), Symbol("level"));
    if (!node) return nullptr;

    if (parent) {
        if (!bodyOf(parent) && bodyOf(node)) {
            // A body can't hang below a node the physics doesn't move; the
            // refused node must not linger outside every list.
            std::string message = "cannot add physical node to non physical parent ";
            message += parent->fullName().c_str();
            message += '!';
            EditorView::current().notifyNode(2, message.c_str(), parent);
            Node::destroy(node, false);
            return nullptr;
        }
        parent->addChild(node->handle());
        nameAsPlaced(node);
        if (node->layer() == Layer::none) node->setLayer(parent->layer());
    } else {
        Node::rootNodes().push_back(node);
    }
    Node::assignRootDepths();
    if (node->def()) {
        node->def()->name = node->name();
        markOverridden(node, PropertyManager::instance().findProperty("Node::Def", "name"), true);
    }
    return node;
}

Node* copy(Node* source) {
    if (!source) return nullptr;
    std::vector<PoolHandle> childCopies;
    for (Node* child : source->children())
        if (Node* childCopy = copy(child)) childCopies.push_back(childCopy->handle());

    Node* node = createNode(source->name().c_str(), Symbol());
    if (!node) {
        for (const PoolHandle child : childCopies) Node::destroy(Node::get(child), false);
        return nullptr;
    }
    for (const PoolHandle child : childCopies) node->addChild(child);

    Node::Def state;
    source->storeInDef(state);
    node->applyDef(state);
    for (Component* component : source->components()) node->cloneComponent(component);
    return node;
}

Component* addComponent(Node* node, u32 typeId) {
    if (!node || typeId > 0xFFFFu) return nullptr;
    Component* component = node->addComponent(static_cast<u16>(typeId), nullptr);
    if (!component) return nullptr;
    Component::Def* def = ComponentManager::createDef(ComponentManager::getTypeName(typeId), nullptr);
    if (def) {
        component->readDef(def, true);
        component->setOwnDef(def);
    }
    node->raiseComponentStage(component);
    return component;
}

void removeComponent(Node* node, Component* component) {
    if (!node || !component) return;
    node->removeComponent(component, true);
}

namespace {

bool isNodeReferenceProperty(const PropertyBase* property) {
    if (!property || property->typeCode != ValueType::ObjectName) return false;
    const char* name = property->name.c_str();
    return std::strcmp(name, "bodyA") == 0 || std::strcmp(name, "bodyB") == 0 ||
           std::strcmp(name, "anchorNode") == 0 || std::strcmp(name, "pathNode") == 0;
}

// The names as a save writes them: from each component's own Def. The live
// component holds the name of the body it bound (a joint without "bodyB"
// holds its own node's short name), which is no text of the level.
void collectReferences(Node* node, std::vector<NodeReference>& out) {
    for (Component* component : node->components()) {
        const ComponentType* type = component ? component->getType() : nullptr;
        const Component::Def* def = component ? component->ownDef() : nullptr;
        if (!type || !def || component->noSave()) continue;
        std::vector<PropertyBase*> properties;
        ComponentManager::getDefProperties(properties, type->name);
        for (const PropertyBase* property : properties) {
            if (!isNodeReferenceProperty(property)) continue;
            NodeReference reference;
            property->toText(def, reference.name);
            if (reference.name.empty()) continue;
            reference.holder = node->fullName().c_str();
            reference.property = std::string(type->className) + "." + property->name.c_str();
            // A fixture's path node is below its own node; the joints'
            // names are found from the joint's node.
            reference.found = std::strcmp(property->name.c_str(), "pathNode") == 0
                                  ? node->findDescendant(reference.name.c_str()) != nullptr
                                  : Node::findRelative(node, Symbol(reference.name)) != nullptr;
            out.push_back(std::move(reference));
        }
    }
    for (Node* child : node->children())
        if (child) collectReferences(child, out);
}

bool isReferencedName(const std::vector<NodeReference>& references, const std::string& candidate) {
    const std::size_t dot = candidate.rfind('.');
    const std::string last = dot == std::string::npos ? candidate : candidate.substr(dot + 1);
    for (const NodeReference& reference : references)
        if (reference.name == candidate || reference.name == last) return true;
    return false;
}

} // namespace

std::vector<NodeReference> nodeReferences() {
    std::vector<NodeReference> out;
    for (Node* root : Node::rootNodes())
        if (root) collectReferences(root, out);
    return out;
}

Node* recordAsOneStep(const std::vector<Node*>& before, const std::function<Node*()>& edit) {
    auto* record = new Actions::ReplaceNodes(before);
    Node* made = edit ? edit() : nullptr;
    std::vector<Node*> after;
    if (made) after.push_back(made);
    record->setAfter(after);
    Actions::ReplaceNodes::pushAsOneStep(record);
    return made;
}

Symbol makeUniqueName(Symbol path, bool newNode) {
    const bool taken = Node::findNode(path) != nullptr;
    // Only the editor names nodes one at a time; a level's load keeps the
    // names its file gives, and a rename keeps the name the designer typed
    // (it is how a dangling reference is mended).
    const bool editing = EditorView::current().editorEnabled();
    const bool placing = newNode && editing && SceneState::loadState() == SceneState::Running;
    if (!taken && !placing) return path;
    std::vector<NodeReference> references;
    if (editing) references = nodeReferences();
    if (!taken && !isReferencedName(references, path.c_str())) return path;
    std::string stem = path.empty() ? std::string("Node") : std::string(path.c_str());
    std::size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
    u64 counter = 0;
    // Only a number that follows other characters counts; a text of digits
    // alone is a name of its own.
    if (digits > 0 && digits < stem.size()) {
        counter = std::strtoull(stem.c_str() + digits, nullptr, 10);
        // Far beyond any real counter: start over rather than wrap.
        if (counter >= UINT64_MAX / 2) counter = 0;
        stem.resize(stem[digits - 1] == '_' ? digits - 1 : digits);
    }
    // Symbols keep 1023 characters: the counter must fit behind the stem,
    // or every candidate would be cut back to a taken path.
    if (stem.size() > 1000) stem.resize(1000);
    for (;;) {
        ++counter;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%03" PRIu64, counter);
        const Symbol candidate(stem + suffix);
        if (!Node::findNode(candidate) && !isReferencedName(references, candidate.c_str())) return candidate;
    }
}

void nameAsPlaced(Node* node) {
    if (!node || node->fullName().empty() || !EditorView::current().editorEnabled() ||
        SceneState::loadState() != SceneState::Running)
        return;
    if (!isReferencedName(nodeReferences(), node->fullName().c_str())) return;
    // The node holds its path itself, so the first free form past it comes.
    const std::string unique = makeUniqueName(node->fullName(), true).c_str();
    const std::size_t dot = unique.rfind('.');
    node->setName(Symbol(dot == std::string::npos ? unique : unique.substr(dot + 1)));
}

// ---- Definition deviation report -------------------------------------------------

namespace {

// Values that legitimately drift from their definitions while a level runs
// (sizes, physics state, editor-only lists) and would only be noise.
bool isExcludedFromReport(const PropertyBase* property) {
    static const char* const excludedPaths[] = {
        "Spatial2d::Def.size",
        "Component::Def.active",
        "RenderBase2D::Def.material",
        "Box2dFixture::Def.sensor",
        "Box2dFixture::Def.density",
        "Box2dFixture::Def.useBeginContactEvent",
        "Box2dFixture::Def.useEndContactEvent",
        "PhysicsAnimator::Def.forceAdaption",
        "Path::Def.points",
        "PilotBase::Def.direction",
        "AnimationStateMachine::Def.allStates",
        "AnimationStateMachine::Def.defaultState",
        "Stunnable::Def.worldColliders",
        "Stunnable::Def.worldExcluders",
        "Box2dBody::Def.awake",
        "Box2dBody::Def.gravityScale",
        "Box2dBody::Def.usePreSolveEvent",
        "Box2dBody::Def.usePostSolveEvent",
        "Box2dBody::Def.velocity",
        "Box2dBody::Def.angularVelocity",
    };
    static const char* const excludedOwners[] = {"Box2dJoint::Def", "Box2dRevoluteJoint::Def",
                                                 "Box2dPrismaticJoint::Def", "Box2dRopeJoint::Def"};
    if (std::strcmp(property->name.c_str(), "transparent") == 0) return true;
    for (const char* path : excludedPaths)
        if (std::strcmp(property->path.c_str(), path) == 0) return true;
    for (const char* owner : excludedOwners)
        if (std::strcmp(property->ownerClass.c_str(), owner) == 0) return true;
    return false;
}

void collectComponentDeviations(Node* node, Component* component) {
    const ComponentType* type = component ? component->getType() : nullptr;
    const Component::Def* def = component ? component->ownDef() : nullptr;
    if (!type || !def) return;
    std::vector<PropertyBase*> defProperties;
    ComponentManager::getDefProperties(defProperties, type->name);
    std::string defText;
    std::string liveText;
    for (const PropertyBase* defProperty : defProperties) {
        if (!defProperty->serialisable || !defProperty->visible || defProperty->typeCode == ValueType::None) continue;
        if (isExcludedFromReport(defProperty)) continue;
        // A definition value without a live twin has nothing to compare.
        const PropertyBase* live = ComponentManager::findProperty(type->name, defProperty->name.c_str());
        if (!live) continue;
        live->toText(component, liveText);
        defProperty->toText(def, defText);
        if (defText == liveText) continue;
        deviations().emplace(live->path.c_str(), Deviation{node->fullName().c_str(), defText, liveText});
    }
}

} // namespace

Deviations& deviations() {
    static Deviations entries;
    return entries;
}

void collectDefDeviations(Node* node) {
    if (!node) return;
    for (Component* component : node->components()) collectComponentDeviations(node, component);
    for (Node* child : node->children()) collectDefDeviations(child);
}

void reportDefDeviations() {
    deviations().clear();
    for (Node* root : Node::rootNodes())
        if (root && root->persistent() && std::strcmp(root->scope().c_str(), "level") == 0) collectDefDeviations(root);
    for (const auto& [path, deviation] : deviations())
        TUL_LOG("%s - %s: %s -> %s", path.c_str(), deviation.nodePath.c_str(), deviation.defText.c_str(),
                deviation.liveText.c_str());
}

} // namespace TUL::NodeUtils
