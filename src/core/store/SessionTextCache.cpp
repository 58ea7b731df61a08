#include "store/SessionTextCache.h"

#include "model/Project.h"
#include "store/TextInterner.h"
#include "support/TextFolding.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace vok {
namespace {

// The searched columns of a session, in the order that read() takes them.
const QString kColumns = QStringLiteral("SELECT rowid, started_at, is_internal, project_serial, "
                                        "client_name, project_name, note, machine_name "
                                        "FROM entries WHERE deleted_at IS NULL");

// Room made at once for at most this many sessions (some 40 MB).
constexpr std::int64_t kMostReserved = 1 << 20;

// ASCII folds to itself with letters in lower case: appends that and returns true, or leaves
// `to` as it was when the text is not all ASCII. One pass, no branches per byte.
bool appendAsciiFolded(std::string& to, std::string_view utf8) {
    const std::size_t begin = to.size();
    to.resize(begin + utf8.size());
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    auto* out = reinterpret_cast<unsigned char*>(to.data() + begin);
    unsigned char seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = in[i];
        seen |= c;
        out[i] =
            static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
    if ((seen & 0x80) == 0)
        return true;
    to.resize(begin);
    return false;
}

char16_t asciiLowerUnit(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

// The tables of one read of everything. Texts repeat from session to session (clients,
// projects, computers): one table per column holds the id of each distinct text by its bytes,
// so each is folded and held once; a column whose texts rarely repeat (notes) soon stops
// adding to its table. A session's number, client and project come together from its project,
// so the three are looked up as one, with one hash and one probe per row instead of three.
struct SessionTextCache::Build {
    std::array<TextIds, 5> columns;
    TextIds projects;
    std::vector<std::array<std::uint32_t, 3>> projectTexts; // number, client, project
    std::string key;

    // The three texts' bytes, each after its length, so that no two triples read the same.
    std::string_view projectKey(std::string_view number, std::string_view client,
                                std::string_view project) {
        key.clear();
        for (const std::string_view part : {number, client, project}) {
            const auto length = static_cast<std::uint32_t>(part.size());
            key.append(reinterpret_cast<const char*>(&length), sizeof length);
            key.append(part);
        }
        return key;
    }
};

SessionTextCache::SessionTextCache(SQLiteDatabase& writer)
    : m_writer(writer) {
    sqlite3_update_hook(m_writer.handle(), &SessionTextCache::onChange, this);
}

SessionTextCache::~SessionTextCache() {
    sqlite3_update_hook(m_writer.handle(), nullptr, nullptr);
}

void SessionTextCache::invalidate() {
    std::lock_guard lock(m_hookMutex);
    m_overflowed = true;
    m_changed.clear();
}

void SessionTextCache::onChange(void* self, int, const char* database, const char* table,
                                long long rowid) {
    auto* cache = static_cast<SessionTextCache*>(self);
    if (std::strcmp(table, "entries") != 0 || std::strcmp(database, "main") != 0)
        return;
    std::lock_guard lock(cache->m_hookMutex);
    if (cache->m_overflowed)
        return;
    // Past a quarter of the books, reading everything again is cheaper than row by row.
    if (cache->m_changed.size() >= std::max<std::size_t>(1024, cache->m_sessionCount / 4)) {
        cache->m_overflowed = true;
        cache->m_changed.clear();
        return;
    }
    cache->m_changed.push_back(rowid);
}

bool SessionTextCache::newerFirst(const Session& a, const Session& b) {
    return a.startedAt > b.startedAt || (a.startedAt == b.startedAt && a.rowid < b.rowid);
}

void SessionTextCache::catchUp() {
    // Commits of other connections change the writer's data version; its own do not.
    const std::int64_t version = m_writer.dataVersion();
    if (version != m_dataVersion) {
        m_stale = true;
        m_dataVersion = version;
    }
    std::lock_guard lock(m_hookMutex);
    if (m_overflowed) {
        m_stale = true;
        m_overflowed = false;
    } else {
        m_toApply.insert(m_toApply.end(), m_changed.begin(), m_changed.end());
    }
    m_changed.clear();
}

bool SessionTextCache::readsEverything() const {
    const bool tooMuchLeftOver = m_textsAddedSinceBuild > 4096 + m_textEnds.size() / 2;
    return !m_valid || m_stale || tooMuchLeftOver ||
           m_toApply.size() >= std::max<std::size_t>(1024, m_sessions.size() / 4);
}

void SessionTextCache::refresh(SQLiteDatabase& reader) {
    if (readsEverything())
        rebuild(reader);
    else if (!m_toApply.empty())
        applyChanges(reader);
}

void SessionTextCache::rebuild(SQLiteDatabase& reader) {
    m_valid = false;
    m_stale = false;
    m_toApply.clear();
    m_sessions.clear();
    m_folded.clear();
    m_textEnds.clear();
    m_rawTexts.clear();
    m_textsAddedSinceBuild = 0;
    Build build;
    // Every page is read once: kept in the page cache, they would only push out others.
    reader.withSmallPageCache([&] {
        // Room for every row at once: grown row by row, the list would be copied again and
        // again into fresh memory. Rows get rowids counting up from one, so the largest is at
        // least the number of rows; it is found at the end of the table, where counting the
        // rows would read every page of an index. A rowid set by hand may be anything: past
        // a bound the list grows as it goes.
        reader.forEachRow(QStringLiteral("SELECT max(rowid) FROM entries;"), {},
                          [&](const SQLiteDatabase::Row& row) {
                              const std::int64_t largest = row.integer(0);
                              if (largest > 0 && largest <= kMostReserved)
                                  m_sessions.reserve(static_cast<std::size_t>(largest));
                              return false;
                          });
        // A plain scan sorted here beats walking the start index and fetching every row.
        // Sessions are mostly stored in the order they started: newest rows first then need
        // no sorting.
        reader.forEachRow(kColumns + QStringLiteral(" ORDER BY rowid DESC;"), {},
                          [&](const SQLiteDatabase::Row& row) {
                              m_sessions.push_back(read(row, &build));
                              return true;
                          });
    });
    if (!std::is_sorted(m_sessions.begin(), m_sessions.end(), newerFirst))
        std::sort(m_sessions.begin(), m_sessions.end(), newerFirst);
    // Soft-deleted rows were counted too: only a large gap is worth a copy.
    if (m_sessions.capacity() - m_sessions.size() > m_sessions.size() / 8)
        m_sessions.shrink_to_fit();
    m_folded.shrink_to_fit();
    m_textEnds.shrink_to_fit();
    m_sessionCount = m_sessions.size();
    m_valid = true;
}

void SessionTextCache::applyChanges(SQLiteDatabase& reader) {
    std::vector<std::int64_t> changed;
    changed.swap(m_toApply);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Half-applied changes must not survive a failed read.
    m_valid = false;
    std::erase_if(m_sessions, [&](const Session& s) {
        return std::binary_search(changed.begin(), changed.end(), s.rowid);
    });
    std::vector<Session> live;
    const QString byRow = kColumns + QStringLiteral(" AND rowid = ?1;");
    for (const std::int64_t rowid : changed) {
        reader.forEachRow(byRow, {rowid}, [&](const SQLiteDatabase::Row& row) {
            live.push_back(read(row, nullptr));
            return false;
        });
    }
    std::sort(live.begin(), live.end(), newerFirst);
    const auto middle = static_cast<std::ptrdiff_t>(m_sessions.size());
    m_sessions.insert(m_sessions.end(), live.begin(), live.end());
    std::inplace_merge(m_sessions.begin(), m_sessions.begin() + middle, m_sessions.end(),
                       newerFirst);
    m_sessionCount = m_sessions.size();
    m_valid = true;
}

SessionTextCache::Session SessionTextCache::read(const SQLiteDatabase::Row& row, Build* build) {
    Session session;
    session.rowid = row.integer(0);
    session.startedAt = row.real(1);
    // The number shows only once the project has one (TimeEntry::matches).
    const bool internal = row.integer(2) != 0;
    // Tested on the bytes: an ASCII prefix reads the same in UTF-8 and UTF-16.
    std::string_view serial = row.utf8(3);
    static const QByteArray local = Project::localPrefix.toLatin1();
    const bool numbered = !internal && !serial.empty() &&
                          !serial.starts_with(std::string_view(local.data(), local.size()));
    if (!numbered)
        serial = {};
    const auto column = [&](std::size_t i) { return build ? &build->columns[i] : nullptr; };
    const auto addProject = [&](std::string_view client, std::string_view project) {
        return std::array<std::uint32_t, 3>{serial.empty() ? kNoText : addText(serial, column(0)),
                                            addText(client, column(1)),
                                            addText(project, column(2))};
    };
    const std::string_view client = row.utf8(4);
    const std::string_view project = row.utf8(5);
    std::array<std::uint32_t, 3> texts{};
    if (build && build->projects.isAsked()) {
        std::uint32_t hash = 0;
        const std::string_view key = build->projectKey(serial, client, project);
        const std::uint32_t known = build->projects.find(key, hash);
        if (known != TextIds::kNone) {
            texts = build->projectTexts[known];
        } else {
            texts = addProject(client, project);
            build->projects.add(key, hash, static_cast<std::uint32_t>(build->projectTexts.size()));
            build->projectTexts.push_back(texts);
        }
    } else {
        texts = addProject(client, project);
    }
    std::copy(texts.begin(), texts.end(), session.texts.begin());
    session.texts[3] = addText(row.utf8(6), column(3));
    session.texts[4] = addText(row.utf8(7), column(4));
    return session;
}

std::uint32_t SessionTextCache::addText(std::string_view utf8, TextIds* interner) {
    if (utf8.empty()) // an empty text holds no needle: TimeEntry::matches skips it
        return kNoText;
    // Outside a build, texts go in unshared and are counted as left over once replaced.
    if (!interner)
        ++m_textsAddedSinceBuild;
    const bool shared = interner && interner->isAsked();
    std::uint32_t hash = 0;
    if (shared) {
        if (const std::uint32_t known = interner->find(utf8, hash); known != TextIds::kNone)
            return known;
    }
    const auto id = static_cast<std::uint32_t>(m_textEnds.size());
    if (!appendAsciiFolded(m_folded, utf8)) {
        static const QLocale c = QLocale::c();
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        const QString folded = fold(text, FoldOptions{}, c);
        const QByteArray foldedUtf8 = folded.toUtf8();
        m_folded.append(foldedUtf8.constData(), static_cast<std::size_t>(foldedUtf8.size()));
        // The session's own test also looks for an ASCII needle in the text's leading ASCII
        // run as it stands; where the fold does not keep that run, test the text itself.
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead).unicode() < 0x80 && lead < folded.size() &&
               asciiLowerUnit(text.at(lead).unicode()) == folded.at(lead))
            ++lead;
        if (lead < text.size() && text.at(lead).unicode() < 0x80)
            m_rawTexts.insert(id, text);
    }
    m_textEnds.push_back(static_cast<std::uint32_t>(m_folded.size()));
    if (shared)
        interner->add(utf8, hash, id);
    return id;
}

bool SessionTextCache::textHolds(std::uint32_t text, const Needle& needle) const {
    const auto raw = m_rawTexts.constFind(text);
    if (raw != m_rawTexts.constEnd())
        return foldedContains(*raw, needle.folded);
    const std::uint32_t begin = text == 0 ? 0 : m_textEnds[text - 1];
    const std::string_view folded(m_folded.data() + begin, m_textEnds[text] - begin);
    // Folded texts are whole characters in UTF-8, where a text holds another exactly when
    // its bytes do; a needle with half a surrogate pair has no UTF-8 form and is looked for
    // in UTF-16.
    if (!needle.isWhole)
        return QString::fromUtf8(folded.data(), static_cast<qsizetype>(folded.size()))
            .contains(needle.folded);
    return folded.find(needle.utf8) != std::string_view::npos;
}

void SessionTextCache::forEachMatch(const Search::Needle& needle, std::optional<Instant> start,
                                    const std::function<bool(std::int64_t)>& visit) {
    catchUp();
    forEachMatch(m_writer, needle, start, visit);
}

void SessionTextCache::forEachMatch(SQLiteDatabase& reader, const Search::Needle& needle,
                                    std::optional<Instant> start,
                                    const std::function<bool(std::int64_t)>& visit) {
    refresh(reader);
    const QByteArray utf8 = needle.folded.toUtf8();
    const Needle prepared{needle.folded,
                          std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                          QStringView(needle.folded).isValidUtf16()};
    // Each distinct text is tested at most once per search: -1 not yet, else the answer.
    std::vector<std::int8_t> holds(m_textEnds.size(), -1);
    const auto matches = [&](const Session& session) {
        if (needle.isEmpty()) // a query that folds to nothing matches every session
            return true;
        for (const std::uint32_t text : session.texts) {
            if (text == kNoText)
                continue;
            std::int8_t& known = holds[text];
            if (known < 0)
                known = textHolds(text, prepared) ? 1 : 0;
            if (known)
                return true;
        }
        return false;
    };
    for (const Session& session : m_sessions) {
        if (start && !(session.startedAt >= *start))
            break; // all later sessions started earlier still
        if (matches(session) && !visit(session.rowid))
            return;
    }
}

} // namespace vok
