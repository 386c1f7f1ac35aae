/*
 * Packs rows of typed values into compact memory blocks and decodes them again. A block is a size
 * word, one tag byte per slot, the fixed-width slots and then a tail for texts, bytes and values
 * wider than their slot. begin opens a row in scratch_, the setters write into it, and finish
 * copies it into chunk memory. Values with no packed form go to boxes_, and the slot keeps their
 * index. release only counts bytes; the owner checks wasteful and calls compact to get the space
 * back. Chunks of the largest size pass between stores through a pool shared by the process.
 */
#include "platform/data/rowstore.h"

#include "platform/data/rowpool.h"

#include "platform/text/windows1252.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <limits>
#include <mutex>

namespace data {

namespace {

// Chunks double from 2 KB up to 256 KB, so a store of few rows stays small and a big one makes few
// allocations.
constexpr size_t kFirstChunk = 2048;
constexpr size_t kLargestChunk = 256 * 1024;
// Blocks of more than this get a chunk of their own.
constexpr size_t kOwnChunk = 16 * 1024;
// Waste below this is never worth a compaction.
constexpr size_t kTolerableWaste = 64 * 1024;

// Copied with memcpy because positions in a block are unaligned: the slots start right after the
// tag bytes, at kHeader + 3 in a row of three slots.
quint32 readU32(const unsigned char* at) {
    quint32 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

qint32 readI32(const unsigned char* at) {
    qint32 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool fitsInt32(qint64 v) {
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// Eight bytes, so a date with its time just fits a wide slot.
struct Stamp {
    qint32 julianDay;
    qint32 msecs;
};

// Chunks of the largest size that stores let go, kept for the next store that fills up: a list
// opened again reuses memory the process has touched already instead of taking fresh pages
// from the system, whose first touch costs more than the rows' own copying.
constexpr size_t kPooledChunks = 128;  // 32 MB

struct ChunkPool {
    std::mutex lock;
    std::vector<std::unique_ptr<unsigned char[]>> chunks;
};

ChunkPool& pool() {
    static ChunkPool* const chunks = new ChunkPool;  // outlives stores destroyed at exit
    return *chunks;
}

// Null when the pool is empty; the caller then allocates. The contents are whatever the last store
// left there.
std::unique_ptr<unsigned char[]> pooledChunk() {
    ChunkPool& p = pool();
    const std::lock_guard guard(p.lock);
    if (p.chunks.empty()) return nullptr;
    auto chunk = std::move(p.chunks.back());
    p.chunks.pop_back();
    return chunk;
}

// The store's chunks of the largest size go to the pool while it has room; the others are freed.
template <typename Chunks>
void giveBack(Chunks& chunks) {
    // The exact size test makes pooled chunks interchangeable. Their former owner must hold no
    // block in them any more, since another store may overwrite them at once.
    ChunkPool& p = pool();
    const std::lock_guard guard(p.lock);
    for (auto& chunk : chunks)
        if (chunk.size == kLargestChunk && p.chunks.size() < kPooledChunks)
            p.chunks.push_back(std::move(chunk.bytes));
    chunks.clear();
}

}  // namespace

void dropPooledRowChunks() {
    ChunkPool& p = pool();
    const std::lock_guard guard(p.lock);
    p.chunks.clear();
}

RowStore::RowStore() = default;
RowStore::~RowStore() {
    giveBack(chunks_);
}

// Every block handed out becomes invalid, and the layout goes too: with slots_ at -1 each read
// gives NULL until setLayout runs again.
void RowStore::clear() {
    slots_ = -1;
    slotWidths_.clear();
    slotOffsets_.clear();
    fixedSize_ = 0;
    giveBack(chunks_);
    free_ = nullptr;
    left_ = 0;
    nextChunk_ = kFirstChunk;
    reserved_ = used_ = wasted_ = 0;
    boxes_.clear();
}

// Places the slots one after another behind the tags. For narrow, wide, narrow they start at
// kHeader + 3, + 7 and + 15, and the fixed part ends at kHeader + 19.
void RowStore::setLayout(const std::vector<bool>& wide) {
    clear();
    slots_ = int(wide.size());
    size_t at = kHeader + wide.size();
    for (const bool w : wide) {
        slotWidths_.push_back(w ? 8 : 4);
        slotOffsets_.push_back(at);
        at += w ? 8 : 4;
    }
    fixedSize_ = at;
}

void RowStore::begin() {
    scratch_.assign(fixedSize_, 0);  // every tag kNull
}

void RowStore::setDate(int slot, qint64 julianDay) {
    // Days outside 32 bits would be cut short in the slot, so such dates are boxed.
    if (!fitsInt32(julianDay)) {
        putBoxed(slot, QDate::fromJulianDay(julianDay));
        return;
    }
    const qint32 day = qint32(julianDay);
    putFixed(slot, kDate, &day, sizeof day);
}

void RowStore::setTime(int slot, int msecs) {
    const qint32 ms = msecs;
    putFixed(slot, kTime, &ms, sizeof ms);
}

void RowStore::setDateTime(int slot, qint64 julianDay, int msecs) {
    if (!fitsInt32(julianDay)) {
        putBoxed(slot, QDateTime(QDate::fromJulianDay(julianDay),
                                 QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC));
        return;
    }
    const Stamp stamp{qint32(julianDay), msecs};
    putFixed(slot, kDateTime, &stamp, sizeof stamp);
}

// Appends the bytes to the tail behind a length word and puts their position in the slot. The
// position counts from the start of the row, so it stays right when finish or compact copies the
// block elsewhere.
void RowStore::putBytes(int slot, Tag tag, const char* bytes, qsizetype size) {
    scratch_[tagAt(slot)] = tag;
    const quint32 at = quint32(scratch_.size());
    std::memcpy(scratch_.data() + slotAt(slot), &at, sizeof at);
    const quint32 length = quint32(size);
    scratch_.resize(scratch_.size() + sizeof length + size_t(size));
    // Taken after the resize, which may move the buffer.
    unsigned char* d = scratch_.data() + at;
    std::memcpy(d, &length, sizeof length);
    if (size > 0) std::memcpy(d + sizeof length, bytes, size_t(size));
}

// Tries three forms, cheapest first: characters that are their own byte, a Windows-1252
// conversion, then raw UTF-16 under a tag of its own.
void RowStore::putText(int slot, const QString& text) {
    const qsizetype n = text.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    // most texts are ASCII and Latin-1, whose characters are their own byte
    bool plain = true;
    // 0x80 to 0x9F are left out because Windows-1252 has other characters there. An é (U+00E9) is
    // stored directly as 0xE9, while a € (U+20AC) needs the conversion below, which gives 0x80.
    for (qsizetype i = 0; i < n && plain; ++i)
        plain = chars[i] < 0x80 || (chars[i] >= 0xA0 && chars[i] <= 0xFF);
    if (plain) {
        scratch_[tagAt(slot)] = kText;
        const quint32 at = quint32(scratch_.size());
        std::memcpy(scratch_.data() + slotAt(slot), &at, sizeof at);
        const quint32 length = quint32(n);
        scratch_.resize(scratch_.size() + sizeof length + size_t(n));
        unsigned char* d = scratch_.data() + at;
        std::memcpy(d, &length, sizeof length);
        d += sizeof length;
        for (qsizetype i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(chars[i]);
        return;
    }
    if (const auto bytes = text::toWindows1252(text)) {
        putBytes(slot, kText, bytes->constData(), bytes->size());
        return;
    }
    // a character Windows-1252 cannot hold: the text as it is
    putBytes(slot, kWide, reinterpret_cast<const char*>(chars), n * qsizetype(sizeof(char16_t)));
}

// The box lives on after its row is released; only clear and compact drop it.
void RowStore::putBoxed(int slot, const QVariant& value) {
    const quint32 index = quint32(boxes_.size());
    boxes_.push_back(value);
    scratch_[tagAt(slot)] = kBoxed;
    std::memcpy(scratch_.data() + slotAt(slot), &index, sizeof index);
}

// Chooses the packed form by the variant's type. Whatever would not read back the same is boxed at
// the end: null strings and byte arrays, which a length alone cannot tell from empty ones, invalid
// dates and times, and types without a tag.
void RowStore::setValue(int slot, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            scratch_[tagAt(slot)] = kNull;
            return;
        case QMetaType::Int:
            setInt(slot, *static_cast<const int*>(value.constData()));
            return;
        case QMetaType::LongLong:
            setLong(slot, *static_cast<const qlonglong*>(value.constData()));
            return;
        case QMetaType::Double:
            setDouble(slot, *static_cast<const double*>(value.constData()));
            return;
        case QMetaType::Bool:
            setBool(slot, *static_cast<const bool*>(value.constData()));
            return;
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            if (date.isValid()) {
                setDate(slot, date.toJulianDay());
                return;
            }
            break;
        }
        case QMetaType::QTime: {
            const QTime time = value.toTime();
            if (time.isValid()) {
                setTime(slot, time.msecsSinceStartOfDay());
                return;
            }
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            // Reading rebuilds the value as UTC, so one in another time zone has to be boxed to
            // keep it.
            if (dt.isValid() && dt.timeSpec() == Qt::UTC) {
                setDateTime(slot, dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
                return;
            }
            break;
        }
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(value.constData());
            if (!text.isNull()) {
                putText(slot, text);
                return;
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
            if (!bytes.isNull()) {
                setBytes(slot, bytes.constData(), bytes.size());
                return;
            }
            break;
        }
        default:
            break;
    }
    putBoxed(slot, value);
}

// scratch_ decodes like a finished block because its positions are relative. The size word is not
// filled in yet, but decoding does not read it.
void RowStore::written(std::vector<QVariant>& out) const {
    values(scratch_.data(), out);
}

// A large block gets a chunk of exactly its size and leaves the current chunk open for the next
// small rows. Otherwise the block is cut from the current chunk, or from a new one when it does
// not fit; the rest of the old chunk is then left unused.
unsigned char* RowStore::allocate(size_t size) {
    if (size > kOwnChunk) {
        Chunk chunk{std::make_unique<unsigned char[]>(size), size};
        unsigned char* at = chunk.bytes.get();
        chunks_.push_back(std::move(chunk));
        reserved_ += size;
        return at;
    }
    if (size > left_) {
        if (nextChunk_ == 0) nextChunk_ = kFirstChunk;
        // A row of 10000 bytes arriving when 2048 is due gets a chunk of 10000, and the next one
        // due is 4096.
        const size_t bytes = std::max(nextChunk_, size);
        nextChunk_ = std::min(nextChunk_ * 2, kLargestChunk);
        Chunk chunk{bytes == kLargestChunk ? pooledChunk() : nullptr, bytes};
        // Left uninitialised, since finish overwrites each block whole.
        if (!chunk.bytes) chunk.bytes.reset(new unsigned char[bytes]);
        free_ = chunk.bytes.get();
        left_ = bytes;
        chunks_.push_back(std::move(chunk));
        reserved_ += bytes;
    }
    unsigned char* at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

// The size is known only now that the tail is complete; release and compact rely on it. The block
// stays where it is until clear, compact or the store's end.
RowStore::Block RowStore::finish() {
    const quint32 size = quint32(scratch_.size());
    std::memcpy(scratch_.data(), &size, sizeof size);
    unsigned char* block = allocate(size);
    std::memcpy(block, scratch_.data(), size);
    used_ += size;
    return block;
}

RowStore::Block RowStore::pack(std::span<const QVariant> values) {
    begin();
    // Missing values stay NULL and extra ones are ignored; without a layout the count is 0.
    const size_t n = std::min(values.size(), size_t(std::max(slots_, 0)));
    for (size_t i = 0; i < n; ++i)
        if (values[i].isValid()) setValue(int(i), values[i]);
    return finish();
}

// The memory is not reused here, only moved from the used count to the wasted one. Releasing a
// block twice would throw both counts off.
void RowStore::release(Block block) {
    if (!block) return;
    const quint32 size = readU32(block);
    used_ -= size;
    wasted_ += size;
}

bool RowStore::isNull(Block block, int slot) const {
    if (!block || slot < 0 || slot >= slots_) return true;
    return block[kHeader + size_t(slot)] == kNull;
}

// An 8-byte value in a 4-byte slot lies in the tail, and the slot holds its position. Values of 4
// bytes fit either width, so their readers skip this step.
const unsigned char* RowStore::fixedAt(Block block, int slot, size_t size) const {
    const unsigned char* at = block + slotAt(slot);
    return size <= slotWidths_[size_t(slot)] ? at : block + readU32(at);
}

QVariant RowStore::value(Block block, int slot) const {
    if (!block || slot < 0 || slot >= slots_) return QVariant();
    const unsigned char* at = block + slotAt(slot);
    switch (block[kHeader + size_t(slot)]) {
        case kNull:
            return QVariant();
        case kFalse:
            return false;
        case kTrue:
            return true;
        case kInt:
            return int(readI32(at));
        case kLong: {
            qint64 v;
            std::memcpy(&v, fixedAt(block, slot, sizeof v), sizeof v);
            return qlonglong(v);
        }
        case kDouble: {
            double v;
            std::memcpy(&v, fixedAt(block, slot, sizeof v), sizeof v);
            return v;
        }
        case kDate:
            return QDate::fromJulianDay(readI32(at));
        case kTime:
            return QTime::fromMSecsSinceStartOfDay(readI32(at));
        case kDateTime: {
            Stamp stamp;
            std::memcpy(&stamp, fixedAt(block, slot, sizeof stamp), sizeof stamp);
            return QDateTime(QDate::fromJulianDay(stamp.julianDay),
                             QTime::fromMSecsSinceStartOfDay(stamp.msecs), Qt::UTC);
        }
        case kText: {
            // The slot leads to the length word, and the characters follow it; kHeader serves as
            // the width of that word as well.
            const unsigned char* text = block + readU32(at);
            return text::fromWindows1252(reinterpret_cast<const char*>(text + kHeader),
                                         qsizetype(readU32(text)));
        }
        case kWide: {
            const unsigned char* text = block + readU32(at);
            const qsizetype bytes = qsizetype(readU32(text));
            // The copy below fills every character, so clearing them first would be wasted work.
            QString out(bytes / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
            std::memcpy(out.data(), text + kHeader, size_t(bytes));
            return out;
        }
        case kBytes: {
            const unsigned char* bytes = block + readU32(at);
            return QByteArray(reinterpret_cast<const char*>(bytes + kHeader),
                              qsizetype(readU32(bytes)));
        }
        case kBoxed:
            return boxes_[readU32(at)];
    }
    return QVariant();
}

// Reads a slot without building a QVariant. `number` carries integers, Julian days or milliseconds
// depending on the kind.
RowStore::Packed RowStore::packed(Block block, int slot) const {
    Packed p;
    if (!block || slot < 0 || slot >= slots_) return p;
    const unsigned char* at = block + slotAt(slot);
    switch (block[kHeader + size_t(slot)]) {
        case kNull:
            break;
        case kFalse:
        case kTrue:
            p.kind = Packed::Bool;
            p.truth = block[kHeader + size_t(slot)] == kTrue;
            break;
        case kInt:
            p.kind = Packed::Int;
            p.number = readI32(at);
            break;
        case kLong:
            p.kind = Packed::Long;
            std::memcpy(&p.number, fixedAt(block, slot, sizeof p.number), sizeof p.number);
            break;
        case kDouble:
            p.kind = Packed::Double;
            std::memcpy(&p.real, fixedAt(block, slot, sizeof p.real), sizeof p.real);
            break;
        case kDate:
            p.kind = Packed::Date;
            p.number = readI32(at);
            break;
        case kTime:
            p.kind = Packed::Time;
            p.number = readI32(at);
            break;
        case kDateTime: {
            Stamp stamp;
            std::memcpy(&stamp, fixedAt(block, slot, sizeof stamp), sizeof stamp);
            p.kind = Packed::DateTime;
            p.number = stamp.julianDay;
            p.msecs = stamp.msecs;
            break;
        }
        case kText: {
            const unsigned char* text = block + readU32(at);
            p.kind = Packed::Text;
            // Points into the block itself: Windows-1252 bytes without a terminator, good only
            // while the block stays in place.
            p.bytes = reinterpret_cast<const char*>(text + kHeader);
            p.size = qsizetype(readU32(text));
            break;
        }
        default:
            // Wide texts, byte arrays and boxed values have to be read through value().
            p.kind = Packed::Other;
    }
    return p;
}

void RowStore::values(Block block, std::vector<QVariant>& out) const {
    out.resize(size_t(std::max(slots_, 0)));
    for (int i = 0; i < slots_; ++i) out[size_t(i)] = value(block, i);
}

bool RowStore::wasteful() const {
    // Both limits must be passed. With 100 KB wasted, 80 KB in use calls for compaction and 150 KB
    // does not; 60 KB wasted never does.
    return wasted_ > kTolerableWaste && wasted_ > used_;
}

// Moves the live rows into one fresh chunk and updates the caller's pointers in place. `used` must
// list every live block exactly once: one left out would point into memory given away at the end,
// and one listed twice would lose its boxed values.
void RowStore::compact(const std::vector<Block*>& used) {
    std::vector<Chunk> old = std::move(chunks_);
    std::vector<QVariant> oldBoxes = std::move(boxes_);
    chunks_.clear();
    boxes_.clear();
    free_ = nullptr;
    left_ = 0;
    reserved_ = 0;
    wasted_ = 0;
    used_ = 0;
    // Added up first so that the new chunk fits the rows exactly; left_ is back at 0 after the
    // loop.
    for (const Block* block : used)
        if (*block) used_ += readU32(*block);
    if (used_ > 0) {
        // the rows in use in one chunk; new ones go to chunks of their own
        Chunk chunk{std::unique_ptr<unsigned char[]>(new unsigned char[used_]), used_};
        free_ = chunk.bytes.get();
        left_ = used_;
        reserved_ = used_;
        chunks_.push_back(std::move(chunk));
    }
    for (Block* block : used) {
        if (!*block) continue;
        const quint32 size = readU32(*block);
        unsigned char* copy = free_;
        free_ += size;
        left_ -= size;
        std::memcpy(copy, *block, size);
        // Boxes are numbered afresh in row order, so the index in each copy is rewritten: live
        // boxes 2 and 5 become 0 and 1. Those of released rows stay in oldBoxes and are freed on
        // return.
        for (int i = 0; i < slots_; ++i) {
            if (copy[kHeader + size_t(i)] != kBoxed) continue;
            const quint32 index = quint32(boxes_.size());
            boxes_.push_back(std::move(oldBoxes[readU32(copy + slotAt(i))]));
            std::memcpy(copy + slotAt(i), &index, sizeof index);
        }
        *block = copy;
    }
    // Last, because the loop above reads the old blocks until its end.
    giveBack(old);
}

}  // namespace data
