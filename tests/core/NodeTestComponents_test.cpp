// The node tests' own component classes (no tests here).
#include "core/NodeTestSupport.h"
#include "componentsystem/StartupCallbacks.h"

namespace KestraneTest {

// The vector is created on first use and shared by all tests and components in the program.
// Nothing here empties it, so a test clears it before the steps it wants to compare.
std::vector<std::string>& nodeTrace() {
    static std::vector<std::string> trace;
    return trace;
}

void registerNodeTestTypes() {
    // Both run their work once per process and are harmless again.
    runInitCallbacks();
    ComponentManager::init();
    ComponentManager::initPools();
}

TUL_REGISTER_COMPONENT(NodeProbe, UpdatePhase::None)
TUL_REGISTER_COMPONENT(NodeProbeChild, UpdatePhase::None)
TUL_REGISTER_COMPONENT(NodeProbeMaker, UpdatePhase::None)
TUL_REGISTER_COMPONENT(NodeBox, UpdatePhase::None)
TUL_REGISTER_COMPONENT(NodeSprite, UpdatePhase::None)

void NodeProbe::registerProperties() {}
void NodeProbeChild::registerProperties() {}
void NodeProbeMaker::registerProperties() {}
void NodeBox::registerProperties() {}
void NodeSprite::registerProperties() {}

namespace {
// A component without a node still gets a readable trace line.
std::string nodeName(const Component* component) {
    return component->getNode() ? component->getNode()->name().c_str() : "(none)";
}
} // namespace

// Stages below 2 are not recorded, so traces begin at stage 2.
void NodeProbe::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage >= 2)
        nodeTrace().push_back(nodeName(this) + " stage " + std::to_string(stage));
}

// The probes join the node while it is going through stage 2 itself, so its component list grows
// during the walk. A repeat of stage 2 would add them again.
void NodeProbeMaker::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2 && getNode())
        for (u32 i = 0; i < made; ++i)
            getNode()->addComponent(static_cast<u16>(NodeProbe::s_componentType.id), nullptr);
}

u32 NodeProbe::applyActive(bool active) {
    nodeTrace().push_back(nodeName(this) + " active " + std::to_string(active ? 1 : 0));
    return Component::applyActive(active);
}

// The line is written before the base class releases the component, while its node can still be
// named. The target is looked up by handle, so one already gone is skipped, and the handle is
// reset so that it marks once.
void NodeProbe::release() {
    nodeTrace().push_back(nodeName(this) + " released");
    if (Node* node = Node::get(markOnRelease))
        node->markForDeletion(false);
    markOnRelease = PoolHandle();
    Component::release();
}

} // namespace KestraneTest
