#pragma once
// What the view and distance logic tests share: the camera fixture (an
// engine object on a fake clock whose frames run the update phases, cameras
// owned by the render manager) with a recorder of node-event sends.
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>
#include "graphics/CameraTrackingSupport.h"

namespace KestraneTest {

struct ViewLogicSend {
    std::string what;
    void* sender;
    f64 gameTime;
};

class ViewLogicFixture : public CameraTrackingFixture {
protected:
    // Frames of 1/32 s: their sums are exact, so due times fall on frames.
    static constexpr f64 frameLength = 1.0 / 32.0;

    void TearDown() override {
        Node::destroyAll();
        m_recorders.clear();
        CameraTrackingFixture::TearDown();
    }

    // A listed camera whose view is centred on the point.
    static Camera2D* cameraAt(const char* name, const V2f& centre) {
        Camera2D* camera = addCamera(name);
        camera->setTargetPosition(centre, true);
        return camera;
    }
    // A root node at the world point, found by its full name.
    static Node* nodeAt(const char* name, const V2f& at) {
        Node* node = make(name);
        node->setPosition(at);
        node->refreshFullName(false);
        return node;
    }

    void tick() { frame(frameLength); }
    void ticks(i32 count) {
        for (i32 i = 0; i < count; ++i) tick();
    }

    // Records every send of the node's event under the label.
    void record(Node* node, const char* event, const char* label) {
        m_recorders.push_back(Recorder{label, this});
        Recorder* recorder = &m_recorders.back();
        Event* target = EventManager::instance().getNodeEvent(node, event);
        ASSERT_NE(target, nullptr);
        target->connect(recorder, [](void* listener, void* sender) {
            auto* self = static_cast<Recorder*>(listener);
            self->fixture->sends.push_back(ViewLogicSend{self->label, sender, self->fixture->engine.gameTime()});
        });
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const ViewLogicSend& send : sends) out.push_back(send.what);
        return out;
    }

    std::vector<ViewLogicSend> sends;

private:
    struct Recorder {
        std::string label;
        ViewLogicFixture* fixture;
    };
    // Stable addresses: listeners are keyed by pointer.
    std::deque<Recorder> m_recorders;
};

} // namespace KestraneTest
