#pragma once

#include "model/Administration.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vok {

class AppModel;
class ProjectBadge;

// The search results: one painted row per project, so a keystroke builds no widgets.
class ProjectChoiceModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ProjectRole = Qt::UserRole + 1, IsCurrentRole, BadgeWidthRole };
    using QAbstractListModel::QAbstractListModel;

    void setProjects(QList<Project> projects, const QString& currentSerial);
    const QList<Project>& projects() const { return m_projects; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Project> m_projects;
    QString m_current;
    int m_badgeWidth = 0;
};

class ProjectChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // A row and the 2-pixel gap it shares with its neighbours.
    static constexpr int rowHeight = 40;
    static constexpr int listRowHeight = 42;
    static constexpr int visibleRows = 4;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The session's project at the top of the editor, the button that opens the project search,
// the pending move, and the search itself with the administration picker. It chooses;
// the editor changes the draft.
class EditorHeader : public QWidget {
    Q_OBJECT
public:
    explicit EditorHeader(AppModel& model, QWidget* parent = nullptr);

    // What the header shows of the editor's state.
    void setDraft(const TimeEntry& draft);
    void setMovingTo(const std::optional<Administration>& movingTo);

    // Opens or closes the search, emptying its query; the chosen administration stays.
    void setChoosingProject(bool choosing);
    const std::optional<QString>& searchInId() const { return m_searchInId; }
    void setSearchInId(const std::optional<QString>& id);
    std::optional<Administration> searchIn() const;
    QList<Project> offeredProjects() const;
    QList<Project> matchingProjects() const;
    bool canChangeBooks() const;

Q_SIGNALS:
    void projectChosen(const Project& project);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void choose(const Project& project);
    void refresh();
    void refreshResults();
    void refreshBooks();
    void remeasure();
    void applyColours();
    QCoro::Task<> loadOtherProjects();

    AppModel& m_model;
    TimeEntry m_draft;
    std::optional<Administration> m_movingTo;
    bool m_choosing = false;
    QString m_query;
    std::optional<QString> m_searchInId;
    QList<Project> m_otherProjects;
    // The administration m_otherProjects were read from, and why the last read of them failed.
    QString m_otherProjectsOf;
    std::optional<QString> m_otherFailure;
    quint64 m_loads = 0;

    ProjectBadge* m_badge;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_edit;
    QWidget* m_moves;
    QLabel* m_movesSymbol;
    QLabel* m_movesText;
    QWidget* m_search;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QComboBox* m_books;
    ProjectChoiceModel* m_rows;
    QListView* m_results;
    QLabel* m_empty;
};

} // namespace vok
