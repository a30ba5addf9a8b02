#pragma once
// What the event-started motion components share: the engine clock they
// read and the way they put a node somewhere.
//
// Speeds integrate the engine's scaled frame time (time scale, pause and
// the frame cap apply); durations run on unscaled real time, so a slowed
// game does not stretch a scripted move. Both come from one engine object,
// the program's own unless a test hands in another one on a clock of its
// own.
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class Box2dBody;
class Node;
class Tulvar;

namespace MotionClock {
// The engine object whose clock and step alpha motion reads.
const Tulvar& engine();
// The scaled duration of the current frame, in seconds.
f64 deltaTime();
// Seconds since engine start-up, not scaled, frozen intervals left out.
f64 realTime();
// The engine object read by the two above; null: the program's own.
void setEngine(const Tulvar* engine);
// How far a run of `duration` seconds of real time, started at `startTime`
// (realTime as f32), has come: from 0, and 1 or more once it is over. A
// run of no duration is over at its first look.
f32 runProgress(f32 startTime, f32 duration);
} // namespace MotionClock

// The node's first component of exactly the body type, or null.
Box2dBody* bodyOf(const Node* node);

// Puts the node's local position there; a physical node is teleported with
// its bodies, so that node and body end on the position.
void placeNode(Node* node, const V2f& position);

} // namespace TUL
