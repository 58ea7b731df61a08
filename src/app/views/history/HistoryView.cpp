/*
 * Keeps one day, week or month of sessions on screen in step with the model. Model signals, clock
 * ticks and connection changes end in schedule(), which folds a burst of them into one queued
 * refresh(); that reads the state from the model again and sets the title, the toolbar and the
 * middle page. Previous, Next and the shortcuts change the model rather than the widgets, and the
 * model's signals bring the new picture back. The timesheet file is looked up asynchronously
 * beside this, with a generation number that lets only the newest answer through. The toolbar
 * decides by itself, from its width, which buttons keep their words.
 */
#include "app/views/history/HistoryView.h"
#include "app/views/components/Accessibility.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/history/HandInButton.h"
#include "app/views/history/HistoryCalendar.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/Segments.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vok {

namespace {

// The day goes into the model first, so the refresh that follows already finds it there.
QCoro::Task<> showDay(AppModel& model, Instant day) {
    model.setHistoryDay(day);
    co_await model.refreshHistory();
}

// The view comes as a guarded pointer held by the coroutine, which can outlive the view while it
// waits. `found` is also called after a failed look-up, then with an empty value, so that an
// earlier result gets replaced.
QCoro::Task<> loadTimesheetFile(QPointer<HistoryView> view, AppModel& model,
                                std::function<void(std::optional<QString>)> found) {
    std::optional<QString> file;
    try {
        file = co_await model.personalTimesheetFile();
    } catch (const std::exception&) {
        // A folder that cannot be read is no folder.
    }
    // The view may have been destroyed during the wait. The pointer is null then, and the callback
    // must not run.
    if (view)
        found(std::move(file));
}

// Sets no icon, because the icons are tinted with the palette's ink and refreshSymbols() has to
// make them again whenever that changes. The button has no parent until a layout takes it in.
GlassButton* symbolButton(const QString& objectName) {
    auto* button = new GlassButton;
    button->setObjectName(objectName);
    button->setFixedSize(32, 28);
    button->setIconSize(QSize(15, 15));
    return button;
}

// The toolbar keeps every control whole: in a narrow window the trailing buttons give up
// their words before anything is squeezed, Export's first, then the hand-in's, each keeping
// its symbol, tooltip and spoken name.
class HistoryToolbar : public QWidget {
public:
    // The order of the list is the order in which words are given up. A button outside it never
    // has its text set here.
    void setYielding(QList<QAbstractButton*> buttons) { m_yielding = std::move(buttons); }
    // The words `button` shows when there is room for them.
    void setWords(QAbstractButton* button, const QString& words) {
        // An unknown button also yields an empty string from the hash, so the property tells a
        // first call with empty words from a repeat. Leaving early on a repeat spares a new layout
        // at every refresh.
        if (m_words.value(button) == words && button->property("words").isValid())
            return;
        m_words.insert(button, words);
        button->setProperty("words", words);
        button->setAccessibleName(words);
        // The text is set at the present level first, so that fit() measures a minimum width that
        // already includes the new words.
        apply();
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }
    // The base class goes first so the layout is up to date when fit() measures it. A layout
    // request arrives when a child changes its size hint or visibility, for example when the
    // hand-in button appears; no resize need come with it.
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            fit();
        return handled;
    }

private:
    // Having a parent is not enough: the bar must be a direct item of the parent's layout, since
    // indexOf() gives -1 for anything else, including a widget in a nested layout.
    bool isLaidOut() const {
        const QWidget* holder = parentWidget();
        return isVisible() && holder && holder->layout() && holder->layout()->indexOf(this) >= 0;
    }
    // The width won by taking the words off the first `level` buttons: each text's width plus 6
    // for its gap to the symbol. With texts 40 and 60 wide, saved(1) is 46 and saved(2) is 112.
    // Hidden buttons take no room, so they save none.
    int saved(int level) const {
        int width = 0;
        for (int i = 0; i < level && i < m_yielding.size(); ++i) {
            const QAbstractButton* button = m_yielding[i];
            if (!button->isHidden())
                width += button->fontMetrics().horizontalAdvance(m_words.value(button)) + 6;
        }
        return width;
    }
    // Buttons before the level go without text and the rest show their stored words. Unchanged
    // texts are left alone, because setText() asks for a new layout, which would lead back to
    // fit().
    void apply() {
        for (int i = 0; i < m_yielding.size(); ++i) {
            QAbstractButton* button = m_yielding[i];
            const QString words = i < m_level ? QString() : m_words.value(button);
            if (button->text() != words)
                button->setText(words);
        }
    }
    // Finds the lowest level at which the bar fits. Say the words save 46 and 66 and the bar needs
    // 700 with all of them. At width 640, level 1 needs 654 and level 2 needs 588, so both buttons
    // lose their words. On widening again, level 1 would fit at 654 but is taken only from 662,
    // the 8 spare pixels included.
    void fit() {
        if (!layout() || m_fitting)
            return;
        // Keeps out a nested call, should a changed text bring an event back here before the new
        // level is settled.
        m_fitting = true;
        // The minimum size reflects the words shown now. Adding what the present level saves gives
        // the width with every word, so the result does not depend on the level it starts from.
        const int full = layout()->minimumSize().width() + saved(m_level);
        int level = 0;
        // Until a layout gives it a width, that width means nothing: every word shows.
        while (isLaidOut() && level < m_yielding.size() && full - saved(level) > width())
            ++level;
        // Words come back only with some room to spare, so a width on the edge never flickers.
        if (level < m_level && full - saved(level) + 8 > width())
            level = m_level;
        if (level != m_level) {
            m_level = level;
            apply();
        }
        m_fitting = false;
    }

    QList<QAbstractButton*> m_yielding;
    QHash<const QAbstractButton*, QString> m_words;
    // How many buttons at the head of m_yielding now stand without words.
    int m_level = 0;
    bool m_fitting = false;
};

} // namespace

// refresh() writes to nearly every widget, so the pages and the toolbar must exist before its
// first call at the end. The calendar is the exception: calendarView() makes it when it is first
// needed.
HistoryView::HistoryView(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("historyView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("historyContent"));
    column->addWidget(m_content);

    m_emptyPage = new QWidget;
    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_emptyColumn = new QVBoxLayout(m_emptyPage);
    m_dayList = new HistoryDayList(model);
    m_content->addWidget(m_emptyPage);
    m_content->addWidget(m_dayList);
    connect(m_dayList, &HistoryDayList::editEntryRequested, this, &HistoryView::editEntry);
    connect(m_dayList, &HistoryDayList::editProjectRequested, this, &HistoryView::editProject);

    buildToolbar();

    // Going back has no limit. Going on must ask first, because refresh() disables the Next button
    // at the end but not this shortcut.
    auto* back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    connect(back, &QShortcut::activated, this, [this] { step(-1); });
    auto* forward = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), this);
    connect(forward, &QShortcut::activated, this, [this] {
        if (canStepForward())
            step(1);
    });

    // Several of these arriving in one turn of the event loop lead to a single refresh.
    for (auto signal :
         {&AppModel::historyScopeChanged, &AppModel::historyLayoutChanged,
          &AppModel::historyDayChanged, &AppModel::historyDaysChanged,
          &AppModel::historyEntriesChanged, &AppModel::periodEntriesChanged,
          &AppModel::periodChanged, &AppModel::uploadedAtChanged, &AppModel::isUploadingChanged})
        connect(&m_model, signal, this, &HistoryView::schedule);
    connect(&m_model, &AppModel::uploadedContentChanged, this, &HistoryView::schedule);
    connect(&m_model, &AppModel::periodNotedChanged, this, &HistoryView::schedule);
    // Whether hand-in is possible and where its file goes follow the studio settings.
    watchConnection(m_model, this, [this] {
        schedule();
        refreshTimesheetFile();
    });
    // The look-up is repeated for another period and after a hand-in, as either may change which
    // file there is to name.
    for (auto signal : {&AppModel::periodChanged, &AppModel::uploadedAtChanged})
        connect(&m_model, signal, this, &HistoryView::refreshTimesheetFile);
    connect(&m_model, &AppModel::administrationChanged, this, &HistoryView::followAdministration);

    // A subtitle whose sessions include the running one counts up with the clock.
    auto* books = new BooksFollower(m_model, this);
    books->onTracker(&Tracker::nowChanged, [this] {
        // refresh() sets this flag from the sessions it has just added up, so a screen of closed
        // sessions ignores the ticks.
        if (m_tracksOpenSession)
            schedule();
    });

    // Called directly, not queued, so the screen is filled when the constructor returns. The file
    // look-up then schedules another refresh once its answer is in.
    refresh();
    refreshTimesheetFile();
}

HistoryView::~HistoryView() = default;

void HistoryView::buildToolbar() {
    auto* bar = new HistoryToolbar;
    bar->setObjectName(QStringLiteral("historyToolbar"));
    bar->setObjectName(QStringLiteral("historyToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_previous = symbolButton(QStringLiteral("previousButton"));
    m_next = symbolButton(QStringLiteral("nextButton"));
    connect(m_previous, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { step(1); });
    auto* steps = new QHBoxLayout;
    steps->setSpacing(4);
    steps->addWidget(m_previous);
    steps->addWidget(m_next);
    row->addLayout(steps);

    // Next to the steps, with only fixed widths before it, the picker stays in one place
    // whatever the trailing buttons show for a scope.
    m_scopePicker = new Segments({{QStringLiteral("Day"), {}, {}},
                                  {QStringLiteral("Week"), {}, {}},
                                  {QStringLiteral("Month"), {}, {}}},
                                 220);
    m_scopePicker->setObjectName(QStringLiteral("scopePicker"));
    // The segment's index is used as the HistoryScope value, and refresh() casts the other way, so
    // the segments must stand in the order of the enum.
    connect(m_scopePicker, &Segments::chosen, this,
            [this](int index) { letRunOn(m_model.showScope(HistoryScope(index))); });
    row->addWidget(m_scopePicker);

    m_connection = new ConnectionBadge(m_model);
    m_connection->setObjectName(QStringLiteral("connectionBadge"));
    m_connection->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_connection, &QAbstractButton::clicked, this,
            [this] { m_model.setWindowSection(MainWindowSection::studio); });
    row->addWidget(m_connection);
    // Takes up the spare width, which pushes everything added after it to the right edge.
    row->addStretch(1);

    m_layoutPicker = new Segments({{{}, QStringLiteral("list.bullet"), QStringLiteral("List")},
                                   {{}, QStringLiteral("calendar"), QStringLiteral("Calendar")}},
                                  84);
    m_layoutPicker->setObjectName(QStringLiteral("layoutPicker"));
    // Here too the index is the enum value, so List and Calendar must keep the order of
    // HistoryLayout.
    connect(m_layoutPicker, &Segments::chosen, this,
            [this](int index) { m_model.setHistoryLayout(HistoryLayout(index)); });
    row->addWidget(m_layoutPicker);

    m_presentButton = new GlassButton;
    m_presentButton->setObjectName(QStringLiteral("presentButton"));
    m_presentButton->setToolTip(QStringLiteral("Jump back to the present"));
    connect(m_presentButton, &QAbstractButton::clicked, this, &HistoryView::goToNow);
    row->addWidget(m_presentButton);

    // Made without text. Its words, symbol, help and enabled state depend on the period and come
    // from refresh().
    m_handIn = new HandInButton;
    m_handIn->setIconSize(QSize(14, 14));
    connect(m_handIn, &QAbstractButton::clicked, this,
            [this] { letRunOn(m_model.uploadTimesheet()); });
    row->addWidget(m_handIn);

    m_exportButton = new GlassButton(QStringLiteral("Export"));
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setIconSize(QSize(14, 14));
    m_exportButton->setToolTip(QStringLiteral("Save tracked time to a file on this computer"));
    m_exportMenu = new QMenu(m_exportButton);
    m_exportMenu->setObjectName(QStringLiteral("exportMenu"));
    m_exportButton->setMenu(m_exportMenu);
    row->addWidget(m_exportButton);

    for (QWidget* item : {static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_next),
                          static_cast<QWidget*>(m_presentButton), static_cast<QWidget*>(m_handIn),
                          static_cast<QWidget*>(m_exportButton)})
        item->setFont(uiFont(13));
    // Has to come before setWords(), which puts text only on buttons in this list. Export stands
    // first and so loses its words first.
    bar->setYielding({m_exportButton, m_handIn});
    bar->setWords(m_exportButton, m_exportButton->text());
    refreshSymbols();
    // refresh() casts toolbar() back to HistoryToolbar without checking, so no other kind of
    // widget may be set here.
    setToolbar(bar);
}

// The entries depend on one thing, whether the period has been handed in, so the menu is built
// again only when that changes. The remembered value starts out empty and equals neither true nor
// false, which makes the first call build it. Without the early return, each clock tick could
// clear a menu the user has open.
void HistoryView::rebuildExportMenu() {
    const bool showsUploadedFile = m_model.uploadedAt().has_value();
    if (m_menuShowsUploadedFile == showsUploadedFile)
        return;
    m_menuShowsUploadedFile = showsUploadedFile;
    m_exportMenu->clear();
    if (showsUploadedFile) {
        QAction* reveal =
            m_exportMenu->addAction(Symbols::icon(QStringLiteral("folder"), Palette::primary()),
                                    QStringLiteral("Show uploaded file"));
        reveal->setObjectName(QStringLiteral("showUploadedFile"));
        connect(reveal, &QAction::triggered, this, [this] { letRunOn(m_model.revealTimesheet()); });
        m_exportMenu->addSeparator();
    }
    const auto item = [this](const QString& title, auto act) {
        QAction* action = m_exportMenu->addAction(title);
        connect(action, &QAction::triggered, this, act);
    };
    using Format = EntryExporter::Format;
    m_exportMenu->addSection(QStringLiteral("This day"));
    item(QStringLiteral("Export as CSV…"),
         [this] { letRunOn(m_model.exportSessions(ExportScope::day, Format::csv)); });
    item(QStringLiteral("Export as JSON…"),
         [this] { letRunOn(m_model.exportSessions(ExportScope::day, Format::json)); });
    m_exportMenu->addSection(QStringLiteral("Everything"));
    item(QStringLiteral("Export all as CSV…"),
         [this] { letRunOn(m_model.exportSessions(ExportScope::everything, Format::csv)); });
    item(QStringLiteral("Export all as JSON…"),
         [this] { letRunOn(m_model.exportSessions(ExportScope::everything, Format::json)); });
    m_exportMenu->addSection(QStringLiteral("Another computer"));
    item(QStringLiteral("Export as a Vok file…"), [this] { letRunOn(m_model.exportHours()); });
    item(QStringLiteral("Import a Vok file…"), [this] { m_model.chooseFileToOpen(); });
}

// An icon keeps the ink it was made with, so this runs again after a palette change. The hand-in
// symbol also follows the upload state, and refresh() sets it too.
void HistoryView::refreshSymbols() {
    const QColor ink = Palette::primary();
    m_previous->setIcon(Symbols::icon(QStringLiteral("chevron.left"), ink));
    m_next->setIcon(Symbols::icon(QStringLiteral("chevron.right"), ink));
    m_exportButton->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.down"), ink));
    m_handIn->setIcon(Symbols::icon(HistoryTexts::handInSymbol(m_model.uploadState()), ink));
}

void HistoryView::changeEvent(QEvent* event) {
    Screen::changeEvent(event);
    // m_previous is null until buildToolbar() has begun, so a palette change before that has no
    // buttons to tint.
    if (event->type() == QEvent::PaletteChange && m_previous) {
        refreshSymbols();
        // The menu's symbols are tinted when made.
        m_menuShowsUploadedFile.reset();
        rebuildExportMenu();
    }
}

// The widget counts as visible by now, so followAdministration() can go on. Showing the screen
// again under the same administration loads nothing new.
void HistoryView::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    followAdministration();
}

// The refresh that belongs to the screen: once when it shows, and again after each switch of
// administration.
void HistoryView::followAdministration() {
    const QString id = m_model.administration().id;
    // A switch made while the screen is hidden is not noted, so the next showEvent() still sees a
    // different id and catches up.
    if (!isVisible() || id == m_refreshedAdministration)
        return;
    // Noted before the load starts, so a signal arriving meanwhile does not start a second one for
    // the same administration.
    m_refreshedAdministration = id;
    letRunOn(m_model.refreshHistory());
    refreshTimesheetFile();
}

// A running look-up is not cancelled; its number just goes stale. If look-up 4 is slow and 5
// answers first, the late answer of 4 no longer matches the counter and is dropped.
void HistoryView::refreshTimesheetFile() {
    const qint64 generation = ++m_timesheetGeneration;
    QPointer<HistoryView> self(this);
    letRunOn(loadTimesheetFile(self, m_model, [self, generation](std::optional<QString> file) {
        if (self)
            self->setTimesheetFile(std::move(file), generation);
    }));
}

void HistoryView::setTimesheetFile(std::optional<QString> file, qint64 generation) {
    // Only the latest look-up counts; an older one may come back last.
    if (generation != m_timesheetGeneration)
        return;
    // An empty answer is stored as well, so the help text does not go on naming the file of an
    // earlier period.
    m_timesheetFile = std::move(file);
    schedule();
}

QString HistoryView::uploadHelp() const {
    return HistoryTexts::uploadHelp(m_timesheetFile, m_model.uploadState(),
                                    m_model.periodIsUploadedAutomatically(),
                                    m_model.periodHasRunningEntry());
}

void HistoryView::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct call of refresh() in the meantime has cleared the flag and done the work,
            // so the queued call then does nothing.
            if (m_pending)
                refresh();
        },
        Qt::QueuedConnection);
}

// Reads the clock at each call, since a period can begin while the screen stands open and the
// model stays the same.
bool HistoryView::canStepForward() const {
    return HistoryTexts::canStepForward(m_model.historyScope(), m_model.nextDay(), m_model.period(),
                                        Clock::now(), TimesheetPeriod::calendar());
}

// Takes both calendars because a day is judged by the user's current one, while weeks and months
// follow the timesheet's own.
bool HistoryView::isShowingNow() const {
    return HistoryTexts::isShowingNow(m_model.historyScope(), m_model.historyDay(),
                                      m_model.period(), Clock::now(), Calendar::current(),
                                      TimesheetPeriod::calendar());
}

// The two directions differ for days. Back goes to the calendar day before, tracked or not: from 5
// March to 4 March. On goes to the model's next day, and when there is none nothing happens. Weeks
// and months pass the direction to the period as an offset.
void HistoryView::step(int direction) {
    if (m_model.historyScope() != HistoryScope::day) {
        letRunOn(m_model.showPeriod(m_model.period().offset(direction)));
        return;
    }
    const Calendar calendar = Calendar::current();
    const std::optional<Instant> target =
        direction < 0 ? std::optional<Instant>(calendar.addingDays(m_model.historyDay(), -1))
                      : m_model.nextDay();
    if (target)
        letRunOn(showDay(m_model, calendar.startOfDay(*target)));
}

// Keeps the kind of period shown, so a week leads to this week and a month to this month.
void HistoryView::goToNow() {
    const Instant now = Clock::now();
    if (m_model.historyScope() == HistoryScope::day) {
        letRunOn(showDay(m_model, Calendar::current().startOfDay(now)));
        return;
    }
    letRunOn(m_model.showPeriod(
        TimesheetPeriod(m_model.period().kind, now, TimesheetPeriod::calendar())));
}

QWidget* HistoryView::content() const {
    return m_content->currentWidget();
}

// Made on first use and then kept in the stack, which owns it. Until then m_calendar is null, so
// other code should come through here.
HistoryCalendar* HistoryView::calendarView() {
    if (!m_calendar) {
        m_calendar = new HistoryCalendar(m_model);
        m_calendar->setObjectName(QStringLiteral("historyCalendar"));
        connect(m_calendar, &HistoryCalendar::editRequested, this, &HistoryView::editEntry);
        m_content->addWidget(m_calendar);
    }
    return m_calendar;
}

// The note is rebuilt only when its wording changes. As m_emptyShowsDays starts out empty, the
// first call always builds one.
void HistoryView::showEmptyNote(bool anyTrackedDays) {
    if (m_emptyShowsDays != anyTrackedDays) {
        m_emptyShowsDays = anyTrackedDays;
        // takeAt() hands over the layout item but not its widget, so both are deleted, the widget
        // first because it is reached through the item.
        while (QLayoutItem* item = m_emptyColumn->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const HistoryTexts::EmptyTexts texts = HistoryTexts::emptyTexts(anyTrackedDays);
        auto* note = new EmptyNote(QStringLiteral("clock"), texts.title, texts.detail,
                                   QStringLiteral("status-none"));
        note->setObjectName(QStringLiteral("emptyNote"));
        m_emptyColumn->addWidget(note, 0, Qt::AlignCenter);
    }
    m_content->setCurrentWidget(m_emptyPage);
}

// Safe to repeat at any time, as it derives everything from the model. When nothing is shown the
// empty note wins over either layout, and a day uses the list whatever layout is chosen.
void HistoryView::refresh() {
    m_pending = false;
    const Calendar calendar = Calendar::current();
    const QLocale locale;
    const Instant now = Clock::now();
    // Durations use the tracker's clock, so the total moves with its ticks. The plain clock serves
    // for what counts as today, and for durations when there is no tracker.
    const Instant clock = m_model.tracker() ? m_model.tracker()->now() : now;
    const HistoryScope scope = m_model.historyScope();
    const bool dayScope = scope == HistoryScope::day;

    const QList<TimeEntry>& shown = dayScope ? m_model.historyEntries() : m_model.periodEntries();
    double total = 0;
    bool open = false;
    for (const TimeEntry& entry : shown) {
        total += entry.duration(clock);
        open = open || entry.isOpen();
    }
    m_tracksOpenSession = open;

    const bool canUpload = m_model.canUpload();
    if (dayScope) {
        setTitle(HistoryTexts::dayTitle(m_model.historyDay(), now, calendar, locale));
        setSubtitle(HistoryTexts::daySubtitle(m_model.historyDay(), total, calendar, locale));
    } else {
        setTitle(m_model.period().title());
        setSubtitle(HistoryTexts::periodSubtitle(
            total, canUpload,
            canUpload ? HistoryTexts::handInCaption(m_model.uploadState(),
                                                    m_model.periodIsUploadedAutomatically(),
                                                    !shown.isEmpty())
                      : QString()));
    }

    // The toolbar.
    m_previous->setToolTip(HistoryTexts::stepHelp(scope, false));
    setSpokenName(m_previous, HistoryTexts::stepLabel(scope, false));
    m_next->setToolTip(HistoryTexts::stepHelp(scope, true));
    setSpokenName(m_next, HistoryTexts::stepLabel(scope, true));
    m_next->setEnabled(canStepForward());
    m_scopePicker->setCurrent(int(scope));
    m_layoutPicker->setVisible(!dayScope);
    m_layoutPicker->setCurrent(int(m_model.historyLayout()));
    m_presentButton->setText(HistoryTexts::presentTitle(scope));
    m_presentButton->setEnabled(!isShowingNow());

    // For a day, or when hand-in is not possible, the button is hidden and its old texts stay as
    // they are; the toolbar counts no width for it.
    m_handIn->setVisible(!dayScope && canUpload);
    if (!dayScope && canUpload) {
        const UploadState state = m_model.uploadState();
        const bool automatic = m_model.periodIsUploadedAutomatically();
        m_handIn->setUploading(m_model.isUploading());
        // The words go through the toolbar rather than setText(), or a narrow bar could not take
        // them away and put them back.
        static_cast<HistoryToolbar*>(toolbar())->setWords(
            m_handIn, state.buttonTitle(m_model.period(), automatic));
        m_handIn->setIcon(Symbols::icon(HistoryTexts::handInSymbol(state), Palette::primary()));
        m_handIn->setEnabled(HistoryTexts::handInEnabled(state, m_model.isUploading()));
        m_handIn->setToolTip(uploadHelp());
    }
    rebuildExportMenu();

    // The content.
    if (shown.isEmpty())
        showEmptyNote(!m_model.historyDays().isEmpty());
    else if (!dayScope && m_model.historyLayout() == HistoryLayout::calendar)
        m_content->setCurrentWidget(calendarView());
    else
        m_content->setCurrentWidget(m_dayList);
}

void HistoryView::editEntry(const TimeEntry& entry) {
    openEntryEditor(m_model, entry, this);
}

// The callback keeps its own copy of the project, because it runs after this method has returned
// and the caller's reference may be gone. The editor deletes itself when closed.
void HistoryView::editProject(const Project& project) {
    auto* editor = new ProjectEditor(
        project,
        [this, project](const QString& name, const QString& clientName, const QString& number) {
            letRunOn(m_model.updateProject(project, name, clientName, number));
        },
        this);
    editor->setObjectName(QStringLiteral("projectEditor"));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

} // namespace vok
