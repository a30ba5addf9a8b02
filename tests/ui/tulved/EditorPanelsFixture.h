#pragma once
// What the panel tests share: the editor core's fixture (fresh nodes and
// components, cameras, the editor manager) with a kit canvas of
// 1280 x 720 on the recording renderer, torn down before the nodes.
#include <memory>
#include "ui/tulved/EditorCoreFixture.h"
#include "ui/tulved/KitCanvasFixture.h"

namespace TulvedPanelsTest {

class EditorPanelsFixture : public KestraneTest::EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        kit->canvas->SetSize(1280, 720);
    }
    void TearDown() override {
        TUL::GwenManager::instance().notificationPanel = nullptr;
        TUL::GwenManager::instance().nodeBrowser = nullptr;
        kit.reset();
        EditorCoreFixture::TearDown();
    }
    Gwen::Controls::Canvas* canvas() const { return kit->canvas.get(); }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
};

} // namespace TulvedPanelsTest
