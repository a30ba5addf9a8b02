#pragma once
// The held-object stack of the inspector window: objects the user wants to
// come back to, one pill per entry tinted by kind. A click opens the
// entry's object, its remove button takes it off. The stack travels
// between runs as a list of texts, each a kind marker and the object's
// name ("#NODE#level.cave").
//
//   UniversalStackBoxController stack;
//   stack.createStack(inspectorWindow);
//   stack.addObject(1, TUL::Symbol("level.cave"));
//   stack.restore(stack.storedList());
#include <memory>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "ui/tulved/examiner/HeldObjectRef.h"
#include "ui/tulved/gwen/Events.h"

namespace Gwen::Controls {
class Base;
class StackBox;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

class UniversalStackBoxController : public Event::Handler {
public:
    UniversalStackBoxController() = default;
    ~UniversalStackBoxController() override;

    void createStack(Controls::Base* parent);
    Controls::StackBox* addObject(TUL::u32 kind, TUL::Symbol name);
    void updateSize();
    void clear();
    std::vector<TUL::Symbol> storedList() const;
    void restore(const std::vector<TUL::Symbol>& list);

    Controls::StackBox* GetStackBox() const { return m_StackBox; }

private:
    void onEntrySelected(Controls::Base* row);
    void onEntryDeleted(Controls::Base* row);

    Controls::StackBox* m_StackBox = nullptr;
    // The rows' records, kept here as well so that rows deleted with their
    // window (which tells no row) leave nothing behind.
    std::vector<std::unique_ptr<Controls::HeldObjectRef>> m_Records;
};

} // namespace Gwen::Controllers
