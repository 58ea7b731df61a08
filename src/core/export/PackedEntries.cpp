/*
 * Packs sessions into fixed-size rows and unpacks them again on demand. Appending a session writes
 * its times and flags into a row, its repeating texts into a shared table and its note into byte
 * chunks; the row keeps just the references. A list is a storage plus an optional pick of row
 * numbers, and reads go through row() to turn a list position into a storage row. Copies and picks
 * share the storage, so append first calls detach, which gives the list a storage of its own
 * unless it already has one.
 */
#include "export/PackedEntries.h"

#include "store/TextInterner.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vok {

namespace {

// These eight values fill the eight bits of Row::flags; one more would need a wider field there
// and in the helpers that take a flag as std::uint8_t.
enum Flag : std::uint8_t {
    kEnded = 1,
    kPaused = 2,
    kUploaded = 4,
    kDeleted = 8,
    kInternal = 16,
    kIdIsText = 32, // the id is not in canonical form: held as text
    kNullNote = 64,
    kNullId = 128,
};

// Where a text lies among the byte chunks.
struct BytesRef {
    // Meaningful together with the Storage that issued it. A size of 0 stands for empty text,
    // whose chunk need not exist.
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One session in 120 bytes.
struct Row {
    Instant startedAt = 0;
    Instant endedAt = 0;
    Instant pausedAt = 0;
    double pausedSeconds = 0;
    Instant uploadedAt = 0;
    Instant createdAt = 0;
    Instant updatedAt = 0;
    Instant deletedAt = 0;
    std::uint32_t machine = 0, serial = 0, projectName = 0, client = 0, task = 0;
    BytesRef note;
    // The UUID's bytes; with kIdIsText, the BytesRef of its text.
    std::array<std::uint8_t, 16> id{};
    // The fields before this one take 112 bytes and this makes 113, which 8-byte alignment rounds
    // up to 120. Seven more single-byte fields would fit before a row grows.
    std::uint8_t flags = 0;
};

constexpr qsizetype kUuidLength = 36;

bool isHyphenAt(qsizetype i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    // Lower-case digits are refused on purpose: canonicalText writes capitals, so such an id would
    // come back changed. It is held as text instead.
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The bytes of an id in canonical form (upper-case hexadecimal, hyphens in their places),
// which alone turn back into the same text.
std::optional<std::array<std::uint8_t, 16>> canonicalBytes(const QString& id) {
    if (id.size() != kUuidLength)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        const char16_t c = id.at(i).unicode();
        if (isHyphenAt(i)) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        const int value = hexValue(c);
        if (value < 0)
            return std::nullopt;
        // The first digit of a pair goes to the high half, the second is added to the low half.
        // For "A3", 10 << 4 gives 0xA0, then 3 makes it 0xA3.
        bytes[nibble / 2] |= std::uint8_t(nibble % 2 ? value : value << 4);
        ++nibble;
    }
    return bytes;
}

// Inverse of canonicalBytes: both walk the same 36 places and skip the same four hyphens, so a
// change to the layout must be made in both.
QString canonicalText(const std::array<std::uint8_t, 16>& bytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString text(kUuidLength, Qt::Uninitialized);
    QChar* out = text.data();
    std::size_t nibble = 0;
    for (qsizetype i = 0; i < kUuidLength; ++i) {
        if (isHyphenAt(i)) {
            out[i] = u'-';
            continue;
        }
        const std::uint8_t byte = bytes[nibble / 2];
        out[i] = kDigits[nibble % 2 ? byte & 0xF : byte >> 4];
        ++nibble;
    }
    return text;
}

} // namespace

// Rows are added at the end and not altered afterwards, which lets several lists refer to them by
// number. The table and chunks may grow during an append, so a storage being appended to must
// belong to one list.
struct PackedEntries::Storage {
    static constexpr std::size_t kRowsPerChunk = 4096;
    static constexpr qsizetype kBytesPerChunk = 1 << 20;
    // Past this many texts, a column whose texts rarely repeat stops being looked up.
    static constexpr std::size_t kTrialTexts = 4096;

    // Rows and bytes in chunks that never move: the storage grows without copying itself.
    std::vector<std::unique_ptr<Row[]>> rows;
    std::uint32_t rowCount = 0;
    std::vector<QByteArray> bytes; // UTF-8 of notes and of ids not in canonical form
    // The texts that repeat from session to session: 0 is the null text, 1 the empty one.
    std::vector<QString> texts{QString(), QString::fromUtf8("", 0)};
    QHash<QString, std::uint32_t> textIndex;
    // Lookups and hits are counted over all five text fields together, leaving out null and empty
    // texts.
    std::size_t asked = 0;
    std::size_t found = 0;

    // Row 5000 is rows[1][904], since 5000 = 4096 + 904.
    Row& at(std::uint32_t r) { return rows[r / kRowsPerChunk][r % kRowsPerChunk]; }
    const Row& at(std::uint32_t r) const { return rows[r / kRowsPerChunk][r % kRowsPerChunk]; }

    // The same text can end up under several indexes once indexing has paused, so different
    // indexes don't prove different texts.
    std::uint32_t text(const QString& value) {
        if (value.isNull())
            return 0;
        if (value.isEmpty())
            return 1;
        ++asked;
        if (const auto known = textIndex.constFind(value); known != textIndex.cend()) {
            ++found;
            return *known;
        }
        const auto index = std::uint32_t(texts.size());
        texts.push_back(value);
        // Beyond the trial a new text is indexed only while at least a quarter of the lookups hit:
        // after 10,000 lookups that takes 2,500 hits. Otherwise it is stored without an index
        // entry, which spares the hash from growing with texts that hardly return.
        if (texts.size() < kTrialTexts || 4 * found >= asked)
            textIndex.insert(value, index);
        return index;
    }

    BytesRef keep(const QString& value) {
        if (value.isEmpty())
            return {};
        const QByteArray utf8 = value.toUtf8();
        const auto size = utf8.size();
        // A text is not split over chunks: when the rest of the last one is too small, a new one
        // is opened. A text above 1 MiB gets a chunk reserved to its own size.
        if (bytes.empty() || bytes.back().capacity() - bytes.back().size() < size) {
            bytes.emplace_back();
            bytes.back().reserve(std::max(size, kBytesPerChunk));
        }
        QByteArray& chunk = bytes.back();
        // The offset must be read before the append. With 100 bytes in the chunk, a 5-byte note
        // gets offset 100 and the next text 105.
        const BytesRef ref{std::uint32_t(bytes.size() - 1), std::uint32_t(chunk.size()),
                           std::uint32_t(size)};
        chunk.append(utf8);
        return ref;
    }

    QString kept(const BytesRef& ref) const {
        // Returns an empty but not null string, and leaves the chunks alone because there may be
        // none. Null notes and ids are told apart by their flags.
        if (ref.size == 0)
            return QString::fromUtf8("", 0);
        const char* data = bytes[ref.chunk].constData() + ref.offset;
        return decodedUtf8(std::string_view(data, ref.size));
    }

    void append(const TimeEntry& e) {
        // Row numbers are 32 bits wide; one more row here would wrap the count to 0 and overwrite
        // the first session.
        if (rowCount == std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("too many sessions");
        if (rowCount % kRowsPerChunk == 0)
            rows.push_back(std::make_unique<Row[]>(kRowsPerChunk));
        Row& r = at(rowCount);
        r = Row{};
        r.startedAt = e.startedAt;
        r.pausedSeconds = e.pausedSeconds;
        r.createdAt = e.createdAt;
        r.updatedAt = e.updatedAt;
        // The flag, not the value, records whether a time is present, so a time of 0 stays
        // distinct from a missing one.
        const auto optional = [&r](const std::optional<Instant>& value, Instant& field,
                                   std::uint8_t flag) {
            if (value) {
                field = *value;
                r.flags |= flag;
            }
        };
        optional(e.endedAt, r.endedAt, kEnded);
        optional(e.pausedAt, r.pausedAt, kPaused);
        optional(e.uploadedAt, r.uploadedAt, kUploaded);
        optional(e.deletedAt, r.deletedAt, kDeleted);
        if (e.isInternal)
            r.flags |= kInternal;
        r.machine = text(e.machineName);
        r.serial = text(e.projectSerial);
        r.projectName = text(e.projectName);
        r.client = text(e.clientName);
        r.task = text(e.task);
        if (e.note.isNull())
            r.flags |= kNullNote;
        else
            r.note = keep(e.note);
        if (const auto canonical = canonicalBytes(e.id)) {
            r.id = *canonical;
        } else if (e.id.isNull()) {
            r.flags |= kNullId;
        } else {
            // The reference takes 12 of the 16 id bytes. It is copied with memcpy here and in
            // id(), as the byte array has no alignment fit for a BytesRef.
            const BytesRef ref = keep(e.id);
            static_assert(sizeof(ref) <= sizeof(r.id));
            std::memcpy(r.id.data(), &ref, sizeof(ref));
            r.flags |= kIdIsText;
        }
        // Counted last, so a row whose filling throws is not part of the storage and its place is
        // used again.
        ++rowCount;
    }

    QString id(const Row& r) const {
        if (r.flags & kNullId)
            return QString();
        if (!(r.flags & kIdIsText))
            return canonicalText(r.id);
        BytesRef ref;
        std::memcpy(&ref, r.id.data(), sizeof(ref));
        return kept(ref);
    }

    // Undoes append field by field; a field added to TimeEntry must be handled in both or it is
    // lost. The repeating texts come out as QStrings sharing the table's characters, while the
    // note and id are built anew.
    TimeEntry entry(const Row& r) const {
        const auto optional = [&r](Instant value, std::uint8_t flag) {
            return r.flags & flag ? std::optional<Instant>(value) : std::nullopt;
        };
        return TimeEntry{.id = id(r),
                         .machineName = texts[r.machine],
                         .startedAt = r.startedAt,
                         .endedAt = optional(r.endedAt, kEnded),
                         .pausedAt = optional(r.pausedAt, kPaused),
                         .pausedSeconds = r.pausedSeconds,
                         .projectSerial = texts[r.serial],
                         .projectName = texts[r.projectName],
                         .isInternal = (r.flags & kInternal) != 0,
                         .clientName = texts[r.client],
                         .note = r.flags & kNullNote ? QString() : kept(r.note),
                         .task = texts[r.task],
                         .uploadedAt = optional(r.uploadedAt, kUploaded),
                         .createdAt = r.createdAt,
                         .updatedAt = r.updatedAt,
                         .deletedAt = optional(r.deletedAt, kDeleted)};
    }
};

PackedEntries::PackedEntries() = default;
PackedEntries::~PackedEntries() = default;
// Shares the storage and copies just the picks. The first append to either list then separates
// them.
PackedEntries::PackedEntries(const PackedEntries&) = default;
PackedEntries::PackedEntries(PackedEntries&&) noexcept = default;
PackedEntries& PackedEntries::operator=(const PackedEntries&) = default;
PackedEntries& PackedEntries::operator=(PackedEntries&&) noexcept = default;

PackedEntries::PackedEntries(const QList<TimeEntry>& entries) {
    for (const TimeEntry& entry : entries)
        append(entry);
}

PackedEntries::PackedEntries(std::initializer_list<TimeEntry> entries) {
    for (const TimeEntry& entry : entries)
        append(entry);
}

const TimeEntry PackedEntries::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < m_count);
    return m_storage->entry(m_storage->at(row(i)));
}

void PackedEntries::detach() {
    // A pick, a shared storage or one with further rows can't be appended to: the new row must get
    // number m_count and be seen by no other list.
    const bool own = m_storage && m_storage.use_count() == 1 && m_picked.empty() &&
                     m_storage->rowCount == std::uint32_t(m_count);
    if (own)
        return;
    // The sessions are read through the old storage and picks, so these are replaced only after
    // the last one is copied. If copying throws, the list is unchanged.
    auto storage = std::make_shared<Storage>();
    for (qsizetype i = 0; i < m_count; ++i)
        storage->append(at(i));
    m_storage = std::move(storage);
    m_picked.clear();
}

void PackedEntries::append(const TimeEntry& entry) {
    detach();
    m_storage->append(entry);
    ++m_count;
}

void PackedEntries::clear() {
    m_storage.reset();
    m_picked.clear();
    m_count = 0;
}

// Positions are translated to storage rows at once, so a pick of a pick needs no chain. From a
// list picking rows 5, 9 and 12, positions 2 and 0 give rows 12 and 5.
PackedEntries PackedEntries::picked(const std::vector<std::uint32_t>& positions) const {
    PackedEntries some;
    some.m_storage = m_storage;
    some.m_picked.reserve(positions.size());
    for (const std::uint32_t position : positions) {
        Q_ASSERT(qsizetype(position) < m_count);
        some.m_picked.push_back(row(position));
    }
    some.m_picked.shrink_to_fit();
    some.m_count = qsizetype(positions.size());
    // An empty pick lets go of the storage, so it doesn't keep the sessions in memory.
    if (some.m_count == 0)
        some.m_storage.reset();
    return some;
}

QString PackedEntries::id(qsizetype i) const {
    return m_storage->id(m_storage->at(row(i)));
}

Instant PackedEntries::startedAt(qsizetype i) const {
    return m_storage->at(row(i)).startedAt;
}

std::optional<Instant> PackedEntries::endedAt(qsizetype i) const {
    const Row& r = m_storage->at(row(i));
    return r.flags & kEnded ? std::optional<Instant>(r.endedAt) : std::nullopt;
}

bool PackedEntries::sameId(qsizetype i, qsizetype j) const {
    const Row& a = m_storage->at(row(i));
    const Row& b = m_storage->at(row(j));
    if (!((a.flags | b.flags) & (kIdIsText | kNullId)))
        return a.id == b.id;
    // With a text id the row's bytes are a place in the chunks, and equal ids may lie in different
    // places, so the texts are compared. A null and an empty id count as the same here.
    return id(i) == id(j);
}

bool PackedEntries::idLess(qsizetype i, qsizetype j) const {
    const Row& a = m_storage->at(row(i));
    const Row& b = m_storage->at(row(j));
    // Upper-case hexadecimal sorts as its bytes do.
    if (!((a.flags | b.flags) & (kIdIsText | kNullId)))
        return a.id < b.id;
    return id(i) < id(j);
}

double PackedEntries::seconds(Instant now) const {
    double total = 0;
    for (qsizetype i = 0; i < m_count; ++i) {
        const Row& r = m_storage->at(row(i));
        // Only the times are filled, which avoids decoding a note and id per session. Should
        // duration() come to use another field, it must be copied here too.
        TimeEntry span;
        span.startedAt = r.startedAt;
        span.endedAt = r.flags & kEnded ? std::optional<Instant>(r.endedAt) : std::nullopt;
        span.pausedAt = r.flags & kPaused ? std::optional<Instant>(r.pausedAt) : std::nullopt;
        span.pausedSeconds = r.pausedSeconds;
        total += span.duration(now);
    }
    return total;
}

QList<TimeEntry> PackedEntries::toList() const {
    QList<TimeEntry> list;
    list.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        list.append(at(i));
    return list;
}

bool PackedEntries::operator==(const PackedEntries& other) const {
    if (m_count != other.m_count)
        return false;
    // Lists sharing both storage and picks are equal without unpacking anything. Other pairs are
    // compared by value, because equal sessions may have different text indexes and byte
    // positions.
    if (m_storage == other.m_storage && m_picked == other.m_picked)
        return true;
    for (qsizetype i = 0; i < m_count; ++i)
        if (!(at(i) == other.at(i)))
            return false;
    return true;
}

bool operator==(const PackedEntries& packed, const QList<TimeEntry>& list) {
    if (packed.size() != list.size())
        return false;
    for (qsizetype i = 0; i < packed.size(); ++i)
        if (!(packed.at(i) == list[i]))
            return false;
    return true;
}

} // namespace vok
