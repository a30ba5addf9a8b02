#pragma once
// A row that shows one reflected property of a node, a component or
// another object (a material). Its editor carries up to three image
// buttons at its right edge: apply to template (image 5), put on the
// held-object stack (image 4, only with a reference) and the template
// override toggle (image 3). The commits are undoable property edits.
//
// The object is held by its pool handle (nodes, components) and checked at
// each use: a row whose object has gone shows an empty text and ignores
// commits until its owner rebuilds it. Values travel whole, however long.
#include <memory>
#include <string>
#include "core/actions/PropertyActions.h"
#include "ui/tulved/examiner/HeldObjectRef.h"
#include "ui/tulved/examiner/PropertyNodeBaseController.h"

namespace TUL {
class Component;
class Node;
class PropertyBase;
} // namespace TUL

namespace Gwen::Controls {
class ImageButton;
}

namespace Gwen::Controllers {

// The object a row edits and what kind of object it is.
struct PropertyRowObject {
    PropertyRowObject() = default;
    explicit PropertyRowObject(TUL::Node* node) : target(node), kind(NodeRow) {}
    explicit PropertyRowObject(TUL::Component* component) : target(component), kind(ComponentRow) {}
    explicit PropertyRowObject(void* object) : target(object) {}

    void* live() const { return target.live(); }
    TUL::Node* node() const;
    TUL::Component* component() const;

    TUL::Actions::PropertyTarget target;
    enum Kind { PlainRow, NodeRow, ComponentRow } kind = PlainRow;
};

class PropertyNodeController : public PropertyNodeBaseController {
public:
    PropertyNodeController(Controls::Base* parent, TUL::PropertyBase* property, PropertyRowObject object,
                           std::unique_ptr<Controls::HeldObjectRef> reference);

    // The undoable live edit (no definition), its step left open.
    void setValueText(const std::string& text) override;
    // The live value's text; empty when the object has gone.
    std::string getValueText() override;
    virtual void onOverrideToggled(Controls::Base*) {}
    virtual void onApplyPressed(Controls::Base*) {}

    Controls::ImageButton* stackButton = nullptr;
    Controls::ImageButton* overrideToggle = nullptr;
    Controls::ImageButton* applyButton = nullptr;
    TUL::PropertyBase* property;
    PropertyRowObject object;
    std::unique_ptr<Controls::HeldObjectRef> reference;

protected:
    Controls::ImageButton* createImageButton(int image);
    void onStackPressed(Controls::Base* sender);
};

} // namespace Gwen::Controllers
