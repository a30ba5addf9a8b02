#include "components/logic/UniqueObject.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(UniqueObject, UpdatePhase::None)

void UniqueObject::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, "UniqueObject::Def", "originalLevel",
                                                       "", true, &Def::originalLevel, FixedSymbol()));
    pm.registerProperty(new Property<Def, FixedSymbol>(ValueType::FixedSymbolName, "UniqueObject::Def", "originalPath",
                                                       "", true, &Def::originalPath, FixedSymbol()));
    pm.registerProperty(new Property<UniqueObject, FixedSymbol>(ValueType::FixedSymbolName, "UniqueObject",
                                                                "originalLevel", "", true,
                                                                &UniqueObject::originalLevel, FixedSymbol()));
    pm.registerProperty(new Property<UniqueObject, FixedSymbol>(ValueType::FixedSymbolName, "UniqueObject",
                                                                "originalPath", "", true, &UniqueObject::originalPath,
                                                                FixedSymbol()));
}

void UniqueObject::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 2 || !m_node)
        return;
    m_node->setPersistent(true);
    if (!originalPath.empty())
        return;
    originalPath = FixedSymbol(m_node->fullName().c_str());
    if (const LevelState* level = GameStateManager::instance().currentLevelState())
        originalLevel = level->name;
}

void UniqueObject::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    originalLevel = own->originalLevel;
    originalPath = own->originalPath;
    if (reinit)
        onInitStage(nullptr, 1);
}

void UniqueObject::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->originalLevel = originalLevel;
    own->originalPath = originalPath;
}

Component::Def* UniqueObject::createDef() const {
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
    if (m_node)
        identity.templateName = FixedSymbol(m_node->templateName());
    return identity;
}

} // namespace TUL
