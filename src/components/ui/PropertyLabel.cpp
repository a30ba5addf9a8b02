/*
 * Two labels that turn values into text for the bitmap-font label. PropertyLabel keeps the
 * template in the base's text and the filled-in result apart from it. Setting the text, setting
 * the paths or invoking "update" all end in formatText, which reads the references that
 * setProperties resolved. Paths set before stage 3 are only stored, and that stage resolves them.
 * IntLabel keeps a number and writes its digits through setText, so its drawn text is the base's
 * own.
 */
#include "components/ui/PropertyLabel.h"

#include <cstdio>
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PropertyLabel, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(IntLabel, UpdatePhase::FrameRender)

// ---- PropertyLabel ----------------------------------------------------------

void PropertyLabel::registerProperties() {
    const PropertyRegistrar<Def> defs{"PropertyLabel::Def"};
    defs.field<SymbolArray>(ValueType::SymbolList, "properties", "", &Def::properties, SymbolArray());
    const PropertyRegistrar<PropertyLabel> live{"PropertyLabel"};
    live.rw<SymbolArray, &PropertyLabel::properties, &PropertyLabel::setProperties>(ValueType::SymbolList,
                                                                                  "properties", "", SymbolArray());
    // The cast picks the update without arguments, which formats, over the per-frame update that
    // takes a phase.
    PropertyManager::instance().registerProperty(
        new CallbackProperty<PropertyLabel, static_cast<void (PropertyLabel::*)()>(&PropertyLabel::update)>(
            "PropertyLabel", "update", ""));
}

void PropertyLabel::onInitStage(const Component::Def* def, u32 stage) {
    BitmapFontLabel::onInitStage(def, stage);
    if (stage == 0) {
        m_properties.clear();
        m_formatted.clear();
        m_references.clear();
    } else if (stage == 3) {
        // Paths that came earlier, from a Def for example, were stored without being resolved.
        // Setting the same list again now resolves them and fills the template.
        setProperties(SymbolArray(m_properties));
    }
}

void PropertyLabel::release() { BitmapFontLabel::release(); }

void PropertyLabel::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The restart is held back here and done once at the end, when the new paths are in place too.
    BitmapFontLabel::readDef(def, false);
    setProperties(static_cast<const Def*>(def)->properties);
    if (reinit)
        onInitStage(nullptr, 1);
}

void PropertyLabel::writeDef(Component::Def* def) const {
    if (!def)
        return;
    BitmapFontLabel::writeDef(def);
    static_cast<Def*>(def)->properties = m_properties;
}

Component::Def* PropertyLabel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PropertyLabel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PropertyLabel::setText(const std::string& text) {
    // The base must store the text first, since formatText reads the template from m_text.
    BitmapFontLabel::setText(text);
    formatText();
}

void PropertyLabel::update(u32 phase) { BitmapFontLabel::update(phase); }

void PropertyLabel::setProperties(const SymbolArray& paths) {
    if (&paths != &m_properties)
        m_properties = paths;
    if (m_initStage < 3)
        return;
    // Reference n has to stay beside path n, because formatText pairs them by position. Slots kept
    // from an earlier list are resolved again below.
    m_references.resize(m_properties.size());
    for (std::size_t i = 0; i < m_properties.size(); ++i) {
        const Symbol path = m_properties[i];
        m_references[i].resolve(m_node, path);
        // A failed path is reported but keeps its slot, so the paths after it still fill their own
        // places.
        if (!m_references[i].get()) {
            // Whole: the notification makes its own cut.
            const std::string message = std::string("Couldn't find property '") + path.c_str() + "'";
            EditorView::current().notifyComponent(1, message.c_str(), this);
        }
    }
    formatText();
}

void PropertyLabel::update() { formatText(); }

void PropertyLabel::formatText() {
    const std::string pattern = m_text;
    m_formatted.clear();
    std::size_t next = 0;
    std::size_t start = 0;
    std::string value;
    // With the template "%/%" and the values 3 and 10 this gives "3/10"; with only the first path
    // it gives "3/". The scan runs over the template alone, so a '%' inside a value is shown as it
    // is.
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%')
            continue;
        m_formatted.append(pattern, start, at - start);
        if (next < m_references.size()) {
            // A place whose path did not resolve (or whose object is gone)
            // stays empty; the next place takes the next path all the same.
            if (const PropertyReference* reference = m_references[next].get(); reference && reference->toText(value))
                m_formatted += value;
            ++next;
        }
        start = at + 1;
    }
    // Adds what follows the last '%', or the whole template when it has none.
    m_formatted.append(pattern, start, std::string::npos);
    m_dirty = true;
}

// ---- IntLabel ---------------------------------------------------------------

void IntLabel::registerProperties() {
    const PropertyRegistrar<Def> defs{"IntLabel::Def"};
    defs.field<i32>(ValueType::I32, "value", "", &Def::value, 0);
    const PropertyRegistrar<IntLabel> live{"IntLabel"};
    live.rw<i32, &IntLabel::value, &IntLabel::setValue>(ValueType::I32, "value", "", 0);
}

void IntLabel::onInitStage(const Component::Def* def, u32 stage) {
    BitmapFontLabel::onInitStage(def, stage);
    if (stage == 0)
        m_value = 0;
}

void IntLabel::release() { BitmapFontLabel::release(); }

void IntLabel::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    BitmapFontLabel::readDef(def, false);
    // Has to follow the base's readDef, which would otherwise put the Def's text over the digits.
    setValue(static_cast<const Def*>(def)->value);
    if (reinit)
        onInitStage(nullptr, 1);
}

void IntLabel::writeDef(Component::Def* def) const {
    if (!def)
        return;
    BitmapFontLabel::writeDef(def);
    static_cast<Def*>(def)->value = m_value;
}

Component::Def* IntLabel::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* IntLabel::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void IntLabel::update(u32 phase) { BitmapFontLabel::update(phase); }

void IntLabel::setValue(i32 number) {
    m_value = number;
    // The longest result, "-2147483648", needs 12 bytes with its terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    setText(digits);
}

} // namespace TUL
