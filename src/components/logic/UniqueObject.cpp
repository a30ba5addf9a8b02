/*
 * Gives a node an identity of level, path and template that outlives the node itself. Stage 2
 * decides whether that identity is stamped afresh, has only its path renewed, or is kept as read,
 * and then listens for a paste, which stamps it again. Changes are mirrored into the component's
 * own Def and marked overridden there. The definition must be read before stage 2, since an empty
 * path is what marks an object as new.
 */
#include "components/logic/UniqueObject.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(UniqueObject, UpdatePhase::None)

void UniqueObject::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, "UniqueObject::Def", "originalPath",
                                                       "", true, &Def::originalPath, FixedSymbol()));
    pm.registerProperty(new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, "UniqueObject::Def", "originalLevel",
                                                       "", true, &Def::originalLevel, FixedSymbol()));
    pm.registerProperty(
        new RwProperty<UniqueObject, FixedSymbol, &UniqueObject::getOriginalPath, &UniqueObject::setOriginalPath>(
            ValueType::FixedSymbolName, "UniqueObject", "originalPath", "", true, FixedSymbol()));
    pm.registerProperty(
        new RwProperty<UniqueObject, FixedSymbol, &UniqueObject::getOriginalLevel, &UniqueObject::setOriginalLevel>(
            ValueType::FixedSymbolName, "UniqueObject", "originalLevel", "", true, FixedSymbol()));
}

namespace {

// The property is looked up by name among those registered for the Def, so the string must match
// registerProperties exactly; an unknown name marks nothing and reports nothing.
void uniqueObjectMarkOverridden(const Component* component, const char* property) {
    if (const PropertyBase* found = PropertyManager::instance().findProperty("UniqueObject::Def", property))
        TemplateManager::instance().setOverridden(component, found, true);
}

} // namespace

void UniqueObject::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_connections.forget();
        // Only derived state is reset here; path and level are left as they are.
        templateName = FixedSymbol();
    }
    if (stage != 2 || !m_node)
        return;
    m_node->setPersistent(true);
    templateName = FixedSymbol(m_node->templateName().c_str());
    // Three cases. An empty path stamps path and level. With a path "a.b" on a node now called
    // "a.c", opening for editing changes the path to "a.c" and leaves the level alone. In any
    // other case "a.b" stays, so that records filed under it still match.
    if (originalPath.empty()) {
        stampIdentity();
    } else if (SavegameManager::instance().currentUser().empty() &&
               SceneState::loadState() <= SceneState::Starting) {
        // Opened for editing: the node may have been renamed since it was
        // placed, and the level file should carry where it is now.
        originalPath = FixedSymbol(m_node->fullName().c_str());
        writeOwnPath();
    }
    // The listener sits on the root, so an object deep inside a tree reacts to an event sent to
    // the top of it.
    if (Node* root = m_node->root())
        m_connections.connect(0, root, Symbol("pasted"), this, &UniqueObject::onPasted);
}

void UniqueObject::release() {
    Component::release();
    // The base has disconnected every slot of the component.
    m_connections.forget();
}

void UniqueObject::onPasted(void* listener, void*) { static_cast<UniqueObject*>(listener)->stampIdentity(); }

// Overwrites whatever identity was there, which is what separates a pasted copy from its original.
// Without a node it changes nothing.
void UniqueObject::stampIdentity() {
    if (!m_node)
        return;
    originalPath = FixedSymbol(m_node->fullName().c_str());
    // The level is the name of the current game state, so the result depends on when the stamp is
    // made.
    originalLevel = FixedSymbol(GameStateManager::instance().stateMachine().getCurrentStateName().c_str());
    writeOwnPath();
    // Without an own Def the new identity lives only in the component's fields.
    if (auto* own = static_cast<Def*>(ownDef())) {
        own->originalLevel = originalLevel;
        uniqueObjectMarkOverridden(this, "originalLevel");
    }
}

// Kept apart from the level, because the renewal at stage 2 may touch the path only.
void UniqueObject::writeOwnPath() {
    if (auto* own = static_cast<Def*>(ownDef())) {
        own->originalPath = originalPath;
        uniqueObjectMarkOverridden(this, "originalPath");
    }
}

void UniqueObject::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    originalPath = own->originalPath;
    originalLevel = own->originalLevel;
    // Runs stage 1, not 2, so rereading a definition with an empty path does not stamp a new
    // identity.
    if (reinit)
        onInitStage(nullptr, 1);
}

void UniqueObject::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    // The cast relies on the caller passing a Def of this component's type, such as one from
    // createDef.
    auto* own = static_cast<Def*>(def);
    own->originalPath = originalPath;
    own->originalLevel = originalLevel;
}

Component::Def* UniqueObject::createDef() const {
    // The new Def is handed to the caller, filled with the current values rather than the
    // defaults.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* UniqueObject::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

UniqueObjectIdentity UniqueObject::identity() const {
    UniqueObjectIdentity identity;
    identity.levelName = originalLevel;
    identity.path = originalPath;
    identity.templateName = templateName;
    // The fallback fills only the returned copy; the member stays empty until stage 2. For a plain
    // node the result is empty either way.
    if (identity.templateName.empty() && m_node)
        identity.templateName = FixedSymbol(m_node->templateName().c_str());
    return identity;
}

} // namespace TUL
