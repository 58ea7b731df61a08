#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok {

// The texts of one column read from many rows: equal UTF-8 bytes give copies of one shared
// QString, so a text that repeats from row to row (a computer, a project, a client) is decoded
// and allocated once. Every text is exactly what QString::fromUtf8 makes of its bytes; texts
// are told apart by their bytes, never merged by any equivalence.
// A column whose texts rarely repeat (notes) soon stops being held: past kTrialSize distinct
// texts (room for a person's projects and clients), while fewer than one in four texts asked
// for was already held, new texts are decoded without being kept. Meant for one read: it
// holds its texts until it goes away.
class TextInterner {
public:
    static constexpr std::size_t kTrialSize = 4096;

    QString text(std::string_view utf8);

    // Distinct texts held.
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0; // of the bytes in m_bytes
        std::uint32_t length = 0;
        QString text; // null while the slot is free
    };

    bool keepsNewTexts() const;
    void grow();

    std::vector<Slot> m_slots; // open addressing; the size is zero or a power of two
    std::string m_bytes;       // the bytes of every held text back to back
    std::size_t m_count = 0;
    std::size_t m_asked = 0;           // non-empty texts asked for
    std::size_t m_found = 0;           // of those, the ones already held
    std::optional<std::size_t> m_last; // the slot of the text returned last
};

} // namespace vok
