#include "app/views/panel/ProjectSearchRow.h"

#include "app/model/AppModel.h"
#include "app/views/ViewJobs.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"
#include "app/views/panel/PanelState.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vok {

ProjectSearchRow::ProjectSearchRow(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_magnifier(new QLabel)
    , m_field(new QLineEdit)
    , m_clear(new QToolButton)
    , m_add(new FieldButton)
    , m_addSymbol(new QLabel) {
    setObjectName(QStringLiteral("searchRow"));
    auto* inside = new QWidget;
    auto* fieldRow = new QHBoxLayout(inside);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(7);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Search number, client or name"));
    m_field->setText(model.projectFilter());
    // The rounded box is the field's frame.
    m_field->setFrame(false);
    m_clear->setObjectName(QStringLiteral("clearFilterButton"));
    m_clear->setAccessibleName(QStringLiteral("Clear the project filter"));
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setIconSize(QSize(16, 16));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    fieldRow->addWidget(m_magnifier);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_clear);
    auto* box = new RoundedField(36, false, inside);
    // RoundedField set the 14-pixel face on its content; the field needs it itself.
    m_field->setFont(uiFont(14));
    box->setFocusProxy(m_field);

    m_add->setObjectName(QStringLiteral("addProjectButton"));
    m_add->setFixedSize(36, 36);
    m_add->layout()->setContentsMargins(0, 0, 0, 0);
    m_addSymbol->setAlignment(Qt::AlignCenter);
    m_add->setContent(m_addSymbol);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(box, 1);
    row->addWidget(m_add);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setProjectFilter(text);
        m_model.armFirstMatch();
    });
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { startJob(m_model.startArmedProject()); });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_model.setProjectFilter(QString());
        m_model.armFirstMatch();
    });
    connect(m_add, &QAbstractButton::clicked, this,
            [this] { m_state.setAddingProject(!m_state.isAddingProject()); });
    connect(&m_model, &AppModel::projectFilterChanged, this, &ProjectSearchRow::showFilter);
    connect(&m_state, &PanelState::changed, this, [this] {
        showAdding();
        if (m_state.filterFocused() && !m_field->hasFocus())
            m_field->setFocus();
    });
    m_field->installEventFilter(this);
    applyColours();
    showFilter();
    showAdding();
}

void ProjectSearchRow::showFilter() {
    if (m_field->text() != m_model.projectFilter())
        m_field->setText(m_model.projectFilter());
    // As typed: a lone blank counts.
    m_clear->setVisible(!m_model.projectFilter().isEmpty());
}

void ProjectSearchRow::showAdding() {
    const bool adding = m_state.isAddingProject();
    m_addSymbol->setPixmap(
        Symbols::pixmap(adding ? QStringLiteral("xmark") : QStringLiteral("plus"), 16,
                        Palette::primary(), devicePixelRatioF()));
    m_add->setAccessibleName(adding ? QStringLiteral("Close the new project form")
                                    : QStringLiteral("Add a project"));
    m_add->setToolTip(adding ? QStringLiteral("Cancel")
                             : QStringLiteral("Add a project, or internal time"));
}

bool ProjectSearchRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            m_state.setFilterFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_state.setFilterFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectSearchRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void ProjectSearchRow::applyColours() {
    const qreal ratio = devicePixelRatioF();
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_magnifier->setPixmap(
        Symbols::pixmap(QStringLiteral("magnifyingglass"), 16, Palette::secondary(), ratio));
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), Palette::tertiary()));
    showAdding();
}

} // namespace vok
