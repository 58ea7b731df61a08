/*
 * Asks for a project's number, client and name and passes them to the caller's function; adding
 * the project is left to that function. The first time the sheet is shown it starts three
 * coroutines, which ask the model for the known clients, a suggested number and the project that
 * holds the current number. Their answers land in m_clients, the number field and m_taken. refresh
 * then works out the suggestions, the notice, the missing line and the button from the fields and
 * those members. The sheet may be gone when an answer arrives, so each coroutine tests that before
 * touching it.
 */
#include "app/views/settings/NewProjectSheet.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ClientSuggestions.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/ScreenRoom.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Symbols.h"
#include "model/ClientName.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vok {

namespace {

// The amber box that says the number is taken.
class TakenBox : public QFrame {
public:
    explicit TakenBox(QWidget* parent = nullptr)
        : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on every side, so the one pixel outline falls on whole pixels and is not
        // cut at the edge. In a box 100 wide the path runs from 0.5 to 99.5 and the line covers 0
        // to 1 and 99 to 100.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        painter.fillPath(shape, Palette::faded(Palette::waiting(), 0.13));
        painter.setPen(QPen(Palette::faded(Palette::waiting(), 0.4), 1));
        painter.drawPath(shape);
    }
};

} // namespace

NewProjectSheet::NewProjectSheet(AppModel& model, Add add, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_add(std::move(add))
    , m_number(new QLineEdit)
    , m_client(new QLineEdit)
    , m_name(new QLineEdit)
    , m_suggestions(new ClientSuggestions(12.5))
    , m_notice(new TakenBox)
    , m_noticeTitle(new QLabel)
    , m_noticeDetail(new QLabel)
    , m_missing(new QLabel)
    , m_addButton(new QPushButton(QStringLiteral("Add project"))) {
    setObjectName(QStringLiteral("newProjectSheet"));
    setWindowTitle(QStringLiteral("New project"));
    setWindowModality(Qt::WindowModal);
    keepOnScreen(this);
    setFixedWidth(460);
    setFont(uiFont(14.5));

    auto* title = new QLabel(QStringLiteral("New project"));
    title->setFont(uiFont(17, QFont::DemiBold));

    m_number->setObjectName(QStringLiteral("numberField"));
    m_client->setObjectName(QStringLiteral("clientField"));
    m_name->setObjectName(QStringLiteral("nameField"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(15);
    m_number->setFont(mono);
    for (QLineEdit* field : {m_number, m_client, m_name})
        field->setMinimumHeight(30);
    m_suggestions->setObjectName(QStringLiteral("clientSuggestions"));
    m_suggestions->setVisible(false);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("Project number"), m_number);
    form->addRow(QStringLiteral("Client"), m_client);
    // The empty label keeps the suggestions in the field column, right under the client they
    // complete.
    form->addRow(QString(), new FoldBox(m_suggestions));
    form->addRow(QStringLiteral("Project name"), m_name);

    auto* hint = new Hint(QStringLiteral(
        "The number is how the studio identifies a project, and how everyone else’s copy of Vok "
        "recognises it, so all three are needed.\n\nMeetings, the kitchen and looking for "
        "inspiration are not projects. Add those from the top bar with the Internal switch."));
    hint->setObjectName(QStringLiteral("sheetHint"));

    // The taken-number notice.
    m_notice->setObjectName(QStringLiteral("takenNotice"));
    auto* symbol = new QLabel;
    // applyColours finds the label by this name to give it its picture, so the two must change
    // together.
    symbol->setObjectName(QStringLiteral("noticeSymbol"));
    symbol->setFixedSize(20, 20);
    m_noticeTitle->setObjectName(QStringLiteral("noticeTitle"));
    m_noticeTitle->setFont(uiFont(14.5, QFont::DemiBold));
    m_noticeDetail->setObjectName(QStringLiteral("noticeDetail"));
    m_noticeDetail->setFont(uiFont(12.5));
    setInk(m_noticeDetail, &Palette::secondary);
    auto* explanation = new QLabel(QStringLiteral(
        "A number belongs to one project. Adding it again would rename that one for the whole "
        "studio. Close this and pick it from the list, or use a different number."));
    explanation->setObjectName(QStringLiteral("noticeExplanation"));
    explanation->setFont(uiFont(12.5));
    explanation->setWordWrap(true);
    setInk(explanation, &Palette::secondary);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_noticeTitle);
    texts->addWidget(m_noticeDetail);
    texts->addWidget(explanation);
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    noticeRow->setSpacing(10);
    noticeRow->addWidget(symbol, 0, Qt::AlignTop);
    noticeRow->addLayout(texts, 1);
    m_notice->setVisible(false);

    m_missing->setObjectName(QStringLiteral("missingLine"));
    m_missing->setFont(uiFont(12.5));
    setInk(m_missing, &Palette::secondary);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // A push button in a dialog becomes the default when it gets the focus unless this is off.
    // Return would then cancel instead of add.
    cancel->setAutoDefault(false);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setDefault(true);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(m_missing, 1);
    footer->addSpacing(12);
    footer->addWidget(cancel);
    footer->addWidget(m_addButton);

    auto* column = new QVBoxLayout(this);
    // Keeps the sheet at its layout's size hint, so it grows and shrinks as the suggestions and
    // the notice come and go.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(14);
    column->addWidget(title);
    column->addLayout(form);
    column->addWidget(hint);
    column->addWidget(m_notice);
    column->addLayout(footer);

    // Escape reaches reject() through QDialog; Return reaches the default button while it is
    // enabled.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (!isValid())
            return;
        // An empty function is allowed and would throw if called; the sheet then just closes. The
        // texts are passed as typed, without trimming here.
        if (m_add)
            m_add(m_number->text(), m_client->text(), m_name->text());
        accept();
    });
    // The refresh brings the missing line and the button up to date at once, and the answer of
    // check refreshes again later. Before the sheet is shown no question goes out, since showEvent
    // checks whatever number is there by then.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString& number) {
        refresh();
        if (m_opened)
            letRunOn(check(number));
    });
    for (QLineEdit* field : {m_client, m_name})
        connect(field, &QLineEdit::textChanged, this, &NewProjectSheet::refresh);
    // Setting the text emits textChanged, so a picked name goes through the same refresh as a
    // typed one.
    connect(m_suggestions, &ClientSuggestions::picked, this,
            [this](const QString& name) { m_client->setText(name); });
    connect(&m_model, &AppModel::administrationChanged, this, [this] {
        // Only a different id loads the clients again; other changes to the same administration
        // are passed over.
        if (!m_opened || m_model.administration().id == m_administrationId)
            return;
        m_administrationId = m_model.administration().id;
        letRunOn(loadClients());
    });
    // Has to follow the layouts above: they make the notice and its symbol descendants of the
    // sheet, and findChild sees nothing else.
    applyColours();
    refresh();
}

std::optional<QString> NewProjectSheet::missingText(const QString& number, const QString& client,
                                                    const QString& name, bool isTaken) {
    QStringList needed;
    if (!isFilledField(number))
        needed.append(QStringLiteral("number"));
    if (!isFilledField(client))
        needed.append(QStringLiteral("client"));
    if (!isFilledField(name))
        needed.append(QStringLiteral("name"));
    // A taken number silences this line, as the notice already explains why nothing can be added.
    // Otherwise a number with no client and no name gives "Still needed: client, name."
    if (needed.isEmpty() || isTaken)
        return std::nullopt;
    return QStringLiteral("Still needed: %1.").arg(needed.join(QStringLiteral(", ")));
}

bool NewProjectSheet::isValid() const {
    return !m_taken && isFilledField(m_number->text()) && isFilledField(m_client->text()) &&
           isFilledField(m_name->text());
}

std::optional<QString> NewProjectSheet::missing() const {
    return missingText(m_number->text(), m_client->text(), m_name->text(), m_taken.has_value());
}

void NewProjectSheet::showEvent(QShowEvent* event) {
    // A sheet can be shown more than once, but the questions go out only the first time, so
    // showing it again neither prefills nor reloads.
    QDialog::showEvent(event);
    if (m_opened)
        return;
    // What the sheet asks the model it asks once it opens.
    m_opened = true;
    m_administrationId = m_model.administration().id;
    letRunOn(loadClients());
    letRunOn(prefillNumber());
    // Asks about the number as it stands now. If prefillNumber fills the field later, textChanged
    // starts a new check and an answer about the old text is dropped.
    letRunOn(check(m_number->text()));
}

QCoro::Task<> NewProjectSheet::loadClients() {
    // The coroutine can outlive the sheet. The QPointer lives in the coroutine's own frame, so it
    // can still be tested after the wait, when `this` may be gone.
    QPointer<NewProjectSheet> self(this);
    QStringList clients = co_await m_model.knownClients();
    if (!self)
        co_return;
    m_clients = std::move(clients);
    refresh();
}

QCoro::Task<> NewProjectSheet::prefillNumber() {
    // Tested here so that a filled field costs no question, and again after the wait, because the
    // person can type in the meantime.
    if (!m_number->text().isEmpty())
        co_return;
    QPointer<NewProjectSheet> self(this);
    const std::optional<QString> suggested = co_await m_model.suggestedProjectNumber();
    // A number typed while the suggestion was worked out stays.
    if (self && suggested && m_number->text().isEmpty())
        m_number->setText(*suggested);
}

// Takes the number by value: a reference to the text handed over by textChanged would dangle once
// the coroutine is suspended. The copy also serves to recognise a late answer. With "12" typed and
// then "123", the answer about "12" no longer matches the field and is ignored.
QCoro::Task<> NewProjectSheet::check(QString number) {
    QPointer<NewProjectSheet> self(this);
    std::optional<Project> holder = co_await m_model.projectHolding(number);
    // An answer about a number the field no longer holds is stale.
    if (!self || m_number->text() != number)
        co_return;
    // Assigned when nobody holds the number too, which clears the previous holder and hides the
    // notice.
    m_taken = std::move(holder);
    refresh();
}

void NewProjectSheet::refresh() {
    const ClientName::Suggestions suggestions =
        ClientName::suggestions(m_client->text(), m_clients, 5);
    // refresh runs for edits in all three fields, so the list is set only when the suggestions
    // differ from those it already shows.
    if (!(suggestions == m_suggestions->suggestions()))
        m_suggestions->setSuggestions(suggestions);
    reveal(m_suggestions, !suggestions.isEmpty(), ClientSuggestions::changeMotion(),
           Transition::fold);

    // The texts are set only while there is a holder to describe. An archived project counts as a
    // holder as well and is marked as such.
    if (m_taken) {
        m_noticeTitle->setText(QStringLiteral("%1 already exists").arg(m_taken->serial));
        m_noticeDetail->setText(m_taken->displayName() +
                                (m_taken->isActive ? QString() : QStringLiteral(" · archived")));
    }
    m_notice->setVisible(m_taken.has_value());
    m_missing->setText(missing().value_or(QString()));
    m_addButton->setEnabled(isValid());
}

void NewProjectSheet::changeEvent(QEvent* event) {
    // The symbol is a pixmap with the colour drawn into it, so it does not follow a new palette by
    // itself and has to be made again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QDialog::changeEvent(event);
}

void NewProjectSheet::applyColours() {
    if (auto* symbol = findChild<QLabel*>(QStringLiteral("noticeSymbol")))
        symbol->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 17,
                                          Palette::waiting(), devicePixelRatioF()));
}

} // namespace vok
