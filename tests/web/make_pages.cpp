// Writes the studio report pages that the browser test opens, from made-up records:
// week.html, month.html, year.html, busy.html, internal.html, empty.html, many.html and odd.html in
// the folder given as the only argument, with odd.json: the rows odd.html must read back.

#include "report/HTMLReport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cstdio>

using namespace vok;
using Kind = TimesheetPeriod::Kind;

namespace {

const QTimeZone kZone("Europe/Amsterdam");
const Calendar kCalendar = Calendar::iso8601(kZone);

Instant day(int y, int m, int d) {
    return kCalendar.instant(QDate(y, m, d));
}

StudioHours::Record session(int n, const QString& person, Instant on, double seconds) {
    StudioHours::Record r;
    r.id = QStringLiteral("S%1").arg(n);
    r.person = person;
    r.day = on;
    r.seconds = seconds;
    r.computer = QStringLiteral("Studio Mac");
    return r;
}

// Week 10 of 2025: 230 sessions of three people. 228 of half an hour on five projects of
// four clients (one of them without a name), one internal hour and one of an hour and a half
// whose note holds a closing script tag.
StudioHours::Snapshot week() {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna"), QStringLiteral("Bob"), QStringLiteral("Chloé")};
    const QStringList people = snapshot.people;
    const QStringList clients = {QStringLiteral("Acme"), QStringLiteral("Café Noir"), QString(),
                                 QStringLiteral("Zeta")};
    const QStringList tasks = {QStringLiteral("Design"), QStringLiteral("Build"), QString()};
    int n = 0;
    for (int i = 0; i < 228; ++i) {
        StudioHours::Record r = session(++n, people[i % 3], day(2025, 3, 3 + i % 7), 1800);
        r.clientName = clients[i % 4];
        r.projectNumber = QStringLiteral("2025-0%1").arg(10 + i % 5);
        r.projectName = QStringLiteral("Project %1").arg(i % 5);
        r.task = tasks[i % 3];
        snapshot.records << r;
    }
    StudioHours::Record internal = session(++n, QStringLiteral("Anna"), day(2025, 3, 4), 3600);
    internal.isInternal = true;
    internal.clientName = QStringLiteral("Acme");
    internal.projectName = QStringLiteral("Admin");
    snapshot.records << internal;
    StudioHours::Record note = session(++n, QStringLiteral("Bob"), day(2025, 3, 5), 5400);
    note.clientName = QStringLiteral("Acme");
    note.projectNumber = QStringLiteral("2025-010");
    note.projectName = QStringLiteral("Project 0");
    note.note = QStringLiteral("</script><b id=\"injected\">bold</b> & 'more'");
    snapshot.records << note;
    return snapshot;
}

// March 2025: forty clients, client i with (i + 1) × 10 minutes on day i % 31 + 1; Dora has a
// folder but handed nothing in.
StudioHours::Snapshot month() {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna"), QStringLiteral("Bob"), QStringLiteral("Dora")};
    for (int i = 0; i < 40; ++i) {
        StudioHours::Record r =
            session(i + 1, i % 2 ? QStringLiteral("Bob") : QStringLiteral("Anna"),
                    day(2025, 3, i % 31 + 1), (i + 1) * 600.0);
        r.clientName = QStringLiteral("Client %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        r.projectNumber = QStringLiteral("P%1").arg(i + 1);
        r.projectName = QStringLiteral("Job");
        snapshot.records << r;
    }
    return snapshot;
}

// 2025: hours in January (two sessions), March (three), April (thirty, each its own task) and
// December (one); nothing else.
StudioHours::Snapshot year() {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna"), QStringLiteral("Bob")};
    const struct {
        int month, day;
        const char* person;
        double seconds;
    } rows[] = {
        {1, 6, "Anna", 3600}, {1, 20, "Bob", 1800},  {3, 3, "Anna", 7200},
        {3, 3, "Bob", 900},   {3, 17, "Anna", 2700}, {12, 1, "Bob", 600},
    };
    int n = 0;
    for (const auto& row : rows) {
        StudioHours::Record r =
            session(++n, QString::fromUtf8(row.person), day(2025, row.month, row.day), row.seconds);
        r.clientName = QStringLiteral("Acme");
        r.projectNumber = QStringLiteral("2025-001");
        r.projectName = QStringLiteral("Website");
        snapshot.records << r;
    }
    for (int i = 1; i <= 30; ++i) {
        StudioHours::Record r = session(++n, QStringLiteral("Bob"), day(2025, 4, i), 600);
        r.clientName = QStringLiteral("Acme");
        r.projectNumber = QStringLiteral("2025-002");
        r.projectName = QStringLiteral("Shop");
        r.task = QStringLiteral("Task %1").arg(i, 2, 10, QLatin1Char('0'));
        snapshot.records << r;
    }
    return snapshot;
}

// Week 10 of 2025: two hours of internal time under two names and one project hour.
StudioHours::Snapshot internal() {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna")};
    const char* names[] = {"Admin", "Training"};
    for (int i = 0; i < 2; ++i) {
        StudioHours::Record r = session(i + 1, QStringLiteral("Anna"), day(2025, 3, 3 + i), 3600);
        r.isInternal = true;
        r.projectName = QString::fromUtf8(names[i]);
        snapshot.records << r;
    }
    StudioHours::Record r = session(3, QStringLiteral("Anna"), day(2025, 3, 5), 3600);
    r.clientName = QStringLiteral("Acme");
    r.projectNumber = QStringLiteral("2025-001");
    r.projectName = QStringLiteral("Website");
    snapshot.records << r;
    return snapshot;
}

// Week 10 of 2025: 5,000 sessions, more than the page folds for searching in one slice; half
// of them for Café Noir, and only the last one's note mentions a zebra.
StudioHours::Snapshot many() {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna"), QStringLiteral("Bob"), QStringLiteral("Chloé")};
    const QStringList people = snapshot.people;
    for (int i = 0; i < 5000; ++i) {
        StudioHours::Record r = session(i + 1, people[i % 3], day(2025, 3, 3 + i * 7 / 5000), 1800);
        r.clientName = i % 2 ? QStringLiteral("Café Noir") : QStringLiteral("Acme");
        r.projectNumber = QStringLiteral("2025-010");
        r.projectName = QStringLiteral("Project");
        r.note = i == 4999 ? QStringLiteral("Zebra crossing") : QStringLiteral("Note %1").arg(i);
        snapshot.records << r;
    }
    return snapshot;
}

// 2025: a busy May of 1,000 half hours, Anna's and Bob's in turn, their notes numbered in day
// order; nothing else.
StudioHours::Snapshot busy() {
    StudioHours::Snapshot snapshot;
    snapshot.people = {QStringLiteral("Anna"), QStringLiteral("Bob")};
    for (int i = 0; i < 1000; ++i) {
        StudioHours::Record r =
            session(i + 1, i % 2 ? QStringLiteral("Bob") : QStringLiteral("Anna"),
                    day(2025, 5, 1 + i * 31 / 1000), 1800);
        r.clientName = QStringLiteral("Acme");
        r.projectNumber = QStringLiteral("2025-003");
        r.projectName = QStringLiteral("Catalogue");
        r.note = QStringLiteral("Row %1").arg(i, 4, 10, QLatin1Char('0'));
        snapshot.records << r;
    }
    return snapshot;
}

// Week 10 of 2025: one session a day whose texts a page could get wrong: quotes, markup that
// would close the script element, characters beyond the Basic Multilingual Plane, line and
// paragraph separators, blanks and empty texts, internal time filed under a client; seconds
// beyond 32 bits and below zero.
StudioHours::Snapshot odd() {
    StudioHours::Snapshot snapshot;
    const struct {
        const char16_t *person, *client, *name, *number, *task, *note;
        bool internal;
        double seconds;
    } rows[] = {
        {u"Zo\u00eb \"Z\" O'Neil", u"</script><b id=\"injected\">x</b>",
         u"Launch \U0001F680 \U0001D11E", u"", u"",
         u"line\u2028separator\u2029paragraph & <!-- -->", false, 90.5},
        {u"\u00dcnal", u"", u"R&D \\ back\\slash", u"&amp; &lt;", u"Tab\there", u"]]></script >",
         false, 5e9},
        {u"Anna", u"Acme", u"Admin \"quoted\"", u"", u"", u"\U0001D7D8 non-BMP digit", true, 3600},
        {u"  ", u"  ", u"  ", u"  ", u"  ", u"  ", false, -60},
    };
    int n = 0;
    for (const auto& row : rows) {
        StudioHours::Record r =
            session(n + 1, QString::fromUtf16(row.person), day(2025, 3, 3 + n), row.seconds);
        ++n;
        r.clientName = QString::fromUtf16(row.client);
        r.projectName = QString::fromUtf16(row.name);
        r.projectNumber = QString::fromUtf16(row.number);
        r.task = QString::fromUtf16(row.task);
        r.note = QString::fromUtf16(row.note);
        r.isInternal = row.internal;
        snapshot.records << r;
    }
    return snapshot;
}

// The rows odd.html holds, one array a row: day, person, client, project, number, whole
// seconds, note, task and 1 for internal time.
QByteArray oddRows() {
    QJsonArray rows;
    for (const StudioHours::Record& r : odd().records)
        rows.append(QJsonArray{kCalendar.date(r.day).toString(u"yyyy-MM-dd"), r.person,
                               r.isInternal ? QStringLiteral("Internal") : r.clientName,
                               r.projectName, r.projectNumber, qRound64(r.seconds), r.note, r.task,
                               r.isInternal ? 1 : 0});
    return QJsonDocument(rows).toJson();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0 ||
        !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto page = [&](const StudioHours::Snapshot& snapshot, Kind kind, int m, int d,
                          const std::optional<QString>& csv) {
        const TimesheetPeriod period(kind, day(2025, m, d), kCalendar);
        return HTMLReport::make(snapshot, period, QStringLiteral("R&D <Studio>"), QString(), csv,
                                kCalendar, english)
            .toUtf8();
    };
    const bool ok =
        write(folder + "/week.html",
              page(week(), Kind::week, 3, 5, QStringLiteral("sessions.csv"))) &&
        write(folder + "/month.html", page(month(), Kind::month, 3, 5, std::nullopt)) &&
        write(folder + "/year.html", page(year(), Kind::year, 6, 1, std::nullopt)) &&
        write(folder + "/busy.html", page(busy(), Kind::year, 6, 1, std::nullopt)) &&
        write(folder + "/internal.html", page(internal(), Kind::week, 3, 5, std::nullopt)) &&
        write(folder + "/empty.html",
              page(StudioHours::Snapshot(), Kind::week, 3, 5, std::nullopt)) &&
        write(folder + "/many.html", page(many(), Kind::week, 3, 5, std::nullopt)) &&
        write(folder + "/odd.html", page(odd(), Kind::week, 3, 5, std::nullopt)) &&
        write(folder + "/odd.json", oddRows());
    return ok ? 0 : 1;
}
