/*
 * Paints a picker of exclusive choices by hand and builds the strip of controls above the
 * Analytics report around two of them. Clicks, arrow keys and the reader's presses all end in
 * choose(), which moves the selection and then emits activated(). setCurrentIndex() moves it
 * silently, so the model's state can be written back without a loop. The toolbar listens to no
 * model signal itself: its owner has to call refresh() after a change, which brings the controls
 * back in line. A resize moves the search field between two rows.
 */
#include "app/views/reports/ReportsToolbar.h"
#include "app/views/components/Accessibility.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SearchField.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace vok {

using Kind = TimesheetPeriod::Kind;

// --- SegmentedPicker ---

namespace {
// Both paddings count once on each side of a title, so a widest title of 50 asks for 74 at best
// and 60 at least.
constexpr int kSegmentPad = 12;
constexpr int kSegmentMinPad = 5;
constexpr int kPickerHeight = 28;

QFont segmentFont(bool selected) {
    return uiFont(13, selected ? QFont::DemiBold : QFont::Normal);
}
} // namespace

// The titles stay as given for the picker's life, and their order is the meaning of each index
// passed in or emitted.
SegmentedPicker::SegmentedPicker(const QStringList& titles, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles) {
    PaintedItems::install();
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // In a narrow window the segments give up some of their padding, evenly, before anything
    // is cut.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// An index out of range is ignored and the old choice kept, so painting and the arrow keys can
// rely on m_current being a real segment whenever there are titles. Returning early for the
// current index also spares the reader a second announcement of the same choice.
void SegmentedPicker::setCurrentIndex(int index) {
    if (index == m_current || index < 0 || index >= m_titles.size())
        return;
    m_current = index;
    update();
    // The arrows moved the choice: the reader follows it.
    if (hasFocus())
        PaintedItems::announceFocusedItem(this);
}

// Measures each title as if it were selected, so moving the selection changes no width and
// setCurrentIndex() needs only a repaint, not a new layout.
QList<int> SegmentedPicker::titleWidths() const {
    const QFontMetrics metrics(segmentFont(true));
    QList<int> widths;
    for (const QString& title : m_titles)
        widths.append(metrics.horizontalAdvance(title));
    return widths;
}

QSize SegmentedPicker::sizeHint() const {
    // Segments share one width, that of the widest title.
    const QList<int> widths = titleWidths();
    // With no titles max_element gives end(), which must not be read, so the widest then counts as
    // 0.
    const int widest = widths.isEmpty() ? 0 : *std::max_element(widths.begin(), widths.end());
    // Four titles, the widest 60, ask for 4 * (60 + 24) + 4 = 340. The last 4 are the 2 pixels of
    // track at each end, which segmentRect() takes off again.
    return {int(m_titles.size()) * (widest + 2 * kSegmentPad) + 4, kPickerHeight};
}

QSize SegmentedPicker::minimumSizeHint() const {
    // Each title with a little padding of its own.
    int sum = 0;
    for (const int width : titleWidths())
        sum += width + 2 * kSegmentMinPad;
    // Titles of 60, 50, 45 and 40 need 195 + 4 * 10 + 4 = 239, where equal segments would take
    // 340.
    return {sum + 4, kPickerHeight};
}

// Painting, clicks and the reader's items all take their geometry from here, so they agree. An
// index out of range gives an empty rectangle; with no titles that is each index, which also keeps
// count from being a zero divisor.
QRect SegmentedPicker::segmentRect(int index) const {
    const int count = int(m_titles.size());
    if (index < 0 || index >= count)
        return {};
    const int inner = width() - 4;
    if (width() >= sizeHint().width()) {
        // Both edges come from the same formula, so one segment's right edge is the next one's
        // left and rounding leaves no gap. With inner at 100 and three segments the edges fall at
        // 2, 35, 68 and 102, giving widths of 33, 33 and 34.
        const int left = 2 + inner * index / count;
        const int right = 2 + inner * (index + 1) / count;
        return QRect(left, 2, right - left, height() - 4);
    }
    // Narrower than that: each segment holds its own title, the room left shared evenly, so
    // no title ends up against a divider.
    const QList<int> widths = titleWidths();
    // The room beyond the bare titles. It turns negative if the picker is squeezed below their
    // sum, and the segments then come out narrower than their titles.
    const int spare = inner - std::accumulate(widths.begin(), widths.end(), 0);
    int left = 2;
    // Each share is the difference of two rounded running totals, so the shares add up to spare
    // exactly: 20 over three segments gives 6, 7 and 7.
    for (int i = 0; i < index; ++i)
        left += widths[i] + spare * (i + 1) / count - spare * i / count;
    const int width = widths[index] + spare * (index + 1) / count - spare * index / count;
    return QRect(left, 2, width, height() - 4);
}

QList<PaintedItem> SegmentedPicker::paintedItems() const {
    QList<PaintedItem> items;
    // This method is const but a press has to change the picker, hence the cast. The closures keep
    // the bare pointer, so an item must not be pressed after the picker is gone.
    auto* self = const_cast<SegmentedPicker*>(this);
    for (int i = 0; i < m_titles.size(); ++i)
        items.append({.role = QAccessible::RadioButton,
                      .name = m_titles[i],
                      .rect = segmentRect(i),
                      .checked = i == m_current,
                      .focused = hasFocus() && i == m_current,
                      .press = [self, i] {
                          if (i != self->m_current)
                              self->choose(i);
                      }});
    return items;
}

// The selection moves before the signal, so a listener that asks for currentIndex() gets the new
// one. The signal also goes out when the index was already current, as on a click on the raised
// segment, so listeners must accept the same choice twice.
void SegmentedPicker::choose(int index) {
    if (index < 0 || index >= m_titles.size())
        return;
    setCurrentIndex(index);
    Q_EMIT activated(index);
}

// The 2 pixels of track around the segments belong to none of them, so a press there chooses
// nothing.
void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < m_titles.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint()))
            choose(i);
    }
}

// The arrows stop at the ends rather than wrap round. There the key goes on to QWidget, which
// ignores it, so a parent may still use it.
void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left && m_current > 0)
        choose(m_current - 1);
    else if (event->key() == Qt::Key_Right && m_current + 1 < m_titles.size())
        choose(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

void SegmentedPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The reader hears the choice, not only the picker's name.
    PaintedItems::announceFocusedItem(this);
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the outline, 1 wide, covers whole pixels; on the bare edge
    // antialiasing would smear it and the widget would cut half of it off.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath track;
    track.addRoundedRect(outer, 7, 7);
    painter.fillPath(track, Palette::faded(Palette::primary(), 0.07));
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(track);

    const bool dark = Palette::isDark();
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRect segment = segmentRect(i);
        const bool selected = i == m_current;
        if (selected) {
            QPainterPath knob;
            knob.addRoundedRect(QRectF(segment), 5, 5);
            painter.fillPath(knob, dark ? QColor(255, 255, 255, 56) : QColor(Qt::white));
            painter.setPen(QPen(Palette::faded(Palette::primary(), dark ? 0.1 : 0.12), 1));
            painter.drawPath(knob);
        } else if (i > 0 && i - 1 != m_current) {
            // A divider stands left of a segment unless that segment or the one before it is
            // selected, where the knob's edge already parts them. With four segments and the
            // second selected, only the fourth gets one.
            painter.fillRect(
                QRectF(segment.left() - 0.5, segment.top() + 6, 1, segment.height() - 12),
                Palette::separator());
        }
        // Font and pen are set anew for each segment, since the knob or the previous title has
        // left its own behind.
        painter.setFont(segmentFont(selected));
        painter.setPen(selected ? Palette::primary() : Palette::secondary());
        painter.drawText(segment, Qt::AlignCenter, m_titles[i]);
    }
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 7);
}

// --- ReportsToolbar ---

namespace {

// The button has no parent until the constructor adds it to the row. It takes focus by Tab only,
// so a click leaves the caret in the search field.
GlassButton* symbolButton(const char* name) {
    auto* button = new GlassButton;
    button->setObjectName(QLatin1String(name));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(34, 28);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Follows the order of allKinds, because the constructor turns the picker's index back into a kind
// through that same array. groupingTitles() is tied to allGroupings in the same way.
QStringList kindTitles() {
    QStringList titles;
    for (Kind kind : TimesheetPeriod::allKinds)
        titles << TimesheetPeriod::label(kind);
    return titles;
}

QStringList groupingTitles() {
    QStringList titles;
    for (reports::Grouping grouping : reports::allGroupings)
        titles << reports::label(grouping);
    return titles;
}

} // namespace

// The buttons, pickers and search field start without a parent and are adopted as the row takes
// them in. The connections are made before refresh(), so a query the model already holds passes
// through textChanged and brings out the clear button.
ReportsToolbar::ReportsToolbar(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_previous(symbolButton("previousButton"))
    , m_next(symbolButton("nextButton"))
    , m_period(new SegmentedPicker(kindTitles()))
    , m_grouping(new SegmentedPicker(groupingTitles()))
    , m_readAgain(symbolButton("readAgainButton"))
    , m_export(symbolButton("exportButton"))
    , m_exportMenu(new QMenu(this))
    , m_search(new SearchField(
          {.placeholder = QStringLiteral("Search person, client, project, number or note"),
           .accessibleName = QStringLiteral("Search person, client, project, number or note"),
           .height = 30,
           .spacing = 6,
           .glassPixels = 14,
           .clearPixels = 14,
           .font = QApplication::font("QLineEdit")})) {
    setObjectName(QStringLiteral("reportsToolbar"));
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    lines->addLayout(row);
    m_row = row;
    // Empty at first: the search starts in the upper row, and placeSearch() moves it here when a
    // resize leaves too little room.
    m_searchRow = new QHBoxLayout;
    lines->addLayout(m_searchRow);

    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addSpacing(10);

    m_period->setObjectName(QStringLiteral("periodPicker"));
    m_period->setAccessibleName(QStringLiteral("Period"));
    m_period->setToolTip(QStringLiteral("A week to check, a month to hand on"));
    row->addWidget(m_period);
    row->addSpacing(4);
    m_grouping->setObjectName(QStringLiteral("groupingPicker"));
    m_grouping->setAccessibleName(QStringLiteral("Group by"));
    m_grouping->setToolTip(QStringLiteral("What to total by"));
    row->addWidget(m_grouping);
    // The pickers keep their labels whole: a narrow window moves the search field instead.
    for (QWidget* picker : {static_cast<QWidget*>(m_period), static_cast<QWidget*>(m_grouping)})
        picker->setSizePolicy(QSizePolicy::Fixed, picker->sizePolicy().verticalPolicy());
    // The search field takes the room first, up to its widest.
    row->addStretch(0);

    const QString readHelp = QStringLiteral("Read the studio folder again");
    m_readAgain->setToolTip(readHelp);
    m_readAgain->setAccessibleName(readHelp);
    row->addWidget(m_readAgain);

    const QString exportHelp =
        QStringLiteral("Every session as a spreadsheet, or the totals as a page to hand on");
    m_export->setToolTip(exportHelp);
    m_export->setAccessibleName(exportHelp);
    m_export->setMenu(m_exportMenu);
    QAction* package = m_exportMenu->addAction(QStringLiteral("Export report and data\u2026"));
    package->setObjectName(QStringLiteral("exportPackage"));
    m_exportMenu->addSeparator();
    QAction* rows = m_exportMenu->addAction(QStringLiteral("Only the sessions, as CSV\u2026"));
    rows->setObjectName(QStringLiteral("exportRows"));
    QAction* page = m_exportMenu->addAction(QStringLiteral("Only the report, as HTML\u2026"));
    page->setObjectName(QStringLiteral("exportPage"));
    row->addWidget(m_export);
    row->addSpacing(6);

    m_search->setObjectName(QStringLiteral("search"));
    // placeSearch() counts this minimum as the room the search needs beside the buttons, so
    // raising it moves the field to its own line sooner.
    m_search->setMinimumWidth(150);
    m_search->setMaximumWidth(260);
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_search, 1);

    connect(m_previous, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { step(1); });
    connect(m_period, &SegmentedPicker::activated, this,
            [this](int index) { m_model.setReportKind(TimesheetPeriod::allKinds[size_t(index)]); });
    connect(m_grouping, &SegmentedPicker::activated, this,
            [this](int index) { Q_EMIT groupingChosen(reports::allGroupings[size_t(index)]); });
    connect(m_readAgain, &QAbstractButton::clicked, this,
            [this] { letRunOn(m_model.readStudio(true)); });
    connect(package, &QAction::triggered, this,
            [this] { letRunOn(m_model.exportStudioPackage()); });
    connect(rows, &QAction::triggered, this, [this] { letRunOn(m_model.exportStudioRows()); });
    connect(page, &QAction::triggered, this, [this] { letRunOn(m_model.saveStudioReport()); });
    // Runs for typing, for the clear button and for the setText() in refresh(). In that last case
    // the text is the model's own query coming back.
    connect(m_search->field(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search->clearButton()->setVisible(!text.isEmpty());
        m_model.setStudioQuery(text);
    });
    connect(m_search->clearButton(), &QAbstractButton::clicked, m_search->field(),
            &QLineEdit::clear);

    applyIcons();
    refresh();
}

void ReportsToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSearch();
}

void ReportsToolbar::placeSearch() {
    const bool inRow = m_row->indexOf(m_search) >= 0;
    // The search joins the row only where the pickers keep their full padding beside it.
    const int searchRoom = m_search->minimumWidth() + m_row->spacing();
    // While the search is in the row its hint and one spacing are taken out, so the width to beat
    // comes from the other controls wherever the search stands now.
    const int others =
        m_row->sizeHint().width() - (inRow ? m_search->sizeHint().width() + m_row->spacing() : 0);
    // With the other controls at 600, the minimum of 150 and the spacing of 6, one line needs 756
    // pixels.
    const int oneLine = others + searchRoom;
    const bool fits = width() >= oneLine;
    // Goes on only when the search has to change rows, so an ordinary resize leaves the layouts
    // alone.
    if (fits == inRow)
        return;
    if (fits) {
        // The field leaves one layout before it joins the other. Both rows belong to this widget,
        // so it keeps its parent and its text.
        m_searchRow->removeWidget(m_search);
        m_row->addWidget(m_search, 1);
    } else {
        m_row->removeWidget(m_search);
        m_searchRow->addWidget(m_search, 1);
    }
    // The strip around it takes the new height at once.
    layout()->activate();
    updateGeometry();
}

// Changes the model only; tooltips and the state of the next button follow when refresh() is
// called.
void ReportsToolbar::step(int direction) {
    m_model.setReportPeriod(m_model.reportPeriod().offset(direction));
}

// The cast needs Grouping's values to run from 0 in the order of allGroupings. Nothing is emitted,
// so a grouping set by the screen does not come back as groupingChosen.
void ReportsToolbar::setGrouping(reports::Grouping grouping) {
    m_grouping->setCurrentIndex(int(grouping));
}

void ReportsToolbar::refresh() {
    const TimesheetPeriod period = m_model.reportPeriod();
    const QString previous = reports::stepTitle(-1, period.kind);
    const QString next = reports::stepTitle(1, period.kind);
    m_previous->setToolTip(previous);
    setSpokenName(m_previous, previous);
    m_next->setToolTip(next);
    setSpokenName(m_next, next);
    // Checked when drawn, as the heading's "This week" is: no timer moves it.
    m_next->setEnabled(!reports::holds(period, Clock::now()));
    // Finds the segment of the model's kind. Since setCurrentIndex() emits nothing, this does not
    // set the kind on the model again.
    for (size_t i = 0; i < TimesheetPeriod::allKinds.size(); ++i) {
        if (TimesheetPeriod::allKinds[i] == m_model.reportKind())
            m_period->setCurrentIndex(int(i));
    }
    m_readAgain->setEnabled(!m_model.isReadingStudio());
    // The exports work from a snapshot, so the button stays off until the model holds one.
    m_export->setEnabled(m_model.studio().has_value());
    // Each keystroke goes to the model and comes back here through the screen. Writing only a
    // differing text ends that round and leaves the caret where the person is typing.
    if (m_search->field()->text() != m_model.studioQuery())
        m_search->field()->setText(m_model.studioQuery());
}

// The icons are made with the ink of the moment, so a new palette needs new ones.
void ReportsToolbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
    QWidget::changeEvent(event);
}

void ReportsToolbar::applyIcons() {
    const QColor ink = Palette::primary();
    m_previous->setIcon(Symbols::icon(QStringLiteral("chevron.left"), ink));
    m_next->setIcon(Symbols::icon(QStringLiteral("chevron.right"), ink));
    m_readAgain->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise"), ink));
    m_export->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.down"), ink));
}

} // namespace vok
