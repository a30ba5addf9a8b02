// The engine's own enumerations, created during engine init.
#include <initializer_list>
#include <string>
#include "componentsystem/StartupCallbacks.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"

namespace TUL {
namespace {

// Repeating this registration adds no entries, because obtain() returns the descriptor already
// held for the code and addValue() overwrites a name it knows. Most values are computed in loops,
// so the list is built step by step instead of through define().
void registerKeys() {
    EnumDescriptor* keys = EnumDescriptor::obtain("Keys", ValueType::Keys);
    keys->addValue(9999, "ANY");
    // Up to DEL (127) the values are ASCII codes, such as TAB 9, SPACE 32 and PLUS 43.
    keys->addValues({{"BACKSPACE", 8}, {"TAB", 9}, {"RETURN", 13}, {"ESCAPE", 27},
                                {"SPACE", 32}, {"HASH", 35}, {"PLUS", 43}, {"COMMA", 44}, {"MINUS", 45},
                                {"DOT", 46}});
    // Digits continue the character codes: NUM0 is 48 and NUM9 is 57. The enumerator name includes
    // the prefix, so valueOf("7") finds nothing and answers 0.
    for (int digit = 0; digit <= 9; ++digit)
        keys->addValue(48 + digit, FixedSymbol("NUM" + std::to_string(digit)));
    // Letters carry their lower-case character codes.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        keys->addValue(static_cast<u64>(letter - 'A' + 'a'), FixedSymbol(std::string(1, letter)));
    keys->addValues({{"DEL", 127}, {"UP", 273}, {"DOWN", 274}, {"RIGHT", 275},
                                {"LEFT", 276}, {"INS", 277}, {"HOME", 278}, {"END", 279}, {"PAGE_UP", 280},
                                {"PAGE_DOWN", 281}});
    // F1 becomes 281 + 1 = 282 and F15 becomes 296. That fills the range between PAGE_DOWN (281)
    // and LALT (297) exactly; a sixteenth key would share 297, and nameOf(297) would then answer
    // F16, the earlier entry.
    for (int f = 1; f <= 15; ++f) {
        std::string name = "F";
        name += std::to_string(f);
        keys->addValue(281 + f, FixedSymbol(name));
    }
    // The brackets take 303 and 304 here, not their character codes 91 and 93.
    keys->addValues({{"LALT", 297}, {"LCTRL", 298}, {"LSHFT", 299}, {"RALT", 300},
                                {"RCTRL", 301}, {"RSHFT", 302}, {"LBRACKET", 303}, {"RBRACKET", 304},
                                {"NONE", 305}});
}

void registerJoyAxis() {
    EnumDescriptor* axis = EnumDescriptor::obtain("JoyAxis", ValueType::JoyAxis);
    axis->addValues({{"Lx", 0}, {"Ly", 1}, {"Rx", 2}, {"Ry", 3}});
    // Axes 4 to 9 get placeholder names, Unknown4 to Unknown9, so nameOf() has a non-empty answer
    // for them.
    for (int n = 4; n <= 9; ++n) axis->addValue(static_cast<u64>(n), FixedSymbol("Unknown" + std::to_string(n)));
    // The numbering has gaps: 22 to 37, 39 and 41 have no enumerator, so nameOf() answers the
    // empty symbol for them.
    axis->addValues({{"DpadUp", 10}, {"DpadRight", 11}, {"DpadDown", 12}, {"DpadLeft", 13},
                                {"L2", 14}, {"R2", 15}, {"L1", 16}, {"R1", 17}, {"Triangle", 18}, {"Circle", 19},
                                {"Cross", 20}, {"Square", 21}, {"AccX", 38}, {"AccY", 40}, {"AccXZ", 42},
                                {"None", 43}});
}

// The engine's enumerations are created from the init list; the shutdown
// list deletes every descriptor.
struct EngineEnumsRegisterAtStartup {
    // Runs during static initialisation and only hands over two function pointers. No descriptor
    // is created until the init list is run.
    EngineEnumsRegisterAtStartup() {
        addInitCallback(&EnumDescriptor::registerEngineEnums);
        addShutdownCallback(&EnumDescriptor::destroyAll);
    }
} engineEnumsRegisterAtStartup;

} // namespace

// Each define() goes through obtain(), which looks only at the code: if a code is already
// registered, the values join that descriptor and the name given here is ignored. The Tags values
// at the end are single-bit masks (bits 59 to 63), so nameOf() finds a name for one bit but not
// for a combination of them.
void EnumDescriptor::registerEngineEnums() {
    EnumDescriptor::define("PulserKind", ValueType::PulserKind, {{"alpha", 0}, {"position x", 1}, {"position y", 2}, {"scale", 3}});
    // Names are matched exactly, blanks included. valueOf() answers 0 for an unknown name, so a
    // misspelt "less than" comes back as "equal".
    EnumDescriptor::define("Conditional", ValueType::Conditional,
         {{"equal", 0}, {"more than", 1}, {"less than", 2}, {"not equal", 3}});
    EnumDescriptor::define("BodyType", ValueType::BodyType, {{"static", 0}, {"kinematic", 1}, {"dynamic", 2}});
    EnumDescriptor::define("ForceAdaption", ValueType::ForceAdaption, {{"none", 0}, {"mass", 1}, {"inertia", 2}});
    EnumDescriptor::define("Shape", ValueType::Shape,
         {{"Line", 0}, {"Point", 1}, {"Circle", 2}, {"CircleSquare", 3}, {"Square", 4}, {"CircleRim", 5},
          {"Path", 6}, {"PathShape", 7}, {"Triangle", 8}, {"Forcegrid", 9}});
    // The OpenGL blend factor constants.
    EnumDescriptor::define("BlendFactor", ValueType::BlendFactor,
         {{"zero", 0}, {"one", 1}, {"src color", 768}, {"1 - src color", 769}, {"src alpha", 770},
          {"1 - src alpha", 771}, {"dst alpha", 772}, {"1 - dst alpha", 773}, {"dst color", 774},
          {"1 - dst color", 775}, {"src alpha saturate", 776}});
    EnumDescriptor::define("ControllerType", ValueType::ControllerType,
         {{"GamePad", 0}, {"WiiRemoteCore", 1}, {"WiiRemoteNunchuk", 2}, {"WiiRemoteClassicController", 3},
          {"WiiProController", 4}, {"WiiUGamePad", 5}, {"iPhone", 6}, {"None", 7}});
    registerJoyAxis();
    // Names shared with JoyAxis have other numbers here: DpadUp is 4 as a button and 10 as an
    // axis. A name must be looked up in the descriptor of its own enumeration.
    EnumDescriptor::define("JoyButton", ValueType::JoyButton,
         {{"Select", 0}, {"L3", 1}, {"R3", 2}, {"Start", 3}, {"DpadUp", 4}, {"DpadRight", 5}, {"DpadDown", 6},
          {"DpadLeft", 7}, {"L2", 8}, {"R2", 9}, {"L1", 10}, {"R1", 11}, {"Triangle", 12}, {"Circle", 13},
          {"Cross", 14}, {"Square", 15}, {"PS", 16}, {"None", 17}});
    // "None" is 5, not 0, so a zeroed value means Left, as does the 0 that valueOf() answers for
    // an unknown name.
    EnumDescriptor::define("MouseButton", ValueType::MouseButton,
         {{"Left", 0}, {"Right", 1}, {"Middle", 2}, {"XButton1", 3}, {"XButton2", 4}, {"None", 5}});
    EnumDescriptor::define("Geometry", ValueType::Geometry,
         {{"center", 0}, {"left", 1}, {"top", 2}, {"right", 3}, {"bottom", 4}, {"top left", 5}, {"top right", 6},
          {"bottom left", 7}, {"bottom right", 8}});
    registerKeys();
    // Node tag bits; the game adds its own bits to the same descriptor.
    EnumDescriptor::define("Tags", ValueType::Tags,
         {{"dontFlip", u64(1) << 59}, {"useSemipermeability", u64(1) << 60}, {"semipermeable", u64(1) << 61},
          {"singlesoftcollision", u64(1) << 62}, {"softcollision", u64(1) << 63}});
}

} // namespace TUL
