/*
 * Keeps a pool of bolts and hands out their turns through one task that schedules itself again
 * after each run. Scene set-up resolves the template, makes the bolts through setAmount and starts
 * the task; from then on strikeNext picks the bolt at m_nextBolt, asks it to strike and moves on.
 * Bolts and task are held as handles and looked up anew at each use, so a bolt destroyed elsewhere
 * merely wastes its turn. release has to cancel the task, which calls back into this component.
 */
#include "Kestrane/environment/LightningArea.h"

#include "Kestrane/environment/Lightning.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/TemplateManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(LightningArea, UpdatePhase::None)

void LightningArea::registerProperties() {
    const PropertyRegistrar<Def> defs{"LightningArea::Def"};
    defs.field<u32>(ValueType::U32, "amount", "", &Def::amount, 10u);
    defs.field<Symbol>(ValueType::ObjectName, "templateName", "", &Def::templateName, Symbol());
    defs.field<f32>(ValueType::F32, "minAngle", "", &Def::minAngle, -20.0f);
    defs.field<f32>(ValueType::F32, "maxAngle", "", &Def::maxAngle, 20.0f);
    defs.field<V2f>(ValueType::Vec2f, "idleDuration", "", &Def::idleDuration, V2f(1.0f, 3.0f));
    const PropertyRegistrar<LightningArea> live{"LightningArea"};
    // Writing the live amount goes through setAmount and so rebuilds the bolts at once. The other
    // live values are plain fields: the angles count from the next strike, idleDuration from the
    // next schedule, and a new templateName is not resolved until stage 3 runs again.
    live.rw<u32, &LightningArea::amount, &LightningArea::setAmount>(ValueType::U32, "amount", "", 10u);
    live.field<Symbol>(ValueType::ObjectName, "templateName", "", &LightningArea::templateName, Symbol());
    live.field<f32>(ValueType::F32, "minAngle", "", &LightningArea::minAngle, -20.0f);
    live.field<f32>(ValueType::F32, "maxAngle", "", &LightningArea::maxAngle, 20.0f);
    live.field<V2f>(ValueType::Vec2f, "idleDuration", "", &LightningArea::idleDuration, V2f(1.0f, 3.0f));
}

void LightningArea::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_amount = 0;
        templateName = Symbol();
        // A reused pool slot knows nothing of the bolts of its last use.
        m_boltTemplate = Symbol();
        m_bolts.clear();
        m_nextBolt = 0;
        m_strikeTask = PoolHandle();
    } else if (stage == 3) {
        // An unknown template leaves the name empty. setAmount then makes no bolts, and the task
        // keeps running without striking.
        m_boltTemplate = TemplateManager::instance().getNodeTemplate(templateName) ? templateName : Symbol();
        setAmount(m_amount);
        TaskManager& tasks = TaskManager::instance();
        if (!tasks.isValid(m_strikeTask))
            m_strikeTask = (new Task0<void, LightningArea>(this, &LightningArea::strikeNext))->handle();
        schedule();
    }
}

void LightningArea::schedule() {
    // Linear between the two limits: with idleDuration (0.5, 2) and r = 0.5 the delay is 0.5 + 0.5
    // * 1.5 = 1.25 seconds.
    const f64 r = randomFraction();
    const f64 lowest = static_cast<f64>(idleDuration.x);
    const f32 delay = static_cast<f32>(lowest + r * (static_cast<f64>(idleDuration.y) - lowest));
    TaskManager::instance().schedule(m_strikeTask, false, false, delay);
}

void LightningArea::release() {
    if (!m_strikeTask.isNull()) TaskManager::instance().cancel(m_strikeTask, true);
    m_strikeTask = PoolHandle();
    // The unload destroys every node itself.
    if (SceneState::loadState() != SceneState::Unloading) destroyBolts();
    m_bolts.clear();
    m_nextBolt = 0;
    Component::release();
}

void LightningArea::destroyBolts() {
    // Handles only: a bolt may have gone with something else meanwhile.
    const std::vector<PoolHandle> bolts = m_bolts;
    // Emptied before the first destroy, so code that runs during the destruction finds no
    // half-valid list.
    m_bolts.clear();
    for (PoolHandle handle : bolts)
        if (Node* bolt = Node::get(handle)) Node::destroy(bolt, false);
}

void LightningArea::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    // Before the name: a first reading makes no bolts, a later one makes
    // them from the template found at the last scene set-up.
    setAmount(def->amount);
    templateName = def->templateName;
    minAngle = def->minAngle;
    maxAngle = def->maxAngle;
    idleDuration = def->idleDuration;
    // Stage 1 matches no branch of onInitStage here, so only the base class acts on it.
    if (reinit) onInitStage(nullptr, 1);
}

void LightningArea::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->amount = m_amount;
    def->templateName = templateName;
    def->minAngle = minAngle;
    def->maxAngle = maxAngle;
    def->idleDuration = idleDuration;
}

Component::Def* LightningArea::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LightningArea::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void LightningArea::setAmount(u32 n) {
    m_amount = n;
    // Returns before destroyBolts: with 0 the existing bolts stay, and strikeNext idles on the
    // stored m_amount.
    if (n == 0 || templateName.empty()) return;
    destroyBolts();
    NodeTemplate* templ = m_boltTemplate.empty() ? nullptr : TemplateManager::instance().getNodeTemplate(m_boltTemplate);
    if (templ) {
        for (u32 i = 0; i < n; ++i) {
            Node* bolt = templ->instantiate(nullptr, Symbol());
            // The list may thus be shorter than m_amount, which is why the rotation counts
            // m_bolts.size().
            if (!bolt) break;  // the full pool has reported itself
            m_bolts.push_back(bolt->handle());
        }
    }
    m_nextBolt = 0;
}

void LightningArea::strikeNext() {
    if (m_amount != 0 && m_nextBolt < m_bolts.size() && m_node) {
        Node* bolt = Node::get(m_bolts[m_nextBolt]);
        Lightning* lightning = bolt ? bolt->getComponent<Lightning>() : nullptr;
        // A bolt still striking is left alone, yet the index below advances anyway, so it waits a
        // full round for its next chance.
        if (lightning && !lightning->striking()) {
            const Rect2f bounds = m_node->getWorldBounds();
            lightning->strike(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY, minAngle, maxAngle);
        }
    }
    schedule();
    // With four bolts, index 3 is followed by (3 + 1) % 4 = 0. The test for an empty list prevents
    // a modulo by zero.
    if (!m_bolts.empty()) m_nextBolt = (m_nextBolt + 1) % m_bolts.size();
}

} // namespace TulvarGames
