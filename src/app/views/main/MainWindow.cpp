#include "app/views/main/MainWindow.h"

#include "app/model/AppModel.h"
#include "app/model/ServiceControls.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Screen.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/main/Screens.h"
#include "app/views/main/Sections.h"
#include "app/views/main/SidebarFooter.h"
#include "app/views/panel/StatusLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vok {

namespace {

constexpr int sectionRole = Qt::UserRole;
constexpr int headerRole = Qt::UserRole + 1;

// Sidebar rows: a symbol and a title on a rounded highlight; group headers in small grey
// capitals.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.data(headerRole).toBool())
            return {100, index.data(Qt::DisplayRole).toString().isEmpty() ? 8 : 30};
        return {100, 30};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect rect = option.rect.adjusted(8, 1, -8, -1);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.data(headerRole).toBool()) {
            painter->setFont(uiFont(11, QFont::DemiBold));
            painter->setPen(Palette::tertiary());
            painter->drawText(rect.adjusted(8, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom, text);
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        if (selected || hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(selected ? Palette::faded(Palette::action(), 0.22)
                                       : Palette::faded(Palette::primary(), 0.06));
            painter->drawRoundedRect(rect, 6, 6);
        }
        const auto section = MainWindowSection(index.data(sectionRole).toInt());
        const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = 16;
        painter->drawPixmap(
            QRect(rect.left() + 10, rect.center().y() - side / 2 + 1, side, side),
            Symbols::pixmap(Sections::symbol(section), side, Palette::action(), dpr));
        painter->setFont(uiFont(13, selected ? QFont::Medium : QFont::Normal));
        painter->setPen(Palette::primary());
        painter->drawText(rect.adjusted(10 + side + 9, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
        painter->restore();
    }
};

// The sidebar's list. Taking the focus never makes a row current: the focus lands here when the
// focused screen goes, and a row made current then would open its section in the middle of the
// change. Rows change only on a click or a key.
class SidebarList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Walking the sections with the arrow keys stays in the list, also past Search, which
    // puts the focus in its field as it opens.
    void keyPressEvent(QKeyEvent* event) override {
        const bool walking =
            hasFocus() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                           event->key() == Qt::Key_Home || event->key() == Qt::Key_End ||
                           event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown);
        QListWidget::keyPressEvent(event);
        if (walking && !hasFocus() && window()->isActiveWindow())
            setFocus(Qt::OtherFocusReason);
    }
    // Focused with no row current (Help is none of them), the list rings itself.
    void paintEvent(QPaintEvent* event) override {
        QListWidget::paintEvent(event);
        if (hasFocus() && !currentIndex().isValid()) {
            QPainter painter(viewport());
            paintFocusMark(painter, QRectF(viewport()->rect()).adjusted(6, 2, -6, -2), 8);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        if (currentItem()) {
            QListWidget::focusInEvent(event);
            return;
        }
        {
            const QSignalBlocker blocker(this);
            QListWidget::focusInEvent(event);
        }
        if (currentItem()) {
            const QSignalBlocker blocker(this);
            selectionModel()->clearCurrentIndex();
        }
    }
};

// The sidebar's column: a quiet background a shade off the window's.
class SidebarColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor window = palette().color(QPalette::Window);
        painter.fillRect(rect(), Palette::isDark() ? window.lighter(112) : window.darker(104));
        painter.setPen(Palette::separator());
        painter.drawLine(rect().topRight(), rect().bottomRight());
    }
};

// The window's status line runs along the foot of the pane, under a hairline: at the pane's
// width a long sentence takes a line or two, where the sidebar would need ten and lose its
// sections under them.
class PaneStatusLine : public StatusLine {
public:
    explicit PaneStatusLine(AppModel& model)
        : StatusLine(model) {
        layout()->setContentsMargins(24, 9, 24, 9);
        // A sentence asks for the pane's whole width before it wraps.
        setWrapWidth(QWIDGETSIZE_MAX);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Palette::separator());
        painter.drawLine(0, 0, width(), 0);
    }
};

} // namespace

MainWindow::MainWindow(AppModel& model, ServiceControls* services, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services) {
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(900, 600);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    outer->addWidget(m_splitter);

    auto* sidebarColumn = new SidebarColumn;
    sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    sidebarColumn->setMinimumWidth(210);
    sidebarColumn->setMaximumWidth(320);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 10, 0, 0);
    sidebarLayout->setSpacing(0);
    m_sidebar = new SidebarList;
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setAccessibleName(QStringLiteral("Sections"));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setItemDelegate(new SidebarDelegate(m_sidebar));
    m_sidebar->setMouseTracking(true);
    m_sidebar->viewport()->setAutoFillBackground(false);
    m_sidebar->setAutoFillBackground(false);
    m_sidebar->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto addHeader = [this](const QString& text) {
        auto* item = new QListWidgetItem(text, m_sidebar);
        item->setData(headerRole, true);
        item->setFlags(Qt::NoItemFlags);
    };
    const auto addRows = [this](const auto& group) {
        for (const MainWindowSection section : group) {
            auto* item = new QListWidgetItem(Sections::title(section), m_sidebar);
            item->setData(sectionRole, int(section));
            item->setData(Qt::AccessibleTextRole, Sections::title(section));
        }
    };
    addRows(Sections::hours);
    addHeader(QStringLiteral("Lists"));
    addRows(Sections::lists);
    addHeader(QStringLiteral("Setup"));
    addRows(Sections::setup);
    sidebarLayout->addWidget(m_sidebar, 1);
    m_footer = new SidebarFooter(model);
    sidebarLayout->addWidget(m_footer);
    m_splitter->addWidget(sidebarColumn);

    auto* detail = new QWidget;
    detail->setObjectName(QStringLiteral("detail"));
    m_pane = new QVBoxLayout(detail);
    m_pane->setContentsMargins(0, 0, 0, 0);
    m_pane->setSpacing(0);
    m_toolbarStrip = new QWidget;
    m_toolbarStrip->setObjectName(QStringLiteral("toolbarStrip"));
    auto* strip = new QHBoxLayout(m_toolbarStrip);
    strip->setContentsMargins(16, 10, 16, 0);
    m_pane->addWidget(m_toolbarStrip);
    m_heading = new QWidget;
    m_heading->setObjectName(QStringLiteral("heading"));
    auto* headingLayout = new QVBoxLayout(m_heading);
    headingLayout->setContentsMargins(24, 14, 24, 6);
    headingLayout->setSpacing(2);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("windowTitle"));
    m_title->setFont(uiFont(22, QFont::Bold));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    headingLayout->addWidget(m_title);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(QStringLiteral("windowSubtitle"));
    m_subtitle->setFont(uiFont(13));
    setInk(m_subtitle, Tint(Palette::secondary));
    headingLayout->addWidget(m_subtitle);
    m_pane->addWidget(m_heading);
    // What History, Search and the settings did is said in the window the person works in,
    // with its Undo.
    m_statusLine = new PaneStatusLine(model);
    m_pane->addWidget(m_statusLine);
    m_splitter->addWidget(detail);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({235, 965});

    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item || item->data(headerRole).toBool())
            return;
        const auto section = MainWindowSection(item->data(sectionRole).toInt());
        if (m_model.windowSection() != section)
            m_model.setWindowSection(section);
    });
    connect(&model, &AppModel::windowSectionChanged, this, &MainWindow::showSection);
    m_shown = model.windowSection();
    showSection();
}

MainWindow::~MainWindow() {
    // The screen watches the model; it goes before anything it might reach.
    delete m_screen.data();
}

void MainWindow::showSection() {
    // Hiding a screen moves the focus, which can ask for another section before this change
    // ends: that request waits, and the latest one wins.
    if (m_showing) {
        m_showAgain = true;
        return;
    }
    m_showing = true;
    do {
        m_showAgain = false;
        swapScreen();
    } while (m_showAgain);
    m_showing = false;
}

void MainWindow::swapScreen() {
    const MainWindowSection section = m_model.windowSection();
    selectRow();
    if (m_screen && section == m_shown)
        return;
    m_shown = section;
    if (m_screen) {
        // A screen may be what asked for the change: it goes once its handler returned.
        Screen* old = m_screen;
        old->leave({&m_model, m_model.tracker().get(), m_model.settings().get(), m_services});
        m_pane->removeWidget(old);
        disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
    m_screen = makeScreen(section, m_model, m_services);
    m_screen->setObjectName(Sections::id(section) + QStringLiteral("Screen"));
    // The window's minimum keeps a screen at its own minimum height; only a message on the line
    // below takes room from it, for as long as it shows.
    m_screen->setMinimumHeight(0);
    m_pane->insertWidget(m_pane->indexOf(m_statusLine), m_screen, 1);
    // The toolbar moves to the strip before the screen shows: a move hides it, which would
    // take away a focus the screen puts in it as it opens (Search's field).
    auto* strip = static_cast<QHBoxLayout*>(m_toolbarStrip->layout());
    if (QWidget* toolbar = m_screen->toolbar()) {
        strip->addWidget(toolbar);
        toolbar->show();
        m_toolbarStrip->show();
    } else {
        m_toolbarStrip->hide();
    }
    // Shown now rather than on the next turn, so that where it puts the focus as it opens
    // is settled before the sidebar's key press ends.
    m_screen->show();
    // A settings page opens with its own title and lede; a second title above it would repeat.
    m_heading->setVisible(!m_screen->findChild<SettingsHeader*>());
    connect(m_screen, &Screen::headingChanged, this, &MainWindow::refreshHeading);
    refreshHeading();
}

void MainWindow::selectRow() {
    const MainWindowSection section = m_model.windowSection();
    const QSignalBlocker blocker(m_sidebar);
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem* item = m_sidebar->item(row);
        if (!item->data(headerRole).toBool() &&
            MainWindowSection(item->data(sectionRole).toInt()) == section) {
            m_sidebar->setCurrentItem(item);
            return;
        }
    }
    // Help has no row: nothing is highlighted while it is open.
    m_sidebar->setCurrentItem(nullptr);
    m_sidebar->clearSelection();
}

void MainWindow::refreshHeading() {
    if (!m_screen)
        return;
    setWindowTitle(m_screen->title());
    m_title->setText(m_screen->title());
    m_subtitle->setText(m_screen->subtitle());
    m_subtitle->setVisible(!m_screen->subtitle().isEmpty());
}

} // namespace vok
