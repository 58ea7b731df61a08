/*
 * Announces an update on a yellow strip and lets the user read its notes or start it. What shows
 * is worked out in refresh() from the model's available update, installing flag and error, the
 * panel state's notes flag and the replace check. The signals of the model and the state, a show
 * of the widget and a swapped check all lead there, so the click handlers edit no text themselves.
 * A press on the notes button flips the flag in the shared state, whose signal brings the new
 * look. A press on the install button goes to the model.
 */
#include "app/views/panel/UpdateLine.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/PanelParts.h"
#include "app/views/panel/PanelState.h"
#include "update/UpdateInstaller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vok {

namespace {

// Red that reads on the line's yellow tint in either appearance.
QColor errorInk() {
    return Palette::isDark() ? QColor(255, 138, 128) : Palette::wrong();
}

} // namespace

// The default check holds the model by reference, so the model must outlive this widget. Labels
// and buttons are made without a parent; the layouts below give them one.
UpdateLine::UpdateLine(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_problem([&model] { return problemOfRunningCopy(model); })
    , m_title(new PanelText(uiFont(14, QFont::Medium), &Palette::primary))
    , m_notesButton(new PlainButton({}, uiFont(14), &Palette::secondary))
    , m_install(new PlainButton({}, uiFont(14, QFont::DemiBold), &UpdateLine::updateInk))
    , m_notesBox(new QWidget)
    , m_notes(new NoteList({}, 13))
    , m_error(new PanelText(uiFont(11), &errorInk)) {
    setObjectName(QStringLiteral("updateLine"));
    m_title->setObjectName(QStringLiteral("updateTitle"));
    m_notesButton->setObjectName(QStringLiteral("updateNotesButton"));
    m_install->setObjectName(QStringLiteral("installButton"));
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    m_error->setObjectName(QStringLiteral("updateError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setInk(m_notes, &Palette::secondary);

    auto* symbol =
        new SymbolView(QStringLiteral("arrow.down.circle.fill"), 18, &UpdateLine::updateInk);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(symbol);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_notesButton);
    row->addWidget(m_install);

    auto* notesLayout = new QVBoxLayout(m_notesBox);
    // The left margin of 26 is the symbol's 18 plus the row's spacing of 8, which puts the notes
    // under the title.
    notesLayout->setContentsMargins(26, 2, 0, 0);
    notesLayout->addWidget(m_notes);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    column->addLayout(row);
    column->addWidget(new FoldBox(m_notesBox));
    column->addWidget(m_error);

    connect(m_notesButton, &QAbstractButton::clicked, this,
            [this] { m_state.setShowsUpdateNotes(!m_state.showsUpdateNotes()); });
    connect(m_install, &QAbstractButton::clicked, this, &UpdateLine::install);
    connect(&m_state, &PanelState::changed, this, &UpdateLine::refresh);
    connect(&m_model, &AppModel::availableUpdateChanged, this, &UpdateLine::refresh);
    connect(&m_model, &AppModel::isInstallingUpdateChanged, this, &UpdateLine::refresh);
    connect(&m_model, &AppModel::updateErrorChanged, this, &UpdateLine::refresh);
    // The signals only report later changes, so the first state is read here; it also hides the
    // line from the start when there is no update.
    refresh();
}

QColor UpdateLine::updateInk() {
    // Brighter on the dark tint, so it stays readable there.
    return Palette::isDark() ? QColor(255, 204, 64) : QColor::fromRgbF(0.72f, 0.52f, 0.0f);
}

QString UpdateLine::installTitle(bool isInstalling, bool hasProblem) {
    // Installing wins over a problem: with both true the title is still "Installing…".
    if (isInstalling)
        return QStringLiteral("Installing…");
    return hasProblem ? QStringLiteral("Download…") : QStringLiteral("Install");
}

std::optional<QString> UpdateLine::problemOfRunningCopy(const AppModel& model) {
    const std::optional<QString> app = model.appFolder();
    if (!app)
        return QStringLiteral("Vok is not running from an installed Vok.app folder, so it "
                              "cannot replace itself.");
    return UpdateInstaller::problemReplacing(*app);
}

// The check must be callable, since refresh() runs it at once when an update is available.
void UpdateLine::setReplaceProblem(ReplaceProblem problem) {
    m_problem = std::move(problem);
    refresh();
}

void UpdateLine::refresh() {
    const auto& available = m_model.availableUpdate();
    // Showing the line can run showEvent(), which calls this again; the nested call finds the line
    // already shown and goes no deeper. Without an update the old texts stay in the hidden line
    // until the next one overwrites them.
    setVisible(available.has_value());
    if (!available)
        return;
    m_title->setText(QStringLiteral("Vok %1 is available").arg(available->manifest.version));
    const QStringList notes = available->manifest.noteItems();
    const bool unfolded = m_state.showsUpdateNotes();
    m_notesButton->setVisible(!notes.isEmpty());
    m_notesButton->setText(unfolded ? QStringLiteral("Hide") : QStringLiteral("What’s new"));
    // The two titles differ in width, so the row has to measure the button again.
    m_notesButton->updateGeometry();
    // The list last handed over is kept as a property on the widget, so a refresh for another
    // reason, such as an error, does not set the same notes again.
    if (m_notes->property("shownItems").toStringList() != notes) {
        m_notes->setItems(notes);
        m_notes->setProperty("shownItems", notes);
    }
    // Empty notes keep the box folded even while the state says unfolded, since the button that
    // could fold it is hidden then.
    reveal(m_notesBox, unfolded && !notes.isEmpty(), Motion::easeOut(0.18), Transition::fold);

    const std::optional<QString> problem = m_problem();
    const bool installing = m_model.isInstallingUpdate();
    m_install->setText(installTitle(installing, problem.has_value()));
    m_install->updateGeometry();
    m_install->setEnabled(!installing);
    // A problem takes the place of the usual promise, so the tooltip explains why the button reads
    // "Download…".
    m_install->setToolTip(problem.value_or(QStringLiteral(
        "Vok closes for a moment and opens again. A running timer keeps counting.")));

    const auto& error = m_model.updateError();
    m_error->setText(error.value_or(QString()));
    // Hidden rather than left empty, so it takes neither a line nor the column's spacing.
    m_error->setVisible(error.has_value());
}

void UpdateLine::install() {
    // Asked again at the press: the app may have been moved since the line was drawn.
    if (m_problem()) {
        m_model.revealUpdate();
        return;
    }
    // Nothing here waits for the outcome: the installing flag and the error come back through the
    // model's signals.
    letRunOn(m_model.installUpdate());
}

// No signal here tells that the app folder changed, so the check is asked again each time the line
// shows.
void UpdateLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// The colours are read at each paint, so after a change of appearance a repaint is enough.
void UpdateLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor yellow = Palette::isDark() ? QColor(255, 214, 10) : QColor(255, 204, 0);
    painter.fillRect(rect(), Palette::faded(yellow, Palette::isDark() ? 0.13 : 0.2));
}

} // namespace vok
