#include "app/views/panel/StatusLine.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/panel/PanelParts.h"

#include <QEvent>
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

// Enough for a reader that falls behind by several messages; the rest are long read.
constexpr qsizetype kNotesKept = 8;

// The message last spoken by any status line.
QString& lastSpokenMessage() {
    static QString message;
    return message;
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
    // Read as text: each message is spoken by a note of its own (see say()).
    readAsMessage(m_text, false);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    // Level with the first line of the message.
    m_undo->setPadding(0);
    connect(m_undo, &QAbstractButton::clicked, this, [this] { letRunOn(m_model.undoDeletion()); });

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
    connect(&m_model, &AppModel::storeErrorChanged, this, &StatusLine::refresh);
    refresh();
    followWindow();
}

StatusLine::~StatusLine() {
    setWindowShown(false);
}

void StatusLine::setWrapWidth(int width) {
    m_text->setWrapWidth(width);
}

bool StatusLine::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        followWindow();
    return QWidget::event(event);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        setWindowShown(m_window->isVisible());
    return QWidget::eventFilter(watched, event);
}

void StatusLine::followWindow() {
    QWidget* const top = window();
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    m_window->installEventFilter(this);
    setWindowShown(m_window->isVisible());
}

void StatusLine::setWindowShown(bool shown) {
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    m_model.setStatusLineShown(shown);
}

void StatusLine::refresh() {
    // The start-up error wins over any message, and offers nothing to undo. A write the store
    // refused stays said, under newer messages, until one succeeds.
    const auto& status = m_model.status();
    std::optional<StatusMessage> shown = status;
    // A new message is spoken even when its words are the last one's; an error is the same
    // message for as long as its words are.
    QString message = status ? status->id.toString() : QString();
    if (const auto& error = m_model.startupError()) {
        shown = StatusMessage::failure(*error);
        message = *error;
    } else if (!status && m_model.storeError()) {
        shown = StatusMessage::failure(*m_model.storeError());
        message = *m_model.storeError();
    }
    // The start-up error comes without a transition; messages fade in and out.
    const Motion motion = m_model.startupError() ? Motion::none() : Motion::standard();
    if (!shown) {
        reveal(this, false, motion);
        return;
    }
    m_symbol->setSymbol(symbolFor(shown->kind));
    m_symbol->setInk(inkFor(shown->kind));
    m_text->setInk(inkFor(shown->kind));
    m_text->setText(shown->text);
    m_undo->setVisible(!shown->undoableDeletions.isEmpty());
    reveal(this, true, motion);
    // Once, however many windows show it; a window out of sight says nothing.
    if (message != lastSpokenMessage() && window()->isVisible()) {
        lastSpokenMessage() = message;
        say(shown->text);
    }
}

void StatusLine::say(const QString& sentence) {
    for (ReaderNote* said : std::as_const(m_said))
        said->hide();
    auto* note = new ReaderNote(this);
    note->setObjectName(QStringLiteral("statusNote"));
    note->say(sentence);
    m_said.append(note);
    while (m_said.size() > kNotesKept)
        delete m_said.takeFirst();
}

} // namespace vok
