#pragma once
// What the fish components share: the brain's current state by name, the
// nodes a fish never counts as an obstacle or ground, and the one log line
// that names the siblings a component lacks.
#include <initializer_list>
#include <utility>
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
} // namespace TUL

namespace TulvarGames {

class CreatureBrain;

// Whether the brain is there and its current state has the name.
bool fishBrainIsIn(const CreatureBrain* brain, const char* stateName);
// Water volumes and whatever carries a "Grabber" (the bird holding the
// fish) are neither obstacles nor ground; nor is no node.
bool fishIgnoresNode(const TUL::Node* node);
// One error line "<owner> on <node>: no <A, B>; what needs it does nothing"
// for the null handles among the siblings; nothing when all are bound.
void reportMissingFishSiblings(const char* owner, const TUL::Node* node,
                               std::initializer_list<std::pair<TUL::PoolHandle, const char*>> siblings);

} // namespace TulvarGames
