/*
 * Runs a lightning bolt that falls from the top edge of an area at a random angle: a Box2D ray
 * finds where it ends, the node and its graphics are laid out to that point, and a timed action
 * script shows the preview, fires and finishes. The script reports back through events on the
 * bolt's node, which lead to onFireLightning and onFinishedLightning. A strike that meets nothing
 * sends just the finishing event after its random wait. Strike and damage rely on handles that
 * lookUpLayout fills at init stage 2, so that stage must come first.
 */
#include "Kestrane/environment/Lightning.h"
#include "utils/MathConstants.h"

#include <algorithm>
#include <cmath>
#include "Kestrane/GameState.h"
#include "Kestrane/environment/Water.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/Trigger.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/SpriteActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

// Only Lightning takes part in the fixed logic phase, where its update sends the damage;
// BallLightning is registered without an update phase.
TUL_REGISTER_COMPONENT(Lightning, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(BallLightning, UpdatePhase::None)

namespace {

// The game's collision categories a bolt looks at.
constexpr u16 playerCategory = 1;
constexpr u16 environmentCategory = 2;
constexpr u16 creatureCategory = 8;
constexpr u16 dynamicCategory = 32;

constexpr f32 lightningDegreesToRadians = 0.017453292f;

// The events call back with a bare self pointer, which must be the Lightning that onInitStage
// joined with. The event's own argument is unused.
void fireThunk(void* self, void*) { static_cast<Lightning*>(self)->onFireLightning(); }
void finishedThunk(void* self, void*) { static_cast<Lightning*>(self)->onFinishedLightning(); }

// Called after each rotation, position or scale that strike sets on a node directly. For the
// bolt's own node it comes before worldToLocal, which has to work with the new angle.
void lightningFlagTransform(Node* node) {
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

bool lightningFinite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

// The roots of the reused scripts, which are the scripts' own records:
// kept alive, so the action manager leaves them to the bolt when they
// finish. One deleted by somebody else (the manager's clear at a scene
// unload) clears the bolt's pointer, and the bolt builds anew.
struct Lightning::StrikeScript : Actions::Sequence {
    // The lone null ends the list of children at once, so the sequence starts empty and
    // buildStrikeScript fills it with add. The cast gives the null the type of an action pointer.
    explicit StrikeScript(Lightning* owner) : Actions::Sequence(static_cast<Actions::ActionBase*>(nullptr)), owner(owner) {
        setKeepAlive(true);
    }
    ~StrikeScript() override {
        if (owner) owner->m_strikeScript = nullptr;
    }
    Lightning* owner;
    // These point at steps inside this script, so that strike can set their targets and durations
    // before each run. They hold only as long as the script itself does.
    Actions::Delay* wait = nullptr;
    Actions::FadeAlpha* previewIn = nullptr;
    Actions::FadeAlpha* previewOut = nullptr;
    Actions::Delay* previewHold = nullptr;
    Actions::SetNodeActive* particlesOn = nullptr;
    Actions::Parallel* flash = nullptr;
    Actions::FadeAlpha* boltIn = nullptr;
    Actions::FadeAlpha* impactIn = nullptr;
    Actions::ScaleNodeTo* impactGrow = nullptr;
    Actions::MoveNodeBy* impactLift = nullptr;
    Actions::FadeAlpha* previewGone = nullptr;
};

struct Lightning::MissScript : Actions::Sequence {
    explicit MissScript(Lightning* owner) : Actions::Sequence(static_cast<Actions::ActionBase*>(nullptr)), owner(owner) {
        setKeepAlive(true);
    }
    ~MissScript() override {
        if (owner) owner->m_missScript = nullptr;
    }
    Lightning* owner;
    Actions::Delay* wait = nullptr;
};

namespace {

// Whether the action manager has let go of the script (finished and taken
// out, or never run), so it may run again.
bool lightningScriptIdle(const Actions::ActionBase* script) {
    // A null script gives false too, so strike and runMiss take their throwaway branch for a
    // missing script as well as for a busy one, and build the missing one there.
    return script && !ActionManager::instance().getAction(script->handle);
}

} // namespace

void Lightning::registerProperties() {
    // The same seven names and defaults are registered twice, for the Def and for the live
    // component, so a change in one list belongs in the other too.
    const PropertyRegistrar<Def> defs{"Lightning::Def"};
    defs.field<f32>(ValueType::F32, "idleDuration", "", &Def::idleDuration, 3.0f);
    defs.field<f32>(ValueType::F32, "loadDuration", "", &Def::loadDuration, 3.0f);
    defs.field<f32>(ValueType::F32, "fireDuration", "", &Def::fireDuration, 0.2f);
    defs.field<f32>(ValueType::F32, "damage", "", &Def::damage, 20.0f);
    defs.field<bool>(ValueType::Bool, "destructive", "", &Def::destructive, true);
    defs.field<f32>(ValueType::F32, "previewOverlap", "", &Def::previewOverlap, 1.1f);
    defs.field<V2f>(ValueType::Vec2f, "stunImpulseFactor", "", &Def::stunImpulseFactor, V2f(0.15f, 1.0f));
    const PropertyRegistrar<Lightning> live{"Lightning"};
    live.field<f32>(ValueType::F32, "idleDuration", "", &Lightning::idleDuration, 3.0f);
    live.field<f32>(ValueType::F32, "loadDuration", "", &Lightning::loadDuration, 3.0f);
    live.field<f32>(ValueType::F32, "fireDuration", "", &Lightning::fireDuration, 0.2f);
    live.field<f32>(ValueType::F32, "damage", "", &Lightning::damage, 20.0f);
    live.field<bool>(ValueType::Bool, "destructive", "", &Lightning::destructive, true);
    live.field<f32>(ValueType::F32, "previewOverlap", "", &Lightning::previewOverlap, 1.1f);
    live.field<V2f>(ValueType::Vec2f, "stunImpulseFactor", "", &Lightning::stunImpulseFactor, V2f(0.15f, 1.0f));
}

// ---- Lifecycle -------------------------------------------------------------------

void Lightning::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 only forgets the state of an earlier use: the list is cleared without taking the
    // actions out of the manager, which is the work of release.
    if (stage == 0) {
        m_striking = false;
        m_layoutComplete = false;
        m_strikeAction = PoolHandle();
        m_actions.clear();
    } else if (stage == 2) {
        if (!m_node) return;
        EventManager& events = EventManager::instance();
        joinOnce(this, events.getNodeEvent(m_node, "fireLightning"), &fireThunk);
        joinOnce(this, events.getNodeEvent(m_node, "finishedLightning"), &finishedThunk);
        lookUpLayout();
        m_strikeAction = PoolHandle();
        m_striking = false;
        applyActive(false);
        // The reused scripts are made with the level, not at the first
        // strike or miss in the middle of play, and so is the room of the
        // list of the bolt's actions under way.
        m_actions.reserve(4);
        // A script that already exists is kept, since strike and runMiss refresh what varies in it
        // before each run.
        if (!m_strikeScript) buildStrikeScript();
        if (!m_missScript) buildMissScript();
    }
}

void Lightning::lookUpLayout() {
    auto handleOf = [](const Component* c) { return c ? c->handle() : PoolHandle(); };
    // Keeps handles rather than pointers, so that a part deleted later shows up as null when
    // strike or applyDamage looks it up again. The other graphics parts are looked for below
    // graphics, so without that child they all count as missing too.
    Node* graphics = m_node->findChild(Symbol("graphics"), false);
    Node* impact = graphics ? graphics->findChild(Symbol("impact"), false) : nullptr;
    Node* particles = graphics ? graphics->findChild(Symbol("impactParticles"), false) : nullptr;
    Node* preview = graphics ? graphics->findChild(Symbol("preview"), false) : nullptr;
    Node* bolt = graphics ? graphics->findChild(Symbol("lightning"), false) : nullptr;
    SpriteRenderer* previewSprite = preview ? preview->getComponent<SpriteRenderer>() : nullptr;
    SpriteRenderer* lightningSprite = bolt ? bolt->getComponent<SpriteRenderer>() : nullptr;
    SpriteRenderer* impactSprite = impact ? impact->getComponent<SpriteRenderer>() : nullptr;
    // The sprites start out invisible, the state that onFinishedLightning restores after a strike.
    for (SpriteRenderer* s : {previewSprite, lightningSprite, impactSprite})
        if (s) s->setAlpha(0.0f);
    Box2dBody* body = m_node->getComponent<Box2dBody>();
    Trigger* trigger = m_node->getComponent<Trigger>();

    m_graphics = graphics ? graphics->handle() : PoolHandle();
    m_impact = impact ? impact->handle() : PoolHandle();
    m_impactParticles = particles ? particles->handle() : PoolHandle();
    m_previewSprite = handleOf(previewSprite);
    m_lightningSprite = handleOf(lightningSprite);
    m_impactSprite = handleOf(impactSprite);
    m_body = handleOf(body);
    m_trigger = handleOf(trigger);

    const struct {
        bool present;
        const char* what;
    } parts[] = {{graphics != nullptr, "child graphics"},
                 {impact != nullptr, "child graphics/impact"},
                 {particles != nullptr, "child graphics/impactParticles"},
                 {previewSprite != nullptr, "SpriteRenderer on graphics/preview"},
                 {lightningSprite != nullptr, "SpriteRenderer on graphics/lightning"},
                 {impactSprite != nullptr, "SpriteRenderer on graphics/impact"},
                 {body != nullptr, "Box2dBody"},
                 {trigger != nullptr, "Trigger"}};
    std::string missing;
    // Joins the absent parts into one log line, such as "Box2dBody, Trigger". A missing Trigger
    // alone is enough to make strikes miss, through m_layoutComplete, although strike never uses
    // the trigger itself.
    for (const auto& p : parts)
        if (!p.present) missing += missing.empty() ? p.what : std::string(", ") + p.what;
    m_layoutComplete = missing.empty();
    if (!m_layoutComplete)
        TUL_LOG("Lightning on node '%s' lacks %s: its strikes miss", m_node->fullName().c_str(), missing.c_str());
}

void Lightning::release() {
    ActionManager& actions = ActionManager::instance();
    // The actions under way are removed first; dropScripts then asks the manager whether it still
    // holds a reused script, which decides who deletes it.
    for (PoolHandle action : m_actions) actions.removeAction(action);
    m_actions.clear();
    dropScripts();
    m_strikeAction = PoolHandle();
    m_striking = false;
    Component::release();
}

void Lightning::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base is told not to reinit, because the fields below are not copied yet; the reinit
    // follows once they are.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    idleDuration = def->idleDuration;
    loadDuration = def->loadDuration;
    fireDuration = def->fireDuration;
    damage = def->damage;
    destructive = def->destructive;
    previewOverlap = def->previewOverlap;
    stunImpulseFactor = def->stunImpulseFactor;
    // Stage 1 matches neither branch of onInitStage above, so only the base acts on it, and the
    // joined events, the layout and the scripts stay as they are. New durations count from the
    // next strike, which copies them into its script, while damage and stunImpulseFactor are read
    // afresh at each update.
    if (reinit) onInitStage(nullptr, 1);
}

void Lightning::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->idleDuration = idleDuration;
    def->loadDuration = loadDuration;
    def->fireDuration = fireDuration;
    def->damage = damage;
    def->destructive = destructive;
    def->previewOverlap = previewOverlap;
    def->stunImpulseFactor = stunImpulseFactor;
}

Component::Def* Lightning::createDef() const {
    // Starts from the live values, not from the defaults. Each call makes a new Def that nothing
    // here keeps or deletes.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Lightning::defaultDef() const {
    // Made on the first call and shared by all later ones, so a caller must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Parts -------------------------------------------------------------------------

Node* Lightning::part(PoolHandle node) const { return Node::get(node); }

// The result has to be tested for null at each use: strike turns a lost sprite into a miss, and
// onFinishedLightning skips it.
SpriteRenderer* Lightning::sprite(PoolHandle renderer) const {
    return static_cast<SpriteRenderer*>(
        ComponentManager::getComponentIfValid(SpriteRenderer::s_componentType.id, renderer));
}

void Lightning::keepAction(PoolHandle action) {
    ActionManager& actions = ActionManager::instance();
    // Handles the manager no longer knows are dropped before the new one is added, so the list
    // holds what release still has to remove and does not grow with each strike. A null handle is
    // noted in m_strikeAction but not listed.
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(),
                                   [&actions](PoolHandle h) { return !actions.getAction(h); }),
                    m_actions.end());
    m_strikeAction = action;
    if (!action.isNull()) m_actions.push_back(action);
}

// ---- The strike --------------------------------------------------------------------

void Lightning::strike(f32 minX, f32 minY, f32 maxX, f32 maxY, f32 minAngle, f32 maxAngle) {
    if (!m_node) return;
    // Stays true until onFinishedLightning runs, unless the strike misses: runMiss resets it at
    // once.
    m_striking = true;
    // idleDuration is the longest wait, not a fixed one: with 3 the strike begins anywhere from 0
    // to 3 after this call. Where the bolt lands is settled now, before the wait.
    const f32 waitTime = randomRange(0.0f, idleDuration);
    const V2f start(randomRange(minX, maxX), maxY);
    const f32 angle = randomRange(minAngle, maxAngle);
    const f32 a = angle * lightningDegreesToRadians;
    // Angle 0 points straight down and positive angles lean towards +x. t is the length along dir
    // that reaches minY: a height of 100 at 60 degrees gives 100 / 0.5 = 200, which puts the end
    // about 173 to the side of the start.
    const V2f dir(std::sin(a), -std::cos(a));
    const f32 t = (maxY - minY) / std::cos(a);
    const V2f end(start.x + t * dir.x, start.y + t * dir.y);

    RayCastCallback ray;
    // The distance to beat starts as the full length of the ray, in game units as ReportFixture
    // measures it; only the two end points are turned into physics units.
    ray.closestDistance = std::sqrt((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y));
    ray.start = Box2dManager::toPhysics(start);
    ray.end = Box2dManager::toPhysics(end);
    // Box2D aborts on a ray without length (an area without height), and
    // no ray reaches the lower edge at 90 degrees or beyond (it runs off
    // sideways, without end, or upwards): such a strike meets nothing.
    b2World* world = Box2dManager::world();
    const bool castable = world && m_layoutComplete && std::isfinite(t) && t > 0.0f && lightningFinite(ray.start) &&
                          lightningFinite(ray.end) && std::isfinite(ray.closestDistance) &&
                          (ray.end - ray.start).LengthSquared() > 0.0f;
    // Only ReportFixture reports a hit, so a strike that skips the cast ends in the miss below.
    if (castable) world->RayCast(&ray, ray.start, ray.end);

    Box2dBody* body = static_cast<Box2dBody*>(ComponentManager::getComponentIfValid(Box2dBody::s_componentType.id, m_body));
    Node* graphics = part(m_graphics);
    Node* impact = part(m_impact);
    Node* particles = part(m_impactParticles);
    SpriteRenderer* preview = sprite(m_previewSprite);
    SpriteRenderer* bolt = sprite(m_lightningSprite);
    SpriteRenderer* impactSprite = sprite(m_impactSprite);
    // m_layoutComplete only tells that the parts were there at init; any of them may have gone
    // since, so each is tested again before it is used.
    const bool partsAlive = body && graphics && impact && particles && preview && bolt && impactSprite;
    if (!ray.hit || !partsAlive) {
        runMiss(waitTime);
        return;
    }

    const V2f hit = ray.hitPoint;
    const f32 D = std::fabs(hit.y - maxY);
    const f32 radians = angle * Math::pi / 180.0f;
    // The node stands back from the hit by nodeDistanceFromHit along the ray. With a distance of
    // 125, an upright strike that hits at (300, 50) puts it at (300, 175).
    body->teleport(V2f(hit.x - nodeDistanceFromHit * dir.x, hit.y - nodeDistanceFromHit * dir.y));
    // The hit is found in the frame already turned to the strike angle,
    // where it lies on the negative y axis: the graphics, laid out along
    // that axis, then end at the hit at every angle, not short of it by
    // 125 (1 - cos angle) as in the upright frame. The node follows its
    // body only after the next step, so it turns with it here.
    body->setAngle(radians);
    m_node->setRotation(radians);
    lightningFlagTransform(m_node);
    const V2f local = m_node->worldToLocal(hit);

    // D is the drop from the upper edge to the hit. The graphics go half of it above the hit and
    // the impact half of it below the graphics, so the impact lands on the hit: with local.y at
    // -125 and D at 400 the graphics stand at 75 and the impact at 75 - 200 = -125.
    graphics->setPosition(V2f(0.0f, local.y + D * 0.5f));
    lightningFlagTransform(graphics);
    // With an overlap of 1.1 the preview is a tenth longer than the bolt: 440 for a D of 400. It
    // takes its width from the bolt.
    preview->setSize(V2f(bolt->size().x, previewOverlap * D));
    bolt->setSize(V2f(bolt->size().x, D));
    impact->setPosition(V2f(0.0f, -D * 0.5f));
    impact->setScale(V2f(0.5f, 0.5f));
    lightningFlagTransform(impact);
    particles->setPosition(V2f(0.0f, -D * 0.5f));
    lightningFlagTransform(particles);

    using namespace Actions;
    // The preview's fade in, fade out and hold take 0.625, 0.25 and 0.125 of L, which add up to 1,
    // so the bolt fires L after it begins to load. With L at 3 they last 1.875, 0.75 and 0.375.
    const f32 L = loadDuration;
    const f32 F = fireDuration;
    if (!lightningScriptIdle(m_strikeScript)) {
        // The first strike, or one while the reusable script is still
        // under way: a throwaway tree (the manager deletes it).
        auto* script = new Sequence(
            new Delay(waitTime), new SendEvent(m_node, "startedLightning", this),
            new SendEvent(m_node, "loadLightning", this), new FadeAlpha(preview->handle(), 0.625f * L, 0.2f, false),
            new FadeAlpha(preview->handle(), 0.25f * L, 0.0f, false), new Delay(0.125f * L),
            new SendEvent(m_node, "fireLightning", this), new SetNodeActive(particles, true),
            new Parallel(new FadeAlpha(bolt->handle(), F, 1.0f, false), new FadeAlpha(impactSprite->handle(), F, 0.8f, false),
                         new ScaleNodeTo(impact, V2f(0.8f, 0.8f), F / 3.0f),
                         new MoveNodeBy(impact, V2f(0.0f, 3.0f), F / 3.0f),
                         new FadeAlpha(preview->handle(), F, 0.0f, false), nullptr),
            new SendEvent(m_node, "finishedLightning", this), nullptr);
        keepAction(ActionManager::instance().runAction(script));
        // The same script once more, kept for the strikes to come.
        if (!m_strikeScript) buildStrikeScript();
        return;
    }
    // The script is idle here, so no running step is altered. What varies is set below: handles,
    // durations and the path of the lift. The fixed targets, such as the alphas 0.2, 1 and 0.8,
    // come from buildStrikeScript.
    StrikeScript& script = *m_strikeScript;
    script.wait->duration = waitTime;
    script.previewIn->component = preview->handle();
    script.previewIn->duration = 0.625f * L;
    script.previewOut->component = preview->handle();
    script.previewOut->duration = 0.25f * L;
    script.previewHold->duration = 0.125f * L;
    script.particlesOn->node = particles->handle();
    script.boltIn->component = bolt->handle();
    script.boltIn->duration = F;
    script.impactIn->component = impactSprite->handle();
    script.impactIn->duration = F;
    script.impactGrow->node = impact->handle();
    script.impactGrow->duration = F / 3.0f;
    // A "by" move aims from where the impact stands now.
    script.impactLift->node = impact->handle();
    script.impactLift->duration = F / 3.0f;
    // With D at 400 the impact stands at y -200 and lifts to -197. The step was built without a
    // node, so start, end and difference are all given here.
    script.impactLift->from = impact->position();
    script.impactLift->to = impact->position() + V2f(0.0f, 3.0f);
    script.impactLift->delta = script.impactLift->to - script.impactLift->from;
    script.previewGone->component = preview->handle();
    script.previewGone->duration = F;
    // The sequence sums its children's durations when it starts, before the
    // flash has started and taken the longest of its own children: the
    // flash carries this strike's length already, as a new one would.
    script.flash->duration = 0.0f;
    // The reset to zero above matters because the script still carries the last strike's length,
    // and a maximum would keep it: after an F of 0.5, a new F of 0.2 would still count as 0.5.
    for (const Actions::ActionBase* child : script.flash->getChildren())
        script.flash->duration = std::max(script.flash->duration, child->getDuration());
    keepAction(ActionManager::instance().runAction(&script));
}

void Lightning::buildStrikeScript() {
    using namespace Actions;
    // Must match the throwaway tree in strike step for step, or a reused strike would differ from
    // a first one. The empty handles, null nodes and zero durations are filled in by strike before
    // the script runs. The events keep the m_node given here, so a script serves only the node it
    // was built for.
    auto* script = new StrikeScript(this);
    script->add(script->wait = new Delay(0.0f));
    script->add(new SendEvent(m_node, "startedLightning", this));
    script->add(new SendEvent(m_node, "loadLightning", this));
    script->add(script->previewIn = new FadeAlpha(PoolHandle(), 0.0f, 0.2f, false));
    script->add(script->previewOut = new FadeAlpha(PoolHandle(), 0.0f, 0.0f, false));
    script->add(script->previewHold = new Delay(0.0f));
    script->add(new SendEvent(m_node, "fireLightning", this));
    script->add(script->particlesOn = new SetNodeActive(nullptr, true));
    auto* flash = script->flash = new Parallel(script->boltIn = new FadeAlpha(PoolHandle(), 0.0f, 1.0f, false),
                               script->impactIn = new FadeAlpha(PoolHandle(), 0.0f, 0.8f, false),
                               script->impactGrow = new ScaleNodeTo(nullptr, V2f(0.8f, 0.8f), 0.0f),
                               script->impactLift = new MoveNodeBy(nullptr, V2f(0.0f, 3.0f), 0.0f),
                               script->previewGone = new FadeAlpha(PoolHandle(), 0.0f, 0.0f, false), nullptr);
    script->add(flash);
    script->add(new SendEvent(m_node, "finishedLightning", this));
    m_strikeScript = script;
}

void Lightning::buildMissScript() {
    using namespace Actions;
    // A miss needs no more than a wait, whose length runMiss sets, and the closing event.
    auto* script = new MissScript(this);
    script->add(script->wait = new Delay(0.0f));
    script->add(new SendEvent(m_node, "finishedLightning", this));
    m_missScript = script;
}

void Lightning::runMiss(f32 waitTime) {
    // The flag drops at once, yet finishedLightning still goes out after the wait, so a listener
    // learns of the end of a missed strike just as it does after a hit.
    m_striking = false;
    using namespace Actions;
    if (!lightningScriptIdle(m_missScript)) {
        keepAction(ActionManager::instance().runSequence(new Delay(waitTime),
                                                         new SendEvent(m_node, "finishedLightning", this), nullptr));
        if (!m_missScript) buildMissScript();
        return;
    }
    m_missScript->wait->duration = waitTime;
    keepAction(ActionManager::instance().runAction(m_missScript));
}

void Lightning::dropScripts() {
    ActionManager& actions = ActionManager::instance();
    auto drop = [&actions](Actions::ActionBase* script) {
        if (!script) return;
        if (actions.getAction(script->handle)) {
            // Still in the manager's lists (maybe being stepped right now):
            // the manager deletes it when it takes it out.
            script->setKeepAlive(false);
            actions.removeAction(script);
        } else {
            delete script;
        }
    };
    // Cleared before anything is deleted: the manager may delete a script later, when the bolt
    // itself is gone, and the script's destructor would then write into it.
    if (m_strikeScript) m_strikeScript->owner = nullptr;
    if (m_missScript) m_missScript->owner = nullptr;
    drop(m_strikeScript);
    drop(m_missScript);
    // Has to be done by hand, since with the owner cleared the destructors no longer reset these
    // pointers.
    m_strikeScript = nullptr;
    m_missScript = nullptr;
}

void Lightning::onFireLightning() {
    // A bolt that is not destructive still plays its whole script. The flag is read at the moment
    // of firing, so a change made while the bolt loads still counts.
    if (destructive) applyActive(true);
}

void Lightning::onFinishedLightning() {
    // This runs after a miss as well, which sends the same event. After a hit it clears what the
    // flash left behind, the bolt at alpha 1 and the impact at 0.8.
    applyActive(false);
    for (PoolHandle h : {m_lightningSprite, m_impactSprite, m_previewSprite})
        if (SpriteRenderer* s = sprite(h)) s->setAlpha(0.0f);
    m_striking = false;
}

// ---- Damage ------------------------------------------------------------------------

void Lightning::update(u32) { applyDamage(); }

void Lightning::applyDamage() {
    if (!m_node) return;
    auto* trigger = static_cast<Trigger*>(ComponentManager::getComponentIfValid(Trigger::s_componentType.id, m_trigger));
    if (!trigger) return;
    EventManager& events = EventManager::instance();
    // A node that stays inside is sent the event again at each update; the record carries an
    // invincibleDuration for the receiver.
    for (PoolHandle handle : trigger->nodesInside()) {
        Node* victim = Node::get(handle);
        // A listener of an earlier victim may have ended this one, or this bolt.
        if (!victim || !m_node) continue;
        // Made anew for each victim, so that a listener that changes the record does not affect
        // the next one.
        Damage record;
        record.amount = damage;
        record.type = Damage::Electric;
        // The sideways part grows with the distance from the bolt and points away from it, while
        // the other part is fixed. With the factor (0.15, 1), a victim 40 to the right gets (6,
        // -1) and one 40 to the left gets (-6, -1).
        record.direction = V2f((victim->position().x - m_node->position().x) * stunImpulseFactor.x, -stunImpulseFactor.y);
        record.angularImpulse = 0.8f;
        record.recoverDuration = 0.5f;
        record.invincibleDuration = 0.75f;
        events.send(victim, "damage", &record);
    }
}

// ---- The ray -----------------------------------------------------------------------

float Lightning::RayCastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&,
                                                float fraction) {
    const u16 category = fixture->GetFilterData().categoryBits;
    // The categories are bits, and this test comes first, so a fixture that is both creature and
    // environment (8 + 2 = 10) is passed through. Of the rest, only environment and dynamic
    // fixtures can stop the bolt.
    if (category & (playerCategory | creatureCategory)) return 1.0f;
    if (!(category & (environmentCategory | dynamicCategory))) return 1.0f;
    auto* owner = reinterpret_cast<Box2dFixture*>(fixture->GetUserData().pointer);
    Node* node = owner ? owner->getNode() : nullptr;
    // A fixture no component owns any more is about to go.
    if (!node) return 1.0f;
    // Neither the bolt's own fixtures nor those of another bolt end the ray.
    if (node->getComponent<Lightning>()) return 1.0f;
    // Sensors have no solid surface and are passed through, except on a node with Water, so a bolt
    // can end on a water volume.
    if (fixture->IsSensor() && !node->getComponent<Water>()) return 1.0f;
    const V2f p = Box2dManager::fromPhysics(point);
    const V2f from = Box2dManager::fromPhysics(start);
    const f32 d = std::sqrt((p.x - from.x) * (p.x - from.x) + (p.y - from.y) * (p.y - from.y));
    // Box2D reports fixtures in no fixed order, and a returned 1 lets the ray run on at full
    // length, so a farther fixture may follow a nearer one. The comparison keeps the nearest.
    if (d < closestDistance) {
        closestDistance = d;
        hitPoint = p;
        hit = true;
        // Clips the ray at this hit, which spares Box2D the fixtures behind it.
        return fraction;
    }
    return 1.0f;
}

// ---- BallLightning -----------------------------------------------------------------

void BallLightning::registerProperties() {}

// There are no settings beyond the base's to copy. The base gets false for reinit so that stage 1
// is started from here, after the copy, as in Lightning.
void BallLightning::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

void BallLightning::writeDef(Component::Def* def) const {
    if (def) Component::writeDef(def);
}

Component::Def* BallLightning::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BallLightning::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
