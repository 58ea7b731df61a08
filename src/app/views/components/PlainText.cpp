#include "app/views/components/PlainText.h"

#include <QAbstractButton>
#include <QKeySequence>

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace vok {

namespace {

class PlainToolTips final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->toolTip().isEmpty())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), plainToolTip(widget->toolTip()), widget, QRect(),
                           widget->toolTipDuration());
        return true;
    }
};

} // namespace

QString menuText(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

void setPaintedText(QAbstractButton* button, const QString& text) {
    button->setText(text);
    // Setting the text took a shortcut from any "&" in it.
    button->setShortcut(QKeySequence());
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void showWidgetToolTipsAsPlainText() {
    static QPointer<PlainToolTips> installed;
    if (installed || !qApp)
        return;
    installed = new PlainToolTips(qApp);
    qApp->installEventFilter(installed);
}

} // namespace vok
