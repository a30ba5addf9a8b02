/*
 * Loads, unloads and saves animations and the bundle files that some of them name. create applies
 * a parsed definition; if it names a bundle, loadBundle turns the file's elements into entry
 * animations, registered under composed names and filed by state, node and type. Bundles naming
 * one file share its entries, so unload takes the pointers out of the other bundles before it
 * releases anything, and writeBundle merges the entries of all users into one file. Reading starts
 * from the defaults and writing leaves out what equals them, so both sides must use the same ones.
 */
#include "resources/AnimationManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tinyxml.h>
#include <vector>
#include "core/EditorView.h"
#include "core/SceneManager.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/PathNames.h"
#include "utils/StringConversions.h"
#include "utils/XmlUtils.h"

namespace TUL {
namespace {

// The value behind torqueDampingFactor and its setter. init passes the same 0.1 when it registers
// the property, so the two numbers belong together.
f32 torqueDamping = 0.1f;

// Asked by loadBundle and writeBundle before the bundle text becomes part of a path.
bool isPlainFileName(const char* name) { return PathNames::isPlainFileName(name); }

// The same rounding as Keyframe::setBlendColor, so a saved colour returns to its byte: 64 is
// written as 64 / 255, about 0.251, and 0.251 x 255 = 64.005 rounds to 64 again. The text may be
// off by a little under half of 1 / 255 before the byte changes.
u8 channelByte(f32 channel) { return static_cast<u8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); }

// Overwrites only what the element mentions; the rest keeps the values the caller put in, which
// parseDefinition takes from the default keyframe. Attributes that don't belong to the type are
// passed over, so a texture on a Transformation keyframe has no effect.
void readKeyframe(const TiXmlElement& element, u32 type, Animation::Keyframe& keyframe) {
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* text = attribute->Value();
        // The index belongs to every type, so it is handled ahead of the switch.
        if (std::strcmp(name, "index") == 0) {
            StringUtils::fromStringI32(keyframe.index, text);
            continue;
        }
        switch (type) {
        case AnimationType::Transformation: {
            V2f value{0.0f, 0.0f};
            f32 angle = 0.0f;
            if (std::strcmp(name, "position") == 0) {
                StringUtils::fromStringV2f(value, text);
                keyframe.setPosition(value);
            } else if (std::strcmp(name, "scale") == 0) {
                StringUtils::fromStringV2f(value, text);
                keyframe.setScale(value);
            } else if (std::strcmp(name, "shear") == 0) {
                StringUtils::fromStringV2f(value, text);
                keyframe.setShear(value);
            } else if (std::strcmp(name, "rotation") == 0) {
                StringUtils::fromStringF32(angle, text);
                keyframe.setRotation(angle);
            }
            break;
        }
        case AnimationType::Sprite:
            if (std::strcmp(name, "texture") == 0) {
                keyframe.setTexture(FixedSymbol(text));
            } else if (std::strcmp(name, "frame") == 0) {
                i16 frame = 0;
                StringUtils::fromStringI16(frame, text);
                keyframe.setFrame(frame);
            } else if (std::strcmp(name, "visible") == 0) {
                // Only the exact text "true" shows the sprite; "1" or "True" hides it. useKeyColor
                // below follows the same rule.
                keyframe.setVisible(std::strcmp(text, "true") == 0);
            } else if (std::strcmp(name, "useKeyColor") == 0) {
                keyframe.setUseBlendColor(std::strcmp(text, "true") == 0);
            } else if (std::strcmp(name, "blendColor") == 0) {
                // The text holds four channels from 0 to 1, while the keyframe stores bytes, so
                // each channel is converted here and set directly.
                V4f color{0.0f, 0.0f, 0.0f, 0.0f};
                StringUtils::fromStringV4f(color, text);
                keyframe.setBlendBytes(
                    {channelByte(color.x), channelByte(color.y), channelByte(color.z), channelByte(color.w)});
            }
            break;
        case AnimationType::Property:
            if (std::strcmp(name, "path") == 0) {
                keyframe.setPropertyPath(FixedSymbol(text));
            } else if (std::strcmp(name, "value") == 0) {
                keyframe.setPropertyValue(FixedSymbol(text));
            } else if (std::strcmp(name, "event") == 0) {
                keyframe.setEvent(Symbol(text));
            }
            break;
        // Physics ends up here, as parseDefinition lets through only the types 0 to 3 and the
        // other three have their own cases. All four attributes are numbers, so the text is
        // converted once before the name is compared.
        default: {
            f32 value = 0.0f;
            StringUtils::fromStringF32(value, text);
            if (std::strcmp(name, "target") == 0) {
                keyframe.setTarget(value);
            } else if (std::strcmp(name, "mtf") == 0) {
                keyframe.setMaxTorqueFactor(value);
            } else if (std::strcmp(name, "mvf") == 0) {
                keyframe.setMaxVelocityFactor(value);
            } else if (std::strcmp(name, "af") == 0) {
                keyframe.setAccelerationFactor(value);
            }
            break;
        }
        }
    }
}

// An exact comparison without tolerance: however small the difference from the default, the value
// is written.
bool differs(const V2f& a, const V2f& b) { return a.x != b.x || a.y != b.y; }

// The counterpart of readKeyframe, with the same attribute names per type. A value equal to the
// default is left out because reading starts from that default: a scale of (1, 1) writes nothing
// and loads as (1, 1). An attribute added here needs its branch in readKeyframe, or it is lost on
// the next load.
void writeKeyframe(TiXmlElement& element, u32 type, const Animation::Keyframe& keyframe) {
    const Animation::Keyframe& defaults = Animation::defaultKeyframe(type);
    if (keyframe.index != defaults.index) {
        element.SetAttribute("index", StringUtils::toStringI32(keyframe.index).c_str());
    }
    switch (type) {
    case AnimationType::Transformation:
        if (differs(keyframe.position(), defaults.position()))
            element.SetAttribute("position", StringUtils::toStringV2f(keyframe.position()).c_str());
        if (differs(keyframe.scale(), defaults.scale()))
            element.SetAttribute("scale", StringUtils::toStringV2f(keyframe.scale()).c_str());
        if (keyframe.rotation() != defaults.rotation())
            element.SetAttribute("rotation", StringUtils::toStringF32(keyframe.rotation()).c_str());
        if (differs(keyframe.shear(), defaults.shear()))
            element.SetAttribute("shear", StringUtils::toStringV2f(keyframe.shear()).c_str());
        break;
    case AnimationType::Sprite: {
        if (keyframe.texture() != defaults.texture())
            element.SetAttribute("texture", keyframe.texture().c_str());
        if (keyframe.frame() != defaults.frame())
            element.SetAttribute("frame", StringUtils::toStringI32(keyframe.frame()).c_str());
        if (keyframe.visible() != defaults.visible())
            element.SetAttribute("visible", keyframe.visible() ? "true" : "false");
        if (keyframe.useBlendColor() != defaults.useBlendColor())
            element.SetAttribute("useKeyColor", keyframe.useBlendColor() ? "true" : "false");
        // The stored bytes are compared, which is exact, but the text holds channels from 0 to 1
        // because that is what readKeyframe expects. A byte of 255 is written as 1.
        if (keyframe.blendBytes() != defaults.blendBytes()) {
            const color4f color = keyframe.blendColor();
            std::string text;
            for (int i = 0; i < 4; ++i) {
                if (i > 0) text += ' ';
                text += StringUtils::toStringF32(color[i]);
            }
            element.SetAttribute("blendColor", text.c_str());
        }
        break;
    }
    case AnimationType::Property:
        if (keyframe.propertyPath() != defaults.propertyPath())
            element.SetAttribute("path", keyframe.propertyPath().c_str());
        if (keyframe.propertyValue() != defaults.propertyValue())
            element.SetAttribute("value", keyframe.propertyValue().c_str());
        if (keyframe.event() != defaults.event())
            element.SetAttribute("event", keyframe.event().c_str());
        break;
    default:
        if (keyframe.target() != defaults.target())
            element.SetAttribute("target", StringUtils::toStringF32(keyframe.target()).c_str());
        if (keyframe.maxTorqueFactor() != defaults.maxTorqueFactor())
            element.SetAttribute("mtf", StringUtils::toStringF32(keyframe.maxTorqueFactor()).c_str());
        if (keyframe.maxVelocityFactor() != defaults.maxVelocityFactor())
            element.SetAttribute("mvf", StringUtils::toStringF32(keyframe.maxVelocityFactor()).c_str());
        if (keyframe.accelerationFactor() != defaults.accelerationFactor())
            element.SetAttribute("af", StringUtils::toStringF32(keyframe.accelerationFactor()).c_str());
        break;
    }
}

// Orders by text, so the order in a written file doesn't depend on how FixedSymbol sorts itself as
// a map key.
bool animationManagerByText(FixedSymbol a, FixedSymbol b) { return std::strcmp(a.c_str(), b.c_str()) < 0; }

} // namespace

AnimationManager::AnimationManager() { setDefaultName(FixedSymbol("defaultAnimation")); }

AnimationManager& AnimationManager::instance() {
    static AnimationManager manager;
    return manager;
}

// Both work without a manager object, the form in which init passes them to NamespaceProperty.
f32 AnimationManager::torqueDampingFactor() { return torqueDamping; }
void AnimationManager::setTorqueDampingFactor(f32 value) { torqueDamping = value; }

void AnimationManager::init() {
    setDefaultName(FixedSymbol("defaultAnimation"));
    PropertyManager& pm = PropertyManager::instance();
    // torqueDampingFactor is the last property registered below, so finding it means that both are
    // there and a repeated init adds nothing.
    if (pm.findProperty("AnimationManager", "torqueDampingFactor")) {
        return;
    }
    // The cast picks the reload without arguments; the name is overloaded with one that takes a
    // name and a definition.
    pm.registerProperty(new CallbackProperty<AnimationManager, static_cast<void (AnimationManager::*)()>(
                                                                   &AnimationManager::reload)>("AnimationManager",
                                                                                               "reload", ""));
    pm.registerProperty(new NamespaceProperty<f32, &AnimationManager::torqueDampingFactor,
                                              &AnimationManager::setTorqueDampingFactor>(
        ValueType::F32, "AnimationManager", "torqueDampingFactor", "", false, 0.1f));
}

void AnimationManager::reload() {
    // The level's resource files again, for the animations alone: an edited
    // animation file shows without reloading the level.
    SceneManager& scene = SceneManager::instance();
    if (!scene.levelState) {
        TUL_LOG("No level loaded: no animations to reload");
        return;
    }
    scene.loadResources(scene.levelState, FixedSymbol("animation"));
}

// The folders are joined to "animations/" by plain concatenation, so each must end in its
// separator: "level/" gives "level/animations/", "level" would give "levelanimations/".
void AnimationManager::setBundleFolders(const std::string& package, const std::string& data) {
    packageFolder = package;
    dataFolder = data;
}

// The package's copy wins over the one in the data folder. The data path is returned without a
// check that the file exists; loadBundle makes that check.
std::string AnimationManager::bundleReadPath(FixedSymbol bundle) const {
    const std::string file = std::string(bundle.c_str()) + ".xml";
    const std::string inPackage = packageFolder + "animations/" + file;
    // With no package folder set, the path would start at "animations/" and be looked up relative
    // to the working directory, so the test on the folder comes first.
    if (!packageFolder.empty() && System::fileExists(inPackage.c_str())) {
        return inPackage;
    }
    return dataFolder + "animations/" + file;
}

// Saving goes to the package even when the bundle was read from the data folder. From then on
// bundleReadPath finds the package's copy first.
std::string AnimationManager::bundleWritePath(FixedSymbol bundle) const {
    return packageFolder + "animations/" + bundle.c_str() + ".xml";
}

// Bundle "walk", node "hip", no animator, last state "any", state "run" and type 0 give
// "walk.hip.any.run.Transformation". An empty node or animator drops out together with its dot,
// while the last state and state keep theirs. The name starts with the bundle text and not with
// the animation's name, which is how two animations naming one file arrive at the same entries.
std::string AnimationManager::entryName(const Animation& bundle, const Animation::Definition& entry) {
    std::string name = bundle.bundle.c_str();
    if (!entry.nodeName.empty()) name += std::string(".") + entry.nodeName.c_str();
    if (!entry.animatorName.empty()) name += std::string(".") + entry.animatorName.c_str();
    name += std::string(".") + entry.lastState.c_str();
    name += std::string(".") + entry.state.c_str();
    name += std::string(".") + Animation::typeName(entry.type);
    return name;
}

// The caller owns the result. All attributes are read before the first keyframe, since the type
// decides which keyframe attributes count; the order of attributes in the file therefore doesn't
// matter.
Animation::Definition* AnimationManager::parseDefinition(const TiXmlElement& element) {
    auto* definition = new Animation::Definition(Animation::defaultDefinition());
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* text = attribute->Value();
        if (std::strcmp(name, "frameRate") == 0) {
            StringUtils::fromStringF32(definition->frameRate, text);
        } else if (std::strcmp(name, "loopAt") == 0) {
            StringUtils::fromStringI32(definition->loopAt, text);
        } else if (std::strcmp(name, "type") == 0) {
            const EnumDescriptor* types = EnumDescriptor::find(ValueType::AnimationType);
            // Kept as u64 until it has been compared, so a large value can't wrap into 0 to 3 when
            // it is narrowed. Without the enumeration the type is 0, Transformation.
            const u64 value = types ? types->valueOf(FixedSymbol(text)) : 0;
            // "Any" is a wildcard of lookups, never a stored type.
            definition->type = value < animationTypeCount ? static_cast<u32>(value) : AnimationType::Transformation;
        } else if (std::strcmp(name, "state") == 0) {
            definition->state = FixedSymbol(text);
        } else if (std::strcmp(name, "lastState") == 0) {
            definition->lastState = FixedSymbol(text);
        } else if (std::strcmp(name, "nodeName") == 0) {
            definition->nodeName = FixedSymbol(text);
        } else if (std::strcmp(name, "animatorName") == 0) {
            definition->animatorName = FixedSymbol(text);
        } else if (std::strcmp(name, "bundle") == 0) {
            definition->bundle = FixedSymbol(text);
        } else if (std::strcmp(name, "childTransformationOffset") == 0) {
            StringUtils::fromStringV2f(definition->childTransformationOffset, text);
        }
    }
    // Every child element counts as a keyframe, whatever its tag.
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        // Each keyframe starts from the default again and takes nothing over from the one before
        // it, so writeKeyframe can compare each with the default alone.
        Animation::Keyframe keyframe = Animation::defaultKeyframe(definition->type);
        readKeyframe(*child, definition->type, keyframe);
        definition->keyframes.push_back(keyframe);
    }
    return definition;
}

// The definition is applied first because loadBundle reads the file name from the animation. The
// bundle is loaded before the animation itself is added, so its entries enter the manager ahead of
// it. A bundle that can't be loaded still leaves a usable animation with its own keyframes and no
// entries.
Animation* AnimationManager::create(FixedSymbol name, const Animation::Definition& definition) {
    auto animation = std::make_unique<Animation>();
    animation->setName(name);
    animation->applyDefinition(definition);
    if (!animation->bundle.empty()) {
        loadBundle(*animation, definition);
    }
    return add(name, std::move(animation));
}

// Fills the bundle's entries from its file. A refused name, a missing file and an unreadable file
// all leave them empty, but only the unreadable one sets bundleUnreadable and so blocks later
// saves; a missing file must stay writable for its first save.
void AnimationManager::loadBundle(Animation& bundle, const Animation::Definition& definition) {
    if (!isPlainFileName(bundle.bundle.c_str())) {
        TUL_LOG_ERROR("Animation '%s': bundle '%s' refused, it must be a plain file name", bundle.name().c_str(),
                      bundle.bundle.c_str());
        return;
    }
    const std::string path = bundleReadPath(bundle.bundle);
    if (!System::fileExists(path.c_str())) {
        // A bundle nobody saved yet: empty until its first save.
        TUL_LOG("skipping missing file '%s'", path.c_str());
        return;
    }
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(&document, path.c_str(), true) || !document.RootElement()) {
        // writeBundle looks at this flag on every animation that names the file, not just on the
        // one being saved.
        bundle.bundleUnreadable = true;
        TUL_LOG_ERROR("Animation bundle '%s' can't be read: it is kept as it is and not saved over", path.c_str());
        return;
    }
    // Animations that name the same bundle file share its entries: the
    // entries are registered by names made from the bundle text, so the
    // first animation to load the file makes them and the others file the
    // same ones.
    std::set<const Animation*> shared;
    // Collected before the loop below makes new entries, so the set holds only what other
    // animations had already filed. An entry made during this load is not in it, even if a later
    // element has the same name.
    for (const auto& [otherName, other] : m_resources) {
        if (other == &bundle || other->bundle != bundle.bundle) continue;
        for (const auto& [state, nodes] : other->entries)
            for (const auto& [node, lists] : nodes)
                for (const auto& list : lists) shared.insert(list.begin(), list.end());
    }
    const V2f offset = definition.childTransformationOffset;
    // The squared length is above zero as soon as one component is noticeably non-zero: (3, 0)
    // gives 9. It only decides whether there is anything to move.
    const bool hasOffset = offset.x * offset.x + offset.y * offset.y > 0.0f;
    for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        std::unique_ptr<Animation::Definition> entryDefinition(parseDefinition(*child));
        if (entryDefinition->keyframes.empty()) {
            // A save writes only entries with keyframes: one without would
            // be gone after the next save, so the load leaves it out too and
            // the file loads the same before and after.
            TUL_LOG("Animation bundle '%s': entry '%s' has no keyframes and is left out", path.c_str(),
                    entryName(bundle, *entryDefinition).c_str());
            continue;
        }
        // There are three outcomes. A name held by a shared entry is filed here again without a
        // new object. A name taken by some other animation goes on to createBundleEntry, which
        // logs it and returns null. A free name becomes a new entry.
        Animation* existing = find(FixedSymbol(entryName(bundle, *entryDefinition)));
        if (existing && shared.count(existing) != 0) {
            // Made (and moved by its offset) by the animation that loaded it.
            bundle.entries[existing->state][existing->nodeName][existing->type].push_back(existing);
            continue;
        }
        Animation* entry = createBundleEntry(bundle, *entryDefinition);
        if (!entry) {
            continue;
        }
        bundle.entries[entry->state][entry->nodeName][entry->type].push_back(entry);
        // Only the direct children of the controller's node move with it.
        const char* node = entry->nodeName.c_str();
        // With an offset of (2, 0), a keyframe of node "arm" at (1, 5) moves to (3, 5). Node
        // "arm.hand" has a dot and lies deeper, and an empty name is the controller's node itself,
        // so both stay. The move changes the live keyframes, which are what writeAnimation saves;
        // the entry's definition copy keeps the positions as read.
        if (hasOffset && entry->type == AnimationType::Transformation && *node && !std::strchr(node, '.')) {
            for (Animation::Keyframe& keyframe : entry->keyframes) {
                keyframe.setPosition(keyframe.position() + offset);
            }
        }
    }
}

// Returns null when the composed name is taken, whoever holds it, since two animations can't share
// a name. Only the definition is applied: unlike create, this doesn't call loadBundle, so an entry
// that names a bundle itself doesn't pull in another file.
Animation* AnimationManager::createBundleEntry(Animation& bundle, const Animation::Definition& definition) {
    const FixedSymbol name(entryName(bundle, definition));
    if (find(name)) {
        TUL_LOG_ERROR("Animation bundle '%s': a second entry '%s' is left out", bundle.bundle.c_str(), name.c_str());
        return nullptr;
    }
    auto entry = std::make_unique<Animation>();
    entry->applyDefinition(definition);
    entry->setPersistent(true);
    return add(name, std::move(entry));
}

// The old entries must be gone before the bundle file is read again, or their names would still be
// taken. The definition has to outlive the unload, so it must not be the one that definition() of
// this same animation returns.
void AnimationManager::reload(FixedSymbol name, const Animation::Definition& definition) {
    unload(name);
    create(name, definition);
}

AnimationManager::ResourceMap::iterator AnimationManager::unload(FixedSymbol name) {
    // An unknown name changes nothing and gives the end iterator, so reload also works for an
    // animation that isn't loaded yet.
    Animation* animation = find(name);
    if (!animation) {
        return m_resources.end();
    }
    // The animation and, for a bundle, its entries go; no other bundle may
    // keep pointing at any of them: an entry may go before its bundle
    // (unloadAll walks in name order), and bundles naming one file share
    // their entries (the others read the file again when they are reloaded).
    std::set<const Animation*> going{animation};
    // Names are collected because the entries are released by name further down, after the lists
    // that point to them have been emptied. The result of the insert keeps an entry filed more
    // than once from being listed twice.
    std::vector<FixedSymbol> entryNames;
    for (const auto& [state, nodes] : animation->entries)
        for (const auto& [node, lists] : nodes)
            for (const auto& list : lists)
                for (const Animation* entry : list)
                    if (entry != animation && going.insert(entry).second) entryNames.push_back(entry->name());
    animation->entries.clear();
    // This has to run before anything is released, because the lists hold plain pointers that
    // nobody else clears. The test compares addresses and doesn't look into the entries.
    for (auto& [key, bundle] : m_resources) {
        if (bundle == animation) continue;
        for (auto& [state, nodes] : bundle->entries)
            for (auto& [node, lists] : nodes)
                for (auto& list : lists)
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [&](const Animation* entry) { return going.count(entry) != 0; }),
                               list.end());
    }
    // The base class's unload is enough here, as the lists have already been cleaned for the whole
    // set.
    for (FixedSymbol entryName : entryNames) {
        if (entryName != name) ResourceManager<Animation>::unload(entryName);
    }
    // The animation goes last, so that no further removal can invalidate the iterator that is
    // returned.
    return ResourceManager<Animation>::unload(name);
}

// The counterpart of parseDefinition, used for declared animations and bundle entries alike. It
// writes the live fields, so edits made since loading are saved, and leaves out what equals the
// default: a frame rate of 30 writes nothing, 24 is written. The name is left to saveDefinitions,
// because an entry's name is composed again on loading. childTransformationOffset is not written.
void AnimationManager::writeAnimation(TiXmlElement& element, const Animation& animation) {
    const Animation::Definition& defaults = Animation::defaultDefinition();
    if (animation.state != defaults.state) element.SetAttribute("state", animation.state.c_str());
    if (animation.lastState != defaults.lastState) element.SetAttribute("lastState", animation.lastState.c_str());
    if (animation.nodeName != defaults.nodeName) element.SetAttribute("nodeName", animation.nodeName.c_str());
    if (animation.animatorName != defaults.animatorName)
        element.SetAttribute("animatorName", animation.animatorName.c_str());
    if (animation.type != defaults.type) element.SetAttribute("type", Animation::typeName(animation.type));
    if (animation.loopAt != defaults.loopAt)
        element.SetAttribute("loopAt", StringUtils::toStringI32(animation.loopAt).c_str());
    if (animation.frameRate != defaults.frameRate)
        element.SetAttribute("frameRate", StringUtils::toStringF32(animation.frameRate).c_str());
    if (animation.bundle != defaults.bundle) element.SetAttribute("bundle", animation.bundle.c_str());
    for (const Animation::Keyframe& keyframe : animation.keyframes) {
        auto* child = new TiXmlElement("keyframe");
        writeKeyframe(*child, animation.type, keyframe);
        // The element takes ownership of the child, so it is not deleted here.
        element.LinkEndChild(child);
    }
}

// Rewrites the whole file from the entries in memory. Each failure is reported to
// System::refuseFileGroup and returns false; the name and readability checks come before the disk
// is touched.
bool AnimationManager::writeBundle(const Animation& bundle) const {
    const char* text = bundle.bundle.c_str();
    if (!isPlainFileName(text)) {
        TUL_LOG_ERROR("Animation '%s': bundle '%s' not saved, it must be a plain file name", bundle.name().c_str(),
                      text);
        const std::string why = "the animation bundle of '" + std::string(bundle.name().c_str()) +
                                "' must be a plain file name";
        System::refuseFileGroup(text, why.c_str());
        return false;
    }
    const std::string path = bundleWritePath(bundle.bundle);
    // Every loaded animation that names this file, in byte order of their
    // names: the file holds the entries of all of them, each once.
    std::vector<const Animation*> users;
    for (const auto& [name, animation] : m_resources)
        if (animation->bundle == bundle.bundle) users.push_back(animation);
    // Sorting the users fixes the order in which their entries are merged below, so the result
    // doesn't depend on the order of the resource map.
    std::sort(users.begin(), users.end(),
              [](const Animation* a, const Animation* b) { return animationManagerByText(a->name(), b->name()); });
    // One user that couldn't read the file is enough to stop the save, even if others hold
    // entries: the file would be replaced by what those others know.
    for (const Animation* user : users) {
        if (user->bundleUnreadable) {
            const std::string message = "Animation bundle " + path + " was not saved: it couldn't be read when loaded";
            TUL_LOG_ERROR("%s", message.c_str());
            EditorView::current().notifyNode(2, message.c_str(), nullptr);
            System::refuseFileGroup(path.c_str(), "the animation bundle could not be read when it loaded: written "
                                                  "now, it would lose what it holds");
            return false;
        }
    }
    // The users' entries are merged into one map of the same shape. A shared entry appears under
    // several users, and the set lets only its first appearance through. Within a node and type,
    // entries keep the order of their lists.
    std::map<FixedSymbol, Animation::NodeEntries> entries;
    std::set<const Animation*> seen;
    for (const Animation* user : users)
        for (const auto& [state, nodes] : user->entries)
            for (const auto& [node, lists] : nodes)
                for (std::size_t type = 0; type < lists.size(); ++type)
                    for (Animation* entry : lists[type])
                        if (seen.insert(entry).second) entries[state][node][type].push_back(entry);

    const std::string folder = packageFolder + "animations/";
    if (!System::folderExists(folder.c_str())) {
        System::createDirectory(folder.c_str());
    }
    // saveDocument receives only the document, so the path travels with it as the document's name.
    TiXmlDocument document(path.c_str());
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    // States are sorted by text, then the nodes within each state, then the types follow from 0 to
    // 3. Saving unchanged entries therefore gives the same order each time.
    std::vector<FixedSymbol> states;
    for (const auto& entry : entries) states.push_back(entry.first);
    std::sort(states.begin(), states.end(), animationManagerByText);
    for (FixedSymbol state : states) {
        const Animation::NodeEntries& nodes = entries.at(state);
        std::vector<FixedSymbol> nodeNames;
        for (const auto& entry : nodes) nodeNames.push_back(entry.first);
        std::sort(nodeNames.begin(), nodeNames.end(), animationManagerByText);
        for (FixedSymbol node : nodeNames) {
            for (const auto& list : nodes.at(node)) {
                for (const Animation* entry : list) {
                    if (entry->keyframes.empty()) continue;
                    auto* element = new TiXmlElement("animation");
                    writeAnimation(*element, *entry);
                    root->LinkEndChild(element);
                }
            }
        }
    }
    if (!XmlUtils::saveDocument(&document)) {
        const std::string message = "Animation bundle " + path + " could not be written";
        EditorView::current().notifyNode(2, message.c_str(), nullptr);
        // Whatever failed the write failed the group with its own reason;
        // this is what names the bundle when nothing did.
        System::refuseFileGroup(path.c_str(), "the animation bundle could not be written");
        return false;
    }
    return true;
}

// Writes the scope's animations into the parent and each bundle they name into its own file. A
// bundle that fails makes the result false but doesn't stop the rest, and its animation is still
// written to the parent.
bool AnimationManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    // One write per bundle file, with the entries of every animation naming it.
    bool written = true;
    std::set<FixedSymbol> bundlesWritten;
    for (Animation* animation : resourcesOfScope(scope)) {
        // A bundle's entries are written into its file. An animation that a
        // resource file declared is written back whatever it holds, a state
        // too: left out, it would be gone after the next save.
        if (isBuiltIn(*animation)) {
            continue;
        }
        // The bundle is noted before it is written, so a failed write isn't tried again for the
        // next animation that names the same file.
        if (!animation->definition()->bundle.empty() && bundlesWritten.insert(animation->bundle).second) {
            // The call stands on the right of &=, so it runs even after an earlier bundle has
            // failed; a short-circuiting && would skip it.
            written &= writeBundle(*animation);
        }
        auto* element = new TiXmlElement("animation");
        // Only a declared animation carries its name in the file, as nothing else there would
        // allow it to be rebuilt.
        element->SetAttribute("name", animation->name().c_str());
        writeAnimation(*element, *animation);
        parent.LinkEndChild(element);
    }
    return written;
}

} // namespace TUL
