#include "app/views/files/VokFile.h"

#include "app/model/AppModel.h"
#include "app/views/files/ImportHours.h"
#include "app/views/files/JoinStudio.h"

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
    refresh();
}

void VokFile::refresh() {
    const auto& archive = m_model.pendingArchive();
    // Another archive gets a fresh review; the answer keeps its typed name across invitations.
    if (m_screen && !archive && !m_showsArchive)
        return;
    if (m_screen) {
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_showsArchive = archive.has_value();
    if (archive) {
        auto* review = new ImportHours(m_model, *archive);
        connect(review, &ImportHours::dismissRequested, this, &VokFile::dismissRequested);
        m_screen = review;
    } else {
        auto* answer = new JoinStudio(m_model);
        connect(answer, &JoinStudio::dismissRequested, this, &VokFile::dismissRequested);
        m_screen = answer;
    }
    m_layout->addWidget(m_screen);
    setWindowTitle(m_screen->windowTitle());
    fitToContent();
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
    setFixedSize(width, height);
}

} // namespace vok
