#include "app/views/panel/StatusLine.h"

#include "app/model/AppModel.h"
#include "app/views/ViewJobs.h"
#include "app/views/components/Palette.h"
#include "app/views/panel/PanelParts.h"

#include <QHBoxLayout>

namespace vok {

namespace {

QString symbolFor(StatusMessage::Kind kind) {
    switch (kind) {
    case StatusMessage::Kind::info:
        return QStringLiteral("info.circle");
    case StatusMessage::Kind::success:
        return QStringLiteral("checkmark.circle");
    case StatusMessage::Kind::failure:
        break;
    }
    return QStringLiteral("exclamationmark.triangle");
}

Ink inkFor(StatusMessage::Kind kind) {
    switch (kind) {
    case StatusMessage::Kind::info:
        return &Palette::secondary;
    case StatusMessage::Kind::success:
        return &Palette::done;
    case StatusMessage::Kind::failure:
        break;
    }
    return &Palette::wrong;
}

} // namespace

StatusLine::StatusLine(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_symbol(new SymbolView(QStringLiteral("info.circle"), 14, &Palette::secondary))
    , m_text(new PanelText(uiFont(12), &Palette::secondary))
    , m_undo(new PlainButton(QStringLiteral("Undo"), uiFont(12, QFont::Medium), &Palette::action)) {
    setObjectName(QStringLiteral("statusLine"));
    m_symbol->setObjectName(QStringLiteral("statusSymbol"));
    m_text->setObjectName(QStringLiteral("statusText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    // Level with the first line of the message.
    m_undo->setPadding(0);
    connect(m_undo, &QAbstractButton::clicked, this, [this] { startJob(m_model.undoDeletion()); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 8);
    row->setSpacing(6);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 0, Qt::AlignTop);
    row->addWidget(m_undo, 0, Qt::AlignTop);
    // The row keeps to the leading edge.
    row->addStretch(1);

    connect(&m_model, &AppModel::statusChanged, this, &StatusLine::refresh);
    connect(&m_model, &AppModel::startupErrorChanged, this, &StatusLine::refresh);
    refresh();
}

void StatusLine::refresh() {
    // The start-up error wins over any message, and offers nothing to undo.
    if (const auto& error = m_model.startupError()) {
        m_symbol->setSymbol(symbolFor(StatusMessage::Kind::failure));
        m_symbol->setInk(&Palette::wrong);
        m_text->setInk(&Palette::wrong);
        m_text->setText(*error);
        m_undo->hide();
        show();
        return;
    }
    const auto& status = m_model.status();
    if (!status) {
        hide();
        return;
    }
    m_symbol->setSymbol(symbolFor(status->kind));
    m_symbol->setInk(inkFor(status->kind));
    m_text->setInk(inkFor(status->kind));
    m_text->setText(status->text);
    m_undo->setVisible(!status->undoableDeletions.isEmpty());
    show();
}

} // namespace vok
