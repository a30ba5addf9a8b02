/*
 * Holds the editor's selection as an ordered list of node handles and does the editing that works
 * on it: picking, framing, clipboard, colour and grouping. Handles are turned into nodes at the
 * moment of use, because a selected node can die at any time. The order counts, since the first
 * node supplies the colour to copy and the scope, parent and layer of a new group. Changes are
 * announced through changed(), and one operation may send several events. Grouping and ungrouping
 * are counterparts: one moves the layer from the members to the group, the other hands it back.
 */
#include "ui/tulved/NodeSelection.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tinyxml.h>

#include "components/box2d/Box2dBody.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/Rect2f.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/System.h"
#include "ui/tulved/GUIManager.h"
#include "utils/Finder.h"
#include "utils/MathUtils.h"
#include "utils/StringConversions.h"

namespace TUL {

namespace {

// The director's camera has priority over the first one. The result can be null, which callers
// have to allow for.
Camera2D* selectionPickCamera() {
    RenderManager& render = RenderManager::instance();
    if (Camera2D* directors = render.directorsCamera()) return directors;
    return render.firstCamera();
}

bool selectionLayerPickable(u32 layer) {
    // Shifting a 64-bit value by 64 or more is undefined, so such layers are refused before the
    // bit is made. Layer 3, for example, tests bit value 8.
    if (layer >= 64) return false;
    const u64 bit = u64(1) << layer;
    return (Layer::visibleMask() & bit) != 0 && (Layer::lockedMask() & bit) == 0;
}

// Layers from 64 up count as not locked, so removeLocked keeps their nodes although they can't be
// picked.
bool selectionLayerLocked(u32 layer) { return layer < 64 && (Layer::lockedMask() & (u64(1) << layer)) != 0; }

bool selectionPartlyVisibleToo() { return GUIManager::instance().selectPartiallyVisibleNodes; }

// The node must not be null, but the result is null for a node without a renderer.
RenderBase2D* selectionFirstRenderer(Node* node) {
    std::vector<Component*> found;
    node->getComponents(found, static_cast<u16>(RenderBase2D::s_componentType.id), true, false, true);
    return found.empty() ? nullptr : static_cast<RenderBase2D*>(found.front());
}

bool selectionHasBody(const Node* node) { return node && node->getComponent<Box2dBody>() != nullptr; }

// Moves without an undo step, writing the definition.
void selectionMove(Node* node, const V2f& position) { NodeUtils::moveTo(node, position, true, false); }

} // namespace

// The event is looked up by name each time, and nothing is sent when the lookup finds none.
void NodeSelection::changed() {
    if (Event* event = EventManager::instance().getEvent(Symbol("Tulvared_SelectionChanged"))) event->send(this);
}

// Looks at the front handle only: if that node is dead the result is null, even when later nodes
// are alive.
Node* NodeSelection::firstNode() const { return nodes.empty() ? nullptr : Node::get(nodes.front()); }

bool NodeSelection::hasCurrentParent() const { return hasParent && Node::isValid(currentParent); }

bool NodeSelection::contains(PoolHandle node) const {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

// An empty selection counts as all alive.
bool NodeSelection::allAlive() const {
    return std::all_of(nodes.begin(), nodes.end(), [](PoolHandle h) { return Node::isValid(h); });
}

void NodeSelection::add(PoolHandle node) {
    // A handle is held once; adding it again changes nothing and sends no event.
    if (contains(node)) return;
    nodes.push_back(node);
    changed();
}

void NodeSelection::addNode(Node* node) {
    if (node) add(node->handle());
}

void NodeSelection::selectOnly(PoolHandle node) {
    // The list is emptied directly and not with clear(), so that only the event from add is sent.
    nodes.clear();
    add(node);
}

void NodeSelection::remove(PoolHandle node) {
    auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found == nodes.end()) return;
    nodes.erase(found);
    changed();
}

// Sends the event even when the list was empty already.
void NodeSelection::clear() {
    nodes.clear();
    changed();
}

void NodeSelection::addAll(const std::vector<Node*>& list) {
    // addNode skips null entries and duplicates, and sends one event for each node it really adds.
    for (Node* node : list) addNode(node);
    removeLocked();
}

// Sends no event itself. Dead handles stay in the list, as their layer can't be read; purgeDead is
// what drops them.
void NodeSelection::removeLocked() {
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](PoolHandle h) {
                                   Node* node = Node::get(h);
                                   return node && selectionLayerLocked(node->layer());
                               }),
                nodes.end());
}

void NodeSelection::purgeDead() {
    const std::size_t before = nodes.size();
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [](PoolHandle h) { return !Node::isValid(h); }),
                nodes.end());
    // Only dead handles were taken out, so an equal size means nothing changed and no event is
    // due.
    if (nodes.size() != before) changed();
}

void NodeSelection::selectLayer(u32 layer) {
    clear();
    std::vector<Node*> all;
    // The rectangle covers the whole float range, so no node is left out for its position.
    Node::findNodesInRect(Rect2f(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX), all, nullptr, nullptr, true, true, false);
    // Handles are pushed directly to avoid an event per node; the single changed() at the end
    // announces the full list.
    for (Node* node : all)
        if (static_cast<u32>(node->layer()) == layer && !contains(node->handle())) nodes.push_back(node->handle());
    removeLocked();
    changed();
}

void NodeSelection::collectInRect(f32 minX, f32 minY, f32 maxX, f32 maxY, Node* parent, bool additive, bool inside) {
    // Only one level is searched: the direct children of the parent, or the root nodes when there
    // is none. The search gets a copy, not the live list.
    const std::vector<Node*>& candidates = parent ? parent->children() : Node::rootNodes();
    const std::vector<Node*> copyOfCandidates = candidates;
    std::vector<Node*> found;
    const Rect2f rect(minX, minY, maxX, maxY);
    const bool partly = selectionPartlyVisibleToo();
    Camera2D* camera = selectionPickCamera();
    if (inside)
        Node::findNodesInsideRect(rect, found, &copyOfCandidates, camera, false, partly);
    else
        Node::findNodesInRect(rect, found, &copyOfCandidates, camera, false, partly, true);
    // Without additive, a rectangle that hits nothing still empties the selection; with it, the
    // former nodes stay.
    if (!additive) clear();
    addAll(found);
}

void NodeSelection::selectInRect(f32 minX, f32 minY, f32 maxX, f32 maxY, Node* parent, bool additive) {
    collectInRect(minX, minY, maxX, maxY, parent, additive, false);
}

void NodeSelection::selectInsideRect(f32 minX, f32 minY, f32 maxX, f32 maxY, Node* parent, bool additive) {
    collectInRect(minX, minY, maxX, maxY, parent, additive, true);
}

// Returns the smallest suitable node near the point, or the null handle. All the hits of the
// search stay in found, including those passed over here.
PoolHandle NodeSelection::pickNode(const V2f& point, std::vector<Node*>& found, bool includeChildren,
                                   const std::vector<Node*>* candidates) {
    found.clear();
    Camera2D* camera = selectionPickCamera();
    const V2f pixel = camera ? camera->pixelSize() : V2f(0.0f, 0.0f);
    // The square reaches five screen pixels each way, measured in world units: a pixel size of
    // 0.02 gives 0.1 on each side. Without a camera it shrinks to the point itself.
    const Rect2f square(point.x - 5.0f * pixel.x, point.y - 5.0f * pixel.y, point.x + 5.0f * pixel.x,
                        point.y + 5.0f * pixel.y);
    Node::findNodesInRect(square, found, candidates, camera, false, selectionPartlyVisibleToo(), false);

    Camera2D* first = RenderManager::instance().firstCamera();
    const Rect2f view = first ? Rect2f(first->viewBounds.x, first->viewBounds.y, first->viewBounds.z,
                                       first->viewBounds.w)
                              : Rect2f();
    f32 bestSize = FLT_MAX;
    Node* best = nullptr;
    for (Node* node : found) {
        if (!includeChildren && node->parent()) continue;
        if (!node->isActive()) continue;
        if (node->layer() == Layer::none) continue;
        const Rect2f bounds = node->getLayerBounds(first);
        // A node that covers the whole view is passed over, or a backdrop could catch clicks
        // anywhere. With a view of 0 to 10 by 0 to 6, bounds of -1 to 11 by -1 to 7 are skipped,
        // but 0 to 10 by 1 to 6 are not.
        if (first && bounds.minX <= view.minX && bounds.maxX >= view.maxX && bounds.minY <= view.minY &&
            bounds.maxY >= view.maxY)
            continue;
        const f32 w = bounds.maxX - bounds.minX;
        const f32 h = bounds.maxY - bounds.minY;
        // The size is the squared diagonal, not the area: 3 by 4 gives 25 and beats 5 by 1 with
        // 26.
        const f32 size = w * w + h * h;
        // On equal sizes the later node in found wins.
        if (size <= bestSize && selectionLayerPickable(node->layer())) {
            bestSize = size;
            best = node;
        }
    }
    return best ? best->handle() : PoolHandle();
}

void NodeSelection::computeBounds(SelectionBounds& bounds) {
    bounds = SelectionBounds();
    Camera2D* first = RenderManager::instance().firstCamera();
    if (nodes.size() == 1) {
        Node* node = Node::get(nodes.front());
        // This can change the selection: a lone dead node is dropped, with an event, and the
        // bounds stay at their defaults.
        if (!node) {
            clear();
            return;
        }
        const Rect2f r = node->getLayerBounds(first);
        bounds.minX = r.minX;
        bounds.minY = r.minY;
        bounds.maxX = r.maxX;
        bounds.maxY = r.maxY;
        // A single node is framed around its own pivot, while several use the mean of their world
        // positions.
        bounds.pivot = node->pivotWorldPosition();
    } else {
        // Starts inside out, so the first live node replaces all four sides.
        Rect2f r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        V2f sum(0.0f, 0.0f);
        u32 live = 0;
        for (PoolHandle h : nodes) {
            Node* node = Node::get(h);
            if (!node) continue;
            const Rect2f b = node->getLayerBounds(first);
            r.minX = std::min(r.minX, b.minX);
            r.minY = std::min(r.minY, b.minY);
            r.maxX = std::max(r.maxX, b.maxX);
            r.maxY = std::max(r.maxY, b.maxY);
            sum += node->worldPosition();
            ++live;
        }
        // No live node: a zero record, as the frame is drawn for none.
        if (live == 0) return;
        bounds.minX = r.minX;
        bounds.minY = r.minY;
        bounds.maxX = r.maxX;
        bounds.maxY = r.maxY;
        // Nodes at (0, 0) and (4, 2) give the pivot (2, 1). Dead nodes count neither in the sum
        // nor in the divisor.
        bounds.pivot = sum / static_cast<f32>(live);
    }
    const f32 midX = (bounds.maxX - bounds.minX) * 0.5f + bounds.minX;
    const f32 midY = (bounds.maxY - bounds.minY) * 0.5f + bounds.minY;
    // The corners run from minimum x, maximum y through maximum x and back round. Edge centre i
    // lies between corner i and the next one, with 3 leading back to 0; keep both orders in step.
    bounds.corners[0] = V2f(bounds.minX, bounds.maxY);
    bounds.corners[1] = V2f(bounds.maxX, bounds.maxY);
    bounds.corners[2] = V2f(bounds.maxX, bounds.minY);
    bounds.corners[3] = V2f(bounds.minX, bounds.minY);
    bounds.edgeCentres[0] = V2f(midX, bounds.maxY);
    bounds.edgeCentres[1] = V2f(bounds.maxX, midY);
    bounds.edgeCentres[2] = V2f(midX, bounds.minY);
    bounds.edgeCentres[3] = V2f(bounds.minX, midY);
}

void NodeSelection::deleteSelected() {
    for (PoolHandle h : nodes) {
        Node* node = Node::get(h);
        // Nodes with an empty scope are not destroyed, though they leave the selection too. Each
        // handle is looked up in its turn, so a node that went with an earlier one is skipped.
        if (node && !node->scope().empty()) Node::destroy(node, false);
    }
    clear();
}

void NodeSelection::copy() {
    Tulvar::instance().setPaused(true);
    struct Keyed {
        f32 key;
        Node* node;
    };
    std::vector<Keyed> ordered;
    for (PoolHandle h : nodes) {
        Node* node = Node::get(h);
        if (!node) continue;
        RenderBase2D* renderer = selectionFirstRenderer(node);
        // Nodes without a renderer sort as z 0. Selected nodes with z 2, none and -1 are written
        // as -1, none, 2; the stable sort keeps the selection order for equal values.
        ordered.push_back({renderer ? renderer->layerZ() : 0.0f, node});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::string text;
    TemplateManager& templates = TemplateManager::instance();
    for (const Keyed& entry : ordered) {
        // The outer element only catches what save writes. Its first child alone is printed, so
        // the clipboard text is a row of node elements without a common root, which paste walks as
        // siblings.
        TiXmlElement scratch("copy");
        entry.node->save(&scratch, !templates.isInstance(entry.node), false);
        const TiXmlElement* written = scratch.FirstChildElement();
        if (!written) continue;
        TiXmlPrinter printer;
        printer.SetIndent("\t");
        printer.SetLineBreak("\n");
        written->Accept(&printer);
        text += printer.CStr();
    }
    System::setClipboardText(text.c_str());
}

void NodeSelection::paste(PoolHandle parentHandle, bool centre, const V2f& position) {
    Tulvar::instance().setPaused(true);
    const std::string text = System::getClipboardText();
    TiXmlDocument document;
    document.Parse(text.c_str());
    // Tested before clear(), so text that can't be read as XML leaves the selection standing.
    if (document.Error() || !document.FirstChildElement()) {
        changed();
        return;
    }
    Node* parent = Node::fromHandle(parentHandle);
    clear();
    // FLT_MAX in either coordinate means that no position is given, and the nodes stay where their
    // XML puts them.
    const bool positionGiven = position.x != FLT_MAX && position.y != FLT_MAX;
    Camera2D* first = RenderManager::instance().firstCamera();
    TemplateManager& templates = TemplateManager::instance();
    const PropertyBase* positionProperty = Node::defPropertyHandles().position;
    V2f sum(0.0f, 0.0f);
    u32 made = 0;
    for (const TiXmlElement* element = document.FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        Node* node = Node::createFromXml(element, Symbol("level"));
        if (!node) continue;
        if (!parent) {
            if (positionGiven)
                selectionMove(node, first ? first->applyParallax(position, node->layer()) : position);
            // A root node needs a real layer, since pickNode passes over Layer::none, which
            // group() gives to members. The definition and the live node are both set.
            if (node->layer() == Layer::none) {
                if (node->def()) node->def()->layer = Layer::front;
                node->setLayer(Layer::front);
                node->updateLayer(Layer::front);
            }
            Node::rootNodes().push_back(node);
        } else {
            // A node with a body is refused under a parent without one. It is destroyed and left
            // out of the sum and count, and the remaining elements are still pasted.
            if (!selectionHasBody(parent) && selectionHasBody(node)) {
                char message[2048];
                std::snprintf(message, sizeof message, "%s", "cannot add physical node to non physical parent!");
                GUIManager::instance().notify(2, message);
                Node::destroy(node, false);
                continue;
            }
            parent->addChild(node->handle());
            NodeUtils::nameAsPlaced(node);
            if (positionGiven) {
                selectionMove(node, first ? first->applyParallax(position, node->layer()) : position);
                // The move wrote the position into the definition; here the mark of an override is
                // taken off that property again.
                templates.setOverridden(node, positionProperty, false);
            }
            // Setting the parent's own layer again runs its layer update with the new child in
            // place.
            parent->setLayer(parent->layer());
            parent->updateLayer(parent->layer());
        }
        addNode(node);
        Finder::addNode(node);
        EventManager::instance().getNodeEvent(node, "pasted")->send(node);
        sum += node->position();
        ++made;
    }
    if (centre && made > 0) {
        V2f target(0.0f, 0.0f);
        // Positions under a parent are relative to it, so the target there is the parent's origin.
        // Root nodes go to the middle of the first camera's view, or to the world origin without a
        // camera.
        if (!parent && first) target = first->screenToWorld(first->halfViewportPixelSize);
        // One shared offset keeps the nodes' arrangement: positions 2 and 4 with target 0 give an
        // offset of -3 and end at -1 and 1.
        const V2f offset = target - sum / static_cast<f32>(made);
        for (PoolHandle h : nodes)
            if (Node* node = Node::get(h)) selectionMove(node, node->position() + offset);
    }
    Node::assignRootDepths();
    changed();
}

void NodeSelection::copyColor() {
    Node* node = firstNode();
    RenderBase2D* renderer = node ? selectionFirstRenderer(node) : nullptr;
    // With no first node or no renderer the clipboard is emptied, and pasteColor then does
    // nothing.
    const std::string text = renderer ? StringUtils::toStringV4f(renderer->blendColor()) : std::string();
    System::setClipboardText(text.c_str());
}

void NodeSelection::pasteColor() {
    const std::string text = System::getClipboardText();
    if (text.empty()) return;
    V4f colour(0.0f, 0.0f, 0.0f, 0.0f);
    StringUtils::fromStringV4f(colour, text.c_str(), ' ');
    PropertyManager& properties = PropertyManager::instance();
    const PropertyBase* own = properties.findProperty("RenderBase2D", "blendColor");
    // The override mark belongs to the definition's property, so that is looked up from the
    // renderer's own; without it the colours are still set.
    const PropertyBase* defProperty = own ? properties.findDefPropertyOf(own) : nullptr;
    for (PoolHandle h : nodes) {
        Node* node = Node::get(h);
        RenderBase2D* renderer = node ? selectionFirstRenderer(node) : nullptr;
        if (!renderer) continue;
        renderer->setBlendColor(colour);
        // The colour goes into the definition as well as the live renderer, so the two agree.
        if (auto* def = static_cast<RenderBase2D::Def*>(renderer->ownDef())) def->blendColor = colour;
        if (defProperty) TemplateManager::instance().setOverridden(renderer, defProperty, true);
    }
    changed();
}

void NodeSelection::group() {
    if (nodes.size() < 2) return;
    Node* first = firstNode();
    if (!first) return;
    const Symbol scope = first->scope();
    Node* parent = first->parent();
    const Layer::Value firstLayer = first->layer();
    // All the checks come before the first change, so a node of another scope or parent leaves
    // everything as it was. Dead handles don't block the grouping.
    for (PoolHandle h : nodes) {
        Node* node = Node::get(h);
        if (node && (node->scope() != scope || node->parent() != parent)) return;
    }
    SelectionBounds frame;
    computeBounds(frame);
    // With two or more handles this is the mean of the live nodes' world positions, taken before
    // anything is moved.
    const V2f place = frame.pivot;

    Node* groupNode = NodeUtils::createNode(nullptr, FixedSymbol(scope));
    if (!groupNode) return;
    groupNode->initialize(nullptr);
    if (!parent) {
        selectionMove(groupNode, place);
        Node::rootNodes().push_back(groupNode);
    } else {
        parent->addChild(groupNode->handle());
        // Place is in world units, so it has to be converted for a group under a parent; a root
        // group takes it as it stands.
        selectionMove(groupNode, parent->worldToLocal(place));
    }
    for (PoolHandle h : nodes) {
        Node* node = Node::get(h);
        if (!node) continue;
        // Must be read before the node leaves its former parent, which its world position depends
        // on, and after the group has been placed. A root group at (2, 1) gives a member at (4, 2)
        // the local position (2, 1).
        const V2f local = groupNode->worldToLocal(node->worldPosition());
        if (Node* former = node->parent()) {
            former->removeChild(node->handle());
            node->clearParent();
        } else {
            Node::removeFromRootLists(node);
        }
        groupNode->addChild(node->handle());
        selectionMove(node, local);
        // Members give up their own layer and the group carries it. ungroup() recognises them by
        // this value in the definition.
        node->setLayer(Layer::none);
        node->updateLayer(Layer::none);
        if (node->def()) node->def()->layer = Layer::none;
    }
    std::vector<Node*> children = groupNode->children();
    NodeUtils::sortByDepth(children);
    // A root group takes the layer that the first node had before the loop cleared it, hence the
    // saved value.
    if (!parent) {
        if (groupNode->def()) groupNode->def()->layer = firstLayer;
        groupNode->setLayer(firstLayer);
        groupNode->updateLayer(firstLayer);
    } else {
        groupNode->setLayer(parent->layer());
        groupNode->updateLayer(parent->layer());
    }
    Node::assignRootDepths();
    clear();
    addNode(groupNode);
    changed();
}

void NodeSelection::ungroup() {
    // Works on one group at a time; with more nodes selected, nothing changes. A dead one is still
    // cleared from the selection.
    if (nodes.size() > 1) return;
    Node* group = firstNode();
    clear();
    if (!group) return;
    // Only the group's own non-uniform transform is baked into its
    // children: each child's world matrix is carried over whole below, and
    // baking a child's own transform would clear its rotation, scale and
    // shear.
    if (NodeUtils::hasNonUniformTransform(group)) NodeUtils::applyTransform(group, false);
    Node* parent = group->parent();
    const Layer::Value groupLayer = group->layer();
    // A copy, because removeChild changes the group's own list during the loop.
    const std::vector<Node*> children = group->children();
    for (Node* child : children) {
        // Taken before the child is detached, while the group's transform still counts in it.
        M33f world = MathUtils::m33FromM23(child->worldTransform());
        group->removeChild(child->handle());
        child->clearParent();
        if (parent) {
            // Turns the world matrix into one local to the new parent: with a plain parent at x
            // 10, a child at world x 13 gets local x 3. Without a parent the world matrix already
            // is the local one.
            world = parent->getInverseWorldTransform() * world;
            parent->addChild(child->handle());
        }
        // Only children without a layer of their own inherit the group's; others keep theirs.
        if (child->def() && child->def()->layer == Layer::none) {
            child->setLayer(groupLayer);
            child->updateLayer(groupLayer);
        }
        child->setLocalTransformM33f(world);
        if (Node::Def* def = child->def()) {
            // The name is looked at before storeInDef writes the live state, so a definition that
            // had no name is left without one.
            const Symbol name = def->name;
            child->storeInDef(*def);
            if (name.empty()) def->name = Symbol();
        }
        if (!parent) Node::rootNodes().push_back(child);
        addNode(child);
    }
    // A group with components of its own is more than a container: it stays as a childless node,
    // not selected, and has its transform marked as changed.
    if (group->components().empty()) {
        Node::destroy(group, false);
    } else {
        group->markTransformChanged(true, true);
    }
    // Runs last, once the root list has its final members.
    Node::assignRootDepths();
    changed();
}

} // namespace TUL
