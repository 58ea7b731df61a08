#pragma once

// What the screen tests read a screen by: its parts, found by their object names.

#include "model/ModelHarness.h"

#include <QLatin1String>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

    // The screen in `slot`, made by `make` at the first look and shown as the window shows
    // it: at the pane's size.
    static std::function<Screen&()> openedLate(std::unique_ptr<Screen>& slot,
                                               std::function<std::unique_ptr<Screen>()> make) {
        return [&slot, make = std::move(make)]() -> Screen& {
            if (!slot) {
                slot = make();
                slot->resize(965, 760);
                slot->show();
                VirtualTime::drain();
            }
            return *slot;
        };
    }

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
