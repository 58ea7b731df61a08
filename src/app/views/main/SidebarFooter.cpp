/*
 * Builds the foot of the sidebar: the connection badge, the tracker's state beside the help
 * button, and a menu for switching administrations. The constructor lays out the widgets,
 * subscribes to the model and then runs each refresh once. From there every refresh reads the
 * model anew and rewrites its own widgets. Clicks only ask the model for a section or an
 * administration; the display follows when the model's signals come back.
 */
#include "app/views/main/SidebarFooter.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/PlainText.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"
#include "app/views/panel/PanelParts.h"
#include "model/DurationText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vok {

namespace {

// The switcher's face: the open administration's name, cut at the end, and the chevron.
class SwitcherButton : public QAbstractButton {
public:
    explicit SwitcherButton(QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The width is a fixed wish that doesn't depend on the name, so a long name can't push the
    // sidebar wider; the expanding policy then fills the width there is.
    QSize sizeHint() const override {
        return {120, QFontMetrics(uiFont(13, QFont::Medium)).height() + 4};
    }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::faded(Palette::primary(), isDown() ? 0.10 : 0.06));
            painter.drawRoundedRect(QRectF(rect()).adjusted(-4, 0, 4, 0), 5, 5);
        }
        const QFont font = uiFont(13, QFont::Medium);
        const QFontMetrics metrics(font);
        const int chevron = 11;
        // Keeps space for the chevron and a gap of 5 before the name is cut. At a width of 200 the
        // name gets 184, and a name that fills it puts the chevron at 189, ending exactly at 200.
        const int room = width() - chevron - 5;
        const QString name = metrics.elidedText(text(), Qt::ElideRight, qMax(0, room));
        painter.setFont(font);
        painter.setPen(Palette::primary());
        painter.drawText(QRect(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        // Measured from the name as cut, so the chevron sits right behind a short name instead of
        // at the far edge.
        const int x = metrics.horizontalAdvance(name) + 5;
        const double dpr = devicePixelRatioF();
        painter.drawPixmap(QRect(x, (height() - chevron) / 2, chevron, chevron),
                           Symbols::pixmap(QStringLiteral("chevron.up.chevron.down"), chevron,
                                           Palette::secondary(), dpr));
    }
    // The highlight depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

// The target is taken by value so that it lives in the coroutine's frame. The menu action that
// started the switch can be deleted by a rebuild of the menu while the switch is still waiting.
QCoro::Task<> switchTo(AppModel* model, Administration target) {
    co_await model->switchTo(std::move(target));
}

} // namespace

// The unreachable case puts the connection's own error first and continues it with a second
// sentence, hence the leading space. Working without a share leaves the switch for the text at the
// end.
QString SidebarFooter::connectionTip(const Connection& connection) {
    switch (connection.kind) {
    case Connection::Kind::shareReachable:
        return QStringLiteral("Projects are in step with the studio.");
    case Connection::Kind::shareUnreachable:
        return connection.error +
               QStringLiteral(" Time is still being tracked and saved on this computer.");
    case Connection::Kind::shareChecking:
        return QStringLiteral("Looking for the studio folder. Time is tracked and saved on this "
                              "computer meanwhile.");
    case Connection::Kind::localOnly:
        break;
    }
    return QStringLiteral("Everything is saved here. Set up a studio folder to share projects.");
}

SidebarFooter::SidebarFooter(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("sidebarFooter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 10);
    column->setSpacing(6);
    column->addWidget(new Divider);

    auto* connectionRow = new QHBoxLayout;
    connectionRow->setSpacing(8);
    m_badge = new ConnectionBadge(model);
    m_badge->setObjectName(QStringLiteral("connectionBadge"));
    m_badge->setShowsDetail(true);
    // Only the model's section changes here; the window shows the screen once the model signals
    // it.
    connect(m_badge, &QAbstractButton::clicked, this,
            [this] { m_model.setWindowSection(MainWindowSection::studio); });
    connectionRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_helpButton = new QToolButton;
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_helpButton->setAutoRaise(true);
    m_helpButton->setIconSize(QSize(15, 15));
    m_helpButton->setToolTip(QStringLiteral("Help: how do I…"));
    m_helpButton->setAccessibleName(QStringLiteral("Help"));
    m_helpButton->setCursor(Qt::PointingHandCursor);
    connect(m_helpButton, &QToolButton::clicked, this,
            [this] { m_model.setWindowSection(MainWindowSection::help); });
    // Beside the day's total, not the connection: the connection's title needs the width.
    connectionRow->addStretch();
    column->addLayout(connectionRow);

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(6);
    m_stateSymbol = new SymbolView(QStringLiteral("record.circle"), 13, Tint(Palette::wrong));
    m_stateSymbol->setObjectName(QStringLiteral("trackerSymbol"));
    firstRow->addWidget(m_stateSymbol);
    m_firstLine = new PanelText(digitsFont(13, QFont::Medium), Tint(Palette::primary));
    m_firstLine->setObjectName(QStringLiteral("trackerLine"));
    // The stretch gives the line the spare width, which keeps the help button at the right edge
    // even while the symbol is hidden.
    firstRow->addWidget(m_firstLine, 1);
    firstRow->addWidget(m_helpButton, 0, Qt::AlignVCenter);
    column->addLayout(firstRow);
    m_secondLine = new PanelText(uiFont(11), Tint(Palette::secondary));
    m_secondLine->setObjectName(QStringLiteral("trackerDetail"));
    m_secondLine->setMaxLines(1);
    column->addWidget(m_secondLine);

    // Divider, caption and button share one widget, so that hiding it takes the whole block away
    // and leaves no stray line.
    m_switcher = new QWidget;
    m_switcher->setObjectName(QStringLiteral("administrationSwitcher"));
    auto* switcher = new QVBoxLayout(m_switcher);
    switcher->setContentsMargins(0, 4, 0, 0);
    switcher->setSpacing(6);
    switcher->addWidget(new Divider);
    auto* caption = new QLabel(QStringLiteral("ADMINISTRATION"));
    QFont captionFont = uiFont(9, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(captionFont);
    setInk(caption, Tint(Palette::tertiary));
    auto* parts = new QVBoxLayout;
    parts->setSpacing(2);
    parts->addWidget(caption);
    m_switcherButton = new SwitcherButton;
    m_switcherButton->setObjectName(QStringLiteral("administrationMenu"));
    m_switcherButton->setToolTip(QStringLiteral("Which set of books every screen is showing"));
    parts->addWidget(m_switcherButton);
    switcher->addLayout(parts);
    column->addWidget(m_switcher);
    m_menu = new QMenu(this);
    connect(m_switcherButton, &QAbstractButton::clicked, this, [this] {
        // The button's bottom left corner in global coordinates, so the menu opens right under it.
        // popup() returns at once, and the choice arrives through the action's signal.
        m_menu->popup(m_switcherButton->mapToGlobal(QPoint(0, m_switcherButton->height())));
    });

    watchConnection(model, this, [this] { refreshConnection(); });
    connect(&model, &AppModel::windowSectionChanged, this, &SidebarFooter::refreshHelp);
    connect(&model, &AppModel::administrationsChanged, this,
            &SidebarFooter::refreshAdministrations);
    connect(&model, &AppModel::administrationChanged, this, &SidebarFooter::refreshAdministrations);
    // Tracker signals go through the follower instead of being connected to the tracker of the
    // moment, since the model's tracker can be switched. The switch itself needs a refresh too:
    // the new tracker may already be running or idle without signalling anything.
    auto* books = new BooksFollower(model, this);
    for (auto signal : {&Tracker::currentChanged, &Tracker::recentChanged, &Tracker::nowChanged})
        books->onTracker(signal, [this] { refreshTracker(); });
    books->afterTrackerSwitch([this] { refreshTracker(); });
    // The signals only tell of later changes, so each part is filled once here. Without this the
    // lines, icon and menu would stay empty until something happened.
    refreshTracker();
    refreshConnection();
    refreshHelp();
    refreshAdministrations();
}

// Two states: with a current entry it shows the running clock and the project, otherwise the day's
// total. Having no tracker counts as not tracking. Both branches set the font, counting, suffix
// and announcing, because the same label serves both and would keep the other state's settings.
void SidebarFooter::refreshTracker() {
    const Tracker* tracker = m_model.tracker().get();
    if (tracker && tracker->current()) {
        const bool paused = tracker->isPaused();
        m_stateSymbol->setSymbol(paused ? QStringLiteral("pause.circle.fill")
                                        : QStringLiteral("record.circle"));
        m_stateSymbol->setInk(paused ? Tint(Palette::waiting) : Tint(Palette::wrong));
        m_stateSymbol->show();
        // Another entry starts its announcements afresh instead of carrying on from the previous
        // entry's.
        if (tracker->current()->id != m_entryId) {
            m_entryId = tracker->current()->id;
            m_announcement.reset();
        }
        m_firstLine->setFont(digitsFont(13, QFont::Medium));
        // Switched off before the text is set, as the clock's text changes again and again while
        // it runs. The check on m_announcement below decides when the time is announced instead.
        m_firstLine->setAnnouncesChanges(false);
        m_firstLine->setText(clockString(tracker->elapsed()));
        m_firstLine->setSpokenSuffix(paused ? QStringLiteral("paused") : QString());
        m_firstLine->setCounting(true);
        if (m_announcement.due(tracker->elapsed(), paused))
            announceNameChange(m_firstLine);
        m_secondLine->setText(tracker->current()->projectName);
        return;
    }
    m_stateSymbol->hide();
    // Forgetting the id makes the next entry count as new, even when the same one is resumed.
    m_entryId.clear();
    m_firstLine->setFont(uiFont(13, QFont::Medium));
    m_firstLine->setCounting(false);
    m_firstLine->setSpokenSuffix(QString());
    // Switched on before the text is set, so the change from the clock to the day's total falls
    // under it.
    m_firstLine->setAnnouncesChanges(true);
    m_firstLine->setText(
        QStringLiteral("%1 today").arg(coarseString(tracker ? tracker->todayTotal() : 0)));
    m_secondLine->setText(QStringLiteral("Not tracking"));
}

void SidebarFooter::refreshConnection() {
    m_badge->setToolTip(connectionTip(m_model.connection()));
}

void SidebarFooter::refreshHelp() {
    const bool open = m_model.windowSection() == MainWindowSection::help;
    // The colour is part of the icon, so opening or leaving help needs a new icon.
    m_helpButton->setIcon(Symbols::icon(QStringLiteral("questionmark.circle"),
                                        open ? Palette::action() : Palette::secondary()));
    m_helpButton->setProperty("accented", open);
}

// Runs both when the list changes and when another administration opens, since the menu shows the
// list as well as which one is open.
void SidebarFooter::refreshAdministrations() {
    const QList<Administration>& all = m_model.administrations();
    const Administration& open = m_model.administration();
    // With a single administration there is nothing to switch to, so the block shows from two on.
    m_switcher->setVisible(all.size() >= 2);
    m_switcherButton->setText(open.name);
    setSpokenName(m_switcherButton, QStringLiteral("Administration: %1").arg(open.name));
    m_switcherButton->update();
    // Clearing deletes the menu's old actions along with their connections; without it each
    // refresh would add the whole list again.
    m_menu->clear();
    for (const Administration& administration : all) {
        QAction* action = m_menu->addAction(menuText(administration.name));
        // Compared by id, so of two administrations with the same name only the open one gets the
        // checkmark.
        if (administration.id == open.id)
            action->setIcon(Symbols::icon(QStringLiteral("checkmark"), Palette::primary()));
        connect(action, &QAction::triggered, this,
                [this, administration] { letRunOn(switchTo(&m_model, administration)); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Manage administrations…")), &QAction::triggered, this,
            [this] { m_model.setWindowSection(MainWindowSection::administrations); });
}

} // namespace vok
