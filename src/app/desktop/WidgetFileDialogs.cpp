#include "app/desktop/WidgetFileDialogs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace vok {

namespace {

constexpr int kBusTimeoutMs = 5000;

QString startIn(const FileDialogs::Request& request) {
    return request.directory.isEmpty() ? QDir::homePath() : request.directory;
}

// The widget dialog has no place for a message: it goes above everything else in its grid.
void addMessage(QFileDialog& dialog, const QString& message) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid || message.isEmpty())
        return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    for (int index = grid->count() - 1; index >= 0; --index) {
        Placed p{};
        grid->getItemPosition(index, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(index);
        placed.append(p);
    }
    auto* label = new QLabel(message);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed& p : std::as_const(placed))
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

// Adds the message to Qt's widget dialog the first time it shows; a desktop chooser shows
// the dialog only as an invisible stand-in without its widgets.
class MessageWhenWidgetsShow final : public QObject {
public:
    MessageWhenWidgetsShow(QFileDialog& dialog, const QString& message)
        : QObject(&dialog)
        , m_dialog(dialog)
        , m_message(message) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_added && watched == &m_dialog && event->type() == QEvent::Show &&
            !m_dialog.testAttribute(Qt::WA_DontShowOnScreen) &&
            m_dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            m_added = true;
            addMessage(m_dialog, m_message);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QFileDialog& m_dialog;
    QString m_message;
    bool m_added = false;
};

// The question every save panel asks before a file is replaced, about the name that is
// written: the panels themselves ask about the name typed, which may lack its type.
bool mayReplace(QWidget* parent, const QString& path) {
    const QFileInfo file(path);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Replace the file?"),
                    QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?")
                        .arg(file.fileName()),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("replaceQuestion"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(
        QStringLiteral("A file with this name is already in \u201c%1\u201d. Replacing it "
                       "overwrites what it holds.")
            .arg(file.dir().dirName()));
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("replaceButton"));
    QPushButton* keep = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == replace;
}

// A file, or a link to one, is in the way of a save to `path`.
bool taken(const QString& path) {
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

// Qt's own panel asks its question in accept(), about the typed name with Qt's rule for the
// type. This panel asks instead, about the name that will be written, and stays open on "no".
class SavePanel final : public QFileDialog {
public:
    SavePanel(QWidget* parent, const QString& title, const QString& directory,
              const QString& suffix)
        : QFileDialog(parent, title, directory)
        , m_suffix(suffix) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setDefaultSuffix(suffix);
    }

    // The written name the person agreed to replace in this panel, if any.
    const QString& confirmed() const { return m_confirmed; }

    void accept() override {
        // A desktop chooser has closed by now: it was asked, and the caller asks after it.
        const bool ours = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) &&
                          !testAttribute(Qt::WA_DontShowOnScreen);
        const QStringList files = selectedFiles();
        if (ours && files.size() == 1 && !QFileInfo(files.constFirst()).isDir()) {
            const QString written = FileDialogs::withDefaultSuffix(files.constFirst(), m_suffix);
            if (taken(written) && written != m_confirmed) {
                if (!mayReplace(this, written))
                    return;
                m_confirmed = written;
            }
            // Asked once, about the written name: Qt's question would be about the typed one.
            setOption(QFileDialog::DontConfirmOverwrite);
        }
        QFileDialog::accept();
    }

private:
    QString m_suffix;
    QString m_confirmed;
};

} // namespace

bool WidgetFileDialogs::preferPortalTheme() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        return false;
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platformthemes/libqxdgdesktopportal.so");
    if (!QFileInfo::exists(plugin))
        return false;
    qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
    return true;
}

void WidgetFileDialogs::lookForDesktopChooser() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.portal.FileChooser") << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = m_desktopChooser](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<QDBusVariant> reply = *finished;
                         // Version 3 chooses folders too; before it the folder panel would
                         // be left to the desktop theme's own dialog.
                         *answer = reply.isValid() && reply.value().variant().toUInt() >= 3;
                         finished->deleteLater();
                     });
}

std::optional<QString> WidgetFileDialogs::run(QFileDialog& dialog, const Request& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, !*m_desktopChooser);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    // Asked for the desktop's chooser, Qt still shows its own dialog where the platform theme
    // has none (qt6ct beside a portal): which one shows is known only once it does.
    auto* message = new MessageWhenWidgetsShow(dialog, request.message);
    dialog.installEventFilter(message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> WidgetFileDialogs::chooseSaveFile(const Request& request) {
    Request asked = request;
    for (;;) {
        SavePanel dialog(m_parent, asked.title, startIn(asked), asked.defaultSuffix);
        if (!asked.suggestedName.isEmpty())
            dialog.selectFile(asked.suggestedName);
        const std::optional<QString> chosen = run(dialog, asked);
        if (!chosen)
            return std::nullopt;
        // Qt adds the suffix only to names without any dot, and a portal not at all.
        const QString written = withDefaultSuffix(*chosen, asked.defaultSuffix);
        // A panel asked about the name as it came back; one that came back without its type
        // was asked about another file.
        if (written == *chosen || written == dialog.confirmed() || !taken(written) ||
            mayReplace(m_parent, written))
            return written;
        // Kept: back to the panel, with the name as it was typed.
        const QFileInfo typed(*chosen);
        asked.directory = typed.absolutePath();
        asked.suggestedName = typed.fileName();
    }
}

std::optional<QString> WidgetFileDialogs::chooseOpenFile(const Request& request) {
    QFileDialog dialog(m_parent, request.title, startIn(request));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, request);
}

std::optional<QString> WidgetFileDialogs::chooseFolder(const Request& request) {
    QFileDialog dialog(m_parent, request.title, startIn(request));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return run(dialog, request);
}

} // namespace vok
