/*
 * Puts the search screen together and keeps it in step with AppModel, which owns the query, the
 * range and the results. Input goes to the model, and the widgets change when its signals come
 * back, so a query set elsewhere shows up the same way. showContent picks the page and showTotals
 * fills the summary and the list, also on its own when the tracker's clock or projects change.
 * Beside this, askOlderWhenKeyChanges starts a check for older matches, and m_asked, m_olderKey
 * and m_awaitingResults decide when it may run.
 */
#include "app/views/search/SearchView.h"

#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SearchField.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/ViewJobs.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/search/SearchRangeControl.h"
#include "app/views/search/SearchResultsList.h"
#include "app/views/search/SearchSummaryCard.h"
#include "app/views/search/SearchTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

// A small indeterminate progress ring; it turns only while it is shown.
class Spinner : public QWidget {
public:
    // Each tick turns the arc by 30 degrees, so a full turn takes 12 ticks of 80 ms, a little
    // under a second.
    explicit Spinner(QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("searchProgress"));
        setAccessibleName(QStringLiteral("Searching"));
        setFixedSize(16, 16);
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer is tied to show and hide, so a hidden spinner causes no wake-ups or repaints.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the 2 pixel pen, which paints one pixel to either side of the
        // ring's edge.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(Palette::faded(Palette::tertiary(), 0.5), 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Palette::secondary(), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise. The negative start makes the
        // 100 degree arc turn clockwise.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A placeholder reads best as a short block in the middle, not one line across the pane.
QHBoxLayout* centred(QWidget* note) {
    // The note's stretch of 1000 against 1 on each side gives it nearly the whole width until it
    // reaches 420 pixels; what is left is then shared evenly by the sides. The row has no parent
    // until the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    note->setMaximumWidth(420);
    note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    row->addWidget(note, 1000);
    row->addStretch(1);
    return row;
}

// A session without an end time is still running.
bool anyRunning(const QList<TimeEntry>& entries) {
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const TimeEntry& entry) { return !entry.endedAt; });
}

// Asks the model whether older sessions match and keeps the answer while the screen lives.
// Answers land in the order asked: the model's searches run one at a time.
QCoro::Task<> askOlder(AppModel* model, QPointer<SearchView> view,
                       std::function<void(bool)> store) {
    // The screen may be destroyed during this wait. The parameters are held by value, so the
    // QPointer can be tested afterwards, and `store` runs only while the view exists.
    const bool older = co_await model->hasOlderMatches();
    if (view)
        store(older);
}

} // namespace

// Builds the widgets first, then connects the signals, and last copies the model's present state,
// because the signals report only later changes.
SearchView::SearchView(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_spinner(new Spinner)
    , m_range(new SearchRangeControl)
    , m_content(new QStackedWidget)
    , m_emptyPage(new QWidget)
    , m_nothingPage(new QWidget)
    , m_nothingColumn(new QVBoxLayout(m_nothingPage))
    , m_scroll(new QScrollArea)
    , m_summary(new SearchSummaryCard)
    , m_results(new SearchResultsList) {
    setObjectName(QStringLiteral("searchScreen"));

    // Toolbar: the query field in the middle, the export at the trailing end.
    auto* toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("searchToolbar"));
    auto* box =
        new SearchField({.placeholder = QStringLiteral("Client, project number, name or note"),
                         .accessibleName = QStringLiteral("Search")});
    box->setObjectName(QStringLiteral("queryBox"));
    m_field = box->field();
    m_clear = box->clearButton();
    box->addTrailing(m_spinner);
    box->setMinimumWidth(260);
    box->setMaximumWidth(460);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* exportButton = m_export = new GlassButton(QStringLiteral("Export everything"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setToolTip(
        QStringLiteral("Search results are a view of your history; export writes all of it"));
    exportButton->setFocusPolicy(Qt::TabFocus);

    auto* toolbarRow = new QHBoxLayout(toolbar);
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    toolbarRow->setSpacing(8);
    toolbarRow->addStretch(1);
    toolbarRow->addWidget(box, 4);
    toolbarRow->addStretch(1);
    toolbarRow->addWidget(exportButton);
    setToolbar(toolbar);

    // The range under the toolbar, then the content.
    auto* fieldArea = new QWidget;
    fieldArea->setObjectName(QStringLiteral("field"));
    auto* fieldColumn = new QVBoxLayout(fieldArea);
    fieldColumn->setContentsMargins(16, 12, 16, 10);
    fieldColumn->setSpacing(10);
    fieldColumn->addWidget(m_range, 0, Qt::AlignHCenter);

    m_emptyPage->setObjectName(QStringLiteral("emptyState"));
    auto* emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->addStretch(1);
    auto* emptyNote = new EmptyNote(
        QStringLiteral("magnifyingglass"), QStringLiteral("Search everything you have tracked"),
        QStringLiteral("A client, a project number, part of a name, or something you wrote in a "
                       "note. Matching sessions are added up for you."));
    emptyColumn->addLayout(centred(emptyNote));
    emptyColumn->addStretch(2);
    m_nothingPage->setObjectName(QStringLiteral("nothingFound"));
    // Two stretches with a gap for the note: showContent inserts its row between them at index 1,
    // which leaves a third of the spare height above and two thirds below.
    m_nothingColumn->addStretch(1);
    m_nothingColumn->addStretch(2);

    auto* region = new QWidget;
    region->setObjectName(QStringLiteral("resultsRegion"));
    region->setAutoFillBackground(false);
    auto* regionColumn = new QVBoxLayout(region);
    regionColumn->setContentsMargins(16, 0, 16, 16);
    regionColumn->setSpacing(10);
    regionColumn->addWidget(m_summary);
    regionColumn->addWidget(m_results);
    regionColumn->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("resultsScroll"));
    m_scroll->setWidget(region);
    // The region follows the viewport's width, so cards rewrap to the window instead of scrolling
    // sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // No stop of its own for Tab: the cards inside take the focus, and scroll it along.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setSingleStep(24);

    m_content->addWidget(m_emptyPage);
    m_content->addWidget(m_nothingPage);
    m_content->addWidget(m_scroll);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(fieldArea);
    column->addWidget(m_content, 1);

    // textEdited fires for the user's typing but not for setText, so when showQuery writes the
    // model's query into the field it does not come back here as a new query.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setSearchQuery(text); });
    m_field->installEventFilter(this);
    connect(m_clear, &QAbstractButton::clicked, this,
            [this] { m_model.setSearchQuery(QString()); });
    connect(m_range, &SearchRangeControl::rangeChosen, this,
            [this](SearchRange range) { m_model.setSearchRange(range); });
    connect(exportButton, &QAbstractButton::clicked, this, [this] {
        letRunOn(m_model.exportSessions(ExportScope::everything, EntryExporter::Format::csv));
    });
    connect(m_summary, &SearchSummaryCard::searchAllTimeRequested, this,
            [this] { m_model.setSearchRange(SearchRange::all); });
    connect(m_results, &SearchResultsList::entryChosen, this, &SearchView::edit);

    connect(&m_model, &AppModel::searchQueryChanged, this, [this] {
        // The flag has to be set before askOlderWhenKeyChanges reads it, so that the older check
        // waits for the new results. A blank query has none to wait for.
        m_awaitingResults = !SearchTexts::isBlankQuery(m_model.searchQuery());
        showQuery();
        showContent();
        askOlderWhenKeyChanges();
    });
    connect(&m_model, &AppModel::isSearchingChanged, this, [this] {
        showQuery();
        if (!m_model.isSearching()) {
            // Once the search has ended the waiting is over. The check held back until now can go
            // out, even if the results did not change and sent no signal.
            m_awaitingResults = false;
            askOlderWhenKeyChanges();
        }
    });
    connect(&m_model, &AppModel::searchRangeChanged, this, [this] {
        m_awaitingResults = !SearchTexts::isBlankQuery(m_model.searchQuery());
        m_range->setRange(m_model.searchRange());
        // Rewords the line for the new range at once, using the last known answer; the new answer
        // follows through askOlderWhenKeyChanges.
        showOlder();
        askOlderWhenKeyChanges();
    });
    connect(&m_model, &AppModel::searchResultsChanged, this, [this] {
        showContent();
        askOlderWhenKeyChanges();
    });
    // Running sessions among the results grow with the tracker's clock.
    auto* books = new BooksFollower(m_model, this);
    books->onTracker(&Tracker::nowChanged, [this] {
        // Without a running session the clock changes no duration, so the tick is skipped instead
        // of adding everything up again.
        if (anyRunning(m_model.searchResults()))
            showTotals();
    });
    books->onTracker(&Tracker::projectsChanged, [this] { showTotals(); });

    // The colours, range, query and page are brought up to date by hand here. The older check is
    // left to the first showEvent.
    applyColours();
    m_range->setRange(m_model.searchRange());
    showQuery();
    showContent();
    showOlder();
}

SearchView::~SearchView() = default;

// The widget already counts as visible inside its show event, so the first check passes the
// visibility test in askOlderWhenKeyChanges. Later shows ask nothing here, since the model's
// signals have kept the check current.
void SearchView::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    // Typing goes straight into the query.
    m_field->setFocus();
    if (!m_asked)
        askOlderWhenKeyChanges();
}

bool SearchView::eventFilter(QObject* watched, QEvent* event) {
    // Down from the field goes to the results, as in a list of suggestions.
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        m_content->currentWidget() == m_scroll && m_results->model() &&
        m_results->model()->rowCount() > 0) {
        // Returning true uses up the key press, so the field does not act on it as well. The
        // filter takes Down only while the results page is in front and has rows; otherwise the
        // event passes on.
        m_results->setFocus(Qt::TabFocusReason);
        return true;
    }
    return Screen::eventFilter(watched, event);
}

void SearchView::changeEvent(QEvent* event) {
    // The export icon is drawn in a fixed colour, so a switch between light and dark needs a new
    // one.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    Screen::changeEvent(event);
}

void SearchView::applyColours() {
    m_export->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.down"), Palette::primary()));
}

void SearchView::showQuery() {
    // Setting the text moves the cursor to the end, so it is done only when the texts differ.
    // While the user types in the middle of the query, the cursor stays where it is.
    if (m_field->text() != m_model.searchQuery())
        m_field->setText(m_model.searchQuery());
    const bool searching = m_model.isSearching();
    // The spinner and the clear button take turns: during a search only the spinner can show.
    m_spinner->setVisible(searching);
    // As typed: blanks alone still offer to clear.
    m_clear->setVisible(!searching && !m_model.searchQuery().isEmpty());
}

// The blank query is tested first, so results left from an earlier query do not keep the list in
// front. The subtitle and the totals are refreshed whichever page is chosen.
void SearchView::showContent() {
    const QString& query = m_model.searchQuery();
    if (SearchTexts::isBlankQuery(query)) {
        m_content->setCurrentWidget(m_emptyPage);
    } else if (m_model.searchResults().isEmpty()) {
        // The note contains the query, so it is rebuilt when the query differs and kept when
        // another search for the same words finds nothing again.
        if (!m_nothingNote || m_nothingQuery != query) {
            m_nothingQuery = query;
            // Deleting the widget takes it out of its row, but the row with its two side stretches
            // remains. It has to leave the column before it is deleted, and the new row then goes
            // back in at index 1.
            delete m_nothingNote;
            if (m_nothingRow) {
                m_nothingColumn->removeItem(m_nothingRow);
                delete m_nothingRow;
            }
            m_nothingNote = new EmptyNote(
                QStringLiteral("magnifyingglass"), QStringLiteral("No Results for “%1”").arg(query),
                QStringLiteral("Check the spelling or try a new search."));
            m_nothingRow = centred(m_nothingNote);
            m_nothingColumn->insertLayout(1, m_nothingRow);
        }
        m_content->setCurrentWidget(m_nothingPage);
    } else {
        m_content->setCurrentWidget(m_scroll);
    }
    setSubtitle(SearchTexts::span(m_model.searchResultSpan()));
    showTotals();
}

// Also called without showContent, for clock ticks and project changes, so it leaves the current
// page alone.
void SearchView::showTotals() {
    if (m_model.searchResults().isEmpty()) {
        // Clears the list but leaves the summary's old figures, as showContent puts another page
        // in front when there are no results.
        m_results->setTotals({}, 0);
        return;
    }
    const std::shared_ptr<Tracker>& tracker = m_model.tracker();
    // The tracker's clock is preferred, so running sessions are measured at the same moment its
    // tick announced; without a tracker the system clock serves.
    const Instant now = tracker ? tracker->now() : Clock::now();
    QList<ProjectTotal> totals = m_model.searchTotalsByProject();
    // The headline is the sum of the cards' own totals, so it agrees with what is listed below.
    // The sum has to come before `totals` is moved into the list.
    double total = 0;
    for (const ProjectTotal& card : totals)
        total += card.total;
    m_summary->show(total, m_model.searchResults().size(), m_model.searchTotalsByClient());
    m_results->setTotals(std::move(totals), now);
    showOlder();
}

void SearchView::showOlder() {
    m_summary->showOlder(m_hasOlder, m_model.searchRange());
}

// Called from several signals for the same change, so it has to be cheap and harmless to repeat.
// The key decides: going from 12 to 15 results for one query and range asks again, the same 12
// does not.
void SearchView::askOlderWhenKeyChanges() {
    // A screen not yet shown asks nothing; its first showEvent does. Once it has asked, it keeps
    // asking while hidden too.
    if (!isVisible() && !m_asked)
        return;
    const QString key = SearchTexts::olderCheckKey(m_model.searchQuery(), m_model.searchRange(),
                                                   m_model.searchResults().size());
    if (m_asked && key == m_olderKey)
        return;
    // The check is a search of its own, queued behind the model's: asked while a rerun is on
    // its way it would hold the results up, and its key changes again when they land. Without
    // a query or a bound the answer needs no search and comes at once.
    const bool needsStore = m_model.searchRange() != SearchRange::all &&
                            !SearchTexts::isBlankQuery(m_model.searchQuery());
    // Returns before the key is stored, so the call made after the search has ended still sees a
    // new key and asks. The very first check is not held back, as m_asked is still false.
    if (needsStore && m_awaitingResults && m_asked)
        return;
    // Both are stored before the check starts, so further calls with the same key return early
    // while the answer is pending.
    m_asked = true;
    m_olderKey = key;
    QPointer<SearchView> self(this);
    // The lambda uses `self` without a test because askOlder calls it only after finding the view
    // alive.
    letRunOn(askOlder(&m_model, self, [self](bool older) {
        self->m_hasOlder = older;
        self->showOlder();
    }));
}

void SearchView::edit(const TimeEntry& entry) {
    // One editor at a time: while one is open, pressing another session does nothing.
    if (m_editor)
        return;
    m_editor = openEntryEditor(m_model, entry, this);
}

} // namespace vok
