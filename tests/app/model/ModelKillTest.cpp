#include "ModelHarness.h"

#include "common/StoreFixture.h"

#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "export/HoursArchive.h"
#include "sync/AutoUpload.h"
#include "sync/TimesheetFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace vok {
namespace {

using namespace vok::testing;

// A child copy of this test program runs the whole model on real files: it starts and stops
// sessions, switches between two administrations, imports an hours archive and hands in,
// while virtual time carries the midnight split and the studio loops along. After each call
// returns it notes in a journal what the model showed. The parent kills it at random moments
// and checks both databases against the journal. The journal is written with plain write(2),
// so everything in it reached the kernel before the kill.
const char* const kFolderVariable = "VOK_MODEL_KILL_CHILD_FOLDER";
// How many lives the kill test runs; a few dozen unless the environment asks for more.
const char* const kLivesVariable = "VOK_MODEL_KILL_LIVES";

const Administration kLocalHere{
    .id = QStringLiteral("default"), .name = QStringLiteral("Local"), .keepsLocal = true};
const Administration kStudioThere{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")};

// 2026-03-09 08:00 in Amsterdam, a Monday.
constexpr Instant kFirstMorning = 1'773'039'600;

QString number(double value) {
    return QString::number(value, 'g', 17);
}

struct Files {
    explicit Files(const QString& root)
        : root(root) {}
    QString root;
    QString data() const { return root + QStringLiteral("/data"); }
    QString settings() const { return root + QStringLiteral("/config/settings.json"); }
    QString studio() const { return root + QStringLiteral("/studio"); }
    QString journal() const { return root + QStringLiteral("/journal.txt"); }
    QString archive() const { return root + QStringLiteral("/hours.vok"); }
    QString database(const QString& administration) const {
        return EntryStore::url(administration, data());
    }
};

class Journal {
public:
    explicit Journal(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600)) {}
    ~Journal() { ::close(m_fd); }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // An operation is about to begin at `time` (for the passing of time: where it will end).
    void begin(const char* operation, Instant time) {
        line(QStringLiteral("B %1 %2").arg(QLatin1String(operation), number(time)));
    }
    // What the model shows once the operation returned.
    void state(const AppModel& model) {
        // Books that fell back to memory lose whatever is tracked in them.
        if (model.startupError())
            line(u"E " + QString(*model.startupError()).replace(u'\n', u' '));
        const auto& current = model.tracker()->current();
        line(QStringLiteral("S %1 %2 %3")
                 .arg(model.administration().id, current ? current->id : QStringLiteral("-"),
                      number(Clock::now())));
    }

    // A new life begins.
    void life() { line(QStringLiteral("L")); }
    static constexpr qint64 lifeLineSize = 2; // "L\n"

    // The archive's sessions are in the open books now.
    void imported(const AppModel& model) {
        line(QStringLiteral("I %1").arg(model.administration().id));
    }

private:
    void line(const QString& text) {
        const QByteArray bytes = text.toUtf8() + '\n';
        (void)!::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    int m_fd;
};

// The latest moment the journal names: a new life goes on from there, so no session it
// stops ends before it began.
Instant latestJournalTime(const QString& path) {
    QFile file(path);
    Instant latest = kFirstMorning;
    if (!file.open(QIODevice::ReadOnly))
        return latest;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && (fields[0] == "B" || fields[0] == "S"))
            latest = std::max(latest, fields.last().toDouble());
    }
    return latest;
}

// Not a test of its own: the body of the child process, which does nothing unless started
// by the kill test below.
TEST(ModelKill, childProcessWorksUntilKilled) {
    const QString root = qEnvironmentVariable(kFolderVariable);
    if (root.isEmpty())
        return;
    const Files files(root);
    Journal journal(files.journal());
    journal.life();

    auto time = std::make_shared<VirtualTime>(latestJournalTime(files.journal()) + 60);
    auto defaults = std::make_shared<Defaults>(files.settings());
    Desktop desktop{.sleeper = time,
                    .sounds = std::make_shared<FakeSounds>(),
                    .dialogs = std::make_shared<FakeDialogs>(),
                    .workspace = std::make_shared<FakeWorkspace>()};
    AppModel model(defaults, desktop, files.data());
    model.setUpdateSource({.server = {QStringLiteral("127.0.0.1"),
                                      QUrl(QStringLiteral("https://127.0.0.1:9/latest.json")),
                                      {QStringLiteral("127.0.0.1")}}});
    run(model.bootstrap());
    journal.state(model);

    std::mt19937 random(static_cast<unsigned>(::getpid()));
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    QElapsedTimer lifetime;
    lifetime.start();
    while (lifetime.elapsed() < 60'000) { // never outlives a parent that went away
        // Every step lasts over a minute, so no session is ever too short to keep.
        double seconds = std::uniform_int_distribution<int>(61, 1500)(random) + 0.5;
        if (chance(12))
            seconds += std::uniform_int_distribution<int>(3600, 20 * 3600)(random);
        journal.begin("advance", time->now() + seconds);
        time->advance(seconds);
        journal.state(model);

        const bool running = model.tracker()->current().has_value();
        const int roll = int(random() % 100);
        const Project project{.serial =
                                  random() % 2 ? QStringLiteral("P-1") : QStringLiteral("P-2"),
                              .name = QStringLiteral("Facade")};
        if (roll < (running ? 25 : 55)) {
            journal.begin("start", time->now());
            run(model.start(project));
        } else if (roll < 55) {
            journal.begin("stop", time->now());
            run(model.stop());
        } else if (roll < 75) {
            journal.begin("switch", time->now());
            run(model.switchTo(model.administration().id == kStudioThere.id ? kLocalHere
                                                                            : kStudioThere));
        } else if (roll < 85) {
            journal.begin("import", time->now());
            model.receiveInvite(files.archive());
            ASSERT_TRUE(settle([&] { return model.pendingArchive() || model.inviteError(); }));
            // A plan made for the books open before is made again for these, then applied.
            for (int tries = 0; tries < 3 && model.pendingArchive(); ++tries) {
                ASSERT_TRUE(
                    settle([&] { return model.importPlan() && !model.isPlanningImport(); }));
                run(model.applyImport());
            }
            if (!model.pendingArchive())
                journal.imported(model);
        } else {
            journal.begin("handIn", time->now());
            model.setPeriod(TimesheetPeriod(TimesheetPeriod::Kind::week, time->now(),
                                            TimesheetPeriod::calendar()));
            run(model.refreshHistory());
            run(model.uploadTimesheet());
        }
        journal.state(model);
    }
}

const QString kPerson = QStringLiteral("Kill Desk");

// Two administrations, the studio one handing in to a studio folder, and an archive of
// three finished sessions to import.
QStringList prepare(const Files& files) {
    EXPECT_TRUE(QDir().mkpath(files.studio()));
    auto defaults = std::make_shared<Defaults>(files.settings());
    AdministrationRegistry::saveAdministrations({kLocalHere, kStudioThere}, *defaults);
    AppSettings studio(kStudioThere.id, defaults);
    studio.setMachineName(kPerson);
    {
        // The person chooses the empty folder as the studio folder here, which takes it; a
        // folder nobody chose would wait for "Use This Folder" and get no timesheet.
        AdministrationRegistry::setCurrentAdministration(kStudioThere.id, *defaults);
        auto time = std::make_shared<VirtualTime>(kFirstMorning);
        AppModel model(defaults,
                       {.sleeper = time,
                        .sounds = std::make_shared<FakeSounds>(),
                        .dialogs = std::make_shared<FakeDialogs>(),
                        .workspace = std::make_shared<FakeWorkspace>()},
                       files.data());
        model.chooseStudioFolder(files.studio());
        run(model.shareNow(true, false));
        EXPECT_EQ(model.shareError(), std::nullopt);
        EXPECT_TRUE(QDir(files.studio() + QStringLiteral("/.vok")).exists());
        VirtualTime::drain();
    }
    const AppSettings chosen(kStudioThere.id, std::make_shared<Defaults>(files.settings()));
    EXPECT_TRUE(chosen.sharedSyncEnabled());
    EXPECT_EQ(chosen.sharedFolder(), files.studio());

    const Project facade{.serial = QStringLiteral("P-9"),
                         .name = QStringLiteral("Archive"),
                         .updatedAt = kFirstMorning,
                         .createdAt = kFirstMorning};
    QList<TimeEntry> sessions;
    QStringList ids;
    for (int day = 1; day <= 3; ++day) {
        const Instant start = kFirstMorning - day * 86400;
        sessions.append(TimeEntry{.id = newUuidString(),
                                  .machineName = QStringLiteral("Elsewhere"),
                                  .startedAt = start,
                                  .endedAt = start + 3600,
                                  .projectSerial = facade.serial,
                                  .projectName = facade.name,
                                  .createdAt = start,
                                  .updatedAt = start + 3600});
        ids << sessions.last().id;
    }
    QSaveFile archive(files.archive());
    EXPECT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(HoursArchive(QStringLiteral("Elsewhere"), QStringLiteral("Elsewhere"), {facade},
                               sessions, std::nullopt, kFirstMorning)
                      .encoded());
    EXPECT_TRUE(archive.commit());
    return ids;
}

// What the journal says must be in the books.
struct Expected {
    // Every session the model showed open, with the administration it was open in.
    QHash<QString, QString> seen;
    // Sessions a finished operation ended, with where they must end (absent: at midnight).
    QHash<QString, std::optional<Instant>> ended;
    // Those of them whose operation the kill cut short: a stop may have split them at a
    // midnight and left the part after it running.
    QSet<QString> cutShort;
    // The administrations an import was applied in.
    QSet<QString> importedInto;
    // What the model showed last, when no operation was under way at the kill.
    std::optional<std::pair<QString, QString>> settled;
};

Expected readJournal(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    Expected expected;
    QString admin;
    QString open = QStringLiteral("-");
    std::optional<std::pair<QString, Instant>> operation;
    bool killedDuringOperation = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        if (fields[0] == u"L") {
            killedDuringOperation = operation.has_value();
            continue;
        }
        if (fields[0] == u"B") {
            operation = std::pair(fields[1], fields[2].toDouble());
            expected.settled.reset();
            continue;
        }
        if (fields[0] == u"E") {
            ADD_FAILURE() << line.toStdString();
            continue;
        }
        if (fields[0] == u"I") {
            expected.importedInto.insert(fields[1]);
            continue;
        }
        // An "S" line: after an operation, or the first of a new life.
        if (operation && open != u"-" && fields[2] != open) {
            expected.ended.insert(open, operation->first == u"advance"
                                            ? std::nullopt
                                            : std::optional<Instant>(operation->second));
            if (killedDuringOperation)
                expected.cutShort.insert(open);
        }
        killedDuringOperation = false;
        admin = fields[1];
        open = fields[2];
        if (open != u"-")
            expected.seen.insert(open, admin);
        expected.settled = std::pair(admin, open);
        operation.reset();
    }
    return expected;
}

// A stop ends the session at the moment it was made, or, when the session crossed midnights,
// at the first of them with the rest saved after it, part by part, up to that moment: the
// split neither loses nor doubles a second. A stop the kill cut short may have left a part
// running, which the next life went on with or split at a later midnight.
void expectEndsAt(EntryStore& books, TimeEntry part, Instant end, bool cutShort,
                  const QHash<QString, QString>& seen) {
    const Calendar calendar = Calendar::current();
    const QString first = part.id;
    for (int parts = 1;; ++parts) {
        SCOPED_TRACE(part.id.toStdString());
        if (cutShort && (!part.endedAt || (part.id != first && seen.contains(part.id))))
            return;
        ASSERT_TRUE(part.endedAt.has_value()) << "the part after a midnight is still open";
        if (*part.endedAt == end)
            return;
        const Instant midnight = *part.endedAt;
        // The next life may split it at a midnight it crossed while the kill held the stop.
        if (!cutShort) {
            ASSERT_LT(midnight, end) << "ended after the stop";
        }
        ASSERT_EQ(calendar.startOfDay(midnight), midnight)
            << "ended neither at the stop nor at a midnight";
        ASSERT_LT(parts, 1000);
        std::optional<TimeEntry> next;
        for (const TimeEntry& entry : books.entries(midnight, midnight + 1))
            if (entry.startedAt == midnight && entry.projectSerial == part.projectSerial)
                next = entry;
        ASSERT_TRUE(next.has_value()) << "nothing saved after the midnight it ended at";
        part = *next;
    }
}

// No two sessions of one set of books share a second: a split or a kill doubled none.
void expectNoOverlap(EntryStore& books, const QString& administration) {
    QList<TimeEntry> sessions = books.entries(-1e12, 1e12);
    std::sort(sessions.begin(), sessions.end(),
              [](const TimeEntry& a, const TimeEntry& b) { return a.startedAt < b.startedAt; });
    for (qsizetype i = 1; i < sessions.size(); ++i) {
        const TimeEntry& before = sessions[i - 1];
        EXPECT_TRUE(before.endedAt && *before.endedAt <= sessions[i].startedAt)
            << before.id.toStdString() << " and " << sessions[i].id.toStdString() << " in "
            << administration.toStdString();
    }
}

// A sheet's text without the column that tells whether each row had been handed in.
QString withoutHandInColumn(const QString& csv) {
    QStringList lines = csv.split(u'\n');
    for (QString& line : lines)
        line.truncate(std::max(qsizetype(0), line.lastIndexOf(u',')));
    return lines.join(u'\n');
}

// Every timesheet in the person folder holds what the books make for its period, or the books
// say that the next hand-in looks at that period again: a change noted within it, a session
// that still needs handing in, the current week or month, or sheets not yet compared with the
// books. History shows the others as handed in, so a sheet behind among them is lost to the
// studio. Returns how many sheets there are.
int checkSheets(const Files& files, EntryStore& books, Instant latest) {
    auto defaults = std::make_shared<Defaults>(files.settings());
    const QString personFolder = TimesheetFolder::existingFolder(
        files.studio(), kPerson, AppSettings(kStudioThere.id, defaults).machineId());
    const Calendar calendar = TimesheetPeriod::calendar();
    const EntryStore::TimesheetNotes notes = books.timesheetNotes();
    QList<TimesheetPeriod> pending =
        AutoUpload::periods(books.entriesNeedingUpload(), notes.starts, latest, calendar);
    pending << AutoUpload::periods({}, latest + 60, calendar);
    const bool compared = books.timesheetWatch() == EntryStore::TimesheetWatch::checked;
    int sheets = 0;
    QDirIterator found(personFolder, {QStringLiteral("*.csv")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        const std::optional<TimesheetPeriod> period =
            TimesheetPeriod::fromFileName(QFileInfo(path).fileName(), calendar);
        if (!period || Timesheet::file(personFolder, *period, calendar) != path)
            continue;
        ++sheets;
        QList<TimeEntry> finished;
        for (const TimeEntry& entry : books.entries(period->start, period->offset(1).start))
            if (entry.endedAt)
                finished << entry;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString held = withoutHandInColumn(QString::fromUtf8(file.readAll()));
        const QString made = withoutHandInColumn(Timesheet(*period, kPerson, finished).csv());
        if (held != made) {
            EXPECT_TRUE(!compared || pending.contains(*period))
                << "the sheet " << period->id().toStdString()
                << " is behind the books and nothing will write it again\nholds "
                << held.toStdString() << "\nbooks " << made.toStdString();
        }
    }
    // What a killed write left beside a sheet goes when that sheet is written again: nothing
    // left there is older than the sheet.
    const auto modified = [](const QString& path) -> std::optional<Instant> {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return std::nullopt;
        return Instant(info.st_mtim.tv_sec) + Instant(info.st_mtim.tv_nsec) / 1e9;
    };
    QDirIterator leftovers(personFolder, {QStringLiteral("*.csv.*tmp")},
                           QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (leftovers.hasNext()) {
        const QString path = leftovers.next();
        const QString name = QFileInfo(path).fileName();
        const QString sheet = QFileInfo(path).path() + u'/' +
                              name.mid(name.startsWith(u'.') ? 1 : 0).section(u'.', 0, 1);
        const std::optional<Instant> left = modified(path);
        const std::optional<Instant> written = modified(sheet);
        if (left && written) {
            EXPECT_GE(*left, *written) << path.toStdString() << " outlived a write of its sheet";
        }
    }
    return sheets;
}

void checkAgainstJournal(const Files& files, const QStringList& archived) {
    const Expected expected = readJournal(files.journal());
    long long open = 0;
    for (const Administration& administration : {kLocalHere, kStudioThere}) {
        const QString path = files.database(administration.id);
        if (!QFileInfo::exists(path))
            continue;
        RawConnection raw(path);
        EXPECT_EQ(
            raw.count("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
            1)
            << administration.id.toStdString();
        open += raw.openRows();
    }
    EXPECT_LE(open, 1) << "two sessions open at once";

    QHash<QString, std::shared_ptr<EntryStore>> stores;
    const auto store = [&](const QString& id) {
        std::shared_ptr<EntryStore>& s = stores[id];
        if (!s)
            s = std::make_shared<EntryStore>(files.database(id));
        return s;
    };
    for (auto it = expected.seen.cbegin(); it != expected.seen.cend(); ++it) {
        const std::optional<TimeEntry> stored = store(it.value())->entry(it.key());
        ASSERT_TRUE(stored.has_value())
            << "lost " << it.key().toStdString() << " of " << it.value().toStdString();
        if (expected.ended.contains(it.key())) {
            ASSERT_TRUE(stored->endedAt.has_value()) << "still open " << it.key().toStdString();
            if (const std::optional<Instant> end = expected.ended.value(it.key()))
                expectEndsAt(*store(it.value()), *stored, *end,
                             expected.cutShort.contains(it.key()), expected.seen);
        }
    }
    for (const Administration& administration : {kLocalHere, kStudioThere})
        if (QFileInfo::exists(files.database(administration.id)))
            expectNoOverlap(*store(administration.id), administration.id);
    for (const QString& id : expected.importedInto)
        for (const QString& session : archived)
            EXPECT_TRUE(store(id)->entry(session).has_value())
                << "import into " << id.toStdString();
    if (expected.settled) {
        const auto& [admin, id] = *expected.settled;
        const std::optional<TimeEntry> stored = store(admin)->openEntry();
        EXPECT_EQ(stored ? stored->id : QStringLiteral("-"), id);
    }
}

TEST(ModelKill, killedAtRandomTheModelLosesNoSessionInEitherBooks) {
    QTemporaryDir dir;
    const Files files(dir.path());
    const QStringList archived = prepare(files);

    std::random_device seed;
    const unsigned seedValue = seed();
    SCOPED_TRACE(seedValue);
    std::mt19937 random(seedValue);
    const int lives = qEnvironmentVariableIsSet(kLivesVariable)
                          ? qEnvironmentVariableIntValue(kLivesVariable)
                          : 20;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), files.root);

    // Lives run on past the count while too few sessions have ended or no sheet was handed in
    // yet: on a loaded machine a child gets less done before its kill, and a test that ended
    // none, or wrote no sheet, would prove little.
    const auto tooFewEnded = [&] { return readJournal(files.journal()).ended.size() <= 3; };
    int sheets = 0;
    for (int life = 0; life < lives || (life < 4 * lives && (tooFewEnded() || sheets == 0));
         ++life) {
        SCOPED_TRACE(life);
        // Where the child's journal begins after the line of its new life.
        const qint64 started = QFileInfo(files.journal()).size() + Journal::lifeLineSize;
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ModelKill.childProcessWorksUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Mostly let it get past start-up first; now and then kill it while it opens the books.
        if (life % 4 != 3) {
            QElapsedTimer waiting;
            waiting.start();
            while (QFileInfo(files.journal()).size() <= started && waiting.elapsed() < 20'000)
                QThread::msleep(5);
        }
        QThread::msleep(std::uniform_int_distribution<unsigned>(20, 400)(random));
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());

        checkAgainstJournal(files, archived);
        if (QFileInfo::exists(files.database(kStudioThere.id))) {
            EntryStore studioBooks(files.database(kStudioThere.id));
            sheets = checkSheets(files, studioBooks, latestJournalTime(files.journal()));
        }
        if (::testing::Test::HasFailure())
            return;
    }
    const Expected expected = readJournal(files.journal());
    EXPECT_GT(expected.ended.size(), 3) << "the lives were too short to end sessions";
    EXPECT_GT(sheets, 0) << "no timesheet was handed in";
}

} // namespace
} // namespace vok
