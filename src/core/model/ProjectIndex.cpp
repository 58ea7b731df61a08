#include "model/ProjectIndex.h"

#include "model/Search.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vok {

namespace {

// First occurrence of a non-empty needle at or after `from`. Eight positions at a time are
// filtered on the needle's first and last characters together (far fewer false starts than
// the first character alone), then the middle is compared.
qsizetype find(QStringView haystack, QStringView needle, qsizetype from) {
    const qsizetype n = needle.size();
    const qsizetype last = haystack.size() - n; // the last possible start
    const char16_t* h = haystack.utf16();
    const char16_t* s = needle.utf16();
    const auto middleMatches = [&](qsizetype p) {
        return n <= 2 || std::memcmp(h + p + 1, s + 1, static_cast<size_t>(n - 2) * 2) == 0;
    };
    qsizetype p = std::max<qsizetype>(from, 0);
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(static_cast<short>(s[0]));
    const __m128i lastChar = _mm_set1_epi16(static_cast<short>(s[n - 1]));
    for (; p + 8 <= last + 1; p += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + n - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastChar))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask); // two mask bits per character
            if (middleMatches(p + bit / 2))
                return p + bit / 2;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; p <= last; ++p) {
        if (h[p] == s[0] && h[p + n - 1] == s[n - 1] && middleMatches(p))
            return p;
    }
    return -1;
}

} // namespace

ProjectIndex::ProjectIndex(QList<Project> projects)
    : m_projects(std::move(projects)) {
    m_keys.reserve(m_projects.size());
    m_starts.reserve(m_projects.size() + 1);
    for (const Project& project : std::as_const(m_projects)) {
        const QString text =
            project.displaySerial() + u'\n' + project.clientName + u'\n' + project.name;
        m_keys.append(Search::fold(text));
        m_starts.append(m_text.size());
        m_text += m_keys.constLast();
        m_text += QChar(u'\0');
    }
    m_starts.append(m_text.size());
}

QList<Project> ProjectIndex::matching(QStringView query) const {
    return matching(query, m_projects.size());
}

QList<Project> ProjectIndex::matching(QStringView query, qsizetype limit) const {
    QList<Project> result;
    if (limit <= 0)
        return result;
    const Search::Needle needle(query);
    if (needle.isEmpty())
        return m_projects.first(std::min(limit, m_projects.size()));

    qsizetype from = 0;
    while (result.size() < limit) {
        const qsizetype p = find(m_text, needle.folded, from);
        if (p < 0)
            break;
        // The key holding the hit; a hit that runs past its key's end is no match.
        const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), p);
        const qsizetype i = next - m_starts.cbegin() - 1;
        if (p + needle.folded.size() <= m_starts.at(i) + m_keys.at(i).size()) {
            result.append(m_projects.at(i));
            from = *next;
        } else {
            from = p + 1;
        }
    }
    return result;
}

} // namespace vok
