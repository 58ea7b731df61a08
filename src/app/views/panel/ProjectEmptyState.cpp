/*
 * Shows a centred symbol, a title, a hint and a link-like button in a column, with fixed wording.
 * Pressing the button goes through openMainWindow(), which sets the studio section on the model
 * and then has the panel close and the main window come forward. The symbol and the button have
 * their colours baked in, so applyColours() runs once at construction and again when the palette
 * changes.
 */
#include "app/views/panel/ProjectEmptyState.h"

#include "app/model/AppModel.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"
#include "app/views/panel/PanelNavigation.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vok {

ProjectEmptyState::ProjectEmptyState(AppModel& model, PanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel)
    , m_title(new QLabel(QStringLiteral("No projects yet")))
    , m_hint(new QLabel(QStringLiteral("Press + above to add one, and the timer can start.")))
    , m_studio(new QPushButton(QStringLiteral("Or set up the studio folder"))) {
    setObjectName(QStringLiteral("emptyState"));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setAccessibleName(QString());
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_title->setFont(uiFont(14, QFont::Medium));
    m_title->setAlignment(Qt::AlignCenter);
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setFont(uiFont(12));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_studio->setObjectName(QStringLiteral("studioFolderButton"));
    m_studio->setFont(uiFont(12));
    m_studio->setFlat(true);
    m_studio->setCursor(Qt::PointingHandCursor);
    // The button stays out of the keyboard's focus order, so pressing it takes the focus from
    // nothing else.
    m_studio->setFocusPolicy(Qt::NoFocus);

    // The labels and the button were made without a parent; adding them to this widget's layout
    // gives them one, and with it their owner.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(8);
    column->addWidget(m_symbol);
    column->addWidget(m_title);
    column->addWidget(m_hint);
    column->addSpacing(2);
    column->addWidget(m_studio, 0, Qt::AlignHCenter);
    setInk(m_hint, &Palette::secondary);
    applyColours();

    // The model and the state are captured by reference and must outlive this widget. With the
    // widget as context, the connection ends when it is destroyed.
    connect(m_studio, &QPushButton::clicked, this,
            [&model, &state] { openMainWindow(model, state, MainWindowSection::studio); });
}

void ProjectEmptyState::changeEvent(QEvent* event) {
    // A pixmap and a style sheet hold the colours they were made with, so they would keep the old
    // ones after a switch between light and dark unless they were made again here.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void ProjectEmptyState::applyColours() {
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("folder.badge.plus"), 30,
                                        Palette::tertiary(), devicePixelRatioF()));
    // A link: accent text, no bezel.
    m_studio->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                       "padding: 2px 0 0 0; }")
            .arg(Palette::action().name()));
}

} // namespace vok
