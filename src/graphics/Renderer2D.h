#pragma once
// The draw record every render component carries, its packed 64-bit sort
// key, and the per-camera queue that sorts the draws by that key and
// switches GL state only where two consecutive keys differ.
//
//   u64 key = 0;
//   Renderer2D::setKeyField(key, Renderer2D::LayerField, 21);
//   Renderer2D::setKeyMaterial(key, material);   // program, material, attributes
//   RenderManager::instance().addVertices(~0u, entry, vertices, 4);
#include <cstring>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "utils/MathUtils.h"

namespace TUL {

class Camera2D;
class Material;
class RenderBase2D;

// What a render component hands to the render manager for one draw.
struct RenderQueueEntry {
    RenderQueueEntry() = default;

    // The fields every draw reads first and the 32-bit ones together after
    // them, so that no padding splits the entry: it lies in every
    // renderer's record, which the frame's submission reads whole.
    // The model transform: columns x axis, y axis, translation.
    M23f transform = MathUtils::m23Identity();
    // Sent as the draw's blend colour.
    color4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    u64 sortKey = 0;
    // Called around the draw; may be null.
    RenderBase2D* owner = nullptr;
    // The first index and the number of indices of an indexed draw; a
    // count of 0 draws the vertices as they are.
    i32 firstIndex = 0;
    i32 indexCount = 0;
    // Not 0: a non-indexed draw is drawn that many times in one call.
    u32 instanceCount = 0;
    // An indexed draw of this entry was refused and logged: the renderer
    // submits the same draw every frame, and it is logged once.
    bool refusalReported = false;
};

// The record a camera's queue holds.
struct QueuedDraw {
    u32 drawIndex = 0;
    i32 firstIndex = 0;
    i32 indexCount = 0;
    M23f transform = MathUtils::m23Identity();
    color4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    u32 instanceCount = 0;
    u64 sortKey = 0;
    RenderBase2D* owner = nullptr;
    // The record draws this many draws of its batch, from drawIndex on:
    // sprites of one kind that follow each other are queued as one record.
    u32 drawCount = 1;
    // The record may grow by the next draw (see Renderer2D::joinLast).
    bool joinsNext = false;

    QueuedDraw() = default;
    QueuedDraw(u32 index, const RenderQueueEntry& entry)
        : drawIndex(index), firstIndex(entry.firstIndex), indexCount(entry.indexCount), transform(entry.transform),
          colour(entry.colour), instanceCount(entry.instanceCount), sortKey(entry.sortKey), owner(entry.owner) {}
};

// The primitive modes a sort key's primitive field holds: the GL mode
// numbers, so renderers need no GL header to name them.
namespace PrimitiveMode {
inline constexpr u32 points = 0;
inline constexpr u32 lines = 1;
inline constexpr u32 lineLoop = 2;
inline constexpr u32 lineStrip = 3;
inline constexpr u32 triangles = 4;
inline constexpr u32 triangleStrip = 5;
} // namespace PrimitiveMode

namespace SortKeyDetail {
// Field widths, most significant first; the last field starts at bit 0.
inline constexpr u32 widths[12] = {1, 6, 8, 10, 11, 1, 1, 1, 5, 1, 2, 1};
constexpr u32 shift(u32 field) {
    u32 total = 0;
    for (u32 f = field + 1; f < 12; ++f)
        total += widths[f];
    return total;
}
constexpr u32 maximum(u32 field) { return (1u << widths[field]) - 1; }
constexpr u64 mask(u32 field) { return u64(maximum(field)) << shift(field); }
constexpr u64 masks(std::initializer_list<u32> fields) {
    u64 total = 0;
    for (u32 f : fields)
        total |= mask(f);
    return total;
}
} // namespace SortKeyDetail

class Renderer2D {
public:
    // The fields of the sort key, most significant first.
    enum Field : u32 {
        ReservedField = 0,
        LayerField = 1,
        ProgramField = 2,
        TextureField = 3,
        MaterialField = 4,
        TransparentField = 5,
        StaticField = 6,
        ColourField = 7,
        PrimitiveField = 8,
        TexcoordField = 9,
        SpareField = 10,
        SeparateBatchField = 11,
        FieldCount = 12
    };
    static constexpr u32 fieldShift(u32 field) { return SortKeyDetail::shift(field); }
    static constexpr u32 fieldMaximum(u32 field) { return SortKeyDetail::maximum(field); }
    static constexpr u64 fieldMask(u32 field) { return SortKeyDetail::mask(field); }
    static constexpr u64 fieldsMask(std::initializer_list<u32> fields) { return SortKeyDetail::masks(fields); }
    static constexpr u64 usedMask = SortKeyDetail::masks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The vertex format: selects the vertex batch.
    static constexpr u64 batchKeyMask = SortKeyDetail::masks({StaticField, ColourField, TexcoordField, SeparateBatchField});
    // Draws whose keys agree under this mask share a bucket.
    static constexpr u64 bucketKeyMask =
        usedMask & ~SortKeyDetail::masks({ReservedField, TextureField, PrimitiveField, SpareField});
    static constexpr u64 programChangeMask = SortKeyDetail::masks({ReservedField, ProgramField});
    static constexpr u64 materialChangeMask = SortKeyDetail::masks({ReservedField, MaterialField});
    static constexpr u64 batchChangeMask =
        SortKeyDetail::masks({ReservedField, StaticField, ColourField, TexcoordField, SeparateBatchField});
    static constexpr u64 textureChangeMask = SortKeyDetail::masks({ReservedField, TextureField});
    static constexpr u64 stateChangeMask = usedMask & ~SortKeyDetail::masks({LayerField, PrimitiveField, SpareField});
    static constexpr u64 reservedKey = SortKeyDetail::mask(ReservedField);

    // The texture and program fields hold compact slots, not GL names: GL
    // names grow as resources are reloaded and would soon pass the field's
    // width. The top slot of each field marks a key whose slot ran out; the
    // renderer refuses such draws.
    static constexpr u32 textureOverflowSlot = 1023;
    static constexpr u32 programOverflowSlot = 255;

    [[gnu::always_inline]] static u32 keyField(u64 key, u32 field) {
        return static_cast<u32>((key >> fieldShift(field)) & fieldMaximum(field));
    }
    // Stores min(value, the field's maximum), keeping the other fields.
    static void setKeyField(u64& key, u32 field, u32 value);
    // The slot of the GL texture (0 for none). False when no slot is left:
    // the key then carries the overflow slot and its draws are refused.
    static bool setKeyTexture(u64& key, u32 glTextureName);
    // Program slot and material id, then the attribute bits.
    static bool setKeyMaterial(u64& key, const Material* material);
    static void setKeyAttributes(u64& key, const Material* material);
    // Floats per vertex: 3, +2 with texture coordinates, +4 with colour.
    [[gnu::always_inline]] static u32 vertexStride(u64 key) {
        return 3 + (keyField(key, TexcoordField) ? 2 : 0) + (keyField(key, ColourField) ? 4 : 0);
    }

    // Slots of the key fields. A name keeps its slot until released; the
    // texture and shader resources release theirs as their GL objects go.
    static u32 textureSlot(u32 glTextureName);
    static u32 programSlot(u32 glProgramName);
    static u32 textureName(u32 slot);
    static u32 programName(u32 slot);
    static void releaseTextureSlot(u32 glTextureName);
    static void releaseProgramSlot(u32 glProgramName);
    // Forgets every slot (tests, shutdown).
    static void resetSlots();
    // The "WrapMode" names, registered at start-up.
    static void registerWrapMode();

    Renderer2D() = default;
    // Reports the statistics.
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    void add(const QueuedDraw& draw) { slotFor(draw.sortKey) = draw; }
    // The next record of the bucket of the key, for the caller to fill
    // (every field): a record built in place is not first built and then
    // copied. Inline for the common case, a draw of the same bucket as the
    // one before into a record that an earlier frame already made: sprites
    // of one kind come by the thousand in a row.
    QueuedDraw& slotFor(u64 sortKey) {
        ++s_changes;
        if ((sortKey & bucketKeyMask) == lastBucketKey && lastBucket && lastBucket->fill < lastBucket->draws.size())
            return lastBucket->draws[lastBucket->fill++];
        return slotInNewBucketOrRecord(sortKey);
    }
    // Counts every record made and every queue emptied or destroyed, in all
    // queues: while it stays the same, each queue's last record is the one it
    // was (see RenderManager's joined run).
    static u64 changeCount() { return s_changes; }
    // The record queued last, when the next draw may join it (see joinLast):
    // null otherwise.
    QueuedDraw* joinableLast() {
        if (!lastBucket || lastBucket->fill == 0 || !lastBucketJoins)
            return nullptr;
        QueuedDraw& last = lastBucket->draws[lastBucket->fill - 1];
        return last.joinsNext ? &last : nullptr;
    }
    // Whether two colours are the same to the bit, as two 8-byte words:
    // every queued sprite compares one, and a call to memcmp would cost more
    // than the comparison.
    static bool sameColourBits(const color4f& a, const color4f& b) {
        static_assert(sizeof(color4f) == 16);
        u64 wa[2], wb[2];
        std::memcpy(wa, &a, sizeof wa);
        std::memcpy(wb, &b, sizeof wb);
        return ((wa[0] ^ wb[0]) | (wa[1] ^ wb[1])) == 0;
    }
    // Grows the record queued last by the draw that follows it in the batch
    // and returns it, when drawing the two as one gives what drawing them
    // one after the other gives: the record was made joinable (vertices in
    // world space, whole separate primitives, no indices or instances, an
    // owner that does not hook the draw), the key and the colour are the
    // same, the draw is the next one of the batch, and the bucket's program
    // reads no per-owner u_id. Otherwise null: the caller queues a record.
    QueuedDraw* joinLast(u64 sortKey, u32 drawIndex, const color4f& colour) {
        QueuedDraw* last = joinableLast();
        if (!last || last->sortKey != sortKey || last->drawIndex + last->drawCount != drawIndex ||
            !sameColourBits(last->colour, colour))
            return nullptr;
        ++last->drawCount;
        return last;
    }
    // Whether draws of the primitive mode (a key's primitive field) may be
    // joined: the modes whose primitives stand alone, with whole ones.
    // Inline, and a remainder by a constant for each mode rather than a
    // division by the looked-up size: every sprite asks it as it is queued.
    static bool joinablePrimitives(u32 mode, u32 vertexCount) {
        switch (mode) {
        case PrimitiveMode::points:
            return true;
        case PrimitiveMode::lines:
            return vertexCount % 2 == 0;
        case PrimitiveMode::triangles:
            return vertexCount % 3 == 0;
        default:
            return false;
        }
    }
    // Vertices per primitive of the modes whose primitives stand alone
    // (points, lines, triangles: GL modes 0, 1 and 4), so that two ranges of
    // them drawn as one give the same primitives; 0 for the strips, fans and
    // loops, whose primitives share vertices across the range.
    static u32 primitiveSize(u32 mode) {
        return mode == PrimitiveMode::points ? 1u : mode == PrimitiveMode::lines ? 2u : mode == PrimitiveMode::triangles ? 3u : 0u;
    }
    // Every bucket emptied; buckets and storage stay.
    void clear();
    // The whole queue for the camera, then cleared.
    void draw(Camera2D* camera);
    // Passes: 1 blended draws, 2 opaque draws, 3 both. Layers from > to
    // walk the buckets in descending key order.
    void render(Camera2D* camera, u32 fromLayer, u32 toLayer, u32 passes);
    void switchTexture(u64 previousKey, u64 key, const Material* material, u32& counter);

    // 1 blended, 2 opaque.
    static u32 drawClass(const QueuedDraw& draw);

    struct Bucket {
        std::vector<QueuedDraw> draws;
        std::size_t fill = 0;
    };
    const std::map<u64, Bucket>& buckets() const { return queue; }
    u32 maxBuckets = 0;
    u32 maxTextureChanges = 0;

    // Consecutive draws of a bucket that change nothing between them go out
    // as one draw call over their joined ranges (see canJoin in the
    // source). Off: one draw call per draw.
    bool mergeDraws = true;

private:
    void renderBucket(Camera2D* camera, u64 key, Bucket& bucket, u32 passes, u64& previousBucketKey, u32& counter);
    // slotFor when the bucket changes or has no spare record.
    QueuedDraw& slotInNewBucketOrRecord(u64 sortKey);

    std::map<u64, Bucket> queue;
    // The bucket the last draw went to: draws of one kind come in runs.
    u64 lastBucketKey = reservedKey;
    Bucket* lastBucket = nullptr;
    // Whether the last bucket's program reads no u_id (made when the bucket
    // is switched to, at least once a frame). The record a draw may join is
    // the last one of that bucket: every record is made in the last bucket.
    bool lastBucketJoins = false;
    inline static u64 s_changes = 0;
    // Uniform locations of the program in use.
    i32 mvpLocation = -1, blendColourLocation = -1, idLocation = -1;
    void* currentBatch = nullptr;
};

} // namespace TUL
