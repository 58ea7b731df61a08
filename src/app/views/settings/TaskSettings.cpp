/*
 * Lets the user switch task recording on or off and edit the open administration's own tasks. An
 * add, a move, a removal or a flip of the switch builds a whole new list from workingList() and
 * passes it to save(), which shows it at once and queues it. drain() then hands the queued lists
 * to the saver one at a time. refresh() draws the page from that same working list, so while saves
 * run the screen is ahead of the model, and it returns to the model's list when the queue is
 * empty.
 */
#include "app/views/settings/TaskSettings.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/SwitchBox.h"
#include "app/views/components/Symbols.h"
#include "app/views/settings/GeneralCards.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vok {

namespace {

// The card is returned and its layout comes back through column, with the title already in it, so
// what the caller adds lands below the title.
GlassCard* taskCard(const QString& title, QVBoxLayout*& column) {
    auto* taskCard = new GlassCard(12);
    column = new QVBoxLayout(taskCard);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);
    column->addWidget(new CardTitle(title));
    return taskCard;
}

// Empties a slot; a widget of it may be the one whose signal led here, so it goes later.
void clearSlot(QVBoxLayout* slot) {
    // The remaining items move down after each take, so index 0 is the next one until takeAt gives
    // null.
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden and unparented right away, because deleteLater() waits for the event loop and
            // the old row would otherwise stay on the page beside its replacement.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it does not delete the widget it
        // held.
        delete item;
    }
}

} // namespace

// The lists handed over and not yet saved, in order, and whether a save runs. Shared with the
// job that saves them, which finishes its work also when the page is gone.
struct TaskSettings::Saves {
    // The front is the next list to save. The list being saved has already been taken off.
    QList<TaskList> queued;
    std::optional<TaskList> pending; // the last list handed over while saves run
    // True for the whole run of drain(), so that one job at a time works through the queue.
    bool running = false;
    // Kept here and not in the page, so that a running drain() can still call it after the page is
    // destroyed.
    Saver saver;
};

// Builds the frame once, with empty slots for the header, the switch and the rows; refresh() fills
// them. m_switch stays null until the first refresh(), at the end of this constructor.
TaskSettings::TaskSettings(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_saves(std::make_shared<Saves>())
    , m_headerSlot(new QVBoxLayout)
    , m_switch(nullptr)
    , m_switchSlot(new QVBoxLayout)
    , m_rows(new QVBoxLayout)
    , m_newTask(new QLineEdit)
    , m_addButton(new QPushButton(QStringLiteral("Add"))) {
    setObjectName(QStringLiteral("taskSettings"));
    // The saver captures the model and not the page, since it may be called when the page no
    // longer exists. The model has to outlive a running save.
    AppModel* saving = &m_model;
    m_saves->saver = [saving](bool isEnabled, QStringList tasks) {
        return saving->saveTaskList(isEnabled, std::move(tasks));
    };

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tasksPage"));
    settingsScreen(page);
    QVBoxLayout* column = readingColumn(page);
    column->setSpacing(16);
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_headerSlot);

    QVBoxLayout* tasksColumn = nullptr;
    GlassCard* tasksCard = taskCard(QStringLiteral("Tasks"), tasksColumn);
    tasksCard->setObjectName(QStringLiteral("tasksCard"));
    m_switchSlot->setContentsMargins(0, 0, 0, 0);
    m_switchSlot->setSpacing(10);
    tasksColumn->addLayout(m_switchSlot);
    column->addWidget(tasksCard);

    QVBoxLayout* listColumn = nullptr;
    GlassCard* listCard = taskCard(QStringLiteral("The list"), listColumn);
    listCard->setObjectName(QStringLiteral("listCard"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    listColumn->addLayout(m_rows);
    m_newTask->setObjectName(QStringLiteral("newTaskField"));
    m_newTask->setPlaceholderText(QStringLiteral("Add a task, like Editing logos"));
    m_newTask->setAccessibleName(QStringLiteral("New task"));
    m_newTask->setMinimumHeight(30);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(10);
    addRow->addWidget(m_newTask, 1);
    addRow->addWidget(m_addButton);
    listColumn->addLayout(addRow);
    listColumn->addWidget(new Hint(QStringLiteral(
        "General is always first and cannot be removed: it is what a session records when "
        "nothing more specific fits. The order here is the order in the picker. Removing a task "
        "does not change sessions already recorded with it.")));
    column->addWidget(listCard);
    column->addStretch(1);

    fillWithScrollingPage(this, page, QStringLiteral("tasksScroll"));

    // Judged against the working list, so a task that was just added counts even while its save is
    // still waiting.
    connect(m_newTask, &QLineEdit::textChanged, this,
            [this] { m_addButton->setEnabled(workingList().canAdd(m_newTask->text())); });
    connect(m_newTask, &QLineEdit::returnPressed, this, &TaskSettings::add);
    connect(m_addButton, &QAbstractButton::clicked, this, &TaskSettings::add);
    connect(&m_model, &AppModel::taskListChanged, this, &TaskSettings::refresh);
    // The header and the note show the administration's name, so each signal redraws them; the
    // task list is reloaded only when the id is a different one.
    connect(&m_model, &AppModel::administrationChanged, this, [this] {
        refresh();
        if (m_model.administration().id == m_administrationId)
            return;
        m_administrationId = m_model.administration().id;
        letRunOn(m_model.reloadTaskList());
    });

    // Noted before later signals arrive, so that one for the same administration redraws without a
    // reload. The page first shows what the model already holds.
    m_administrationId = m_model.administration().id;
    refresh();
    letRunOn(m_model.reloadTaskList());
}

void TaskSettings::changeEvent(QEvent* event) {
    // The rows' symbols take their colours when they are made.
    if (event->type() == QEvent::PaletteChange)
        refresh();
    Screen::changeEvent(event);
}

// drain() looks the saver up for each list, so a new one applies from the next list taken off the
// queue.
void TaskSettings::setSaver(Saver saver) {
    m_saves->saver = std::move(saver);
}

// Returned by value, so a caller keeps its own copy while save() replaces the pending list.
TaskList TaskSettings::workingList() const {
    return m_saves->pending ? *m_saves->pending : m_model.taskList();
}

QString TaskSettings::sharingNote(const Administration& administration) {
    if (administration.isLocalOnly())
        return QStringLiteral("Kept on this computer, like everything else in %1.")
            .arg(administration.name);
    return QStringLiteral("Shared with the studio through the studio folder, the same way the "
                          "project list is. The most recent change anybody makes is the list "
                          "everybody uses.");
}

void TaskSettings::add() {
    const TaskList list = workingList();
    const QString typed = m_newTask->text();
    // Return in the text field leads here even while the Add button is disabled, so the check is
    // made again.
    if (!list.canAdd(typed))
        return;
    QStringList tasks = list.tasks();
    tasks.append(typed);
    // Cleared before save(), whose refresh() sets the Add button by what the field then holds.
    m_newTask->clear();
    save(list.isEnabled(), tasks);
}

// Swaps a task with the one step places away, -1 being up and +1 down. In A, B, C, moving B by -1
// gives from 1 and to 0, and the list becomes B, A, C.
void TaskSettings::move(const QString& task, int step) {
    const TaskList list = workingList();
    QStringList tasks = list.tasks();
    const qsizetype from = tasks.indexOf(task);
    const qsizetype to = from + step;
    // A missing task has from -1, which with step +1 would give to 0 and look valid, so from is
    // tested as well. The other two tests stop the first task going up and the last going down.
    if (from < 0 || to < 0 || to >= tasks.size())
        return;
    tasks.swapItemsAt(from, to);
    save(list.isEnabled(), tasks);
}

void TaskSettings::remove(const QString& task) {
    const TaskList list = workingList();
    // While tasks are on, the last own task stays. With the switch off it may go, and refresh()
    // then disables the switch until a task is added.
    if (list.isEnabled() && list.tasks().size() == 1)
        return;
    QStringList tasks = list.tasks();
    tasks.removeAll(task);
    save(list.isEnabled(), tasks);
}

// This is the task switch, not the widget's enabled state. It hides QWidget::setEnabled, which a
// call through a QWidget pointer still reaches.
void TaskSettings::setEnabled(bool isEnabled) {
    save(isEnabled, workingList().tasks());
}

// The order matters: refresh() draws the pending list, so that has to be set first. If a drain is
// running, its loop picks up the new entry; a second one would let two saves overlap.
void TaskSettings::save(bool isEnabled, const QStringList& tasks) {
    // What the model will store, so that the next edit starts from it.
    const TaskList next(isEnabled, tasks, m_model.taskList().updatedAt());
    m_saves->pending = next;
    m_saves->queued.append(next);
    refresh();
    if (!m_saves->running)
        letRunOn(drain(m_saves, this));
}

// Both arguments are taken by value so they live in the coroutine across its waits: saves keeps
// the queue alive, and page turns null if the widget is destroyed meanwhile.
QCoro::Task<> TaskSettings::drain(std::shared_ptr<Saves> saves, QPointer<TaskSettings> page) {
    saves->running = true;
    while (!saves->queued.isEmpty()) {
        // Taken off before the wait, so edits made during the save are appended behind it and
        // saved in their turn.
        const TaskList next = saves->queued.takeFirst();
        co_await saves->saver(next.isEnabled(), next.tasks());
    }
    saves->running = false;
    // Nothing is awaited between the last look at the queue and this reset, so no edit can slip in
    // and be dropped. From here workingList() reads the model again.
    saves->pending.reset();
    if (page)
        page->refresh();
}

// Makes one line of the list. The fixed row gets a badge and no buttons, so it cannot be moved or
// removed; the caller's layout takes ownership of the returned widget.
QWidget* TaskSettings::row(const QString& task, bool isFixed, const TaskList& list) {
    auto* line = new QWidget;
    line->setObjectName(isFixed ? QStringLiteral("generalRow") : QStringLiteral("taskRow"));
    line->setProperty("task", task);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* text = new QLabel(task);
    text->setObjectName(QStringLiteral("taskText"));
    // A task is free text, so signs that look like markup are shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setFont(uiFont(14.5));
    layout->addWidget(text);
    if (isFixed) {
        auto* badge = new Badge(QStringLiteral("Always there"));
        badge->setObjectName(QStringLiteral("alwaysThereBadge"));
        layout->addWidget(badge);
    }
    layout->addStretch(1);
    layout->addSpacing(8);
    if (isFixed) {
        // The other rows get their height from their buttons; this one has none.
        line->setMinimumHeight(28);
        return line;
    }
    const QStringList& tasks = list.tasks();
    // The same condition under which remove() refuses, so the button is disabled and its tip gives
    // the reason.
    const bool isLastWhileOn = list.isEnabled() && tasks.size() == 1;
    struct Button {
        const char* name;
        QString symbol;
        QString help;
        bool enabled;
        std::function<void()> action;
        QColor tint;
    };
    // The actions copy task, because the reference does not last until a click. In A, B, C, A
    // cannot go up and C cannot go down; a single task can do neither. first() and last() need a
    // list that is not empty, which holds because own rows are made from its entries.
    const Button buttons[] = {
        {"moveUpButton", QStringLiteral("chevron.up"), QStringLiteral("Move up"),
         tasks.first() != task, [this, task] { move(task, -1); }, Palette::secondary()},
        {"moveDownButton", QStringLiteral("chevron.down"), QStringLiteral("Move down"),
         tasks.last() != task, [this, task] { move(task, +1); }, Palette::secondary()},
        {"removeButton", QStringLiteral("minus.circle"),
         isLastWhileOn ? QStringLiteral("Switch tasks off first: while they are on there has to "
                                        "be at least one of your own.")
                       : QStringLiteral("Remove %1").arg(task),
         !isLastWhileOn, [this, task] { remove(task); }, Palette::wrong()},
    };
    for (const Button& spec : buttons) {
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(spec.name));
        button->setAutoRaise(true);
        // A disabled button's symbol fades, the remove button's red included.
        button->setIcon(
            Symbols::icon(spec.symbol, spec.enabled ? spec.tint : Palette::faded(spec.tint, 0.35)));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(spec.help);
        // The button shows only a symbol, so the tip also serves as its name for screen readers.
        button->setAccessibleName(spec.help);
        button->setEnabled(spec.enabled);
        connect(button, &QAbstractButton::clicked, this, spec.action);
        layout->addWidget(button);
    }
    return line;
}

// Replaces the header, the switch and the rows with new widgets. The text field and the Add button
// are kept, so a half-typed task survives a redraw.
void TaskSettings::refresh() {
    const TaskList list = workingList();
    const Administration& administration = m_model.administration();

    clearSlot(m_headerSlot);
    auto* header = new SettingsHeader(
        QStringLiteral("Tasks"),
        QStringLiteral("What kind of work a session was, recorded with the project it was for. "
                       "Set for %1.")
            .arg(administration.name));
    header->setObjectName(QStringLiteral("tasksHeader"));
    m_headerSlot->addWidget(header);

    clearSlot(m_switchSlot);
    const bool hasOwn = !list.tasks().isEmpty();
    m_switch = new SwitchBox;
    m_switch->setObjectName(QStringLiteral("tasksSwitch"));
    // Set before toggled is connected. Otherwise restoring the state would call setEnabled(),
    // which saves and comes back here.
    m_switch->setChecked(list.isEnabled());
    m_switch->setEnabled(hasOwn);
    connect(m_switch, &QAbstractButton::toggled, this, &TaskSettings::setEnabled);
    auto* switchRow = new SettingsRow(
        QStringLiteral("Record a task with every session"), m_switch,
        hasOwn ? QStringLiteral("The top bar panel asks which task, with General already chosen, "
                                "so it never stands between you and Start.")
               : QStringLiteral("Add at least one task below first. General is always there as "
                                "well."));
    switchRow->setObjectName(QStringLiteral("switchRow"));
    m_switchSlot->addWidget(switchRow);
    auto* note = new Hint(sharingNote(administration));
    note->setObjectName(QStringLiteral("sharingNote"));
    m_switchSlot->addWidget(note);

    clearSlot(m_rows);
    m_rows->addWidget(row(TaskList::general.toString(), true, list));
    for (const QString& task : list.tasks())
        m_rows->addWidget(row(task, false, list));

    // The list may have changed while the text did not, so textChanged alone would leave the
    // button outdated.
    m_addButton->setEnabled(list.canAdd(m_newTask->text()));
}

} // namespace vok
