#pragma once
// The pool handle a list row stands for (a node, a component), kept whole
// in a hidden child of the row: the kit frees it with the row however the
// row goes, and the 64-bit handle never passes through the row's
// pointer-sized user slot, which on the 32-bit build would cut off the
// serial and let an old row reach whatever now lives in the slot.
#include "memory/PoolHandle.h"
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Controls {

class RowHandle : public Base {
public:
    // Files the handle under the row (its user pointer names the record).
    static void attach(Base* row, TUL::PoolHandle handle) {
        if (row) row->SetUserData(new RowHandle(row, handle));
    }
    // The handle filed under the row; the null handle for none.
    static TUL::PoolHandle of(const Base* row) {
        if (!row) return TUL::PoolHandle();
        // Only a record among the row's own children counts.
        for (const Base* child : row->GetChildren())
            if (child == row->GetUserData()) return static_cast<const RowHandle*>(child)->m_Handle;
        return TUL::PoolHandle();
    }

private:
    RowHandle(Base* row, TUL::PoolHandle handle) : Base(row), m_Handle(handle) {
        SetHidden(true);
        SetMouseInputEnabled(false);
        SetSize(0, 0);
    }
    const TUL::PoolHandle m_Handle;
};

} // namespace Gwen::Controls
