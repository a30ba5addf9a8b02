#pragma once
// One lightning bolt, made from a node template by a LightningArea, which
// asks it to strike inside the area's bounds. A strike starts at a random
// point of the area's upper edge, runs at a random angle (0 is straight
// down, positive angles lean to the right) and ends at the first solid
// object, dynamic object or water surface it meets; players and creatures
// are passed through. The bolt then lays its graphics along that line and
// plays its script: a random wait, a faint flickering preview ("load"), and
// the flash ("fire"), during which a destructive bolt sends electric damage
// to every node inside its trigger in every fixed step.
//
//   <node templateName="Bolt">
//     <Box2dBody bodyType="1"/> <Box2dFixture pathNode="zone"/> <Trigger/>
//     <Lightning loadDuration="2" fireDuration="0.3"/>
//     <node name="graphics">
//       <node name="preview"><SpriteRenderer/></node>
//       <node name="lightning"><SpriteRenderer/></node>
//       <node name="impact"><SpriteRenderer/></node>
//       <node name="impactParticles" active="false">...</node>
//     </node>
//   </node>
//
// Node events of the bolt's node, each with the component as payload:
// "startedLightning", "loadLightning", "fireLightning", "finishedLightning".
//
// The parts of the layout are kept by handle; a bolt that lacks one of them
// says so once and takes every strike for a miss.
#include <vector>
#include <box2d/box2d.h>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class SpriteRenderer;
class Box2dBody;
class Trigger;
} // namespace TUL

namespace TulvarGames {

class Lightning : public TUL::Component {
    TUL_COMPONENT(Lightning, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 idleDuration = 3.0f;
        TUL::f32 loadDuration = 3.0f;
        TUL::f32 fireDuration = 0.2f;
        TUL::f32 damage = 20.0f;
        bool destructive = true;
        TUL::f32 previewOverlap = 1.1f;
        TUL::V2f stunImpulseFactor{0.15f, 1.0f};
    };

    // The nearest fixture along one strike's ray that stops a bolt.
    class RayCastCallback : public b2RayCastCallback {
    public:
        ~RayCastCallback() override = default;
        float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

        // Game units from the start to the nearest accepted hit; starts as
        // the length of the whole ray.
        TUL::f32 closestDistance = 0.0f;
        // Physics units.
        b2Vec2 start{0.0f, 0.0f};
        b2Vec2 end{0.0f, 0.0f};
        // Game units; meaningful only with `hit`.
        TUL::V2f hitPoint{0.0f, 0.0f};
        // A hit may lie anywhere, the world's origin too: the point alone
        // cannot tell a hit from a miss.
        bool hit = false;
    };

    // How far back along the ray the bolt's node sits from the hit point.
    static constexpr TUL::f32 nodeDistanceFromHit = 125.0f;

    Lightning() : TUL::Component(&s_componentType) {}

    // Stage 2: the handlers, the layout, body and trigger; idle.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Stops every script of this bolt still running.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8 (every fixed step): applyDamage.
    void update(TUL::u32 phase);

    // One strike within the bounds (game units), at an angle between the
    // two (degrees). Meant for a bolt that is not striking.
    void strike(TUL::f32 minX, TUL::f32 minY, TUL::f32 maxX, TUL::f32 maxY, TUL::f32 minAngle, TUL::f32 maxAngle);
    void onFireLightning();
    void onFinishedLightning();
    void applyDamage();

    bool striking() const { return m_striking; }
    TUL::PoolHandle strikeAction() const { return m_strikeAction; }
    // Whether stage 2 found every part of the layout.
    bool layoutComplete() const { return m_layoutComplete; }

    TUL::f32 idleDuration = 3.0f;
    TUL::f32 loadDuration = 3.0f;
    TUL::f32 fireDuration = 0.2f;
    TUL::f32 damage = 20.0f;
    bool destructive = true;
    TUL::f32 previewOverlap = 1.1f;
    TUL::V2f stunImpulseFactor{0.15f, 1.0f};

private:
    void lookUpLayout();
    // The part behind the handle while it lives.
    TUL::Node* part(TUL::PoolHandle node) const;
    TUL::SpriteRenderer* sprite(TUL::PoolHandle renderer) const;
    void runMiss(TUL::f32 waitTime);
    void keepAction(TUL::PoolHandle action);
    // The scripts of a strike and of a miss are built once and run again
    // for every strike that finds them idle (a strike is frequent enough
    // that building its tree each time showed in the frame's allocations);
    // one that is still under way gets a fresh, throwaway tree as before.
    struct StrikeScript;
    struct MissScript;
    // Hands a script over to the action manager, which deletes it once it
    // is taken out, or deletes it now when the manager no longer holds it.
    void dropScripts();
    void buildStrikeScript();
    void buildMissScript();

    StrikeScript* m_strikeScript = nullptr;
    MissScript* m_missScript = nullptr;

    bool m_striking = false;
    bool m_layoutComplete = false;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_trigger;
    TUL::PoolHandle m_graphics;
    TUL::PoolHandle m_impact;
    TUL::PoolHandle m_impactParticles;
    TUL::PoolHandle m_previewSprite;
    TUL::PoolHandle m_lightningSprite;
    TUL::PoolHandle m_impactSprite;
    TUL::PoolHandle m_strikeAction;
    // Every script started and maybe still running: a miss's late
    // "finishedLightning" may still be on its way while a new strike runs,
    // and a release stops both.
    std::vector<TUL::PoolHandle> m_actions;
};

// A registered type without properties or behaviour of its own; level data
// may carry it.
class BallLightning : public TUL::Component {
    TUL_COMPONENT(BallLightning, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    BallLightning() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
