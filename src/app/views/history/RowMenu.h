#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

class QPainter;
class QVariantAnimation;

namespace vok {

struct Motion;

// The ellipsis at the trailing end of a History row that opens the row's actions. It is drawn
// at full strength while its row is hovered and all but invisible otherwise, keeping its place
// so the row never shifts. The list builds the items afresh at each opening.
namespace RowMenu {

constexpr int width = 26;
constexpr int height = 24;
// Never quite 0: the button stays where it is and can still be hit.
constexpr double hiddenOpacity = 0.001;

// How the hover states and the button's fade move.
Motion motion();
// The button's opacity at a hover level between 0 and 1.
double opacityAt(double level);
// The ellipsis in `rect`, with the pressed or pointed-at backdrop.
void paint(QPainter& painter, const QRect& rect, double opacity, bool pointed, bool pressed,
           qreal devicePixelRatio);

} // namespace RowMenu

// The hover levels of the list's rows, by the row's key: 0 at rest, 1 under the pointer, eased
// both ways. A row leaves no trace once it is back at rest.
class RowHover : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Moves the row toward hovered or at rest. Returns the running animation, or nullptr when
    // the change landed at once.
    QVariantAnimation* set(const QString& key, bool hovering);
    double level(const QString& key) const { return m_levels.value(key, 0.0); }
    bool isHovering(const QString& key) const { return m_targets.contains(key); }

Q_SIGNALS:
    void changed();

private:
    QHash<QString, double> m_levels;
    QSet<QString> m_targets;
};

} // namespace vok
