/*
 * Lists the projects the model offers for picking and marks the armed one and the one in session.
 * Changes to the filter or the tracker's projects lead to refresh(), which refills the rows and
 * then redoes marks, height, caption and scroll position. Clicks leave the view as row numbers;
 * ProjectList turns them into arming a project or setting the one to edit, and the armed mark
 * comes back through armedProjectChanged. The view also drives the fade of the edit button, which
 * the delegate holds and paints. Refilling the rows drops the view's selection, so marks must be
 * set after projects.
 */
#include "app/views/panel/ProjectList.h"

#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/ProjectTitles.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/panel/PanelState.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

constexpr int symbolPixels = 18;

// The label a row's number badge shows.
QString numberLabel(const Project& project) {
    return ProjectBadge::textOf(project, false);
}

} // namespace

// The reset makes attached views forget their current row and selection, so the caller has to
// select the armed row again afterwards, as refresh() does through refreshMarks().
void ProjectListModel::setProjects(QList<Project> projects) {
    beginResetModel();
    m_projects = std::move(projects);
    m_widestLabel.reset();
    for (const Project& project : m_projects) {
        const QString label = numberLabel(project);
        // Widest means most characters, not most pixels, and the first of equal length is kept: 7,
        // 120, 45 and 300 give 120. The delegate allows for a label that has fewer characters but
        // is drawn wider.
        if (!m_widestLabel || label.size() > m_widestLabel->size())
            m_widestLabel = label;
    }
    endResetModel();
}

void ProjectListModel::setArmedSerial(const std::optional<QString>& serial) {
    if (m_armed == serial)
        return;
    m_armed = serial;
    // The old and the new armed row both change, so the whole range is reported rather than two
    // rows looked up. An empty list has no last row to name, hence the check.
    if (!m_projects.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_projects.size()) - 1), {IsArmedRole});
}

void ProjectListModel::setCurrentSerial(const std::optional<QString>& serial) {
    if (m_current == serial)
        return;
    m_current = serial;
    if (!m_projects.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_projects.size()) - 1), {IsCurrentRole});
}

// Gives the first row with that serial, or -1 when the project is not among the rows shown, which
// is normal while a filter hides it.
int ProjectListModel::rowOf(const QString& serial) const {
    for (int row = 0; row < m_projects.size(); ++row) {
        if (m_projects[row].serial == serial)
            return row;
    }
    return -1;
}

int ProjectListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_projects.size());
}

// The marks are worked out here by comparing serials, not stored per row, so they stay right when
// the rows are replaced.
QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_projects.size())
        return {};
    const Project& project = m_projects[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return project.clientName.isEmpty()
                   ? QStringLiteral("%1 %2").arg(numberLabel(project), project.name)
                   : QStringLiteral("%1 %2 %3")
                         .arg(numberLabel(project), project.clientName, project.name);
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, %2").arg(ProjectBadge::spokenLabelOf(project, false),
                                            project.displayName());
    case ProjectRole:
        return QVariant::fromValue(project);
    case BadgeTextRole:
        return numberLabel(project);
    case IsArmedRole:
        return m_armed && *m_armed == project.serial;
    case IsCurrentRole:
        return m_current && *m_current == project.serial;
    default:
        return {};
    }
}

double ProjectRowDelegate::editOpacity(int row) const {
    // This test has to come first: with no row hovered, m_hovered can be -1 too, and the next
    // comparison would then give "no row" the strength of the hovered one.
    if (row < 0)
        return 0.0;
    if (row == m_hovered)
        return m_in;
    return row == m_leaving ? m_out : 0.0;
}

void ProjectRowDelegate::setEditFade(double in, int leaving, double out) {
    m_in = in;
    m_leaving = leaving;
    m_out = out;
}

// Painting and hit testing share this rectangle, so the button is pressed where it is drawn. A row
// at 0, 0 of 340 by 48 has its content end at x 323, which puts the button at x 300, y 13, 24 wide
// and 22 high.
QRect ProjectRowDelegate::editRect(const QRect& row) {
    const QRect content = row.adjusted(16, 8, -16, -8);
    return {content.right() + 1 - 24, content.center().y() - 10, 24, 22};
}

QSize ProjectRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

void ProjectRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The cast needs the index to come straight from a ProjectListModel; with a proxy model in
    // between it would be invalid.
    const auto* rows = static_cast<const ProjectListModel*>(index.model());
    const Project& project = rows->projects()[index.row()];
    const bool isArmed = index.data(ProjectListModel::IsArmedRole).toBool();
    const bool isCurrent = index.data(ProjectListModel::IsCurrentRole).toBool();
    const bool isHovered = index.row() == m_hovered;
    const qreal ratio = painter->device()->devicePixelRatioF();

    // The painter is shared with the other rows, so the render hint and the opacity set below must
    // be undone before returning.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The background is inset by 6 and the content by another 10, which adds up to the 16 pixels
    // that editRect() takes off each side.
    const QRect background = option.rect.adjusted(6, 0, -6, 0);
    if (isArmed || isHovered) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(background), 10, 10);
        painter->fillPath(shape, isArmed ? Palette::faded(Palette::action(), 0.14)
                                         : Palette::faded(Palette::primary(), 0.07));
    }
    if (option.state & QStyle::State_HasFocus)
        paintFocusMark(*painter, QRectF(background), 10);
    const QRect content = background.adjusted(10, 8, -10, -8);
    const int middle = content.center().y();
    int x = content.left();

    // The current session's mark wins over the armed mark.
    const QString mark = isCurrent ? QStringLiteral("record.circle")
                         : isArmed ? QStringLiteral("largecircle.fill.circle")
                                   : QStringLiteral("circle");
    const QColor markColour = isCurrent ? Palette::wrong()
                              : isArmed ? Palette::action()
                                        : Palette::secondary();
    painter->drawPixmap(QPoint(x, middle - symbolPixels / 2 + 1),
                        Symbols::pixmap(mark, symbolPixels, markColour, ratio));
    x += symbolPixels + 10;

    const QString label = numberLabel(project);
    const QSize badge = ProjectBadge::idealSize(label, ProjectBadge::Size::regular);
    // Each badge gets a column as wide as the widest label needs, so the titles start at the same
    // x in every row. The row's own badge still counts, because the label with the most characters
    // need not be the widest in pixels.
    const int column =
        qMax(badge.width(), ProjectBadge::idealSize(rows->widestLabel().value_or(label),
                                                    ProjectBadge::Size::regular)
                                .width());
    ProjectBadge::paint(*painter, QPoint(x, middle - badge.height() / 2 + 1), project,
                        ProjectBadge::Size::regular, false);
    x += column + 10;

    const QRect edit = editRect(option.rect);
    // Titles stop 4 pixels before the edit button even while it is hidden, so they do not shift
    // when it fades in. On a very narrow row the width stops at zero instead of going negative.
    const QRect titles(x, content.top(), qMax(0, edit.left() - 4 - x), content.height());
    paintProjectTitles(*painter, titles, middle, project);
    if (const double strength = editOpacity(index.row()); strength > 0.0) {
        painter->setOpacity(strength);
        const int side = 16;
        painter->drawPixmap(
            QPoint(edit.center().x() - side / 2 + 1, edit.center().y() - side / 2 + 1),
            Symbols::pixmap(QStringLiteral("square.and.pencil"), side, Palette::secondary(),
                            ratio));
    }
    painter->restore();
}

ProjectListView::ProjectListView(QWidget* parent)
    : QListView(parent)
    , m_delegate(new ProjectRowDelegate(this)) {
    setObjectName(QStringLiteral("projectRows"));
    setAccessibleName(QStringLiteral("Projects"));
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    // Only the armed row is selected, by the list, never by a click of its own.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::TabFocus);
    // The armed row glides into view on its own.
    setAutoScroll(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
}

// A hidden view reports no place for its rows, except while scrollTo() is at work; code that needs
// the place regardless asks drawnRect().
QRect ProjectListView::visualRect(const QModelIndex& index) const {
    return isVisible() || m_placing ? drawnRect(index) : QRect();
}

void ProjectListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Qt's scrollTo() asks visualRect() where the row is and would give up on an empty answer, so
    // the flag lets a list that is not yet visible be positioned. It gets its former value back on
    // return.
    const QScopedValueRollback placing(m_placing, true);
    QListView::scrollTo(index, hint);
}

void ProjectListView::setHovered(int row) {
    if (m_hovered == row)
        return;
    const int left = m_hovered;
    // Both strengths must be read before the delegate learns of the new row, since editOpacity()
    // answers by the row hovered at that moment.
    const double leftAt = m_delegate->editOpacity(left);
    const double arriving = m_delegate->editOpacity(row);
    m_hovered = row;
    m_delegate->setHoveredRow(row);
    // The edit button shows only on the hovered row, easing in and out.
    const Motion motion = movesOnScreen(this) ? Motion::easeOut(0.12) : Motion::none();
    // The starting values are set before the animation begins, so a repaint in between does not
    // flash the button. A row re-entered while fading out at 0.4 goes on from there: halfway it is
    // at 0.4 + 0.6 × 0.5 = 0.7, while a row left at 1.0 is down to 0.5.
    m_delegate->setEditFade(arriving, left, leftAt);
    animate(this, "editFade", 0.0, 1.0, motion, [this, arriving, leftAt](const QVariant& at) {
        const double p = at.toDouble();
        m_delegate->setEditFade(arriving + (1.0 - arriving) * p, m_delegate->leavingRow(),
                                leftAt * (1.0 - p));
        viewport()->update();
    });
}

void ProjectListView::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setHovered(index.isValid() ? index.row() : -1);
    // The tip belongs to the button's area alone, so it is cleared as soon as the pointer is
    // elsewhere in the row.
    if (index.isValid() &&
        ProjectRowDelegate::editRect(visualRect(index)).contains(event->position().toPoint()))
        setToolTip(QStringLiteral("Edit project"));
    else
        setToolTip(QString());
    QListView::mouseMoveEvent(event);
}

void ProjectListView::leaveEvent(QEvent* event) {
    setHovered(-1);
    QListView::leaveEvent(event);
}

void ProjectListView::mousePressEvent(QMouseEvent* event) {
    // Forgetting the last press first means that a press with another button or beside the rows
    // cannot be completed by a later release. Qt's own press handling is not called, so a click
    // reaches the selection only by way of the armed project.
    m_pressed = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    m_pressed = index.row();
    setHovered(index.row());
    // Whether the press means edit or arm is settled here; the release checks only that it is on
    // the same row.
    m_pressedEdit =
        ProjectRowDelegate::editRect(visualRect(index)).contains(event->position().toPoint());
}

void ProjectListView::mouseReleaseEvent(QMouseEvent* event) {
    // The press is used up by whichever release comes next, even one that leads to no click.
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index.row() != pressed)
        return;
    if (m_pressedEdit)
        Q_EMIT editClicked(pressed);
    else
        Q_EMIT rowClicked(pressed);
}

// A second click is a click of its own: it disarms the row it armed.
void ProjectListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second click of a pair as a double click instead of a press. Without this the
    // release after it would find no pressed row and the second click would be lost.
    mousePressEvent(event);
}

// The arrows arm rows and Return starts: the panel handles both for the whole panel.
void ProjectListView::keyPressEvent(QKeyEvent* event) {
    // An ignored key event passes on to the parent widget, which is how it gets out of the list.
    event->ignore();
}

void ProjectListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Typing in the search arms its first match, which becomes the current row: the reader
    // hears the selection, and the focus stays in the field. Qt's list would say the row has it.
    if (!hasFocus()) {
        QAbstractItemView::currentChanged(current, previous);
        return;
    }
    QListView::currentChanged(current, previous);
}

void ProjectListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // Focused with no armed row to ring, the list rings itself.
    if (hasFocus() && !currentIndex().isValid()) {
        // A scroll area's content is drawn on its viewport, so the painter opens there, after Qt
        // has finished the rows.
        QPainter painter(viewport());
        paintFocusMark(painter, QRectF(viewport()->rect()).adjusted(6, 0, -6, 0), 10);
    }
}

ProjectList::ProjectList(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_rows(new ProjectListModel(this))
    , m_view(new ProjectListView)
    , m_nothing(new QLabel)
    , m_caption(new QLabel) {
    setObjectName(QStringLiteral("projectList"));
    m_view->setModel(m_rows);
    m_nothing->setObjectName(QStringLiteral("nothingMatches"));
    m_nothing->setFont(uiFont(12));
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setWordWrap(true);
    m_nothing->setContentsMargins(14, 24, 14, 24);
    m_nothing->setTextFormat(Qt::PlainText);
    m_caption->setObjectName(QStringLiteral("listCaption"));
    m_caption->setFont(uiFont(11));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setContentsMargins(0, 5, 0, 5);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view);
    column->addWidget(m_nothing);
    column->addWidget(m_caption);
    setInk(m_nothing, &Palette::secondary);
    setInk(m_caption, &Palette::tertiary);
    applyColours();

    connect(m_view, &ProjectListView::rowClicked, this, [this](int row) {
        // The flag is up only while arm() runs, so that followArmed(), called from within it,
        // leaves the list still under the pointer.
        const QScopedValueRollback byClick(m_armingByClick, true);
        if (row < m_rows->projects().size())
            m_model.arm(m_rows->projects()[row]);
    });
    connect(m_view, &ProjectListView::editClicked, this, [this](int row) {
        if (row < m_rows->projects().size())
            m_state.setEditingProject(m_rows->projects()[row]);
    });
    connect(&m_model, &AppModel::projectFilterChanged, this, &ProjectList::refresh);
    connect(&m_state, &PanelState::listHeightChanged, this, &ProjectList::fitRows);
    connect(&m_model, &AppModel::armedProjectChanged, this, &ProjectList::followArmed);
    connect(&m_state, &PanelState::armStepped, this, &ProjectList::announceArmedRow);
    auto* books = new BooksFollower(m_model, this);
    for (auto signal :
         {&Tracker::projectsChanged, &Tracker::recentChanged, &Tracker::projectIndexChanged})
        books->onTracker(signal, [this] { refresh(); });
    // A change of session alters the marks but not the rows, so the list is not refilled and keeps
    // its scroll position.
    books->onTracker(&Tracker::currentChanged, [this] { refreshMarks(); });
    books->afterTrackerSwitch([this] { refresh(); });
    // Remembered before the first refresh(), which scrolls to this serial; it also keeps
    // followArmed() from taking a project that was already armed for a newly armed one.
    m_armedSerial =
        m_model.armedProject() ? std::optional(m_model.armedProject()->serial) : std::nullopt;
    refresh();
}

void ProjectList::refresh() {
    QList<Project> projects = m_model.pickerProjects();
    // The count is taken now because the list is moved into the row model on the next line.
    const qsizetype count = projects.size();
    m_rows->setProjects(std::move(projects));
    refreshMarks();

    m_view->setVisible(count > 0);
    m_nothing->setVisible(count == 0);
    if (count == 0)
        m_nothing->setText(QStringLiteral("Nothing matches “%1”.").arg(m_model.projectFilter()));
    // The height has to be settled before the scrolling below, since centring a row depends on how
    // tall the view is.
    fitRows();

    QString caption;
    // A truncated result takes precedence over the recent list, and with neither the caption is
    // hidden so that it takes no room.
    if (m_model.pickerIsTruncated())
        caption = QStringLiteral("First %1 matches · keep typing to narrow it down")
                      .arg(AppModel::pickerMatchLimit);
    else if (m_model.isShowingRecentProjects())
        caption = QStringLiteral("10 most recent · type to search all %1")
                      .arg(m_model.tracker()->projects().size());
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    // A new list starts at its armed row, or at the top.
    const int armedRow = m_armedSerial ? m_rows->rowOf(*m_armedSerial) : -1;
    if (armedRow >= 0)
        m_view->scrollTo(m_rows->index(armedRow), QAbstractItemView::PositionAtCenter);
}

void ProjectList::fitRows() {
    // 48 pixels a row for one to six rows (less on a short screen); more scroll.
    const int count = int(m_rows->projects().size());
    // With a list height of 288, three projects take 144 pixels and ten take 288, of which the
    // rest scrolls. If the list height is 120, three projects get 120 and scroll as well. An empty
    // list counts as one row, though the view is hidden then.
    const int rows = ProjectRowDelegate::rowHeight * qBound(1, count, PanelState::mostListRows);
    m_view->setFixedHeight(qMin(rows, m_state.listHeight()));
    // This reads the height just set above, so the two steps cannot trade places. Comparing
    // against the real height turns the bar on for a short screen too, not only beyond six rows.
    m_view->setVerticalScrollBarPolicy(ProjectRowDelegate::rowHeight * count > m_view->height()
                                           ? Qt::ScrollBarAsNeeded
                                           : Qt::ScrollBarAlwaysOff);
}

void ProjectList::refreshMarks() {
    const auto& current = m_model.tracker()->current();
    m_rows->setCurrentSerial(current ? std::optional(current->projectSerial) : std::nullopt);
    m_rows->setArmedSerial(m_model.armedProject() ? std::optional(m_model.armedProject()->serial)
                                                  : std::nullopt);
    selectArmedRow();
}

// Makes the armed project's row both current and selected, so keyboard focus and screen readers
// find it there. With nothing armed, or the armed project filtered out, both are cleared and a
// focused list rings itself instead. The view's NoSelection mode limits the user's input, not
// calls on the selection model.
void ProjectList::selectArmedRow() {
    const auto& armed = m_model.armedProject();
    const int row = armed ? m_rows->rowOf(armed->serial) : -1;
    QItemSelectionModel* selection = m_view->selectionModel();
    if (row < 0) {
        if (selection->currentIndex().isValid() || selection->hasSelection())
            selection->clear();
        return;
    }
    const QModelIndex index = m_rows->index(row);
    // Acting only on a difference spares the view and a screen reader a repeated selection change,
    // as refreshMarks() also runs when only the session changed.
    if (selection->currentIndex() != index || !selection->isSelected(index))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void ProjectList::followArmed() {
    refreshMarks();
    const auto& armed = m_model.armedProject();
    const std::optional<QString> serial = armed ? std::optional(armed->serial) : std::nullopt;
    // Going from project A to B, or from none to A, counts as a move; going from B to none, or a
    // signal for the same project, does not. The serial is stored before the early return below,
    // so the next comparison starts from the latest one even after a click.
    const bool moved = serial && serial != m_armedSerial;
    m_armedSerial = serial;
    // Disarming leaves the list where it is, and so does a click.
    if (!moved || m_armingByClick)
        return;
    const int row = m_rows->rowOf(*serial);
    if (row < 0)
        return;
    // The armed row glides to the middle of the list.
    QScrollBar* bar = m_view->verticalScrollBar();
    // The rectangle is relative to the viewport, so adding the bar's value gives the place within
    // the whole list. With the bar at 96 and a viewport of 288, row 5 has its centre at 167 and
    // the target is 96 + 167 - 144 = 119. For the last of ten rows the sum is 311, which is
    // clamped to the bar's maximum of 192.
    const QRect place = m_view->drawnRect(m_rows->index(row));
    const int centred = bar->value() + place.center().y() - m_view->viewport()->height() / 2;
    scrollTo(bar, std::clamp(centred, bar->minimum(), bar->maximum()), Motion::easeOut(0.15));
}

void ProjectList::announceArmedRow() {
    // Focused, the list tells of its current row itself. Otherwise the keys stay in the
    // search field, and the reader is told of the armed row as if the focus went there.
    const QModelIndex current = m_view->currentIndex();
    // The current row is the one selectArmedRow() set, so armStepped has to arrive after the
    // change of armed project has been followed; with nothing armed there is no current row and
    // nothing is said.
    if (m_view->hasFocus() || !m_view->isVisible() || !current.isValid())
        return;
    announceFocus(m_view, current.row());
}

void ProjectList::changeEvent(QEvent* event) {
    // The scroll bar's style is applied again for the new palette; the two labels get their
    // colours through setInk() in the constructor.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void ProjectList::applyColours() {
    // A slim scroll bar that stays out of the rows' way.
    styleSlimScrollBar(m_view->verticalScrollBar());
}

} // namespace vok
