/*
 * Collects a new project, or a description of internal time, and arms it for the timer. Edits and
 * answers from the model lead to refresh, which works out suggestions, notice, missing line and
 * Add button from the fields, m_clients and m_taken. Clients, suggested numbers and the holder of
 * a number arrive through coroutines that may resume when the form is gone or has moved on, so
 * they test a QPointer and the current state before they write. Submitting works on copies of the
 * fields and does not depend on the form staying open.
 */
#include "app/views/panel/AddProjectForm.h"

#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/ClientSuggestions.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/panel/NumberTakenNotice.h"
#include "app/views/panel/PanelState.h"
#include "model/SearchGuess.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace vok {

namespace {

// The kind switch: "Internal – time that belongs to no project" with a small switch at the
// end; the whole row toggles it.
class KindSwitch : public QAbstractButton {
public:
    explicit KindSwitch(QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("internalSwitch"));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches it: internal time is chosen from the keyboard too.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // paintEvent draws its own copies of this text and the description below, so new wording
        // has to go in both places.
        setText(QStringLiteral("Internal"));
        setAccessibleDescription(QStringLiteral("time that belongs to no project"));
    }

    QSize sizeHint() const override {
        return {200, 7 + QFontMetrics(uiFont(12, QFont::DemiBold)).height() + 7};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        QPainterPath row;
        row.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(row, on ? Palette::faded(Palette::internalWork(), 0.12)
                                 : Palette::faded(Palette::primary(), 0.05));
        const QFont title = uiFont(12, QFont::DemiBold);
        const QFont detail = uiFont(12);
        painter.setFont(title);
        painter.setPen(on ? Palette::internalWork() : Palette::primary());
        const QString first = QStringLiteral("Internal");
        const int firstWidth = QFontMetrics(title).horizontalAdvance(first);
        painter.drawText(QRect(10, 0, firstWidth + 1, height()), Qt::AlignVCenter, first);
        painter.setFont(detail);
        painter.setPen(Palette::secondary());
        // Laid out from the right: in a row 300 wide the track runs from 262 to 290. With a title
        // 50 wide the detail starts at 66 and has 262 - 6 - 66 = 190 before it is elided. In a
        // very narrow row that room would turn negative, so it is held at 0.
        const QRectF track(width() - 10 - 28, (height() - 16) / 2.0, 28, 16);
        const int detailLeft = 10 + firstWidth + 6;
        painter.drawText(
            QRect(detailLeft, 0, qMax(0, int(track.left()) - 6 - detailLeft), height()),
            Qt::AlignVCenter,
            QFontMetrics(detail).elidedText(QStringLiteral("time that belongs to no project"),
                                            Qt::ElideRight,
                                            qMax(0, int(track.left()) - 6 - detailLeft)));
        // The switch.
        QPainterPath capsule;
        capsule.addRoundedRect(track, 8, 8);
        painter.fillPath(capsule,
                         on ? Palette::internalWork() : Palette::faded(Palette::primary(), 0.18));
        // The knob is 12 across and sits 2 in from the track. With a track from 262 to 290 its
        // left side is at 276 when on and at 264 when off.
        const double knob = track.height() - 4;
        const double knobLeft = on ? track.right() - 2 - knob : track.left() + 2;
        painter.setPen(QPen(Palette::faded(QColor(Qt::black), 0.12), 0.5));
        painter.setBrush(QColor(Qt::white));
        painter.drawEllipse(QRectF(knobLeft, track.top() + 2, knob, knob));
        if (hasFocus())
            paintFocusMark(painter, QRectF(rect()), 12);
    }
};

QLineEdit* fieldIn(RoundedField* box) {
    return box->lineEdit();
}

// What the picker does with a complete form: internal time is armed at once; a project is
// added, armed and the form closed. A refused project keeps the form open.
QCoro::Task<> addFromPicker(AppModel* model, QPointer<PanelState> state, QString number,
                            QString name, QString client, bool isInternal) {
    if (isInternal) {
        model->armInternal(name);
        if (state)
            state->setAddingProject(false);
        co_return;
    }
    // The panel may be gone after this wait, hence the QPointer and the texts taken by value. The
    // model is a plain pointer and has to outlive the wait. An empty result means there is no
    // project to arm.
    const std::optional<Project> added = co_await model->quickAddProject(number, name, client);
    if (!added)
        co_return;
    model->arm(*added);
    if (state)
        state->setAddingProject(false);
}

// Not tied to the form: the add finishes also when the form is closed meanwhile.
QCoro::Task<> addThenClear(AppModel* model, QPointer<PanelState> state,
                           QPointer<AddProjectForm> form, QString number, QString name,
                           QString client, bool isInternal) {
    co_await addFromPicker(model, state, number, name, client, isInternal);
    if (form)
        form->clear();
}

} // namespace

// The handlers are connected before the first load starts, so a number or client that the load
// fills in is treated just like typed text.
AddProjectForm::AddProjectForm(AppModel& model, PanelState& state, const QString& searched,
                               QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_searched(searched)
    , m_kind(new KindSwitch)
    , m_projectFields(new QWidget)
    , m_add(new FieldButton)
    , m_suggestions(new ClientSuggestions(12))
    , m_notice(new NumberTakenNotice)
    , m_missing(new QLabel) {
    setObjectName(QStringLiteral("addForm"));
    auto* numberBox = new RoundedField(36, true);
    auto* clientBox = new RoundedField(36, false);
    auto* nameBox = new RoundedField(36, false);
    m_number = fieldIn(numberBox);
    m_client = fieldIn(clientBox);
    m_name = fieldIn(nameBox);
    m_number->setObjectName(QStringLiteral("numberField"));
    m_client->setObjectName(QStringLiteral("clientField"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_number->setPlaceholderText(QStringLiteral("Project no."));
    m_client->setPlaceholderText(QStringLiteral("Client"));
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    // A placeholder reaches readers only as a description: each field says what it holds.
    m_number->setAccessibleName(m_number->placeholderText());
    m_client->setAccessibleName(m_client->placeholderText());
    m_name->setAccessibleName(m_name->placeholderText());
    numberBox->setFixedWidth(138);

    auto* addLabel = new QLabel(QStringLiteral("Add"));
    addLabel->setFont(uiFont(14, QFont::Medium));
    addLabel->setAlignment(Qt::AlignCenter);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setAccessibleName(addLabel->text());
    m_add->layout()->setContentsMargins(14, 0, 14, 0);
    m_add->setContent(addLabel);
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_missing->setObjectName(QStringLiteral("missingLine"));
    m_missing->setFont(uiFont(12));
    m_missing->setWordWrap(true);

    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->setContentsMargins(0, 0, 0, 0);
    fieldsRow->setSpacing(8);
    fieldsRow->addWidget(numberBox);
    fieldsRow->addWidget(clientBox, 1);
    auto* projectColumn = new QVBoxLayout(m_projectFields);
    projectColumn->setContentsMargins(0, 0, 0, 0);
    projectColumn->setSpacing(8);
    projectColumn->addLayout(fieldsRow);
    projectColumn->addWidget(new FoldBox(m_suggestions));

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(nameBox, 1);
    nameRow->addWidget(m_add);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 0, 14, 12);
    column->setSpacing(8);
    column->addWidget(m_kind);
    column->addWidget(m_projectFields);
    column->addLayout(nameRow);
    column->addWidget(m_notice);
    column->addWidget(m_missing);
    setInk(m_missing, &Palette::secondary);

    connect(m_kind, &QAbstractButton::toggled, this, &AddProjectForm::kindChanged);
    // refresh runs at once, still with the m_taken of the earlier number; lookUp replaces that
    // when its answer comes and refreshes again.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString& number) {
        refresh();
        letRunOn(lookUp(number));
    });
    for (QLineEdit* field : {m_client, m_name})
        connect(field, &QLineEdit::textChanged, this, &AddProjectForm::refresh);
    for (QLineEdit* field : {m_number, m_client, m_name})
        connect(field, &QLineEdit::returnPressed, this, &AddProjectForm::submit);
    connect(m_add, &QAbstractButton::clicked, this, &AddProjectForm::submit);
    connect(m_suggestions, &ClientSuggestions::picked, this,
            [this](const QString& name) { m_client->setText(name); });
    // Takes the existing project instead of adding one. It is armed before clear, which empties
    // m_taken.
    connect(m_notice, &NumberTakenNotice::useRequested, this, [this] {
        if (!m_taken)
            return;
        m_model.arm(*m_taken);
        clear();
    });
    // A switch of administration reads its clients and guesses again.
    connect(&m_model, &AppModel::administrationChanged, this, [this] {
        // A signal that leaves the administration's id the same is ignored; otherwise the guess
        // would be written again over what the user has typed.
        if (m_model.administration().id == m_administrationId)
            return;
        m_administrationId = m_model.administration().id;
        letRunOn(loadClientsAndPrefill(++m_prefillGeneration));
    });

    refresh();
    m_administrationId = m_model.administration().id;
    letRunOn(loadClientsAndPrefill(++m_prefillGeneration));
}

bool AddProjectForm::isInternal() const {
    return m_kind->isChecked();
}

// A number already held blocks a project but not internal time, which has none. With all fields
// filled and number 1042 held the result is false; for internal time the description alone
// decides.
bool AddProjectForm::isValid() const {
    if (m_taken && !isInternal())
        return false;
    if (isInternal())
        return isFilledField(m_name->text());
    return isFilledField(m_number->text()) && isFilledField(m_client->text()) &&
           isFilledField(m_name->text());
}

// Names the blank fields in the form's order: with just a number filled in it reads “Still needed:
// client, name.” When a held number is the sole obstacle the list is empty, but refresh then hides
// the line in favour of the notice.
std::optional<QString> AddProjectForm::missing() const {
    if (isValid())
        return std::nullopt;
    if (isInternal())
        return QStringLiteral("Describe what it is.");
    QStringList needed;
    if (!isFilledField(m_number->text()))
        needed.append(QStringLiteral("number"));
    if (!isFilledField(m_client->text()))
        needed.append(QStringLiteral("client"));
    if (!isFilledField(m_name->text()))
        needed.append(QStringLiteral("name"));
    return QStringLiteral("Still needed: %1.").arg(needed.join(QStringLiteral(", ")));
}

// Return in a field comes here even while Add is disabled, so validity is tested again. The texts
// are copied now; later edits do not change what is added.
void AddProjectForm::submit() {
    if (!isValid())
        return;
    letRunOn(addThenClear(&m_model, &m_state, this, m_number->text(), m_name->text(),
                          m_client->text(), isInternal()));
}

// Leaves the switch and the known clients as they are. m_taken is reset directly, without waiting
// for the lookup that clearing the number sets off.
void AddProjectForm::clear() {
    for (QLineEdit* field : {m_number, m_name, m_client})
        field->clear();
    m_taken.reset();
    refresh();
    letRunOn(prefillNumber());
}

// Each load carries the generation it began with. If the books change while load 1 waits, load 2
// raises the member to 2; load 1 resumes, sees that 2 is not 1 and ends before it writes the old
// books' clients.
QCoro::Task<> AddProjectForm::loadClientsAndPrefill(qint64 generation) {
    QPointer<AddProjectForm> self(this);
    AppModel* model = &m_model;
    QStringList clients = co_await model->knownClients();
    if (!self || self->m_prefillGeneration != generation)
        co_return;
    self->m_clients = std::move(clients);
    self->refresh();

    QStringList numbers;
    for (const Project& project : model->tracker()->projects())
        numbers.append(project.serial);
    const auto& scheme = model->administration().numbering.scheme();
    const std::optional<QString> prefix =
        scheme ? std::optional(scheme->prefix) : std::optional<QString>();
    const SearchGuess guess =
        SearchGuess::classify(self->m_searched, numbers, self->m_clients, prefix);
    // Any other kind of guess fills neither field. A guessed number also keeps prefillNumber below
    // from asking for a suggestion, since it leaves a filled field alone.
    if (guess.kind == SearchGuess::Kind::number)
        self->m_number->setText(guess.text);
    else if (guess.kind == SearchGuess::Kind::client)
        self->m_client->setText(guess.text);

    // A second wait, so form and generation are tested again. The focus comes after it because the
    // number may be filled by then: with a guessed client and a suggested number it lands on the
    // project name.
    co_await self->prefillNumber();
    if (self && self->m_prefillGeneration == generation)
        self->focusFirstEmpty();
}

QCoro::Task<> AddProjectForm::prefillNumber() {
    // Saves a request whose answer could not be used. The same conditions are tested again after
    // the wait, as the switch or the field may have changed.
    if (isInternal() || !m_number->text().isEmpty())
        co_return;
    QPointer<AddProjectForm> self(this);
    const std::optional<QString> suggested = co_await m_model.suggestedProjectNumber();
    // Only an empty field takes it: what the user typed meanwhile stays.
    if (self && suggested && !self->isInternal() && self->m_number->text().isEmpty())
        self->m_number->setText(*suggested);
}

QCoro::Task<> AddProjectForm::lookUp(QString number) {
    if (isInternal()) {
        m_taken.reset();
        refresh();
        co_return;
    }
    QPointer<AddProjectForm> self(this);
    // Typing 104 and then 1042 starts two lookups. If the answer for 104 arrives while the field
    // reads 1042 it is dropped, and m_taken is left to the second.
    const std::optional<Project> holder = co_await m_model.projectHolding(number);
    // An answer about a number the field no longer holds is stale.
    if (!self || self->m_number->text() != number)
        co_return;
    self->m_taken = self->isInternal() ? std::nullopt : holder;
    self->refresh();
}

// The switch has already changed when this runs, so the lookup set off by clearing the number
// takes its internal branch and empties m_taken. Turning the switch off does not bring number and
// client back; the name keeps its text both ways.
void AddProjectForm::kindChanged(bool internal) {
    if (internal) {
        m_number->clear();
        m_client->clear();
    }
    m_projectFields->setVisible(!internal);
    m_name->setPlaceholderText(internal ? QStringLiteral("Team meeting, kitchen, inspiration…")
                                        : QStringLiteral("Project name"));
    // Internal time's placeholder is an example, not a name.
    setSpokenName(m_name, internal ? QStringLiteral("Description") : m_name->placeholderText());
    refresh();
    (internal ? m_name : m_number)->setFocus();
    update();
}

// Can be called at any time once the widgets exist. It reads the fields without changing them, so
// it does not set off textChanged again.
void AddProjectForm::refresh() {
    const ClientName::Suggestions suggestions =
        isInternal() ? ClientName::Suggestions::none
                     : ClientName::suggestions(m_client->text(), m_clients, 5);
    // An unchanged list is not handed over again on each keystroke.
    if (!(suggestions == m_suggestions->suggestions()))
        m_suggestions->setSuggestions(suggestions);
    reveal(m_suggestions, !suggestions.isEmpty(), ClientSuggestions::changeMotion(),
           Transition::fold);

    // The notice and the missing line are not shown together. The project is set before the notice
    // becomes visible, so it does not appear with an earlier one.
    const bool showsNotice = m_taken && !isInternal();
    if (showsNotice)
        m_notice->setProject(*m_taken);
    m_notice->setVisible(showsNotice);
    const std::optional<QString> missingText = missing();
    m_missing->setVisible(!showsNotice && missingText);
    m_missing->setText(missingText.value_or(QString()));
    m_add->setEnabled(isValid());
}

// Follows the form's order and passes over number and client for internal time, when they are
// hidden. With nothing empty it ends on the name.
void AddProjectForm::focusFirstEmpty() {
    if (m_number->text().isEmpty() && !isInternal())
        m_number->setFocus();
    else if (m_client->text().isEmpty() && !isInternal())
        m_client->setFocus();
    else
        m_name->setFocus();
}

void AddProjectForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // focusWidget remembers the child that last asked for the focus, also while the form is
    // hidden, so a form shown again keeps its place.
    if (!focusWidget())
        (isInternal() ? m_name : m_number)->setFocus();
}

} // namespace vok
