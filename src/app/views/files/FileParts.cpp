/*
 * Moves keyboard focus to a part of a screen as soon as that screen is visible, and paints rounded
 * tinted cards. A visible screen gets its focus set at once; for a hidden one a small event
 * filter, owned by the screen, waits for the Show event, sets the focus and removes itself.
 */
#include "app/views/files/FileParts.h"

#include "app/views/components/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace vok {

namespace {

constexpr char focusOnShowName[] = "vokFocusOnShow";

// Hands the focus to its part when the screen it watches shows, then goes.
class FocusOnShow final : public QObject {
public:
    FocusOnShow(QWidget* screen, QWidget* part)
        : QObject(screen)
        , m_part(part) {
        // focusWhenShown finds a waiting one by this name.
        setObjectName(QLatin1String(focusOnShowName));
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (m_part)
                m_part->setFocus(Qt::OtherFocusReason);
            // Removed now because deleteLater acts only back in the event loop.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    // Goes null if the part is deleted before the screen shows.
    QPointer<QWidget> m_part;
};

} // namespace

void focusWhenShown(QWidget* screen, QWidget* part) {
    // A later call wins over an earlier one still waiting.
    delete screen->findChild<QObject*>(QLatin1String(focusOnShowName), Qt::FindDirectChildrenOnly);
    if (screen->isVisible())
        part->setFocus(Qt::OtherFocusReason);
    else
        new FocusOnShow(screen, part);
}

TintedCard::TintedCard(Tint fill, double opacity, QWidget* parent)
    : QFrame(parent)
    , m_fill(std::move(fill))
    , m_opacity(opacity) {}

void TintedCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::faded(m_fill(), m_opacity));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace vok
