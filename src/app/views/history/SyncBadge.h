#pragma once

#include "app/views/history/HistoryTexts.h"
#include "model/TimeEntry.h"

#include <QWidget>

namespace vok {

// The small symbol before a session line that tells whether the session is open, handed in,
// waiting to be handed in, or cannot go because its project has no number yet.
class SyncBadge : public QWidget {
    Q_OBJECT
public:
    explicit SyncBadge(QWidget* parent = nullptr);
    void setEntry(const TimeEntry& entry);
    const HistoryTexts::SyncLook& look() const { return m_look; }

    static QColor tintOf(HistoryTexts::SyncLook::Tint tint);

    QSize sizeHint() const override { return {16, 16}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryTexts::SyncLook m_look;
};

} // namespace vok
