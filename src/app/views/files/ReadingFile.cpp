/*
 * Shows how far the read of an opened file has got and lets the person cancel it. The constructor
 * builds the page and fills it through refresh(), which copies the model's current reading into
 * the title, the bar and the percentage, and is called again from outside as the read goes on.
 * Cancel and Escape both end in cancel(), which asks for the window to go and then has the model
 * forget the file.
 */
#include "app/views/files/ReadingFile.h"

#include "app/model/AppModel.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/TextLines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace vok {

namespace {

// Full scale of the bar, in tenths of a percent. refresh() divides by 10 to get whole percents, so
// the two must change together.
constexpr int kSteps = 1000;

} // namespace

ReadingFile::ReadingFile(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("readingFile"));
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = wrappingLabel({}, uiFont(22, QFont::DemiBold), {}, QStringLiteral("heading"));
    header->addWidget(m_title);
    header->addWidget(wrappingLabel(QStringLiteral("What it holds shows here once it is read."),
                                    uiFont(13), Tint(Palette::secondary)));
    column->addLayout(header);

    auto* progress = new QVBoxLayout;
    progress->setSpacing(6);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("readProgress"));
    m_progress->setRange(0, kSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    progress->addWidget(m_progress);
    m_done = new QLabel;
    m_done->setObjectName(QStringLiteral("readDone"));
    m_done->setFont(uiFont(12));
    setInk(m_done, Tint(Palette::secondary));
    progress->addWidget(m_done);
    column->addLayout(progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new GlassButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &ReadingFile::cancel);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    cancel->setFocus();

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ReadingFile::cancel);
    refresh();
}

// Without a reading it returns and the last shown state stays.
void ReadingFile::refresh() {
    const std::optional<FileReading>& reading = m_model.fileReading();
    if (!reading)
        return;
    const QString title = QStringLiteral("Reading %1…").arg(reading->name);
    m_title->setText(title);
    setWindowTitle(reading->name);
    // The clamp keeps a fraction outside 0 to 1 within the bar's range. A fraction of 0.376 gives
    // step 376, and the whole-number division below turns that into 37%, rounding down; 100% needs
    // all 1000 steps.
    const int steps = int(std::lround(std::clamp(reading->fraction, 0.0, 1.0) * kSteps));
    m_progress->setValue(steps);
    // A screen reader names the bar by what is read.
    m_progress->setAccessibleName(title);
    m_done->setText(QStringLiteral("%1% read").arg(QLocale().toString(steps / 10)));
}

void ReadingFile::cancel() {
    // Gone first: the window must not change its face and focus under a reader as it goes.
    Q_EMIT dismissRequested();
    m_model.forgetOpenedFile();
}

} // namespace vok
