#pragma once

// The screenshot program's scenes: each builds a view in a state, and the program renders it
// light and dark to PNG files for a person to look at.

#include "model/ModelHarness.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace vok::shots {

// One rendering of a scene: a fresh model on virtual time in a temporary folder, and the
// place the pictures go.
class Shot {
public:
    Shot(QString folder, QString scene, bool dark);
    ~Shot();

    // A model at Wednesday 2026-03-04 10:00 UTC, bootstrapped, no session.
    AppModel& model();
    testing::Computer& computer() { return *m_computer; }
    testing::VirtualTime& time() { return *m_time; }
    bool dark() const { return m_dark; }

    // Lays `widget` out at its size hint (or `size`), paints it and writes
    // <scene>[-<variant>]-<light|dark>.png; `focus`, when given, has the keyboard focus of an
    // active window.
    void take(QWidget& widget, const QString& variant = {}, QSize size = {},
              QWidget* focus = nullptr);

private:
    QString m_folder;
    QString m_scene;
    bool m_dark;
    std::shared_ptr<testing::VirtualTime> m_time;
    std::unique_ptr<testing::Computer> m_computer;
    std::unique_ptr<AppModel> m_model;
};

using Scene = std::function<void(Shot&)>;

// Registers a scene at static initialisation: `static Registration r("panel", [](Shot& s){..});`
struct Registration {
    Registration(const char* name, Scene scene);
};

} // namespace vok::shots
