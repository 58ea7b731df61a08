/*
 * Ties the filter field, its clear button and the add button to two shared objects: the model,
 * which holds the filter text and what is armed, and the panel state, which holds whether the add
 * form is open and whether the field has the focus. An edit goes to the model, and the model's
 * signal comes back through showFilter, so the field also follows a filter set elsewhere. The add
 * button only flips the flag; its symbol changes when the state reports it. Return arrives as the
 * field's own signal, Space through an event filter that sees the key before the field does.
 */
#include "app/views/panel/ProjectSearchRow.h"

#include "app/model/AppModel.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SearchField.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/SessionPresses.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vok {

ProjectSearchRow::ProjectSearchRow(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_add(new FieldButton)
    , m_addSymbol(new QLabel) {
    setObjectName(QStringLiteral("searchRow"));
    auto* box = new SearchField({.placeholder = QStringLiteral("Search number, client or name"),
                                 .glassPixels = 16,
                                 .clearName = QStringLiteral("clearFilterButton"),
                                 .clearText = QStringLiteral("Clear the project filter")});
    m_field = box->field();
    m_clear = box->clearButton();
    m_field->setText(model.projectFilter());

    m_add->setObjectName(QStringLiteral("addProjectButton"));
    m_add->setFixedSize(36, 36);
    m_add->layout()->setContentsMargins(0, 0, 0, 0);
    m_addSymbol->setAlignment(Qt::AlignCenter);
    hideFromReaders(m_addSymbol);
    m_add->setContent(m_addSymbol);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(box, 1);
    row->addWidget(m_add);

    // textEdited comes from typing alone, not from setText, so the write in showFilter does not
    // come round and arm again. The filter is set first, as the arming picks from the matches it
    // leaves.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setProjectFilter(text);
        m_model.armFirstMatch();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // With nothing armed, Return is the Resume button's key, as everywhere else.
        if (!m_model.hasArmedWork() && m_model.tracker()->current() &&
            m_model.tracker()->isPaused())
            resumeSession(m_model, m_state);
        else
            startArmedWork(m_model, m_state);
    });
    // Emptying a field from code sends no textEdited, so the filter is cleared and the first match
    // armed here as well.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_model.setProjectFilter(QString());
        m_model.armFirstMatch();
    });
    connect(m_add, &QAbstractButton::clicked, this,
            [this] { m_state.setAddingProject(!m_state.isAddingProject()); });
    connect(&m_model, &AppModel::projectFilterChanged, this, &ProjectSearchRow::showFilter);
    // Taking the focus reports back to the state through eventFilter, which can bring this handler
    // round again; the hasFocus test ends that circle.
    connect(&m_state, &PanelState::changed, this, [this] {
        showAdding();
        if (m_state.filterFocused() && !m_field->hasFocus())
            m_field->setFocus();
    });
    // Visible within the window is enough: the request may come before the window itself is shown,
    // and Qt then gives the focus once it is.
    connect(&m_state, &PanelState::filterFocusRequested, this, [this] {
        if (m_field->isVisibleTo(window()))
            m_field->setFocus(Qt::PopupFocusReason);
    });
    m_field->installEventFilter(this);
    showFilter();
    showAdding();
}

// Writes only a differing text, because setText moves the cursor to the end: a letter typed in the
// middle of a word comes back from the model unchanged, and the cursor stays where it was.
void ProjectSearchRow::showFilter() {
    if (m_field->text() != m_model.projectFilter())
        m_field->setText(m_model.projectFilter());
    // As typed: a lone blank counts.
    m_clear->setVisible(!m_model.projectFilter().isEmpty());
}

void ProjectSearchRow::showAdding() {
    const bool adding = m_state.isAddingProject();
    // The pixmap is drawn in the colour and pixel ratio of this moment and does not follow them
    // later, which is why changeEvent calls here again.
    m_addSymbol->setPixmap(
        Symbols::pixmap(adding ? QStringLiteral("xmark") : QStringLiteral("plus"), 16,
                        Palette::primary(), devicePixelRatioF()));
    setSpokenName(m_add, adding ? QStringLiteral("Close the new project form")
                                : QStringLiteral("Add a project"));
    m_add->setToolTip(adding ? QStringLiteral("Cancel")
                             : QStringLiteral("Add a project, or internal time"));
}

bool ProjectSearchRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        // Returning true keeps the blank out of the field, where it would become a filter.
        if (event->type() == QEvent::KeyPress && pausesOrResumes(*static_cast<QKeyEvent*>(event)))
            return true;
        // The focus is only noted: the event still goes on, so the field handles it as usual.
        if (event->type() == QEvent::FocusIn)
            m_state.setFilterFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_state.setFilterFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

// Only the keypad flag is masked out, so Shift+Space still carries a modifier and goes to the
// field. So does a plain Space while no session is open.
bool ProjectSearchRow::pausesOrResumes(const QKeyEvent& key) {
    // A filter of blanks finds nothing, so Space in an empty field is free for the session.
    if (key.key() != Qt::Key_Space || (key.modifiers() & ~Qt::KeypadModifier) ||
        !m_field->text().isEmpty())
        return false;
    const Tracker& tracker = *m_model.tracker();
    if (!tracker.current())
        return false;
    if (tracker.isPaused())
        resumeSession(m_model, m_state);
    else
        pauseSession(m_model, m_state);
    return true;
}

void ProjectSearchRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        showAdding();
    QWidget::changeEvent(event);
}

} // namespace vok
