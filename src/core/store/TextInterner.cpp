#include "store/TextInterner.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace vok {

bool TextInterner::keepsNewTexts() const {
    return m_count < kTrialSize || 4 * m_found >= m_asked;
}

QString TextInterner::text(std::string_view utf8) {
    if (utf8.empty()) // empty and absent (NULL) texts allocate nothing
        return QString::fromUtf8(utf8.data(), 0);
    const auto decoded = [&] {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    // Offsets and lengths are 32 bits wide; larger reads go without sharing.
    if (utf8.size() > std::numeric_limits<std::uint32_t>::max() - m_bytes.size())
        return decoded();
    ++m_asked;
    // Rows in start order repeat the text before them (one computer, a run of one project).
    if (m_last) {
        const Slot& last = m_slots[*m_last];
        if (last.length == utf8.size() &&
            std::memcmp(m_bytes.data() + last.offset, utf8.data(), utf8.size()) == 0) {
            ++m_found;
            return last.text;
        }
    }
    if (2 * (m_count + 1) > m_slots.size())
        grow();
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(utf8));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.text.isNull()) {
            if (!keepsNewTexts())
                return decoded();
            slot.hash = hash;
            slot.offset = static_cast<std::uint32_t>(m_bytes.size());
            slot.length = static_cast<std::uint32_t>(utf8.size());
            slot.text = decoded();
            m_bytes.append(utf8);
            ++m_count;
            m_last = i;
            return slot.text;
        }
        if (slot.hash == hash && slot.length == utf8.size() &&
            std::memcmp(m_bytes.data() + slot.offset, utf8.data(), utf8.size()) == 0) {
            ++m_found;
            m_last = i;
            return slot.text;
        }
    }
}

void TextInterner::grow() {
    m_last.reset();
    std::vector<Slot> old =
        std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(16, 2 * m_slots.size())));
    const std::size_t mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (slot.text.isNull())
            continue;
        std::size_t i = slot.hash & mask;
        while (!m_slots[i].text.isNull())
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
}

} // namespace vok
