/*
 * Builds the dialog in which one administration is made or changed, working on its own copy. The
 * constructor fills the controls from that copy, connects them and ends with refresh(), which
 * later runs again on each show and whenever the name, prefix, digit count, year or automatic
 * numbering changes. refresh() decides whether Save is enabled, shows or hides the numbering
 * block, rewrites the preview and then refits the height. scheme() and edited() read the controls
 * at the moment they are called, so an edit lives only in the controls and m_digits until Save
 * passes the result to the callback.
 */
#include "app/views/settings/AdministrationEditor.h"
#include "app/views/components/SwitchBox.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/ScreenRoom.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/settings/StudioCard.h"
#include "support/Instant.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

// Pixel sizes are whole numbers in QFont, so a fractional size is rounded: 14.5 becomes 15, while
// 17 stays as it is.
QFont monospaced(double pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

// Plain text matters because the preview shows a prefix the user typed: something like "<b>" must
// appear as those characters and not be read as markup.
QLabel* editorLabel(const QString& text, const QFont& font, const char* objectName) {
    auto* editorLabel = new QLabel(text);
    editorLabel->setObjectName(QLatin1String(objectName));
    editorLabel->setTextFormat(Qt::PlainText);
    editorLabel->setFont(font);
    return editorLabel;
}

// A title, the control and a hint under it.
QWidget* field(const QString& title, const QString& hint, QWidget* control) {
    // Created without a parent: the box owns the label, control and hint through its layout, and
    // the layout it is later added to takes the box.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* label = editorLabel(title, uiFont(14.5, QFont::Medium), "fieldTitle");
    // The title names the field for a screen reader.
    label->setBuddy(control);
    column->addWidget(label);
    column->addWidget(control);
    auto* note = editorLabel(hint, uiFont(12.5), "fieldHint");
    // A wrapped hint is taller in a narrower column, which is why fitHeight() asks the body for
    // its height at a given width.
    note->setWordWrap(true);
    setInk(note, &Palette::secondary);
    column->addWidget(note);
    return box;
}

// The preview's box: a faint rounded fill behind its lines.
class PreviewBox final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        // The colour is looked up at paint time, so a change of look shows at the next repaint
        // with nothing stored here to update.
        painter.fillPath(shape, Palette::faded(Palette::quaternary(), 0.35));
    }
};

// One choice of the digits picker. The style marks a pressed button by a shade that the dark
// look all but loses: the chosen one is filled with the accent colour in either look.
class DigitChoice final : public QPushButton {
public:
    explicit DigitChoice(int digits)
        : QPushButton(QString::number(digits)) {
        setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise. Without this, a digit
        // button with the focus would take Return away from Save.
        setAutoDefault(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Only the chosen button is painted by hand; the others keep the style's own drawing, with
        // its hover and focus looks.
        if (!isChecked()) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 3, 3);
        painter.fillPath(shape, Palette::action());
        painter.setFont(font());
        painter.setPen(QColor(Qt::white));
        painter.drawText(rect(), Qt::AlignCenter, text());
        // The style's painting is skipped for a chosen button, and its focus frame with it, so the
        // focus has to be drawn here or keyboard users would lose sight of it.
        if (hasFocus())
            paintFocusMark(painter, box, 3, true);
    }
};

QString automaticDetail(bool isAutomatic) {
    return isAutomatic
               ? QStringLiteral("The form opens with the next free number already in it.")
               : QStringLiteral("The number field starts empty and you type whatever the number "
                                "is.");
}

} // namespace

// Goes by the stored name, not the text being typed: the constructor reads it once, so the heading
// stays the same while the name field changes.
QString AdministrationEditor::title(const Administration& administration) {
    return administration.name.isEmpty() ? QStringLiteral("New administration")
                                         : QStringLiteral("Edit administration");
}

// The controls get their starting values before any signal is connected. This order matters:
// refresh() uses m_automaticRow without a check, and that pointer is null until the row is built
// further down.
AdministrationEditor::AdministrationEditor(const Administration& administration, Save save,
                                           QWidget* parent)
    : QDialog(parent)
    , m_administration(administration)
    , m_save(std::move(save))
    , m_digits(5)
    , m_name(new QLineEdit(administration.name))
    , m_keepsLocal(new SwitchBox)
    , m_automatic(new SwitchBox)
    , m_automaticRow(nullptr)
    , m_numbering(new QWidget)
    , m_prefix(new QLineEdit)
    , m_includesYear(new SwitchBox)
    , m_digitButtons(new QButtonGroup(this))
    , m_preview(editorLabel({}, monospaced(17, QFont::DemiBold), "preview"))
    , m_saveButton(new QPushButton(QStringLiteral("Save"))) {
    setObjectName(QStringLiteral("administrationEditor"));
    setWindowTitle(title(administration));
    setWindowModality(Qt::WindowModal);
    keepOnScreen(this);
    setFixedWidth(480);
    setFont(uiFont(14.5));

    // Open numbering starts the scheme controls where a new administration starts them.
    bool includesYear = true;
    QString prefix;
    if (const auto& scheme = administration.numbering.scheme()) {
        prefix = scheme->prefix;
        includesYear = scheme->includesYear;
        // The stored count is wider than an int, so it is limited before the narrowing. A count
        // the picker does not offer survives this: 12 leaves no button checked, and scheme() then
        // reads it as 9 until a button is clicked.
        m_digits = static_cast<int>(std::clamp<qint64>(scheme->digits, -1000000, 1000000));
    }

    auto* heading = editorLabel(title(administration), uiFont(17, QFont::DemiBold), "title");
    heading->setContentsMargins(20, 18, 20, 14);

    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Marrowby"));
    m_keepsLocal->setObjectName(QStringLiteral("keepsLocalToggle"));
    m_keepsLocal->setChecked(administration.isLocalOnly());
    // The built-in administration cannot be taken off this computer, so its switch is only for
    // reading; edited() holds to the same rule whatever the switch says.
    m_keepsLocal->setEnabled(!administration.isDefault());
    m_automatic->setObjectName(QStringLiteral("automaticToggle"));
    m_automatic->setChecked(administration.numbering.scheme().has_value());
    m_prefix->setObjectName(QStringLiteral("prefixField"));
    m_prefix->setPlaceholderText(QStringLiteral("MW.R."));
    m_prefix->setFont(monospaced(14.5));
    m_prefix->setText(prefix);
    m_includesYear->setObjectName(QStringLiteral("yearToggle"));
    m_includesYear->setChecked(includesYear);

    // The scheme's controls.
    m_numbering->setObjectName(QStringLiteral("numbering"));
    auto* numbering = new QVBoxLayout(m_numbering);
    numbering->setContentsMargins(0, 0, 0, 0);
    numbering->setSpacing(14);
    numbering->addWidget(field(QStringLiteral("Prefix"),
                               QStringLiteral("The unchanging front of every number here. Type it "
                                              "exactly as it should appear, trailing dot and all."),
                               m_prefix));
    numbering->addWidget(
        new SettingsRow(QStringLiteral("Include the year"), m_includesYear,
                        QStringLiteral("Two digits, so the count starts again each January.")));
    auto* digitsRow = new QHBoxLayout;
    digitsRow->setSpacing(12);
    digitsRow->addWidget(editorLabel(QStringLiteral("Digits"), uiFont(14.5), "digitsLabel"));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // At most one count is checked at a time, and clicking the checked button again cannot clear
    // it.
    m_digitButtons->setExclusive(true);
    for (int digits : kDigitChoices) {
        auto* button = new DigitChoice(digits);
        button->setObjectName(QStringLiteral("digits%1").arg(digits));
        button->setChecked(digits == m_digits);
        button->setFixedWidth(38);
        button->setAccessibleName(QStringLiteral("%1 digits").arg(digits));
        // The id in the group is the digit count itself, so idClicked hands over a value that can
        // go straight into m_digits.
        m_digitButtons->addButton(button, digits);
        segments->addWidget(button);
    }
    digitsRow->addLayout(segments);
    digitsRow->addStretch(1);
    numbering->addLayout(digitsRow);

    auto* preview = new PreviewBox;
    preview->setObjectName(QStringLiteral("previewBox"));
    auto* previewLines = new QVBoxLayout(preview);
    previewLines->setContentsMargins(12, 12, 12, 12);
    previewLines->setSpacing(3);
    auto* previewTitle =
        editorLabel(QStringLiteral("The next number would be"), uiFont(12.5), "previewTitle");
    setInk(previewTitle, &Palette::secondary);
    previewLines->addWidget(previewTitle);
    // Lets the number be selected and copied out of the preview.
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_preview, &Palette::action);
    previewLines->addWidget(m_preview);
    numbering->addWidget(preview);
    numbering->addWidget(
        new Hint(QStringLiteral("The count carries on from the highest number already in use "
                                "here, so a number is never handed out twice and a gap left by "
                                "an archived project stays a gap. It is always a suggestion: "
                                "type over it whenever a project's number comes from somewhere "
                                "else.")));

    // The scrolling middle.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(20, 16, 20, 18);
    fields->setSpacing(18);
    fields->addWidget(field(QStringLiteral("Name"),
                            QStringLiteral("What you call this set of books. Marrowby, Tamwick, "
                                           "and so on."),
                            m_name));
    fields->addWidget(new Divider);
    fields->addWidget(new SettingsRow(
        QStringLiteral("Keep on this computer only"), m_keepsLocal,
        administration.isDefault()
            ? QStringLiteral("The first administration is always this. It shares no project "
                             "list, hands in no timesheets, and appears in nobody else’s "
                             "Analytics.")
            : QStringLiteral("No studio folder, no sharing, no timesheets handed in. Export is how "
                             "anything leaves.")));
    fields->addWidget(new Divider);
    m_automaticRow = new SettingsRow(QStringLiteral("Fill in the next project number"), m_automatic,
                                     automaticDetail(m_automatic->isChecked()));
    m_automaticRow->setObjectName(QStringLiteral("automaticRow"));
    fields->addWidget(m_automaticRow);
    fields->addWidget(m_numbering);
    fields->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so its texts wrap to the sheet and it scrolls only
    // up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No stop of its own for Tab: the fields inside take the focus and scroll it along.
    scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll = scroll;
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Return for Save even when the focus is on Cancel.
    cancel->setAutoDefault(false);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    for (QPushButton* button : {cancel, m_saveButton})
        button->setMinimumHeight(30);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_saveButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(heading);
    column->addWidget(new Divider);
    column->addWidget(scroll);
    column->addWidget(new Divider);
    column->addLayout(buttons);

    // Escape reaches reject() through QDialog; Return reaches the default button.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (!m_saveButton->isEnabled())
            return;
        // The result is read and handed over before accept(), so the callback runs while the
        // dialog is still open and finished() follows it. With an empty callback, Save just closes
        // the sheet.
        const Administration result = edited();
        if (m_save)
            m_save(result);
        accept();
    });
    // idClicked comes from clicks and not from setChecked(), so m_digits keeps a stored count
    // outside the picker until the user makes a choice.
    connect(m_digitButtons, &QButtonGroup::idClicked, this, [this](int digits) {
        m_digits = digits;
        refresh();
    });
    for (QLineEdit* text : {m_name, m_prefix})
        connect(text, &QLineEdit::textChanged, this, &AdministrationEditor::refresh);
    // The switch for keeping the books on this computer is left out because nothing refresh()
    // updates depends on it; edited() reads it on Save.
    for (QCheckBox* toggle : {m_automatic, m_includesYear})
        connect(toggle, &QCheckBox::toggled, this, &AdministrationEditor::refresh);
    refresh();
}

// Describes the controls even while automatic numbering is off; edited() decides whether the
// scheme is used. The prefix is taken untrimmed, since a space in it may be meant. The limit turns
// 0 into 1 and 12 into 9.
Administration::Scheme AdministrationEditor::scheme() const {
    return {.prefix = m_prefix->text(),
            .includesYear = m_includesYear->isChecked(),
            .digits = std::clamp(m_digits, 1, 9)};
}

// Starts from the stored copy so that whatever has no control here, such as the id, comes through
// unchanged. With automatic numbering off the scheme is dropped, so the next edit starts from an
// empty prefix, the year included and five digits.
Administration AdministrationEditor::edited() const {
    Administration result = m_administration;
    result.name = m_name->text().trimmed();
    result.numbering = m_automatic->isChecked() ? Administration::Numbering::automatic(scheme())
                                                : Administration::Numbering::open();
    result.keepsLocal = m_administration.isDefault() || m_keepsLocal->isChecked();
    return result;
}

void AdministrationEditor::fitHeight() {
    // What the sheet holds besides the middle, with the window's frame: heading, buttons.
    constexpr int kChrome = 190;
    constexpr int kLeast = 420;
    const QRect available = availableRoom(*this);
    // With 900 pixels available the middle may take 710: content of 500 is shown whole, content of
    // 800 is cut to 710 and scrolls. With only 500 available the room is 310, but the limit stays
    // at 420.
    const int room = available.isEmpty() ? kLeast : available.height() - kChrome;
    QWidget* body = m_scroll->widget();
    const int width = m_scroll->viewport()->width();
    // Before the first layout the viewport may have no useful width, so the size hint stands in
    // for the height at that width.
    const int wanted = body->hasHeightForWidth() && width > 0 ? body->heightForWidth(width)
                                                              : body->sizeHint().height();
    m_scroll->setFixedHeight(std::min(wanted, std::max(room, kLeast)));
    // Fixing the middle's height does not shrink a window already on screen; adjustSize() makes
    // the sheet follow when the numbering block comes or goes.
    if (isVisible())
        adjustSize();
}

void AdministrationEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh(); // the preview follows the date
    // On the first field, new or not: Return there still saves.
    m_name->setFocus(Qt::OtherFocusReason);
}

// The height is fitted last because it depends on what the steps before it change: the visible
// block and the wrapped texts.
void AdministrationEditor::refresh() {
    m_saveButton->setEnabled(isFilledField(m_name->text()));
    const bool automatic = m_automatic->isChecked();
    // A hidden block takes no room in the layout, so switching automatic numbering off also makes
    // the sheet shorter. Its fields keep their contents for when it is switched on again.
    m_numbering->setVisible(automatic);
    // The hint belongs to the row and is reached by its object name. If the row has no label named
    // "detail", the text simply stays as it was built.
    if (auto* detail = m_automaticRow->findChild<QLabel*>(QStringLiteral("detail")))
        detail->setText(automaticDetail(automatic));
    m_preview->setText(scheme().example(Clock::now()));
    if (m_scroll)
        fitHeight();
}

} // namespace vok
