/*
 * Keeps named settings in sections and moves their values between the XML options file, the text
 * held by each entry and the reflected property an entry may be bound to. Loading goes through
 * addValue, which settles ownership, and then setValueText, which stores the text and pushes it
 * into a bound property, so a property registered before or after the load ends with the same
 * value. Saving runs the other way and reads through getValueText. Sections own their entries and
 * entries own their bindings, so a pointer handed out lasts until its entry is removed or cleared.
 * Saving is refused until a load has run.
 */
#include "core/ConfigurationManager.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <tinyxml.h>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/Random.h"
#include "utils/StringConversions.h"
#include "utils/XmlUtils.h"

namespace TUL {

namespace {

// The owner of the entries of the player's options file.
FixedSymbol userOwner() {
    return FixedSymbol("user");
}

// Serves both as the section used for a null name and as the name of the document element that
// save() writes.
const char* const defaultSectionName = "root";

// A strict "less than" on the characters, as std::sort requires. The maps order their keys by
// pointer, which can differ from run to run, so sorting with this keeps the saved file's order
// stable.
bool configurationManagerByText(const FixedSymbol& a, const FixedSymbol& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

} // namespace

// For level objects the handle is resolved again and the result compared with the stored pointer.
// The pointer alone can't tell, because its memory may since have been given to another object; it
// is only compared here, not followed.
bool ConfigurationBinding::isAlive() const {
    switch (lifetime) {
    case Lifetime::Lasting:
        return true;
    case Lifetime::NodeObject:
        return object != nullptr && Node::get(handle) == object;
    case Lifetime::ComponentObject: {
        Component* live = ComponentManager::getComponentIfValid(handle.typeId(), handle);
        // A freed component keeps its serial until its slot is taken again,
        // so the state tells a freed one from a live one.
        return live != nullptr && live == object && live->state() != 0;
    }
    }
    return false;
}

// The object is reached through a pointer that is never deleted, so no destructor runs at exit and
// destructors of other statics can still call in.
ConfigurationManager& ConfigurationManager::instance() {
    static ConfigurationManager* manager = new ConfigurationManager();
    return *manager;
}

// The file name is appended directly, with no separator between, so the folder's text has to end
// with one.
std::string ConfigurationManager::optionsPath() {
    return std::string(System::getConfigurationFolder().c_str()) + "Options.xml";
}

void ConfigurationManager::init() {
    // The engine clock reads about 0 this early, which would give every run
    // the same random sequence: the wall clock and the process id seed it.
    seedRandomFromClock();
    // Sets defaultSectionPointer even when the file is missing or empty; load() asks for the
    // default section only if the document has a root element.
    getSection(nullptr);
    loaded = false;
    load();
}

bool ConfigurationManager::load() {
    const std::string path = optionsPath();
    bool read = false;
    TiXmlDocument document;
    const XmlUtils::LoadResult result = XmlUtils::loadPlayerFile(&document, path.c_str());
    if (result == XmlUtils::LoadResult::Loaded) {
        // The document element is taken whatever its name.
        const TiXmlElement* root = document.FirstChildElement();
        // Top-level elements without children become entries of the default section, those with
        // children become sections. An empty root passes null, and the loop in loadSection then
        // does nothing.
        if (root) loadSection(root->FirstChildElement(), userOwner(), getSection(nullptr));
        read = true;
    } else if (result == XmlUtils::LoadResult::Unreadable) {
        // Logged by the reader: the defaults apply, and no save of the
        // settings replaces the file this run.
    } else if (result == XmlUtils::LoadResult::Damaged) {
        // The next save replaces the damaged file; keep its bytes beside it
        // so the player's settings can still be recovered by hand.
        const std::string kept = path + ".damaged";
        const bool copied = System::copyFile(kept.c_str(), path.c_str());
        TUL_LOG_ERROR("The settings file '%s' could not be read; the defaults apply%s%s", path.c_str(),
                      copied ? " and the damaged file is kept as " : "", copied ? kept.c_str() : "");
    } else {
        // No file yet: the folder has to exist before the empty document can be written into it.
        System::createDirectory(System::getConfigurationFolder().c_str());
        if (!XmlUtils::createEmptyDocument(path.c_str()))
            TUL_LOG_ERROR("The settings file '%s' could not be created", path.c_str());
    }
    // Set whatever the outcome, so that save() gets past its check even when the defaults apply.
    // The return value is what tells whether a document was read.
    loaded = true;
    return read;
}

bool ConfigurationManager::save() {
    // Before a load, or after a clear, the entries in memory don't stand for the player's
    // settings: a clear that keeps entries blanks their owners, so saving then would write a file
    // without them.
    if (!loaded) return false;
    const std::string path = optionsPath();
    TiXmlDocument document(path.c_str());
    TiXmlElement* root = new TiXmlElement(defaultSectionName);
    document.LinkEndChild(root);
    saveSection(root, userOwner());
    System::createDirectory(System::getConfigurationFolder().c_str());
    if (!XmlUtils::saveDocument(&document)) {
        TUL_LOG_ERROR("The settings could not be saved to '%s'", path.c_str());
        return false;
    }
    return true;
}

// Pure lookup that creates nothing. A null name means the default section, whereas a name that
// gives an empty symbol finds no section.
ConfigurationSection* ConfigurationManager::findSection(const char* name) const {
    const FixedSymbol key(name ? name : defaultSectionName);
    if (key.empty()) return nullptr;
    auto found = sections.find(key);
    return found == sections.end() ? nullptr : found->second.get();
}

// Like findSection, but creates the missing section. Sections are held by unique_ptr, so the
// returned pointer stays valid while others are added.
ConfigurationSection* ConfigurationManager::getSection(const char* name) {
    const FixedSymbol key(name ? name : defaultSectionName);
    if (key.empty()) return nullptr;
    auto found = sections.find(key);
    ConfigurationSection* section = nullptr;
    if (found != sections.end()) {
        section = found->second.get();
    } else {
        auto created = std::make_unique<ConfigurationSection>();
        created->name = key;
        section = created.get();
        sections.emplace(key, std::move(created));
    }
    // Refreshed on each request for the default section, since clear(false) destroys that section
    // and the next request makes a new one. saveSection recognises the section by this pointer.
    if (std::strcmp(key.c_str(), defaultSectionName) == 0) defaultSectionPointer = section;
    return section;
}

ConfigurationValue* ConfigurationManager::findValue(const char* name, const char* section) const {
    if (!name) return nullptr;
    const ConfigurationSection* owner = findSection(section);
    if (!owner) return nullptr;
    auto found = owner->values.find(FixedSymbol(name));
    return found == owner->values.end() ? nullptr : found->second.get();
}

// True once loadSection has read the entry from any owner's file; a text given through
// setValueText alone doesn't count.
bool ConfigurationManager::isInFile(const char* name, const char* section) const {
    const ConfigurationValue* value = findValue(name, section);
    return value && value->inFile;
}

// The entry's binding goes with it, but the bound property keeps its current value. The section
// stays, even when this was its last entry.
void ConfigurationManager::removeValue(const char* name, const char* section) {
    if (!name) return;
    ConfigurationSection* owner = findSection(section);
    if (owner) owner->values.erase(FixedSymbol(name));
}

// The flag tells addValue a fresh entry, whose show and persistent are still the declared
// defaults, from one that was already there. It is false whenever null is returned.
ConfigurationValue* ConfigurationManager::findOrCreateValue(const char* name, const char* section, bool& created) {
    created = false;
    const FixedSymbol key(name);
    if (key.empty()) return nullptr;
    ConfigurationSection* owner = getSection(section);
    if (!owner) return nullptr;
    auto found = owner->values.find(key);
    if (found != owner->values.end()) return found->second.get();
    auto value = std::make_unique<ConfigurationValue>();
    value->section = owner;
    ConfigurationValue* result = value.get();
    owner->values.emplace(key, std::move(value));
    created = true;
    return result;
}

void ConfigurationManager::registerProperty(const char* name, const char* propertyPath, void* object,
                                            const char* section, bool show, bool persistent) {
    // A lasting object is never looked up by handle, so an empty one will do.
    bind(name, propertyPath, object, ConfigurationBinding::Lifetime::Lasting, PoolHandle(), section, show, persistent);
}

void ConfigurationManager::registerProperty(const char* name, const char* propertyPath, Component* component,
                                            const char* section, bool show, bool persistent) {
    // Without a component there is no handle to check, so the entry is bound as a lasting one with
    // no object. The cast selects the void pointer overload.
    if (!component) {
        registerProperty(name, propertyPath, static_cast<void*>(nullptr), section, show, persistent);
        return;
    }
    bind(name, propertyPath, component, ConfigurationBinding::Lifetime::ComponentObject, component->handle(), section,
         show, persistent);
}

void ConfigurationManager::registerProperty(const char* name, const char* propertyPath, Node* node,
                                            const char* section, bool show, bool persistent) {
    if (!node) {
        registerProperty(name, propertyPath, static_cast<void*>(nullptr), section, show, persistent);
        return;
    }
    bind(name, propertyPath, node, ConfigurationBinding::Lifetime::NodeObject, node->handle(), section, show,
         persistent);
}

// Shared end of the registerProperty overloads. It replaces any earlier binding but leaves the
// owner alone: an entry that is only registered has no owner, so it isn't written to the options
// file until a load or setValueText gives it one.
void ConfigurationManager::bind(const char* name, const char* propertyPath, void* object,
                                ConfigurationBinding::Lifetime lifetime, PoolHandle handle, const char* section,
                                bool show, bool persistent) {
    bool created = false;
    ConfigurationValue* value = findOrCreateValue(name, section, created);
    if (!value) return;
    auto binding = std::make_unique<ConfigurationBinding>();
    binding->object = object;
    binding->lifetime = lifetime;
    binding->handle = handle;
    if (propertyPath) binding->property = PropertyManager::instance().findPropertyByPath(FixedSymbol(propertyPath));
    // The binding is still stored without its property. isUsable() is then false, so reads fall
    // back to the entry's text and setValueText only stores.
    if (!binding->property) {
        TUL_LOG_ERROR("setting '%s' of section '%s': there is no property '%s' to bind", name,
                      value->section->name.c_str(), propertyPath ? propertyPath : "");
    } else if (value->hasText) {
        binding->property->fromText(object, value->text.c_str());
    } else {
        binding->property->resetToDefault(object);
    }
    value->binding = std::move(binding);
    value->show = show;
    value->persistent = persistent;
}

// Decides who owns an entry. Registering leaves the owner empty, so the first file to name the
// entry can still claim it; a second claim gets null, even from the same owner. If a file lists
// "up" twice in one section, the first element's value therefore stands.
ConfigurationValue* ConfigurationManager::addValue(const char* name, const char* section, Symbol owner, bool show,
                                                   bool persistent) {
    bool created = false;
    ConfigurationValue* value = findOrCreateValue(name, section, created);
    if (!value) return nullptr;
    if (created) {
        value->show = show;
        value->persistent = persistent;
    } else {
        // The first owner keeps the entry.
        if (!owner.empty() && !value->owner.empty()) return nullptr;
        // A bound entry keeps the flags its registration gave it. loadSection passes persistent as
        // false, which would otherwise make the next clear(true) drop a registered persistent
        // setting.
        if (!value->binding) {
            value->show = show;
            value->persistent = persistent;
        }
    }
    // An owner given here is taken over; with none given, an existing owner stays and only an
    // unowned entry goes to the player.
    if (!owner.empty())
        value->owner = owner;
    else if (value->owner.empty())
        value->owner = userOwner();
    return value;
}

void ConfigurationManager::dropDeadBinding(ConfigurationValue* value) {
    if (value && value->binding && !value->binding->isAlive()) value->binding.reset();
}

// Reads a bound property afresh on each call, so changes made directly on the object show up
// without passing through this class. A dead binding is left in place, as the method is const, and
// the stored text is returned instead.
std::string ConfigurationManager::getValueText(const ConfigurationValue* value) const {
    if (!value) return std::string();
    const ConfigurationBinding* binding = value->binding.get();
    if (binding && binding->isUsable()) {
        std::string text;
        binding->property->toText(binding->object, text);
        return text;
    }
    return value->text;
}

Symbol ConfigurationManager::getValueSymbol(const ConfigurationValue* value) const {
    if (!value) return Symbol();
    return Symbol(getValueText(value));
}

FixedSymbol ConfigurationManager::getValueFixedSymbol(const ConfigurationValue* value) const {
    if (!value) return FixedSymbol();
    return FixedSymbol(getValueText(value));
}

void ConfigurationManager::setValueText(ConfigurationValue* value, const std::string& text) {
    if (!value) return;
    // Must come before the property is written below: after it, a remaining binding has a live or
    // lasting object, so fromText never receives a pointer to a freed node or component.
    dropDeadBinding(value);
    value->text = text;
    // The text is kept for bound entries too, so that a later binding of the entry applies it
    // instead of resetting the property to its default.
    value->hasText = true;
    const ConfigurationBinding* binding = value->binding.get();
    if (binding && binding->property) binding->property->fromText(binding->object, text.c_str());
    // Makes a changed setting part of the player's file: saveSection writes entries by owner and
    // would pass over one without.
    if (value->owner.empty()) value->owner = userOwner();
}

void ConfigurationManager::setValue(ConfigurationValue* value, bool on) {
    setValueText(value, StringUtils::toStringBool(on));
}

void ConfigurationManager::setValue(ConfigurationValue* value, f32 number) {
    // For example 0.75 is printed as "0.750" and stored as "0.75"; digits beyond the third decimal
    // are rounded away, so 1.0004 becomes "1.0".
    setValueText(value, StringUtils::toStringF32(number, "%.3f"));
}

void ConfigurationManager::loadSection(const TiXmlElement* first, Symbol owner, ConfigurationSection* section) {
    if (!section) section = getSection(nullptr);
    for (const TiXmlElement* element = first; element; element = element->NextSiblingElement()) {
        const char* name = element->Value();
        if (!name || !*name) continue;
        // Having a child element is what makes a section; a "value" attribute on such an element
        // is ignored. An element "keyconfig" holding "up" gives the entry "up" in section
        // "keyconfig".
        if (const TiXmlElement* child = element->FirstChildElement()) {
            // Sections don't nest: a section element at any depth names a
            // section of its own.
            loadSection(child, owner, getSection(name));
            continue;
        }
        const char* text = element->Attribute("value");
        if (!text) {
            TUL_LOG("setting '%s' of section '%s' has no value; skipped", name, section->name.c_str());
            continue;
        }
        const char* showText = element->Attribute("show");
        // A missing attribute means shown, which is why saveSection writes it only for hidden
        // entries. Any text other than exactly "true" hides the entry.
        const bool show = showText == nullptr ? true : std::strcmp(showText, "true") == 0;
        ConfigurationValue* value = addValue(name, section->name.c_str(), owner, show, false);
        // Null: another source owns the entry already.
        if (!value) continue;
        // Goes through setValueText rather than assigning the text, so an entry bound before the
        // load passes its value on to the property at once.
        setValueText(value, text);
        value->inFile = true;
    }
}

void ConfigurationManager::saveSection(TiXmlElement* root, Symbol owner) const {
    if (!root) return;
    std::vector<const ConfigurationSection*> ordered;
    ordered.reserve(sections.size());
    for (const auto& entry : sections) ordered.push_back(entry.second.get());
    std::sort(ordered.begin(), ordered.end(),
              [](const ConfigurationSection* a, const ConfigurationSection* b) { return configurationManagerByText(a->name, b->name); });

    for (const ConfigurationSection* section : ordered) {
        const bool isDefault = section == defaultSectionPointer;
        // Holds the section's element until it is known to be needed. Entries of the default
        // section go straight under root and need no element of their own.
        std::unique_ptr<TiXmlElement> own;
        TiXmlElement* target = root;
        if (!isDefault) {
            own = std::make_unique<TiXmlElement>(section->name.c_str());
            target = own.get();
        }
        std::vector<std::pair<FixedSymbol, const ConfigurationValue*>> entries;
        entries.reserve(section->values.size());
        for (const auto& entry : section->values) entries.emplace_back(entry.first, entry.second.get());
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return configurationManagerByText(a.first, b.first); });

        bool wroteAny = false;
        for (const auto& [name, value] : entries) {
            // Entries of other owners, and those without an owner, are left out of this file.
            if (value->owner != owner) continue;
            TiXmlElement* element = new TiXmlElement(name.c_str());
            element->SetAttribute("value", getValueText(value).c_str());
            if (!value->show) element->SetAttribute("show", "false");
            target->LinkEndChild(element);
            wroteAny = true;
        }
        // LinkEndChild takes ownership, hence the release. A section with no entry of this owner
        // is not linked, and its element is freed at the end of the pass.
        if (own && wroteAny) root->LinkEndChild(own.release());
    }
}

void ConfigurationManager::clear(bool keepPersistent) {
    loaded = false;
    if (!keepPersistent) {
        sections.clear();
        // The default section was just destroyed with the map, so the pointer would dangle; the
        // next getSection(nullptr) sets it again.
        defaultSectionPointer = nullptr;
        return;
    }
    for (auto sectionIt = sections.begin(); sectionIt != sections.end();) {
        ConfigurationSection* section = sectionIt->second.get();
        for (auto it = section->values.begin(); it != section->values.end();) {
            ConfigurationValue* value = it->second.get();
            if (!value->persistent) {
                // erase returns the following entry, so the loop must not advance the iterator
                // itself.
                it = section->values.erase(it);
                continue;
            }
            // addValue refuses an owned entry, so without this the next load could not give the
            // kept entry its value from the file.
            value->owner = Symbol();
            ConfigurationBinding* binding = value->binding.get();
            if (binding && binding->lifetime != ConfigurationBinding::Lifetime::Lasting) {
                // The object goes with the level: keep its current value as
                // text, which a binding of the next level's object applies.
                if (binding->isUsable()) {
                    // Has to run before the binding is dropped, while getValueText still reads the
                    // property; afterwards it would return the older stored text. If the object is
                    // already gone, that older text is what remains.
                    value->text = getValueText(value);
                    value->hasText = true;
                }
                value->binding.reset();
            }
            ++it;
        }
        // The default section stays even when empty, which keeps defaultSectionPointer valid.
        if (section->values.empty() && section != defaultSectionPointer)
            sectionIt = sections.erase(sectionIt);
        else
            ++sectionIt;
    }
}

} // namespace TUL
