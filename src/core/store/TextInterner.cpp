#include "store/TextInterner.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vok {

bool TextIds::isAsked() const {
    return m_count < TextInterner::kTrialSize || 4 * m_found >= m_asked;
}

std::uint32_t TextIds::find(std::string_view utf8, std::uint32_t& hash) {
    ++m_asked;
    // Rows in start order repeat the text before them (one computer, a run of one project).
    if (m_last != kNoSlot && holds(m_slots[m_last], utf8)) {
        ++m_found;
        return m_slots[m_last].id;
    }
    hash = textHash(utf8);
    if (m_slots.empty())
        return kNone;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.id == kNone)
            return kNone;
        if (slot.hash == hash && holds(slot, utf8)) {
            ++m_found;
            m_last = i;
            return slot.id;
        }
    }
}

void TextIds::add(std::string_view utf8, std::uint32_t hash, std::uint32_t id) {
    if (!isAsked() || utf8.size() > std::numeric_limits<std::uint32_t>::max() - m_bytes.size())
        return;
    if (2 * (m_count + 1) > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].id != kNone)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, static_cast<std::uint32_t>(m_bytes.size()),
                      static_cast<std::uint32_t>(utf8.size()), id};
    m_bytes.append(utf8);
    ++m_count;
    m_last = i;
}

void TextIds::grow() {
    m_last = kNoSlot;
    std::vector<Slot> old =
        std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(1024, 2 * m_slots.size())));
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id == kNone)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].id != kNone)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

QString TextBlocks::text(std::string_view utf8) {
    // Texts of a few words go into blocks that double from 512 characters up to 8192; a text
    // longer than a quarter of the largest block goes alone.
    constexpr qsizetype kSmallest = 512, kLargest = 8192;
    const auto n = static_cast<qsizetype>(utf8.size());
    if (n == 0)
        return QString::fromUtf8(utf8.data(), 0);
    const qsizetype room = n + 1; // the text and its closing NUL
    if (4 * room > kLargest || !isAscii(utf8))
        return decodedUtf8(utf8);
    if (m_block.size() - m_used < room) {
        // The next block is never smaller than the text it is made for.
        m_block = QString(std::max(room, std::clamp(2 * m_block.size(), kSmallest, kLargest)),
                          Qt::Uninitialized);
        m_used = 0;
    }
    // Written through the block's own pointer: data() would copy a block that is shared.
    QString::DataPointer& block = m_block.data_ptr();
    char16_t* at = block.data() + m_used;
    for (qsizetype i = 0; i < n; ++i)
        at[i] = static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]);
    at[n] = u'\0';
    m_used += room;
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), at, n));
}

bool TextInterner::keepsNewTexts() const {
    return m_texts.size() < m_trialSize || 4 * m_found >= m_asked;
}

bool TextInterner::holds(std::uint32_t text, std::string_view utf8) const {
    const Bytes& held = m_held[text];
    return held.length == utf8.size() &&
           sameBytes(m_bytes.data() + held.offset, utf8.data(), utf8.size());
}

QString TextInterner::text(std::string_view utf8) {
    if (utf8.empty()) // empty and absent (NULL) texts allocate nothing
        return QString::fromUtf8(utf8.data(), 0);
    const auto decoded = [&] { return m_blocks ? m_blocks->text(utf8) : decodedUtf8(utf8); };
    // Offsets and lengths are 32 bits wide; larger reads go without sharing.
    if (utf8.size() > std::numeric_limits<std::uint32_t>::max() - m_bytes.size())
        return decoded();
    ++m_asked;
    // Rows in start order repeat the text before them (one computer, a run of one project).
    if (m_last != kNone && holds(m_last, utf8)) {
        ++m_found;
        return m_texts[m_last];
    }
    if (2 * (m_texts.size() + 1) > m_slots.size())
        grow();
    const auto hash = textHash(utf8);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.text == kNone) {
            if (!keepsNewTexts())
                return decoded();
            slot = Slot{hash, static_cast<std::uint32_t>(m_texts.size())};
            m_held.push_back(Bytes{static_cast<std::uint32_t>(m_bytes.size()),
                                   static_cast<std::uint32_t>(utf8.size())});
            m_bytes.append(utf8);
            m_texts.push_back(decoded());
            m_last = slot.text;
            return m_texts.back();
        }
        if (slot.hash == hash && holds(slot.text, utf8)) {
            ++m_found;
            m_last = slot.text;
            return m_texts[slot.text];
        }
    }
}

void TextInterner::grow() {
    std::vector<Slot> old =
        std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(16, 2 * m_slots.size())));
    // Room for as many texts as the table takes before it grows again, made along with it.
    m_texts.reserve(m_slots.size() / 2);
    m_held.reserve(m_slots.size() / 2);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.text == kNone)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].text != kNone)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

} // namespace vok
