#include "app/views/files/VokFile.h"

#include "app/model/AppModel.h"
#include "app/views/files/ImportHours.h"
#include "app/views/files/JoinStudio.h"
#include "app/views/files/ReadingFile.h"

#include <QCloseEvent>
#include <QEvent>
#include <QVBoxLayout>

namespace vok {

VokFile::VokFile(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("vokFile"));
    setWindowTitle(QStringLiteral("Vok file"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&model, &AppModel::pendingArchiveChanged, this, &VokFile::refresh);
    // What a read found, once it ended.
    for (const auto found : {&AppModel::pendingInviteChanged, &AppModel::inviteErrorChanged})
        connect(&model, found, this, [this] {
            if (m_shows == Shows::reading && !m_model.fileReading())
                refresh();
        });
    connect(&model, &AppModel::fileReadingChanged, this, [this] {
        if (auto* reading = qobject_cast<ReadingFile*>(m_screen); reading && m_model.fileReading())
            reading->refresh();
        else
            refresh();
    });
    refresh();
}

void VokFile::refresh() {
    // A good add lets go of the archive before it ends: the review stays as it is, saying
    // "Adding…", until the window goes.
    if (const auto* review = qobject_cast<ImportHours*>(m_screen);
        review && review->isImporting()) {
        m_refreshDue = true;
        return;
    }
    m_refreshDue = false;
    const auto& archive = m_model.pendingArchive();
    const Shows shows = m_model.fileReading() ? Shows::reading
                        : archive             ? Shows::archive
                                              : Shows::invite;
    // A read ends a moment before what it found comes: the window keeps its face meanwhile,
    // rather than say there is no invitation under a reader.
    if (m_screen && m_shows == Shows::reading && shows == Shows::invite &&
        !m_model.pendingInvite() && !m_model.inviteError())
        return;
    // Another archive gets a fresh review; the answer keeps its typed name across invitations.
    if (m_screen && shows == Shows::invite && m_shows == Shows::invite)
        return;
    if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_shows = shows;
    if (shows == Shows::reading) {
        auto* reading = new ReadingFile(m_model);
        connect(reading, &ReadingFile::dismissRequested, this, &VokFile::dismiss);
        m_screen = reading;
    } else if (archive) {
        auto* review = new ImportHours(m_model, *archive);
        connect(review, &ImportHours::dismissRequested, this, &VokFile::dismiss);
        m_screen = review;
    } else {
        auto* answer = new JoinStudio(m_model);
        connect(answer, &JoinStudio::dismissRequested, this, &VokFile::dismiss);
        m_screen = answer;
    }
    m_layout->addWidget(m_screen);
    // Shown now rather than when the layout gets to it: until then the layout leaves it out,
    // and the window would take no height, which unmaps it and takes it from the keyboard.
    m_screen->show();
    setWindowTitle(m_screen->windowTitle());
    // A screen retitles itself for what it comes to show (a file that could not be read).
    connect(m_screen, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    fitToContent();
}

void VokFile::dismiss() {
    Q_EMIT dismissRequested();
    if (m_refreshDue)
        refresh();
}

void VokFile::closeEvent(QCloseEvent* event) {
    // Gone first: the window must not change its face and focus under a reader as it goes.
    hide();
    // A read nobody waits for any more stops, and a closed review goes as Cancel lets it go,
    // with the memory it held; an invitation stays for the next time.
    if (m_model.pendingArchive())
        m_model.forgetOpenedFile();
    else
        m_model.stopReadingFile();
    QWidget::closeEvent(event);
}

bool VokFile::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

void VokFile::fitToContent() {
    if (!m_screen)
        return;
    const int width =
        m_screen->minimumWidth() > 0 ? m_screen->minimumWidth() : m_screen->sizeHint().width();
    const int height = m_layout->hasHeightForWidth() ? m_layout->heightForWidth(width)
                                                     : m_layout->sizeHint().height();
    // An empty window is no window to the window system: it would be unmapped and lose the
    // keyboard. A screen not laid out yet gets its size when it is.
    if (width <= 0 || height <= 0)
        return;
    setFixedSize(width, height);
}

} // namespace vok
