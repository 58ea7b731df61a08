#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class QLabel;

namespace vok {

class GlassButton;

// The card with one session's facts, under its project, with Edit, Delete and Close. It acts
// only through the callbacks its host gives.
class SessionDetailsCard : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    SessionDetailsCard(TimeEntry entry, Project project, Action onEdit, Action onDelete,
                       Action onClose, QWidget* parent = nullptr);

    struct Fact {
        QString label;
        QString value;
        bool operator==(const Fact&) const = default;
    };
    // "09:00 – 10:30", or the start and ", running" / ", paused" while the session is open.
    static QString timeRange(const TimeEntry& entry, const QLocale& locale, const QTimeZone& zone);
    // The card's rows at a moment; rows without a value to show are left out.
    static QList<Fact> facts(const TimeEntry& entry, Instant now, const QLocale& locale,
                             const QTimeZone& zone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    TimeEntry m_entry;
    Project m_project;
    Action m_onEdit;
    Action m_onDelete;
    Action m_onClose;
    GlassButton* m_edit = nullptr;
    GlassButton* m_delete = nullptr;
};

} // namespace vok
