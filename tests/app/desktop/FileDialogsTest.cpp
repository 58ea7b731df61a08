#include "app/desktop/WidgetFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>

#include <functional>

using namespace vok;

namespace {

// What the panel showed, read while it was open.
struct Seen {
    QStringList nameFilters;
    QString defaultSuffix;
    QString acceptLabel;
    QString message;
    QString name;
};

// Plays the person at the panel once it is open: reads it into `seen`, then `act` answers.
void atThePanel(const std::shared_ptr<Seen>& seen, const std::function<void(QFileDialog&)>& act) {
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen->nameFilters = dialog->nameFilters();
        seen->defaultSuffix = dialog->defaultSuffix();
        seen->acceptLabel = dialog->labelText(QFileDialog::Accept);
        if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("panelMessage")))
            seen->message = message->text();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen->name = name->text();
        act(*dialog);
    });
    poll->start();
}

void typeAndConfirm(QFileDialog& dialog, const QString& name) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    QMetaObject::invokeMethod(&dialog, "accept");
}

class FileDialogsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    WidgetFileDialogs dialogs;
};

TEST_F(FileDialogsTest, ASavedNameGetsTheFileTypesSuffixUnlessItHasIt) {
    ASSERT_TRUE(folder.isValid());
    struct Case {
        QString typed;
        QString saved;
    };
    const Case cases[] = {
        {QStringLiteral("invite-for-a-colleague"), QStringLiteral("invite-for-a-colleague.vok")},
        {QStringLiteral("St. Mary"), QStringLiteral("St. Mary.vok")},
        {QStringLiteral("Marrowby.VOK"), QStringLiteral("Marrowby.VOK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto seen = std::make_shared<Seen>();
        atThePanel(seen, [&](QFileDialog& dialog) { typeAndConfirm(dialog, c.typed); });
        const std::optional<QString> path =
            dialogs.chooseSaveFile({.title = QStringLiteral("Save an invitation to Marrowby"),
                                    .suggestedName = QStringLiteral("Marrowby.vok"),
                                    .directory = folder.path(),
                                    .nameFilters = {FileDialogs::vokFilesFilter()},
                                    .defaultSuffix = QStringLiteral("vok")});
        EXPECT_EQ(path, QDir(folder.path()).filePath(c.saved));
        EXPECT_EQ(seen->name, QStringLiteral("Marrowby.vok"));
        EXPECT_EQ(seen->nameFilters, QStringList{QStringLiteral("Vok files (*.vok)")});
        EXPECT_EQ(seen->defaultSuffix, QStringLiteral("vok"));
    }
}

TEST_F(FileDialogsTest, TheFolderPanelSaysWhyAndConfirmsWithUseFolder) {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Studio")));
    const QString studio = QDir(folder.path()).filePath(QStringLiteral("Studio"));
    const QString message =
        QStringLiteral("Vok will keep its files in a hidden \u201c.vok\u201d folder inside "
                       "whatever you pick.");
    auto seen = std::make_shared<Seen>();
    atThePanel(seen, [&](QFileDialog& dialog) { typeAndConfirm(dialog, studio); });
    const std::optional<QString> path =
        dialogs.chooseFolder({.title = QStringLiteral("Choose the shared folder on the NAS"),
                              .directory = folder.path(),
                              .message = message,
                              .acceptLabel = QStringLiteral("Use Folder")});
    EXPECT_EQ(path, studio);
    EXPECT_EQ(seen->acceptLabel, QStringLiteral("Use Folder"));
    EXPECT_EQ(seen->message, message);
}

TEST_F(FileDialogsTest, TheOpenPanelOffersVokFilesAndCancellingGivesNothing) {
    auto seen = std::make_shared<Seen>();
    atThePanel(seen, [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.chooseOpenFile(
                  {.title = QStringLiteral("Open a Vok file"),
                   .nameFilters = {FileDialogs::vokFilesFilter()},
                   .message = QStringLiteral("Hours exported from another computer, or an "
                                             "invitation to a studio.")}),
              std::nullopt);
    EXPECT_EQ(seen->nameFilters, QStringList{QStringLiteral("Vok files (*.vok)")});
    EXPECT_EQ(
        seen->message,
        QStringLiteral("Hours exported from another computer, or an invitation to a studio."));
}

TEST(FileDialogsSuffix, IsAddedOnlyWhereTheNameLacksIt) {
    struct Case {
        const char* chosen;
        const char* suffix;
        const char* saved;
    };
    const Case cases[] = {
        {"/tmp/invite", "vok", "/tmp/invite.vok"},
        {"/tmp/St. Mary", "vok", "/tmp/St. Mary.vok"},
        {"/tmp/hours.vok", "vok", "/tmp/hours.vok"},
        {"/tmp/hours.CSV", "csv", "/tmp/hours.CSV"},
        {"/tmp/hours.", "csv", "/tmp/hours.csv"},
        {"/tmp/report.vok.d/page", "html", "/tmp/report.vok.d/page.html"},
        {"/tmp/studio", "", "/tmp/studio"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogs::withDefaultSuffix(QString::fromUtf8(c.chosen),
                                                 QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.saved))
            << c.chosen;
}

} // namespace
