/*
 * Registers the family of typed property links and implements what they share: a second, readable
 * path beside the target path of EventPropertyBase, and a sync whenever the event fires. Both
 * paths follow the same course: stored by a setter, resolved from stage 3 on, and refused if the
 * class can't handle the property found. The typed classes add no properties of their own, so
 * definitions are loaded and saved through the shared read and write helpers here.
 */
#include "components/logic/LinkProperties.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

// The link pools are updated in the order they register in.
TUL_REGISTER_ABSTRACT_COMPONENT(LinkProperties)
TUL_REGISTER_COMPONENT(LinkPropertiesF32, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesF64, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesU64, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesI64, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesU32, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesI32, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesU16, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesI16, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesU8, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesI8, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesBool, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesSymbol, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesName, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesV2f, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesV3f, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesV4f, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesColor4f, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesF32Array, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesU8Array, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesV2fArray, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesSymbolArray, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesFixedSymbolArray, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(LinkPropertiesBodyType, UpdatePhase::FrameLogic)

// The typed links show the properties of their bases only.
void LinkPropertiesF32::registerProperties() {}
void LinkPropertiesF64::registerProperties() {}
void LinkPropertiesU64::registerProperties() {}
void LinkPropertiesI64::registerProperties() {}
void LinkPropertiesU32::registerProperties() {}
void LinkPropertiesI32::registerProperties() {}
void LinkPropertiesU16::registerProperties() {}
void LinkPropertiesI16::registerProperties() {}
void LinkPropertiesU8::registerProperties() {}
void LinkPropertiesI8::registerProperties() {}
void LinkPropertiesBool::registerProperties() {}
void LinkPropertiesSymbol::registerProperties() {}
void LinkPropertiesName::registerProperties() {}
void LinkPropertiesV2f::registerProperties() {}
void LinkPropertiesV3f::registerProperties() {}
void LinkPropertiesV4f::registerProperties() {}
void LinkPropertiesColor4f::registerProperties() {}
void LinkPropertiesF32Array::registerProperties() {}
void LinkPropertiesU8Array::registerProperties() {}
void LinkPropertiesV2fArray::registerProperties() {}
void LinkPropertiesSymbolArray::registerProperties() {}
void LinkPropertiesFixedSymbolArray::registerProperties() {}
void LinkPropertiesBodyType::registerProperties() {}

void LinkProperties::registerProperties() {
    const PropertyRegistrar<Def> defs{"LinkProperties::Def"};
    defs.field<Symbol>(ValueType::Path, "sourcePath", "", &Def::sourcePath, Symbol());
    defs.field<bool>(ValueType::Bool, "syncOnUpdate", "", &Def::syncOnUpdate, false);
    const PropertyRegistrar<LinkProperties> live{"LinkProperties"};
    // Goes through the setter, so changing the path on a running component resolves the new source
    // at once; syncOnUpdate below is a plain field with nothing to refresh.
    live.rw<Symbol, &LinkProperties::sourcePath, &LinkProperties::setSourcePath>(ValueType::Path, "sourcePath", "",
                                                                                 Symbol());
    live.field<bool>(ValueType::Bool, "syncOnUpdate", "", &LinkProperties::syncOnUpdate, false);
}

void LinkProperties::onInitStage(const Component::Def* def, u32 stage) {
    // The base runs first, so at stage 3 the event is subscribed and the target resolved before
    // the source is.
    EventPropertyBase::onInitStage(def, stage);
    if (stage == 0)
        m_source.clear();
    else if (stage == 3)
        setSourcePath(m_sourcePath);
}

void LinkProperties::release() { EventPropertyBase::release(); }

void LinkProperties::setSourcePath(Symbol path) {
    m_sourcePath = path;
    if (initStage() < 3)
        return;
    // The true selects acceptsSource and the word "source" in the log. A refused or unknown path
    // leaves the link without a source, while m_sourcePath keeps the text for saving and for the
    // next resolution.
    resolveChecked(m_source, m_sourcePath, true);
}

// The sender plays no part: whoever fired the event, the same sync runs.
void LinkProperties::onEvent(void* /*sender*/) { sync(); }

void LinkProperties::readLinkDef(const Def& def) {
    // Loads the name and activation, the event and the target path before the source path. On a
    // component already at stage 3 or later, both paths are resolved during this call.
    readBaseDef(def);
    setSourcePath(def.sourcePath);
    syncOnUpdate = def.syncOnUpdate;
}

void LinkProperties::writeLinkDef(Def& def) const {
    writeBaseDef(def);
    // Writes the path as it was set, whether or not it resolved, so a link to something absent
    // survives a save and load.
    def.sourcePath = m_sourcePath;
    def.syncOnUpdate = syncOnUpdate;
}

void LinkProperties::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The definition must be a LinkProperties::Def or derived from it, since the cast isn't
    // checked.
    readLinkDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void LinkProperties::writeDef(Component::Def* def) const {
    if (def)
        writeLinkDef(*static_cast<Def*>(def));
}

Component::Def* LinkProperties::createDef() const {
    auto* def = new Def();
    // Fills the new definition with the current values, so it is a snapshot and not a set of
    // defaults. A subclass that extends Def needs its own createDef, because the virtual writeDef
    // would otherwise cast this smaller object to the larger type.
    writeDef(def);
    return def;
}

const Component::Def* LinkProperties::defaultDef() const {
    // Holds the values a fresh Def starts with, apart from any component's state, and is shared by
    // all callers.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
