#pragma once
// A camera shot for a level: every press of the key C (auto-repeats too)
// restarts a straight move of the game camera "camera1" from the start
// node to the end node while its zoom goes from `startZoom` to `endZoom`
// over `duration` seconds of game time. With `disablePlayer` the player's
// node "thePlayer" is deactivated and dropped from the camera's tracking
// first. Once started the shot runs every frame until the component is
// deactivated from outside; it does not give the player back.
//
//   <CutSequenceController startNodeName="level.shotA" endNodeName="level.shotB"
//                          duration="8" startZoom="1" endZoom="2.5"/>
//
// Eased, the camera comes to rest on the end node; not eased it moves on
// past it along the same line at the same speed. An empty or unknown name
// leaves that end on the component's own node, as does a node that dies.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Camera2D;
class Node;
}

namespace TulvarGames {

class CutSequenceController : public TUL::Component {
    TUL_COMPONENT(CutSequenceController, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol startNodeName;
        TUL::Symbol endNodeName;
        bool eased = true;
        bool disablePlayer = true;
        TUL::f32 duration = 10.0f;
        TUL::f32 startZoom = 1.0f;
        TUL::f32 endZoom = 1.0f;
    };

    CutSequenceController() : TUL::Component(&s_componentType) {}

    // Stage 0 resets the shot; stage 3 resolves the names again, listens to
    // the key presses (once) and deactivates the component.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Stops listening to the keys, then the base's release.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Once per frame (phase 512) while active.
    void update(TUL::u32 phase);

    // The key C, whatever the modifiers: start, then active.
    void onKeyPressed(TUL::u32 key, bool alt, bool control, bool shift);
    // The shot from its beginning: the camera bound, the clock at 0, and
    // with `disablePlayer` the player out of the picture.
    void start();

    TUL::Symbol startNodeName() const { return m_startNodeName; }
    TUL::Symbol endNodeName() const { return m_endNodeName; }
    // Store the name; a name that finds a node (by full path) makes it the
    // start (end) node, any other keeps the node there was.
    void setStartNodeName(TUL::Symbol name);
    void setEndNodeName(TUL::Symbol name);

    TUL::f32 elapsed() const { return m_elapsed; }
    bool listensToKeys() const { return m_listening; }

    bool eased = true;
    bool disablePlayer = true;
    TUL::f32 duration = 10.0f;
    TUL::f32 startZoom = 1.0f;
    TUL::f32 endZoom = 1.0f;

private:
    // The node of the handle while it lives, else the own node.
    TUL::Node* nodeOrOwn(TUL::PoolHandle handle) const;
    // The handle of the node of the full name; `kept` for the empty name
    // or one that finds no node.
    static TUL::PoolHandle resolve(TUL::Symbol name, TUL::PoolHandle kept);

    TUL::Symbol m_startNodeName;
    TUL::Symbol m_endNodeName;
    // Null: the own node.
    TUL::PoolHandle m_startNode;
    TUL::PoolHandle m_endNode;
    TUL::f32 m_elapsed = 0.0f;
    // Set by a start that found the camera; the camera itself is looked up
    // at each use, since the render manager may replace it.
    bool m_cameraBound = false;
    bool m_listening = false;
};

} // namespace TulvarGames
