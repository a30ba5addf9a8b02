/*
 * Each frame a display turns its source, a resolved property reference or a looked-up
 * configuration entry, into a string and passes it to showText, which writes it to the label on
 * the same node. The shared base keeps a handle to that label and looks the object up again for
 * every write. Definitions carry just the names of the source through readDef and writeDef. Stage
 * 3 has to run before anything can appear, because label and path are bound there.
 */
#include "components/ui/ShowValue.h"

#include "componentsystem/ComponentManager.h"
#include "components/ai/LiveComponent.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(ShowValue)
TUL_REGISTER_COMPONENT(ShowPropertyValue, UpdatePhase::FrameAnimation)
TUL_REGISTER_COMPONENT(ShowConfigurationValue, UpdatePhase::FrameAnimation)

// ---- ShowValue --------------------------------------------------------------

void ShowValue::registerProperties() {}

void ShowValue::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_label = PoolHandle();
    } else if (stage == 3) {
        // Cleared before the search, so that running stage 3 again on a node that has lost its
        // label doesn't leave the old handle in place.
        m_label = PoolHandle();
        if (!m_node)
            return;
        if (Component* found = m_node->findComponent(static_cast<u16>(BitmapFontLabel::s_componentType.id), true,
                                                     Symbol(), false, false))
            m_label = found->handle();
        else
            TUL_LOG("%s on node '%s' has no label on its node to write to", getType()->className,
                    m_node->fullName().c_str());
    }
}

void ShowValue::release() { Component::release(); }

void ShowValue::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    // A virtual call: the stage 1 code of the most derived class runs, so a class with more fields
    // has to copy them before it gets here.
    if (reinit)
        onInitStage(nullptr, 1);
}

void ShowValue::writeDef(Component::Def* def) const {
    if (def)
        Component::writeDef(def);
}

Component::Def* ShowValue::createDef() const {
    auto* def = new Def();
    // writeDef is virtual, so a derived class with its own Def must override createDef too;
    // otherwise its writeDef would store fields into a Def too small to hold them.
    writeDef(def);
    return def;
}

const Component::Def* ShowValue::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

BitmapFontLabel* ShowValue::label() const {
    // The lookup uses the type id stored in the handle, not BitmapFontLabel's, because the bound
    // label may be of a derived class, which lives in a pool of its own.
    return m_label.isNull() ? nullptr : static_cast<BitmapFontLabel*>(liveComponent(m_label.typeId(), m_label));
}

void ShowValue::showText(const std::string& text) {
    if (BitmapFontLabel* target = label())
        target->setText(std::string(text));
}

// ---- ShowPropertyValue ------------------------------------------------------

void ShowPropertyValue::registerProperties() {
    const PropertyRegistrar<Def> defs{"ShowPropertyValue::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "path", "", &Def::path, Symbol());
    const PropertyRegistrar<ShowPropertyValue> live{"ShowPropertyValue"};
    // The live property goes through setPath, so a write from outside also resolves the new path.
    // The Def has no reference to keep in step and exposes its field directly.
    live.rw<Symbol, &ShowPropertyValue::path, &ShowPropertyValue::setPath>(ValueType::SymbolName, "path", "",
                                                                           Symbol());
}

void ShowPropertyValue::onInitStage(const Component::Def* def, u32 stage) {
    // The base call comes first because it stores the stage in m_initStage, and setPath below
    // resolves only once that reads 3.
    ShowValue::onInitStage(def, stage);
    if (stage == 0) {
        m_path = Symbol();
        m_reference.clear();
    } else if (stage == 3) {
        // Setting the path to itself resolves what readDef stored while the stage was still below
        // 3.
        setPath(m_path);
    }
}

void ShowPropertyValue::release() { ShowValue::release(); }

void ShowPropertyValue::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Goes straight to Component, as ShowValue::Def has no fields of its own. A field added there
    // would need copying here as well.
    Component::readDef(def, false);
    setPath(static_cast<const Def*>(def)->path);
    if (reinit)
        onInitStage(nullptr, 1);
}

void ShowPropertyValue::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ShowValue::writeDef(def);
    static_cast<Def*>(def)->path = m_path;
}

Component::Def* ShowPropertyValue::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShowPropertyValue::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ShowPropertyValue::setPath(Symbol newPath) {
    m_path = newPath;
    // Before stage 3 the scene may be incomplete and the object a path names may not exist yet.
    if (m_initStage >= 3)
        m_reference.resolve(m_node, m_path);
}

void ShowPropertyValue::refresh() {
    const PropertyReference* shown = m_reference.get();
    if (!shown)
        return;
    // Taken whole: a long text form is never cut.
    std::string text;
    // If the conversion fails, or no reference is held, the label keeps the text it had.
    if (shown->toText(text))
        showText(text);
}

// ---- ShowConfigurationValue -------------------------------------------------

void ShowConfigurationValue::registerProperties() {
    const PropertyRegistrar<Def> defs{"ShowConfigurationValue::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "entry", "", &Def::entry, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "group", "", &Def::group, Symbol());
    const PropertyRegistrar<ShowConfigurationValue> live{"ShowConfigurationValue"};
    // Plain fields without a setter are enough here: nothing is cached from them, so a change
    // shows at the next refresh.
    live.field<Symbol>(ValueType::SymbolName, "entry", "", &ShowConfigurationValue::entry, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "group", "", &ShowConfigurationValue::group, Symbol());
}

void ShowConfigurationValue::onInitStage(const Component::Def* def, u32 stage) {
    ShowValue::onInitStage(def, stage);
    if (stage == 0) {
        entry = Symbol();
        group = Symbol();
    }
}

void ShowConfigurationValue::release() { ShowValue::release(); }

void ShowConfigurationValue::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    entry = own->entry;
    group = own->group;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ShowConfigurationValue::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ShowValue::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->entry = entry;
    own->group = group;
}

Component::Def* ShowConfigurationValue::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShowConfigurationValue::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ShowConfigurationValue::refresh() {
    ConfigurationManager& configuration = ConfigurationManager::instance();
    // An empty entry name names no entry; a null section is the default one.
    const ConfigurationValue* value =
        entry.empty() ? nullptr : configuration.findValue(entry.c_str(), group.empty() ? nullptr : group.c_str());
    // Called for a null value too: a missing entry blanks the label, where ShowPropertyValue would
    // leave the old text standing.
    showText(configuration.getValueText(value));
}

} // namespace TUL
