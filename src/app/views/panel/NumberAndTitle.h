#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace vok {

class PanelText;
class SymbolView;

// A project's number badge, with a pause mark before it while paused, and a title under it
// (two lines at most, the whole title in its tooltip). An empty title takes no room.
class NumberAndTitle : public QWidget {
    Q_OBJECT
public:
    explicit NumberAndTitle(QWidget* parent = nullptr);

    // Takes the badge the caller made; the old one is deleted.
    void setBadge(QWidget* badge);
    QWidget* badge() const { return m_badge; }
    void setTitle(const QString& title);
    QString title() const;
    void setPaused(bool paused);
    bool isPaused() const;

private:
    QHBoxLayout* m_row;
    SymbolView* m_pause;
    QPointer<QWidget> m_badge;
    PanelText* m_title;
};

} // namespace vok
