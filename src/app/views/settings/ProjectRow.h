#pragma once

#include "app/model/ModelTypes.h"
#include "model/Project.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

namespace vok {

// The shown projects of the Projects screen, one row each, with their usage.
class ProjectRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ProjectRole = Qt::UserRole + 1, UsageRole };

    using Usage = std::function<ProjectUsage(const Project&)>;
    explicit ProjectRowModel(Usage usage, QObject* parent = nullptr);

    // Shows the rows of `all` at the indices `rows`, in that order.
    void setRows(QList<Project> all, std::vector<int> rows);
    QList<Project> projects() const;
    // Repaints every row: the usage figures changed.
    void usageChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Usage m_usage;
    // Shared with the listing: a new search copies indices, never projects.
    QList<Project> m_all;
    std::vector<int> m_rows;
};

// Paints one project row: the number badge in a column as wide as the widest number shown,
// client and name, the "Archived" mark, the hours with the day last tracked, and the actions
// button, which shows fully only under the pointer.
class ProjectRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ProjectRow(QObject* parent = nullptr);

    // The project whose badge gives the number column its width.
    void setWidestNumber(const std::optional<Project>& project);

    static int rowHeight();
    // Where a row's actions button sits.
    static QRect actionsRect(const QRect& row);
    // The usage column's two lines (the second may be empty), or "never used" alone.
    struct UsageText {
        QString first;
        QString second;
        bool isNever = false;
    };
    static UsageText usageText(const ProjectUsage& usage, Instant now);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    // The actions button of a row was clicked.
    void actionsClicked(const QModelIndex& index, const QPoint& globalPosition);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int m_numberWidth = 0;
};

} // namespace vok
