/*
 * Tests through a handle whether a Grabber holds a shard, and finds the current player's Grabber.
 */
#include "Kestrane/creatures/ShardHeldCondition.h"

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "components/ai/LiveComponent.h"
#include "core/Node.h"

namespace TulvarGames {

using namespace TUL;

// Takes the Grabber's own type id, which for a derived type differs from Grabber's, for the lookup
// in evaluate.
ShardHeldCondition::ShardHeldCondition(const Grabber& grabber, bool expected)
    : Condition(expected), m_grabber(grabber.handle()), m_grabberType(grabber.getType()->id) {}

bool ShardHeldCondition::evaluate() {
    const auto* grabber = static_cast<const Grabber*>(liveComponent(m_grabberType, m_grabber));
    const bool held = grabber && grabber->hasShard();
    // With the Grabber gone, held is false, so a condition expecting false holds.
    return held == expected;
}

Grabber* currentPlayerGrabber() {
    Node* player = currentPlayerNode();
    Component* found = player ? player->findComponent(static_cast<u16>(Grabber::s_componentType.id), true, Symbol(),
                                                      false, false)
                              : nullptr;
    return static_cast<Grabber*>(found);
}

} // namespace TulvarGames
