#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vok {

class AppModel;

// The content of the window "file": while the opened file is read, how far the read got;
// then the review of a pending hours archive, otherwise the answer to the pending invitation.
// The window takes the size of what it shows.
class VokFile : public QWidget {
    Q_OBJECT
public:
    explicit VokFile(AppModel& model, QWidget* parent = nullptr);

    // The screen shown now.
    QWidget* screen() const { return m_screen; }

Q_SIGNALS:
    // The window should go; closing it by its own control drops only a review or a read.
    void dismissRequested();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    // A screen asked for the window to go: it goes, and then the screen follows the model.
    void dismiss();
    // The window takes the size of what it shows, wrapped lines included.
    void fitToContent();

    AppModel& m_model;
    QVBoxLayout* m_layout;
    enum class Shows { reading, archive, invite };
    QWidget* m_screen = nullptr;
    Shows m_shows = Shows::invite;
    // The model let go of the archive while its review was adding it.
    bool m_refreshDue = false;
};

} // namespace vok
