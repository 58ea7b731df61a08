#pragma once

#include "app/views/panel/PanelState.h"
#include "model/Project.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>

class QLabel;

namespace vok {

class AppModel;
class PanelState;
class Tracker;

// The picker's rows as a small list model: reset from the model's match list, so a
// keystroke never builds widgets.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ProjectRole = Qt::UserRole + 1,
        BadgeTextRole,
        IsArmedRole,
        IsCurrentRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setProjects(QList<Project> projects);
    void setArmedSerial(const std::optional<QString>& serial);
    void setCurrentSerial(const std::optional<QString>& serial);

    const QList<Project>& projects() const { return m_projects; }
    // The number label with the most characters (the earliest of equals), or none for no rows:
    // every row's number column is as wide as its badge.
    const std::optional<QString>& widestLabel() const { return m_widestLabel; }
    int rowOf(const QString& serial) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Project> m_projects;
    std::optional<QString> m_widestLabel;
    std::optional<QString> m_armed;
    std::optional<QString> m_current;
};

// Paints one row: the state mark, the number badge, the client and name, and the edit
// button while the pointer is over the row.
class ProjectRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = PanelState::listRowHeight;

    using QStyledItemDelegate::QStyledItemDelegate;
    void setHoveredRow(int row) { m_hovered = row; }
    // How strongly a row's edit button shows: the hovered row's fades in, the row the pointer
    // left fades out.
    double editOpacity(int row) const;
    void setEditFade(double in, int leaving, double out);
    int leavingRow() const { return m_leaving; }
    // Where a row's edit button sits.
    static QRect editRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_hovered = -1;
    double m_in = 1.0;
    int m_leaving = -1;
    double m_out = 0.0;
};

// The scrolling rows: a click arms a row (or disarms the armed one); the edit button of the
// hovered row opens the inline editor. Its current and selected row are the armed one, so a
// screen reader hears what the arrows arm; the keys themselves are the panel's.
class ProjectListView : public QListView {
    Q_OBJECT
public:
    explicit ProjectListView(QWidget* parent = nullptr);

    // Nowhere while the list is hidden: readers ask a row where it is drawn to tell whether it
    // shows, and a closed panel's rows do not. Where a row lies is drawnRect's.
    QRect visualRect(const QModelIndex& index) const override;
    QRect drawnRect(const QModelIndex& index) const { return QListView::visualRect(index); }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void rowClicked(int row);
    void editClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void setHovered(int row);
    ProjectRowDelegate* m_delegate;
    int m_hovered = -1;
    int m_pressed = -1;
    bool m_pressedEdit = false;
    // Scrolling, which places rows whether the list shows or not.
    bool m_placing = false;
};

// The project list under the search row: the rows, "Nothing matches" for a filter without
// matches, and the caption that says when the list leaves projects out.
class ProjectList : public QWidget {
    Q_OBJECT
public:
    ProjectList(AppModel& model, PanelState& state, QWidget* parent = nullptr);

    ProjectListView* view() const { return m_view; }
    ProjectListModel* rows() const { return m_rows; }
    // Reads the match list, the caption facts and the marks from the model.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitRows();
    void refreshMarks();
    void followArmed();
    void selectArmedRow();
    void announceArmedRow();
    void applyColours();

    AppModel& m_model;
    PanelState& m_state;
    ProjectListModel* m_rows;
    ProjectListView* m_view;
    QLabel* m_nothing;
    QLabel* m_caption;
    std::optional<QString> m_armedSerial;
    // A click arms the row under the pointer, which stays there: the list does not glide.
    bool m_armingByClick = false;
};

} // namespace vok
