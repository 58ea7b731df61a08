#pragma once

#include "Settle.h"

// What every model test stands on: a temporary data folder and settings file, virtual time and
// fakes for the desktop. Several harnesses may share one studio folder to stand for several
// computers.

#include "app/model/AppModel.h"
#include "app/model/Desktop.h"
#include "app/model/Wake.h"
#include "platform/Defaults.h"
#include "store/SQLiteDatabase.h"
#include "support/Calendar.h"
#include "support/Instant.h"
#include "support/Uuid.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vok {

// Holding the history's queue keeps a history read, and a switch that waits for one, under way.
struct HistoryTestHooks {
    static SerialQueue& queue(AppModel& model) { return *model.m_historyQueue; }
};

} // namespace vok

namespace vok::testing {

// Time that moves only when a test says so. The process clock reads it, and the model's
// sleeps wake in due order as it advances.
class VirtualTime final : public Sleeper {
public:
    explicit VirtualTime(Instant start)
        : m_now(start) {
        Clock::set([this] { return m_now; });
        latest() = this;
    }
    // A coroutine of an earlier test may hold its time until it ends during a later test:
    // only the time that pinned the clock last lets go of it.
    ~VirtualTime() override {
        if (latest() != this)
            return;
        latest() = nullptr;
        Clock::reset();
    }

    Instant now() const { return m_now; }

    QCoro::Task<> sleep(double seconds, Job job) override {
        if (job.isCancelled())
            co_return;
        Wake wake;
        wake.finishWhenCancelled(job);
        m_sleeps.push_back({m_now + std::max(seconds, 0.0), m_order++, &wake});
        co_await wake.finished();
    }

    // Moves time on, waking each sleep as it falls due and letting what it woke run before
    // the next one is due.
    void advance(double seconds) {
        const Instant target = m_now + seconds;
        for (;;) {
            drain();
            auto due = m_sleeps.end();
            for (auto it = m_sleeps.begin(); it != m_sleeps.end(); ++it) {
                if (!it->wake || it->wake->isFinished())
                    continue;
                if (it->due <= target && (due == m_sleeps.end() || it->due < due->due ||
                                          (it->due == due->due && it->order < due->order)))
                    due = it;
            }
            if (due == m_sleeps.end())
                break;
            m_now = std::max(m_now, due->due);
            due->wake->finish();
        }
        m_now = target;
        drain();
    }

    // Sleeps still waiting.
    int pendingSleeps() {
        drain();
        int n = 0;
        for (const Pending& p : m_sleeps)
            n += p.wake && !p.wake->isFinished();
        return n;
    }

    // Runs everything queued on the main thread.
    static void drain() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

private:
    static VirtualTime*& latest() {
        static VirtualTime* time = nullptr;
        return time;
    }

    struct Pending {
        Instant due;
        quint64 order;
        QPointer<Wake> wake;
    };

    Instant m_now;
    quint64 m_order = 0;
    std::vector<Pending> m_sleeps;
};

// Runs a coroutine to its end (work that does not sleep on model time).
template <typename T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<> task) {
    QCoro::waitFor(std::move(task));
}

class FakeSounds final : public Sounds {
public:
    void play(Sound sound) override { played.push_back(sound); }
    std::vector<Sound> played;
};

// Answers panels from a queue; an empty queue is a cancel.
class FakeDialogs final : public FileDialogs {
public:
    std::optional<QString> chooseSaveFile(const Request& r) override { return answer(r); }
    std::optional<QString> chooseOpenFile(const Request& r) override { return answer(r); }
    std::optional<QString> chooseFolder(const Request& r) override { return answer(r); }

    std::deque<std::optional<QString>> answers;
    std::vector<Request> requests;

private:
    std::optional<QString> answer(const Request& r) {
        requests.push_back(r);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

class FakeWorkspace final : public Workspace {
public:
    void reveal(const QString& path) override { revealed.push_back(path); }
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }
    void connectDrive(const QUrl& address) override { drives.push_back(address); }

    std::vector<QString> revealed;
    std::vector<QUrl> opened;
    std::vector<QUrl> drives;
    bool opens = true;
};

// One computer: its data folder, settings file and desktop. The clock is shared by the
// process, so several computers in one test share one VirtualTime.
class Computer {
public:
    explicit Computer(std::shared_ptr<VirtualTime> time, const QString& name = {})
        : time(std::move(time)) {
        Q_UNUSED(name);
        dataFolder = root.filePath(QStringLiteral("data"));
        settingsFile = root.filePath(QStringLiteral("config/settings.json"));
        defaults = std::make_shared<Defaults>(settingsFile);
    }

    // A model's jobs end on the event loop after it is gone: let them, before this computer's
    // time and fakes go, so nothing of one test runs on in the next.
    ~Computer() { VirtualTime::drain(); }

    std::unique_ptr<AppModel> makeModel() {
        auto model = std::make_unique<AppModel>(defaults, desktop(), dataFolder);
        // Temporary studio folders stand for shares; tests of the system drive say otherwise.
        model->setSystemDriveTest([](const QString&) { return false; });
        // Update checks knock on a closed port here, never on the maker's server.
        model->setUpdateSource({.server = {QStringLiteral("127.0.0.1"),
                                           QUrl(QStringLiteral("https://127.0.0.1:9/latest.json")),
                                           {QStringLiteral("127.0.0.1")}}});
        return model;
    }

    Desktop desktop() const {
        return {.sleeper = time, .sounds = sounds, .dialogs = dialogs, .workspace = workspace};
    }

    QTemporaryDir root;
    QString dataFolder;
    QString settingsFile;
    std::shared_ptr<VirtualTime> time;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<FakeSounds> sounds = std::make_shared<FakeSounds>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
};

// Counts a change signal.
template <typename Signal>
std::shared_ptr<int> countSignal(AppModel& model, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(&model, signal, &model, [count] { ++*count; });
    return count;
}

// 2026-03-04 10:00 UTC, a Wednesday.
inline constexpr Instant kWednesdayMorning = 1'772'618'400;

// --- Stopping, history, projects and tasks ---

// Lets the jobs that earlier tests' models left behind end before a test sets its clock: the
// last of them to let go of an earlier VirtualTime would reset the process clock mid-test.
// Goes first among a fixture's members.
struct EarlierJobsEnded {
    EarlierJobsEnded() { VirtualTime::drain(); }
};

// A moment of the local wall clock (the tests run in Europe/Amsterdam).
inline Instant localTime(int year, int month, int day, int hour = 0, int minute = 0,
                         double second = 0) {
    return Calendar::current().instant(QDate(year, month, day), QTime(hour, minute)) + second;
}

// A finished session of a project, or an open one without `end`.
inline TimeEntry sessionAt(Instant start, std::optional<Instant> end,
                           const QString& project = QStringLiteral("Facade")) {
    return {.id = newUuidString(),
            .machineName = QStringLiteral("Studio computer"),
            .startedAt = start,
            .endedAt = end,
            .projectSerial = QStringLiteral("P26001"),
            .projectName = project,
            .createdAt = start,
            .updatedAt = start};
}

// Makes every later store call on the table fail, as damaged books would, by renaming it
// through a second connection to the database file.
inline void breakTable(EntryStore& store, const QString& table) {
    SQLiteDatabase(store.filePath())
        .execute(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone;").arg(table));
}

// Makes the books refuse every change to their sessions, with SQLite's own words for a full
// disk, until allowWrites(): triggers made through a second connection to the database file.
inline void refuseWrites(EntryStore& store) {
    SQLiteDatabase raw(store.filePath());
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        raw.execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON entries BEGIN "
                                   "SELECT RAISE(ABORT, 'database or disk is full'); END;")
                        .arg(QLatin1String(event)));
}
inline void allowWrites(EntryStore& store) {
    SQLiteDatabase raw(store.filePath());
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        raw.execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1;").arg(QLatin1String(event)));
}

// Holds up a studio folder's queue until released, as a share that does not answer: the work
// queued behind it waits.
class HeldQueue {
    static QCoro::Task<> hold(SerialQueue& queue, std::shared_ptr<QSemaphore> gate) {
        auto work = [gate] { gate->acquire(); };
        return queue.run(work);
    }

public:
    HeldQueue(AppModel& model, const QString& folder)
        : HeldQueue(*model.studioQueue(folder)) {}
    explicit HeldQueue(SerialQueue& queue)
        : m_blocker(hold(queue, m_gate)) {}
    ~HeldQueue() {
        release();
        if (!m_blocker.isReady())
            QCoro::waitFor(m_blocker);
    }
    void release() {
        if (!m_released)
            m_gate->release();
        m_released = true;
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
    QCoro::Task<> m_blocker;
};

// Holds work on a worker where it calls pass() until the test opens the gate: work a test
// takes to be under way is then under way, however fast the worker. Open, it lets all work
// through; it opens as it goes, so a failed test leaves no worker waiting.
class Gate {
    struct State {
        QMutex mutex;
        QWaitCondition opened;
        bool open = false;
        int arrived = 0;
    };

public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }

    // What the held work calls; safe to keep after the gate went.
    std::function<void()> pass() const {
        return [state = m_state] {
            QMutexLocker lock(&state->mutex);
            ++state->arrived;
            while (!state->open)
                state->opened.wait(&state->mutex);
        };
    }
    void open() {
        QMutexLocker lock(&m_state->mutex);
        m_state->open = true;
        m_state->opened.wakeAll();
    }
    // How many times work came to the gate.
    int arrived() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->arrived;
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Keeps every shared worker (those of onWorker and QtConcurrent::run) busy until released:
// work handed to them meanwhile waits, however fast they would have done it.
class HeldWorkers {
public:
    HeldWorkers() {
        QThreadPool* pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start(m_gate.pass());
    }
    void release() { m_gate.open(); }

private:
    Gate m_gate;
};

// Updates: a relauncher that records what it was asked to do.
class FakeRelauncher final : public Relauncher {
public:
    bool relaunchAfterExit(const QString& executable) override {
        relaunched.push_back(executable);
        return starts;
    }
    void quit() override { ++quits; }

    std::vector<QString> relaunched;
    int quits = 0;
    bool starts = true;
};

} // namespace vok::testing

// Sessions, idle answers and the picker
namespace vok::testing {

// Saves the projects in the model's books and reloads the tracker, as a panel would find them.
inline void addProjects(AppModel& model, const QList<Project>& projects) {
    for (const Project& project : projects)
        model.store()->addManualProject(project);
    model.tracker()->reload();
}

// A finished session on a project, saved in the model's books (the tracker is not reloaded).
inline TimeEntry saveSession(AppModel& model, const Project& project, Instant startedAt,
                             double seconds) {
    TimeEntry entry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                    .machineName = QStringLiteral("Here"),
                    .startedAt = startedAt,
                    .endedAt = startedAt + seconds,
                    .projectSerial = project.serial,
                    .projectName = project.name,
                    .clientName = project.clientName,
                    .createdAt = startedAt,
                    .updatedAt = startedAt};
    model.store()->save(entry);
    return entry;
}

} // namespace vok::testing
