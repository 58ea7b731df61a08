#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vok {

// Whether two runs of n bytes are equal, compared eight bytes at a time in line: the texts
// compared while reading are a few words long, where a call to memcmp costs more than the
// comparison itself.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b)
            return false;
    }
    return true;
}

// Whether the bytes are plain ASCII, looked at eight at a time.
inline bool isAscii(std::string_view utf8) {
    const char* bytes = utf8.data();
    std::size_t n = utf8.size();
    std::uint64_t high = 0;
    for (; n >= 8; bytes += 8, n -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        high |= word;
    }
    for (; n > 0; ++bytes, --n)
        high |= static_cast<unsigned char>(*bytes);
    return (high & 0x8080808080808080u) == 0;
}

// What QString::fromUtf8 makes of the bytes. Plain ASCII, by far the most common, is widened
// as Latin-1, which takes about half the instructions of decoding it.
inline QString decodedUtf8(std::string_view utf8) {
    const auto size = static_cast<qsizetype>(utf8.size());
    return isAscii(utf8) ? QString::fromLatin1(utf8.data(), size)
                         : QString::fromUtf8(utf8.data(), size);
}

// Texts decoded side by side into shared blocks of memory: reading thousands of rows, one
// allocation holds the texts of many, and the block goes when the last of them does. Each
// text is exactly what QString::fromUtf8 makes of its bytes and behaves as any other QString
// (a change copies it first). A text kept on its own keeps its whole block, so this suits
// texts that are kept together, as the rows of one read are.
class TextBlocks {
public:
    QString text(std::string_view utf8);

private:
    QString m_block;      // the block being filled; holding it keeps its texts from changing it
    qsizetype m_used = 0; // characters of the block given out
};

// The hash of a text's bytes for the tables that share texts while reading. Given a seed, Qt
// hashes with the processor's AES instructions where it has them: on the short texts of a
// row, a third fewer instructions than the standard library's hash.
inline std::uint32_t textHash(std::string_view utf8) {
    return static_cast<std::uint32_t>(qHashBits(utf8.data(), utf8.size(), 0x9E3779B9u));
}

// Numbers for texts read from many rows, told apart by their bytes: the caller keeps what it
// makes of each text by the number it gives it. A table whose texts rarely repeat soon stops
// adding, by the rule of TextInterner below. Meant for one read.
class TextIds {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Whether the table is still worth asking: one that stopped adding holds texts that hardly
    // ever repeat, and hashing each text costs more than making the few repeats again.
    bool isAsked() const;

    // The number held for the bytes, or kNone; `hash` is then what add() takes.
    std::uint32_t find(std::string_view utf8, std::uint32_t& hash);
    // Holds the number for bytes that find() did not know, unless the table stopped adding.
    void add(std::string_view utf8, std::uint32_t hash, std::uint32_t id);

private:
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0; // of the bytes in m_bytes
        std::uint32_t length = 0;
        std::uint32_t id = kNone; // kNone while the slot is free
    };

    bool holds(const Slot& slot, std::string_view utf8) const {
        return slot.length == utf8.size() &&
               sameBytes(m_bytes.data() + slot.offset, utf8.data(), utf8.size());
    }
    void grow();

    std::vector<Slot> m_slots; // open addressing; the size is zero or a power of two
    std::string m_bytes;       // the bytes of every held text back to back
    std::size_t m_count = 0;
    std::size_t m_asked = 0;
    std::size_t m_found = 0;
    std::size_t m_last = kNoSlot; // the slot of the text found or added last
};

// The texts of one column read from many rows: equal UTF-8 bytes give copies of one shared
// QString, so a text that repeats from row to row (a computer, a project, a client) is decoded
// and allocated once. Every text is exactly what QString::fromUtf8 makes of its bytes; texts
// are told apart by their bytes, never merged by any equivalence.
// A column whose texts rarely repeat (notes) soon stops being held: past the trial size of
// distinct texts (by default room for a person's projects and clients), while fewer than one
// in four texts asked for was already held, new texts are decoded without being kept. Meant
// for one read: it holds its texts until it goes away.
class TextInterner {
public:
    static constexpr std::size_t kTrialSize = 4096;

    // New texts are decoded into `blocks` where given.
    explicit TextInterner(std::size_t trialSize = kTrialSize, TextBlocks* blocks = nullptr)
        : m_trialSize(trialSize)
        , m_blocks(blocks) {}

    QString text(std::string_view utf8);

    // Distinct texts held.
    std::size_t size() const { return m_texts.size(); }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Eight bytes a slot, so that probing a large table stays within a few cache lines; the
    // text and its bytes are looked at only when the hash agrees.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t text = kNone; // index into m_texts; kNone while the slot is free
    };
    struct Bytes {
        std::uint32_t offset; // in m_bytes
        std::uint32_t length;
    };

    bool keepsNewTexts() const;
    bool holds(std::uint32_t text, std::string_view utf8) const;
    void grow();

    std::size_t m_trialSize;
    TextBlocks* m_blocks;
    std::vector<Slot> m_slots;    // open addressing; the size is zero or a power of two
    std::vector<QString> m_texts; // every held text, in the order first read
    std::vector<Bytes> m_held;    // the bytes of each held text
    std::string m_bytes;          // the bytes of every held text back to back
    std::size_t m_asked = 0;      // non-empty texts asked for
    std::size_t m_found = 0;      // of those, the ones already held
    std::uint32_t m_last = kNone; // the text returned last
};

} // namespace vok
