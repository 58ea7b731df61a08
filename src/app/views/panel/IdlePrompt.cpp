/*
 * Shows how long the user was away and since when, with two buttons that settle what happens to
 * that time. The model's idle report drives it all: refresh() shows or hides the prompt and writes
 * its texts whenever the report changes. Neither button hides the prompt directly; both act on the
 * model, and the prompt follows its signal.
 */
#include "app/views/panel/IdlePrompt.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/PanelParts.h"
#include "model/DurationText.h"
#include "support/DateText.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

namespace vok {

IdlePrompt::IdlePrompt(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new PanelText(uiFont(14, QFont::DemiBold), &Palette::primary))
    , m_detail(new PanelText(uiFont(12), &Palette::secondary)) {
    setObjectName(QStringLiteral("idlePrompt"));
    m_title->setObjectName(QStringLiteral("awayTitle"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_detail->setObjectName(QStringLiteral("awayDetail"));
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* keep = new PillButton(QStringLiteral("Keep it"));
    keep->setObjectName(QStringLiteral("keepIdleTimeButton"));
    auto* takeOff = new PillButton(QStringLiteral("Take it off"));
    takeOff->setObjectName(QStringLiteral("takeIdleTimeOffButton"));
    // The away time stays in the session.
    connect(keep, &QAbstractButton::clicked, this, [this] { m_model.setIdleReport(std::nullopt); });
    connect(takeOff, &QAbstractButton::clicked, this, [this] {
        // Takes a copy of the report, so the handler does not lean on the model still holding it.
        // Without a report the click does nothing.
        if (const auto report = m_model.idleReport())
            letRunOn(m_model.discardIdleTime(*report));
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(keep);
    buttons->addWidget(takeOff);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addLayout(buttons);

    connect(&m_model, &AppModel::idleReportChanged, this, &IdlePrompt::refresh);
    refresh();
}

void IdlePrompt::refresh() {
    const auto& report = m_model.idleReport();
    setVisible(report.has_value());
    // Hiding comes first and the texts are left as they were, because there is no report to read
    // them from. The next report overwrites both before they matter.
    if (!report)
        return;
    m_title->setText(QStringLiteral("Away for %1").arg(coarseString(report->seconds)));
    // The start is given as a clock time in the system's time zone and the default locale.
    m_detail->setText(QStringLiteral("The timer kept running since %1.")
                          .arg(timeOfDay(report->began, QLocale(), QTimeZone::systemTimeZone())));
}

void IdlePrompt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, Palette::faded(Palette::waiting(), 0.12));
}

} // namespace vok
