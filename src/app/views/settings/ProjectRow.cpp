/*
 * Feeds a flat list of projects to a view and paints each one as a row of fixed height. The model
 * keeps a shared project list with the indices to show, and asks a callback for the usage whenever
 * a role needs it, so no figures are stored here. The delegate reads project and usage back
 * through the two custom roles, lays the row out from both ends and gives the names what is left
 * between. One function places the actions button for painting and for clicks, so the picture and
 * its target stay together.
 */
#include "app/views/settings/ProjectRow.h"

#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/settings/ProjectListing.h"
#include "model/DurationText.h"
#include "support/Calendar.h"
#include "support/Instant.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vok {

namespace {

constexpr int inset = 20;
constexpr int vertical = 9;
constexpr int spacing = 12;
constexpr int usageWidth = 110;
constexpr int actionsSize = 22;

QFont firstLineFont() {
    return uiFont(14.5, QFont::Medium);
}
QFont secondLineFont() {
    return uiFont(12.5);
}

// The "Archived" mark: capitals on a faint fill of the same amber.
QSize markSize(const QString& text) {
    // Font, letter spacing and capitals have to match paintMark, or the box measured here no
    // longer fits the text drawn there. The 12 and 4 are the padding of both sides together.
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(text.toUpper()) + 12, metrics.height() + 4};
}

void paintMark(QPainter& painter, const QRect& box, const QString& text, const QColor& tint) {
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box), 5, 5);
    painter.fillPath(shape, Palette::faded(tint, 0.2));
    painter.setFont(font);
    painter.setPen(tint);
    painter.drawText(box, Qt::AlignCenter, text.toUpper());
}

} // namespace

ProjectRowModel::ProjectRowModel(Usage usage, QObject* parent)
    : QAbstractListModel(parent)
    , m_usage(std::move(usage)) {}

// The indices are used unchecked later, so each must lie within `all`. Equal data pointers mean
// the same shared list: m_all holds on to its data, so a changed copy lives at another address.
// Skipping the reset matters because a reset makes the view forget its current row.
void ProjectRowModel::setRows(QList<Project> all, std::vector<int> rows) {
    if (rows == m_rows && all.constData() == m_all.constData())
        return;
    beginResetModel();
    m_all = std::move(all);
    m_rows = std::move(rows);
    endResetModel();
}

// Copies the projects out in row order, which need not be their order in m_all.
QList<Project> ProjectRowModel::projects() const {
    QList<Project> shown;
    shown.reserve(qsizetype(m_rows.size()));
    for (int index : m_rows)
        shown.append(m_all[index]);
    return shown;
}

void ProjectRowModel::usageChanged() {
    // With no rows the last index would be row -1, which is no valid index.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int ProjectRowModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProjectRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    const Project& project = m_all[m_rows[std::size_t(index.row())]];
    switch (role) {
    case Qt::DisplayRole:
        return project.displayName();
    case Qt::AccessibleTextRole: {
        // All the row shows, as a reader says it: the badge, the names, archived, the usage.
        QStringList parts{ProjectBadge::spokenLabelOf(project, false), project.displayName()};
        if (!project.isActive)
            parts.append(QStringLiteral("Archived"));
        // The same function words the painted column, so the spoken and the visible usage agree.
        // The second part is left out when empty, or the text would end in a stray comma.
        const ProjectRow::UsageText usage = ProjectRow::usageText(m_usage(project), Clock::now());
        parts.append(usage.first);
        if (!usage.second.isEmpty())
            parts.append(usage.second);
        return parts.join(QStringLiteral(", "));
    }
    case ProjectRole:
        return QVariant::fromValue(project);
    case UsageRole:
        // Asked of the callback at each call, which is why usageChanged only has to announce a
        // change and carries no figures.
        return QVariant::fromValue(m_usage(project));
    default:
        return {};
    }
}

ProjectRow::ProjectRow(QObject* parent)
    : QStyledItemDelegate(parent) {}

void ProjectRow::setWidestNumber(const std::optional<Project>& project) {
    // Without a project the width is 0, and paint then falls back on each row's own badge width.
    m_numberWidth = project ? ProjectBadge::idealSize(ProjectBadge::textOf(*project, false),
                                                      ProjectBadge::Size::regular)
                                  .width()
                            : 0;
}

int ProjectRow::rowHeight() {
    // Both name lines are counted even for a project without a client, so the height depends on
    // the fonts alone and is the same for each row.
    const int names =
        QFontMetrics(firstLineFont()).height() + 1 + QFontMetrics(secondLineFont()).height();
    return vertical + names + vertical;
}

QRect ProjectRow::actionsRect(const QRect& row) {
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row 600 wide
    // starting at 0, right() is 599 and the button starts at 599 - 20 - 22 + 1 = 558, covering 558
    // to 579 and leaving 20 pixels free.
    return {row.right() - inset - actionsSize + 1, row.center().y() - actionsSize / 2, actionsSize,
            actionsSize};
}

ProjectRow::UsageText ProjectRow::usageText(const ProjectUsage& usage, Instant now) {
    // Decided on the number of sessions, not on the total, so a project with sessions that add up
    // to very little still shows its hours.
    if (usage.sessions == 0)
        return {QStringLiteral("never used"), {}, true};
    return {coarseString(usage.total),
            ProjectListing::lastTrackedText(usage.lastTracked, now, Calendar::current()), false};
}

QSize ProjectRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(index);
    return {option.rect.width(), rowHeight()};
}

void ProjectRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    const Project project = index.data(ProjectRowModel::ProjectRole).value<Project>();
    const ProjectUsage usage = index.data(ProjectRowModel::UsageRole).value<ProjectUsage>();
    const QRect row = option.rect;
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);

    // Paired with the restore at the end: the painter is shared by the rows, so fonts, opacity and
    // hints must not leak into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (hovering)
        painter->fillRect(row, Palette::faded(Palette::primary(), 0.04));
    // The keyboard's current row, as History and Search ring theirs.
    if (option.state.testFlag(QStyle::State_HasFocus))
        paintFocusMark(*painter, QRectF(row).adjusted(2, 1, -2, -1), 8);

    // The number column, as wide as the widest number shown.
    const QString number = ProjectBadge::textOf(project, false);
    const QSize badge = ProjectBadge::idealSize(number, ProjectBadge::Size::regular);
    int x = row.left() + inset;
    ProjectBadge::paint(*painter, QPoint(x, row.center().y() - badge.height() / 2 + 1), project,
                        ProjectBadge::Size::regular, false);
    // The wider of the column and this badge, so the names line up from row to row and a badge
    // wider than the column still does not run into them.
    x += std::max(m_numberWidth, badge.width()) + spacing;

    // From the right: the actions, the usage column and the archived mark.
    const QRect actions = actionsRect(row);
    // Rendered at the device's pixel ratio to stay sharp on dense screens; 1.0 stands in when the
    // painter has no device.
    const QPixmap ellipsis =
        Symbols::pixmap(QStringLiteral("ellipsis.circle"), 15, Palette::secondary(),
                        painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    painter->setOpacity(hovering ? 1.0 : 0.45);
    painter->drawPixmap(actions.center().x() - 7, actions.center().y() - 7, ellipsis);
    // Opacity applies to whatever is drawn next, so it goes back to full before the texts.
    painter->setOpacity(1.0);

    // Worked leftwards from the button. With the button at 558, the usage column ends before 546
    // and starts at 436, and the names may reach 424.
    const int usageRight = actions.left() - spacing;
    const QRect usageBox(usageRight - usageWidth, row.top(), usageWidth, row.height());
    const UsageText text = usageText(usage, Clock::now());
    const QFontMetrics second(secondLineFont());
    if (text.isNever) {
        painter->setFont(secondLineFont());
        painter->setPen(Palette::tertiary());
        painter->drawText(usageBox, Qt::AlignRight | Qt::AlignVCenter, text.first);
    } else {
        const QFont digits = digitsFont(14.5);
        const QFontMetrics first(digits);
        // The one or two lines are centred as a block, so hours without a last day sit in the
        // middle of the row.
        const int height = first.height() + (text.second.isEmpty() ? 0 : 1 + second.height());
        const int top = row.center().y() - height / 2;
        painter->setFont(digits);
        painter->setPen(Palette::primary());
        painter->drawText(QRect(usageBox.left(), top, usageWidth, first.height()),
                          Qt::AlignRight | Qt::AlignVCenter, text.first);
        if (!text.second.isEmpty()) {
            painter->setFont(secondLineFont());
            painter->setPen(Palette::secondary());
            painter->drawText(
                QRect(usageBox.left(), top + first.height() + 1, usageWidth, second.height()),
                Qt::AlignRight | Qt::AlignVCenter,
                second.elidedText(text.second, Qt::ElideRight, usageWidth));
        }
    }

    int namesRight = usageBox.left() - spacing;
    if (!project.isActive) {
        const QString archived = QStringLiteral("Archived");
        const QSize mark = markSize(archived);
        const QRect box(namesRight - mark.width(), row.center().y() - mark.height() / 2,
                        mark.width(), mark.height());
        paintMark(*painter, box, archived, Palette::waiting());
        // The mark takes its room from the names, which are elided earlier in an archived row; the
        // usage column stays where it is.
        namesRight = box.left() - spacing;
    }

    // Client over name, or the name alone.
    const int namesWidth = std::max(0, namesRight - x);
    const QFontMetrics firstMetrics(firstLineFont());
    const bool hasClient = !project.clientName.isEmpty();
    // The name moves up to the first line when there is no client, so that line is not left blank.
    const QString firstLine = hasClient ? project.clientName : project.name;
    const int namesHeight = firstMetrics.height() + (hasClient ? 1 + second.height() : 0);
    const int top = row.center().y() - namesHeight / 2;
    painter->setFont(firstLineFont());
    painter->setPen(Palette::primary());
    painter->drawText(QRect(x, top, namesWidth, firstMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      firstMetrics.elidedText(firstLine, Qt::ElideRight, namesWidth));
    if (hasClient) {
        painter->setFont(secondLineFont());
        painter->setPen(Palette::secondary());
        painter->drawText(QRect(x, top + firstMetrics.height() + 1, namesWidth, second.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          second.elidedText(project.name, Qt::ElideRight, namesWidth));
    }

    // The divider under the row.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Palette::separator());
    // Starts at the inset but runs to the row's right edge, on the last pixel line inside the row,
    // so the next row does not paint over it.
    painter->drawLine(row.left() + inset, row.bottom(), row.right(), row.bottom());
    painter->restore();
}

bool ProjectRow::editorEvent(QEvent* event, QAbstractItemModel* model,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Acts on the release of the left button. The target is 4 pixels larger on each side than
        // the button drawn, 30 by 30 instead of 22 by 22.
        if (mouse->button() == Qt::LeftButton &&
            actionsRect(option.rect).adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
            Q_EMIT actionsClicked(index, mouse->globalPosition().toPoint());
            // Marks the release as handled, so the default handling below is skipped for it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace vok
