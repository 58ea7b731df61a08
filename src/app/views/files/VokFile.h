#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vok {

class AppModel;

// The content of the window "file": the review of a pending hours archive, otherwise the
// answer to the pending invitation. The window takes the size of what it shows.
class VokFile : public QWidget {
    Q_OBJECT
public:
    explicit VokFile(AppModel& model, QWidget* parent = nullptr);

    // The screen shown now.
    QWidget* screen() const { return m_screen; }

Q_SIGNALS:
    // The window should go; closing it by its own control clears nothing.
    void dismissRequested();

protected:
    bool event(QEvent* event) override;

private:
    void refresh();
    // The window takes the size of what it shows, wrapped lines included.
    void fitToContent();

    AppModel& m_model;
    QVBoxLayout* m_layout;
    QWidget* m_screen = nullptr;
    bool m_showsArchive = false;
};

} // namespace vok
