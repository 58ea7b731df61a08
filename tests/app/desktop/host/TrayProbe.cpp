// Shows a tray item with an icon and a label until it is ended, and prints the bus name it
// gave the watcher (nothing, and a failure, when it fell back to Qt's tray icon).
//   vok_tray_probe                       a clock with a label
//   vok_tray_probe <state> [time] [update]
//                                        the program's own picture: idle, running, paused,
//                                        away or long (running too long), the time drawn in it
#include "app/TrayIcon.h"
#include "app/desktop/StatusNotifierItem.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <memory>

namespace {

QIcon clockIcon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(4, 4, 40, 40));
    painter.drawLine(QPointF(24, 24), QPointF(24, 12));
    painter.drawLine(QPointF(24, 24), QPointF(33, 24));
    return QIcon(pixmap);
}

vok::TrayIcon::Look lookOf(const QStringList& arguments) {
    using State = vok::TrayIcon::State;
    const QString state = arguments.value(0);
    vok::TrayIcon::Look look;
    look.state = state == QLatin1String("running") || state == QLatin1String("long")
                     ? State::running
                 : state == QLatin1String("paused") ? State::paused
                 : state == QLatin1String("away")   ? State::away
                                                    : State::idle;
    look.longRunning = state == QLatin1String("long");
    look.time = arguments.value(1);
    look.update = arguments.contains(QStringLiteral("update"));
    if (look.time == QLatin1String("update"))
        look.time.clear();
    return look;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<vok::TrayItem> item(vok::TrayItem::create());
    auto* sni = qobject_cast<vok::StatusNotifierItem*>(item.get());
    if (!sni)
        return 1;

    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        item->setIcon(clockIcon());
        item->setLabel(QStringLiteral("12:05  2024-031"));
    } else {
        const vok::TrayIcon::Look look = lookOf(arguments);
        item->setIcon(vok::TrayIcon::icon(look));
        item->setLabel(look.time);
    }
    item->setToolTip(QStringLiteral("Vok"), QStringLiteral("Vok: tracking Website, 12m"));

    std::printf("%s\n", qPrintable(sni->serviceName()));
    std::fflush(stdout);
    return app.exec();
}
