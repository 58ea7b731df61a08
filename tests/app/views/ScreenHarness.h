#pragma once

// What the screen tests read a screen by: its parts, found by their object names.

#include <QLatin1String>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace vok::testing {

// Whether asking for a part the screen lacks fails the test, or only answers none.
enum class MissingPart { isNone, fails };

// `shown` gives the screen, made at its first call where a test opens it late.
template <typename Screen>
class ScreenHarness {
public:
    explicit ScreenHarness(std::function<Screen&()> shown,
                           MissingPart missing = MissingPart::isNone)
        : m_shown(std::move(shown))
        , m_missing(missing) {}

    Screen& shown() const { return m_shown(); }

    template <typename T = QWidget>
    T* part(const char* name) const {
        T* found = shown().template findChild<T*>(QLatin1String(name));
        if (m_missing == MissingPart::fails) {
            EXPECT_NE(found, nullptr) << name;
        }
        return found;
    }

    // Would show were the screen on screen; a part it lacks does not.
    bool shows(const char* name) const {
        Screen& screen = shown();
        auto* widget = screen.template findChild<QWidget*>(QLatin1String(name));
        return widget && widget->isVisibleTo(&screen);
    }

private:
    std::function<Screen&()> m_shown;
    MissingPart m_missing;
};

} // namespace vok::testing
