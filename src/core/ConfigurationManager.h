#pragma once
// The registry of settings. A setting is a named entry in a named section;
// it either holds a text of its own or is bound to a reflected property of
// one object, in which case its value is that property's value in text
// form. Each entry records the source that owns it: "user" for the player's
// "Options.xml" in the per-user folder, other owners ("global", "project",
// a level's scope) for the configuration files of the game data. Saving
// writes the entries of one owner back.
//
//   auto& config = ConfigurationManager::instance();
//   config.registerProperty("fullscreen", "RenderContext.fullscreen", &context, "rendering", true, true);
//   ConfigurationValue* v = config.findValue("up", "keyconfig");
//   std::string text = config.getValueText(v);
//
// Names of sections and entries are interned as fixed symbols, so lookups
// never create level symbols. A null section name means the default
// section "root".
//
// Bindings to objects that die with a level (nodes and components) are held
// by handle as well and checked at every use; the scene unload's clear turns
// a kept (persistent) binding of such an object back into a plain text, so
// nothing points at an unloaded object.
//
// Created on first use, never deleted; shutdown() empties it. Main thread
// only.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

class TiXmlElement;

namespace TUL {

class Component;
class Node;
class PropertyBase;
class ConfigurationSection;

class ConfigurationBinding {
public:
    enum class Lifetime {
        // The object outlives every level (an engine manager), or there is
        // none (properties of a namespace).
        Lasting,
        // The object is a node or a component: checked by handle.
        NodeObject,
        ComponentObject,
    };

    // The reflected property; null when the path named none.
    const PropertyBase* property = nullptr;
    void* object = nullptr;
    Lifetime lifetime = Lifetime::Lasting;
    PoolHandle handle;

    // Whether the bound object still lives (always for lasting objects).
    bool isAlive() const;
    // Whether the binding can be read and written: it has a property and
    // its object lives.
    bool isUsable() const { return property != nullptr && isAlive(); }
};

class ConfigurationValue {
public:
    // The value while the entry is unbound; for a bound entry the last text
    // given to it (what a later binding of the entry applies).
    std::string text;
    std::unique_ptr<ConfigurationBinding> binding;
    Symbol owner;
    bool show = true;
    ConfigurationSection* section = nullptr;
    bool persistent = false;
    bool inFile = false;
    // Set once a text was read from a file or set; until then a binding of
    // the entry gives its property the declared default.
    bool hasText = false;
};

class ConfigurationSection {
public:
    FixedSymbol name;
    // Pointer order of the names; saving sorts by text.
    std::map<FixedSymbol, std::unique_ptr<ConfigurationValue>> values;
};

class ConfigurationManager {
public:
    using SectionMap = std::map<FixedSymbol, std::unique_ptr<ConfigurationSection>>;

    static ConfigurationManager& instance();

    // Seeds the random generator, creates the default section, and loads
    // the options file.
    void init();
    // Reads the options file (creating an empty one when there is none) and
    // marks the manager loaded. False when no file could be read.
    bool load();
    // Writes the entries owned by "user" to the options file. Nothing (and
    // false) while the manager isn't loaded; false, logged, when the write
    // fails.
    bool save();
    bool isLoaded() const { return loaded; }

    // Binds the entry to the property at the path (class name, '.', name) on
    // the object. An entry that holds a text gives it to the property; a new
    // entry (or one that never got a text) resets the property to its
    // default. show and persistent are taken from the arguments; the owner
    // stays.
    void registerProperty(const char* name, const char* propertyPath, void* object, const char* section, bool show,
                          bool persistent);
    // The same for objects that die with a level, held by handle.
    void registerProperty(const char* name, const char* propertyPath, Component* component, const char* section,
                          bool show, bool persistent);
    void registerProperty(const char* name, const char* propertyPath, Node* node, const char* section, bool show,
                          bool persistent);
    // Properties of a namespace (no object).
    void registerProperty(const char* name, const char* propertyPath, std::nullptr_t, const char* section, bool show,
                          bool persistent) {
        registerProperty(name, propertyPath, static_cast<void*>(nullptr), section, show, persistent);
    }

    // Finds the entry or creates an unbound one. With an owner given, an
    // entry that already has an owner is refused (null, nothing changes).
    // Otherwise an unbound entry takes show and persistent, and the entry's
    // owner becomes the given one ("user" when none is given and it has none).
    ConfigurationValue* addValue(const char* name, const char* section, Symbol owner, bool show, bool persistent);
    ConfigurationValue* findValue(const char* name, const char* section) const;
    bool hasValue(const char* name, const char* section) const { return findValue(name, section) != nullptr; }
    bool isInFile(const char* name, const char* section) const;
    void removeValue(const char* name, const char* section);

    ConfigurationSection* findSection(const char* name) const;
    ConfigurationSection* getSection(const char* name);
    ConfigurationSection* defaultSection() const { return defaultSectionPointer; }
    const SectionMap& getSections() const { return sections; }

    // Bound: the property's text form on its object; unbound (or bound to a
    // gone object): the entry's text; null entry: "".
    std::string getValueText(const ConfigurationValue* value) const;
    Symbol getValueSymbol(const ConfigurationValue* value) const;
    FixedSymbol getValueFixedSymbol(const ConfigurationValue* value) const;
    // Bound: parses the text into the property; unbound: stores it. An entry
    // without an owner then belongs to "user".
    void setValueText(ConfigurationValue* value, const std::string& text);
    // setValueText with the value's text form: "true" or "false"; the f32
    // printed with three decimals, trailing zeros removed but one digit
    // kept after the point (0.75, 1.0).
    void setValue(ConfigurationValue* value, bool on);
    void setValue(ConfigurationValue* value, f32 number);

    // Reads the element and its siblings: an element with child elements is
    // a section (named after it), any other an entry of `section` (null:
    // the default section). Entries owned by someone else are skipped.
    void loadSection(const TiXmlElement* first, Symbol owner, ConfigurationSection* section);
    // Appends every entry of the owner to root, sections and entries in
    // strcmp order of their names.
    void saveSection(TiXmlElement* root, Symbol owner) const;

    // With keepPersistent (scene unload): the persistent entries stay without
    // owner, the others go, and empty sections other than the default one
    // go. Without: everything goes, the default section included.
    void clear(bool keepPersistent);
    void shutdown() { clear(false); }

    // The per-user folder followed by "Options.xml".
    static std::string optionsPath();

private:
    ConfigurationManager() = default;
    ConfigurationValue* findOrCreateValue(const char* name, const char* section, bool& created);
    void bind(const char* name, const char* propertyPath, void* object, ConfigurationBinding::Lifetime lifetime,
              PoolHandle handle, const char* section, bool show, bool persistent);
    // Drops a binding whose object is gone, keeping the entry's text.
    static void dropDeadBinding(ConfigurationValue* value);

    SectionMap sections;
    ConfigurationSection* defaultSectionPointer = nullptr;
    bool loaded = false;
};

} // namespace TUL
