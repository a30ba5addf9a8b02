#pragma once
// Components that put a value on screen as text by writing it into the
// bitmap-font label on their own node (a BitmapFontLabel or any label
// derived from it; the first in the node's component order, children not
// searched). They draw nothing themselves.
//
// ShowValue is the abstract base: it binds the label at stage 3 and writes
// through the label's own setText, so a label that translates or fills in
// a template applies its rule. ShowPropertyValue shows the text form of the
// property a path names; ShowConfigurationValue the text of a configuration
// entry (a section and an entry name, as in "Options.xml"). Both write
// every frame (phase 512, before the labels draw in phase 2048), changed or
// not.
//
// The label is held by handle: a label removed while the display lives on
// is written no more.
#include <string>
#include "componentsystem/Component.h"
#include "components/logic/EventPropertyBase.h"
#include "memory/PoolHandle.h"

namespace TUL {

class BitmapFontLabel;

class ShowValue : public Component {
    TUL_ABSTRACT_COMPONENT(ShowValue, Component)
public:
    struct Def : Component::Def {};

    // Stage 0 forgets the label of an earlier use; stage 3 binds the label
    // (a node without one says so once).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Hands the text to the bound label's setText; nothing without a live
    // label.
    void showText(const std::string& text);
    // The bound label while it lives, else null.
    BitmapFontLabel* label() const;

protected:
    explicit ShowValue(const ComponentType* type) : Component(type) {}

private:
    PoolHandle m_label;
};

class ShowPropertyValue : public ShowValue {
    TUL_COMPONENT(ShowPropertyValue, ShowValue)
public:
    struct Def : ShowValue::Def {
        Symbol path;
    };

    ShowPropertyValue() : ShowValue(&s_componentType) {}

    // Stage 0 clears the reference; stage 3, after the label is bound,
    // resolves the stored path.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol path() const { return m_path; }
    // Stores the path; from stage 3 on it is resolved at once (relative to
    // the own node, in the level's "temp" references).
    void setPath(Symbol path);
    // The property's text form into the label, read through the reference's
    // live check: nothing for an empty or unresolved path or a gone object.
    void refresh();
    void update(u32 /*phase*/) { refresh(); }

    // The resolved reference, or null.
    PropertyReference* reference() const { return m_reference.get(); }

private:
    Symbol m_path;
    HeldPropertyReference m_reference;
};

class ShowConfigurationValue : public ShowValue {
    TUL_COMPONENT(ShowConfigurationValue, ShowValue)
public:
    struct Def : ShowValue::Def {
        Symbol entry;
        Symbol group;
    };

    ShowConfigurationValue() : ShowValue(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The entry's text (a bound entry's property text, an unbound one's
    // stored text, "" for a missing entry or section) into the label. An
    // empty group is the configuration's default section.
    void refresh();
    void update(u32 /*phase*/) { refresh(); }

    // Read at every refresh.
    Symbol entry;
    Symbol group;
};

} // namespace TUL
