#include "store/SearchIndex.h"

#include "store/SQLiteDatabase.h"
#include "support/TextFolding.h"

#include <sqlite3.h>
#include <unicode/uchar.h>

#include <QByteArray>
#include <QChar>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace vok {
namespace {

// Changes whenever what goes into the index changes; the Unicode versions cover the fold.
constexpr int kLayout = 1;
const QString kMetaKey = QStringLiteral("search_index");

QString foldVersion() {
    UVersionInfo icu{};
    u_getUnicodeVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(icu, icuText);
    return QStringLiteral("%1 unicode %2 qt %3")
        .arg(kLayout)
        .arg(QLatin1String(icuText))
        .arg(int(QChar::currentUnicodeVersion()));
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends one searched text as a search finds it: folded without a locale. A search also
// looks for an ASCII needle in the text's leading ASCII run as it stands (in lower case);
// where the fold does not keep that run, the run follows on a line of its own.
void appendFolded(std::string& to, std::string_view utf8) {
    if (utf8.empty())
        return;
    if (!to.empty())
        to.push_back('\n');
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::transform(utf8.begin(), utf8.end(), std::back_inserter(to), asciiLower);
        return;
    }
    static const QLocale c = QLocale::c();
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QString folded = fold(text, FoldOptions{}, c);
    to.append(folded.toUtf8().toStdString());
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).unicode() < 0x80) {
        const char lower = asciiLower(static_cast<char>(text.at(lead).unicode()));
        if (lead >= folded.size() || folded.at(lead).unicode() != char16_t(lower))
            break;
        ++lead;
    }
    if (lead < text.size() && text.at(lead).unicode() < 0x80) {
        qsizetype end = lead;
        while (end < text.size() && text.at(end).unicode() < 0x80)
            ++end;
        to.push_back('\n');
        for (qsizetype i = 0; i < end; ++i)
            to.push_back(asciiLower(static_cast<char>(text.at(i).unicode())));
    }
}

std::string_view argumentText(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!bytes)
        return {};
    return {bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// vok_search_text(number, client, project, note, computer)
void searchText(sqlite3_context* context, int count, sqlite3_value** values) {
    try {
        std::string text;
        for (int i = 0; i < count; ++i)
            appendFolded(text, argumentText(values[i]));
        sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

// vok_search_key(started_at, rowid)
void searchKey(sqlite3_context* context, int, sqlite3_value** values) {
    sqlite3_result_int64(
        context, SearchIndex::key(sqlite3_value_double(values[0]), sqlite3_value_int64(values[1])));
}

// The fields the triggers and the build index, and which rows.
const QString kIndexed =
    QStringLiteral("vok_search_key(%1.started_at, %1.rowid), vok_search_text(%1.project_serial, "
                   "%1.client_name, %1.project_name, %1.note, %1.machine_name)");
const QString kWhenIndexed = QStringLiteral("%1.deleted_at IS NULL AND %1.rowid BETWEEN 0 AND ") +
                             QString::number(SearchIndex::kRowidBound - 1);

QString insertOf(const QString& row) {
    return QStringLiteral("INSERT INTO entry_search (rowid, text) SELECT ") + kIndexed.arg(row) +
           QStringLiteral(" WHERE ") + kWhenIndexed.arg(row) + QStringLiteral(";\n");
}

QString removalOf(const QString& row) {
    return QStringLiteral(
               "INSERT INTO entry_search (entry_search, rowid, text) SELECT 'delete', ") +
           kIndexed.arg(row) + QStringLiteral(" WHERE ") + kWhenIndexed.arg(row) +
           QStringLiteral(";\n");
}

} // namespace

void SearchIndex::addFunctions(sqlite3* handle) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(handle, "vok_search_text", 5, flags, nullptr, &searchText, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(handle, "vok_search_key", 2, flags, nullptr, &searchKey, nullptr,
                               nullptr, nullptr);
}

std::int64_t SearchIndex::key(Instant startedAt, std::int64_t rowid) {
    // Seconds from 1834 to 2106: other starts share the first or last second, and are still
    // found, in order, as their rows are read.
    constexpr double kOffset = double(std::int64_t(1) << 32);
    const double second = std::clamp(std::floor(startedAt) + kOffset, 0.0, 2 * kOffset - 1);
    return (static_cast<std::int64_t>(second) << kRowidBits) | (rowid & (kRowidBound - 1));
}

bool SearchIndex::isCurrent(SQLiteDatabase& db) {
    bool current = false;
    db.forEachRow(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"), {kMetaKey},
                  [&](const SQLiteDatabase::Row& row) {
                      current = row.text(0) == foldVersion();
                      return false;
                  });
    return current;
}

void SearchIndex::drop(SQLiteDatabase& db) {
    db.execute(QStringLiteral("DROP TRIGGER IF EXISTS entries_search_insert;\n"
                              "DROP TRIGGER IF EXISTS entries_search_update;\n"
                              "DROP TRIGGER IF EXISTS entries_search_delete;\n"
                              "DROP TABLE IF EXISTS entry_search;"));
    db.run(QStringLiteral("DELETE FROM meta WHERE key = ?1;"), {kMetaKey});
}

void SearchIndex::build(SQLiteDatabase& db) {
    drop(db);
    // Contentless, without positions or text lengths: the texts are in the sessions, and each
    // session named is tested against the whole needle anyway. A save then writes only the
    // index's own pages.
    db.execute(QStringLiteral("CREATE VIRTUAL TABLE entry_search USING fts5(text, tokenize = "
                              "'trigram case_sensitive 1', detail = none, content = '', "
                              "columnsize = 0);"));
    // Filled in larger runs held in memory, then merged into one run that a search walks at
    // once.
    db.execute(QStringLiteral("INSERT INTO entry_search (entry_search, rank) VALUES "
                              "('hashsize', 33554432);"));
    db.execute(QStringLiteral("INSERT INTO entry_search (rowid, text) SELECT ") +
               kIndexed.arg(QStringLiteral("entries")) + QStringLiteral(" FROM entries WHERE ") +
               kWhenIndexed.arg(QStringLiteral("entries")) + QStringLiteral(";"));
    db.execute(QStringLiteral("INSERT INTO entry_search (entry_search) VALUES ('optimize');"));
    // A save writes every column: only a change to what is indexed touches the index, so a
    // pause or a stop costs it nothing.
    const QString changed = QStringLiteral(
        "old.started_at IS NOT new.started_at OR old.project_serial IS NOT new.project_serial "
        "OR old.client_name IS NOT new.client_name OR old.project_name IS NOT new.project_name "
        "OR old.note IS NOT new.note OR old.machine_name IS NOT new.machine_name OR "
        "(old.deleted_at IS NULL) != (new.deleted_at IS NULL)");
    db.execute(QStringLiteral("CREATE TRIGGER entries_search_insert AFTER INSERT ON entries "
                              "WHEN new.deleted_at IS NULL BEGIN\n") +
               insertOf(QStringLiteral("new")) +
               QStringLiteral("END;\n"
                              "CREATE TRIGGER entries_search_update AFTER UPDATE ON entries "
                              "WHEN ") +
               changed + QStringLiteral(" BEGIN\n") + removalOf(QStringLiteral("old")) +
               insertOf(QStringLiteral("new")) +
               QStringLiteral("END;\n"
                              "CREATE TRIGGER entries_search_delete AFTER DELETE ON entries "
                              "WHEN old.deleted_at IS NULL BEGIN\n") +
               removalOf(QStringLiteral("old")) + QStringLiteral("END;"));
    db.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO "
                          "UPDATE SET value = excluded.value;"),
           {kMetaKey, foldVersion()});
}

std::optional<QString> SearchIndex::query(const QString& foldedNeedle) {
    if (!QStringView(foldedNeedle).isValidUtf16())
        return std::nullopt;
    const QList<uint> scalars = foldedNeedle.toUcs4();
    if (scalars.size() < 3 || scalars.contains(0u))
        return std::nullopt;
    // Trigrams that together cover the needle: fewer lists to walk than every trigram, for
    // a few more sessions read and turned down.
    QStringList trigrams;
    const auto take = [&](qsizetype at) {
        QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalars[at]), 3);
        trigram.replace(u'"', QStringLiteral("\"\""));
        trigram = u'"' + trigram + u'"';
        if (!trigrams.contains(trigram))
            trigrams.append(trigram);
    };
    for (qsizetype at = 0; at + 3 <= scalars.size(); at += 3)
        take(at);
    if (scalars.size() % 3 != 0)
        take(scalars.size() - 3);
    return trigrams.join(QStringLiteral(" AND "));
}

} // namespace vok
