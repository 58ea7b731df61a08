#include "app/views/components/Screen.h"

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

void Screen::setToolbar(QWidget* toolbar) {
    m_toolbar = toolbar;
    if (toolbar && !toolbar->parent())
        toolbar->setParent(this);
}

} // namespace vok
