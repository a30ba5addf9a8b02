/*
 * Computes a node's scale, component sizes and position from a reference area, in two passes over
 * the whole tree. The stretch pass picks the reference area and leaves it in referenceSize, where
 * the snap pass reads it. All stretching comes before any placing, because placing measures world
 * bounds, which depend on the scales and sizes just set. Stage 2 has to come before stage 4, as it
 * supplies the design resolution that both the fallback area and the fixed mode use.
 */
#include "components/motion/Snap.h"

#include <string>
#include <vector>

#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "components/motion/Spatial2d.h"
#include "core/ConfigurationManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "utils/StringConversions.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Snap, UpdatePhase::None)

void Snap::registerStretchMode() {
    // Called ahead of the property registrations, several of which use ValueType::StretchMode.
    EnumDescriptor::define("StretchMode", ValueType::StretchMode,
                           {{"fixed", Stretch::Fixed},
                            {"flex", Stretch::Flex},
                            {"half", Stretch::Half},
                            {"max", Stretch::Max},
                            {"relative", Stretch::Relative},
                            {"none", Stretch::None}});
}

void Snap::registerProperties() {
    registerStretchMode();
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "Snap::Def";
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, d, "direction", "", true, &Def::direction, V2f(0.0f)));
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, d, "offset", "", true, &Def::offset, V2f(0.0f)));
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, d, "padding", "", true, &Def::padding, V2f(0.0f)));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::StretchMode, d, "stretch", "", true, &Def::stretch, i32(Stretch::Relative)));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::StretchMode, d, "stretchX", "", true, &Def::stretchX, i32(Stretch::Relative)));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::StretchMode, d, "stretchY", "", true, &Def::stretchY, i32(Stretch::Relative)));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::Geometry, d, "alignment", "", true, &Def::alignment, i32(Geometry::Center)));
    const char* s = "Snap";
    pm.registerProperty(new Property<Snap, V2f>(ValueType::Vec2f, s, "direction", "", true, &Snap::direction, V2f(0.0f)));
    pm.registerProperty(new Property<Snap, V2f>(ValueType::Vec2f, s, "offset", "", true, &Snap::offset, V2f(0.0f)));
    pm.registerProperty(new Property<Snap, V2f>(ValueType::Vec2f, s, "padding", "", true, &Snap::padding, V2f(0.0f)));
    pm.registerProperty(
        new Property<Snap, i32>(ValueType::StretchMode, s, "stretch", "", true, &Snap::stretch, i32(Stretch::Relative)));
    pm.registerProperty(
        new Property<Snap, i32>(ValueType::StretchMode, s, "stretchX", "", true, &Snap::stretchX, i32(Stretch::Relative)));
    pm.registerProperty(
        new Property<Snap, i32>(ValueType::StretchMode, s, "stretchY", "", true, &Snap::stretchY, i32(Stretch::Relative)));
    pm.registerProperty(
        new Property<Snap, i32>(ValueType::Geometry, s, "alignment", "", true, &Snap::alignment, i32(Geometry::Center)));
    pm.registerProperty(new CallbackProperty<Snap, &Snap::doSnap>(s, "snap", ""));
}

namespace {
V2f readDesignResolution() {
    ConfigurationManager& config = ConfigurationManager::instance();
    V2f value(0.0f, 0.0f);
    const ConfigurationValue* entry = config.findValue("designResolution", "rendering");
    if (!entry)
        return value;
    const std::string text = config.getValueText(entry);
    // The entry holds two numbers parted by a space, so "1280 720" reads as (1280, 720). Without
    // an entry the result stays (0, 0).
    StringUtils::fromStringV2f(value, text.c_str(), ' ');
    return value;
}

// The product of the scales of the node and its ancestors.
V2f treeScale(const Node* node) {
    // Dividing a world length by this product gives the length in the node's own units: 400 world
    // units under a total scale of 2 are 200 local ones.
    V2f product(1.0f, 1.0f);
    for (const Node* n = node; n; n = n->parent()) product *= n->scale();
    return product;
}
} // namespace

void Snap::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2) {
        designResolution = readDesignResolution();
        // A starting value: doStretch replaces it only for a node that follows its parent or sits
        // on a screen-space layer with a camera.
        referenceSize = designResolution;
    } else if (stage == 4 && m_node) {
        Node* root = m_node->root();
        stretchTree(root);
        snapTree(root);
    }
}

// Works in three steps whose order matters: choose the reference area, scale the node, then resize
// its Spatial2d components. The sizes are divided by the tree scale, so the node's new scale must
// be set before they are computed.
void Snap::doStretch() {
    Node* node = m_node;
    if (!node)
        return;
    Layer::Value layer = node->layer();
    // A node without a layer of its own takes the root's, so that the camera lookup has a layer to
    // work with.
    if (layer == Layer::none && node->root())
        layer = node->root()->layer();
    const Camera2D* camera = RenderManager::instance().cameraForLayer(layer);

    // The parent's bounds win over the viewport. The layer is checked for being negative before
    // the cast, since a negative value would become a huge unsigned one. When neither case
    // applies, referenceSize keeps what it held.
    Node* parent = node->parent();
    if (parent && node->useParentTransform())
        referenceSize = parent->getWorldBounds().size();
    else if (camera && layer >= 0 && Layer::isScreenSpace(static_cast<u32>(layer)))
        referenceSize = V2f(static_cast<f32>(camera->viewportRect.z), static_cast<f32>(camera->viewportRect.w));

    // Fixed ignores the node's current scale: a design of 1920 by 1080 in a window of 1280 by 720
    // gives 1.5 on both axes. Flex and None reach the last branch and leave the scale alone.
    if (stretch != Stretch::Relative && camera) {
        const V2f window(static_cast<f32>(camera->resolution.x), static_cast<f32>(camera->resolution.y));
        const V2f own = node->scale();
        bool changed = true;
        V2f scale = own;
        if (stretch == Stretch::Half)
            scale = V2f(window.x / own.x * 0.5f, window.y / own.y * 0.5f);
        else if (stretch == Stretch::Max)
            scale = V2f(window.x / own.x, window.y / own.y);
        else if (stretch == Stretch::Fixed)
            scale = V2f(designResolution.x / window.x, designResolution.y / window.y);
        else
            changed = false;
        if (changed)
            node->setScale(scale);
    }

    // Here neither axis would change, and leaving early also keeps the padding from being taken
    // off. A mixed pair such as Relative with None goes on, so its sizes do lose the padding.
    if (stretchX == stretchY && (stretchX == Stretch::Relative || stretchX == Stretch::None))
        return;
    const V2f p = treeScale(node);
    std::vector<Component*> spatials;
    node->getComponents(spatials, static_cast<u16>(Spatial2d::s_componentType.id), true, false, true);
    for (Component* component : spatials) {
        auto* spatial = static_cast<Spatial2d*>(component);
        const V2f size = spatial->size();
        f32 width = size.x;
        f32 height = size.y;
        // With a reference width of 800 and a tree scale of 2, Max gives a local width of 400,
        // which covers 800 in the world, and Half gives 200.
        if (stretchX == Stretch::Max)
            width = referenceSize.x / p.x;
        else if (stretchX == Stretch::Half)
            width = referenceSize.x / p.x * 0.5f;
        if (stretchY == Stretch::Max)
            height = referenceSize.y / p.y;
        else if (stretchY == Stretch::Half)
            height = referenceSize.y / p.y * 0.5f;
        // Without an aspect a relative dimension keeps its own length.
        const bool hasAspect = size.x != 0.0f && size.y != 0.0f;
        if (hasAspect) {
            // The relative axis follows the other one, which has its final length by now. For a
            // size of (200, 100) the aspect is 2: a height stretched to 300 gives a width of 600.
            // Both axes cannot be relative here, because that pair returned above.
            const f32 aspect = size.x / size.y;
            if (stretchX == Stretch::Relative)
                width = aspect * height;
            if (stretchY == Stretch::Relative)
                height = width / aspect;
        }
        // Padding is a total per axis in local units, not per side, and comes off after the aspect
        // was applied: 600 by 300 with padding (10, 10) becomes 590 by 290.
        spatial->setSize(V2f(width - padding.x, height - padding.y));
    }
}

// Uses the referenceSize left by the last doStretch, or by stage 2 if that did not change it, so
// the "snap" callback places the node without choosing the area again.
void Snap::doSnap() {
    Node* node = m_node;
    if (!node)
        return;
    const V2f p = treeScale(node);
    const Rect2f& bounds = node->getWorldBounds();
    // Half the world bounds, brought back to local units by the tree scale.
    const f32 hw = bounds.width() * 0.5f / p.x;
    const f32 hh = bounds.height() * 0.5f / p.y;
    // Direction is a fraction of the area measured from the origin: an area of 800 by 600 with
    // direction (-0.5, 0.5) and offset (10, -10) gives (-390, 290).
    f32 x = referenceSize.x * direction.x + offset.x;
    f32 y = referenceSize.y * direction.y + offset.y;
    // The name tells to which side of the point the node is moved by half its extent, with y
    // growing upwards: Left with hw = 40 turns x = -390 into -430. Center and unknown values keep
    // the point.
    switch (alignment) {
    case Geometry::Left: x -= hw; break;
    case Geometry::Right: x += hw; break;
    case Geometry::Top: y += hh; break;
    case Geometry::Bottom: y -= hh; break;
    case Geometry::TopLeft: x -= hw; y += hh; break;
    case Geometry::TopRight: x += hw; y += hh; break;
    case Geometry::BottomLeft: x -= hw; y -= hh; break;
    case Geometry::BottomRight: x += hw; y -= hh; break;
    default: break;
    }
    node->setPosition(V2f(x, y));
    // A node with a physics body needs the position in both places, or the two would disagree.
    if (Box2dBody* body = bodyOf(node))
        body->setPosition(V2f(x, y));
}

void Snap::stretchTree(Node* node) {
    if (!node)
        return;
    // A node is stretched before its children, because a child may take this node's world bounds
    // as its reference area. The type test is exact, so a type derived from Snap would be passed
    // over.
    for (Component* component : node->components())
        if (component && component->getType() == &s_componentType)
            static_cast<Snap*>(component)->doStretch();
    for (Node* child : node->children()) stretchTree(child);
}

void Snap::snapTree(Node* node) {
    if (!node)
        return;
    for (Component* component : node->components())
        if (component && component->getType() == &s_componentType)
            static_cast<Snap*>(component)->doSnap();
    for (Node* child : node->children()) snapTree(child);
}

// Stores values without laying anything out; this class does that at stage 4, while reinit runs
// stage 1.
void Snap::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    direction = own->direction;
    offset = own->offset;
    padding = own->padding;
    stretch = own->stretch;
    stretchX = own->stretchX;
    stretchY = own->stretchY;
    alignment = own->alignment;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Snap::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // referenceSize and designResolution are left out, as the init stages and doStretch derive
    // them again.
    own->direction = direction;
    own->offset = offset;
    own->padding = padding;
    own->stretch = stretch;
    own->stretchX = stretchX;
    own->stretchY = stretchY;
    own->alignment = alignment;
}

Component::Def* Snap::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Snap::defaultDef() const {
    // Built on the first call, then shared by all callers and never deleted.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
