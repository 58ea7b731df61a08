// A tracking process killed at random moments: every finished session must survive intact,
// and the open one with its pauses, down to the last saved second.
#include "StoreTestSupport.h"

#include "store/EntryStore.h"

#include <QMap>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace vok;
using namespace vok::test;

namespace {

struct Step {
    enum Kind { start, pause, resume, stop, splitAtMidnight } kind;
    Instant at;
    int session; // the session a start or split begins
};

// What a person does over many days: start, pause, resume, stop, and a session carried over
// midnight. Sessions are a minute or longer, so none is too short to keep.
std::vector<Step> script(int count) {
    std::mt19937 random(20240309);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> seconds(61, 2400);
    std::vector<Step> steps;
    enum { idle, ticking, paused } state = idle;
    Instant now = 1'700'000'000.25;
    int sessions = 0;
    while (static_cast<int>(steps.size()) < count) {
        now += seconds(random) + 0.125;
        const int roll = pick(random);
        switch (state) {
        case idle:
            steps.push_back({Step::start, now, ++sessions});
            state = ticking;
            break;
        case ticking:
            if (roll < 45) {
                steps.push_back({Step::pause, now, 0});
                state = paused;
            } else if (roll < 75) {
                steps.push_back({Step::stop, now, 0});
                state = idle;
            } else {
                steps.push_back({Step::splitAtMidnight, now, ++sessions});
            }
            break;
        case paused:
            if (roll < 70) {
                steps.push_back({Step::resume, now, 0});
                state = ticking;
            } else {
                steps.push_back({Step::stop, now, 0});
                state = idle;
            }
            break;
        }
    }
    return steps;
}

// The rows as the store should hold them, with the store's own rules for saving.
class ExpectedBooks {
public:
    std::optional<TimeEntry> openEntry() const {
        for (const TimeEntry& e : rows)
            if (!e.endedAt)
                return e;
        return std::nullopt;
    }
    void save(const TimeEntry& e) {
        TimeEntry row = e;
        row.updatedAt = Clock::now();
        if (rows.contains(e.id))
            row.createdAt = rows[e.id].createdAt;
        rows[e.id] = row;
    }
    void saveAll(const QList<TimeEntry>& entries) {
        for (const TimeEntry& e : entries)
            save(e);
    }
    QList<TimeEntry> all() const { return rows.values(); }

private:
    QMap<QString, TimeEntry> rows;
};

Instant virtualNow = 0;

// Does one step on any store, reading the open session back from it as the tracker does
// after a restart.
template <typename Books>
void perform(Books& books, const Step& step) {
    virtualNow = step.at + 0.5;
    if (step.kind == Step::start) {
        TimeEntry e = session(step.session, step.at, std::nullopt);
        e.note = QStringLiteral("session %1").arg(step.session);
        books.save(e);
        return;
    }
    std::optional<TimeEntry> current = books.openEntry();
    if (!current)
        throw std::runtime_error("no open session to continue");
    switch (step.kind) {
    case Step::pause:
        current->pause(step.at);
        books.save(*current);
        break;
    case Step::resume:
        current->resume(step.at);
        books.save(*current);
        break;
    case Step::stop:
        current->stop(step.at);
        books.save(*current);
        break;
    case Step::splitAtMidnight: {
        TimeEntry closed = *current;
        closed.stop(step.at);
        TimeEntry next = *current;
        next.id = uuid(step.session);
        next.startedAt = step.at;
        next.pausedSeconds = 0;
        next.createdAt = step.at;
        books.saveAll({closed, next});
        break;
    }
    case Step::start:
        break;
    }
}

QList<TimeEntry> storedRows(const QString& path) {
    EntryStore store(path);
    QList<TimeEntry> rows = store.entriesChanged(kDistantPast, 1'000'000);
    std::sort(rows.begin(), rows.end(),
              [](const TimeEntry& a, const TimeEntry& b) { return a.id < b.id; });
    return rows;
}

} // namespace

TEST(EntryStoreKill, AKilledTrackerLosesNoSavedSecond) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    const std::vector<Step> steps = script(40000);
    ScopedClock clock([] { return virtualNow; });
    { EntryStore created(path); } // the file exists before the first kill

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicroseconds(0, 15'000);
    ExpectedBooks expected; // after `applied` steps
    int applied = 0;
    int rounds = 0;
    int killedMidway = 0;

    while (applied < static_cast<int>(steps.size()) && rounds < 24) {
        ++rounds;
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            try {
                EntryStore store(path);
                for (int i = applied; i < static_cast<int>(steps.size()); ++i) {
                    perform(store, steps[i]);
                    if (write(pipeEnds[1], &i, sizeof i) != sizeof i)
                        _exit(3);
                }
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        close(pipeEnds[1]);
        // Most kills land while sessions are being saved, after the child has saved a few
        // (so the test moves on however slow the machine is); every fourth may land while the
        // child is still opening the store.
        int last = applied - 1;
        int reported = 0;
        for (int seen = 0; rounds % 4 != 0 && seen < 8; ++seen) {
            if (read(pipeEnds[0], &reported, sizeof reported) != sizeof reported)
                break;
            last = reported;
        }
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the tracking child failed with status " << status;

        while (read(pipeEnds[0], &reported, sizeof reported) == sizeof reported)
            last = reported;
        close(pipeEnds[0]);

        // Everything reported is saved; the step after it may have been saved just before the
        // kill, but not half of it.
        const QList<TimeEntry> rows = storedRows(path);
        for (int i = applied; i <= last; ++i)
            perform(expected, steps[i]);
        applied = last + 1;
        if (rows != expected.all() && applied < static_cast<int>(steps.size())) {
            perform(expected, steps[applied]);
            ++applied;
        }
        ASSERT_EQ(rows, expected.all()) << "after round " << rounds << ", step " << applied;
        if (WIFSIGNALED(status))
            ++killedMidway;
    }
    EXPECT_GT(killedMidway, 12);
    EXPECT_GT(applied, 100);
}
