#pragma once

// Fakes of the desktop back-ends the system services run on, over the model harness's
// virtual time.

#include "app/model/ServiceBackends.h"
#include "model/ModelHarness.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace vok::testing {

// A keyboard and mouse: the idle time is the time since the last input.
class FakeIdleSource final : public IdleTimeSource {
public:
    QCoro::Task<std::optional<double>> idleSeconds() override {
        reads.push_back(Clock::now());
        if (!lastInput)
            co_return std::nullopt;
        co_return Clock::now() - *lastInput;
    }
    void input() { lastInput = Clock::now(); }

    std::optional<Instant> lastInput; // none: the desktop does not answer
    std::vector<Instant> reads;
};

class FakeHotKey final : public HotKeyBackend {
public:
    QCoro::Task<bool> grab() override {
        ++grabs;
        if (answerAfter)
            co_await answerAfter->finished();
        const bool ok = grabAnswers.empty() ? true : grabAnswers.front();
        if (!grabAnswers.empty())
            grabAnswers.erase(grabAnswers.begin());
        held = ok;
        co_return ok;
    }
    void release() override {
        ++releases;
        held = false;
    }
    void press() { Q_EMIT pressed(); }

    std::vector<bool> grabAnswers; // in turn; true once they run out
    Wake* answerAfter = nullptr;   // the desktop answers once this is finished
    int grabs = 0;
    int releases = 0;
    bool held = false;
};

struct Posted {
    Instant at;
    Notifier::Notification notification;
};

class FakeNotifier final : public Notifier {
public:
    QCoro::Task<bool> canNotify() override {
        ++asked;
        co_return allowed;
    }
    QCoro::Task<> post(Notification notification) override {
        posted.push_back({Clock::now(), std::move(notification)});
        co_return;
    }
    void press(const QString& actionId) {
        Q_EMIT actionInvoked(posted.empty() ? QString() : posted.back().notification.requestId,
                             actionId);
    }
    // The running seconds of each reminder, from its request id.
    std::vector<qint64> remindedAt() const {
        std::vector<qint64> seconds;
        for (const Posted& p : posted)
            seconds.push_back(p.notification.requestId.section(QLatin1Char('-'), -1).toLongLong());
        return seconds;
    }

    bool allowed = true;
    int asked = 0;
    std::vector<Posted> posted;
};

class FakeAutostart final : public AutostartBackend {
public:
    bool isEnabled() const override { return enabled; }
    std::optional<QString> enable() override {
        ++calls;
        if (!refusal)
            enabled = true;
        return refusal;
    }
    std::optional<QString> disable() override {
        ++calls;
        if (!refusal)
            enabled = false;
        return refusal;
    }
    std::optional<QString> bringUpToDate() override {
        ++updates;
        return std::nullopt;
    }

    bool enabled = false;
    int calls = 0;
    int updates = 0;
    std::optional<QString> refusal;
};

} // namespace vok::testing
