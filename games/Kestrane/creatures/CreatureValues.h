#pragma once
// The numbers a creature's components take from a level (speeds, forces,
// distances, angles, offsets) end up in its body's forces and velocities,
// every step: one that is no number makes every one of those no number,
// which the body refuses each step. A creature component refuses it where
// it reads its values instead, with one line naming node, component and
// property, and goes on with the property's default:
//
//   void FreeFlyingMovement::readDef(const Component::Def* def, bool reinit) {
//       ...
//       CreatureValues::refuseNonFinite(this);
//   }
namespace TUL {
class Component;
}

namespace TulvarGames::CreatureValues {

// Every f32 and V2f property of the component's class and of its base
// classes that holds a value that is not finite is set to the property's
// default, said once a level for the component and property. A default
// that is not finite itself (an "unbounded") stands. Returns whether any
// value was refused.
bool refuseNonFinite(TUL::Component* component);

} // namespace TulvarGames::CreatureValues
