#include "Tracker.h"
#include "model/DaySplit.h"

#include "common/SessionMatcher.h"
#include "common/StoreFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <random>

namespace vok {
namespace {

using namespace vok::testing;

// A child copy of this test program tracks into a database and keeps a journal of what the
// tracker reported after each operation returned; the parent kills it at random moments and
// checks the database against the journal. The journal is written with plain write(2), so
// everything in it reached the kernel before the kill.
const char* const kDatabaseVariable = "VOK_KILL_CHILD_DATABASE";
const char* const kJournalVariable = "VOK_KILL_CHILD_JOURNAL";

QString number(double value) {
    return QString::number(value, 'g', 17);
}

QString describe(const TimeEntry& e) {
    return e.id + u' ' + number(e.startedAt) + u' ' +
           (e.endedAt ? number(*e.endedAt) : QStringLiteral("-")) + u' ' +
           (e.pausedAt ? number(*e.pausedAt) : QStringLiteral("-")) + u' ' +
           number(e.pausedSeconds);
}

class Journal {
public:
    explicit Journal(const QByteArray& path)
        : m_fd(::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600)) {}
    ~Journal() { ::close(m_fd); }
    void line(const QString& text) {
        const QByteArray bytes = text.toUtf8() + '\n';
        (void)!::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    void state(const Tracker& tracker) {
        line(tracker.current() ? u"O " + describe(*tracker.current()) : QStringLiteral("N"));
    }
    void finished(const std::optional<TimeEntry>& entry) {
        if (entry)
            line(u"F " + describe(*entry));
    }

private:
    int m_fd;
};

// Not a test of its own: the body of the child process, which does nothing unless started
// by the kill test below.
TEST(TrackerKill, childProcessTracksUntilKilled) {
    const QByteArray database = qgetenv(kDatabaseVariable);
    if (database.isEmpty())
        return;
    Journal journal(qgetenv(kJournalVariable));
    auto store = std::make_shared<EntryStore>(QString::fromUtf8(database));

    // Simulated time carries on after the newest moment in the store.
    Instant t = at(2026, 3, 10, 8, 0);
    const QList<TimeEntry> newest = store->recentEntries(1);
    if (!newest.isEmpty()) {
        const TimeEntry& e = newest.first();
        t = std::max({e.startedAt, e.endedAt.value_or(0), e.pausedAt.value_or(0)}) + 60;
    }
    ScopedClock pin([&t] { return t; });
    Tracker tracker(store, QStringLiteral("Kill Mac"), amsterdam());
    tracker.reload();
    journal.state(tracker);

    std::mt19937 random(static_cast<unsigned>(::getpid()));
    QElapsedTimer lifetime;
    lifetime.start();
    while (lifetime.elapsed() < 60'000) { // never outlives a parent that went away
        t += std::uniform_int_distribution<int>(5, 1200)(random);
        if (random() % 8 == 0)
            t += std::uniform_int_distribution<int>(3600, 20 * 3600)(random); // a long stretch
        // As the midnight loop does, cut a session that crossed midnight before anything else.
        if (tracker.current() && !amsterdam().isSameDay(tracker.current()->startedAt, t)) {
            journal.line(QStringLiteral("B split"));
            // A day paused from end to end is cut off but not written.
            const std::optional<TimeEntry> closed = tracker.splitAtMidnight(t);
            if (closed && !DaySplit::holdsNoWork(*closed))
                journal.finished(closed);
            journal.state(tracker);
        }
        const Project project =
            testing::project(random() % 2 ? QStringLiteral("P-1") : QStringLiteral("P-2"));
        if (!tracker.current()) {
            journal.line(QStringLiteral("B start"));
            tracker.start(project, QStringLiteral("note"), {});
            journal.state(tracker);
            continue;
        }
        // A session too short as a whole takes the days split off it along when it ends.
        const auto gone = [&journal](const QList<TimeEntry>& days) {
            for (const TimeEntry& day : days)
                journal.line(u"G " + day.id);
        };
        switch (random() % 9) {
        case 0:
        case 1:
            journal.line(QStringLiteral("B pause"));
            tracker.pause(t);
            break;
        case 2:
        case 3:
            journal.line(QStringLiteral("B resume"));
            tracker.resume();
            break;
        case 4:
        case 5: {
            journal.line(QStringLiteral("B stop"));
            const Tracker::StopResult result = tracker.stop();
            journal.finished(result.logged());
            if (result.kind() == Tracker::StopResult::Kind::tooShort)
                gone(result.splitOff());
            break;
        }
        case 6:
        case 7: {
            journal.line(QStringLiteral("B start"));
            const QList<TimeEntry> days = tracker.splitParts();
            const QString before = tracker.current()->id;
            const std::optional<TimeEntry> logged = tracker.start(project, {}, {});
            journal.finished(logged);
            if (!logged && tracker.current() && tracker.current()->id != before)
                gone(days);
            break;
        }
        default:
            journal.line(QStringLiteral("B discard"));
            tracker.discardRunning();
            break;
        }
        journal.state(tracker);
    }
}

struct Row {
    QString id;
    double start = 0;
    std::optional<double> end, pausedAt;
    double paused = 0;
};

std::optional<double> optionalNumber(const QString& text) {
    if (text == u"-")
        return std::nullopt;
    return text.toDouble();
}

Row parse(const QStringList& fields) {
    return Row{fields[1], fields[2].toDouble(), optionalNumber(fields[3]),
               optionalNumber(fields[4]), fields[5].toDouble()};
}

// The journal holds a session's id and times; its other fields are not the journal's to check.
void expectStored(const TimeEntry& stored, const Row& row) {
    TimeEntry expected = stored;
    expected.id = row.id;
    expected.startedAt = row.start;
    expected.endedAt = row.end;
    expected.pausedAt = row.pausedAt;
    expected.pausedSeconds = row.paused;
    EXPECT_THAT(stored, test::isSession(expected));
}

void checkAgainstJournal(const QString& database, const QString& journalPath) {
    QFile file(journalPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);

    QHash<QString, Row> finished;
    std::optional<Row> open;
    bool inFlight = false;
    QString flightOperation;
    // The days split off the open session: a stop or a start under way when the child was
    // killed takes them along when the session as a whole was under a minute.
    QList<Row> splitOff;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u' ');
        if (fields[0] == u"B") {
            inFlight = true;
            flightOperation = fields.value(1);
        } else if (fields[0] == u"F") {
            const Row row = parse(fields);
            finished.insert(row.id, row);
            if (inFlight && flightOperation == u"split")
                splitOff.append(row);
        } else if (fields[0] == u"G") {
            finished.remove(fields.value(1));
        } else if (fields[0] == u"O") {
            open = parse(fields);
            if (inFlight && (flightOperation == u"start" || flightOperation == u"stop"))
                splitOff.clear();
            inFlight = false;
        } else if (fields[0] == u"N") {
            open.reset();
            splitOff.clear();
            inFlight = false;
        }
    }
    if (inFlight && (flightOperation == u"start" || flightOperation == u"stop")) {
        double worked = 0;
        for (const Row& day : std::as_const(splitOff))
            worked += *day.end - day.start - day.paused;
        if (worked < TimeEntry::minimumRecorded)
            for (const Row& day : std::as_const(splitOff))
                finished.remove(day.id);
    }

    RawConnection raw(database);
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
              1);
    EXPECT_LE(raw.openRows(), 1);

    EntryStore store(database);
    // No closed second is lost: every session the tracker reported as ended is stored so.
    for (const Row& row : finished) {
        const auto stored = store.entry(row.id);
        ASSERT_TRUE(stored.has_value()) << "lost " << row.id.toStdString();
        expectStored(*stored, row);
    }
    const auto storedOpen = store.openEntry();
    if (!inFlight) {
        ASSERT_EQ(storedOpen.has_value(), open.has_value());
        if (open) {
            EXPECT_EQ(storedOpen->id, open->id);
            expectStored(*storedOpen, *open);
        }
    } else if (open) {
        // The operation under way may or may not have committed; the open session is kept
        // unless that operation ended it (a too-short one is removed).
        const auto stored = store.entry(open->id);
        if (flightOperation == u"pause" || flightOperation == u"resume") {
            ASSERT_TRUE(stored.has_value() && stored->isOpen()) << open->id.toStdString();
        }
        if (stored && stored->isOpen()) {
            EXPECT_GE(stored->pausedSeconds, open->paused);
        }
    }
}

TEST(TrackerKill, killedTrackingLosesNoFinishedSecondAndKeepsTheOpenSession) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("vok.sqlite3"));
    const QString journal = dir.filePath(QStringLiteral("journal.txt"));
    EntryStore(database).addManualProject(testing::project(QStringLiteral("P-1")));

    std::random_device seed;
    const unsigned seedValue = seed();
    SCOPED_TRACE(seedValue);
    std::mt19937 random(seedValue);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kDatabaseVariable), database);
    environment.insert(QString::fromLatin1(kJournalVariable), journal);

    // At least 12 rounds, and more while too few sessions were ended to tell anything: on a
    // busy machine a child gets through fewer steps before it is killed.
    const auto ended = [&database] {
        return RawConnection(database).count(
            "SELECT COUNT(*) FROM entries WHERE ended_at IS NOT NULL");
    };
    for (int round = 0; round < 12 || (round < 60 && ended() <= 10); ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TrackerKill.childProcessTracksUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Mostly let it get past start-up into the tracking loop first; now and then kill it
        // while it is still opening the store.
        if (round % 4 != 3) {
            const qint64 before = QFileInfo(journal).size();
            QElapsedTimer waiting;
            waiting.start();
            while (QFileInfo(journal).size() == before && waiting.elapsed() < 20'000)
                QThread::msleep(5);
        }
        QThread::msleep(std::uniform_int_distribution<unsigned>(20, 250)(random));
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());

        checkAgainstJournal(database, journal);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(ended(), 10);
}

} // namespace
} // namespace vok
