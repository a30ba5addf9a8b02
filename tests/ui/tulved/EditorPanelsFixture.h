#pragma once
// What the panel tests share: the editor core's fixture (fresh nodes and
// components, cameras, the editor manager) with a kit canvas of
// 1280 x 720 on the recording renderer, torn down before the nodes.
#include <memory>
#include <string>
#include <vector>
#include "ui/tulved/EditorCoreFixture.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/ListBox.h"

namespace TulvedPanelsTest {

class EditorPanelsFixture : public KestraneTest::EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        kit->canvas->SetSize(1280, 720);
    }
    void TearDown() override {
        kit.reset();
        EditorCoreFixture::TearDown();
    }
    Gwen::Controls::Canvas* canvas() const { return kit->canvas.get(); }
    // The names of a list's rows, in order, and the row of a name.
    static std::vector<std::string> rowNames(const Gwen::Controls::ListBox* list) {
        std::vector<std::string> out;
        Gwen::Controls::Layout::Table* table = list->GetTable();
        for (int i = 0; i < table->RowCount(); ++i) out.push_back(table->GetRow(i)->GetName());
        return out;
    }
    static Gwen::Controls::Layout::TableRow* rowNamed(const Gwen::Controls::ListBox* list, const std::string& name) {
        Gwen::Controls::Layout::Table* table = list->GetTable();
        for (int i = 0; i < table->RowCount(); ++i)
            if (table->GetRow(i)->GetName() == name) return table->GetRow(i);
        return nullptr;
    }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
};

} // namespace TulvedPanelsTest
