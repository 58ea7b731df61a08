// The main thread while the studio folder's share never answers, with 1,000,000 sessions in
// the studio books: a heartbeat timer of 1 ms records the longest gap between its ticks (a
// stall of the event loop) during start-up, a switch away and back, a hand-in by hand, a stop
// with the history refresh after it, and the wait for local work at Quit. Goal: no stall over
// 50 ms, and Quit done within 3 s. A program rather than a Google Benchmark: each step runs
// once, on books that take a while to make.
//   bench_appmodel_hungshare [--sessions N] [--slices]

#include "BenchBooks.h"
#include "app/model/AppModel.h"
#include "app/model/SerialQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace vok;

namespace {

// Ticks every millisecond and keeps the longest gap since the last reset.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        reset();
    }
    void reset() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
    }
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double longestMilliseconds() {
        tick();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// How long one stretch of the main thread took, on the wall and on the CPU (the rest it
// waited: for a lock, the disk, or a CPU on a loaded machine), and what it was.
struct Slice {
    double wallMs;
    double cpuMs;
    QString what;
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times each event the main thread's loop hands out, so that a stall is named by the slice
// that made it: with --slices the longest of every step are listed.
class SlicedApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0)
            return QCoreApplication::notify(receiver, event);
        const QString what =
            QStringLiteral("%1 to %2")
                .arg(QString::number(int(event->type())),
                     QString::fromLatin1(receiver ? receiver->metaObject()->className()
                                                  : "nothing"));
        bool result = false;
        timed(what, [&] { result = QCoreApplication::notify(receiver, event); });
        return result;
    }

    // Runs `work` as one slice of its own. The stretch since the last slice is one too: the
    // loop's own work, or the thread not running at all.
    void timed(const QString& what, const std::function<void()>& work) {
        ++m_depth;
        const double startWall = wallMs();
        const double startCpu = threadCpuMs();
        if (m_lastEndWall > 0)
            m_slices.append({startWall - m_lastEndWall, startCpu - m_lastEndCpu,
                             QStringLiteral("between events")});
        work();
        --m_depth;
        m_lastEndWall = wallMs();
        m_lastEndCpu = threadCpuMs();
        m_slices.append({m_lastEndWall - startWall, m_lastEndCpu - startCpu, what});
    }

    // The slices since the last call, longest first; the next starts afresh.
    QList<Slice> takeSlices() {
        m_lastEndWall = 0;
        QList<Slice> slices = std::move(m_slices);
        m_slices.clear();
        std::sort(slices.begin(), slices.end(),
                  [](const Slice& a, const Slice& b) { return a.wallMs > b.wallMs; });
        return slices;
    }

private:
    double wallMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    int m_depth = 0;
    double m_lastEndWall = 0;
    double m_lastEndCpu = 0;
    QList<Slice> m_slices;
};

// Runs the event loop until `done` holds or `seconds` have gone.
void runUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QCoro::Task<> noteEnd(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

// Start-up as the program runs it: the model made, then its bootstrap.
QCoro::Task<> startUp(std::unique_ptr<AppModel>* model, std::shared_ptr<Defaults> defaults,
                      QString data, QString share, std::shared_ptr<QSemaphore> never) {
    *model = std::make_unique<AppModel>(defaults, Desktop{}, data);
    // The share hangs from the start: its queue is held for good.
    auto hang = [never] { never->acquire(); };
    QCoro::Task<> held = (*model)->studioQueue(share)->run(hang);
    Q_UNUSED(held);
    co_await (*model)->bootstrap();
}

QCoro::Task<> startAndStop(AppModel* model) {
    const QList<Project> projects = model->tracker()->projects();
    if (!projects.isEmpty())
        co_await model->start(projects.front());
    co_await model->stop();
}

struct Step {
    const char* name;
    double stallMs;
    double tookMs;
    bool finished;
    QList<Slice> longest;
};

} // namespace

int main(int argc, char** argv) {
    SlicedApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool listSlices = args.contains(QStringLiteral("--slices"));
    const int given = args.indexOf(QStringLiteral("--sessions"));
    const int sessions = given > 0 && given + 1 < args.size() ? args[given + 1].toInt() : 1'000'000;

    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString settingsFile = root.filePath(QStringLiteral("settings.json"));
    const QString share = root.filePath(QStringLiteral("share"));
    const Administration local{.id = QStringLiteral("default"), .name = QStringLiteral("Local")};
    const Administration studio{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")};
    {
        auto defaults = std::make_shared<Defaults>(settingsFile);
        AdministrationRegistry::saveAdministrations({local, studio}, *defaults);
        AdministrationRegistry::setCurrentAdministration(studio.id, *defaults);
        AppSettings(local.id, defaults).setChecksForUpdates(false);
        AppSettings settings(studio.id, defaults);
        settings.setSharedFolderPath(share);
        settings.setSharedSyncEnabled(true);
        settings.setAutoUploadEnabled(true);
        settings.setMachineName(QStringLiteral("Desk"));
    }
    QDir().mkpath(share);
    QTextStream out(stdout);
    out << "Making studio books of " << sessions << " sessions..." << Qt::endl;
    bench::fillBooks(data, settingsFile, sessions, true);

    auto defaults = std::make_shared<Defaults>(settingsFile);
    Heartbeat heartbeat;
    QList<Step> steps;
    const auto measure = [&](const char* name, const std::function<QCoro::Task<>()>& start,
                             double seconds) {
        heartbeat.reset();
        QElapsedTimer clock;
        clock.start();
        auto done = std::make_shared<bool>(false);
        app.takeSlices();
        std::optional<QCoro::Task<>> running;
        // The step's start runs until its first wait, outside any event.
        app.timed(QStringLiteral("the call"), [&] { running = noteEnd(start(), done); });
        runUntil([&] { return *done; }, seconds);
        steps.append({name, heartbeat.longestMilliseconds(), double(clock.nsecsElapsed()) / 1e6,
                      *done, app.takeSlices().mid(0, 3)});
    };

    auto never = std::make_shared<QSemaphore>();
    std::unique_ptr<AppModel> model;
    measure(
        "start-up", [&] { return startUp(&model, defaults, data, share, never); }, 30);
    measure(
        "switch to Local", [&] { return model->switchTo(local); }, 30);
    measure(
        "switch back to Studio", [&] { return model->switchTo(studio); }, 30);
    // Never ends while the share hangs: measured for 2 s.
    measure(
        "hand-in by hand (pending)", [&] { return model->uploadTimesheet(); }, 2);
    measure(
        "start, stop and the history refresh", [&] { return startAndStop(model.get()); }, 30);
    {
        heartbeat.reset();
        QElapsedTimer clock;
        clock.start();
        const bool allEnded = SerialQueue::waitForLocalWork(2000);
        steps.append({"Quit: wait for local work",
                      heartbeat.longestMilliseconds(),
                      double(clock.nsecsElapsed()) / 1e6,
                      allEnded,
                      {}});
    }

    out << Qt::left << qSetFieldWidth(40) << "step" << qSetFieldWidth(14) << "longest stall"
        << "took" << qSetFieldWidth(0) << "finished" << Qt::endl;
    for (const Step& step : steps)
        out << qSetFieldWidth(40) << step.name << qSetFieldWidth(14)
            << QStringLiteral("%1 ms").arg(step.stallMs, 0, 'f', 1)
            << QStringLiteral("%1 ms").arg(step.tookMs, 0, 'f', 0) << qSetFieldWidth(0)
            << (step.finished ? "yes" : "no") << Qt::endl;
    if (listSlices) {
        out << Qt::endl << "longest slices of the main thread (wall, CPU, what)" << Qt::endl;
        for (const Step& step : steps) {
            out << step.name << Qt::endl;
            for (const Slice& slice : step.longest)
                out << QStringLiteral("  %1 ms  %2 ms  %3")
                           .arg(slice.wallMs, 6, 'f', 1)
                           .arg(slice.cpuMs, 6, 'f', 1)
                           .arg(slice.what)
                    << Qt::endl;
        }
    }
    out.flush();
    std::fflush(nullptr);
    // The held queue never ends: leave as the program does at Quit.
    ::_exit(0);
}
