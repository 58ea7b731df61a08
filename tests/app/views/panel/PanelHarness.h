#pragma once

// A panel on a real model on virtual time, with a picker stand-in that has a search field.

#include "../ScreenHarness.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gmock/gmock.h>

namespace vok::testing {

// Public: the table tests' arrangements reach the fixture through a reference.
class PanelTest : public ModelTest, public ScreenHarness<TrackerPopover> {
public:
    PanelTest()
        : ScreenHarness([this]() -> TrackerPopover& { return *panel; }) {
        run(model->bootstrap());
        auto* picker = new QWidget;
        auto* column = new QVBoxLayout(picker);
        search = new QLineEdit;
        search->setObjectName(QStringLiteral("searchField"));
        column->addWidget(search);
        panel->setPicker(picker);
    }
    ~PanelTest() override {
        panel.reset();
        model.reset();
    }

    QString text(const char* name) const {
        QWidget* widget = part(name);
        return widget ? widget->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(const char* name) const {
        auto* button = part<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        VirtualTime::drain();
    }
    // Sends a key to the panel's root as a focused child would pass it on; true when consumed.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(panel.get(), &event);
        return event.isAccepted();
    }
    // Shows the panel as the active window, so its shortcuts answer.
    void showActive() const {
        panel->show();
        panel->activateWindow();
        VirtualTime::drain();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }
    // Moves the clock on and lets the tracker read it.
    void wait(double seconds) const {
        time->advance(seconds);
        model->tracker()->reload();
        VirtualTime::drain();
    }
    PanelState& state() const { return panel->state(); }

    std::unique_ptr<TrackerPopover> panel = std::make_unique<TrackerPopover>(*model);
    QLineEdit* search = nullptr;
};

} // namespace vok::testing
