/*
 * Keeps the draw entry that a 2D renderer submits: sort key, transform and colour. Material,
 * layer, transparency and primitive type are fields packed into the one sort key, so the setters
 * here edit it in place and subclasses read the vertex format back from it. Stage 0 resets
 * everything for a reused object, then the Def is applied through the setters. Before drawing, a
 * subclass asks for the camera mask and can check that its vertices fit the material's format.
 */
#include "components/rendering/RenderBase2D.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "resources/MaterialManager.h"
#include "utils/StringConversions.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(RenderBase2D)

RenderBase2D::RenderBase2D(const ComponentType* type) : Spatial2d(type) {}

void RenderBase2D::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    using R = RenderBase2D;
    const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
    // The depth is never saved: the scene spreads it over the node tree
    // when it builds it.
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, "RenderBase2D::Def", "layerZ",
                                               "min=0 max=15 precision=10", false, &Def::layerZ, 8.0f));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, "RenderBase2D::Def", "visible", "", true, &Def::visible, true));
    pm.registerProperty(new Property<Def, Symbol>(ValueType::MaterialName, "RenderBase2D::Def", "material", "", true,
                                                  &Def::material, FixedSymbol("defaultMaterial")));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "RenderBase2D::Def", "useNodeTransform", "", true,
                                                 &Def::useNodeTransform, true));
    pm.registerProperty(new Property<Def, color4f>(ValueType::Color4f, "RenderBase2D::Def", "blendColor",
                                                   "precision=4", true, &Def::blendColor, white));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "RenderBase2D::Def", "needsCamera", "", true,
                                                &Def::needsCamera, true));

    pm.registerProperty(new RwProperty<R, f32, &R::layerZ, &R::setLayerZ>(
        ValueType::F32, "RenderBase2D", "layerZ", "min=0 max=15 precision=10 ", false, 8.0f));
    pm.registerProperty(
        new RwProperty<R, bool, &R::visible, &R::setVisible>(ValueType::Bool, "RenderBase2D", "visible", "", true, true));
    pm.registerProperty(new RwProperty<R, Symbol, &R::material, &R::setMaterial>(
        ValueType::MaterialName, "RenderBase2D", "material", "", true, FixedSymbol("defaultMaterial")));
    pm.registerProperty(new RwProperty<R, bool, &R::useNodeTransform, &R::setUseNodeTransform>(
        ValueType::Bool, "RenderBase2D", "useNodeTransform", "", true, true));
    // Goes through setSavedBlendColor, so that writing the property changes both the saved colour
    // and the one being drawn.
    pm.registerProperty(new RwProperty<R, color4f, &R::blendColor, &R::setSavedBlendColor>(
        ValueType::Color4f, "RenderBase2D", "blendColor", "precision=4", true, white));
    pm.registerProperty(new WoProperty<R, f32, &R::setAlpha>(ValueType::F32, "RenderBase2D", "alpha", "show=false", false));
    pm.registerProperty(
        new Property<R, bool>(ValueType::Bool, "RenderBase2D", "needsCamera", "", true, &R::needsCamera, true));
}

void RenderBase2D::onInitStage(const Component::Def* def, u32 stage) {
    Spatial2d::onInitStage(def, stage);
    if (stage == 0) {
        m_material = nullptr;
        m_materialInstance = nullptr;
        m_materialName = Symbol();
        // Subclasses that set key fields at stage 0 must do so after calling this method, or the
        // fresh entry discards them.
        drawEntry = RenderQueueEntry();
        // A pooled object is reused: nothing of its former owner stays.
        m_savedBlendColor = color4f(1.0f, 1.0f, 1.0f, 1.0f);
        m_layerZ = 8.0f;
        m_visible = true;
        m_useNodeTransform = true;
        needsCamera = true;
        m_formatWarnedMaterial = 0;
        m_keepLocalVertices = false;
        m_lastDrawIndex = noDraw;
    } else if (stage == 2) {
        // Looks at the alpha once, at this stage; a colour that turns translucent later does not
        // pass through here.
        if (drawEntry.colour.a < 1.0f && m_node)
            m_node->setBlendable(true);
    }
}

void RenderBase2D::release() {
    // Stage 0 merely nulls the instance pointer for the next owner, so an instance not unloaded
    // here would lose its last reference from this renderer.
    releaseMaterialInstance();
    Spatial2d::release();
}

u32 RenderBase2D::applyActive(bool active) {
    // Only the change from inactive to active invalidates the node's transform; activating an
    // active renderer again does not.
    if (active && !isActive() && m_node)
        m_node->invalidateTransform();
    return Spatial2d::applyActive(active);
}

void RenderBase2D::applyRenderDef(const Def& def) {
    // Goes straight to Component, past the readDef of the classes between; the size is applied by
    // the next line instead. setSize is virtual, so a subclass that caches geometry, such as
    // RectRenderer, rebuilds it here.
    Component::readDef(&def, false);
    setSize(def.size);
    setLayerZ(def.layerZ);
    m_visible = def.visible;
    // An empty material name in the Def leaves the current material in place, because setMaterial
    // ignores it.
    setMaterial(def.material);
    setUseNodeTransform(def.useNodeTransform);
    m_savedBlendColor = def.blendColor;
    drawEntry.colour = def.blendColor;
    needsCamera = def.needsCamera;
}

void RenderBase2D::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // A reinit repeats stage 1 only. Stage 0 would reset the colour, depth and material that were
    // just applied.
    applyRenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void RenderBase2D::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Spatial2d::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->layerZ = m_layerZ;
    d->visible = m_visible;
    // Gives the source's name even while an instance is in use, so the name of a private instance
    // never gets into a Def.
    d->material = material();
    d->useNodeTransform = m_useNodeTransform;
    // The colour in force, so a save made during an effect keeps what is seen.
    d->blendColor = drawEntry.colour;
    d->needsCamera = needsCamera;
}

Component::Def* RenderBase2D::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RenderBase2D::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The flag lives in the sort key alone; there is no member to keep in step with it.
bool RenderBase2D::transparent() const { return Renderer2D::keyField(drawEntry.sortKey, Renderer2D::TransparentField) != 0; }

void RenderBase2D::setTransparent(bool transparent) {
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::TransparentField, transparent ? 1u : 0u);
}

void RenderBase2D::setLayerZ(f32 z) {
    // Stored before the event goes out, since listeners work out their depth anew inside the call.
    // The value is taken as it comes: the range 0 to 15 appears only in the property's attributes.
    m_layerZ = z;
    if (m_node)
        EventManager::instance().send(m_node, "depthChanged", nullptr);
}

Symbol RenderBase2D::material() const {
    // The instance names its source itself: a refresh may have replaced or
    // unloaded the material the base pointer was taken from.
    if (m_materialInstance)
        return m_materialInstance->sourceName();
    return m_material ? Symbol(m_material->name()) : m_materialName;
}

void RenderBase2D::applyMaterialToKey(const Material* material) {
    u64& key = drawEntry.sortKey;
    if (material) {
        // Overwrites the material's fields in the key, so the vertex stride that subclasses
        // compare against changes along with the material.
        Renderer2D::setKeyMaterial(key, material);
    } else {
        // No material at all (not even the default one): the key names none.
        for (u32 field : {Renderer2D::ProgramField, Renderer2D::MaterialField, Renderer2D::ColourField,
                          Renderer2D::TexcoordField})
            Renderer2D::setKeyField(key, field, 0);
    }
    RenderManager::instance().vertexBatch(key, 0, 0);
}

void RenderBase2D::setMaterial(Symbol name) {
    if (name.empty())
        return;
    // Keeps the requested name, so that material() can still report it when the lookup yields no
    // material.
    m_materialName = name;
    // Materials are filed under fixed names: a name the fixed table lacks
    // names no material, and looking it up must not make it permanent.
    m_material = MaterialManager::instance().get(FixedSymbol::find(name.c_str()));
    // A private instance belongs to the former material and is dropped with it; a caller that
    // needs one for the new material has to call createMaterialInstance again.
    if (m_materialInstance) {
        MaterialManager::instance().unload(m_materialInstance->name());
        m_materialInstance = nullptr;
    }
    applyMaterialToKey(m_material);
}

std::string RenderBase2D::materialInstanceName() const {
    // Built whole: a cut name could be shared by two renderers of long node
    // paths, which would then share one material.
    std::string name = material().c_str();
    name += '.';
    if (m_node)
        name += m_node->fullName().c_str();
    name += '.';
    name += std::to_string(static_cast<u32>(handle().index()));
    return name;
}

Shader* RenderBase2D::drawShader() const {
    const Material* m = drawMaterial();
    return m ? m->shader() : nullptr;
}

Material* RenderBase2D::createMaterialInstance() {
    // Repeated calls return the same instance, so callers need not remember whether they have made
    // one.
    if (m_materialInstance)
        return m_materialInstance;
    if (!m_material)
        return nullptr;
    m_materialInstance = MaterialManager::instance().createInstance(m_material->name(), FixedSymbol(materialInstanceName()));
    // If no instance could be made, the key stays on the shared material and the caller gets null.
    if (m_materialInstance)
        applyMaterialToKey(m_materialInstance);
    return m_materialInstance;
}

void RenderBase2D::releaseMaterialInstance() {
    if (!m_materialInstance)
        return;
    // Back to the source, looked up again by name: the instance outlives a
    // refresh that replaced or unloaded it.
    const FixedSymbol source = m_materialInstance->sourceName();
    MaterialManager::instance().unload(m_materialInstance->name());
    m_materialInstance = nullptr;
    setMaterial(source);
}

void RenderBase2D::setUseNodeTransform(bool use) {
    m_useNodeTransform = use;
    if (m_node)
        m_node->invalidateTransform();
}

void RenderBase2D::setSavedBlendColor(const color4f& color) {
    // Sets both colours, so a change that an effect made to the drawn colour is overwritten.
    m_savedBlendColor = color;
    drawEntry.colour = color;
}

static_assert(RenderManager::allCameras == ~0u, "cameraMask() gives every camera as ~0u");

u32 RenderBase2D::cameraMask(f32 viewScale) const {
    // A mask of 0 tells the caller to draw nothing. A hidden renderer gives 0 even when it needs
    // no camera, as this test comes first.
    if (!m_visible || !m_node)
        return 0;
    // Screen-space nodes and renderers that need no camera skip the visibility test, so viewScale
    // has no effect on them.
    if (!needsCamera || m_node->isInScreenSpace())
        return RenderManager::allCameras;
    return m_node->visibleCameraMaskScaled(true, viewScale);
}

void RenderBase2D::prefetchNode() const {
    if (m_node)
        m_node->prefetchCameraTest();
}

void RenderBase2D::refreshRenderTransform() {
    Node* node = m_node;
    if (!node)
        return;
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::LayerField, static_cast<u32>(node->layer()));
    // With the identity, vertices are drawn at the coordinates they were built with, whatever the
    // node's position. The layer above still comes from the node in both cases.
    drawEntry.transform = m_useNodeTransform ? node->worldTransform() : MathUtils::m23Identity();
}

u32 RenderBase2D::drawId() const { return static_cast<u32>(handle().value()); }

} // namespace TUL

namespace TUL {

bool RenderBase2D::reportVertexFormat(u32 floatsPerVertex) {
    const u32 stride = Renderer2D::vertexStride(drawEntry.sortKey);
    if (stride == floatsPerVertex)
        return true;
    // The added 1 keeps 0 free to mean "nothing reported yet": material field 0 becomes 1, which
    // differs from the reset value, so its first mismatch is logged too.
    const u32 material = Renderer2D::keyField(drawEntry.sortKey, Renderer2D::MaterialField) + 1;
    // Only the last reported material is remembered. A renderer that fails each frame with one
    // material logs once, while switching between two unsuitable ones logs at each switch.
    if (m_formatWarnedMaterial != material) {
        m_formatWarnedMaterial = material;
        const Material* m = drawMaterial();
        TUL_LOG("%s on '%s': material '%s' takes %u floats per vertex, the renderer builds %u; nothing is drawn",
                getType()->className, getNode() ? getNode()->fullName().c_str() : "", m ? m->name().c_str() : "",
                stride, floatsPerVertex);
    }
    return false;
}

} // namespace TUL
