#pragma once

#include <QObject>

#include <memory>

namespace vok {

// What a job's handles share: the flag and the news that it was cancelled (sleeps wait on it).
class JobState : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
Q_SIGNALS:
    void wasCancelled();
};

// The handle of a cancellable job on the main thread (a loop, a time-out, a pending search).
// Copies name the same job; two handles are equal when they do. Cancelling only raises the
// flag and wakes the job's sleep: the job itself checks isCancelled() after every await and
// returns.
class Job {
public:
    // A handle that names no job; cancelling it does nothing.
    Job() = default;

    static Job make();

    void cancel() const;
    bool isCancelled() const;
    bool isValid() const { return m_state != nullptr; }

    JobState* state() const { return m_state.get(); }

    bool operator==(const Job& other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<JobState> m_state;
};

} // namespace vok
