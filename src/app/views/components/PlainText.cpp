#include "app/views/components/PlainText.h"

#include <QAbstractButton>
#include <QKeySequence>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace vok {

namespace {

class PlainTexts final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            // Qt's labels read any text that looks like markup as markup. A tooltip's own
            // label is left alone: plainToolTip() gives it markup on purpose.
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && label->textFormat() == Qt::AutoText &&
                label->window()->windowType() != Qt::ToolTip)
                label->setTextFormat(Qt::PlainText);
            return false;
        }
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

void showTypedTextAsPlainText() {
    static QPointer<PlainTexts> installed;
    if (installed || !qApp)
        return;
    installed = new PlainTexts(qApp);
    qApp->installEventFilter(installed);
}

} // namespace vok
