/*
 * Shows a session's project above the form and runs the search for another one, leaving every
 * change of the draft to its owner. The owner pushes state in through the setters, and each stores
 * its value and calls refresh, which rewrites labels, picker and results from the stored state. A
 * click or Return emits projectChosen, and the owner answers by pushing a new draft back in.
 * Projects of another administration are read by a coroutine, whose answer counts only while its
 * load number is the latest. refreshResults replaces the model's whole list, and the delegate
 * paints it.
 */
#include "app/views/history/EditorHeader.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/ProjectTitles.h"
#include "app/views/components/SearchField.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/TextLines.h"
#include "app/views/history/EditorProjectChoice.h"
#include "support/Instant.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vok {

// Replaces the whole list inside a model reset, so the view drops its old indexes before it asks
// for rows again. The serial only marks the current row; an empty list with an empty serial clears
// the view.
void ProjectChoiceModel::setProjects(QList<Project> projects, const QString& currentSerial) {
    beginResetModel();
    m_projects = std::move(projects);
    m_current = currentSerial;
    // One badge column for every row, as wide as the widest number.
    m_badgeWidth = 0;
    // Measured with the same text and size that the delegate paints: badges 30 and 44 wide give 44
    // for every row.
    for (const Project& project : m_projects)
        m_badgeWidth =
            qMax(m_badgeWidth, ProjectBadge::idealSize(ProjectBadge::textOf(project, false),
                                                       ProjectBadge::Size::compact)
                                   .width());
    endResetModel();
}

int ProjectChoiceModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a row has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant ProjectChoiceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_projects.size())
        return {};
    const Project& project = m_projects[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // The delegate paints from the project itself; this text is for whoever asks the view for
        // an item's words. Client "A" with project "B" gives two lines, A above B.
        return project.clientName.isEmpty() ? project.name
                                            : project.clientName + u'\n' + project.name;
    case IsCurrentRole:
        return project.serial == m_current;
    case BadgeWidthRole:
        return m_badgeWidth;
    default:
        return {};
    }
}

// 40 plus the gap of 2 is 42, which must stay equal to listRowHeight: refreshResults reckons the
// height of the list from that constant. The view has uniform item sizes, so one answer stands for
// all rows.
QSize ProjectChoiceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    Q_UNUSED(index);
    return {option.rect.width(), rowHeight + 2};
}

void ProjectChoiceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The cast holds because this delegate is set only on the results list, whose model is a
    // ProjectChoiceModel. A proxy model in between would break it. The index must be valid, as the
    // row is not checked here.
    const auto* rows = static_cast<const ProjectChoiceModel*>(index.model());
    const Project& project = rows->projects()[index.row()];
    const bool isCurrent = index.data(ProjectChoiceModel::IsCurrentRole).toBool();
    const int badgeColumn = index.data(ProjectChoiceModel::BadgeWidthRole).toInt();
    const qreal ratio = painter->device()->devicePixelRatioF();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // One pixel off above and below turns the 42-pixel item into a 40-pixel row, so two
    // neighbouring highlights stay 2 pixels apart.
    const QRect row = option.rect.adjusted(0, 1, 0, -1);
    // The current project keeps its own tint under the mouse, too. The hover state needs the mouse
    // tracking set on the view in the constructor.
    if (isCurrent || (option.state & QStyle::State_MouseOver)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 8, 8);
        painter->fillPath(shape, isCurrent ? Palette::faded(Palette::secondary(), 0.12)
                                           : Palette::faded(Palette::primary(), 0.05));
    }
    const QRect content = row.adjusted(8, 3, -8, -3);
    // QRect rounds its centre down: in this 34-pixel content it lies 16 below the top, not 17. The
    // + 1 for the badge and the check mark below makes up for that.
    const int middle = content.center().y();
    int x = content.left();

    const QSize badge =
        ProjectBadge::idealSize(ProjectBadge::textOf(project, false), ProjectBadge::Size::compact);
    ProjectBadge::paint(*painter, QPoint(x, middle - badge.height() / 2 + 1), project,
                        ProjectBadge::Size::compact, false);
    // Advances by the column, not by this row's own badge, so the titles line up: a badge of 30 in
    // a column of 44 still puts them 54 from the left.
    x += qMax(badgeColumn, badge.width()) + 10;

    const int check = 12;
    // Only the current row gives up 12 + 10 = 22 pixels for its check mark; the others let their
    // titles run to the edge.
    const int right = isCurrent ? content.right() - check - 10 : content.right();
    // In a very narrow row the badge may pass the right end, and the width then stops at 0 instead
    // of going negative.
    const QRect titles(x, content.top(), qMax(0, right - x), content.height());
    paintProjectTitles(*painter, titles, middle, project);
    if (isCurrent)
        painter->drawPixmap(
            QPoint(content.right() - check, middle - check / 2 + 1),
            Symbols::pixmap(QStringLiteral("checkmark"), check, Palette::secondary(), ratio));
    painter->restore();
}

// The widgets start without a parent and get one as the layouts are put in place. The row model
// takes this header as its parent, because a view does not own its model. The first refresh comes
// last, since it touches every widget, also the field and clear button that are set only in the
// body.
EditorHeader::EditorHeader(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_badge(new ProjectBadge({}, ProjectBadge::Size::regular))
    , m_title(new ElidedLabel)
    , m_subtitle(new ElidedLabel)
    , m_edit(new QPushButton)
    , m_moves(new QWidget)
    , m_movesSymbol(new QLabel)
    , m_movesText(new QLabel)
    , m_search(new QWidget)
    , m_books(new QComboBox)
    , m_rows(new ProjectChoiceModel(this))
    , m_results(new QListView)
    , m_empty(new QLabel) {
    setObjectName(QStringLiteral("header"));

    m_badge->setObjectName(QStringLiteral("projectBadge"));
    m_title->setObjectName(QStringLiteral("projectTitle"));
    m_title->setFont(uiFont(14, QFont::DemiBold));
    m_subtitle->setObjectName(QStringLiteral("projectSubtitle"));
    m_subtitle->setFont(uiFont(11));
    setInk(m_subtitle, &Palette::secondary);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);

    m_edit->setObjectName(QStringLiteral("changeProjectButton"));
    m_edit->setFlat(true);
    // In a dialog a focused auto-default button takes Return; turned off, Return stays with the
    // sheet's default button.
    m_edit->setAutoDefault(false);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setFont(uiFont(13));

    auto* projectRow = new QHBoxLayout;
    projectRow->setSpacing(10);
    projectRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    projectRow->addLayout(titles, 1);
    projectRow->addSpacing(8);
    projectRow->addWidget(m_edit, 0, Qt::AlignVCenter);

    m_moves->setObjectName(QStringLiteral("movesLabel"));
    m_movesText->setObjectName(QStringLiteral("movesText"));
    m_movesText->setFont(uiFont(11, QFont::Medium));
    setInk(m_movesText, &Palette::action);
    auto* movesRow = new QHBoxLayout(m_moves);
    movesRow->setContentsMargins(0, 0, 0, 0);
    movesRow->setSpacing(5);
    movesRow->addWidget(m_movesSymbol);
    movesRow->addWidget(m_movesText, 1);

    // The search: field and administration picker, then the results.
    m_search->setObjectName(QStringLiteral("projectSearch"));
    auto* box = new SearchField({.placeholder = QStringLiteral("Search number, client or name"),
                                 .glassPixels = 16,
                                 .fieldName = QStringLiteral("projectSearchField")});
    // Both belong to the SearchField; only pointers are kept, for refreshResults and the event
    // filter.
    m_field = box->field();
    m_clear = box->clearButton();

    m_books->setObjectName(QStringLiteral("booksPicker"));
    m_books->setAccessibleName(QStringLiteral("Administration"));
    m_books->setToolTip(
        QStringLiteral("Look for the project in another administration, and move this session "
                       "there"));
    m_books->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_books->setFixedHeight(36);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    searchRow->addWidget(box, 1);
    searchRow->addWidget(m_books);

    m_results->setObjectName(QStringLiteral("projectResults"));
    m_results->setModel(m_rows);
    m_results->setItemDelegate(new ProjectChoiceDelegate(m_results));
    m_results->setUniformItemSizes(true);
    // A click still emits clicked without a selection. The current project is marked by
    // IsCurrentRole, not by the view's selection.
    m_results->setSelectionMode(QAbstractItemView::NoSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Clicking or scrolling the results leaves the focus in the search field, so typing can go on.
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setContentsMargins(0, 1, 0, 1);
    // Without tracking, the hover tint would follow the mouse only while a button is held down.
    m_results->setMouseTracking(true);
    m_results->viewport()->setAttribute(Qt::WA_Hover);
    m_results->viewport()->setAutoFillBackground(false);
    m_results->setAutoFillBackground(false);
    m_results->setCursor(Qt::PointingHandCursor);

    m_empty->setObjectName(QStringLiteral("projectsEmpty"));
    m_empty->setFont(uiFont(12));
    m_empty->setWordWrap(true);
    setInk(m_empty, &Palette::secondary);
    m_empty->setContentsMargins(2, 14, 2, 14);

    auto* searchColumn = new QVBoxLayout(m_search);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->setSpacing(6);
    searchColumn->addLayout(searchRow);
    searchColumn->addWidget(m_results);
    searchColumn->addWidget(m_empty);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 4);
    column->setSpacing(10);
    column->addLayout(projectRow);
    column->addWidget(m_moves);
    column->addWidget(new FoldBox(m_search));

    connect(m_edit, &QPushButton::clicked, this, [this] { setChoosingProject(!m_choosing); });
    // textEdited comes only from the user, not from setText, so refreshResults can write the field
    // without coming back here.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_query = text;
        refreshResults();
    });
    // Clearing the field from code emits no textEdited, so the query and the results are brought
    // up to date by hand.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_query.clear();
        m_field->clear();
        refreshResults();
    });
    // activated, too, comes only from the user: refilling the picker in refreshBooks does not
    // count as a choice. Each entry carries its administration's id as data.
    connect(m_books, &QComboBox::activated, this,
            [this](int index) { setSearchInId(m_books->itemData(index).toString()); });
    connect(m_results, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_rows->projects().size())
            choose(m_rows->projects()[index.row()]);
    });
    m_field->installEventFilter(this);

    connect(&m_model, &AppModel::administrationsChanged, this, &EditorHeader::refresh);
    connect(&m_model, &AppModel::administrationChanged, this, &EditorHeader::refresh);
    (new BooksFollower(m_model, this))->onTracker(&Tracker::projectsChanged, [this] {
        // The open administration's projects feed offeredProjects, so only the results need
        // redrawing, not the labels.
        refreshResults();
    });

    applyColours();
    refresh();
}

// Leaves the search and its query as they are, so a change of the times does not close a search
// that is open.
void EditorHeader::setDraft(const TimeEntry& draft) {
    m_draft = draft;
    refresh();
}

void EditorHeader::setMovingTo(const std::optional<Administration>& movingTo) {
    m_movingTo = movingTo;
    refresh();
}

// The focus comes after refresh, which is what reveals the field.
void EditorHeader::setChoosingProject(bool choosing) {
    m_choosing = choosing;
    m_query.clear();
    m_field->clear();
    refresh();
    if (m_choosing)
        m_field->setFocus();
}

// Choosing the same administration again starts no second read. The refresh comes first so that
// the picker and the texts follow the choice without waiting for the read, which refreshes the
// results itself when it ends.
void EditorHeader::setSearchInId(const std::optional<QString>& id) {
    if (id == m_searchInId)
        return;
    m_searchInId = id;
    refresh();
    letRunOn(loadOtherProjects());
}

// Looked up anew at each call, so an administration that has left the model's list gives none and
// the search falls back to the open one.
std::optional<Administration> EditorHeader::searchIn() const {
    return EditorProjectChoice::searchIn(m_model.administrations(), m_searchInId);
}

QList<Project> EditorHeader::offeredProjects() const {
    return EditorProjectChoice::offered(
        m_draft, m_model.tracker()->projects(),
        EditorProjectChoice::searchesOther(searchIn(), m_model.administration()), m_otherProjects,
        Clock::now());
}

// Shared by the results list and the Return key, so what Return chooses is the first row on
// screen.
QList<Project> EditorHeader::matchingProjects() const {
    return EditorProjectChoice::matching(offeredProjects(), m_query);
}

bool EditorHeader::canChangeBooks() const {
    return EditorProjectChoice::canChangeBooks(m_draft, m_model.administrations().size());
}

// The project may be a reference into the row model's list. Closing the search empties that list,
// so a receiver must have taken what it needs before it does so.
void EditorHeader::choose(const Project& project) {
    // The editor puts the project on the draft and closes the search.
    Q_EMIT projectChosen(project);
}

// Each call takes the next number. If one administration's read is number 1 and another's is
// number 2, a late answer to 1 finds 2 in m_loads and is dropped. A return to the open
// administration takes a number as well, which overrules a read under way, and forgets the other
// projects.
QCoro::Task<> EditorHeader::loadOtherProjects() {
    const quint64 load = ++m_loads;
    const std::optional<Administration> other = searchIn();
    if (!EditorProjectChoice::searchesOther(other, m_model.administration())) {
        m_otherProjects.clear();
        m_otherProjectsOf.clear();
        m_otherFailure.reset();
        refreshResults();
        co_return;
    }
    // The header can be destroyed while the read waits. The pointer is tested before m_loads,
    // because that is already a member; the number and the administration live on in the
    // coroutine's frame.
    QPointer<EditorHeader> self(this);
    ProjectsRead read = co_await m_model.projects(*other);
    // A later choice of administration wins over a load still under way.
    if (!self || load != m_loads)
        co_return;
    // A failed read keeps what was shown of those books and says why.
    m_otherFailure = read.failure;
    // A failure for books not shown before also replaces the list, so one administration's
    // projects do not stay under another's name. The comparison needs the old id and so comes
    // before the assignment below.
    if (!read.failure || m_otherProjectsOf != other->id)
        m_otherProjects = std::move(read.projects);
    m_otherProjectsOf = other->id;
    refreshResults();
}

void EditorHeader::refresh() {
    const Project project = m_draft.project(Clock::now());
    m_badge->setProject(project);
    m_badge->setInternal(m_draft.isInternal);
    m_title->setText(EditorProjectChoice::title(m_draft.projectName, m_draft.clientName));
    const QString subtitle = EditorProjectChoice::subtitle(m_draft.projectName, m_draft.clientName);
    m_subtitle->setText(subtitle);
    // Without a client the project name moves up to the title; hiding the empty line lets the
    // title stand alone beside the badge.
    m_subtitle->setVisible(!subtitle.isEmpty());

    m_edit->setVisible(!m_draft.isInternal);
    m_edit->setText(m_choosing ? QStringLiteral("Cancel") : QStringLiteral("Edit"));
    m_edit->setToolTip(m_choosing ? QStringLiteral("Keep this project")
                                  : QStringLiteral("Move this session to another project"));

    // While the search is open the pending move may still change, so its label waits until the
    // search closes.
    m_moves->setVisible(m_movingTo.has_value() && !m_choosing);
    m_movesText->setText(
        QStringLiteral("Moves to %1 when you save").arg(m_movingTo ? m_movingTo->name : QString()));

    reveal(m_search, m_choosing, Motion::easeOut(0.15), Transition::fold);
    refreshBooks();
    refreshResults();
}

// Rebuilds the picker from the model's list each time. When no move is possible it is only hidden,
// and its old entries stay until the next rebuild.
void EditorHeader::refreshBooks() {
    const bool offered = canChangeBooks();
    m_books->setVisible(offered);
    if (!offered)
        return;
    // Without a choice of its own the search is in the open administration, so that entry is
    // selected. An id that is not in the list gives -1 from findData, which leaves nothing
    // selected.
    const QString selected = m_searchInId.value_or(m_model.administration().id);
    QSignalBlocker blocker(m_books);
    m_books->clear();
    for (const Administration& administration : m_model.administrations())
        m_books->addItem(EditorProjectChoice::booksTitle(administration), administration.id);
    m_books->setCurrentIndex(m_books->findData(selected));
}

void EditorHeader::refreshResults() {
    // Written only when it differs: setText puts the cursor at the end, which would disturb
    // someone typing in the middle of the query.
    if (m_field->text() != m_query)
        m_field->setText(m_query);
    // As typed: a lone blank counts.
    m_clear->setVisible(!m_query.isEmpty());
    // A closed search holds no rows and skips the matching, although refresh comes here after
    // every edit in the sheet.
    if (!m_choosing) {
        m_rows->setProjects({}, {});
        remeasure();
        return;
    }
    const QList<Project> matches = matchingProjects();
    m_rows->setProjects(matches, m_draft.projectSerial);
    const int n = int(matches.size());
    m_results->setVisible(n > 0);
    // 3 matches give 3 * 42 = 126 pixels; 9 matches stop at 4 * 42 = 168 and the rest scrolls.
    m_results->setFixedHeight(qMin(n, ProjectChoiceDelegate::visibleRows) *
                              ProjectChoiceDelegate::listRowHeight);
    m_results->setVerticalScrollBarPolicy(
        n > ProjectChoiceDelegate::visibleRows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const std::optional<Administration> in = searchIn();
    // The last failure matters only while another administration is searched; the open one's
    // projects come from the tracker.
    const bool failed =
        m_otherFailure && EditorProjectChoice::searchesOther(in, m_model.administration());
    // This label serves two cases: nothing listed, or a failed read, whose reason then stands
    // below the projects that were kept. The failure goes first, since an empty list after one
    // does not mean that there are no projects.
    m_empty->setVisible(n == 0 || failed);
    setInk(m_empty, failed ? Tint(&Palette::wrong) : Tint(&Palette::secondary));
    if (failed)
        m_empty->setText(*m_otherFailure);
    else if (n == 0)
        m_empty->setText(
            EditorProjectChoice::emptyText(m_query, (in ? *in : m_model.administration()).name));
    remeasure();
}

void EditorHeader::remeasure() {
    // The sheet sizes itself at once: sizes cached before a show or hide must go now, not
    // when the layout events come round.
    m_search->updateGeometry();
    updateGeometry();
}

bool EditorHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return chooses the first match; it must not reach the sheet's Save.
            const QList<Project> matches = matchingProjects();
            if (!matches.isEmpty())
                choose(matches.first());
            // Return is swallowed even when nothing matches; the other keys go on to the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditorHeader::changeEvent(QEvent* event) {
    // The style sheet and the pixmap hold the colour they were made with, so a switch of theme has
    // to make both again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void EditorHeader::applyColours() {
    const qreal ratio = devicePixelRatioF();
    // A style sheet's colour wins over the palette for a flat button: set it anew each time.
    m_edit->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 3px 6px; color: %1; }")
            .arg(Palette::action().name()));
    m_movesSymbol->setPixmap(
        Symbols::pixmap(QStringLiteral("arrow.right.circle"), 13, Palette::action(), ratio));
}

} // namespace vok
