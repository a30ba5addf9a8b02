// The death sequence of the playable character: one long script on real
// time, in the variant that the game-wide lives and coins choose. With a
// life left the bird hangs, falls and is left to the revival; without one
// the script ends in the final fade to black. Times in the comments are
// real seconds after the death.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/DamageDirector.h"
#include "components/box2d/Box2dBody.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/Node.h"
#include "core/actions/CameraActions.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/PropertyActions.h"
#include "core/actions/SoundActions.h"
#include "core/actions/TimingActions.h"
#include "core/tasks/TaskBase.h"
#include "graphics/RenderManager.h"
#include "platform/FMod/Sound.h"

namespace TulvarGames {

using namespace TUL;
using namespace TUL::Actions;

namespace {

// A step on the dying body. It finds the body by handle when it runs, so a
// body that went meanwhile is simply not touched.
class DeathBodyStep : public TaskBase {
public:
    enum Kind { Stop, Float, Heavy, Spin, Damp };
    DeathBodyStep(PoolHandle body, Kind kind) : m_body(body), m_kind(kind) {}

    void run() override {
        Box2dBody* body = Box2dBody::fromHandle(m_body);
        if (!body) return;
        switch (m_kind) {
        case Stop: body->setVelocityRecursive(V2f(0.0f, 0.0f)); break;
        // The live gravity scale only: the level's value stays for saving.
        case Float:
            if (b2Body* live = body->b2body()) live->SetGravityScale(0.1f);
            break;
        case Heavy:
            if (b2Body* live = body->b2body()) live->SetGravityScale(2.0f);
            break;
        case Spin: body->applyAngularImpulse(7.0f, true); break;
        case Damp: body->setAngularDamping(2.0f); break;
        }
    }

private:
    PoolHandle m_body;
    Kind m_kind;
};

// recordDeathPosition on the director, found by handle when it runs.
class RecordDeathPosition : public TaskBase {
public:
    explicit RecordDeathPosition(PoolHandle director) : m_director(director) {}

    void run() override {
        if (!DamageDirector::pool()) return;
        DamageDirector* director = DamageDirector::pool()->get(m_director);
        if (director && director->state() != 0) director->recordDeathPosition();
    }

private:
    PoolHandle m_director;
};

// What every part of the sequence needs.
struct DeathScript {
    DamageDirector& director;
    Node* node;
    PoolHandle body;
    Camera2D* camera;

    ActionBase* bodyStep(DeathBodyStep::Kind kind) const { return new Task(new DeathBodyStep(body, kind), true); }
    static ActionBase* timeScale(f32 from, f32 to, f32 duration) { return new ChangeTimeScale(duration, from, to); }
    // The closest zoom that still shows the whole bird (see closestZoom).
    f32 closest;

    // Every zoom of the sequence, held at the closest one.
    ZoomCameraTo* zoom(f32 to, f32 duration) const {
        return new ZoomCameraTo(camera, true, duration, std::min(to, closest));
    }

    // 1.0 s: record the position, heavy, spin, damp, "spawnDeathCollision",
    // then the game comes back from half speed to full.
    ActionBase* fallPart() const {
        return new Sequence(new Task(new RecordDeathPosition(director.handle()), true), bodyStep(DeathBodyStep::Heavy),
                            bodyStep(DeathBodyStep::Spin), bodyStep(DeathBodyStep::Damp),
                            new SendEvent(node, "spawnDeathCollision", nullptr), timeScale(0.5f, 0.5f, 0.5f),
                            timeScale(0.5f, 1.0f, 0.5f), nullptr);
    }

    // The bird's impact stays audible while the environment sound fades:
    // nothing without a "collision" sound on the node.
    void addCollisionSoundStep(Sequence* sequence) const {
        const u32 soundEvent = ComponentManager::typeIdOrNone(Symbol::find("SoundEvent"));
        if (soundEvent == ComponentType::noId) return;
        Component* collision =
            node->findComponent(static_cast<u16>(soundEvent), true, Symbol::find("collision"), false, false);
        if (collision) sequence->add(new SetPropertyAction<Sound::Type>(collision, "soundType", Sound::sfx));
    }

    // A fade of a node found by path; none when the level lacks the node.
    static void addFadeIn(Parallel* parallel, const char* path, f32 duration) {
        if (Node* overlay = Node::findNode(Symbol::find(path))) parallel->add(new FadeInNode(overlay, duration));
    }

    // 10.0 s, ending in "endDeathSequence" and the global "death".
    ActionBase* finalFade() const {
        auto* fade = new Sequence(nullptr);
        addCollisionSoundStep(fade);
        fade->add(new BypassLowpass(Symbol("music"), false));
        auto* muffle = new Parallel(nullptr);
        addFadeIn(muffle, "deathOverlay", 1.5f);
        muffle->add(new FadeGroupVolume(Symbol("environment"), 1.5f, 0.0f));
        muffle->add(new FadeLowpassCutoff(Symbol("music"), 3.0f, 500.0f, 2000.0f));
        muffle->add(new Delay(8.5f));
        fade->add(muffle);
        auto* black = new Parallel(nullptr);
        addFadeIn(black, "finalFadeOutScreen", 1.5f);
        black->add(new FadeGroupVolume(Symbol("master"), 1.5f, 0.0f));
        fade->add(black);
        fade->add(new SendEvent(node, "endDeathSequence", &director));
        fade->add(new SendEvent(nullptr, "death", nullptr));
        return fade;
    }

    // 1 life: fall at 1.2, "dispenseCoinOrbs" at 4.5, "death" at 6.5, the
    // long zoom ends at 22.0.
    ActionBase* reviveVariant() const {
        auto* sounds = new Sequence(nullptr);
        addCollisionSoundStep(sounds);
        sounds->add(new BypassLowpass(Symbol("music"), false));
        auto* muffle = new Parallel(nullptr);
        addFadeIn(muffle, "deathOverlay", 1.5f);
        muffle->add(new FadeGroupVolume(Symbol("environment"), 1.5f, 0.0f));
        muffle->add(new FadeLowpassCutoff(Symbol("music"), 2.5f, 500.0f, 2000.0f));
        sounds->add(muffle);
        sounds->add(new Delay(1.0f));
        sounds->add(new Parallel(new EaseOut(new ChangeTimeScale(2.0f, 1.0f, 0.1f), 1.3f),
                                 new SendEvent(node, "dispenseCoinOrbs", &director), nullptr));
        sounds->add(new SendEvent(nullptr, "death", &director));
        sounds->add(new EaseOut(new ChangeTimeScale(2.0f, 0.1f, 1.0f), 1.3f));

        return new Sequence(
            timeScale(1.0f, 0.3f, 1.0f), bodyStep(DeathBodyStep::Stop), bodyStep(DeathBodyStep::Float),
            new Parallel(new Sequence(timeScale(0.3f, 0.5f, 0.2f), fallPart(), nullptr),
                         new Sequence(new EaseInOut(zoom(10.0f, 2.0f)), zoom(10.0f, 19.0f),
                                      nullptr),
                         sounds, nullptr),
            nullptr);
    }

    // 0 lives, some coins: "dispenseCoinOrbs" at 1.0, fall at 3.7, final
    // fade from 2.5 ("endDeathSequence" and "death" at 12.5).
    ActionBase* coinsVariant() const {
        return new Sequence(
            timeScale(1.0f, 0.3f, 1.0f), bodyStep(DeathBodyStep::Stop), bodyStep(DeathBodyStep::Float),
            new SendEvent(node, "dispenseCoinOrbs", &director),
            new Parallel(new Sequence(timeScale(0.3f, 0.1f, 0.5f), timeScale(0.1f, 0.1f, 2.0f),
                                      timeScale(0.1f, 0.5f, 0.2f), fallPart(), nullptr),
                         zoomsToTheEnd(3.5f), new Sequence(new Delay(1.5f), finalFade(), nullptr), nullptr),
            nullptr);
    }

    // 0 lives, 0 coins: fall at 2.7, final fade from 1.0 (ends at 11.0).
    ActionBase* gameOverVariant() const {
        return new Sequence(timeScale(1.0f, 0.3f, 1.0f), bodyStep(DeathBodyStep::Stop), bodyStep(DeathBodyStep::Float),
                            new Parallel(new Sequence(timeScale(0.3f, 0.1f, 0.5f), timeScale(0.1f, 0.1f, 1.0f),
                                                      timeScale(0.1f, 0.5f, 0.2f), fallPart(), nullptr),
                                         zoomsToTheEnd(1.5f), finalFade(), nullptr),
                            nullptr);
    }

    // The camera follows a point above the bird (a bird on the ground sees
    // more sky than soil); the death's zoom into that point would show
    // empty sky for the whole of the death. The point comes down onto the
    // bird before the zoom begins, so the zoom closes in on the dying bird.
    // The next load of the level brings the bird with its point where it
    // was.
    ActionBase* withTheBirdInView(ActionBase* variant) const {
        Node* pivot = node ? node->findChild(Symbol::find("trackedNodePivot"), false) : nullptr;
        if (!pivot) return variant;
        return new Parallel(new EaseInOut(new MoveNodeTo(pivot, V2f(0.0f, 0.0f), 1.0f)), variant, nullptr);
    }

    // The zoom of the variants without lives; they differ in the hold.
    ActionBase* zoomsToTheEnd(f32 hold) const {
        return new Sequence(new EaseInOut(zoom(10.0f, 2.0f)), zoom(10.0f, hold),
                            new EaseIn(zoom(70.0f, 6.0f), 2.0f), zoom(50.0f, 10.0f),
                            nullptr);
    }
};

// The zooms of the sequence are factors of the camera's view at zoom 1. In
// a level whose view at zoom 1 is a few bird lengths high, the close-ups of
// the end (70 and 50) show a patch of the bird's feathers, or sky beside
// it, a view smaller than the bird, for the seconds before the level starts
// again: the player saw an empty screen. The closest zoom leaves the view
// one and a half times as high (and wide) as the bird's picture; a bird
// without one is not held back.
f32 closestZoom(Node* bird, const Camera2D* camera) {
    const auto* sprite = bird ? static_cast<const SpriteRenderer*>(bird->findComponent(
                                    static_cast<u16>(SpriteRenderer::s_componentType.id), true, Symbol(), false, false))
                              : nullptr;
    if (!sprite || !camera) return std::numeric_limits<f32>::max();
    const V2f picture = sprite->size();
    const V2f view = camera->getSize();
    const f32 extent = std::max(std::fabs(picture.x), std::fabs(picture.y)) * 1.5f;
    if (!(extent > 0.0f) || !(view.x > 0.0f) || !(view.y > 0.0f)) return std::numeric_limits<f32>::max();
    return std::max(1.0f, std::min(view.x, view.y) / extent);
}

} // namespace

ActionBase* buildDeathSequence(DamageDirector& director) {
    const Box2dBody* body = director.body();
    Camera2D* camera = RenderManager::instance().gameCamera();
    const DeathScript script{director, director.getNode(), body ? body->handle() : PoolHandle(), camera,
                             closestZoom(director.getNode(), camera)};
    if (hasLivesLeft()) return script.withTheBirdInView(script.reviveVariant());
    if (progress.coins > 0) return script.withTheBirdInView(script.coinsVariant());
    return script.withTheBirdInView(script.gameOverVariant());
}

} // namespace TulvarGames
