#include "app/Appearance.h"

#include "app/views/components/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QSvgRenderer>

namespace vok {

Appearance::Appearance(PortalColourScheme* scheme, QObject* parent)
    : QObject(parent)
    , m_scheme(scheme)
    , m_own(QApplication::palette()) {
    if (!m_scheme)
        return;
    connect(m_scheme, &PortalColourScheme::preferenceChanged, this, &Appearance::follow);
    follow();
}

QIcon Appearance::applicationIcon() {
    // Drawn here rather than left to an icon-engine plug-in that may be missing.
    static const QIcon icon = [] {
        QIcon drawn;
        QSvgRenderer svg(QStringLiteral(":/nl.tamwick.Vok.svg"));
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            svg.render(&painter);
            painter.end();
            drawn.addPixmap(pixmap);
        }
        return drawn;
    }();
    return icon;
}

QPalette Appearance::paletteFor(PortalColourScheme::Preference preference, const QPalette& own) {
    using Preference = PortalColourScheme::Preference;
    if (preference == Preference::dark && !Palette::isDark(own))
        return Palette::darkPalette();
    // A start under a dark desktop hands us dark colours as our own: a later wish for light
    // must not keep them.
    if (preference == Preference::light && Palette::isDark(own)) {
        const QPalette standard = QApplication::style()->standardPalette();
        return Palette::isDark(standard) ? QPalette(QColor(239, 239, 239)) : standard;
    }
    return own;
}

void Appearance::follow() {
    const QPalette wanted = paletteFor(m_scheme->preference(), m_own);
    if (wanted != QApplication::palette())
        QApplication::setPalette(wanted);
}

} // namespace vok
