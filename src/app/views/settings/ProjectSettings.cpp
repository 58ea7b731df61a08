/*
 * Runs the screen that lists, filters, sorts and changes projects. Search text, filter, sort and
 * model changes end in refresh, which asks the listing for row indices and hands them to the row
 * model, the delegate, the toolbar texts and the page stack. Editing, archiving, deleting and
 * adding go through reloadAfter, which waits for the change and then reads the list and the usage
 * figures again. load reads them without a change and gives way to a newer load. Both are
 * coroutines that may resume after the screen is gone, so they test a QPointer before touching
 * members.
 */
#include "app/views/settings/ProjectSettings.h"

#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/SearchField.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/TextLines.h"
#include "app/views/settings/NewProjectSheet.h"
#include "app/views/settings/ProjectRow.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include <QVBoxLayout>
#include <algorithm>

namespace vok {

namespace {

// The added project is not needed: the reload lists it.
QCoro::Task<> quickAdd(AppModel* model, QString number, QString name, QString client) {
    // The strings are parameters by value, so the coroutine keeps copies of its own. The sheet's
    // callback only lends references, which need not last beyond the first suspension.
    co_await model->quickAddProject(number, name, client);
}

// The sort picker: its symbol and words, then a chevron that says a menu opens, centred
// together on its face. The style's arrow for a tool button's menu is a mark cut into the
// button's corner.
class SortButton final : public QToolButton {
public:
    static constexpr int chevron = 9;
    static constexpr int chevronGap = 6;

    static constexpr int padding = 8;

    // As wide as the symbol, the words and the chevron with the padding at both ends.
    QSize sizeHint() const override {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // With a 16 pixel icon and 60 pixels of text the words take 16 + 4 + 60 = 80, the group 80
        // + 6 + 9 = 95 and the button 95 + 16 = 111. The height stays the style's own.
        return {group(option) + 2 * padding, QToolButton::sizeHint().height()};
    }
    // A layout may not squeeze the button below its words. The toolbar's minimum width therefore
    // includes them, which fit() counts on.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The symbol and the words as the style lays them out, from the left of their rectangle.
    static int words(const QStyleOptionToolButton& option) {
        int width = option.iconSize.width();
        // With the icon alone the text does not count, so the button narrows as soon as the
        // toolbar changes its style.
        if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon)
            width += 4 + option.fontMetrics.horizontalAdvance(option.text);
        return width;
    }
    static int group(const QStyleOptionToolButton& option) {
        return words(option) + chevronGap + chevron;
    }

    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Keeps the style from adding its own menu arrow beside the chevron painted below.
        option.features &= ~QStyleOptionToolButton::HasMenu;
        if (option.state & (QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised))
            painter.drawPrimitive(QStyle::PE_PanelButtonTool, option);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies just the common base part, as the two options are different classes; the
            // rectangle is then replaced by one set in from the edge.
            focus.QStyleOption::operator=(option);
            focus.rect = rect().adjusted(3, 3, -3, -3);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
        // A button 120 wide with a group of 95 starts it at 12. When the group is wider than the
        // button it starts at 0, so the symbol stays visible and the end is cut.
        const int left = std::max(0, (width() - group(option)) / 2);
        QStyleOptionToolButton label = option;
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        // Exactly as wide as the words, so the chevron can be placed right after them.
        label.rect = QRect(left, frame, words(option), height() - 2 * frame);
        painter.drawControl(QStyle::CE_ToolButtonLabel, label);
        painter.drawPixmap(QPoint(left + words(option) + chevronGap, (height() - chevron) / 2),
                           Symbols::pixmap(QStringLiteral("chevron.down"), chevron,
                                           Palette::secondary(), devicePixelRatioF()));
    }
};

// The toolbar gives up words before anything is cut: first the sort button's, then the add
// button's, each keeping its symbol, tooltip and spoken name.
class ProjectsToolbar : public QWidget {
public:
    void fitButtons(QToolButton* sort, QPushButton* add) {
        m_sort = sort;
        m_add = add;
        // Kept because fit() blanks the button's text and has to bring it back, so the text must
        // be set before this call. The sort button's words need no copy: its style hides them
        // while text() still returns them.
        m_addText = add->text();
        m_add->setAccessibleName(m_addText);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }
    bool event(QEvent* event) override {
        // The sort button's words change with the sort, the filters' with their counts.
        const bool handled = QWidget::event(event);
        // Changing a button's words asks for a new layout, which comes back here. fit() leaves the
        // buttons alone when the level stays the same, so this does not go round for ever.
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return handled;
    }

private:
    // What each level gives up, measured from the words themselves.
    int saved(int level) const {
        int width = 0;
        // Level 2 includes what level 1 gives up. With 50 pixels of sort words and 80 of add
        // words, level 1 saves 56 and level 2 saves 56 + 86 = 142.
        if (level >= 1)
            width += m_sort->fontMetrics().horizontalAdvance(m_sort->text()) + 6;
        if (level >= 2)
            width += m_add->fontMetrics().horizontalAdvance(m_addText) + 6;
        return width;
    }
    void fit() {
        // Resize and layout events can arrive before fitButtons has been called.
        if (!m_sort || !layout())
            return;
        // The minimum with every word shown, whatever shows now.
        const int full = layout()->minimumSize().width() + saved(m_level);
        // With a full width of 700 and those savings, 620 pixels are too few for level 1 (644) but
        // enough for level 2 (558). Widened to 650 it stays at level 2, as 644 + 8 is more than
        // 650; at 652 the add button's words return.
        int level = 0;
        while (level < 2 && full - saved(level) > width())
            ++level;
        // Words come back only with some room to spare, so a width on the edge never flickers.
        if (level < m_level && full - saved(level) + 8 > width())
            level = m_level;
        if (level == m_level)
            return;
        // Must follow what the buttons show: the next pass adds saved(m_level) to the current
        // minimum to find the full width again.
        m_level = level;
        m_sort->setToolButtonStyle(level >= 1 ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
        m_add->setText(level >= 2 ? QString() : m_addText);
    }

    QToolButton* m_sort = nullptr;
    QPushButton* m_add = nullptr;
    QString m_addText;
    int m_level = 0;
};

} // namespace

// The row model's callback looks into m_listing at each call, so new figures reach the rows
// without being handed to the model. The widgets are all built and connected before the first load
// starts, since its end calls refresh.
ProjectSettings::ProjectSettings(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_filters(new QButtonGroup(this))
    , m_sortButton(new SortButton)
    , m_list(new QListView)
    , m_rows(new ProjectRowModel(
          [this](const Project& project) { return m_listing.usageOf(project); }, this))
    , m_delegate(new ProjectRow(this))
    , m_readError(new NoteLine(QStringLiteral("exclamationmark.triangle"), {}, &Palette::wrong))
    , m_stack(new QStackedLayout)
    , m_emptyPage(new QWidget)
    , m_emptyColumn(new QVBoxLayout(m_emptyPage)) {
    setObjectName(QStringLiteral("projectSettings"));

    // The toolbar: search, the filter, the sort menu and the add button.
    auto* toolbar = new ProjectsToolbar;
    toolbar->setObjectName(QStringLiteral("projectsToolbar"));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* search =
        new SearchField({.placeholder = QStringLiteral("Search number, client or project name"),
                         .height = 30,
                         .spacing = 6,
                         .glassPixels = 14,
                         .clearPixels = 14,
                         .font = QApplication::font("QLineEdit")});
    // It gives up room first, so the filter never lies over it in a narrow window.
    search->setMinimumWidth(140);
    // At least 300, and more when the prompt needs it: a prompt of 340 gives 340, one of 260 gives
    // 300.
    search->setMaximumWidth(std::max(300, search->wholePromptWidth()));
    m_search = search->field();
    connect(m_search, &QLineEdit::textChanged, search->clearButton(),
            [clear = search->clearButton()](const QString& text) {
                clear->setVisible(!text.isEmpty());
            });
    // Clearing the field emits textChanged, which hides the button and refreshes the list, so
    // nothing else is needed here.
    connect(search->clearButton(), &QAbstractButton::clicked, m_search, &QLineEdit::clear);
    // The search takes the room first, up to its whole prompt; the gap before the add button
    // gets what is left.
    row->addWidget(search, 100);
    row->addStretch(0);

    auto* segments = new QWidget;
    segments->setObjectName(QStringLiteral("filterPicker"));
    segments->setToolTip(QStringLiteral("Which projects to show"));
    segments->setAccessibleName(QStringLiteral("Show"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // Each button's id is its filter's number. The click handler turns it back into a filter, and
    // setFilter and refresh find the button by it. The titles come from refresh, since they carry
    // the counts.
    for (Filter filter : ProjectListing::filters) {
        auto* segment = new QToolButton;
        segment->setObjectName(QStringLiteral("filter-%1").arg(int(filter)));
        segment->setCheckable(true);
        segment->setChecked(filter == m_filter);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setToolTip(segments->toolTip());
        m_filters->addButton(segment, int(filter));
        segmentRow->addWidget(segment);
    }
    segments->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(segments);

    m_sortButton->setObjectName(QStringLiteral("sortMenu"));
    m_sortButton->setToolTip(QStringLiteral("Sort the list"));
    m_sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // One press anywhere on the button opens the menu; there is no separate default action.
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    auto* sortMenu = new QMenu(m_sortButton);
    sortMenu->setObjectName(QStringLiteral("sortChoices"));
    sortMenu->setTitle(QStringLiteral("Sort by"));
    // The group is exclusive by default, so choosing one order unticks the one before.
    auto* sortGroup = new QActionGroup(sortMenu);
    for (Sort sort : ProjectListing::sorts) {
        QAction* choice = sortMenu->addAction(ProjectListing::label(sort));
        choice->setCheckable(true);
        choice->setChecked(sort == m_sort);
        choice->setData(int(sort));
        sortGroup->addAction(choice);
        // triggered comes from a choice made in the menu and not from setChecked, so setSort can
        // tick the entries without calling itself.
        connect(choice, &QAction::triggered, this, [this, sort] { setSort(sort); });
    }
    m_sortButton->setMenu(sortMenu);
    row->addWidget(m_sortButton);
    row->addStretch(1);

    auto* add = new GlassButton(QStringLiteral("New project"), true);
    add->setObjectName(QStringLiteral("newProjectButton"));
    add->setToolTip(QStringLiteral("Add a project"));
    add->setIcon(Symbols::icon(QStringLiteral("plus"), QColor(Qt::white)));
    row->addWidget(add);
    // Only after the add button has its text, which the toolbar remembers here.
    toolbar->fitButtons(m_sortButton, add);
    setToolbar(toolbar);

    // The list, or what stands in for it.
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setAccessibleName(QStringLiteral("Projects"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(m_delegate);
    // Holds because the delegate gives the rows one height; the view can then measure a single row
    // for a long list.
    m_list->setUniformItemSizes(true);
    // The delegate paints hover from State_MouseOver, so the view has to follow the pointer with
    // no button pressed.
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows are not selected, but the view still has a current row for the keyboard, and the
    // delegate rings it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows as wide as the list: laid out again at every width, never scrolled sideways.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    QPalette transparent = m_list->palette();
    // The list fills its background with the Base colour; made transparent, it lets the screen
    // behind show through.
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(transparent);
    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_emptyColumn->setContentsMargins(24, 24, 24, 24);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_emptyPage);
    m_readError->setObjectName(QStringLiteral("readError"));
    m_readError->setContentsMargins(24, 10, 24, 4);
    m_readError->label()->setWordWrap(true);
    m_readError->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_readError);
    column->addLayout(m_stack, 1);

    // textChanged covers changes made by code too, such as the clear button's.
    connect(m_search, &QLineEdit::textChanged, this, &ProjectSettings::refresh);
    connect(m_filters, &QButtonGroup::idClicked, this, [this](int id) { setFilter(Filter(id)); });
    connect(add, &QAbstractButton::clicked, this, &ProjectSettings::addProject);
    connect(m_delegate, &ProjectRow::actionsClicked, this,
            [this](const QModelIndex& index, const QPoint& at) {
                // The project is copied out of the row, as a reload can reset the rows while the
                // menu is still open.
                const Project project = index.data(ProjectRowModel::ProjectRole).value<Project>();
                actionsMenu(project, true)->popup(at);
            });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        // The point may lie below the last row, where there is no project to act on.
        if (!index.isValid())
            return;
        const Project project = index.data(ProjectRowModel::ProjectRole).value<Project>();
        // The list reports the point in its viewport's coordinates, so it is the viewport that
        // maps it to the screen.
        actionsMenu(project, false)->popup(m_list->viewport()->mapToGlobal(at));
    });
    // A double click or Return on the current row.
    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        edit(index.data(ProjectRowModel::ProjectRole).value<Project>());
    });

    // The list follows the model; the figures are loaded again when the books or the tracker's
    // projects change.
    connect(&m_model, &AppModel::allProjectsChanged, this, &ProjectSettings::projectsChanged);
    connect(&m_model, &AppModel::allProjectsErrorChanged, this, &ProjectSettings::refresh);
    connect(&m_model, &AppModel::administrationChanged, this, [this] {
        // The signal alone does not mean other books: the figures are read again only when the id
        // differs.
        if (m_model.administration().id == m_administrationId)
            return;
        m_administrationId = m_model.administration().id;
        letRunOn(load());
    });
    auto* books = new BooksFollower(m_model, this);
    books->onTracker(&Tracker::projectsChanged, [this] { letRunOn(load()); });

    m_administrationId = m_model.administration().id;
    applyColours();
    // The books are read on workers while the list the model holds is put in order.
    letRunOn(load());
    // Shows the projects the model already holds without waiting for the figures; the load
    // refreshes again at its end.
    setProjects();
    refresh();
}

void ProjectSettings::changeEvent(QEvent* event) {
    // The sort icon is made with a fixed colour, so it must be made anew when the palette changes.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    Screen::changeEvent(event);
}

void ProjectSettings::applyColours() {
    m_sortButton->setIcon(
        Symbols::icon(QStringLiteral("arrow.up.arrow.down"), Palette::secondary()));
}

void ProjectSettings::setFilter(Filter filter) {
    // The segment is marked before the early return, so a call from code moves the mark just as a
    // click does. setChecked does not emit idClicked, so this does not come back here.
    if (QAbstractButton* segment = m_filters->button(int(filter)))
        segment->setChecked(true);
    if (m_filter == filter)
        return;
    m_filter = filter;
    refresh();
}

void ProjectSettings::setSort(Sort sort) {
    // Ticks are matched by the number stored in each action's data, so the menu's order does not
    // matter.
    for (QAction* choice : m_sortButton->menu()->actions())
        choice->setChecked(choice->data().toInt() == int(sort));
    if (m_sort == sort)
        return;
    m_sort = sort;
    refresh();
}

QList<Project> ProjectSettings::shown() const {
    return m_rows->projects();
}

void ProjectSettings::setProjects() {
    const std::shared_ptr<Tracker>& tracker = m_model.tracker();
    // Without a tracker the index is empty, and the listing folds the search texts itself.
    m_listing.setProjects(m_model.allProjects(),
                          tracker ? tracker->projectIndex() : ProjectIndex());
}

void ProjectSettings::projectsChanged() {
    // The listing must have the new projects first, since refresh only reads from it.
    setProjects();
    refresh();
}

void ProjectSettings::refresh() {
    // A reference into the listing's stored answers: it must not be given new projects or usage,
    // or asked for other rows, until this function is done with it. setRows gets its own copy.
    const std::vector<int>& shown = m_listing.shownRows(m_filter, m_sort, m_search->text());
    // Measured over the shown rows only, so the number column follows the filter and the search.
    m_delegate->setWidestNumber(m_listing.widestNumberOf(shown));
    m_rows->setRows(m_listing.projects(), shown);
    for (Filter filter : ProjectListing::filters)
        m_filters->button(int(filter))->setText(m_listing.segmentTitle(filter));
    m_sortButton->setText(ProjectListing::label(m_sort));
    setSubtitle(m_listing.summary());
    // A list that could not be read is never shown as an empty one: the rows read before
    // stay, under the reason, and with none there is only the reason.
    const std::optional<QString>& failure = m_model.allProjectsError();
    // A failure with 12 projects from before keeps them and puts the reason above; a failure with
    // none fills the empty page with the reason and hides the line above, so it is not said twice.
    const bool nothingRead = failure && m_listing.projects().isEmpty();
    m_readError->setText(failure.value_or(QString()));
    m_readError->setVisible(failure && !nothingRead);
    if (shown.empty()) {
        // When older projects are there but none match, the usual note for the filter and search
        // is shown, even if the last read failed.
        showEmptyNote(nothingRead ? failure : std::nullopt);
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void ProjectSettings::showEmptyNote(const std::optional<QString>& failure) {
    const ProjectListing::Empty empty =
        failure ? ProjectListing::Empty{QStringLiteral("exclamationmark.triangle"),
                                        QStringLiteral("Could not read the projects"),
                                        *failure,
                                        {}}
                : ProjectListing::emptyState(m_filter, m_search->text());
    // refresh runs at each keystroke; the note is rebuilt only when its texts or pictures differ.
    if (m_shownEmpty == empty)
        return;
    m_shownEmpty = empty;
    // takeAt hands the item over to the caller. The widget goes first because it is reached
    // through the item, and deleting the item does not delete it; a stretch has no widget, and
    // deleting null does nothing.
    while (QLayoutItem* item = m_emptyColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* note = new EmptyNote(empty.symbol, empty.title, empty.detail, empty.art);
    note->setObjectName(QStringLiteral("emptyNote"));
    // The note may not grow past its own height, which leaves the spare room to the stretches.
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A little above the middle, where the eye looks first.
    m_emptyColumn->addStretch(2);
    m_emptyColumn->addWidget(note);
    // Two parts above and three below: of 500 spare pixels, 200 go above the note and 300 below.
    m_emptyColumn->addStretch(3);
    // A widget added to a page that is already visible is not shown by itself at once.
    note->show();
}

// The caller pops the menu up and need not keep it: it deletes itself on closing. The actions hold
// copies of the project, so they work on even if the rows are replaced meanwhile.
QMenu* ProjectSettings::actionsMenu(const Project& project, bool dividers) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowActions"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Actions for %1").arg(project.name));
    menu->addAction(QStringLiteral("Edit…"), this, [this, project] { edit(project); });
    if (dividers)
        menu->addSeparator();
    if (project.isActive)
        menu->addAction(QStringLiteral("Archive"), this,
                        [this, project] { archive(project, false); });
    else
        menu->addAction(QStringLiteral("Put back in the picker"), this,
                        [this, project] { archive(project, true); });
    if (dividers)
        menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete…"), this,
                                      [this, project] { confirmDelete(project); });
    remove->setIcon(Symbols::icon(QStringLiteral("trash"), Palette::wrong()));
    return menu;
}

QCoro::Task<> ProjectSettings::load() {
    QPointer<ProjectSettings> self(this);
    // Taken before the first suspension, so the awaits below do not reach through `this`, which
    // may be gone by then.
    AppModel* model = &m_model;
    // Numbers this load. If load 1 is still waiting when other books start load 2, m_loads is 2 as
    // load 1 resumes with 1, and it leaves without overwriting the newer figures.
    const qint64 take = ++m_loads;
    // The list and the figures are read side by side.
    QCoro::Task<std::optional<QHash<QString, ProjectUsage>>> figures = model->projectUsage();
    co_await model->reloadAllProjects();
    std::optional<QHash<QString, ProjectUsage>> usage = co_await std::move(figures);
    // A newer load, started for other books or another project list, owns the figures.
    if (!self || m_loads != take)
        co_return;
    // No value means the counting failed, which is not the same as an empty table: an empty one
    // would make all projects look never used.
    if (usage)
        m_listing.setUsage(std::move(*usage));
    else
        m_listing.setUsageNotCounted();
    // Usage decides the never used filter, the counts and some of the orders, so the rows
    // themselves may change.
    refresh();
    // The rows may be the same ones, with new figures.
    m_rows->usageChanged();
}

QCoro::Task<> ProjectSettings::reloadAfter(QCoro::Task<> change) {
    QPointer<ProjectSettings> self(this);
    AppModel* model = &m_model;
    // The change has to finish before anything is read, or the figures and the list could still
    // show the state before it.
    co_await std::move(change);
    QCoro::Task<std::optional<QHash<QString, ProjectUsage>>> figures = model->projectUsage();
    co_await model->reloadAllProjects();
    std::optional<QHash<QString, ProjectUsage>> usage = co_await std::move(figures);
    if (!self)
        co_return;
    // As in load, a failed count is told apart from projects with nothing tracked.
    if (usage)
        m_listing.setUsage(std::move(*usage));
    else
        m_listing.setUsageNotCounted();
    refresh();
    // The rows may be the same ones, with new figures.
    m_rows->usageChanged();
}

void ProjectSettings::edit(const Project& project) {
    auto* editor = new ProjectEditor(
        project,
        [this, project](const QString& name, const QString& client, const QString& number) {
            // The project is captured by value because the editor outlives this call, and with it
            // the reference passed in. The change starts here and reloadAfter awaits it.
            letRunOn(reloadAfter(m_model.updateProject(project, name, client, number)));
        },
        this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and the event loop goes on; the editor deletes itself when closed.
    editor->open();
}

void ProjectSettings::archive(const Project& project, bool isActive) {
    letRunOn(reloadAfter(m_model.setProjectActive(project, isActive)));
}

void ProjectSettings::confirmDelete(const Project& project) {
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    // A project name is free text; as plain text it is shown as typed, even if it looks like
    // markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Delete %1?").arg(project.name));
    box->setInformativeText(m_listing.deleteMessage(project));
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete from my picker"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteButton"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Both Return and Escape lead to Cancel, so a stray key does not delete.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Tied to this one button, so closing the box in another way changes nothing.
    connect(remove, &QPushButton::clicked, this,
            [this, project] { letRunOn(reloadAfter(m_model.deleteProject(project))); });
    box->open();
}

void ProjectSettings::addProject() {
    auto* sheet = new NewProjectSheet(
        m_model,
        [this](const QString& number, const QString& client, const QString& name) {
            // The sheet gives number, client, name, while quickAdd takes number, name, client. All
            // three are strings, so the compiler would not notice a swap.
            letRunOn(reloadAfter(quickAdd(&m_model, number, name, client)));
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace vok
