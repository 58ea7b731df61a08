/*
 * Turns the model's tracking state into what is displayed: a symbol name, an optional caption, a
 * spoken sentence and a tray look. The static functions read the model afresh on each call. The
 * object keeps the last State and Look; signals from the model, tracker and settings lead to
 * update(), which derives both again and emits changed() if either differs. Painting stands apart:
 * rendered() gets its symbol and caption from the caller and lays the text out with TabularText.
 */
#include "app/MenuBarLabel.h"

#include "AppSettings.h"
#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "model/DurationText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace vok {

QString MenuBarLabel::symbolName(const AppModel& model) {
    const Tracker& tracker = *model.tracker();
    // The order of the tests is the priority: a paused session past the warning hours, with an
    // update waiting, still gives "pause.circle.fill".
    if (tracker.isPaused())
        return QStringLiteral("pause.circle.fill");
    if (model.runningTooLong())
        return QStringLiteral("clock.badge.exclamationmark.fill");
    const bool update = model.availableUpdate().has_value();
    if (tracker.isRunning())
        return update ? QStringLiteral("clock.badge.fill") : QStringLiteral("clock.fill");
    return update ? QStringLiteral("clock.badge") : QStringLiteral("clock");
}

QString MenuBarLabel::time(const AppModel& model) {
    const double elapsed = model.tracker()->elapsed();
    if (model.settings()->timeFormat() == AppSettings::TimeFormat::decimal)
        return decimalString(elapsed, QLocale());
    return clockString(elapsed);
}

std::optional<QString> MenuBarLabel::runningProject(const AppModel& model) {
    const auto& session = model.tracker()->current();
    if (!session)
        return std::nullopt;
    // The number; the name for internal work and for a project still waiting for its number.
    const QString text = session->projectSerialForDisplay();
    // Nothing rather than an empty text, so that caption() falls back to the time alone and does
    // not end in its two separating spaces.
    if (text.isEmpty())
        return std::nullopt;
    return shortened(text);
}

std::optional<QString> MenuBarLabel::caption(const AppModel& model) {
    if (!model.tracker()->isTracking())
        return std::nullopt;
    const auto style = model.settings()->menuBarStyle();
    if (style == AppSettings::MenuBarStyle::clockOnly)
        return std::nullopt;
    const QString elapsed = time(model);
    if (style == AppSettings::MenuBarStyle::timeAndProject)
        if (const auto project = runningProject(model))
            return elapsed + QStringLiteral("  ") + *project;
    return elapsed;
}

QString MenuBarLabel::accessibilityLabel(const AppModel& model) {
    QString update;
    // The addition brings its own comma, so it can follow either sentence below, or stay empty.
    if (const auto& available = model.availableUpdate())
        update = QStringLiteral(", version ") + available->manifest.version +
                 QStringLiteral(" available");
    const Tracker& tracker = *model.tracker();
    const auto& session = tracker.current();
    if (!session)
        return QStringLiteral("Vok: not tracking") + update;
    return QStringLiteral("Vok: ") +
           (tracker.isPaused() ? QStringLiteral("paused on") : QStringLiteral("tracking")) +
           QLatin1Char(' ') + session->projectName + QStringLiteral(", ") +
           coarseString(tracker.elapsed()) + update;
}

MenuBarLabel::State MenuBarLabel::stateOf(const AppModel& model) {
    return {symbolName(model), caption(model), accessibilityLabel(model)};
}

TrayIcon::Look MenuBarLabel::lookOf(const AppModel& model) {
    const Tracker& tracker = *model.tracker();
    TrayIcon::Look look;
    look.update = model.availableUpdate().has_value();
    // Without a session only the update mark is set; state and time keep their defaults.
    if (!tracker.current())
        return look;
    // An idle report comes before the pause: a paused tracker with a report open shows as away.
    if (model.idleReport())
        look.state = TrayIcon::State::away;
    else if (tracker.isPaused())
        look.state = TrayIcon::State::paused;
    else
        look.state = TrayIcon::State::running;
    look.longRunning = model.runningTooLong();
    if (model.settings()->menuBarStyle() != AppSettings::MenuBarStyle::clockOnly)
        look.time = TrayIcon::hoursAndMinutes(tracker.elapsed());
    return look;
}

QString MenuBarLabel::shortened(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype cut = 0; // where the 15th character ends
    // Sixteen characters come back whole. With seventeen, the cut is noted at the 15th boundary
    // and the 17th ends the loop: 15 characters and the ellipsis, 16 in all. Boundaries are string
    // positions, so the cut never splits a character made of several code units.
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == projectTextLimit - 1)
            cut = graphemes.position();
        if (count > projectTextLimit)
            return text.left(cut) + QChar(0x2026);
    }
    return text;
}

namespace {

// Text drawn with every digit in a cell as wide as the widest digit, so a ticking clock does
// not shift what follows it: Qt 6.4 cannot ask the font for its tabular figures.
class TabularText {
public:
    TabularText(const QFont& font, const QString& text)
        : m_metrics(font)
        , m_text(text) {
        for (char16_t d = u'0'; d <= u'9'; ++d)
            m_digit = std::max(m_digit, m_metrics.horizontalAdvance(QChar(d)));
    }

    qreal width() const {
        qreal x = 0;
        forEachRun([&](const QString& run, bool digit) { x += advance(run, digit); });
        return x;
    }

    void draw(QPainter& painter, QPointF baseline) const {
        // The baseline is a copy, moved on by each run's advance; width() adds up the same
        // advances, so the measured and the drawn text agree.
        forEachRun([&](const QString& run, bool digit) {
            if (digit) {
                // Centres a narrow digit in its cell: one 6 wide in a cell of 8 starts 1 further
                // right.
                const qreal inset = (m_digit - m_metrics.horizontalAdvance(run)) / 2;
                painter.drawText(baseline + QPointF(inset, 0), run);
            } else {
                painter.drawText(baseline, run);
            }
            baseline.rx() += advance(run, digit);
        });
    }

private:
    qreal advance(const QString& run, bool digit) const {
        return digit ? m_digit : m_metrics.horizontalAdvance(run);
    }

    // Each ASCII digit alone, everything between digits as one run.
    template <typename F>
    void forEachRun(F&& f) const {
        // The start of the text not yet handed out. "12:05" gives "1", "2", ":", "0", "5"; between
        // neighbouring digits start equals i, so no empty run is passed on.
        qsizetype start = 0;
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                continue;
            if (i > start)
                f(m_text.mid(start, i - start), false);
            f(QString(c), true);
            start = i + 1;
        }
        // What follows the last digit, or the whole text when it has none.
        if (start < m_text.size())
            f(m_text.mid(start), false);
    }

    QFontMetricsF m_metrics;
    QString m_text;
    qreal m_digit = 0;
};

} // namespace

QImage MenuBarLabel::rendered(const QIcon& symbol, const std::optional<QString>& caption,
                              int pixelSize, const QColor& color) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    const TabularText text(font, caption.value_or(QString()));
    const QFontMetricsF metrics(font);

    const int symbolSide = symbol.isNull() ? 0 : pixelSize + 1;
    const qreal gap = caption ? 5 : 0;
    const qreal textWidth = caption ? text.width() : 0;
    const qreal textHeight = caption ? metrics.height() : 0;
    // Rounded up so that a fraction of a pixel is not cut off: at pixel size 13 a symbol of 14,
    // the gap of 5 and a text of 30.4 make 50.
    const int width = int(std::ceil(symbolSide + gap + textWidth));
    const int height = int(std::ceil(std::max<qreal>(symbolSide, textHeight)));

    // At least one pixel each way: without symbol and caption both sizes are 0, and a painter
    // cannot begin on a null image.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (symbolSide > 0)
        symbol.paint(&painter, QRect(0, (height - symbolSide) / 2, symbolSide, symbolSide));
    if (caption) {
        painter.setFont(font);
        painter.setPen(color);
        const qreal top = (height - textHeight) / 2;
        // drawText places text by its baseline, hence the ascent below the top of the centred
        // line.
        text.draw(painter, QPointF(symbolSide + gap, top + metrics.ascent()));
    }
    return image;
}

// The model is kept by reference and must outlive this object. State and look are filled before
// any signal is connected, so update() always has values to compare with.
MenuBarLabel::MenuBarLabel(const AppModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_state(stateOf(model))
    , m_look(lookOf(model)) {
    connect(&model, &AppModel::availableUpdateChanged, this, [this] { update(); });
    connect(&model, &AppModel::idleReportChanged, this, [this] { update(); });
    const auto changed = [this] { update(); };
    auto* books = new BooksFollower(model, this);
    for (auto signal : {&Tracker::currentChanged, &Tracker::nowChanged})
        books->onTracker(signal, changed);
    for (auto signal : {&AppSettings::menuBarStyleChanged, &AppSettings::timeFormatChanged,
                        &AppSettings::longRunningWarningHoursChanged})
        books->onSettings(signal, changed);
    // A switch replaces the object whose signals were followed, so the values are derived again
    // from the new one.
    books->afterTrackerSwitch(changed);
    books->afterSettingsSwitch(changed);
    update();
}

void MenuBarLabel::update() {
    State state = stateOf(m_model);
    TrayIcon::Look look = lookOf(m_model);
    // A tick that alters neither the texts nor the look ends here, sparing listeners a needless
    // redraw.
    if (state == m_state && look == m_look)
        return;
    // Stored before the signal, so a slot that reads state() or look() gets the new values.
    m_state = std::move(state);
    m_look = std::move(look);
    Q_EMIT changed();
}

} // namespace vok
