#pragma once

#include "app/views/components/Screen.h"
#include "app/views/settings/ProjectListing.h"

#include <QCoro/QCoroTask>

#include <optional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QLineEdit;
class QListView;
class QMenu;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace vok {

class AppModel;
class NoteLine;
class ProjectRow;
class ProjectRowModel;

// The Projects screen: every project of the open administration with its hours and the day it
// was last tracked; searched, narrowed to active, archived or never-used ones, sorted five
// ways; projects are added, edited, archived, put back and deleted from the picker here. The
// list is the model's; every change goes through the model and ends with a reload.
class ProjectSettings : public Screen {
    Q_OBJECT
public:
    explicit ProjectSettings(AppModel& model, QWidget* parent = nullptr);

    using Filter = ProjectListing::Filter;
    using Sort = ProjectListing::Sort;

    Filter filter() const { return m_filter; }
    Sort sort() const { return m_sort; }
    void setFilter(Filter filter);
    void setSort(Sort sort);
    const ProjectListing& listing() const { return m_listing; }
    // The projects listed now, in order.
    QList<Project> shown() const;

    // The row actions, as the row's menu offers them.
    void edit(const Project& project);
    void archive(const Project& project, bool isActive);
    void confirmDelete(const Project& project);
    void addProject();

    // The menu of a row's actions; `dividers` for the actions button's menu.
    QMenu* actionsMenu(const Project& project, bool dividers);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();
    QCoro::Task<> load();
    QCoro::Task<> reloadAfter(QCoro::Task<> change);
    void setProjects();
    void projectsChanged();
    void refresh();
    // The empty list's note, or why the projects could not be read.
    void showEmptyNote(const std::optional<QString>& failure);

    AppModel& m_model;
    ProjectListing m_listing;
    Filter m_filter = Filter::active;
    Sort m_sort = Sort::recent;
    QLineEdit* m_search;
    QButtonGroup* m_filters;
    QToolButton* m_sortButton;
    QListView* m_list;
    ProjectRowModel* m_rows;
    ProjectRow* m_delegate;
    // Why the projects could not be read, over the list that stays shown.
    NoteLine* m_readError;
    QStackedLayout* m_stack;
    QWidget* m_emptyPage;
    QVBoxLayout* m_emptyColumn;
    std::optional<ProjectListing::Empty> m_shownEmpty;
    QString m_administrationId;
    qint64 m_loads = 0;
};

} // namespace vok
