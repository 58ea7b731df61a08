/*
 * Shows a week of sessions as day columns with a block per session, and a popover with one
 * session's details. New days, a new moment or a new size lead to WeekColumns::relayout(), which
 * settles the hour range and the height of an hour and then has the canvas rebuild its columns.
 * Painting, hit tests, tooltips and the accessibility list all read those columns, so they agree
 * on where things are. Clicks go back to the week, which calls its handlers or opens the popover.
 * m_inspecting holds the id of the entry whose popover is open, and its block is outlined.
 */
#include "app/views/history/WeekColumns.h"
#include "app/views/components/PlainText.h"

#include "app/views/components/PaintedItems.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/SessionDetailsCard.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace vok {

namespace {

using namespace CalendarLayout;

constexpr double gutterWidth = 22;
constexpr double gutterSpacing = 4;
constexpr double columnPadding = 2;
constexpr double weekPadding = 16;
// Between a column's header and its grid.
constexpr double weekHeaderSpacing = 4;
constexpr double gridTop = headerHeight + weekHeaderSpacing;

// Used both to measure and cut the labels in relayout() and to paint them; if the two differed,
// texts would run past their block or be cut too early. The same holds for detailFont().
QFont labelFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(9);
    return font;
}

QFont detailFont() {
    return digitsFont(9);
}

// Texts of a block keep this far from its sides.
constexpr double blockInset = 3;

// `colour` at `opacity` laid over `base`, as one opaque colour: one fill instead of two.
QColor over(const QColor& base, const QColor& colour, double opacity) {
    // The colour's own alpha counts too. With a base channel of 1.0, a colour channel of 0.5, full
    // alpha and opacity 0.32, the result is 1.0 * 0.68 + 0.5 * 0.32 = 0.84.
    const double a = colour.alphaF() * opacity;
    return QColor::fromRgbF(float(base.redF() * (1 - a) + colour.redF() * a),
                            float(base.greenF() * (1 - a) + colour.greenF() * a),
                            float(base.blueF() * (1 - a) + colour.blueF() * a));
}

// The details of one session beside its block; closes at a click outside it.
class DetailsPopover : public QFrame {
public:
    // The popover takes the content into its layout and so owns it. `onHidden` runs at the first
    // hide and not again.
    DetailsPopover(QWidget* content, std::function<void()> onHidden, QWidget* parent)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
        , m_onHidden(std::move(onHidden)) {
        setObjectName(QStringLiteral("sessionDetailsPopover"));
        // Closing also destroys the popover, with a delay until control is back in the event loop,
        // so a button inside may close it from its own click.
        setAttribute(Qt::WA_DeleteOnClose);
        // The click that closes the popover on its own block must not open it again.
        setAttribute(Qt::WA_NoMouseReplay);
        auto* frame = new QVBoxLayout(this);
        // Leaves one pixel around the card for the border that paintEvent() draws.
        frame->setContentsMargins(1, 1, 1, 1);
        frame->addWidget(content);
    }

    // Beside `anchor` (global coordinates): right of it, else left of it, kept on screen.
    void popBeside(const QRect& anchor, QScreen* screen) {
        adjustSize();
        QPoint at(anchor.right() + 6, anchor.center().y() - height() / 2);
        if (screen) {
            const QRect room = screen->availableGeometry();
            // A popover 322 wide beside a block whose right edge is at 500 starts at 506 and would
            // end at 828; on a screen ending at 800 it flips to the left, and with the block's
            // left edge at 400 starts at 400 - 6 - 322 = 72.
            if (at.x() + width() > room.right())
                at.setX(anchor.left() - 6 - width());
            // The upper bound is never less than the lower one, as qBound() requires; a popover
            // larger than the screen therefore sits at the left or top edge.
            at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
            at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - height())));
        }
        move(at);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(Palette::separator());
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        // Emptied before it is called, so a second hide event cannot run it again.
        if (m_onHidden)
            std::exchange(m_onHidden, nullptr)();
    }

private:
    std::function<void()> m_onHidden;
};

} // namespace

// The painted week: gutter, headers, hour lines and blocks in one widget, so that a busy week
// costs one paint rather than hundreds of widgets. Screen readers see each column's header and
// its blocks as buttons.
class WeekCanvas : public QWidget, public PaintedItems {
public:
    // Only keeps the reference: the week is still being constructed at this point, so its members
    // must not be read here.
    explicit WeekCanvas(WeekColumns& week)
        : QWidget(nullptr)
        , m_week(week) {
        setObjectName(QStringLiteral("weekCanvas"));
        PaintedItems::install();
        // Without tracking, moves arrive only while a button is down and nothing would light up
        // under the pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    // One day as relayout() left it, with places in canvas coordinates and texts already formatted
    // and cut, so painting only draws.
    struct Column {
        Instant day = 0;
        QRectF header;
        QRectF grid;
        bool isToday = false;
        QString weekday;
        QString dayNumber;
        QString total;
        QList<Placed> blocks;
        // Per block, fitted to its width: the top line and, on tall blocks, the bottom one.
        QStringList labels;
        QStringList details;
    };

    // Where an item is, topmost first.
    struct Hit {
        enum class Kind { none, header, block } kind = Kind::none;
        // Indexes into m_columns and into that column's blocks, -1 where there is none. They mean
        // something only until the next relayout().
        int column = -1;
        int block = -1;
        bool operator==(const Hit&) const = default;
    };

    // Rebuilds every column from the week's days, range and fit, which must be up to date. It runs
    // on each resize of the canvas and at the end of WeekColumns::relayout().
    void relayout() {
        const Calendar calendar = Calendar::current();
        const QLocale locale;
        const Instant today = Clock::now();
        const QList<CalendarColumn>& days = m_week.m_days;
        const double hourHeight = m_week.m_fit.hourHeight;
        const double left = gutterWidth + gutterSpacing;
        const double each = days.isEmpty() ? 0 : (width() - left) / days.size();
        const QFontMetricsF labelMetrics(labelFont());
        const QFontMetricsF detailMetrics(detailFont());
        m_columns.clear();
        m_columns.reserve(days.size());
        for (qsizetype i = 0; i < days.size(); ++i) {
            const CalendarColumn& day = days[i];
            Column column;
            column.day = day.day;
            // In a canvas 726 wide with seven days, (726 - 26) / 7 gives 100 per day: the first
            // column starts at 28, the second at 128, each 96 wide. The lower bound of 1 keeps the
            // width positive while the canvas is still too narrow.
            const double x = left + i * each + columnPadding;
            const double w = std::max(each - 2 * columnPadding, 1.0);
            column.header = QRectF(x, 0, w, headerHeight);
            column.grid = QRectF(x, gridTop, w, hourHeight * m_week.m_range.count());
            column.isToday = calendar.isSameDay(day.day, today);
            const QDate date = calendar.date(day.day);
            column.weekday = locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            column.dayNumber = locale.toString(date.day());
            column.total = totalText(total(day.entries, m_week.m_now));
            column.blocks =
                laidOut(day.entries, hourHeight, m_week.m_range.first, m_week.m_now, calendar);
            const double textWidth = std::max(w - 2 * blockInset, 0.0);
            // One label and one detail per block, in the same order, since paintEvent() looks them
            // up by the block's index; a block too low for a second line gets an empty string to
            // keep the count.
            for (const Placed& block : std::as_const(column.blocks)) {
                column.labels.append(
                    labelMetrics.elidedText(blockLabel(block.entry), Qt::ElideRight, textWidth));
                column.details.append(
                    block.height > bottomTextHeight
                        ? detailMetrics.elidedText(blockDetail(block.entry, m_week.m_now),
                                                   Qt::ElideRight, textWidth)
                        : QString());
            }
            m_columns.append(std::move(column));
        }
        // The old hover is kept only if the pointer still meets the item with the same indexes;
        // otherwise it is dropped until the mouse moves again.
        if (!(hitAt(m_pointer) == m_hover))
            m_hover = {};
        update();
    }

    const QList<Column>& columns() const { return m_columns; }

    QList<PaintedItem> paintedItems() const override {
        const QLocale locale;
        const Calendar calendar = Calendar::current();
        QList<PaintedItem> items;
        for (const Column& column : m_columns) {
            // What the header shows; a day without sessions has no total to read.
            QString name = column.weekday + u' ' + column.dayNumber;
            if (column.total != totalText(0))
                name += QStringLiteral(", ") + column.total;
            // The press handlers hold copies of the day and the entry, because a later relayout()
            // replaces the columns they come from.
            items.append({.role = QAccessible::Button,
                          .name = name,
                          .rect = column.header.toAlignedRect(),
                          .press = [this, day = column.day] {
                              if (m_week.m_onSelectDay)
                                  m_week.m_onSelectDay(day);
                          }});
            for (const Placed& block : column.blocks)
                items.append({.role = QAccessible::Button,
                              .name = blockTooltip(block.entry, m_week.m_now, locale, calendar),
                              .rect = blockRect(column, block).toAlignedRect(),
                              .press = [this, entry = block.entry] { m_week.showDetails(entry); }});
        }
        return items;
    }

    // Offsets are counted from the grid's top left corner. Each block is as wide as the grid, so
    // one with an offset to the right reaches past its own column by that offset.
    QRectF blockRect(const Column& column, const Placed& block) const {
        return QRectF(column.grid.left() + block.offsetX, column.grid.top() + block.offsetY,
                      column.grid.width(), block.height);
    }

    Hit hitAt(QPointF point) const {
        // Columns and blocks are walked backwards, against the order of painting, so where blocks
        // overlap the one on top is found first. Headers come after, as blocks win over them.
        for (qsizetype c = m_columns.size() - 1; c >= 0; --c) {
            const Column& column = m_columns[c];
            for (qsizetype b = column.blocks.size() - 1; b >= 0; --b) {
                if (blockRect(column, column.blocks[b]).contains(point))
                    return {Hit::Kind::block, int(c), int(b)};
            }
        }
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].header.contains(point))
                return {Hit::Kind::header, int(c), -1};
        }
        return {};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        relayout();
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dirty = event->rect();
        const double hourHeight = m_week.m_fit.hourHeight;
        const CalendarLayout::HourRange range = m_week.m_range;

        // The gutter: each hour's number beside its line.
        painter.setFont(digitsFont(10));
        painter.setPen(Palette::tertiary());
        for (int i = 0; i < range.count(); ++i) {
            // Raised by 5 so that the digits stand level with the hour line rather than below it.
            // With a range starting at 8, the third number is 10, two hour heights down.
            const QRectF box(0, gridTop + i * hourHeight - 5, gutterWidth, hourHeight);
            painter.drawText(box, Qt::AlignRight | Qt::AlignTop, QString::number(range.first + i));
        }

        const QColor accent = Palette::action();
        const QColor line = Palette::separator();
        const QColor primary = Palette::primary();
        const QColor secondary = Palette::secondary();
        const QColor tertiary = Palette::tertiary();
        const QColor internal = Palette::internalWork();
        const QColor window = palette().color(QPalette::Window);
        const QFont weekdayFont = uiFont(11, QFont::Medium);
        const QFont dayFont = digitsFont(13);
        const QFont todayFont = digitsFont(13, QFont::Bold);
        const QFont totalFont = digitsFont(10);
        const QFont label = labelFont();
        const QFont detail = detailFont();
        const QFontMetricsF labelMetrics(label);
        const QFontMetricsF detailMetrics(detail);

        // Backgrounds and hour lines of every column first: a block in a later lane reaches
        // into the next column and must lie over its lines.
        QList<QLineF> lines;
        lines.reserve(m_columns.size() * range.count());
        for (const Column& column : m_columns) {
            if (column.isToday) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Palette::faded(accent, 0.05));
                painter.drawRoundedRect(column.grid, 6, 6);
            }
            for (int i = 0; i < range.count(); ++i) {
                // Rounded first and then moved by half a pixel, the line lies in the middle of a
                // pixel row: 100.3 becomes 100.5.
                const double y = std::round(column.grid.top() + i * hourHeight) + 0.5;
                lines.append(QLineF(column.grid.left(), y, column.grid.right(), y));
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(line, 1));
        painter.drawLines(lines);
        painter.setRenderHint(QPainter::Antialiasing);

        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const Column& column = m_columns[c];
            const QRectF header = column.header;
            if (!header.intersects(dirty))
                continue;
            if (m_hover.kind == Hit::Kind::header && m_hover.column == c) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Palette::faded(primary, 0.06));
                painter.drawRoundedRect(header.adjusted(0, 0, 0, -2), 6, 6);
            }
            painter.setFont(weekdayFont);
            painter.setPen(column.isToday ? accent : secondary);
            painter.drawText(QRectF(header.left(), header.top(), header.width(), 13),
                             Qt::AlignHCenter | Qt::AlignBottom, column.weekday);
            painter.setFont(column.isToday ? todayFont : dayFont);
            painter.setPen(primary);
            painter.drawText(QRectF(header.left(), header.top() + 12, header.width(), 15),
                             Qt::AlignHCenter | Qt::AlignVCenter, column.dayNumber);
            painter.setFont(totalFont);
            painter.setPen(tertiary);
            painter.drawText(QRectF(header.left(), header.top() + 26, header.width(), 11),
                             Qt::AlignHCenter | Qt::AlignVCenter, column.total);
        }

        // Blocks, later ones over earlier ones.
        const double labelAscent = labelMetrics.ascent();
        const double detailDescent = detailMetrics.descent();
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const Column& column = m_columns[c];
            for (qsizetype b = 0; b < column.blocks.size(); ++b) {
                const Placed& block = column.blocks[b];
                const QRectF rect = blockRect(column, block);
                if (!rect.intersects(dirty))
                    continue;
                const TimeEntry& entry = block.entry;
                const bool hovered =
                    m_hover.kind == Hit::Kind::block && m_hover.column == c && m_hover.block == b;
                const bool inspected = m_week.m_inspecting == entry.id;
                // Open sessions are drawn stronger. Hover and an open popover add 0.12 once, not
                // twice: 0.55 becomes 0.67, 0.32 becomes 0.44.
                double opacity = entry.isOpen() ? 0.55 : 0.32;
                if (hovered || inspected)
                    opacity += 0.12;
                const QColor colour = sessionColour(entry);
                painter.setPen(Qt::NoPen);
                // Opaque, so that a block in a later lane hides the text of the one it
                // overlaps; an edge of the window's colour keeps the two apart.
                if (block.lane > 0)
                    painter.fillRect(rect.adjusted(-1, -1, 1, 1), window);
                painter.setBrush(over(window, colour, opacity));
                painter.drawRoundedRect(rect, 5, 5);
                if (inspected) {
                    painter.setPen(QPen(Palette::faded(colour, 0.9), 1.5));
                    painter.setBrush(Qt::NoBrush);
                    // Moved in by half the pen's width of 1.5, so the outline stays within the
                    // block's own rectangle.
                    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 4.5, 4.5);
                }

                painter.setFont(label);
                painter.setPen(entry.isInternal ? internal : primary);
                // drawText() with a point takes the baseline, hence the ascent: the label's top is
                // 2 pixels below the block's. The detail is placed the same way from the bottom
                // edge, by its descent.
                painter.drawText(QPointF(rect.left() + blockInset, rect.top() + 2 + labelAscent),
                                 column.labels[b]);
                if (!column.details[b].isEmpty()) {
                    painter.setFont(detail);
                    painter.setPen(secondary);
                    painter.drawText(
                        QPointF(rect.left() + blockInset, rect.bottom() - 2 - detailDescent),
                        column.details[b]);
                }
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        m_pointer = event->position();
        const Hit hit = hitAt(m_pointer);
        if (!(hit == m_hover)) {
            m_hover = hit;
            setCursor(hit.kind == Hit::Kind::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
            update();
        }
        QWidget::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent* event) override {
        m_pointer = QPointF(-1, -1);
        if (m_hover.kind != Hit::Kind::none) {
            m_hover = {};
            update();
        }
        QWidget::leaveEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A press with another button stores an empty hit, so its release cannot count as a click.
        m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position()) : Hit{};
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const Hit hit = event->button() == Qt::LeftButton ? hitAt(event->position()) : Hit{};
        const Hit pressed = std::exchange(m_pressed, Hit{});
        // A click needs press and release on the same item; pressing one block and letting go on
        // another does nothing.
        if (hit.kind == Hit::Kind::none || !(hit == pressed))
            return;
        const Column& column = m_columns[hit.column];
        if (hit.kind == Hit::Kind::header) {
            if (m_week.m_onSelectDay)
                m_week.m_onSelectDay(column.day);
        } else {
            m_week.showDetails(column.blocks[hit.block].entry);
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const Hit hit = hitAt(event->pos());
        if (hit.kind != Hit::Kind::block)
            return;
        QMenu* menu = m_week.makeBlockMenu(m_columns[hit.column].blocks[hit.block].entry, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const Hit hit = hitAt(help->pos());
            if (hit.kind == Hit::Kind::block) {
                const Column& column = m_columns[hit.column];
                const Placed& block = column.blocks[hit.block];
                // The block's rectangle goes along, so Qt hides the tip as soon as the pointer
                // leaves the block.
                QToolTip::showText(help->globalPos(),
                                   plainToolTip(blockTooltip(block.entry, m_week.m_now, QLocale(),
                                                             Calendar::current())),
                                   this, blockRect(column, block).toAlignedRect());
            } else {
                QToolTip::hideText();
                event->ignore();
            }
            return true;
        }
        return QWidget::event(event);
    }

private:
    WeekColumns& m_week;
    QList<Column> m_columns;
    Hit m_hover;
    Hit m_pressed;
    QPointF m_pointer{-1, -1};
};

WeekColumns::WeekColumns(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_canvas(new WeekCanvas(*this)) {
    setObjectName(QStringLiteral("weekColumns"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(weekPadding), 0, int(weekPadding), int(weekPadding));
    column->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The canvas takes the viewport's width, while relayout() fixes its height; a canvas higher
    // than the viewport scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    m_scroll->setWidget(m_canvas);
    // Gives range, fit and canvas height their values before any days are set.
    relayout();
}

// As a child, the popover would otherwise be deleted by QWidget's destructor, when the members its
// callback uses are already gone.
WeekColumns::~WeekColumns() {
    // The popover's farewell must not reach a half-destroyed week.
    if (m_popover)
        delete m_popover.data();
}

QWidget* WeekColumns::canvas() const {
    return m_canvas;
}

void WeekColumns::setDays(QList<CalendarColumn> days, Instant now) {
    m_days = std::move(days);
    m_now = now;
    relayout();
}

void WeekColumns::setNow(Instant now) {
    // A new moment can change totals, blocks and the hour range, so it takes the full layout; the
    // same moment again costs nothing.
    if (m_now == now)
        return;
    m_now = now;
    relayout();
}

void WeekColumns::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void WeekColumns::relayout() {
    // The order matters: the fit needs the range, and the canvas needs both. In a widget 620 high,
    // 620 - 16 - 4 = 600 is left to fit.
    m_range = CalendarLayout::hourRange(m_days, m_now, Calendar::current());
    // The height left for the headers and the grid once the paddings are taken.
    m_fit = CalendarLayout::fitHours(height() - weekPadding - weekHeaderSpacing, m_range);
    m_scroll->setVerticalScrollBarPolicy(m_fit.scrolls ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
    // Rounded up to whole pixels: a row height of 583.2 plus 4 gives 588, so the last hour is not
    // cut.
    const int rowHeight = int(std::ceil(m_fit.rowHeight + weekHeaderSpacing));
    if (m_canvas->minimumHeight() != rowHeight)
        m_canvas->setFixedHeight(rowHeight);
    // Called directly, since an unchanged canvas size brings no resize event although the days may
    // be new.
    m_canvas->relayout();
}

QRectF WeekColumns::headerRect(int column) const {
    const auto& columns = m_canvas->columns();
    return column >= 0 && column < columns.size() ? columns[column].header : QRectF();
}

// In canvas coordinates, from the first block with that id; nothing when the shown days do not
// hold the entry.
std::optional<QRectF> WeekColumns::blockRect(const QString& entryId) const {
    for (const WeekCanvas::Column& column : m_canvas->columns()) {
        for (const Placed& block : column.blocks) {
            if (block.entry.id == entryId)
                return m_canvas->blockRect(column, block);
        }
    }
    return std::nullopt;
}

void WeekColumns::showDetails(const TimeEntry& entry) {
    // First, because it clears m_inspecting; called after the next line it would wipe the new
    // mark.
    closeDetails();
    m_inspecting = entry.id;
    m_canvas->update();
    const Project project = m_projectFor ? m_projectFor(entry) : entry.project(m_now);
    auto* card = new SessionDetailsCard(
        entry, project,
        [this, entry] {
            // The popover goes before the handler runs. The entry was captured by value, so it is
            // still there whatever the handler does to the days.
            closeDetails();
            if (m_onSelectEntry)
                m_onSelectEntry(entry);
        },
        [this, entry] {
            closeDetails();
            if (m_onDeleteEntry)
                m_onDeleteEntry(entry);
        },
        [this] { closeDetails(); });
    card->setObjectName(QStringLiteral("sessionDetails"));
    const QString id = entry.id;
    auto* popover = new DetailsPopover(
        card,
        [this, id] {
            // A farewell that comes when another entry is already being shown must leave that
            // entry's mark alone.
            if (m_inspecting == id) {
                m_inspecting.reset();
                m_canvas->update();
            }
        },
        this);
    m_popover = popover;
    const std::optional<QRectF> anchor = blockRect(entry.id);
    // If the entry has no block, the popover opens from the middle of the canvas.
    const QRect local =
        anchor ? anchor->toAlignedRect() : QRect(m_canvas->rect().center(), QSize());
    popover->popBeside(QRect(m_canvas->mapToGlobal(local.topLeft()), local.size()),
                       m_canvas->screen());
}

// Closing hides the popover, which runs its callback and clears the mark; the reset below also
// covers the case of no popover.
void WeekColumns::closeDetails() {
    if (m_popover)
        m_popover->close();
    m_inspecting.reset();
    m_canvas->update();
}

// Only builds the menu; the caller shows it and sees to its end. Each action keeps its own copy of
// the entry, so the menu stays valid if the days are replaced while it is open.
QMenu* WeekColumns::makeBlockMenu(const TimeEntry& entry, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("blockMenu"));
    QAction* show =
        menu->addAction(Symbols::icon(QStringLiteral("info.circle"), Palette::primary()),
                        QStringLiteral("Show details"));
    show->setObjectName(QStringLiteral("showDetailsAction"));
    connect(show, &QAction::triggered, this, [this, entry] { showDetails(entry); });
    QAction* edit =
        menu->addAction(Symbols::icon(QStringLiteral("square.and.pencil"), Palette::primary()),
                        QStringLiteral("Edit session…"));
    edit->setObjectName(QStringLiteral("editSessionAction"));
    connect(edit, &QAction::triggered, this, [this, entry] {
        if (m_onSelectEntry)
            m_onSelectEntry(entry);
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(Symbols::icon(QStringLiteral("trash"), Palette::wrong()),
                                      QStringLiteral("Delete session"));
    remove->setObjectName(QStringLiteral("deleteSessionAction"));
    connect(remove, &QAction::triggered, this, [this, entry] {
        if (m_onDeleteEntry)
            m_onDeleteEntry(entry);
    });
    return menu;
}

} // namespace vok
