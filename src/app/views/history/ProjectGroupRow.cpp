#include "app/views/history/ProjectGroupRow.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/RowMenu.h"
#include "app/views/history/SessionLine.h"
#include "model/DurationText.h"

#include <QContextMenuEvent>
#include <QHideEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace vok {

namespace {

constexpr int padding = 12;
constexpr int summaryHeight = 36;
constexpr int chevronWidth = 12;
constexpr int spacing = 10;
constexpr int menuWidth = 26;
constexpr int menuHeight = 24;
constexpr int totalMinimum = 56;
// The divider under the summary with its space, and the rows' indent and spacing.
constexpr int dividerBlock = 17;
constexpr int rowIndent = 22;
constexpr int rowSpacing = 2;

QFont headlineFont() {
    return uiFont(13, QFont::DemiBold);
}
QFont detailFont() {
    return uiFont(13);
}
QFont totalFont() {
    return digitsFont(15);
}

} // namespace

ProjectGroupRow::ProjectGroupRow(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("projectGroupRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_menu =
        new RowMenu([this](QMenu& menu, bool withSymbols) { fillMenu(menu, withSymbols); }, this);
    m_menu->resize(menuWidth, menuHeight);
}

int ProjectGroupRow::heightFor(qsizetype sessions, bool isExpanded) {
    int height = 2 * padding + summaryHeight;
    if (isExpanded && sessions > 0)
        height +=
            dividerBlock + int(sessions) * SessionLine::rowHeight + int(sessions - 1) * rowSpacing;
    else if (isExpanded)
        height += dividerBlock;
    return height;
}

void ProjectGroupRow::setGroup(const ProjectDay& group, Instant now, bool canResume,
                               bool isExpanded) {
    m_group = group;
    m_now = now;
    m_canResume = canResume;
    m_expanded = isExpanded;
    setAccessibleName(m_group.headline());

    const qsizetype wanted = m_expanded ? m_group.entries.size() : 0;
    while (qsizetype(m_lines.size()) > wanted) {
        m_lines.back()->deleteLater();
        m_lines.back()->hide();
        m_lines.pop_back();
    }
    while (qsizetype(m_lines.size()) < wanted) {
        auto* row = new SessionLine(this);
        connect(row, &SessionLine::editRequested, this, &ProjectGroupRow::editEntryRequested);
        connect(row, &SessionLine::deleteRequested, this, &ProjectGroupRow::deleteEntryRequested);
        row->show();
        m_lines.push_back(row);
    }
    for (qsizetype i = 0; i < wanted; ++i)
        m_lines[size_t(i)]->setEntry(m_group.entries[i], now);
    setFixedHeight(heightFor(m_group.entries.size(), m_expanded));
    placeChildren();
    update();
}

QString ProjectGroupRow::detailText() const {
    const QString count = HistoryTexts::countPhrase(m_group.entries.size());
    if (m_group.showsProjectName())
        return m_group.project.name + QStringLiteral(" · ") + count;
    return count;
}

QString ProjectGroupRow::totalText() const {
    return coarseString(m_group.total);
}

QList<SessionLine*> ProjectGroupRow::sessionLines() const {
    return {m_lines.begin(), m_lines.end()};
}

int ProjectGroupRow::totalLeft() const {
    const int right = width() - padding - menuWidth - spacing;
    const int totalWidth =
        qMax(totalMinimum, QFontMetrics(totalFont()).horizontalAdvance(totalText()) + 2);
    return right - totalWidth;
}

QRect ProjectGroupRow::expandButtonRect() const {
    return {padding, padding, qMax(0, totalLeft() - padding), summaryHeight};
}

void ProjectGroupRow::placeChildren() {
    m_menu->move(width() - padding - menuWidth, padding + (summaryHeight - menuHeight) / 2);
    int y = padding + summaryHeight + dividerBlock;
    const int x = padding + rowIndent;
    for (SessionLine* row : m_lines) {
        row->setGeometry(x, y, qMax(0, width() - x - padding), SessionLine::rowHeight);
        y += SessionLine::rowHeight + rowSpacing;
    }
}

void ProjectGroupRow::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void ProjectGroupRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassSurface(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, m_hovering);

    const int top = padding;
    const int middle = top + summaryHeight / 2;
    int x = padding;
    const int chevron = 12;
    painter.drawPixmap(QPoint(x + (chevronWidth - chevron) / 2, middle - chevron / 2),
                       Symbols::pixmap(m_expanded ? QStringLiteral("chevron.down")
                                                  : QStringLiteral("chevron.right"),
                                       chevron, Palette::secondary(), devicePixelRatioF()));
    x += chevronWidth + spacing;

    const bool internal = m_group.isInternal();
    const QSize badge = ProjectBadge::idealSize(ProjectBadge::textOf(m_group.project, internal),
                                                ProjectBadge::Size::prominent);
    ProjectBadge::paint(painter, QPoint(x, middle - badge.height() / 2), m_group.project,
                        ProjectBadge::Size::prominent, internal);
    x += badge.width() + spacing;

    const int textRight = totalLeft() - 8;
    const int textWidth = qMax(0, textRight - x);
    const QFontMetrics headlineMetrics(headlineFont());
    const QFontMetrics detailMetrics(detailFont());
    const int lineGap = 1;
    const int textTop = middle - (headlineMetrics.height() + lineGap + detailMetrics.height()) / 2;
    painter.setFont(headlineFont());
    painter.setPen(Palette::primary());
    painter.drawText(QRect(x, textTop, textWidth, headlineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     headlineMetrics.elidedText(m_group.headline(), Qt::ElideRight, textWidth));

    // The detail line: the project's name and "·" in the secondary colour, the count in the
    // tertiary one; the name gives way first when space runs short.
    painter.setFont(detailFont());
    const QRect detail(x, textTop + headlineMetrics.height() + lineGap, textWidth,
                       detailMetrics.height());
    const QString count = HistoryTexts::countPhrase(m_group.entries.size());
    int countX = detail.left();
    if (m_group.showsProjectName()) {
        const int countWidth = detailMetrics.horizontalAdvance(count);
        const int dotWidth = detailMetrics.horizontalAdvance(QStringLiteral(" · "));
        const int nameRoom = qMax(0, textWidth - countWidth - dotWidth);
        const QString name =
            detailMetrics.elidedText(m_group.project.name, Qt::ElideRight, nameRoom);
        painter.setPen(Palette::secondary());
        painter.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter, name + QStringLiteral(" ·"));
        countX += detailMetrics.horizontalAdvance(name) + dotWidth;
    }
    painter.setPen(Palette::tertiary());
    painter.drawText(QRect(countX, detail.top(), qMax(0, detail.right() - countX), detail.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, count);

    painter.setFont(totalFont());
    painter.setPen(m_group.isLive() ? Palette::wrong() : Palette::primary());
    painter.drawText(QRect(totalLeft(), top, width() - padding - menuWidth - spacing - totalLeft(),
                           summaryHeight),
                     Qt::AlignRight | Qt::AlignVCenter, totalText());

    if (m_expanded) {
        const int y = top + summaryHeight + dividerBlock / 2;
        painter.setPen(QPen(Palette::separator(), 1));
        painter.drawLine(QPointF(padding + rowIndent, y + 0.5),
                         QPointF(width() - padding, y + 0.5));
    }
}

void ProjectGroupRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        expandButtonRect().contains(event->position().toPoint()))
        Q_EMIT toggleRequested();
    else
        QWidget::mouseReleaseEvent(event);
}

void ProjectGroupRow::hideEvent(QHideEvent* event) {
    // A hidden card may come back for another group: nothing of this one's may stay open.
    m_hovering = false;
    m_menu->setRevealed(false);
    if (m_confirmation && !event->spontaneous())
        m_confirmation->reject();
    QWidget::hideEvent(event);
}

void ProjectGroupRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    m_menu->setRevealed(true);
    update();
    QWidget::enterEvent(event);
}

void ProjectGroupRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    m_menu->setRevealed(false);
    update();
    QWidget::leaveEvent(event);
}

void ProjectGroupRow::contextMenuEvent(QContextMenuEvent* event) {
    // The summary line carries the card's menu; the session rows carry their own.
    if (event->pos().y() < padding + summaryHeight + padding / 2)
        m_menu->popUpContextMenu(this, event->globalPos());
}

void ProjectGroupRow::fillMenu(QMenu& menu, bool withSymbols) {
    const auto icon = [withSymbols](const char* name, QColor tint) {
        return withSymbols ? Symbols::icon(QLatin1String(name), tint) : QIcon();
    };
    QAction* resume =
        menu.addAction(icon("play.fill", Palette::primary()), QStringLiteral("Resume"));
    resume->setEnabled(m_canResume && !m_group.isLive());
    connect(resume, &QAction::triggered, this, &ProjectGroupRow::resumeRequested);

    if (m_group.isInternal()) {
        if (m_group.entries.size() == 1) {
            const TimeEntry entry = m_group.entries.first();
            QAction* edit = menu.addAction(icon("square.and.pencil", Palette::primary()),
                                           QStringLiteral("Edit…"));
            connect(edit, &QAction::triggered, this,
                    [this, entry] { Q_EMIT editEntryRequested(entry); });
        }
    } else {
        QAction* edit = menu.addAction(icon("square.and.pencil", Palette::primary()),
                                       QStringLiteral("Edit project…"));
        connect(edit, &QAction::triggered, this, &ProjectGroupRow::editProjectRequested);
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(icon("trash", Palette::wrong()), m_group.deleteLabel());
    connect(remove, &QAction::triggered, this, &ProjectGroupRow::confirmDeleteAll);
}

void ProjectGroupRow::confirmDeleteAll() {
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, m_group.deleteTitle(), m_group.deleteTitle(),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(m_group.deleteMessage());
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    QPushButton* keep = box->addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepButton"));
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            Q_EMIT deleteAllRequested();
    });
    m_confirmation = box;
    box->open();
}

} // namespace vok
