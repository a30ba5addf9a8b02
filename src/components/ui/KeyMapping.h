#pragma once
// Declares one named input mapping from level or menu data: while active it
// keeps an entry of the mapping registry filled from its properties (name,
// controller, key, pad button, pad axis, mouse button). The registry sends
// "<name>Pressed" and "<name>Released"; the component can make its node the
// receiver of a mapping's events and bind a bool property to its held state.
#include "componentsystem/Component.h"
#include <string>
#include "core/Symbol.h"

namespace TUL {

class KeyMapping : public Component {
    TUL_COMPONENT(KeyMapping, Component)
public:
    struct Def : Component::Def {
        i32 mouseButton = 5;
        i32 joyButton = 17;
        i32 joyAxis = 43;
        i32 key = 305;
        Symbol event;
        Symbol path;
        Symbol mapping;
        i32 inputID = 0;
    };

    KeyMapping() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void apply();
    void withdraw();

    i32 mouseButton() const { return m_mouseButton; }
    i32 joyButton() const { return m_joyButton; }
    i32 joyAxis() const { return m_joyAxis; }
    i32 key() const { return m_key; }
    Symbol event() const { return m_event; }
    Symbol path() const { return m_path; }
    Symbol mapping() const { return m_mapping; }
    void setMouseButton(i32 value);
    void setJoyButton(i32 value);
    void setJoyAxis(i32 value);
    void setKey(i32 value);
    void setEvent(Symbol value);
    void setPath(Symbol value);
    void setMapping(Symbol value);

    i32 inputID = 0;

private:
    template <class T> void replace(T& field, const T& value);

    i32 m_key = 305;
    i32 m_joyButton = 17;
    i32 m_joyAxis = 43;
    i32 m_mouseButton = 5;
    Symbol m_mapping;
    Symbol m_path;
    Symbol m_event;
    // What apply last published, so withdrawing removes exactly that entry
    // even after "inputID" or the name changed underneath.
    bool m_published = false;
    std::string m_publishedMapping;
    i32 m_publishedInput = 0;
    std::string m_publishedEvent;
};

} // namespace TUL
