#include "report/HTMLReport.h"

#include "report/HTMLReportPage.h"
#include "support/DateText.h"
#include "support/NumberText.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1StringView>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace vok {

namespace {

constexpr std::array<const char*, 12> kMonthAbbreviations{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdayAbbreviations{"Mon", "Tue", "Wed", "Thu",
                                                           "Fri", "Sat", "Sun"};

// Both escapes copy runs of plain characters whole: the rows of a year run to millions of
// characters.
// The code point at `i` (a whole surrogate pair, whose second half `i` then steps over), or
// U+FFFD for half a pair alone, as writing the text in UTF-8 would have made of it.
char32_t codePointAt(QStringView text, qsizetype& i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[++i].unicode());
    return QChar::isSurrogate(c) ? char32_t(0xFFFD) : char32_t(c);
}

void appendEscaped(QString& out, QStringView text) {
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t* entity = nullptr;
        if (c >= 0x80) {
            // The page is plain ASCII throughout: the browser then decodes and reads it as
            // one-byte text, a good part faster than once a single wider character shows up.
            out += text.sliced(plain, i - plain);
            const char32_t point = codePointAt(text, i);
            out += u"&#" + QString::number(quint32(point)) + u';';
            plain = i + 1;
            continue;
        }
        switch (c) {
        case u'&':
            entity = u"&amp;";
            break;
        case u'<':
            entity = u"&lt;";
            break;
        case u'>':
            entity = u"&gt;";
            break;
        case u'"':
            entity = u"&quot;";
            break;
        case u'\'':
            entity = u"&#39;";
            break;
        default:
            continue;
        }
        out += text.sliced(plain, i - plain);
        out += QStringView(entity);
        plain = i + 1;
    }
    out += text.sliced(plain);
}

void appendQuoted(QString& out, QStringView text) {
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += u'"';
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\' && c != u'&' && c != u'<' && c != u'>')
            continue;
        out += text.sliced(plain, i - plain);
        plain = i + 1;
        switch (c) {
        case u'\t':
            out += u"\\t";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'&':
            out += u"\\u0026";
            break;
        case u'<':
            out += u"\\u003C";
            break;
        case u'>':
            out += u"\\u003E";
            break;
        default: {
            // Outside ASCII too, for the same reason as markup (appendEscaped); a pair stays a
            // pair, and half a pair alone reads as U+FFFD, as UTF-8 would have made it.
            const bool alone =
                QChar::isSurrogate(c) &&
                (QChar::isHighSurrogate(c) ? !(i + 1 < text.size() && text[i + 1].isLowSurrogate())
                                           : !(i > 0 && text[i - 1].isHighSurrogate()));
            const char16_t unit = alone ? char16_t(0xFFFD) : c;
            out += u"\\u";
            for (const int shift : {12, 8, 4, 0})
                out += QChar(hex[(unit >> shift) & 0xF]);
        }
        }
    }
    out += text.sliced(plain);
    out += u'"';
}

// "yyyy-MM-dd" of a local date, independent of any locale.
QString dayKey(const QDate& date) {
    return zeroPadded(date.year(), 4) + u'-' + zeroPadded(date.month(), 2) + u'-' +
           zeroPadded(date.day(), 2);
}

// Appends a JSON array of integers.
void appendNumbers(QString& out, const std::vector<qint64>& numbers) {
    out += u'[';
    char digits[24];
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out += u',';
        const auto written = std::to_chars(digits, digits + sizeof digits, numbers[i]);
        out += QLatin1StringView(digits, written.ptr);
    }
    out += u']';
}

// A project as a row shows it: client ("Internal" for internal time), name and number.
struct ProjectCells {
    qint64 client, name, number;
    bool internal;
    bool operator==(const ProjectCells&) const = default;
};

size_t qHash(const ProjectCells& project, size_t seed = 0) {
    return qHashMulti(seed, project.client, project.name, project.number, project.internal);
}

// The distinct texts of one kind, numbered from 0 in order of first use.
struct TextCodes {
    QHash<QString, qint64> codes;
    QStringList texts;

    qint64 code(const QString& text) {
        auto found = codes.find(text);
        if (found == codes.end()) {
            found = codes.insert(text, texts.size());
            texts << text;
        }
        return *found;
    }
};

// Appends one column as little-endian numbers of type T, padded to a multiple of 8 bytes so
// that the page can view every column where it lies.
template <typename T>
void appendColumnAs(QByteArray& out, const std::vector<qint64>& values) {
    const qsizetype at = out.size();
    out.resize(at + qsizetype(values.size() * sizeof(T)));
    auto* bytes = reinterpret_cast<uchar*>(out.data()) + at;
    for (const qint64 value : values) {
        if constexpr (std::is_floating_point_v<T>)
            qToLittleEndian(std::bit_cast<quint64>(double(value)), bytes);
        else
            qToLittleEndian(T(value), bytes);
        bytes += sizeof(T);
    }
    out.resize((out.size() + 7) / 8 * 8, '\0');
}

// Appends a column in the narrowest type that holds all its numbers and returns that type's
// name for the page.
const char* appendColumn(QByteArray& out, const std::vector<qint64>& values) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const qint64 low = lowest == values.end() ? 0 : *lowest;
    const qint64 high = highest == values.end() ? 0 : *highest;
    const auto fits = [&](auto type) {
        using T = decltype(type);
        return low >= std::numeric_limits<T>::min() && high <= std::numeric_limits<T>::max();
    };
    const auto as = [&](auto type, const char* name) {
        appendColumnAs<decltype(type)>(out, values);
        return name;
    };
    if (fits(quint8()))
        return as(quint8(), "u8");
    if (fits(quint16()))
        return as(quint16(), "u16");
    if (fits(qint16()))
        return as(qint16(), "i16");
    if (fits(quint32()))
        return as(quint32(), "u32");
    if (fits(qint32()))
        return as(qint32(), "i32");
    return as(double(), "f64");
}

// The rows as numbers rather than a year of repeated objects, which the browser would spend
// most of its loading time reading: every distinct text once in "strings"; each distinct
// project once in "projects" (client, name and number as text numbers, 1 for internal time);
// and each day once in "days". The rows are six columns of "length" numbers: day, person,
// project, whole seconds, task and note, packed as "columns" names their types, compressed
// with zlib and written in base 64 into the element that follows. The page's size is most of
// its loading time, and the browser unpacks all of that natively.
void appendRows(QString& out, const std::vector<const StudioHours::Record*>& rows,
                const Calendar& calendar) {
    TextCodes people, tasks, notes, projectTexts;
    QHash<ProjectCells, qint64> projectIndex;
    std::vector<qint64> projects;
    QHash<QString, qint64> dayIndex;
    QStringList days;
    qint64 dayOfRow = -1;
    // day, person, project, seconds, task, note
    std::array<std::vector<qint64>, 6> columns;
    for (auto& column : columns)
        column.reserve(rows.size());
    const QString internal = QStringLiteral("Internal");
    // Most rows of a period share a few days: format each day once.
    QHash<Instant, QString> dayKeys;
    std::optional<Instant> lastDay;
    for (const StudioHours::Record* row : rows) {
        if (!lastDay || *lastDay != row->day) {
            auto key = dayKeys.find(row->day);
            if (key == dayKeys.end())
                key = dayKeys.insert(row->day, dayKey(calendar.date(row->day)));
            auto index = dayIndex.find(*key);
            if (index == dayIndex.end()) {
                index = dayIndex.insert(*key, days.size());
                days << *key;
            }
            dayOfRow = *index;
            lastDay = row->day;
        }
        const ProjectCells cellsOfProject{
            projectTexts.code(row->isInternal ? internal : row->clientName),
            projectTexts.code(row->projectName), projectTexts.code(row->projectNumber),
            row->isInternal};
        auto project = projectIndex.find(cellsOfProject);
        if (project == projectIndex.end()) {
            project = projectIndex.insert(cellsOfProject, qint64(projects.size() / 4));
            projects.insert(projects.end(),
                            {cellsOfProject.client, cellsOfProject.name, cellsOfProject.number,
                             cellsOfProject.internal ? 1 : 0});
        }
        columns[0].push_back(dayOfRow);
        columns[1].push_back(people.code(row->person));
        columns[2].push_back(*project);
        // Only a damaged timesheet gives seconds without a whole number: count them as none.
        columns[3].push_back(roundedToInt64(row->seconds).value_or(0));
        columns[4].push_back(tasks.code(row->task));
        columns[5].push_back(notes.code(row->note));
    }
    // Every distinct text once: the people's first, then the tasks', the notes' and the
    // projects'. Each column then holds small numbers close together, which pack smaller.
    TextCodes strings;
    const auto numbersOf = [&](const TextCodes& kind) {
        std::vector<qint64> numbers;
        numbers.reserve(size_t(kind.texts.size()));
        for (const QString& text : kind.texts)
            numbers.push_back(strings.code(text));
        return numbers;
    };
    const auto renumber = [](std::vector<qint64>& column, const std::vector<qint64>& numbers) {
        for (qint64& number : column)
            number = numbers[size_t(number)];
    };
    renumber(columns[1], numbersOf(people));
    renumber(columns[4], numbersOf(tasks));
    renumber(columns[5], numbersOf(notes));
    const std::vector<qint64> projectTextNumbers = numbersOf(projectTexts);
    for (size_t j = 0; j < projects.size(); j += 4)
        for (size_t cell = j; cell < j + 3; ++cell)
            projects[cell] = projectTextNumbers[size_t(projects[cell])];
    QByteArray packed;
    QStringList types;
    for (const auto& column : columns)
        types << QLatin1StringView(appendColumn(packed, column));
    // zlib's own format, without the length Qt puts before it; no rows give no text at all.
    const QByteArray code = qCompress(packed).sliced(4).toBase64();

    out += u"{\"strings\":[";
    for (qsizetype i = 0; i < strings.texts.size(); ++i) {
        if (i > 0)
            out += u',';
        appendQuoted(out, strings.texts[i]);
    }
    out += u"],\n\"projects\":";
    appendNumbers(out, projects);
    out += u",\n\"days\":[";
    for (qsizetype i = 0; i < days.size(); ++i) {
        if (i > 0)
            out += u',';
        out += u'"' + days[i] + u'"';
    }
    out += u"],\n\"length\":" + QString::number(rows.size());
    out += u",\n\"columns\":[\"" + types.join(u"\",\"") + u"\"]}";
    // Apart from the JSON, which would only copy it.
    out += u"</script>\n<script id=\"packed-rows\" type=\"text/plain\">";
    out += QLatin1StringView(code);
}

void appendBuckets(QString& out, const QList<StudioHours::Bucket>& buckets, bool byMonth,
                   const Calendar& calendar) {
    out += u'[';
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        if (i > 0)
            out += u',';
        const QDate date = calendar.date(buckets[i].day);
        QString key, label, second;
        if (byMonth) {
            key = zeroPadded(date.year(), 4) + u'-' + zeroPadded(date.month(), 2);
            label = QLatin1StringView(kMonthAbbreviations[size_t(date.month() - 1)]);
            second = zeroPadded(date.year(), 4);
        } else {
            key = dayKey(date);
            label = QString::number(date.day());
            second = QLatin1StringView(kWeekdayAbbreviations[size_t(date.dayOfWeek() - 1)]);
        }
        out += u"{k:\"" + key + u"\",l:\"" + label + u"\",s:\"" + second + u"\"}";
    }
    out += u']';
}

} // namespace

QString HTMLReport::escape(QStringView text) {
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

QString HTMLReport::quote(QStringView text) {
    QString out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

QString HTMLReport::fileName(const TimesheetPeriod& period, const Calendar& calendar) {
    return QStringLiteral("vok-") + period.id(calendar) + QStringLiteral("-studio.html");
}

QString HTMLReport::make(const StudioHours::Snapshot& snapshot, const TimesheetPeriod& period,
                         const QString& studioName, const QString& query,
                         const std::optional<QString>& csvFileName) {
    return make(snapshot, period, studioName, query, csvFileName, TimesheetPeriod::calendar(),
                QLocale());
}

QString HTMLReport::make(const StudioHours::Snapshot& snapshot, const TimesheetPeriod& period,
                         const QString& studioName, const QString& query,
                         const std::optional<QString>& csvFileName, const Calendar& calendar,
                         const QLocale& locale) {
    const QList<StudioHours::Record> records = snapshot.recordsIn(period, query, calendar);
    const std::vector<const StudioHours::Record*> rows = StudioHours::inDayOrder(records);
    // A search of blanks still hides the list: only a truly empty search shows it.
    const QStringList nobody =
        query.isEmpty() ? snapshot.peopleWithNothing(period, calendar) : QStringList();
    const bool byMonth = period.kind == TimesheetPeriod::Kind::year;
    const QString title = period.title(locale, calendar);

    QString out;
    // The packed rows, and room for the texts of a small period.
    out.reserve(qsizetype(64'000 + 8 * rows.size()));

    out += u"<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendEscaped(out, studioName);
    out += u": ";
    appendEscaped(out, title);
    out += u"</title>\n<style>\n";
    out += QLatin1StringView(reportpage::style);
    out += u"</style>\n";
    // The rows come before anything shown: the browser would otherwise lay out the page's top
    // while it reads them, and again once they are shown.
    out += u"<script id=\"rows\" type=\"application/json\">";
    appendRows(out, rows, calendar);
    out += u"</script>\n</head>\n<body>\n<main>\n<header>\n  <p class=\"eyebrow\">";
    appendEscaped(out, studioName);
    out += u"</p>\n  <h1>";
    appendEscaped(out, title);
    out += u"</h1>\n  <p class=\"lede\" id=\"lede\"></p>\n</header>\n";

    out += u"<section class=\"controls\">\n"
           u"  <input id=\"q\" type=\"search\" autocomplete=\"off\" "
           u"placeholder=\"Search person, client, project, number, task or note\">\n"
           u"  <div class=\"chips\" id=\"grouping\">"
           u"<button type=\"button\" data-group=\"person\" class=\"on\">People</button>"
           u"<button type=\"button\" data-group=\"client\">Clients</button>"
           u"<button type=\"button\" data-group=\"project\">Projects</button>"
           u"<button type=\"button\" data-group=\"task\">Tasks</button></div>\n"
           u"  <button type=\"button\" id=\"reset\" class=\"quiet-button\" hidden>Clear</button>\n"
           u"</section>\n"
           u"<section id=\"months\" class=\"months\" hidden></section>\n"
           u"<section id=\"figures\" class=\"figures\"></section>\n"
           u"<section id=\"chart-block\">\n  <h2><span id=\"chart-title\">";
    out += byMonth ? u"Month by month" : u"Day by day";
    out +=
        u"</span> <span class=\"counter\" id=\"chart-peak\"></span></h2>\n"
        u"  <div class=\"chart\" id=\"chart\"></div>\n</section>\n"
        u"<section>\n  <h2><span id=\"breakdown-title\">By person</span> "
        u"<span class=\"counter\" id=\"breakdown-count\"></span></h2>\n"
        u"  <table id=\"breakdown\">\n"
        u"    <thead><tr><th>Name</th><th class=\"num\">Hours</th><th>Share</th></tr></thead>\n"
        u"    <tbody></tbody>\n    <tfoot></tfoot>\n  </table>\n"
        u"  <button type=\"button\" id=\"breakdown-more\" class=\"quiet-button\" hidden></button>\n"
        u"</section>\n<section>\n  <h2><span>";
    out += byMonth ? u"Sessions by month" : u"Every session";
    out += u"</span> <span class=\"counter\" id=\"session-count\"></span></h2>\n"
           u"  <div id=\"sessions-host\"></div>\n"
           u"  <button type=\"button\" id=\"more\" class=\"quiet-button\" hidden></button>\n"
           u"</section>\n";

    if (!nobody.isEmpty()) {
        out += u"<section class=\"note\">\n  <h2>Nothing uploaded for this period</h2>\n"
               u"  <p>These people have a folder on the share but handed nothing in for this\n"
               u"  period. Their hours may simply still be on their own computer.</p>\n"
               u"  <ul class=\"names\">";
        for (const QString& name : nobody) {
            out += u"<li>";
            appendEscaped(out, name);
            out += u"</li>";
        }
        out += u"</ul>\n</section>\n";
    }

    if (const QString uncounted =
            StudioHours::uncountedText(snapshot.unreadable, snapshot.uncountedRows);
        !uncounted.isEmpty()) {
        out += u"<section class=\"note\">\n  <h2>Not counted</h2>\n  <p>";
        appendEscaped(out, uncounted);
        out += u"</p>\n</section>\n";
    }

    out += u"<footer>\n";
    if (csvFileName) {
        out += u"  <p>The same sessions as a spreadsheet, in this folder:<br><a href=\"";
        appendEscaped(out, *csvFileName);
        out += u"\" download>";
        appendEscaped(out, *csvFileName);
        out += u"</a>.</p>\n";
    }
    out += u"  <p>Made ";
    appendEscaped(out, mediumDateShortTime(Clock::now(), locale, calendar.timeZone));
    out += u" from the timesheets uploaded to the studio\n"
           u"    folder at that moment. Hours people have tracked but not yet uploaded are\n"
           u"    not in here.</p>\n"
           u"  <p class=\"quiet\">Vok, every session counted once, by its id.</p>\n"
           u"</footer>\n</main>\n"
           u"<noscript><p class=\"quiet\">This report filters itself, which needs JavaScript. "
           u"With it\n  switched off you are seeing the headings and nothing else.</p></noscript>\n"
           u"<script>\n";
    out += QLatin1StringView(reportpage::rowsReader);
    out += u"const BUCKETS = ";
    appendBuckets(out, StudioHours::Snapshot::buckets(period, records, calendar), byMonth,
                  calendar);
    out += u";\nconst BY_MONTH = ";
    out += byMonth ? u"true" : u"false";
    out += u";\n";
    out += QLatin1StringView(reportpage::program);
    out += u"</script>\n</body>\n</html>\n";
    return out;
}

} // namespace vok
