#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <optional>
#include <vector>

namespace vok {

// Files a launch leaves in a folder for the running Vok when no bus reaches it: small files
// per launch, taken in (and removed) by the running one.
class FileDrop : public QObject {
    Q_OBJECT
public:
    // The largest file a launch leaves, and so the largest that is read: a launch with more
    // paths leaves several.
    static constexpr qsizetype mostBytes = 8 * 1024;

    // What a launch left: the paths to open, none to come forward.
    using Drop = QStringList;

    // Files are read on `pool`'s threads.
    explicit FileDrop(QString folder, QObject* parent = nullptr,
                      QThreadPool* pool = QThreadPool::globalInstance());
    ~FileDrop() override;

    // Leaves the paths, made absolute, for the running one; none asks it to come forward.
    // The reason when they could not be left.
    static std::optional<QString> leave(const QString& folder, const QStringList& paths);
    // Takes in what was left so far and from now on whenever something is left.
    void watch();
    // Takes in what was left, oldest first, off this thread; says takenIn() once all that was
    // left before the call is taken in.
    void takeIn();

    // Removes and returns what launches left in the folder, oldest first. Only regular files
    // of at most mostBytes are read, never through a link; a link, a named pipe or a file
    // too large for a launch to have left is removed unread, a folder is left alone.
    static std::vector<Drop> collect(const QString& folder);

Q_SIGNALS:
    void filesOpened(const QStringList& paths);
    void activateRequested();
    // What was left before the last takeIn() is taken in.
    void takenIn();

private:
    void taken(const std::vector<Drop>& drops);

    QString m_folder;
    QThreadPool* m_pool;
    QFileSystemWatcher m_watcher;
    bool m_reading = false;
    bool m_again = false;
};

} // namespace vok
