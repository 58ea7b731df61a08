#include "app/views/panel/TrackerPopover.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/PanelParts.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectList.h"
#include "app/views/panel/SessionHeader.h"
#include "app/views/panel/StatusLine.h"
#include "app/views/panel/UpdateLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace vok {

namespace {

QVBoxLayout* bareColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A place in the footer that another section fills; empty, it takes no room.
QWidget* footerSlot(const char* name) {
    auto* slot = new QWidget;
    slot->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    slot->hide();
    return slot;
}

void fill(QWidget* slot, QPointer<QWidget>& held, QWidget* widget) {
    delete held;
    held = widget;
    if (widget)
        slot->layout()->addWidget(widget);
    slot->setVisible(widget != nullptr);
}

// Holds the panel above its footer. It scrolls only where the screen is too short for it,
// and leaves the keys to the panel: the arrows arm projects, they never scroll.
class PanelScroll final : public QScrollArea {
public:
    explicit PanelScroll(QWidget* content) {
        setObjectName(QStringLiteral("panelScroll"));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        setWidget(content);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// Splits a session that crossed midnight, unless the panel closed first.
QCoro::Task<> splitWhileShown(QPointer<AppModel> model, Job job) {
    if (!model || job.isCancelled())
        co_return;
    co_await model->splitAtMidnightIfNeeded();
}

} // namespace

TrackerPopover::TrackerPopover(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(new PanelState(this))
    , m_updateLine(new UpdateLine(model, *m_state))
    , m_headerArea(new QWidget)
    , m_header(new SessionHeader(model, *m_state))
    , m_statusLine(new StatusLine(model))
    , m_pickerArea(new QWidget)
    , m_pickerLayout(bareColumn(m_pickerArea))
    , m_connectionArea(new QWidget)
    , m_connectionLayout(bareColumn(m_connectionArea))
    , m_scrolled(new QWidget)
    , m_scroll(new PanelScroll(m_scrolled))
    , m_footer(new QWidget)
    , m_connectionSlot(footerSlot("connectionBadgeSlot"))
    , m_administrationSlot(footerSlot("administrationBadgeSlot")) {
    setObjectName(QStringLiteral("trackerPopover"));
    // Tab goes from control to control; the panel itself is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    // Readers name the window by its title: "read window title" finds the panel.
    setWindowTitle(QStringLiteral("Vok"));
    m_pickerArea->setObjectName(QStringLiteral("picker"));
    m_connectionArea->setObjectName(QStringLiteral("connectionInfoArea"));
    m_footer->setObjectName(QStringLiteral("footer"));

    auto* headerLayout = bareColumn(m_headerArea);
    headerLayout->setContentsMargins(14, 14, 14, 12);
    headerLayout->addWidget(m_header);

    // The explanation is always followed by its own divider.
    m_connectionLayout->addWidget(new Divider);
    m_connectionArea->hide();

    auto button = [this](const char* name, const QString& symbol, const QString& help) {
        auto* plain = new PlainButton({}, uiFont(15), &Palette::secondary);
        plain->setObjectName(QLatin1String(name));
        plain->setSymbol(symbol, 17);
        plain->setToolTip(help);
        plain->setAccessibleName(help);
        return plain;
    };
    PlainButton* history =
        button("historyButton", QStringLiteral("list.bullet.rectangle"), QStringLiteral("History"));
    PlainButton* settings =
        button("settingsButton", QStringLiteral("gearshape"), QStringLiteral("Settings"));
    PlainButton* quit = button("quitButton", QStringLiteral("power"), QStringLiteral("Quit Vok"));
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), quit), &QShortcut::activated, quit,
            &QAbstractButton::click);
    // While the panel is open it holds the keyboard, so the desktop never sees the hot key:
    // the panel answers it as the hot key would.
    connect(new QShortcut(QKeySequence(Qt::META | Qt::ALT | Qt::Key_T), this),
            &QShortcut::activated, this, [this] {
                if (m_model.settings()->hotKeyEnabled())
                    letRunOn(m_model.toggle());
            });
    connect(history, &QAbstractButton::clicked, this, [this] { open(MainWindowSection::history); });
    connect(settings, &QAbstractButton::clicked, this,
            [this] { open(MainWindowSection::general); });
    // Quitting asks nothing: a running session stays open for the next launch.
    connect(quit, &QAbstractButton::clicked, m_state, &PanelState::quitRequested);

    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(14, 11, 14, 11);
    footer->setSpacing(12);
    footer->addWidget(m_connectionSlot);
    footer->addWidget(m_administrationSlot);
    footer->addStretch(1);
    footer->addWidget(history);
    footer->addWidget(settings);
    footer->addWidget(quit);

    // All but the footer, which stays in view however short the screen.
    m_scrolled->setObjectName(QStringLiteral("panelContent"));
    auto* content = bareColumn(m_scrolled);
    content->addWidget(m_updateLine);
    content->addWidget(m_headerArea);
    content->addWidget(m_statusLine);
    content->addWidget(new Divider);
    content->addWidget(m_pickerArea);
    content->addWidget(new Divider);
    content->addWidget(new FoldBox(m_connectionArea));
    // The content's own changes (a fold, a new line) size the panel anew.
    m_scrolled->installEventFilter(this);
    applyScrollColours();

    auto* body = bareColumn(this);
    body->addWidget(m_scroll);
    body->addWidget(m_footer);

    // The part above the footer shows from where the pointer's hold wants it, once its
    // range allows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_holding && m_heldScroll >= 0)
            m_scroll->verticalScrollBar()->setValue(m_heldScroll);
    });
    connect(m_state, &PanelState::changed, this, &TrackerPopover::showPickerOrEditor);
    connect(m_state, &PanelState::changed, this, &TrackerPopover::showConnectionInfo);
    auto* books = new BooksFollower(m_model, this);
    books->onTracker(&Tracker::currentChanged, [this] { currentMayHaveChanged(); });
    books->afterTrackerSwitch([this] { currentMayHaveChanged(); });
    currentMayHaveChanged();
    setFixedWidth(panelWidth);
    fitHeight();
}

TrackerPopover::~TrackerPopover() {
    m_showJob.cancel();
    // The sections listen to the shared state: they go before it does.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TrackerPopover::setPicker(QWidget* picker) {
    delete m_picker;
    m_picker = picker;
    if (picker)
        m_pickerLayout->insertWidget(0, picker);
    showPickerOrEditor();
}

void TrackerPopover::setInlineEditorFactory(std::function<QWidget*(const Project&)> factory) {
    m_editorFactory = std::move(factory);
    delete m_editor;
    m_editorProject.reset();
    showPickerOrEditor();
}

void TrackerPopover::setConnectionBadge(QWidget* badge) {
    if (m_connectionBadge)
        m_connectionBadge->removeEventFilter(this);
    fill(m_connectionSlot, m_connectionBadge, badge);
    if (!badge)
        return;
    auto toggle = [this] { m_state->setShowsConnectionInfo(!m_state->showsConnectionInfo()); };
    if (auto* button = qobject_cast<QAbstractButton*>(badge))
        connect(button, &QAbstractButton::clicked, this, toggle);
    else
        badge->installEventFilter(this);
}

void TrackerPopover::setConnectionInfo(QWidget* info) {
    delete m_connectionInfo;
    m_connectionInfo = info;
    if (info)
        m_connectionLayout->insertWidget(0, info);
    showConnectionInfo();
}

void TrackerPopover::setAdministrationBadge(QWidget* badge) {
    fill(m_administrationSlot, m_administrationBadge, badge);
}

void TrackerPopover::open(MainWindowSection section) {
    // Setting the section it already has would tell the main window of a change.
    if (m_model.windowSection() != section)
        m_model.setWindowSection(section);
    Q_EMIT m_state->dismissRequested();
    Q_EMIT m_state->mainWindowRequested();
}

void TrackerPopover::shown() {
    // What is typed right after opening is a search.
    QWidget* before = QApplication::focusWidget();
    if (!m_state->editingProject())
        Q_EMIT m_state->filterFocusRequested();
    // Opened again, the panel has the focus it had: Qt tells readers nothing of it.
    if (QWidget* focus = QApplication::focusWidget(); focus == before && isAncestorOf(focus))
        announceFocus(focus);
    m_showJob.cancel();
    m_showJob = Job::make();
    letRunOn(splitWhileShown(&m_model, m_showJob));
}

void TrackerPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window sees every move of the pointer over the panel, whichever part is under it.
    QWindow* pointerWindow = window()->windowHandle();
    if (pointerWindow == m_pointerWindow)
        return;
    if (m_pointerWindow)
        m_pointerWindow->removeEventFilter(this);
    m_pointerWindow = pointerWindow;
    if (pointerWindow)
        pointerWindow->installEventFilter(this);
}

void TrackerPopover::hideEvent(QHideEvent* event) {
    m_showJob.cancel();
    letGo();
    // The next opening starts with the details folded, so its buttons are where they were.
    m_state->setShowsDetails(false);
    QWidget::hideEvent(event);
}

void TrackerPopover::currentMayHaveChanged() {
    const auto& current = m_model.tracker()->current();
    const QString id = current ? current->id : QString();
    if (m_currentId && *m_currentId == id)
        return;
    // The first look only notes the session; a later change closes the confirmation.
    const bool first = !m_currentId.has_value();
    m_currentId = id;
    if (!first)
        m_state->setConfirmingCancel(false);
}

void TrackerPopover::showPickerOrEditor() {
    const auto& editing = m_state->editingProject();
    if (!editing || !m_editorFactory) {
        delete m_editor;
        m_editorProject.reset();
    } else if (!m_editor || m_editorProject != editing) {
        delete m_editor;
        m_editorProject = editing;
        m_editor = m_editorFactory(*editing);
        if (m_editor)
            m_pickerLayout->addWidget(m_editor);
    }
    if (m_picker)
        m_picker->setVisible(!m_editor);
}

QList<QWidget*> TrackerPopover::tabStops() const {
    // Down the panel as it reads, and left to right within a section, whatever order the
    // sections' parts were made or handed in.
    const QWidget* const sections[] = {m_updateLine, m_headerArea,     m_statusLine,
                                       m_pickerArea, m_connectionArea, m_footer};
    QList<QWidget*> stops;
    for (const QWidget* section : sections) {
        QList<QWidget*> here;
        for (QWidget* widget = nextInFocusChain(); widget && widget != this;
             widget = widget->nextInFocusChain()) {
            if (section->isAncestorOf(widget) && !widget->focusProxy() &&
                (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
                widget->isVisibleTo(this))
                here.append(widget);
        }
        // Rows by their middles, a few pixels either way being one row.
        const auto place = [this](QWidget* widget) {
            const QPoint middle = widget->mapTo(this, widget->rect().center());
            return std::pair(middle.y() / 12, middle.x());
        };
        std::stable_sort(here.begin(), here.end(),
                         [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
        stops += here;
    }
    return stops;
}

bool TrackerPopover::focusNextPrevChild(bool next) {
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (stops[i] == focus || stops[i]->isAncestorOf(focus))
            at = i;
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // On a short screen the focus may go to a part scrolled out of view: it comes into view
    // as it is drawn focused, with room for its ring.
    if (m_scrolled->isAncestorOf(stops[to])) {
        settleLayouts(this);
        m_scroll->ensureWidgetVisible(stops[to], 0, 8);
    }
    return true;
}

void TrackerPopover::showConnectionInfo() {
    reveal(m_connectionArea, m_connectionInfo && m_state->showsConnectionInfo(),
           Motion::easeOut(0.18), Transition::fold);
}

bool TrackerPopover::escape() {
    if (m_state->editingProject()) {
        m_state->setEditingProject(std::nullopt);
        return true;
    }
    if (m_state->isConfirmingCancel()) {
        m_state->setConfirmingCancel(false);
        return true;
    }
    if (m_state->isAddingProject()) {
        // The search text stays.
        m_state->setAddingProject(false);
        return true;
    }
    if (!m_model.projectFilter().isEmpty()) {
        m_model.setProjectFilter(QString());
        return true;
    }
    if (m_model.hasArmedWork()) {
        m_model.setArmedProject(std::nullopt);
        m_model.setArmedInternal(std::nullopt);
        return true;
    }
    return false;
}

void TrackerPopover::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        m_model.moveArm(event->key() == Qt::Key_Down ? 1 : -1);
        Q_EMIT m_state->armStepped();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (escape()) {
            event->accept();
            return;
        }
        // Nothing left to close: the panel itself goes.
        event->ignore();
        Q_EMIT m_state->dismissRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool TrackerPopover::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Return in a text field of the picker area (search, add form, editor) is that
        // field's; the Start and Resume shortcuts take it everywhere else.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plainReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                                 !(key->modifiers() & ~Qt::KeypadModifier);
        QWidget* focus = QApplication::focusWidget();
        if (plainReturn && qobject_cast<QLineEdit*>(focus) && m_pickerArea->isAncestorOf(focus)) {
            event->accept();
            return true;
        }
    }
    // The details fold only once the pointer left the panel: anywhere on it, a fold would
    // move what the pointer is over or heading for. A menu opened from the panel keeps its
    // place.
    if (event->type() == QEvent::Leave &&
        (!QApplication::activePopupWidget() || QApplication::activePopupWidget() == window())) {
        m_state->setShowsDetails(false);
        // Nothing is under the pointer now: the panel takes its own shape again.
        letGo();
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

bool TrackerPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pointerWindow &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        holdUnder(mapFrom(window(), at.toPoint()));
        return false;
    }
    if (watched == m_scrolled && event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::eventFilter(watched, event);
        fitHeight();
        return handled;
    }
    if (watched == m_connectionBadge && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_connectionBadge->rect().contains(mouse->position().toPoint())) {
            m_state->setShowsConnectionInfo(!m_state->showsConnectionInfo());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrackerPopover::setHeightLimit(int height) {
    if (height == m_heightLimit)
        return;
    m_heightLimit = height;
    m_state->setListHeight(PanelState::mostListRows * PanelState::listRowHeight);
    fitHeight();
}

void TrackerPopover::fitHeight() {
    // As tall as the content at the panel's width; the popup around it follows. Over the
    // limit, the list gives up the pixels that do not fit (a few rounds settle it), and what
    // still does not fit scrolls above the footer.
    if (m_fitting)
        return;
    const QScopedValueRollback fitting(m_fitting, true);
    QLayout* content = m_scrolled->layout();
    int contentHeight = 0;
    int footerHeight = 0;
    for (int round = 0; round < 4; ++round) {
        // A change of the list's height reaches this layout through the widgets between.
        settleLayouts(this);
        content->activate();
        contentHeight = content->hasHeightForWidth() ? content->totalHeightForWidth(panelWidth)
                                                     : content->totalSizeHint().height();
        footerHeight = m_footer->sizeHint().height();
        // Under a resting pointer the list keeps its rows: what does not fit scrolls instead,
        // and the panel never shrinks away from under the pointer.
        if (m_heightLimit <= 0 || m_holding)
            break;
        const int before = m_state->listHeight();
        m_state->setListHeight(before + m_heightLimit - contentHeight - footerHeight);
        if (m_state->listHeight() == before)
            break;
    }
    const bool cut = m_heightLimit > 0 && contentHeight + footerHeight > m_heightLimit;
    const int room = m_heightLimit > 0 ? std::max(m_heightLimit - footerHeight, 0)
                                       : std::numeric_limits<int>::max();
    // While the pointer holds a part in place, the content may show from further down.
    int scroll = -1;
    int shown = 0;
    if (!heldPlace(contentHeight, room, scroll, shown)) {
        scroll = -1;
        shown = std::min(contentHeight, room);
    } else if (scroll > m_headerArea->y() && sessionShows()) {
        // A running session's header stays in view, its clock first: where the held part
        // can't stay too, the panel grows and the held part moves.
        scroll = m_headerArea->y();
        shown = std::min(contentHeight - scroll, room);
    }
    m_heldScroll = scroll;
    // A bar coming or going would narrow or widen what lies under a resting pointer.
    if (!m_holding)
        m_scroll->setVerticalScrollBarPolicy(cut ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (m_scroll->height() != shown || m_scroll->minimumHeight() != shown)
        m_scroll->setFixedHeight(shown);
    const int height = shown + footerHeight;
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    if (scroll >= 0)
        m_scroll->verticalScrollBar()->setValue(scroll);
}

bool TrackerPopover::heldPlace(int contentHeight, int room, int& scroll, int& shown) {
    if (!m_holding || !isVisible())
        return false;
    if (!m_held || !m_held->isVisibleTo(this)) {
        // What was under the pointer went: the rest stays where it shows from.
        scroll = std::min(m_scroll->verticalScrollBar()->value(), std::max(contentHeight - 1, 0));
        shown = std::min(contentHeight - scroll, room);
        return scroll > 0;
    }
    if (m_held == m_footer || m_footer->isAncestorOf(m_held)) {
        // The footer stays where it is: what grows above it scrolls the rest up.
        shown = std::min({m_scroll->height(), contentHeight, room});
        scroll = contentHeight - shown;
        return true;
    }
    if (!m_scrolled->isAncestorOf(m_held))
        return false;
    // Laid out at its own height, the content says where the held part lies now; what grew
    // above it scrolls out of view at the top, so it stays where it was on the screen.
    if (m_scrolled->height() != contentHeight)
        m_scrolled->resize(m_scrolled->width(), contentHeight);
    settleLayouts(this);
    const int top = m_held->mapTo(m_scrolled, QPoint()).y();
    scroll = std::clamp(top - (m_heldTop - m_scroll->y()), 0, std::max(contentHeight - 1, 0));
    shown = std::min(contentHeight - scroll, room);
    return true;
}

bool TrackerPopover::sessionShows() const {
    return m_model.tracker()->current() || m_model.startingSession();
}

void TrackerPopover::holdUnder(QPoint at) {
    if (!rect().contains(at))
        return;
    QWidget* under = childAt(at);
    m_holding = true;
    m_held = under;
    m_heldTop = under ? under->mapTo(this, QPoint()).y() : 0;
}

void TrackerPopover::letGo() {
    if (!m_holding)
        return;
    m_holding = false;
    m_held.clear();
    m_heldScroll = -1;
    fitHeight();
}

void TrackerPopover::applyScrollColours() {
    // A slim bar in the list's style, only on a screen too short for the panel.
    styleSlimScrollBar(m_scroll->verticalScrollBar());
}

void TrackerPopover::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyScrollColours();
    QWidget::changeEvent(event);
}

} // namespace vok
