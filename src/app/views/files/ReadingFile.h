#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vok {

class AppModel;

// What the window "file" shows while the opened file is read: which file, how far the read
// got, and Cancel, which stops the read and closes the window.
class ReadingFile : public QWidget {
    Q_OBJECT
public:
    explicit ReadingFile(AppModel& model, QWidget* parent = nullptr);

    // Follows the read's progress.
    void refresh();

Q_SIGNALS:
    void dismissRequested();

private:
    void cancel();

    AppModel& m_model;
    QLabel* m_title;
    QProgressBar* m_progress;
    QLabel* m_done;
};

} // namespace vok
