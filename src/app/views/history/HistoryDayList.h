#pragma once

#include "app/views/history/ProjectDay.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QScrollArea>
#include <QSet>

namespace vok {

class AppModel;
class DayHeader;
class ProjectGroupRow;

// The list layout of the History screen: the shown day's project cards, or a week's or a
// month's days newest first, each under a header that stays pinned at the top while its day
// scrolls and that folds the day away. Cards and headers are kept by their ids and reused when
// the model changes, so a refresh or a tick of the clock only repaints.
class HistoryDayList : public QScrollArea {
    Q_OBJECT
public:
    explicit HistoryDayList(AppModel& model, QWidget* parent = nullptr);
    ~HistoryDayList() override;

    // The cards and headers from top to bottom, as laid out now.
    QList<ProjectGroupRow*> cards() const;
    QList<DayHeader*> headers() const;
    const QSet<QString>& expanded() const { return m_expanded; }
    const QSet<Instant>& collapsedDays() const { return m_collapsedDays; }

    // Builds the list from the model now rather than on the next turn of the event loop.
    void rebuild();

Q_SIGNALS:
    void editEntryRequested(const vok::TimeEntry& entry);
    void editProjectRequested(const vok::Project& project);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* widget = nullptr;
        bool isHeader = false;
        int section = -1; // the day section, in the week and month lists
        int y = 0;
        int height = 0;
    };

    void schedule();
    void followTracker();
    void layOut();
    void place();
    void pinHeaders();
    std::optional<Project> listedProject(const QString& serial);
    ProjectGroupRow* cardFor(const QString& id, QHash<QString, ProjectGroupRow*>& kept);
    DayHeader* headerFor(Instant day, QHash<Instant, DayHeader*>& kept);

    void toggle(const QString& id);
    void fold(Instant day);
    void resume(const ProjectDay& group);

    AppModel& m_model;
    QWidget* m_canvas;
    QList<Item> m_items;
    QList<QPair<int, int>> m_sections; // first and last item of each day section
    QHash<QString, ProjectGroupRow*> m_cards;
    QHash<Instant, DayHeader*> m_headers;
    QList<ProjectGroupRow*> m_spareCards;
    QList<DayHeader*> m_spareHeaders;
    QSet<QString> m_expanded;
    QSet<Instant> m_collapsedDays;
    QHash<QString, Project> m_projects;
    bool m_projectsStale = true;
    bool m_pending = false;
    bool m_showsOpenSession = false;
    QList<QMetaObject::Connection> m_trackerHooks;
};

} // namespace vok
