/*
 * Builds small snapshots of studio hours, turns them into a page with HTMLReport::make and checks
 * the text of that page. Much of the page is checked by reading its rows back as a browser would:
 * rowsData() parses the JSON in the "rows" script element, and rowsJson() decodes the base64 in
 * "packed-rows", inflates it, splits it into typed columns and looks the texts up in the JSON
 * tables. The calendar, time zone and locale are fixed constants, so headings and dates do not
 * depend on the machine. A change to the packed format has to be made in these readers as well.
 */
#include "report/HTMLReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

using namespace vok;
using Kind = TimesheetPeriod::Kind;

namespace {

// The calendar below is built from this zone, and constants in one source file are initialised in
// the order they stand, so the zone has to come first.
const QTimeZone kReportZone("Europe/Amsterdam");
const Calendar kReportCalendar = Calendar::iso8601(kReportZone);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The hour is local time in Amsterdam, so hour 0 is the start of the studio's day and falls on the
// day before in UTC.
Instant onDay(int y, int m, int d, int hour = 0) {
    return kReportCalendar.instant(QDate(y, m, d), QTime(hour, 0));
}

// Noon of the given day picks the week, month or year that holds it, well clear of midnight on
// both sides.
TimesheetPeriod reportPeriod(Kind kind, int y, int m, int d) {
    return TimesheetPeriod(kind, onDay(y, m, d, 12), kReportCalendar);
}

// The id is made of person, day and note, so two records alike in all three share an id. Tests
// that need distinct ids vary the note.
StudioHours::Record reportRecord(const QString& person, Instant day, double seconds,
                                 const QString& note = {}) {
    StudioHours::Record r;
    r.id = person + QString::number(day) + note;
    r.person = person;
    r.day = day;
    r.seconds = seconds;
    r.projectNumber = QStringLiteral("2025-014");
    r.clientName = QStringLiteral("Acme");
    r.projectName = QStringLiteral("Website");
    r.note = note;
    r.computer = QStringLiteral("Studio Mac");
    r.task = QStringLiteral("Design");
    return r;
}

// Fills in what most tests leave alone: no search, no spreadsheet link and a plain studio name.
// The fixed calendar and US English locale are what make "March 2025" and "Mon" safe to expect
// word for word.
QString make(const StudioHours::Snapshot& snapshot, const TimesheetPeriod& p,
             const QString& query = {}, const std::optional<QString>& csv = std::nullopt,
             const QString& studio = QStringLiteral("Analytics")) {
    return HTMLReport::make(snapshot, p, studio, query, csv, kReportCalendar, kEnglish);
}

// The text of the element with this id.
QString elementText(const QString& page, const QString& id) {
    // The closing quote is part of the search, so an id is matched whole and not as the beginning
    // of a longer one.
    const QString open = u"<script id=\"" + id + u'"';
    const qsizetype start = page.indexOf(open);
    EXPECT_GE(start, 0) << id.toStdString();
    const qsizetype from = page.indexOf(u'>', start) + 1;
    // The first closing tag ends the element, which holds only because the data writes < as an
    // escape and so has no closing tag of its own.
    return page.mid(from, page.indexOf(QStringLiteral("</script>"), from) - from);
}

QString rowsText(const QString& page) {
    return elementText(page, QStringLiteral("rows"));
}

// An EXPECT records a failure and lets the function go on; ASSERT cannot be used in a function
// that returns a value. After a parse error the caller therefore gets an empty object.
QJsonObject rowsData(const QString& page) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(rowsText(page).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// One packed column's numbers, given its type's name, from `at`, which it moves past the
// column's padding.
std::vector<double> column(const QByteArray& bytes, qsizetype& onDay, const QString& type,
                           qsizetype length) {
    std::vector<double> values;
    // Here onDay is a byte offset into the unpacked data and hides the function of the same name.
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData()) + onDay;
    // The width stays 0 when there are no rows or the type is unknown, and then the offset does
    // not move.
    qsizetype width = 0;
    for (qsizetype i = 0; i < length; ++i) {
        // The second letter onwards gives the bits and the first the kind: unsigned, signed or
        // floating. Numbers are stored low byte first, and the Qt readers also work at unaligned
        // addresses. A double is read as a 64-bit integer first, so that its bytes are in the
        // right order before its bits are reinterpreted.
        if (type == u"u8")
            values.push_back(data[i]), width = 1;
        else if (type == u"u16")
            values.push_back(qFromLittleEndian<quint16>(data + 2 * i)), width = 2;
        else if (type == u"i16")
            values.push_back(qFromLittleEndian<qint16>(data + 2 * i)), width = 2;
        else if (type == u"u32")
            values.push_back(qFromLittleEndian<quint32>(data + 4 * i)), width = 4;
        else if (type == u"i32")
            values.push_back(qFromLittleEndian<qint32>(data + 4 * i)), width = 4;
        else if (type == u"f64")
            values.push_back(std::bit_cast<double>(qFromLittleEndian<quint64>(data + 8 * i))),
                width = 8;
        else
            ADD_FAILURE() << "unknown column type " << type.toStdString();
    }
    // Rounds the bytes read up to a multiple of 8, where the next column begins: three u16 values
    // take 6 bytes and move the offset by 8, four take 8 and also move it by 8.
    onDay += (length * width + 7) / 8 * 8;
    return values;
}

// The rows as the page's program reads them back: one object per row.
QJsonArray rowsJson(const QString& page) {
    // Texts, projects and days are each held once in a table, and the packed columns hold indexes
    // into them. The columns array names the number type of each packed column, in the order they
    // are packed.
    const QJsonObject data = rowsData(page);
    const QJsonArray strings = data[u"strings"].toArray(), projects = data[u"projects"].toArray(),
                     days = data[u"days"].toArray(), types = data[u"columns"].toArray();
    // The default of -1 makes a missing length fail the next check instead of passing as a page
    // without rows.
    const qsizetype length = data[u"length"].toInteger(-1);
    EXPECT_GE(length, 0);
    EXPECT_EQ(types.size(), 6);
    const QByteArray code = elementText(page, QStringLiteral("packed-rows")).toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(code, QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(decoded);
    // Qt's own format puts the unpacked size before zlib's.
    QByteArray zipped(4, '\0');
    // The JSON does not give the unpacked size, so it is worked out from the types: "u16" with 3
    // rows is 3 * 16 / 8 = 6 bytes, padded to 8. The padding must agree with the one in column().
    qsizetype size = 0;
    for (const QJsonValue& type : types)
        size += (length * type.toString().mid(1).toInt() / 8 + 7) / 8 * 8;
    // qUncompress expects its size prefix with the high byte first, unlike the numbers inside the
    // data.
    qToBigEndian(quint32(size), zipped.data());
    // qUncompress returns an empty array for data it cannot inflate, so the size check below
    // catches that as soon as there are rows.
    const QByteArray bytes = qUncompress(zipped + *decoded);
    EXPECT_EQ(bytes.size(), size);
    // The offset is handed from column to column, each call leaving it where the next begins, so
    // the columns must be read in order.
    qsizetype onDay = 0;
    std::array<std::vector<double>, 6> columns;
    for (qsizetype c = 0; c < 6; ++c)
        columns[size_t(c)] = column(bytes, onDay, types[c].toString(), length);
    // The lookups below index by row. If the columns did not use up the bytes exactly, or the last
    // one is short, giving up with no rows keeps them from reading past the end.
    if (onDay != bytes.size() || columns[5].size() != size_t(length))
        return {};
    // Each column comes back as doubles, so an index is turned into an integer here. An index
    // equal to the table's size is already one too far.
    const auto text = [&](double index) {
        EXPECT_LT(index, strings.size());
        return strings[qsizetype(index)];
    };
    QJsonArray rows;
    for (size_t i = 0; i < size_t(length); ++i) {
        QJsonObject row;
        EXPECT_LT(columns[0][i], days.size());
        row.insert(u"d", days[qsizetype(columns[0][i])]);
        row.insert(u"p", text(columns[1][i]));
        // A project takes four places in one flat list: the text indexes of its client, name and
        // number, then its internal flag, which is a plain 0 or 1. Project 2 therefore starts at
        // place 8.
        const qsizetype j = qsizetype(columns[2][i]) * 4;
        row.insert(u"c", text(projects[j].toDouble()));
        row.insert(u"n", text(projects[j + 1].toDouble()));
        row.insert(u"k", text(projects[j + 2].toDouble()));
        row.insert(u"i", projects[j + 3]);
        row.insert(u"s", columns[3][i]);
        row.insert(u"a", text(columns[4][i]));
        row.insert(u"t", text(columns[5][i]));
        rows.append(row);
    }
    return rows;
}

QJsonArray jsonArray(const char* text) {
    return QJsonDocument::fromJson(text).array();
}

QString bucketsText(const QString& page) {
    // The dot does not match a line break, so the greedy match runs to the last ] before the
    // semicolon on that one line. Without a match the captured text is empty, and a comparison
    // with expected buckets fails.
    static const QRegularExpression buckets(QStringLiteral("const BUCKETS = (\\[.*\\]);\n"));
    return buckets.match(page).captured(1);
}

} // namespace

TEST(HTMLReportTest, EscapesMarkupCharacters) {
    // A surrogate pair is one character and becomes one reference: U+1F600 is 128512. Half a pair
    // is no character and becomes U+FFFD, which is 65533.
    const struct {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"R&D <Studio>", u"R&amp;D &lt;Studio&gt;"},
        {u"\"quoted\" and 'single'", u"&quot;quoted&quot; and &#39;single&#39;"},
        // Outside ASCII as numeric references, so that the page is plain ASCII.
        {u"Café / 東京 \U0001F600", u"Caf&#233; / &#26481;&#20140; &#128512;"},
        {u"half \xD83D pair", u"half &#65533; pair"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLReport::escape(QStringView(c.text)), QString::fromUtf16(c.escaped));
}

TEST(HTMLReportTest, QuotesTextSoItCannotCloseTheScript) {
    const struct {
        const char16_t* text;
        const char16_t* quoted;
    } cases[] = {
        {u"</script>", u"\"\\u003C/script\\u003E\""},
        {u"a\nb\tc\rd", u"\"a\\nb\\tc\\rd\""},
        {u"\u0001\u001f", u"\"\\u0001\\u001f\""},
        {u"say \"hi\" \\ back", u"\"say \\\"hi\\\" \\\\ back\""},
        {u"R&D", u"\"R\\u0026D\""},
        {u"a/b Café \U0001F600 \u2028", u"\"a/b Caf\\u00e9 \\ud83d\\ude00 \\u2028\""},
        {u"\xDE00 \xD83D", u"\"\\ufffd \\ufffd\""},
        {u"", u"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLReport::quote(QStringView(c.text)), QString::fromUtf16(c.quoted));
}

TEST(HTMLReportTest, NamesTheFileAfterThePeriod) {
    // 5 March 2025 lies in ISO week 10, which runs from 3 to 9 March. The same day gives all three
    // names, so only the kind of period changes them.
    EXPECT_EQ(HTMLReport::fileName(reportPeriod(Kind::week, 2025, 3, 5), kReportCalendar),
              QStringLiteral("vok-2025-W10-studio.html"));
    EXPECT_EQ(HTMLReport::fileName(reportPeriod(Kind::month, 2025, 3, 5), kReportCalendar),
              QStringLiteral("vok-2025-03-studio.html"));
    EXPECT_EQ(HTMLReport::fileName(reportPeriod(Kind::year, 2025, 3, 5), kReportCalendar),
              QStringLiteral("vok-2025-studio.html"));
}

TEST(HTMLReportTest, WritesStudioNameAndTitleEscapedOnly) {
    StudioHours::Snapshot snapshot;
    const QString page =
        make(snapshot, reportPeriod(Kind::month, 2025, 3, 1), {}, std::nullopt, "R&D <Studio>");
    EXPECT_TRUE(page.contains(u"<title>R&amp;D &lt;Studio&gt;: March 2025</title>"));
    EXPECT_TRUE(page.contains(u"<p class=\"eyebrow\">R&amp;D &lt;Studio&gt;</p>"));
    EXPECT_TRUE(page.contains(u"<h1>March 2025</h1>"));
    EXPECT_FALSE(page.contains(u"<Studio>"));
    // Looks through the whole page, data and program included, so a raw copy of the name in
    // another place fails too.
    EXPECT_FALSE(page.contains(u"R&D"));
}

TEST(HTMLReportTest, NoteHoldingAClosingScriptTagKeepsThePageWhole) {
    StudioHours::Snapshot snapshot;
    const QString note = QStringLiteral("</script><script>alert(1)</script><!-- & more");
    snapshot.records << reportRecord("Anna", onDay(2025, 3, 5), 3600, note);
    const QString page = make(snapshot, reportPeriod(Kind::week, 2025, 3, 5));

    // The three script elements the page has, opened and closed once each, and nothing more.
    EXPECT_EQ(page.count(QStringLiteral("<script"), Qt::CaseInsensitive), 3);
    EXPECT_EQ(page.count(QStringLiteral("</script"), Qt::CaseInsensitive), 3);
    // In a browser, <!-- followed by <script inside a script element keeps the next closing tag
    // from ending it, so the comment opener must not appear as it is.
    EXPECT_FALSE(page.contains(u"<!--"));
    // Holds the escaped form in the page itself; the read-back below then shows that the escapes
    // give the note back unchanged.
    EXPECT_TRUE(rowsText(page).contains(
        u"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\\u003C/script\\u003E\\u003C!-- "
        u"\\u0026 more"));
    const QJsonArray rows = rowsJson(page);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject()[u"t"].toString(), note);
}

TEST(HTMLReportTest, WritesRowsInDayThenPersonOrder) {
    StudioHours::Snapshot snapshot;
    // Covers what is special about internal work: the client reads Internal although the record
    // says Acme, and the flag is 1. The 90.5 seconds come out as 91, while Zed's 90.4 come out as
    // 90.
    StudioHours::Record internal =
        reportRecord("anna", onDay(2025, 3, 4), 90.5, "Line\nand\ttab\u0001");
    internal.isInternal = true;
    internal.clientName = QStringLiteral("Acme");
    internal.projectNumber.clear();
    internal.projectName = QStringLiteral("Admin");
    internal.task.clear();
    // Out of order on purpose: the page orders by day, then by person in plain text order
    // (upper case before lower case), keeping equal ones as they came.
    snapshot.records << reportRecord("Zed", onDay(2025, 3, 5), 90.4) << internal
                     << reportRecord("Anna", onDay(2025, 3, 4), 7200, "first")
                     << reportRecord("Anna", onDay(2025, 3, 4), 60, "second");
    const QString page = make(snapshot, reportPeriod(Kind::week, 2025, 3, 5));

    // Objects are compared by their members, so the order of the keys in the expected text does
    // not matter. The order of the rows does.
    EXPECT_EQ(
        rowsJson(page),
        jsonArray(
            "[{\"d\":\"2025-03-04\",\"p\":\"Anna\",\"c\":\"Acme\",\"n\":\"Website\","
            "\"k\":\"2025-014\",\"s\":7200,\"t\":\"first\",\"a\":\"Design\",\"i\":0},\n"
            "{\"d\":\"2025-03-04\",\"p\":\"Anna\",\"c\":\"Acme\",\"n\":\"Website\","
            "\"k\":\"2025-014\",\"s\":60,\"t\":\"second\",\"a\":\"Design\",\"i\":0},\n"
            "{\"d\":\"2025-03-04\",\"p\":\"anna\",\"c\":\"Internal\",\"n\":\"Admin\",\"k\":\"\","
            "\"s\":91,\"t\":\"Line\\nand\\ttab\\u0001\",\"a\":\"\",\"i\":1},\n"
            "{\"d\":\"2025-03-05\",\"p\":\"Zed\",\"c\":\"Acme\",\"n\":\"Website\","
            "\"k\":\"2025-014\",\"s\":90,\"t\":\"\",\"a\":\"Design\",\"i\":0}]"));
}

TEST(HTMLReportTest, RowTextsComeBackUnchanged) {
    // Quotes, markup, backslashes, surrogate pairs, the line separators U+2028 and U+2029, control
    // characters, blanks only and nothing at all: texts that an escaping or trimming step could
    // change.
    const char16_t* texts[] = {
        u"Zo\u00eb \"Z\" O'Neil",
        u"</script><script>alert(1)</script><!--",
        u"R&D \\ back\\slash",
        u"Launch \U0001F680 \U0001D11E \u6771\u4eac",
        u"line\u2028separator\u2029paragraph\nnew\ttab\u0001",
        u"  ",
        u"",
    };
    StudioHours::Snapshot snapshot;
    for (const char16_t* text : texts) {
        StudioHours::Record r = reportRecord(QString::fromUtf16(text), onDay(2025, 3, 4), 60);
        // The same text goes into every text column the page keeps, so a field that is mixed up or
        // escaped differently shows in the comparison with the person.
        r.clientName = r.projectName = r.projectNumber = r.task = r.note = r.person;
        snapshot.records << r;
    }
    const QString page = make(snapshot, reportPeriod(Kind::week, 2025, 3, 5));
    const QString data = rowsText(page);
    for (QChar c : {u'<', u'>', u'&'})
        EXPECT_FALSE(data.contains(c)) << int(c.unicode());
    const QJsonArray rows = rowsJson(page);
    ASSERT_EQ(rows.size(), qsizetype(std::size(texts)));
    // Rows are ordered by person and not as they were added, so each row is checked against itself
    // here. The list of people below then shows that no text was lost.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const QString person = row[u"p"].toString();
        for (const char16_t* key : {u"c", u"n", u"k", u"a", u"t"})
            EXPECT_EQ(row[QStringView(key)].toString(), person) << i;
        EXPECT_EQ(row[u"d"].toString(), QStringLiteral("2025-03-04"));
    }
    QStringList people;
    for (const QJsonValue& row : rows)
        people << row.toObject()[u"p"].toString();
    for (const char16_t* text : texts)
        EXPECT_TRUE(people.contains(QString::fromUtf16(text)));
}

TEST(HTMLReportTest, WritesWholeSecondsOfAnySizeInTheNarrowestColumnThatHoldsThem) {
    // Each case sits at the edge of a type. 255 still fits u8 and 256 needs u16; one negative
    // value asks for a signed type, so -1 beside 32768 needs i32, and -1 beside 4294967296 is past
    // both 32-bit types and needs f64.
    const struct {
        std::vector<double> seconds;
        const char* type;
    } cases[] = {
        {{0, 1, 255}, "u8"},          {{0, 256, 65535}, "u16"},
        {{-1, -32768, 32767}, "i16"}, {{65536, 4294967295.0}, "u32"},
        {{-1, 32768}, "i32"},         {{-2147483648.0, 2147483647.0}, "i32"},
        {{-1, 4294967296.0}, "f64"},  {{5e9, 4503599627370496.0, -3600}, "f64"},
    };
    for (const auto& c : cases) {
        StudioHours::Snapshot snapshot;
        for (double s : c.seconds)
            snapshot.records << reportRecord("Anna", onDay(2025, 3, 4), s, QString::number(s));
        // The records share day and person, and equal ones keep the order they were added in, so
        // row i can be compared with value i below.
        const QString page = make(snapshot, reportPeriod(Kind::week, 2025, 3, 5));
        // Place 3 is the column of seconds, as rowsJson() reads it.
        EXPECT_EQ(rowsData(page)[u"columns"].toArray()[3].toString(), QLatin1StringView(c.type));
        const QJsonArray rows = rowsJson(page);
        ASSERT_EQ(rows.size(), qsizetype(c.seconds.size())) << c.type;
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].toObject()[u"s"].toDouble(), c.seconds[size_t(i)]) << c.type;
    }
}

TEST(HTMLReportTest, WritesEachRepeatedTextAndProjectOnce) {
    StudioHours::Snapshot snapshot;
    const QString note = QStringLiteral("Weekly planning with the whole facade team");
    // Two people over the seven days from 3 to 9 March, all with one note and one project. Person
    // and day repeat, so the 500 records have only 14 different ids.
    for (int i = 0; i < 500; ++i) {
        StudioHours::Record r =
            reportRecord(i % 2 ? "Anna" : "Bob", onDay(2025, 3, 3 + i % 7), 60, note);
        r.projectName = QStringLiteral("Riverside library extension");
        snapshot.records << r;
    }
    const QString page = make(snapshot, reportPeriod(Kind::week, 2025, 3, 5));
    for (const QString& text : {note, QStringLiteral("Riverside library extension"),
                                QStringLiteral("2025-014"), QStringLiteral("Anna")})
        EXPECT_EQ(page.count(text), 1) << text.toStdString();
    const QJsonObject data = rowsData(page);
    // One project takes four places in the flat list, so 4 means that it was written once.
    EXPECT_EQ(data[u"projects"].toArray().size(), 4);
    EXPECT_EQ(data[u"days"].toArray().size(), 7);
    // All 500 rows are there, so make() writes the records it is given and does not merge those
    // with the same id.
    EXPECT_EQ(rowsJson(page).size(), 500);
}

TEST(HTMLReportTest, WritesDaysInTheCalendarsZoneAndDamagedSecondsAsNone) {
    StudioHours::Snapshot snapshot;
    // 00:00 in Amsterdam is still the day before in UTC.
    snapshot.records << reportRecord("Anna", onDay(2025, 3, 3),
                                     std::numeric_limits<double>::infinity())
                     << reportRecord("Anna", onDay(2025, 3, 9),
                                     std::numeric_limits<double>::quiet_NaN())
                     << reportRecord("Anna", onDay(2025, 3, 9), 1e300);
    const QJsonArray rows = rowsJson(make(snapshot, reportPeriod(Kind::week, 2025, 3, 5)));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()[u"d"].toString(), QStringLiteral("2025-03-03"));
    EXPECT_EQ(rows[2].toObject()[u"d"].toString(), QStringLiteral("2025-03-09"));
    for (const QJsonValue& row : rows)
        EXPECT_EQ(row.toObject()[u"s"].toInt(-1), 0);
}

TEST(HTMLReportTest, KeepsOnlyThePeriodsRecordsMatchingTheSearch) {
    StudioHours::Snapshot snapshot;
    snapshot.records << reportRecord("Anna", onDay(2025, 3, 2), 60)   // the week before
                     << reportRecord("Anna", onDay(2025, 3, 3), 120)  // Monday
                     << reportRecord("Bob", onDay(2025, 3, 9), 180)   // Sunday
                     << reportRecord("Café", onDay(2025, 3, 10), 240) // the week after
        ;
    // The week runs from Monday 3 to Sunday 9 March, so the first and last records fall just
    // outside it and the two between them on its outer days.
    const TimesheetPeriod week = reportPeriod(Kind::week, 2025, 3, 5);
    EXPECT_EQ(rowsJson(make(snapshot, week)).size(), 2);
    // The search ignores case and the blanks around it.
    EXPECT_EQ(rowsJson(make(snapshot, week, QStringLiteral("  bob "))).size(), 1);
    EXPECT_EQ(rowsJson(make(snapshot, week, QStringLiteral("nobody"))).size(), 0);
    EXPECT_EQ(rowsJson(make(StudioHours::Snapshot(), week)).size(), 0);
}

TEST(HTMLReportTest, ThePageIsPlainAsciiAndItsRowsReadBackWhole) {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Zo\u00eb")};
    snapshot.records << reportRecord("Chlo\u00e9 \U0001F680", onDay(2025, 3, 3), 120);
    const QString page = make(snapshot, reportPeriod(Kind::week, 2025, 3, 5), {}, std::nullopt,
                              "Caf\u00e9 \u00b7 Studio");
    // Covers the whole page, so text added to its markup, styles or program has to be ASCII too,
    // or written as references or escapes.
    EXPECT_TRUE(
        std::all_of(page.cbegin(), page.cend(), [](QChar c) { return c.unicode() < 0x80; }));
    EXPECT_TRUE(page.contains(u"<p class=\"eyebrow\">Caf&#233; &#183; Studio</p>"));
    const QJsonArray rows = rowsJson(page);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject()[u"p"].toString(), QStringLiteral("Chlo\u00e9 \U0001F680"));
}

TEST(HTMLReportTest, ListsPeopleWithoutHoursOnlyWithoutASearch) {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna"), QStringLiteral("<Bob>"), QStringLiteral("Cleo")};
    snapshot.records << reportRecord("Anna", onDay(2025, 3, 3), 120);
    const TimesheetPeriod week = reportPeriod(Kind::week, 2025, 3, 5);

    // Anna has a record in the week and is left out of the list; the other two have none and are
    // named, escaped like other text.
    const QString page = make(snapshot, week);
    EXPECT_TRUE(page.contains(u"<h2>Nothing uploaded for this period</h2>"));
    EXPECT_TRUE(page.contains(u"<ul class=\"names\"><li>&lt;Bob&gt;</li><li>Cleo</li></ul>"));
    // In Linux's words.
    EXPECT_TRUE(page.contains(u"Their hours may simply still be on their own computer."));
    // The record's computer is called Studio Mac, so this also shows that computer names do not
    // get into the page.
    EXPECT_FALSE(page.contains(u"Mac"));

    const QString searched = make(snapshot, week, QStringLiteral("anna"));
    EXPECT_FALSE(searched.contains(u"Nothing uploaded"));
    // Blanks search nothing, yet they still count as a search for this list.
    const QString blanks = make(snapshot, week, QStringLiteral("   "));
    EXPECT_FALSE(blanks.contains(u"Nothing uploaded"));
    EXPECT_EQ(rowsJson(blanks).size(), 1);

    // With hours for each person there is nobody to name, and the whole note goes, not just its
    // list.
    snapshot.people = {QStringLiteral("Anna")};
    EXPECT_FALSE(make(snapshot, week).contains(u"class=\"note\""));
}

TEST(HTMLReportTest, WritesBucketsAndHeadingsForThePeriodKind) {
    StudioHours::Snapshot snapshot;
    // The snapshot is empty, so the buckets come from the period alone: k is the key, l the label
    // and s the smaller text with it.
    const QString year = make(snapshot, reportPeriod(Kind::year, 2025, 6, 1));
    EXPECT_EQ(bucketsText(year),
              QStringLiteral(
                  "[{k:\"2025-01\",l:\"Jan\",s:\"2025\"},{k:\"2025-02\",l:\"Feb\",s:\"2025\"},"
                  "{k:\"2025-03\",l:\"Mar\",s:\"2025\"},{k:\"2025-04\",l:\"Apr\",s:\"2025\"},"
                  "{k:\"2025-05\",l:\"May\",s:\"2025\"},{k:\"2025-06\",l:\"Jun\",s:\"2025\"},"
                  "{k:\"2025-07\",l:\"Jul\",s:\"2025\"},{k:\"2025-08\",l:\"Aug\",s:\"2025\"},"
                  "{k:\"2025-09\",l:\"Sep\",s:\"2025\"},{k:\"2025-10\",l:\"Oct\",s:\"2025\"},"
                  "{k:\"2025-11\",l:\"Nov\",s:\"2025\"},{k:\"2025-12\",l:\"Dec\",s:\"2025\"}]"));
    EXPECT_TRUE(year.contains(u"const BY_MONTH = true;"));
    EXPECT_TRUE(year.contains(u"<span id=\"chart-title\">Month by month</span>"));
    EXPECT_TRUE(year.contains(u"<h2><span>Sessions by month</span>"));

    // Week 1 of 2026 crosses New Year.
    const QString week = make(snapshot, reportPeriod(Kind::week, 2026, 1, 1));
    EXPECT_EQ(bucketsText(week),
              QStringLiteral("[{k:\"2025-12-29\",l:\"29\",s:\"Mon\"},{k:\"2025-12-30\",l:\"30\","
                             "s:\"Tue\"},{k:\"2025-12-31\",l:\"31\",s:\"Wed\"},{k:\"2026-01-01\","
                             "l:\"1\",s:\"Thu\"},{k:\"2026-01-02\",l:\"2\",s:\"Fri\"},"
                             "{k:\"2026-01-03\",l:\"3\",s:\"Sat\"},{k:\"2026-01-04\",l:\"4\","
                             "s:\"Sun\"}]"));
    EXPECT_TRUE(week.contains(u"const BY_MONTH = false;"));
    EXPECT_TRUE(week.contains(u"<span id=\"chart-title\">Day by day</span>"));
    EXPECT_TRUE(week.contains(u"<h2><span>Every session</span>"));

    // The month of the DST change still has one bucket per day.
    const QString march = bucketsText(make(snapshot, reportPeriod(Kind::month, 2025, 3, 30)));
    EXPECT_EQ(march.count(u"{k:"), 31);
    EXPECT_TRUE(march.endsWith(u"{k:\"2025-03-31\",l:\"31\",s:\"Mon\"}]"));
}

TEST(HTMLReportTest, LinksTheSpreadsheetOnlyWhenNamed) {
    StudioHours::Snapshot snapshot;
    const TimesheetPeriod week = reportPeriod(Kind::week, 2025, 3, 5);
    const QString without = make(snapshot, week);
    EXPECT_FALSE(without.contains(u"as a spreadsheet"));
    EXPECT_FALSE(without.contains(u"<a "));

    const QString with = make(snapshot, week, {}, QStringLiteral("sessions.csv"));
    EXPECT_TRUE(with.contains(u"<p>The same sessions as a spreadsheet, in this folder:<br>"
                              u"<a href=\"sessions.csv\" download>sessions.csv</a>.</p>"));
    // The name stands in an attribute and in the text of the link, and must be escaped in both: a
    // bare quote would end the href.
    const QString odd = make(snapshot, week, {}, QStringLiteral("a\"b<c>.csv"));
    EXPECT_TRUE(odd.contains(u"<a href=\"a&quot;b&lt;c&gt;.csv\" download>a&quot;b&lt;c&gt;.csv"));
}

TEST(HTMLReportTest, SaysWhenItWasMadeInTheUsersLocale) {
    // The page takes its "Made" time from this clock, so the clock has to be in place before
    // make() runs.
    const ScopedClock clock(onDay(2025, 3, 5, 10));
    const QString page = make(StudioHours::Snapshot(), reportPeriod(Kind::week, 2025, 3, 5));
    static const QRegularExpression made(
        // ICU may put a narrow no-break space before AM, written as a reference.
        QStringLiteral("<p>Made Mar 5, 2025, 10:00(\\s|&#8239;)?AM from the timesheets uploaded "
                       "to the studio\n    folder at that moment\\."),
        QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_TRUE(made.match(page).hasMatch()) << page.toStdString();
    EXPECT_TRUE(
        page.contains(u"<p class=\"quiet\">Vok, every session counted once, by its id.</p>"));
    EXPECT_EQ(page.count(u"<footer>"), 1);
}

TEST(HTMLReportTest, PageHasTheHeadAndTheElementsItsProgramUses) {
    const QString page = make(StudioHours::Snapshot(), reportPeriod(Kind::week, 2025, 3, 5));
    EXPECT_TRUE(page.startsWith(u"<!doctype html>\n<html lang=\"en\">"));
    EXPECT_TRUE(page.contains(u"<meta charset=\"utf-8\">"));
    EXPECT_TRUE(
        page.contains(u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
    // These are ids the page's program works with, so renaming one in the markup alone would break
    // the page. An empty snapshot is enough, since the markup does not depend on there being rows.
    for (const char16_t* id :
         {u"lede", u"q", u"grouping", u"reset", u"months", u"figures", u"chart-block",
          u"chart-peak", u"chart", u"breakdown-title", u"breakdown-count", u"breakdown",
          u"breakdown-more", u"session-count", u"sessions-host", u"more"})
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"") + QString::fromUtf16(id) + u'"'))
            << QString::fromUtf16(id).toStdString();
    EXPECT_TRUE(page.contains(u"const PAGE = 200;\nconst BREAKDOWN_PAGE = 25;"));
    EXPECT_TRUE(page.contains(u"<noscript>"));
    // The page fetches nothing.
    for (const char16_t* fetch :
         {u"src=", u"http:", u"https:", u"fetch(", u"XMLHttpRequest", u"@import", u"url("})
        EXPECT_FALSE(page.contains(QString::fromUtf16(fetch)))
            << QString::fromUtf16(fetch).toStdString();
}
