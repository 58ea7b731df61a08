#pragma once

#include "app/desktop/PortalColourScheme.h"

#include <QIcon>
#include <QObject>
#include <QPalette>

namespace vok {

// The program's look on the desktop: the application icon, and the palette that follows the
// desktop's colour-scheme preference. Where the desktop prefers dark and the toolkit's own
// palette is light (GNOME, Xfce), a dark palette; where it prefers light and the palette we
// started with is dark, a light one; otherwise the toolkit's own (KDE's colours arrive
// through it).
class Appearance : public QObject {
    Q_OBJECT
public:
    explicit Appearance(PortalColourScheme* scheme, QObject* parent = nullptr);

    static QIcon applicationIcon();
    static QPalette paletteFor(PortalColourScheme::Preference preference, const QPalette& own);

private:
    void follow();

    PortalColourScheme* m_scheme;
    QPalette m_own;
};

} // namespace vok
