/*
 * Shows which project time belongs to as a tinted rounded label, either as a widget or painted
 * straight into another view. The static functions hold no state: they take the project and the
 * internal flag, and kindOf() makes the one decision from which text, colour, tooltip and spoken
 * label follow. The widget keeps a project, a size and the flag, and hands them to paint() when it
 * is drawn. A setter that changes something ends in refresh(), which brings the texts, the layout
 * and the picture up to date together.
 */
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Accessibility.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ShapeCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vok {

namespace {

constexpr double cornerRadius = 9;
constexpr double fillOpacity = 0.14;

} // namespace

ProjectBadge::ProjectBadge(const Project& project, Size size, bool isInternal, QWidget* parent)
    : QWidget(parent)
    , m_project(project)
    , m_size(size)
    , m_isInternal(isInternal) {
    // With a fixed policy the layout gives the badge exactly its sizeHint(), so the label is
    // neither stretched nor squeezed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void ProjectBadge::setProject(const Project& project) {
    m_project = project;
    refresh();
}

void ProjectBadge::setBadgeSize(Size size) {
    if (m_size == size)
        return;
    m_size = size;
    refresh();
}

void ProjectBadge::setInternal(bool isInternal) {
    if (m_isInternal == isInternal)
        return;
    m_isInternal = isInternal;
    refresh();
}

void ProjectBadge::refresh() {
    setToolTip(helpTextOf(m_project, m_isInternal));
    setSpokenName(this, spokenLabelOf(m_project, m_isInternal));
    // The size hint depends on the text and the badge size. Without this call the layout would
    // keep the old width after, say, a waiting project got its number.
    updateGeometry();
    update();
}

ProjectBadge::Kind ProjectBadge::kindOf(const Project& project, bool isInternal) {
    // Tested before the project is looked at, so a linked project still shows as internal while
    // the flag is set.
    if (isInternal)
        return Kind::internal;
    return project.isLinked() ? Kind::numbered : Kind::waiting;
}

QString ProjectBadge::textOf(const Project& project, bool isInternal) {
    switch (kindOf(project, isInternal)) {
    case Kind::internal:
        return QStringLiteral("internal");
    case Kind::numbered:
        return project.serial;
    case Kind::waiting:
        break;
    }
    return QStringLiteral("no number");
}

QColor ProjectBadge::colourOf(Kind kind) {
    switch (kind) {
    case Kind::internal:
        return Palette::internalWork();
    case Kind::numbered:
        return Palette::action();
    case Kind::waiting:
        break;
    }
    return Palette::waiting();
}

QString ProjectBadge::helpTextOf(const Project& project, bool isInternal) {
    switch (kindOf(project, isInternal)) {
    case Kind::internal:
        return QStringLiteral("Internal. Time that belongs to no project");
    case Kind::numbered:
        return QStringLiteral("Project ") + project.serial;
    case Kind::waiting:
        break;
    }
    return QStringLiteral("No project number yet. Time is kept, but the number is still needed");
}

QString ProjectBadge::spokenLabelOf(const Project& project, bool isInternal) {
    switch (kindOf(project, isInternal)) {
    case Kind::internal:
        return QStringLiteral("Internal work, no project");
    case Kind::numbered:
        return QStringLiteral("Project number ") + project.serial;
    case Kind::waiting:
        break;
    }
    return QStringLiteral("No project number yet");
}

QFont ProjectBadge::font(Size size) {
    QFont font(QStringLiteral("monospace"));
    // The hint makes Qt look for another fixed-width face when no family of that name is found.
    font.setStyleHint(QFont::Monospace);
    switch (size) {
    case Size::prominent:
        font.setPixelSize(17);
        break;
    case Size::regular:
        font.setPixelSize(14);
        break;
    case Size::compact:
        font.setPixelSize(12);
        break;
    }
    font.setWeight(QFont::DemiBold);
    return font;
}

QMargins ProjectBadge::padding(Size size) {
    switch (size) {
    case Size::prominent:
        return {10, 5, 10, 5};
    case Size::regular:
        return {9, 5, 9, 5};
    case Size::compact:
        break;
    }
    return {7, 3, 7, 3};
}

// Adds the padding to the measured text: at the regular size, text 40 wide and 17 high gives 40 +
// 9 + 9 = 58 by 17 + 5 + 5 = 27.
QSize ProjectBadge::idealSize(const QString& text, Size size) {
    const QFontMetrics metrics(font(size));
    const QMargins pad = padding(size);
    return {metrics.horizontalAdvance(text) + pad.left() + pad.right(),
            metrics.height() + pad.top() + pad.bottom()};
}

void ProjectBadge::paint(QPainter& painter, QPoint origin, const Project& project, Size size,
                         bool isInternal) {
    const QString text = textOf(project, isInternal);
    const QColor colour = colourOf(kindOf(project, isInternal));
    const QRect box(origin, idealSize(text, size));
    // The painter may be a list's own, so the font, pen and render hint set below must not leak
    // into what it draws next.
    painter.save();
    const QColor fill = Palette::faded(colour, fillOpacity);
    // The key is made from the fill colour, alpha included, in hexadecimal, so badges with
    // different fills get different keys. The drawing code uses the rectangle it is handed, not
    // the badge's place in the view.
    paintCachedShape(painter, QRectF(box), QStringLiteral("badge:%1").arg(fill.rgba(), 0, 16),
                     [&](QPainter& on, const QRectF& pill) {
                         on.setRenderHint(QPainter::Antialiasing);
                         QPainterPath shape;
                         shape.addRoundedRect(pill, cornerRadius, cornerRadius);
                         on.fillPath(shape, fill);
                     });
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font(size));
    painter.setPen(colour);
    // Taking the padding off again leaves just the measured text area, 40 by 17 in the example of
    // idealSize().
    painter.drawText(box.marginsRemoved(padding(size)), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize ProjectBadge::sizeHint() const {
    return idealSize(text(), m_size);
}

void ProjectBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPoint(0, 0), m_project, m_size, m_isInternal);
}

} // namespace vok
