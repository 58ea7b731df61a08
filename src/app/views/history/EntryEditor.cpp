/*
 * Edits one session in a sheet, on a draft that is written only by Save. Most fields hand a
 * changed copy to setDraft, which stores it, updates the header and calls refresh to write the
 * draft back into the fields; the note goes straight into the draft. A new span or target
 * administration also starts an overlap check, whose conflicts count in isValid and problem.
 * Checks and saves are coroutines: after each wait they test that sheet and model still exist
 * before they touch a member. A save closes the sheet, or leaves it open with the reason for the
 * refusal.
 */
#include "app/views/history/EntryEditor.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ScreenRoom.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/EditorDraft.h"
#include "app/views/history/EditorHeader.h"
#include "app/views/history/EditorProjectChoice.h"
#include "model/DurationText.h"
#include "support/Calendar.h"
#include "support/DateText.h"
#include "support/Instant.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vok {

namespace {

// The three blocks of the sheet are fixed to this width, and fitNote and fitFooter subtract the
// margins and gaps from it to know where text wraps. A change to those margins must be made there
// as well.
constexpr int sheetWidth = 440;

// A section of the form: rows in a rounded box, hairlines between the visible ones.
class FormBox : public QFrame {
public:
    FormBox() {
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
    }
    QVBoxLayout* rows() const { return m_rows; }

protected:
    // The hairlines depend on which rows are hidden at the moment, so they are painted here and
    // are not widgets of their own.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintGlassSurface(painter, rect(), 10);
        bool first = true;
        for (int i = 0; i < m_rows->count(); ++i) {
            QWidget* row = m_rows->itemAt(i)->widget();
            // isHidden tells whether the row itself was hidden; isVisible would also be false when
            // only a parent is.
            if (!row || row->isHidden())
                continue;
            // Each visible row but the first gets a line along its top, so three visible rows get
            // two. In a box 300 wide it runs from 12 to 299, one pixel short of the edge.
            if (!first)
                painter.fillRect(QRect(12, row->y(), width() - 13, 1), Palette::separator());
            first = false;
        }
    }

private:
    QVBoxLayout* m_rows;
};

// A labelled row of the form: the label leading, the value trailing.
QWidget* formRow(const QString& label, QWidget* value, const char* name) {
    auto* row = new QWidget;
    row->setObjectName(QLatin1String(name));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(8);
    auto* title = new QLabel(label);
    title->setFont(uiFont(13));
    // The label names the field for a screen reader: "From" and "To" are otherwise two
    // unnamed spin buttons.
    title->setBuddy(value);
    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(value);
    row->setMinimumHeight(36);
    return row;
}

// A section title above a box, in the secondary colour.
QLabel* sectionTitle(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setFont(uiFont(11, QFont::DemiBold));
    title->setContentsMargins(12, 8, 12, 2);
    setInk(title, &Palette::secondary);
    return title;
}

// A small symbol and a wrapping text beside it.
QWidget* symbolLine(QLabel* symbol, QLabel* text, const char* name) {
    auto* line = new QWidget;
    line->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    text->setWordWrap(true);
    text->setFont(uiFont(11));
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return line;
}

// Shared by the date and the two time fields, so they line up at the right in the same digits.
void setTimeFormat(QDateTimeEdit* edit, const QString& format) {
    edit->setDisplayFormat(format);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fields report each change as it is typed, so the duration and the overlaps follow before
    // the field loses the focus.
    edit->setKeyboardTracking(true);
    edit->setFont(digitsFont(13));
    edit->setMinimumWidth(70);
}

} // namespace

// m_original copies the entry before m_draft moves it away; members are initialised in the order
// the class declares them, so m_original has to be declared first. The rows that start as null are
// made in the body, before the first refresh shows or hides them.
EntryEditor::EntryEditor(AppModel& model, TimeEntry entry, Save save, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_original(entry)
    , m_draft(std::move(entry))
    , m_save(std::move(save))
    , m_query(storeOverlaps(model))
    , m_header(new EditorHeader(model))
    , m_form(new QVBoxLayout)
    , m_date(new QDateEdit)
    , m_from(new QTimeEdit)
    , m_toRow(nullptr)
    , m_to(new QTimeEdit)
    , m_duration(new QLabel)
    , m_pausedRow(nullptr)
    , m_paused(new QLabel)
    , m_removePause(new QPushButton(QStringLiteral("Remove")))
    , m_checkNote(new QLabel(QStringLiteral("Could not check for overlaps.")))
    , m_overlaps(new QWidget)
    , m_overlapRows(new QWidget)
    , m_overlapCaption(new QLabel)
    , m_note(new QTextEdit)
    , m_taskSection(new QWidget)
    , m_task(new QComboBox)
    , m_notice(nullptr)
    , m_noticeSymbol(new QLabel)
    , m_noticeText(new QLabel)
    , m_problem(nullptr)
    , m_problemSymbol(new QLabel)
    , m_problemText(new QLabel)
    , m_cancel(new GlassButton(QStringLiteral("Cancel")))
    , m_saveButton(new GlassButton(QStringLiteral("Save"), true)) {
    setObjectName(QStringLiteral("entryEditor"));
    setWindowTitle(QStringLiteral("Edit session"));

    // Times.
    const QLocale locale;
    m_date->setObjectName(QStringLiteral("dateField"));
    m_date->setCalendarPopup(true);
    // The locale's short date, with the whole year: two digits read badly in a field.
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy". The test keeps a format that already has four digits from
    // having each pair doubled again.
    if (!dateFormat.contains(QStringLiteral("yyyy")))
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    setTimeFormat(m_date, dateFormat);
    // Set after setTimeFormat, whose minimum of 70 it replaces: a whole date is wider than a time.
    m_date->setMinimumWidth(110);
    const QString timeFormat = hoursAndMinutesFormat(locale);
    m_from->setObjectName(QStringLiteral("fromField"));
    setTimeFormat(m_from, timeFormat);
    m_to->setObjectName(QStringLiteral("toField"));
    setTimeFormat(m_to, timeFormat);
    m_duration->setObjectName(QStringLiteral("durationValue"));
    m_duration->setFont(digitsFont(13));
    m_paused->setObjectName(QStringLiteral("pausedValue"));
    m_paused->setFont(digitsFont(13));
    m_removePause->setObjectName(QStringLiteral("removePauseButton"));
    m_removePause->setFlat(true);
    // Return then stays with Save even while this button has the focus.
    m_removePause->setAutoDefault(false);
    m_removePause->setCursor(Qt::PointingHandCursor);
    m_removePause->setFont(uiFont(13));
    // The label and the button share one widget, because formRow takes a single value.
    auto* pausedValue = new QWidget;
    auto* pausedLine = new QHBoxLayout(pausedValue);
    pausedLine->setContentsMargins(0, 0, 0, 0);
    pausedLine->setSpacing(8);
    pausedLine->addWidget(m_paused);
    pausedLine->addWidget(m_removePause);

    auto* times = new FormBox;
    times->setObjectName(QStringLiteral("timesSection"));
    times->rows()->addWidget(formRow(QStringLiteral("Date"), m_date, "dateRow"));
    times->rows()->addWidget(formRow(QStringLiteral("From"), m_from, "fromRow"));
    // This row and the paused one are kept in members, since refresh hides them for a running
    // session and for one without a pause.
    m_toRow = formRow(QStringLiteral("To"), m_to, "toRow");
    times->rows()->addWidget(m_toRow);
    times->rows()->addWidget(formRow(QStringLiteral("Duration"), m_duration, "durationRow"));
    m_pausedRow = formRow(QStringLiteral("Paused"), pausedValue, "pausedRow");
    times->rows()->addWidget(m_pausedRow);

    m_checkNote->setObjectName(QStringLiteral("overlapCheckNote"));
    m_checkNote->setFont(uiFont(11));
    m_checkNote->setWordWrap(true);
    m_checkNote->setContentsMargins(12, 4, 12, 0);
    setInk(m_checkNote, &Palette::waiting);

    // Overlaps.
    m_overlaps->setObjectName(QStringLiteral("overlapsSection"));
    auto* overlapsBox = new FormBox;
    // All conflicts share this one row of the box, so no hairlines come between them and
    // refreshConflicts can refill it without touching the box.
    overlapsBox->rows()->addWidget(m_overlapRows);
    m_overlapRows->setObjectName(QStringLiteral("overlapRows"));
    auto* overlapLines = new QVBoxLayout(m_overlapRows);
    overlapLines->setContentsMargins(12, 8, 12, 8);
    overlapLines->setSpacing(6);
    m_overlapCaption->setObjectName(QStringLiteral("overlapCaption"));
    m_overlapCaption->setText(
        QStringLiteral("You cannot be on two jobs at once, and the same minutes would be counted "
                       "twice in your timesheet. Change the times so they do not run into the "
                       "sessions above."));
    m_overlapCaption->setWordWrap(true);
    m_overlapCaption->setFont(uiFont(11));
    m_overlapCaption->setContentsMargins(12, 4, 12, 0);
    setInk(m_overlapCaption, &Palette::secondary);
    auto* overlapsColumn = new QVBoxLayout(m_overlaps);
    overlapsColumn->setContentsMargins(0, 0, 0, 0);
    overlapsColumn->setSpacing(2);
    overlapsColumn->addWidget(sectionTitle(QStringLiteral("These hours are already tracked")));
    overlapsColumn->addWidget(overlapsBox);
    overlapsColumn->addWidget(m_overlapCaption);

    // Note.
    m_note->setObjectName(QStringLiteral("noteField"));
    // Only plain text reaches the draft, so pasted formatting is dropped on entry instead of being
    // shown and then lost.
    m_note->setAcceptRichText(false);
    m_note->setTabChangesFocus(true);
    m_note->setPlaceholderText(QStringLiteral("What were you working on?"));
    m_note->setAccessibleName(QStringLiteral("Note"));
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->setFont(uiFont(13));
    m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_note->viewport()->setAutoFillBackground(false);
    // Filled once, before textChanged is connected. refresh leaves the text alone, since setting
    // it again would lose the cursor and the undo history.
    m_note->setPlainText(m_draft.note);
    auto* noteBox = new FormBox;
    // fitNote counts these 8 pixels on either side when it measures where the text wraps.
    noteBox->rows()->setContentsMargins(8, 4, 8, 4);
    noteBox->rows()->addWidget(m_note);

    // Task.
    m_task->setObjectName(QStringLiteral("taskPicker"));
    m_task->setMinimumHeight(30);
    auto* taskColumn = new QVBoxLayout(m_taskSection);
    m_taskSection->setObjectName(QStringLiteral("taskSection"));
    taskColumn->setContentsMargins(0, 0, 0, 0);
    taskColumn->setSpacing(2);
    // A combo box is read by its value: its label reaches a reader as the buddy.
    QLabel* taskTitle = sectionTitle(QStringLiteral("Task"));
    taskTitle->setBuddy(m_task);
    taskColumn->addWidget(taskTitle);
    taskColumn->addWidget(m_task);

    // Hand-in notice.
    m_notice = symbolLine(m_noticeSymbol, m_noticeText, "uploadNotice");
    m_noticeText->setObjectName(QStringLiteral("uploadNoticeText"));
    setInk(m_noticeText, &Palette::waiting);
    m_notice->setContentsMargins(12, 10, 12, 0);

    m_form->setContentsMargins(20, 12, 20, 4);
    m_form->setSpacing(4);
    m_form->addWidget(times);
    m_form->addWidget(m_checkNote);
    m_form->addWidget(m_overlaps);
    m_form->addWidget(sectionTitle(QStringLiteral("Note")));
    m_form->addWidget(noteBox);
    m_form->addWidget(m_taskSection);
    m_form->addWidget(m_notice);

    // Footer.
    m_problem = symbolLine(m_problemSymbol, m_problemText, "problem");
    m_problemText->setObjectName(QStringLiteral("problemText"));
    setInk(m_problemText, &Palette::waiting);
    // Save only turns off: the reason is spoken wherever the focus is.
    readAsMessage(m_problemText);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(false);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("footer"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 14, 20, 14);
    footerRow->setSpacing(8);
    footerRow->addWidget(m_problem, 1, Qt::AlignVCenter);
    // Keeps the two buttons at the right while the problem beside them is hidden.
    footerRow->addStretch();
    footerRow->addWidget(m_cancel);
    footerRow->addWidget(m_saveButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The sheet is as tall as its content, which is as wide as the sheet.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QWidget;
    form->setLayout(m_form);
    // With one fixed width for all three blocks, the height of wrapped text follows from a known
    // width and the sheet grows only downwards.
    for (QWidget* block : {static_cast<QWidget*>(m_header), form, footer}) {
        block->setFixedWidth(sheetWidth);
        column->addWidget(block);
    }

    // These signals also come when a field is set from code, which is why refresh blocks them
    // while it fills the three fields.
    connect(m_date, &QDateEdit::dateChanged, this, &EntryEditor::setDay);
    connect(m_from, &QTimeEdit::timeChanged, this, &EntryEditor::setStartTime);
    connect(m_to, &QTimeEdit::timeChanged, this, &EntryEditor::setEndTime);
    connect(m_removePause, &QPushButton::clicked, this, &EntryEditor::removePause);
    // Bypasses setDraft: a note changes neither validity nor span, so a keystroke only adjusts the
    // height of the field. A refusal on show stays there as well.
    connect(m_note, &QTextEdit::textChanged, this, [this] {
        m_draft.note = m_note->toPlainText();
        fitNote();
    });
    connect(m_task, &QComboBox::activated, this,
            [this](int index) { setTask(m_task->itemData(index).toString()); });
    // Escape reaches reject() through QDialog; Return reaches the default button.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &EntryEditor::save);
    connect(m_header, &EditorHeader::projectChosen, this, &EntryEditor::choose);
    connect(&m_model, &AppModel::taskListChanged, this, &EntryEditor::refresh);
    // The upload notice names its books from the open administration, so a switch has to rewrite
    // it.
    connect(&m_model, &AppModel::administrationChanged, this, &EntryEditor::refresh);

    // refresh does not touch the header, so the header gets its first draft separately.
    m_header->setDraft(m_draft);
    applyColours();
    refresh();
}

// Counts the conflicts of the last check that was accepted; while a newer one runs, that count
// still stands.
bool EntryEditor::isValid() const {
    return EditorDraft::isValid(m_draft, m_conflicts.size());
}

std::optional<QString> EntryEditor::problem() const {
    // The reason for a refused save goes before the draft's own rules, until an edit or a new
    // target clears it.
    if (m_refusal)
        return m_refusal;
    return EditorDraft::problem(m_draft, m_conflicts.size());
}

// This and the setters below build a changed copy and leave m_draft alone, because setDraft has to
// compare the old draft with the new one.
void EntryEditor::setDay(QDate day) {
    setDraft(EditorDraft::withDay(m_draft, day, Calendar::current()));
}

void EntryEditor::setStartTime(QTime time) {
    setDraft(EditorDraft::withStartTime(m_draft, time, Calendar::current()));
}

void EntryEditor::setEndTime(QTime time) {
    // A running session has no end and its field is hidden; the guard keeps a stray signal from
    // ending it.
    if (m_draft.endedAt)
        setDraft(EditorDraft::withEndTime(m_draft, time, Calendar::current()));
}

// The pause is not part of the span, so this starts no new overlap check.
void EntryEditor::removePause() {
    TimeEntry draft = m_draft;
    draft.pausedSeconds = 0;
    setDraft(std::move(draft));
}

void EntryEditor::setTask(const QString& task) {
    TimeEntry draft = m_draft;
    draft.task = task;
    setDraft(std::move(draft));
}

void EntryEditor::choose(const Project& project) {
    // Worked out before anything else: after a click the project is a reference into the header's
    // results, and closing the search empties that list. Choosing leaves the times as they are, so
    // only a changed target, noticed in setMovingTo, asks for the overlaps again.
    const EditorProjectChoice::Choice choice = EditorProjectChoice::choose(
        m_draft, project, m_header->searchIn(), m_model.administration(), Clock::now());
    m_header->setChoosingProject(false);
    setDraft(choice.draft);
    setMovingTo(choice.movingTo);
}

void EntryEditor::setDraft(TimeEntry draft) {
    // Only a change of the span asks the books again.
    const bool spanChanged =
        draft.startedAt != m_draft.startedAt || draft.endedAt != m_draft.endedAt;
    m_draft = std::move(draft);
    // The refusal was about the draft as it was.
    m_refusal.reset();
    // The header keeps its own copy of the draft, so both have to be updated together.
    m_header->setDraft(m_draft);
    refresh();
    // Before the sheet is first shown no check runs; showEvent starts the first one with the draft
    // as it is by then.
    if (spanChanged && m_opened)
        checkAgain();
}

// Targets are compared by id, so the same administration with a new name is no change. From none
// to a target, or back, is one, because the overlaps must then be asked of other books.
void EntryEditor::setMovingTo(std::optional<Administration> movingTo) {
    const auto idOf = [](const std::optional<Administration>& a) {
        return a ? std::optional(a->id) : std::nullopt;
    };
    const bool targetChanged = idOf(movingTo) != idOf(m_movingTo);
    m_movingTo = std::move(movingTo);
    if (targetChanged)
        m_refusal.reset();
    m_header->setMovingTo(m_movingTo);
    refresh();
    if (targetChanged && m_opened)
        checkAgain();
}

// Each check takes the next number, which makes every check still waiting an outdated one.
void EntryEditor::checkAgain() {
    letRunOn(checkConflicts(++m_checks));
}

QCoro::Task<> EntryEditor::checkConflicts(quint64 check) {
    QPointer<EntryEditor> self(this);
    // The answer comes from a worker: the model may be gone by then, at quit.
    QPointer<AppModel> model(&m_model);
    ++m_checksRunning;
    // Copies, because the draft and the target can both be replaced while this check waits.
    const TimeEntry draft = m_draft;
    const std::optional<Administration> movingTo = m_movingTo;
    const OverlapAnswer answer = co_await m_query(draft, movingTo);
    // m_checksRunning is a member, so nothing of the sheet may be touched before this test.
    if (!self || !model)
        co_return;
    // Counted down before the number is compared; otherwise each overtaken check would stay in the
    // count for good.
    --m_checksRunning;
    // A check overtaken by a newer one keeps its answer to itself: it was about other times.
    if (check != m_checks)
        co_return;
    // The conflicts and the failure come from the same answer and are replaced together; refresh
    // then turns Save on or off to match.
    m_conflicts = answer.conflicts;
    m_checkFailed = answer.failed;
    refresh();
}

void EntryEditor::save() {
    // A second press while a save is under way would write the session twice.
    if (!isValid() || m_saving)
        return;
    letRunOn(saveDraft());
}

QCoro::Task<> EntryEditor::saveDraft() {
    QPointer<EntryEditor> self(this);
    QPointer<AppModel> model(&m_model);
    // Set before refresh, which turns Save off while this holds.
    m_saving = true;
    m_refusal.reset();
    refresh();
    // Fixed before the wait, so what is changed in the fields during the save does not reach it.
    const TimeEntry edited = EditorDraft::forSaving(m_draft);
    std::optional<QString> refusal;
    // A move needs the session as it was as well as the edited one, and goes straight to the
    // model. Without a target the save function given to the constructor does the work. An empty
    // answer from either means that the session was saved.
    if (m_movingTo)
        refusal = co_await m_model.saveEditedSession(EditorDraft::forSaving(m_original), edited,
                                                     *m_movingTo);
    else if (m_save)
        refusal = co_await m_save(edited);
    if (!self || !model)
        co_return;
    // Cleared before the refresh below, so that after a refusal Save can be pressed again.
    m_saving = false;
    if (!refusal) {
        // A sheet from openEntryEditor deletes itself once closed, so nothing more is done with it
        // here.
        accept();
        co_return;
    }
    // Nothing was written: the sheet stays, with the draft and the reason.
    m_refusal = refusal;
    refresh();
}

void EntryEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A sheet that is hidden and shown again gets this event again; the focus and the first check
    // belong only to the first time.
    if (m_opened)
        return;
    m_opened = true;
    // In the first field, where Return saves; not on the project's button before it.
    m_date->setFocus(Qt::OtherFocusReason);
    checkAgain();
}

// Writes the whole draft into the widgets, so a setter never updates a field itself. It runs after
// each edit and each answer and must not change the draft.
void EntryEditor::refresh() {
    const Calendar calendar = Calendar::current();
    const bool valid = isValid();
    {
        // Setting a field would otherwise come back as an edit: setDate would call setDay, then
        // setDraft, then this method again. The blockers end with this scope.
        const QSignalBlocker date(m_date);
        const QSignalBlocker from(m_from);
        const QSignalBlocker to(m_to);
        m_date->setDate(calendar.date(m_draft.startedAt));
        m_from->setTime(calendar.time(m_draft.startedAt));
        // For a running session the field keeps its old time, out of sight, as its row is hidden
        // just below.
        if (m_draft.endedAt)
            m_to->setTime(calendar.time(*m_draft.endedAt));
    }
    m_toRow->setVisible(m_draft.endedAt.has_value());
    m_duration->setText(EditorDraft::durationText(m_draft, valid, Clock::now()));
    setInk(m_duration, valid ? Tint(&Palette::primary) : Tint(&Palette::wrong));
    // The lone dot of an invalid draft must still catch the eye.
    m_duration->setFont(digitsFont(13, valid ? QFont::Normal : QFont::Black));
    m_pausedRow->setVisible(m_draft.pausedSeconds > 0);
    m_paused->setText(coarseString(m_draft.pausedSeconds));
    m_checkNote->setVisible(m_checkFailed);

    refreshConflicts();
    refreshTasks();

    m_notice->setVisible(m_draft.isUploaded());
    // The text depends on the target too, so it is set again even when the session itself has not
    // changed.
    m_noticeText->setText(EditorDraft::uploadNotice(m_model.administration(), m_movingTo));

    const std::optional<QString> shown = problem();
    // Spoken once as it appears, or when it changes; its words are set before it shows.
    const bool appears = shown && m_problem->isHidden();
    // Compared before the new text is set below, after which the two would be equal. If another
    // reason appears while one is already shown, this is true and appears is false.
    const bool changes = shown && !appears && m_problemText->text() != *shown;
    m_problemText->setText(shown.value_or(QString()));
    m_problem->setVisible(shown.has_value());
    // Before the sheet is on screen the problem is not visible, and nothing is spoken.
    if ((appears || changes) && m_problem->isVisible())
        announceMessage(m_problemText, appears);
    m_saveButton->setEnabled(valid && !m_saving);
    // Both measure the texts and the visibility set above, so they come after them and before the
    // size caches are dropped.
    fitNote();
    fitFooter();
    // The sheet sizes itself at once: sizes cached before a show or hide must go now.
    for (QWidget* block : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        block->updateGeometry();
    // The sections are children of the form widget, not of the sheet, so the loop above does not
    // reach them.
    for (QWidget* section :
         m_form->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        section->updateGeometry();
}

void EntryEditor::fitFooter() {
    // A reason that wraps beside the buttons: the row takes the height of its lines.
    if (!m_problem->isVisibleTo(this))
        return;
    // 440 less the margins of 20 and two gaps of 8 leaves 384. With buttons of 70 each, the gap of
    // 6 and a symbol of 13, the text has 384 - 140 - 19 = 225.
    const int width = sheetWidth - 2 * 20 - 2 * 8 - m_cancel->sizeHint().width() -
                      m_saveButton->sizeHint().width() - 6 - m_problemSymbol->sizeHint().width();
    // The floor of 80 keeps wide buttons from giving a tiny or negative width and so a very tall
    // row.
    m_problemText->setMinimumHeight(m_problemText->heightForWidth(qMax(width, 80)));
    m_problem->updateGeometry();
}

void EntryEditor::refreshConflicts() {
    m_overlaps->setVisible(!m_conflicts.isEmpty());
    // The cast holds because the constructor gives this widget a QVBoxLayout.
    auto* lines = static_cast<QVBoxLayout*>(m_overlapRows->layout());
    // A handful of rows at most: rebuilt when the answer changes.
    while (QLayoutItem* item = lines->takeAt(0)) {
        // takeAt only takes the item out of the layout; the row widget and the item must each be
        // deleted, or old rows would stay on screen.
        delete item->widget();
        delete item;
    }
    const QLocale locale;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const TimeEntry& conflict : m_conflicts) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("overlapRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* range = new QLabel(EditorDraft::rangeText(conflict, locale, zone));
        range->setObjectName(QStringLiteral("overlapRange"));
        range->setFont(digitsFont(12, QFont::Medium));
        auto* project = new QLabel;
        project->setObjectName(QStringLiteral("overlapProject"));
        project->setFont(uiFont(12));
        // Ignored leaves the length of the text out of the row's width, so a long name is cut off
        // instead of pressing on the fixed sheet; the tool tip has all of it.
        project->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const QString text = EditorDraft::describe(conflict);
        project->setText(text);
        project->setToolTip(text);
        setInk(project, &Palette::secondary);
        line->addWidget(range);
        line->addWidget(project, 1);
        lines->addWidget(row);
        // A layout shows a widget added to a visible parent only later, from the event loop. The
        // size is measured within this refresh, so the row has to be shown now.
        row->show();
    }
}

void EntryEditor::refreshTasks() {
    const TaskList& list = m_model.taskList();
    m_taskSection->setVisible(EditorDraft::showsTask(list, m_draft.task));
    const QStringList choices = EditorDraft::taskChoices(list, m_draft.task);
    QStringList shown;
    for (int i = 0; i < m_task->count(); ++i)
        shown.append(m_task->itemData(i).toString());
    const QSignalBlocker blocker(m_task);
    // refresh runs at every edit, so the entries are rebuilt only when they differ, compared by
    // the task stored with each entry and not by its title.
    if (shown != choices) {
        m_task->clear();
        for (const QString& choice : choices)
            m_task->addItem(EditorDraft::taskTitle(choice), choice);
    }
    // A task that is not among the choices gives -1, which leaves the box without a selection.
    m_task->setCurrentIndex(int(choices.indexOf(m_draft.task)));
}

void EntryEditor::fitNote() {
    // From two lines to six, then it scrolls. Measured at the box's width, which is fixed.
    const QFontMetrics metrics(m_note->font());
    const int margin = int(m_note->document()->documentMargin());
    // 440 - 40 - 16 = 384, less the document's margin on both sides and the frame: with a margin
    // of 4 and no frame, 376.
    const int width = sheetWidth - 2 * 20 - 2 * 8 - 2 * margin - 2 * m_note->frameWidth();
    const QString text = m_note->toPlainText();
    // Empty text counts as one line. A closing line break gets a blank after it, so the new empty
    // line where the cursor stands is measured as well. The very tall rectangle keeps the height
    // from being limited.
    const int textHeight =
        text.isEmpty()
            ? metrics.lineSpacing()
            : metrics
                  .boundingRect(QRect(0, 0, width, 1 << 20),
                                Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                text + (text.endsWith(u'\n') ? QStringLiteral(" ") : QString()))
                  .height();
    // Rounds up to whole lines: a text height of 40 with lines of 16 gives (40 + 15) / 16 = 3. One
    // line becomes 2, and ten become 6.
    const int lines =
        qBound(2, (textHeight + metrics.lineSpacing() - 1) / metrics.lineSpacing(), 6);
    const int height = lines * metrics.lineSpacing() + 2 * margin + 2 * m_note->frameWidth();
    // Most keystrokes leave the number of lines as it is, and setting the same height again would
    // only cost a new layout.
    if (m_note->height() != height || m_note->minimumHeight() != height)
        m_note->setFixedHeight(height);
}

void EntryEditor::changeEvent(QEvent* event) {
    // The symbols and the style sheet keep the colours they were made with, so a new palette has
    // to make them again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QDialog::changeEvent(event);
}

void EntryEditor::applyColours() {
    const qreal ratio = devicePixelRatioF();
    // A style sheet's colour wins over the palette for a flat button: set it anew each time.
    m_removePause->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 2px 6px; color: %1; }")
            .arg(Palette::action().name()));
    m_noticeSymbol->setPixmap(
        Symbols::pixmap(QStringLiteral("arrow.up.circle"), 13, Palette::waiting(), ratio));
    m_problemSymbol->setPixmap(
        Symbols::pixmap(QStringLiteral("exclamationmark.triangle"), 13, Palette::waiting(), ratio));
    // A transparent base lets the surface of the rounded box show through behind the note.
    QPalette note = m_note->palette();
    note.setColor(QPalette::Base, Qt::transparent);
    m_note->setPalette(note);
}

EntryEditor* openEntryEditor(AppModel& model, const TimeEntry& entry, QWidget* parent) {
    // Compared as Save hands it on, so a note that only loses its blanks counts as unchanged.
    const TimeEntry opened = EditorDraft::forSaving(entry);
    // The function passed here saves a session that stays in its books; one with a target takes
    // the other branch in saveDraft. The opened session is captured by value, as the caller's
    // entry may be gone by the time Save is pressed.
    auto* editor = new EntryEditor(
        model, entry,
        [&model, opened](const TimeEntry& edited) {
            return model.saveEditedSession(opened, edited);
        },
        parent);
    // The sheet is deleted once it closes, so the caller may use the returned pointer only until
    // then.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    keepOnScreen(editor);
    // open shows the sheet and returns at once, so the caller goes on while it is being edited;
    // the window behind it takes no input until it closes.
    editor->open();
    return editor;
}

} // namespace vok
