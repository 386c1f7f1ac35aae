#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace data {

// The values of a dataset's rows, packed: each row is one block in chunks the store owns, so a
// row costs about its values' own bytes instead of a QVariant per value and a heap block per
// row and per text.
//
// A block holds its size, one tag per value (NULL is a tag), one slot of 4 or 8 bytes per
// value with numbers and dates in place, and after the slots the bytes of texts and byte arrays
// (their length first) and of numbers wider than their slot. Text is kept as its Windows-1252
// bytes, or as UTF-16 when one of its characters has no such byte. Values of any other type
// are kept aside whole. Reading a value decodes it to what was stored: the same type and value.
//
// A row is written with begin(), the setters and finish() (or pack() from values). Blocks stay
// where they are until compact(), which is the only thing that moves them.
class RowStore {
public:
    using Block = const unsigned char*;

    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Forgets every block and the layout.
    void clear();
    // The layout of the rows: for each value, whether its slot has 8 bytes (wide numbers and
    // timestamps). Only while the store holds no block.
    void setLayout(const std::vector<bool>& wide);
    bool hasLayout() const { return slots_ >= 0; }
    int slotCount() const { return slots_; }

    // --- writing a row: every value starts NULL; each is set at most once
    void begin();
    void setInt(int slot, qint32 value) { putFixed(slot, kInt, &value, 4); }
    void setLong(int slot, qint64 value) { putFixed(slot, kLong, &value, 8); }
    void setDouble(int slot, double value) { putFixed(slot, kDouble, &value, 8); }
    void setBool(int slot, bool value) { scratch_[tagAt(slot)] = value ? kTrue : kFalse; }
    // A date as its Julian day; a time as milliseconds since midnight; a timestamp (UTC wall
    // clock) as both.
    void setDate(int slot, qint64 julianDay);
    void setTime(int slot, int msecs);
    void setDateTime(int slot, qint64 julianDay, int msecs);
    // Windows-1252 bytes of a text, and bytes of a byte array.
    void setText(int slot, const char* bytes, qsizetype size) {
        putBytes(slot, kText, bytes, size);
    }
    void setBytes(int slot, const char* bytes, qsizetype size) {
        putBytes(slot, kBytes, bytes, size);
    }
    void setValue(int slot, const QVariant& value);
    // The row being written, as values.
    void written(std::vector<QVariant>& out) const;
    Block finish();

    // A block from values (one per slot; missing ones NULL).
    Block pack(std::span<const QVariant> values);
    // The block is no longer used: its bytes count as waste until compact().
    void release(Block block);

    bool isNull(Block block, int slot) const;
    QVariant value(Block block, int slot) const;
    void values(Block block, std::vector<QVariant>& out) const;

    // More bytes are wasted than used: compact() would pay.
    bool wasteful() const;
    // Copies every block still used (each pointer given is updated) into fresh chunks and
    // frees the old ones with whatever they wasted.
    void compact(const std::vector<Block*>& used);

    // Bytes held in chunks and bytes of blocks in use.
    size_t reserved() const { return reserved_; }
    size_t used() const { return used_; }

    // A value as it is packed, read without decoding it, for copies from store to store: a
    // text's bytes point into its block. Texts outside Windows-1252, byte arrays and values
    // kept aside are Other (read them with value()).
    struct Packed {
        enum Kind : unsigned char {
            Null,
            Bool,
            Int,
            Long,
            Double,
            Date,
            Time,
            DateTime,
            Text,
            Other
        };
        Kind kind = Null;
        bool truth = false;  // Bool
        qint64 number = 0;   // Int and Long; the Julian day of Date and DateTime; Time's msecs
        int msecs = 0;       // DateTime
        double real = 0;     // Double
        const char* bytes = nullptr;  // Text
        qsizetype size = 0;
    };
    Packed packed(Block block, int slot) const;

private:
    enum Tag : unsigned char {
        kNull,
        kFalse,
        kTrue,
        kInt,
        kLong,
        kDouble,
        kDate,
        kTime,
        kDateTime,
        kText,
        kWide,
        kBytes,
        kBoxed,
    };
    static constexpr size_t kHeader = sizeof(quint32);

    size_t tagAt(int slot) const { return kHeader + size_t(slot); }
    size_t slotAt(int slot) const { return slotOffsets_[size_t(slot)]; }
    void putFixed(int slot, Tag tag, const void* data, size_t size) {
        scratch_[tagAt(slot)] = tag;
        if (size <= slotWidths_[size_t(slot)]) {
            std::memcpy(scratch_.data() + slotAt(slot), data, size);
            return;
        }
        const quint32 at = quint32(scratch_.size());
        std::memcpy(scratch_.data() + slotAt(slot), &at, sizeof at);
        const auto* bytes = static_cast<const unsigned char*>(data);
        scratch_.insert(scratch_.end(), bytes, bytes + size);
    }
    void putBytes(int slot, Tag tag, const char* bytes, qsizetype size);
    void putText(int slot, const QString& text);
    void putBoxed(int slot, const QVariant& value);
    // Where a value's fixed bytes are: in its slot, or after the slots.
    const unsigned char* fixedAt(Block block, int slot, size_t size) const;
    unsigned char* allocate(size_t size);

    int slots_ = -1;
    std::vector<unsigned char> slotWidths_;
    std::vector<size_t> slotOffsets_;
    size_t fixedSize_ = 0;
    std::vector<unsigned char> scratch_;

    struct Chunk {
        std::unique_ptr<unsigned char[]> bytes;
        size_t size = 0;
    };
    std::vector<Chunk> chunks_;
    unsigned char* free_ = nullptr;  // the unused end of the last chunk
    size_t left_ = 0;
    size_t nextChunk_ = 0;
    size_t reserved_ = 0;
    size_t used_ = 0;
    size_t wasted_ = 0;
    std::vector<QVariant> boxes_;
};

}  // namespace data
