#pragma once

#include "app/model/Job.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

namespace vok {

// A one-shot event a coroutine awaits: finish() wakes it on the next turn of the event loop
// (never inside the caller of finish()), and a Wake destroyed unfinished wakes it too, so no
// awaiting coroutine is left suspended for ever.
class Wake : public QObject {
    Q_OBJECT
public:
    Wake() = default;
    ~Wake() override;

    // Resolves once finish() has been delivered; at once when it already was.
    QCoro::Task<> finished();

    void finish();
    void finishWhenCancelled(const Job& job);
    void finishAfter(double seconds);
    bool isFinished() const { return m_done; }

Q_SIGNALS:
    void done();

private:
    void deliver();

    bool m_done = false;
    bool m_scheduled = false;
};

} // namespace vok
