#pragma once
// STAND-IN for the editor's node edits until node editing with undo lands:
// only the four transform edits that the node actions call. Each sets the
// node's value (its transform is invalidated and marked changed), and with
// updateDef also writes the node's definition and marks the property as a
// template override. Not yet here: undo entries (recordUndo is ignored),
// the refusal and body moves of physical nodes, the animation tool's rule
// and the "on...Edited" node events.
#include "core/MathTypes.h"

namespace TUL {
class Node;
}

namespace TUL::NodeUtils {

void moveTo(Node* node, const V2f& position, bool updateDef, bool recordUndo);
void rotateTo(Node* node, bool updateDef, bool recordUndo, f32 radians);
void scaleTo(Node* node, const V2f& scale, bool updateDef, bool recordUndo);
void shearTo(Node* node, const V2f& shear, bool updateDef, bool recordUndo);

} // namespace TUL::NodeUtils
