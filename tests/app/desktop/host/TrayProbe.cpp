// Shows a tray item with an icon and a label until it is ended, and prints the bus name it
// gave the watcher (nothing, and a failure, when it fell back to Qt's tray icon).
#include "app/desktop/StatusNotifierItem.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<vok::TrayItem> item(vok::TrayItem::create());
    auto* sni = qobject_cast<vok::StatusNotifierItem*>(item.get());
    if (!sni)
        return 1;

    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 4));
        painter.drawEllipse(QRectF(4, 4, 40, 40));
        painter.drawLine(QPointF(24, 24), QPointF(24, 12));
        painter.drawLine(QPointF(24, 24), QPointF(33, 24));
    }
    item->setIcon(QIcon(pixmap));
    item->setLabel(QStringLiteral("12:05  2024-031"));
    item->setToolTip(QStringLiteral("Vok"), QStringLiteral("Vok: tracking Website, 12m"));

    std::printf("%s\n", qPrintable(sni->serviceName()));
    std::fflush(stdout);
    return app.exec();
}
