/*
 * Shows a tinted box saying that a project number is already in use, with a button offering that
 * project instead. setProject() fills in the title, detail, button and spoken name, which have no
 * project text before it is called. The notice does not act on the choice itself: a click is
 * passed on as useRequested.
 */
#include "app/views/panel/NumberTakenNotice.h"
#include "app/views/components/Accessibility.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vok {

NumberTakenNotice::NumberTakenNotice(QWidget* parent)
    : QFrame(parent)
    , m_symbol(new QLabel)
    , m_title(new QLabel)
    , m_detail(new QLabel)
    , m_explanation(new QLabel(QStringLiteral("A number belongs to one project. Adding it again "
                                              "would rename that one for the whole studio.")))
    , m_use(new PillButton(QString())) {
    setObjectName(QStringLiteral("numberTakenNotice"));
    m_title->setObjectName(QStringLiteral("takenTitle"));
    m_title->setFont(uiFont(14, QFont::DemiBold));
    m_detail->setObjectName(QStringLiteral("takenDetail"));
    m_detail->setFont(uiFont(12));
    m_detail->setWordWrap(true);
    m_explanation->setFont(uiFont(12));
    m_explanation->setWordWrap(true);
    m_use->setObjectName(QStringLiteral("useTakenButton"));
    // Project names are typed by people, so the labels must not read them as rich text; a name
    // with angle brackets shows as written.
    for (QLabel* label : {m_title, m_detail, m_explanation})
        label->setTextFormat(Qt::PlainText);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(m_title);
    titles->addWidget(m_detail);
    auto* top = new QHBoxLayout;
    top->setSpacing(9);
    top->addWidget(m_symbol, 0, Qt::AlignTop);
    top->addLayout(titles, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addLayout(top);
    column->addWidget(m_explanation);
    column->addWidget(m_use);
    for (QLabel* label : {m_detail, m_explanation})
        setInk(label, &Palette::secondary);
    applyColours();
    connect(m_use, &QAbstractButton::clicked, this, &NumberTakenNotice::useRequested);
}

void NumberTakenNotice::setProject(const Project& project) {
    m_project = project;
    // An archived project named Harbour reads "Harbour · archived", an active one just "Harbour".
    // The same text goes into the spoken name below.
    const QString detail =
        project.displayName() + (project.isActive ? QString() : QStringLiteral(" · archived"));
    m_title->setText(QStringLiteral("%1 already exists").arg(project.serial));
    m_detail->setText(detail);
    m_use->setText(QStringLiteral("Use %1").arg(project.serial));
    setSpokenName(this, QStringLiteral("%1 already exists: %2").arg(project.serial, detail));
}

void NumberTakenNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The outline is one wide and centred on its path, so the path sits half a unit inside. In a
    // box 100 wide it runs from 0.5 to 99.5 and the line covers 0 to 100 without being cut off at
    // the edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, Palette::faded(Palette::waiting(), 0.13));
    painter.setPen(QPen(Palette::faded(Palette::waiting(), 0.4), 1));
    painter.drawPath(shape);
}

void NumberTakenNotice::changeEvent(QEvent* event) {
    // The symbol is a ready-made pixmap that keeps its old colour, so it has to be drawn again for
    // the new palette. The box needs no such step, as paintEvent() reads its colours each time.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QFrame::changeEvent(event);
}

void NumberTakenNotice::applyColours() {
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                        Palette::waiting(), devicePixelRatioF()));
}

} // namespace vok
