#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace vok {

// A screen of the main window's detail pane. The window shows its title (in the title bar
// and above the screen), its subtitle under the title, and its toolbar in a strip at the top
// of the pane. A screen is made anew each time its section opens and deleted when it closes.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // The toolbar's controls in one row, or null; the window lays it out, the screen owns it.
    QWidget* toolbar() const { return m_toolbar; }

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);

    // Its section closed. It may live on until the event loop deletes it (a menu's or a
    // dialog's own loop holds that off): from now on it hears nothing of `sources` (the model,
    // the tracker, the settings), stops its timers and animations and stays hidden, so it
    // neither ticks nor tells readers anything.
    void leave(const QList<const QObject*>& sources);

Q_SIGNALS:
    // The title or the subtitle changed.
    void headingChanged();

protected:
    // Hands the toolbar row to the window; call once, from the constructor.
    void setToolbar(QWidget* toolbar);

private:
    QString m_title;
    QString m_subtitle;
    QPointer<QWidget> m_toolbar;
};

} // namespace vok
