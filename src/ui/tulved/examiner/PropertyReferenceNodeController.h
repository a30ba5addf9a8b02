#pragma once
// A row that edits a property through a property reference (the animation
// panel's own settings and keyframe records). The reference is owned; a
// node or component it names is checked at each use.
#include <memory>
#include "core/PropertyReference.h"
#include "ui/tulved/examiner/PropertyNodeBaseController.h"

namespace Gwen::Controllers {

class PropertyReferenceNodeController : public PropertyNodeBaseController {
public:
    PropertyReferenceNodeController(Controls::Base* parent, TUL::u32 valueType,
                                    std::unique_ptr<TUL::PropertyReference> ref)
        : PropertyNodeBaseController(parent, valueType), reference(std::move(ref)) {}

    void setValueText(const std::string& text) override;
    std::string getValueText() override;

    std::unique_ptr<TUL::PropertyReference> reference;
};

} // namespace Gwen::Controllers
