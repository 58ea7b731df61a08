#pragma once

#include "FocusRing.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace vok::testing {

// Walks the Tab chain of a window as a person does, and says which of its stops a person or a
// reader would meet as nothing: a press that leaves no control focused or the same one, a
// stop without a name, or one that draws no sign of its focus.
class TabChain {
public:
    using Settle = std::function<void()>;

    struct Walk {
        // Each control Tab stops on, once round from where the focus is as the window shows.
        QList<QWidget*> stops;
        // Presses that reach no other control, one "after class#name: what" each.
        QStringList lost;
    };

    static Walk walk(
        QWidget& window, const Settle& settle = [] { QApplication::processEvents(); }) {
        Walk walk;
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            walk.lost << QStringLiteral("the window never became active");
            return walk;
        }
        settle();
        if (!QApplication::focusWidget())
            QTest::keyClick(&window, Qt::Key_Tab);
        for (int i = 0; i < 80; ++i) {
            QWidget* at = QApplication::focusWidget();
            const QString after =
                walk.stops.isEmpty() ? QStringLiteral("opening") : describe(walk.stops.last());
            if (!at) {
                walk.lost << QStringLiteral("after ") + after + QStringLiteral(": no control");
                break;
            }
            if (walk.stops.contains(at)) {
                if (at == walk.stops.last())
                    walk.lost << QStringLiteral("after ") + after + QStringLiteral(": itself");
                break;
            }
            walk.stops.append(at);
            QTest::keyClick(at, Qt::Key_Tab);
        }
        return walk;
    }

    // The control stops of `window`.
    static QList<QWidget*> stops(
        QWidget& window, const Settle& settle = [] { QApplication::processEvents(); }) {
        return walk(window, settle).stops;
    }

    // What a person or a reader meets as nothing on the way round `window`, one a line.
    static QStringList silentStops(
        QWidget& window, const Settle& settle = [] { QApplication::processEvents(); }) {
        const Walk chain = walk(window, settle);
        QStringList found = chain.lost;
        if (chain.stops.size() < 2)
            found << QStringLiteral("fewer than two stops");
        for (QWidget* stop : chain.stops) {
            if (!named(stop))
                found << describe(stop) + QStringLiteral(": no name");
            QWidget* other = stop == chain.stops.first() ? chain.stops.last() : chain.stops.first();
            if (const int marked = focusMark(stop, other); marked < leastMark(stop))
                found << describe(stop) +
                             QStringLiteral(": draws no focus (%1 pixels change)").arg(marked);
        }
        return found;
    }

private:
    static QString describe(const QWidget* widget) {
        return QLatin1String(widget->metaObject()->className()) + u'#' + widget->objectName();
    }
    // A name of its own, or a label that names it.
    static bool named(QWidget* stop) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(stop);
        return node && (!node->text(QAccessible::Name).trimmed().isEmpty() ||
                        !node->relations(QAccessible::Label).isEmpty());
    }
    // A ring round a small control, or round a list's row, changes at least this many.
    static int leastMark(QWidget* stop) {
        return std::max(24, std::min(stop->width(), stop->height()));
    }
    // How many pixels around `stop` stand out when it has the focus rather than `other`: its
    // own ring, or the one its field's box draws. A text field shows its caret, and a list
    // marks its current row whether it has the focus or not.
    static int focusMark(QWidget* stop, QWidget* other) {
        if (const auto* field = qobject_cast<QLineEdit*>(stop); field && !field->isReadOnly())
            return leastMark(stop);
        if (const auto* view = qobject_cast<QAbstractItemView*>(stop);
            view && view->currentIndex().isValid())
            return leastMark(stop);
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage with = around(stop);
        if (other && other != stop)
            other->setFocus(Qt::TabFocusReason);
        else
            stop->clearFocus();
        QApplication::processEvents();
        const QImage without = around(stop);
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        int changed = 0;
        for (int y = 0; y < std::min(with.height(), without.height()); ++y)
            for (int x = 0; x < std::min(with.width(), without.width()); ++x)
                changed += FocusRing::standsOut(with.pixelColor(x, y), without.pixelColor(x, y));
        return changed;
    }
    // The stop and a margin round it as its parent draws them, scrolled into view or not.
    static QImage around(QWidget* stop) {
        QWidget* holder = stop->parentWidget() ? stop->parentWidget() : stop;
        const QRect rect = (holder == stop ? stop->rect() : stop->geometry())
                               .adjusted(-8, -8, 8, 8)
                               .intersected(holder->rect());
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(stop->palette().color(QPalette::Window));
        QPainter painter(&image);
        holder->render(&painter, QPoint(), QRegion(rect), QWidget::DrawChildren);
        painter.end();
        return image;
    }
};

} // namespace vok::testing
