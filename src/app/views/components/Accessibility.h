#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vok {

// Keeps a decoration (a symbol beside a text that says the same, a hairline, artwork) out of
// what screen readers read: it reports itself invisible to them, with nothing inside; when
// `unlessNamed`, only for as long as it has no accessible name. Call it where it is made.
void hideFromReaders(QWidget* widget, bool unlessNamed = false);

// A widget that paints its text reads it out through this: screen readers see static text
// named by `spokenText()` (the widget's accessible name wins when set), asked for afresh every
// time, so it is current whenever it is read.
class SpokenText {
public:
    SpokenText();
    virtual ~SpokenText() = default;
    virtual QString spokenText() const = 0;
};

// Sets the widget's accessible name, and tells screen readers only when it really changed:
// Qt tells them on every call, and a view that refreshes each second would repeat itself.
void setSpokenName(QWidget* widget, const QString& name);

// Tells screen readers that what `widget` reads out changed.
void announceNameChange(QWidget* widget);
// Makes `widget` a message rather than a label: readers list it as a notification, and each
// `announceMessage` has its text spoken wherever the focus is. Call it where it is made.
// Readers speak a notification whenever it shows, a window opening included: `message`
// false has it read as plain text until it is a message again, for words already spoken.
void readAsMessage(QWidget* widget, bool message = true);
// Has screen readers speak the message `widget` shows now: a changed name alone is only
// heard where the focus is. Readers speak a message as it shows, so one `appearing` now is
// spoken by Qt's own word that it shows; one already showing is said to show again.
void announceMessage(QWidget* widget, bool appearing = false);
// Makes `button` one that opens and closes what follows it (an answer under its question):
// readers hear it as expandable, expanded or collapsed, and each change as it happens.
void setExpandedForReaders(QAbstractButton* button, bool expanded);
// Tells screen readers that the keyboard's focus is on `widget` (its child `child` when
// given): for a focus Qt does not report, such as one kept while a window was away.
void announceFocus(QWidget* widget, int child = -1);
// What readers were told of a widget: its text changed, or it is a message to speak now.
enum class Announcement { changedText, message };
// Hears every announcement and every name `setSpokenName` sends. Qt hands them to its update
// handler only while a screen reader listens, which no test has; tests listen here instead.
// None: nobody else listens.
void setAnnouncementListener(std::function<void(const QWidget*, Announcement)> listener);

// A sentence for screen readers alone, where the screen only changes a label nobody's focus is
// on (what a press did): a notification without pixels, spoken at each say() and at no other
// time, not when its window shows again. Its window must be showing.
class ReaderNote : public QWidget {
public:
    explicit ReaderNote(QWidget* parent);
    void say(const QString& sentence);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// When a running clock is worth announcing: when it starts, pauses or resumes, and when a
// whole minute passes; a screen reader told every second would talk of nothing else.
class ClockAnnouncement {
public:
    // Whether the clock showing `seconds` should be announced now; counts it as announced.
    bool due(double seconds, bool isPaused);
    // The clock stopped: whatever it shows next is announced.
    void reset() { m_minute = -1; }

private:
    qint64 m_minute = -1;
    bool m_paused = false;
};

} // namespace vok
