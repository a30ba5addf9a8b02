#pragma once
// The base of the event property setters: components that, when their
// event fires (or "trigger" is invoked), do one thing to the reflected
// property that their path names, on a component or a node relative to
// their own node. The concrete classes (EventProperties.h) decide what they
// write; the property links (LinkProperties.h) derive from here too.
//
// The path is resolved once, at stage 3 and whenever it is set again, into
// a shared reference of the level's "temp" group; never per event. An
// unresolved path is silent and makes every write a no-op. The reference
// is held with the reference manager's release count, so a record deleted
// by a level unload is never reached, and every read or write goes through
// the reference's checked access, so a target released during the level is
// left alone.
#include <string>
#include "components/logic/OnEvent.h"
#include "core/Symbol.h"

namespace TUL {

class PropertyBase;
class PropertyReference;

// A reference resolved from a path and kept across frames.
class HeldPropertyReference {
public:
    void clear() {
        m_reference = nullptr;
        m_releaseCount = 0;
    }
    // Resolves the path relative to the node in the group "temp"; null
    // when it names nothing.
    void resolve(Node* from, Symbol path);
    // The same for a path held as text (a formed path may be longer than a
    // symbol can hold).
    void resolve(Node* from, const std::string& path);
    // The record while the reference manager still owns it, else null.
    PropertyReference* get() const;
    // The record's property, or null.
    PropertyBase* property() const;

private:
    PropertyReference* m_reference = nullptr;
    u64 m_releaseCount = 0;
};

class EventPropertyBase : public OnEvent {
    TUL_ABSTRACT_COMPONENT(EventPropertyBase, OnEvent)
public:
    struct Def : OnEvent::Def {
        Symbol path;
    };

    // Stage 0 clears the reference, stage 1 marks the node dynamic, stage 3
    // subscribes (OnEvent) and then resolves the path.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Stores the path and, from stage 3 on, resolves it at once. Never logs
    // an unresolved path.
    virtual void setPath(Symbol path);
    Symbol path() const { return m_path; }

    // The resolved target, or null (unresolved, refused, or gone with its
    // level).
    PropertyReference* reference() const { return m_reference.get(); }

protected:
    explicit EventPropertyBase(const ComponentType* type) : OnEvent(type) {}

    // Steps shared by every subclass's readDef: name and activation, the
    // event (then deactivateable), then the path.
    void readBaseDef(const Def& def);
    void writeBaseDef(Def& def) const;

    // Whether the class can write a property of that kind (acceptsTarget)
    // or read one (acceptsSource); a refused property is logged once per
    // resolution and left unresolved. Every kind by default: the text
    // setters convert.
    virtual bool acceptsTarget(const PropertyBase& /*property*/) const { return true; }
    virtual bool acceptsSource(const PropertyBase& /*property*/) const { return true; }
    // Resolves `path` into `held`, refusing (with one log line) a property
    // that acceptsSource or acceptsTarget turns down.
    void resolveChecked(HeldPropertyReference& held, Symbol path, bool source);
    // The value type's name for the log ("f32", "Layer").
    static std::string describe(const PropertyBase& property);

private:
    Symbol m_path;
    HeldPropertyReference m_reference;
};

// Whether values of type T may be written into (or, with `reading`, read
// from) the property: the exact C++ type; or, for writing a T that an
// enumeration code stores, an enumeration property kept in a plain 32-bit
// integer. Never the other way: an integer read into an enumeration type
// may hold a value that the type has no enumerator for.
template <class T> bool propertyHolds(const PropertyBase& property, u32 ownCode, bool reading);

} // namespace TUL

#include "core/properties/Property.h"

template <class T> bool TUL::propertyHolds(const PropertyBase& property, u32 ownCode, bool reading) {
    if (property.holdsType<T>())
        return true;
    if (reading || !ValueType::isEnum(ownCode) || !ValueType::isEnum(property.typeCode))
        return false;
    return property.holdsType<i32>() || property.holdsType<u32>();
}
