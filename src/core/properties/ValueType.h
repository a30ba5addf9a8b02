#pragma once
// Value-type codes of reflected properties and the one table that ties each
// code to the C++ type a property of that code reads and writes.
//
// A code decides three things: the type of the value in memory (below), its
// default printf format and its text form (StringConversions.h). Codes 55 to
// 82 are enumerations: the value is a 32-bit integer and its text is the
// enumerator's name (EnumDescriptor.h).
#include <string>
#include <type_traits>
#include <vector>
#include <glm/glm.hpp>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

using SymbolArray = std::vector<Symbol>;
using FixedSymbolArray = std::vector<FixedSymbol>;

namespace ValueType {

enum Code : u32 {
    None = 0,
    Bool = 1,
    Char = 5,
    I8 = 6,
    U8 = 7,
    I16 = 8,
    U16 = 9,
    I32 = 10,
    U32 = 11,
    F32 = 12,
    F64 = 13,
    Color3f = 15,
    Color4f = 16,
    String = 17,
    Vec3f = 20,
    Vec2f = 23,
    Vec4f = 24,
    Mat23f = 25,
    Mat32f = 26,
    Mat33f = 27,
    Mat44f = 28,
    Vec2u = 29,
    Vec2i = 30,
    Vec3u = 31,
    Vec3i = 32,
    Vec2bool = 33,
    Vec3bool = 34,
    Vec4bool = 35,
    Pointer = 36,
    I64 = 37,
    U64 = 38,
    SymbolName = 39,
    FixedSymbolName = 40,
    SymbolList = 41,
    FixedSymbolList = 42,
    Callback = 43,
    U8List = 44,
    I32List = 45,
    V2fList = 46,
    F32List = 47,
    ObjectName = 48,
    Path = 49,
    StateName = 50,
    TextureName = 51,
    MaterialName = 52,
    SoundName = 53,
    Rotation = 54,
    // Enumerations, written by name.
    BodyType = 55,
    ShapeType = 56,
    ForceAdaption = 57,
    Shape = 58,
    ControllerType = 59,
    Layer = 60,
    WrapMode = 62,
    BlendFactor = 63,
    StretchMode = 64,
    AnimationType = 65,
    SoundType = 66,
    MusicTiming = 67,
    SpeakerType = 68,
    Geometry = 69,
    PulserKind = 70,
    CollisionCategory = 71,
    Conditional = 72,
    JoyButton = 73,
    JoyAxis = 74,
    MouseButton = 75,
    Keys = 76,
    Tags = 77,
    ForceType = 80,
    DamageKind = 82,

    FirstEnum = 55,
    LastCode = 82,
};

// Code -> C++ type. Codes not listed carry no value. Several codes share a
// type (the symbol codes, f32 and rotation, V3f and color3f); enumerations
// are all EnumStorage.
#define TUL_VALUE_TYPE_TABLE(X)                                                                    \
    X(Bool, bool)                                                                                  \
    X(Char, char)                                                                                  \
    X(I8, ::TUL::i8)                                                                               \
    X(U8, ::TUL::u8)                                                                               \
    X(I16, ::TUL::i16)                                                                             \
    X(U16, ::TUL::u16)                                                                             \
    X(I32, ::TUL::i32)                                                                             \
    X(U32, ::TUL::u32)                                                                             \
    X(F32, ::TUL::f32)                                                                             \
    X(F64, ::TUL::f64)                                                                             \
    X(Color3f, ::TUL::color3f)                                                                     \
    X(Color4f, ::TUL::color4f)                                                                     \
    X(String, std::string)                                                                         \
    X(Vec3f, ::TUL::V3f)                                                                           \
    X(Vec2f, ::TUL::V2f)                                                                           \
    X(Vec4f, ::TUL::V4f)                                                                           \
    X(Mat23f, ::TUL::M23f)                                                                         \
    X(Mat32f, ::TUL::M32f)                                                                         \
    X(Mat33f, ::TUL::M33f)                                                                         \
    X(Mat44f, ::TUL::M44f)                                                                         \
    X(Vec2u, ::TUL::V2u)                                                                           \
    X(Vec2i, ::TUL::V2i)                                                                           \
    X(Vec3u, ::TUL::V3u)                                                                           \
    X(Vec3i, ::TUL::V3i)                                                                           \
    X(Vec2bool, ::TUL::V2bool)                                                                     \
    X(Vec3bool, ::TUL::V3bool)                                                                     \
    X(Vec4bool, ::TUL::V4bool)                                                                     \
    X(Pointer, void*)                                                                              \
    X(I64, ::TUL::i64)                                                                             \
    X(U64, ::TUL::u64)                                                                             \
    X(SymbolName, ::TUL::Symbol)                                                                   \
    X(FixedSymbolName, ::TUL::FixedSymbol)                                                         \
    X(SymbolList, ::TUL::SymbolArray)                                                              \
    X(FixedSymbolList, ::TUL::FixedSymbolArray)                                                    \
    X(U8List, ::TUL::u8Array)                                                                      \
    X(I32List, ::TUL::i32Array)                                                                    \
    X(V2fList, ::TUL::V2fArray)                                                                    \
    X(F32List, ::TUL::f32Array)                                                                    \
    X(ObjectName, ::TUL::Symbol)                                                                   \
    X(Path, ::TUL::Symbol)                                                                         \
    X(StateName, ::TUL::Symbol)                                                                    \
    X(TextureName, ::TUL::Symbol)                                                                  \
    X(MaterialName, ::TUL::Symbol)                                                                 \
    X(SoundName, ::TUL::Symbol)                                                                    \
    X(Rotation, ::TUL::f32)

// The general reader and writer carry an enumeration's value in 64 bits, so
// that enumerations of 64-bit values ("Tags") keep them. A property keeps it
// in its own integer of 32 or 64 bits.
using EnumStorage = ::TUL::u64;

inline constexpr bool isEnum(u32 code) { return code >= FirstEnum && code <= LastCode; }

// Passes a value of type Tag<T> to the visitor for the code's C++ type and
// returns its result; returns `otherwise` for codes without a value.
template <class T> struct Tag {
    using type = T;
};

template <class R, class Visitor> R visit(u32 code, R otherwise, Visitor&& visitor) {
    if (isEnum(code)) return visitor(Tag<EnumStorage>{});
    switch (code) {
#define TUL_VALUE_TYPE_CASE(code, type)                                                            \
    case code:                                                                                     \
        return visitor(Tag<type>{});
        TUL_VALUE_TYPE_TABLE(TUL_VALUE_TYPE_CASE)
#undef TUL_VALUE_TYPE_CASE
    default:
        return otherwise;
    }
}

// Whether a property of this code may hold a T: the code's own type, or, for
// enumerations, any 32- or 64-bit integer or enum type.
template <class T> bool holds(u32 code) {
    if (isEnum(code)) {
        if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>) && (sizeof(T) == 4 || sizeof(T) == 8) &&
                      !std::is_same_v<T, bool>)
            return true;
        else
            return false;
    }
    return visit(code, false, [](auto tag) { return std::is_same_v<typename decltype(tag)::type, T>; });
}

// The code's name: "f32", "V2f", "Symbol", the enumeration's name for codes
// 55 to 82, "" for free codes.
const char* name(u32 code);

// The default printf format of the code ("%.3f" for f32, "%i" for i32 ...);
// "" for codes that have none. 64-bit codes use the PRIi64/PRIu64 forms.
const char* defaultFormat(u32 code);

// Whether the general reader and writer handle the code.
bool hasTextForm(u32 code);

// Number of entries of the default-format table (codes 0 to 80).
inline constexpr u32 formatTableSize = 81;

} // namespace ValueType
} // namespace TUL
