/*
 * Keeps a screen's headings and toolbar for the window around it, and silences the screen once its
 * section closes.
 */
#include "app/views/components/Screen.h"

#include <QAbstractAnimation>
#include <QTimer>

namespace vok {

Screen::Screen(QWidget* parent)
    : QWidget(parent) {
    setMinimumSize(580, 440);
}

Screen::~Screen() {
    // The window may have taken the toolbar into its own layout.
    delete m_toolbar.data();
}

void Screen::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT headingChanged();
}

void Screen::setSubtitle(const QString& subtitle) {
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    Q_EMIT headingChanged();
}

void Screen::leave(const QList<const QObject*>& sources) {
    hide();
    QList<QObject*> listeners = findChildren<QObject*>();
    listeners.append(this);
    // The toolbar may sit in the window's layout by now, where findChildren() on the screen does
    // not reach it, so it and its children are added separately.
    if (m_toolbar) {
        m_toolbar->hide();
        listeners += m_toolbar->findChildren<QObject*>();
        listeners.append(m_toolbar);
    }
    // Cuts every signal from each source to these listeners, while connections among the listeners
    // themselves stay.
    for (const QObject* source : sources)
        if (source)
            for (QObject* listener : std::as_const(listeners))
                QObject::disconnect(source, nullptr, listener, nullptr);
    for (QObject* listener : std::as_const(listeners)) {
        if (auto* timer = qobject_cast<QTimer*>(listener))
            timer->stop();
        else if (auto* animation = qobject_cast<QAbstractAnimation*>(listener))
            animation->stop();
    }
}

void Screen::setToolbar(QWidget* toolbar) {
    m_toolbar = toolbar;
    // A toolbar that already has a parent stays where it is.
    if (toolbar && !toolbar->parent())
        toolbar->setParent(this);
}

} // namespace vok
