#pragma once

// What the tests on a real desktop share: frames as the window manager drew them, waiting for
// it to settle, and pictures of the whole screen.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>

namespace vok::testing {

inline std::string text(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// The window's frame as the window manager drew it.
inline QRect frameOf(const QWidget& widget) {
    return widget.windowHandle() ? widget.windowHandle()->frameGeometry() : QRect();
}

// Waits until the window manager framed and placed `widget` and it stopped moving.
inline bool settledOnDesktop(QWidget& widget) {
    if (!QTest::qWaitForWindowExposed(&widget, 10000))
        return false;
    QRect last;
    int still = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect frame = frameOf(widget);
            const bool framed = frame != widget.windowHandle()->geometry();
            still = framed && frame == last ? still + 1 : 0;
            last = frame;
            return still >= 10;
        },
        10000);
}

// The frame once `placed` holds for it, or as it is after five seconds. A busy desktop reports
// a frame late, so a window can stand still for a moment before it is put where it belongs.
template <typename Placed>
QRect frameWhenPlaced(const QWidget& widget, Placed placed) {
    QRect frame = frameOf(widget);
    static_cast<void>(QTest::qWaitFor(
        [&] {
            frame = frameOf(widget);
            return placed(frame);
        },
        5000));
    return frame;
}

// The whole screen as a person sees it, to VOK_DESKTOP_SHOTS/`name`.png when that is set.
inline void picture(const QString& name) {
    const QString folder = qEnvironmentVariable("VOK_DESKTOP_SHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Within two pixels: the window manager rounds a frame's halves its own way.
inline bool near(const QPoint& a, const QPoint& b) {
    return qAbs(a.x() - b.x()) <= 2 && qAbs(a.y() - b.y()) <= 2;
}

} // namespace vok::testing
