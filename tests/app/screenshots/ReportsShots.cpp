/*
 * Takes pictures of the analytics screen in its states, from no studio at all to sheets that
 * cannot be read. Each scene but the first calls reportBooks, which has handInSheets write CSV
 * timesheets below a share and points the settings at it. After that, read loads them into the
 * model, and takeScreen builds a fresh view on that model for each picture. The model carries the
 * state between these steps, so the period, the folder and any damage to a sheet have to be in
 * place before the read.
 */
#include "Shots.h"

#include "app/views/components/Palette.h"
#include "app/views/main/MainWindow.h"
#include "app/views/reports/ReportsView.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vok::shots {
namespace {

struct Job {
    const char* number;
    const char* client;
    const char* project;
    const char* task;
};

// The last entry has no number, which handInSheets takes as the mark of office time. The count has
// to match the % 5 there, as the notes below have to match the % 7.
const Job kJobs[] = {
    {"2026-014", "Harbour Lofts", "Facade", "Design"},
    {"2026-021", "City Library", "Reading room", "Drawings"},
    {"2026-030", "Station", "Kiosk", "Site visit"},
    {"2025-112", "Van Dijk", "Garden house", "Design"},
    {"", "", "", "Admin"},
};
const char* const kNotes[] = {"elevations", "client call", "details",  "model",
                              "permit set", "meeting",     "revisions"};

// Writes month timesheets for a person from `from` to `to` (first days of months): a few
// sessions on most weekdays, the same every time.
void handInSheets(const QString& share, const QString& person, QDate from, QDate to, int seed) {
    const QString folder =
        share + QStringLiteral("/.vok/hours/") + QString(person).replace(u' ', u'-');
    // Gives each person a different start. With seed 1, n begins at 7919; the first weekday, 1
    // January 2025, makes it 7920, a multiple of 11, and is left out. On 2 January n is 7921,
    // which gives 1 + 7923 % 3 = 1 session.
    int n = seed * 7919;
    for (QDate reportsMonth = from; reportsMonth <= to; reportsMonth = reportsMonth.addMonths(1)) {
        QString text = QStringLiteral("id,date,hours,duration_seconds,project_number,client,"
                                      "project_name,internal,task,note,who,computer\n");
        for (QDate day = reportsMonth; day.month() == reportsMonth.month(); day = day.addDays(1)) {
            // The order of these tests matters: n grows here only for weekdays up to 3 March 2026,
            // and moving ++n forward would change the sheets. March 2026 holds at most two working
            // days, the 2nd and the 3rd.
            if (day.dayOfWeek() > 5 || day > QDate(2026, 3, 3) || (++n % 11) == 0)
                continue;
            const int sessions = 1 + (n + day.day()) % 3;
            for (int s = 0; s < sessions; ++s) {
                const Job& job = kJobs[(n * 3 + s * 5 + seed) % 5];
                // n * 7 drops out of the remainder, so the length depends on s and seed: with seed
                // 1 a day's sessions last 5400, 10800 and 3600 seconds, in that order.
                const int seconds = 1800 * (2 + (n * 7 + s * 3 + seed) % 7);
                const bool internal = job.number[0] == 0;
                // The hours column stays empty and the length goes in as seconds. The single arg
                // calls fill %1 to %5, lowest first, and the last call fills %6 to %12 in one
                // pass.
                text +=
                    QStringLiteral("%1-%2-%3,%4,,%5,%6,%7,%8,%9,%10,%11,%12,Studio\n")
                        .arg(person.left(1))
                        .arg(day.toString(Qt::ISODate))
                        .arg(s)
                        .arg(day.toString(Qt::ISODate))
                        .arg(seconds)
                        .arg(QString::fromUtf8(job.number), QString::fromUtf8(job.client),
                             internal ? QStringLiteral("Office") : QString::fromUtf8(job.project),
                             internal ? QStringLiteral("yes") : QStringLiteral("no"),
                             QString::fromUtf8(job.task), QString::fromUtf8(kNotes[(n + s) % 7]),
                             person);
                // Moves n on within the day as well, so that the next session gets another job, 3
                // places further modulo 5.
                ++n;
            }
        }
        text += QStringLiteral(",TOTAL,,,,,,,,,,\n");
        testfiles::writeFile(folder + QStringLiteral("/%1/months/%2.csv")
                                          .arg(reportsMonth.year())
                                          .arg(reportsMonth.toString(QStringLiteral("yyyy-MM"))),
                             text.toUtf8());
    }
}

// Books of a studio whose folder holds the hours of five people.
AppModel& reportBooks(Shot& shot, bool everyone = true) {
    AppModel& model = shot.model();
    const Administration studio{.id = QStringLiteral("studio"),
                                .name = QStringLiteral("Studio Vos")};
    model.addAdministration(studio);
    testing::run(model.switchTo(studio));
    const QString share = shot.computer().root.filePath(QStringLiteral("share"));
    QDir().mkpath(share + QStringLiteral("/.vok/hours"));
    const QStringList people{"Anna de Vries", "Bram Jansen", "Chlo\u00e9 Martin", "Daan Visser",
                             "Eva Bakker"};
    for (int i = 0; i < people.size(); ++i) {
        // Without everyone, the last three people stop at February 2026 and have no sheet for
        // March.
        const bool handsIn = everyone || i < 2;
        handInSheets(share, people[i], QDate(2025, 1, 1), QDate(2026, handsIn ? 3 : 2, 1), i + 1);
    }
    model.settings()->setSharedFolderPath(share);
    // What the switch said is no part of these pictures.
    model.setStatusLineShown(true);
    model.setStatusLineShown(false);
    model.setStatus(std::nullopt);
    return model;
}

// Returns once the model no longer reports a read in progress, so that the next picture shows the
// outcome, be it figures or an error.
void read(AppModel& model) {
    testing::run(model.readStudio(true));
    testing::settle([&] { return !model.isReadingStudio(); });
}

// The screen in a pane as the window shows it: title, subtitle, toolbar strip, content.
void takeScreen(Shot& shot, AppModel& model, const std::function<void(ReportsView&)>& prepare = {},
                const QString& variant = {}) {
    QWidget pane;
    auto* column = new QVBoxLayout(&pane);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(0);
    // Made without a parent; the layout hands it to the pane, which deletes it on leaving scope.
    auto* view = new ReportsView(model);
    auto* title = new QLabel(QStringLiteral("Analytics"));
    title->setFont(uiFont(17, QFont::DemiBold));
    title->setContentsMargins(20, 0, 20, 0);
    auto* subtitle = new QLabel(view->subtitle());
    subtitle->setFont(uiFont(12.5));
    subtitle->setContentsMargins(20, 0, 20, 0);
    QPalette ink = subtitle->palette();
    ink.setColor(QPalette::WindowText, Palette::secondary());
    subtitle->setPalette(ink);
    // Keeps the heading in step when prepare or the model changes the view. The label is the
    // context object, so the connection ends with it.
    QObject::connect(view, &Screen::headingChanged, subtitle,
                     [view, subtitle] { subtitle->setText(view->subtitle()); });
    column->addWidget(title);
    column->addWidget(subtitle);
    auto* strip = new QWidget;
    auto* stripRow = new QVBoxLayout(strip);
    stripRow->setContentsMargins(16, 10, 16, 8);
    stripRow->addWidget(view->toolbar());
    column->addWidget(strip);
    column->addWidget(view, 1);
    if (prepare)
        prepare(*view);
    shot.take(pane, variant, QSize(965, 830));
}

const Registration noStudio("reports-nostudio", [](Shot& shot) {
    AppModel& model = shot.model();
    takeScreen(shot, model);
});

const Registration reading("reports-reading", [](Shot& shot) {
    AppModel& model = reportBooks(shot);
    // Set by hand and not through read, which would wait for the flag to drop. It is put back
    // after the picture.
    model.setIsReadingStudio(true);
    takeScreen(shot, model);
    model.setIsReadingStudio(false);
});

const Registration reportsMonth("reports-month", [](Shot& shot) {
    AppModel& model = reportBooks(shot);
    model.setReportPeriod(model.reportPeriod().offset(-1));
    read(model);
    takeScreen(shot, model);
    takeScreen(
        shot, model, [](ReportsView& view) { view.setGrouping(reports::Grouping::project); },
        QStringLiteral("projects"));
    model.setStudioQuery(QStringLiteral("library"));
    takeScreen(shot, model, {}, QStringLiteral("search"));
});

const Registration year("reports-year", [](Shot& shot) {
    AppModel& model = reportBooks(shot);
    model.setReportKind(TimesheetPeriod::Kind::year);
    model.setReportPeriod(model.reportPeriod().offset(-1));
    read(model);
    takeScreen(shot, model);
});

const Registration missing("reports-missing", [](Shot& shot) {
    AppModel& model = reportBooks(shot, false);
    const QString share = *model.settings()->sharedFolder();
    // The bytes 0xff and 0xfe never occur in UTF-8, so this sheet cannot be decoded as such. Daan
    // is also one of the three without a March sheet.
    testfiles::writeFile(share + QStringLiteral("/.vok/hours/Daan-Visser/2026/weeks/2026-W10.csv"),
                         QByteArray("id,date\n\xff\xfe\x01"));
    read(model);
    takeScreen(shot, model);
});

const Registration error("reports-error", [](Shot& shot) {
    AppModel& model = reportBooks(shot);
    // A copy, since the next line overwrites the setting and the second picture needs the real
    // folder again.
    const QString share = *model.settings()->sharedFolder();
    model.settings()->setSharedFolderPath(QStringLiteral("/media/studio-nas/Projects"));
    read(model);
    takeScreen(shot, model);
    // A later read failed while the last one is held.
    model.settings()->setSharedFolderPath(share);
    model.setReportPeriod(model.reportPeriod().offset(-1));
    read(model);
    model.settings()->setSharedFolderPath(QStringLiteral("/media/studio-nas/Projects"));
    read(model);
    takeScreen(shot, model, {}, QStringLiteral("stale"));
});

// A row of a sheet that cannot be read: the warning under the figures, in the pane and in the
// window at 1280 by 600, where it is below the fold until Tab reaches it.
const Registration uncounted("reports-uncounted", [](Shot& shot) {
    AppModel& model = reportBooks(shot);
    const QString share = *model.settings()->sharedFolder();
    // The added row follows the TOTAL line and fills the columns as its neighbours do, except that
    // its date is no date.
    QFile sheet(share + QStringLiteral("/.vok/hours/Anna-de-Vries/2026/months/2026-03.csv"));
    if (sheet.open(QIODevice::Append))
        sheet.write("A-x,not a day,,3600,P26014,Harbour Lofts,Facade,no,,,Anna de Vries,Studio\n");
    // Closed before the read, so that the buffered row is in the file by then.
    sheet.close();
    read(model);
    takeScreen(shot, model);
    model.setWindowSection(MainWindowSection::reports);
    MainWindow window(model);
    shot.take(window, QStringLiteral("window"), QSize(1280, 600));
    // As Tab brings it into view.
    auto* warning = window.findChild<QWidget*>(QStringLiteral("unreadableFiles"));
    if (auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("reportPage")))
        scroll->ensureWidgetVisible(warning);
    shot.take(window, QStringLiteral("window-focused"), QSize(1280, 600), warning);
});

} // namespace
} // namespace vok::shots
