/*
 * Drives one low-pass filter on the "master" channel group from water events. Stage 2 joins the
 * events and makes sure the filter exists, bypassed and fully open. Entering or leaving water
 * changes the shared count and then calls fade, which picks its target from that count. The count
 * and the handle of the running fade are static, so all instances act on the same mix.
 */
#include "Kestrane/environment/EnvironmentSound.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Symbol.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/Composites.h"
#include "core/actions/Eases.h"
#include "core/actions/SoundActions.h"
#include "platform/FMod/SoundManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(EnvironmentSound, UpdatePhase::None)

i32 EnvironmentSound::s_muffleCount = 0;
// Names the latest fade of any instance, so that the next one can remove it first.
PoolHandle EnvironmentSound::s_fadeAction;

namespace {

Symbol masterGroup() { return Symbol("master"); }

void environmentSoundEnteredThunk(void* self, void*) { static_cast<EnvironmentSound*>(self)->onWaterEntered(); }
void environmentSoundLeftThunk(void* self, void*) { static_cast<EnvironmentSound*>(self)->onWaterLeft(); }
// Joined to the skydive events in stage 2, which therefore change nothing in the mix.
void ignoredThunk(void*, void*) {}

} // namespace

void EnvironmentSound::registerProperties() {}

void EnvironmentSound::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A new level starts unmuffled in its count; a fade still running
        // is left to end by itself.
        s_muffleCount = 0;
        s_fadeAction = PoolHandle();
    } else if (stage == 2) {
        joinNodeEvent(this, m_node, "waterEntered", &environmentSoundEnteredThunk);
        joinNodeEvent(this, m_node, "waterLeft", &environmentSoundLeftThunk);
        joinNodeEvent(this, m_node, "enterSkydive", &ignoredThunk);
        joinNodeEvent(this, m_node, "exitSkydive", &ignoredThunk);
        SoundManager& sound = SoundManager::instance();
        SoundChannelGroup* master = sound.getChannelGroup(masterGroup());
        // The filter belongs to the group and not to an instance, so one already there is reused
        // and not stacked with a second. Both branches leave it bypassed.
        if (sound.getDsp(master, SoundManager::lowpassEffect))
            sound.setDspBypass(master, SoundManager::lowpassEffect, true);
        else
            sound.addDsp(master, SoundManager::lowpassEffect, true);
        // A fresh filter has the mixer's own cutoff, far below open: the
        // first dive, which fades from the cutoff in effect, would start
        // with a jump down to it.
        sound.setDspParameter(master, SoundManager::lowpassEffect, SoundManager::lowpassCutoffParameter, openCutoff);
    }
}

void EnvironmentSound::release() {
    // The sound manager is touched only while the engine runs. The bypass takes effect at once,
    // without a fade.
    if (Tulvar::running) {
        SoundManager& sound = SoundManager::instance();
        sound.setDspBypass(sound.getChannelGroup(masterGroup()), SoundManager::lowpassEffect, true);
    }
    Component::release();
}

void EnvironmentSound::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    if (reinit) onInitStage(nullptr, 1);
}

void EnvironmentSound::writeDef(Component::Def* base) const {
    if (base) Component::writeDef(base);
}

Component::Def* EnvironmentSound::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EnvironmentSound::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void EnvironmentSound::onWaterEntered() {
    // Counted before the fade, because fade reads the new count to choose its target.
    ++s_muffleCount;
    fade(true);
}

void EnvironmentSound::onWaterLeft() {
    // After two entries and one exit the count is 1, so the fade that follows still heads for the
    // muffled cutoff.
    --s_muffleCount;
    fade(false);
}

void EnvironmentSound::fade(bool entering) {
    SoundManager& sound = SoundManager::instance();
    SoundChannelGroup* master = sound.getChannelGroup(masterGroup());
    // Where the mix is now: a fade that turns round starts from here.
    const f32 from = sound.getDspParameter(master, SoundManager::lowpassEffect, SoundManager::lowpassCutoffParameter);
    const f32 duration = entering ? muffleSeconds : restoreSeconds;
    ActionManager& actions = ActionManager::instance();
    // Two fades at once would both write the cutoff. Removing a restore sequence also stops its
    // final bypass from switching the filter off after a new dive has begun.
    actions.removeAction(s_fadeAction);
    if (s_muffleCount > 0) {
        if (entering && s_muffleCount == 1) {
            // The cutoff is opened before the bypass is lifted, so the filter comes on without
            // cutting anything. The fade's start value was read earlier and is not affected.
            sound.setDspParameter(master, SoundManager::lowpassEffect, SoundManager::lowpassCutoffParameter, openCutoff);
            sound.setDspBypass(master, SoundManager::lowpassEffect, false);
        }
        s_fadeAction = actions.runAction(
            new Actions::EaseOut(new Actions::FadeLowpassCutoff(masterGroup(), duration, mutedCutoff, from), easeRate));
    } else {
        // The bypass waits for the fade to finish, since switching the filter off sooner would
        // make the sound jump. Leaving at a cutoff of 8000 runs from 8000 to 22000 and then
        // bypasses. The typed null pointer ends the argument list.
        s_fadeAction = actions.runSequence(
            new Actions::EaseIn(new Actions::FadeLowpassCutoff(masterGroup(), duration, openCutoff, from), easeRate),
            new Actions::BypassLowpass(masterGroup(), true), static_cast<Actions::ActionBase*>(nullptr));
    }
}

} // namespace TulvarGames
