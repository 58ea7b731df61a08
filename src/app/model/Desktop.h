#pragma once

#include "app/model/Job.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// The desktop services the model calls, as small interfaces: src/app/desktop implements them
// for Linux desktops, tests put fakes in their place. All are called on the main thread.
namespace vok {

// Time that the model's loops sleep on. It keeps counting while the computer sleeps, so a
// loop due during a suspend runs right after the wake.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Resumes on the main thread after `seconds`, or soon after `job` is cancelled; never
    // inside the call that cancelled it.
    virtual QCoro::Task<> sleep(double seconds, Job job) = 0;
};

enum class Sound {
    tink,  // a session began
    bottle // a session ended
};

class Sounds {
public:
    virtual ~Sounds() = default;
    // Plays at once and returns; a missing sound or device is silence.
    virtual void play(Sound sound) = 0;
};

// Save and open panels. Each call runs the panel modally and gives the chosen path, or
// nothing when the user cancelled.
class FileDialogs {
public:
    struct Request {
        QString title;
        QString suggestedName;   // save panels: the name filled in
        QString directory;       // where the panel opens; empty for the desktop's choice
        QStringList nameFilters; // e.g. "Vok files (*.vok)"
        QString defaultSuffix;   // save panels: added to a typed name without it, e.g. "vok"
        QString message;         // a line that says what is being saved or chosen
        QString acceptLabel;     // the confirming button's text; empty for the panel's own
    };
    // The chosen path with the default suffix added when its name does not already end in it:
    // a file saved without its extension opens with nothing on a double click.
    static QString withDefaultSuffix(const QString& path, const QString& suffix);
    // The name filter of Vok's own files: hours archives and invitations alike.
    static QString vokFilesFilter();

    virtual ~FileDialogs() = default;
    virtual std::optional<QString> chooseSaveFile(const Request& request) = 0;
    virtual std::optional<QString> chooseOpenFile(const Request& request) = 0;
    virtual std::optional<QString> chooseFolder(const Request& request) = 0;
};

// The file manager, the URL handler and the workspace's mount and wake news.
class Workspace : public QObject {
    Q_OBJECT
public:
    // Shows the file selected in the file manager, or opens its folder.
    virtual void reveal(const QString& path) = 0;
    // Hands an address to the desktop's handler; false when nothing took it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Asks the desktop to mount a network share by its address (smb://, nfs://, ...).
    virtual void connectDrive(const QUrl& address) = 0;

Q_SIGNALS:
    // A volume was mounted.
    void didMount();
    // The computer woke from sleep.
    void didWake();
};

// Starting the freshly installed app in place of this process.
class Relauncher {
public:
    virtual ~Relauncher() = default;
    // Arranges for the executable to start once this process has ended; false when that
    // could not be arranged.
    virtual bool relaunchAfterExit(const QString& executable) = 0;
    // Ends the application.
    virtual void quit() = 0;
};

// What the model needs of the desktop, handed in once when it is made.
struct Desktop {
    std::shared_ptr<Sleeper> sleeper;
    std::shared_ptr<Sounds> sounds;
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Relauncher> relauncher;

    // Fills what is missing with services that do nothing (a Qt timer for time).
    Desktop completed() const;
};

} // namespace vok
