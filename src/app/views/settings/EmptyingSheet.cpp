/*
 * Builds the dialog that has the user type an administration's name before its books are emptied.
 * The text field drives it: each change runs confirmsEmptying() to enable or disable the button,
 * and a click runs the same test again before it calls the callback and closes the sheet. The
 * sheet deletes nothing itself; that is left to the callback. The button's warning colours are set
 * in its own palette, so they are worked out again when the palette changes.
 */
#include "app/views/settings/EmptyingSheet.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ScreenRoom.h"
#include "app/views/settings/AdministrationSettings.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vok {

namespace {

QLabel* emptyingLabel(const QString& text, const QFont& font, const char* objectName, bool wraps) {
    auto* emptyingLabel = new QLabel(text);
    emptyingLabel->setObjectName(QLatin1String(objectName));
    // Some of these texts contain the administration's name. QLabel would otherwise guess the
    // format, and a name with something like "<b>" in it could be shown as markup and not as it
    // has to be typed.
    emptyingLabel->setTextFormat(Qt::PlainText);
    emptyingLabel->setFont(font);
    emptyingLabel->setWordWrap(wraps);
    emptyingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return emptyingLabel;
}

// Cuts spaces and tabs, not line breaks, from both ends.
QString withoutBlanksAround(const QString& text) {
    // The kept part runs from "from" up to, not including, "to": a tab, six letters and a space
    // give 1 and 7, so mid(1, 6). For a text of blanks alone the two meet and the result is empty.
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

// The title, the prompt and the comparison all take the name from here, so the name asked for is
// the name that is checked.
QString emptyingConfirmation(const Administration& administration) {
    return shownAdministrationName(administration);
}

// Both sides are brought to composed form, so an "é" typed as "e" plus a combining accent equals
// the single character. Case and the spaces inside the name still have to match.
bool confirmsEmptying(const Administration& administration, const QString& typed) {
    const QString wanted = emptyingConfirmation(administration);
    return withoutBlanksAround(typed).normalized(QString::NormalizationForm_C) ==
           wanted.normalized(QString::NormalizationForm_C);
}

ClearAdministrationSheet::ClearAdministrationSheet(const Administration& administration,
                                                   std::function<void()> confirm, QWidget* parent)
    : QDialog(parent)
    , m_administration(administration)
    , m_confirm(std::move(confirm))
    , m_typed(new QLineEdit)
    , m_emptyButton(new QPushButton(QStringLiteral("Empty it"))) {
    setObjectName(QStringLiteral("clearAdministrationSheet"));
    const QString name = emptyingConfirmation(administration);
    setWindowTitle(QStringLiteral("Empty %1").arg(name));
    // Blocks the parent window while the sheet is open, not the whole application.
    setWindowModality(Qt::WindowModal);
    keepOnScreen(this);
    // sizeHint() works out the height for exactly this width, so the two must use the same
    // constant.
    setFixedWidth(sheetWidth);

    auto* warning =
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 20, &Palette::wrong, 24);
    warning->setObjectName(QStringLiteral("warningSymbol"));
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(emptyingLabel(QStringLiteral("Empty %1 on this computer?").arg(name),
                                     uiFont(17, QFont::DemiBold), "title", true));
    auto* explanation = emptyingLabel(
        QStringLiteral("Every session and every project in these books is deleted from "
                       "this computer. This is not the soft delete used everywhere else: "
                       "there is nothing to restore afterwards."),
        uiFont(12.5), "explanation", true);
    setInk(explanation, &Palette::secondary);
    heading->addWidget(explanation);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(warning, 0, Qt::AlignTop);
    top->addLayout(heading, 1);

    auto* studio = new QHBoxLayout;
    studio->setSpacing(12); // the note lines up with the title
    auto* drive = new SymbolView(QStringLiteral("externaldrive.badge.checkmark"), 15,
                                 &Palette::secondary, 24);
    drive->setObjectName(QStringLiteral("driveSymbol"));
    // As tall as the note's first line, so the symbol sits on that line's middle.
    drive->setFixedHeight(QFontMetrics(uiFont(12.5)).height());
    studio->addWidget(drive, 0, Qt::AlignTop);
    auto* studioNote =
        emptyingLabel(QStringLiteral("Timesheets already uploaded stay on the studio "
                                     "folder. This does not withdraw anything the studio "
                                     "has been given."),
                      uiFont(12.5), "studioNote", true);
    setInk(studioNote, &Palette::secondary);
    studio->addWidget(studioNote, 1);

    auto* prompt = new QVBoxLayout;
    prompt->setSpacing(5);
    // The curly quotes only set the name off; typed along with it, they make the comparison fail.
    prompt->addWidget(emptyingLabel(QStringLiteral("Type \u201C%1\u201D to confirm").arg(name),
                                    uiFont(12.5, QFont::Medium), "prompt", true));
    m_typed->setObjectName(QStringLiteral("confirmationField"));
    m_typed->setFont(uiFont(14.5));
    m_typed->setAccessibleName(QStringLiteral("Name of the administration"));
    prompt->addWidget(m_typed);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_emptyButton->setObjectName(QStringLiteral("emptyButton"));
    // Neither answers Return: emptying takes a click on purpose.
    for (QPushButton* button : {cancel, m_emptyButton}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return in the name
        // field would then press one of them.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumHeight(30);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_emptyButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addLayout(top);
    column->addLayout(studio);
    column->addLayout(prompt);
    column->addLayout(buttons);

    // Shared by the signal and the direct call at the end of the constructor. That call is needed
    // because textChanged comes only with a change, and the button has to be right for the still
    // empty field.
    auto refresh = [this] {
        m_emptyButton->setEnabled(confirmsEmptying(m_administration, m_typed->text()));
    };
    connect(m_typed, &QLineEdit::textChanged, this, refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_emptyButton, &QPushButton::clicked, this, [this] {
        // Tests the text as it is at the click, so emptying does not hang on the button's enabled
        // state alone.
        if (!confirmsEmptying(m_administration, m_typed->text()))
            return;
        // An empty std::function throws when called, so a sheet made without a callback just
        // closes.
        if (m_confirm)
            m_confirm();
        // Comes after the callback, so whoever waits for the sheet to be accepted finds the
        // callback already run.
        accept();
    });
    applyDestructiveInk();
    refresh();
}

// Needs the layout that the constructor installs on the sheet; the height it returns includes that
// layout's margins.
QSize ClearAdministrationSheet::sizeHint() const {
    // The wrapped texts' heights at the sheet's own width, not at the narrower one the layout
    // would pick: otherwise the spare height lands under the prompt and the note.
    return {sheetWidth, layout()->totalHeightForWidth(sheetWidth)};
}

void ClearAdministrationSheet::changeEvent(QEvent* event) {
    // Palette::wrong() may give another colour under the new palette, while the button would keep
    // the one set on it before.
    if (event->type() == QEvent::PaletteChange)
        applyDestructiveInk();
    QDialog::changeEvent(event);
}

void ClearAdministrationSheet::applyDestructiveInk() {
    // Starts from the button's present palette, so the roles not set here keep their colours.
    QPalette palette = m_emptyButton->palette();
    // The three groups are set together, so the active one tells whether the work is done.
    // Stopping here spares the button a needless palette change.
    if (palette.color(QPalette::Active, QPalette::ButtonText) == Palette::wrong())
        return;
    // Active and inactive get the same colour, so the text does not change when the window loses
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, Palette::wrong());
    // Faded while the name is not typed, so it does not look pressable.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     Palette::faded(Palette::wrong(), 0.4));
    m_emptyButton->setPalette(palette);
}

} // namespace vok
