#pragma once

#include "app/TrayIcon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

namespace vok {

class AppModel;

// What the tray shows of the tracker: a status symbol, a caption with the elapsed time and
// the project while a session is current, and a spoken text. Everything is derived from the
// model; the object only tells when any of the three changed. It runs no timer: the
// tracker's clock moves it while a session is current, and nothing does while none is.
class MenuBarLabel : public QObject {
    Q_OBJECT
public:
    struct State {
        QString symbolName;
        std::optional<QString> caption;
        QString accessibilityLabel;
        bool operator==(const State&) const = default;
    };

    // Longer project texts are cut to 15 characters and an ellipsis.
    static constexpr int projectTextLimit = 16;

    static QString symbolName(const AppModel& model);
    // The current session's elapsed time in the chosen format; zero without one.
    static QString time(const AppModel& model);
    // The current session's short project text, if any.
    static std::optional<QString> runningProject(const AppModel& model);
    static std::optional<QString> caption(const AppModel& model);
    static QString accessibilityLabel(const AppModel& model);
    static State stateOf(const AppModel& model);
    // The tray picture's state, with the elapsed hours and minutes while a session is open
    // (none in the clock-only style); the shell leaves the time out where the host draws the
    // caption.
    static TrayIcon::Look lookOf(const AppModel& model);
    // The text whole up to the limit, else its first characters and "…"; characters as a
    // reader counts them (an emoji or a letter with its accents is one).
    static QString shortened(const QString& text);

    // The symbol and the caption as one image, drawn in `color` at a font of `pixelSize`; the
    // symbol a pixel taller than the font.
    static QImage rendered(const QIcon& symbol, const std::optional<QString>& caption,
                           int pixelSize, const QColor& color = Qt::black);

    explicit MenuBarLabel(const AppModel& model, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    const TrayIcon::Look& look() const { return m_look; }

Q_SIGNALS:
    void changed();

private:
    void update();

    const AppModel& m_model;
    State m_state;
    TrayIcon::Look m_look;
};

} // namespace vok
