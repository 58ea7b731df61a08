/*
 * Drives real modal file panels and checks what they showed and which path came back. A chooser
 * call blocks in its own event loop until the panel closes, so each test first starts a polling
 * timer, which finds the open panel from inside that loop, records it and answers. The records are
 * held by shared pointers that both the timer and the test keep. A second poller answers replace
 * questions, which open on top of the panel. The last test checks the suffix rule alone, without a
 * panel.
 */
#include "app/desktop/WidgetFileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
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
    // Stays empty when the panel has no message label.
    QString message;
    // The file name field as the panel opened, before the test typed anything.
    QString name;
};

// Plays the person at the panel once it is open: reads it into `seen`, then `act` answers.
// An `owner` ends the wait with itself, for a panel that may not open.
void atThePanel(const std::shared_ptr<Seen>& seen, const std::function<void(QFileDialog&)>& act,
                QObject* owner = nullptr) {
    auto* poll = new QTimer(owner);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, act] {
        // The cast passes over a replace question, just as the poller for those passes over file
        // panels, so both can run at once. Until the right widget is up, the timer simply ticks
        // again.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the answer is given, because answering may open a replace question with
        // its own event loop, where this timer would fire again. It is deleted later rather than
        // at once, since the lambda now running belongs to its connection.
        poll->stop();
        poll->deleteLater();
        // Everything is read before the answer, which may close the panel or change its name
        // field.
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
    // QFileDialog's accept is protected, so it is called by name through the meta-object. On the
    // same thread the call is direct and returns only after any replace question has been
    // answered.
    QMetaObject::invokeMethod(&dialog, "accept");
}

// Answers each replace question while `owner` lives, recording what it said: ours, or Qt's
// own about the typed name.
void answerReplaceQuestion(QObject* owner, const std::shared_ptr<QStringList>& said, bool replace) {
    // Unlike the panel's poller, this one keeps running after an answer, so a second question in
    // the same case would be answered and recorded too. It ends when its owner deletes it as a
    // child.
    auto* poll = new QTimer(owner);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [said, replace] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // One entry for each question, so the list shows how many were asked as well as their
        // wording.
        said->append(box->text());
        // The button is looked up by object name first; a box without that name falls back to the
        // standard Yes button. With neither, or when the file is to be kept, the box is rejected.
        QAbstractButton* yes = box->findChild<QPushButton*>(QStringLiteral("replaceButton"));
        if (!yes)
            yes = box->button(QMessageBox::Yes);
        if (replace && yes)
            yes->click();
        else
            box->reject();
    });
    poll->start();
}

// Each test gets a fresh folder and dialogs object; the dialogs are destroyed before the folder is
// removed.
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
    // A dot in the name does not make a suffix: "St. Mary" still gets ".vok". The comparison
    // ignores case, so "Marrowby.VOK" keeps its capitals and gains nothing.
    const Case cases[] = {
        {QStringLiteral("invite-for-a-colleague"), QStringLiteral("invite-for-a-colleague.vok")},
        {QStringLiteral("St. Mary"), QStringLiteral("St. Mary.vok")},
        {QStringLiteral("Marrowby.VOK"), QStringLiteral("Marrowby.VOK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto seen = std::make_shared<Seen>();
        // Capturing the case by reference is sound here because chooseSaveFile returns only after
        // the panel has closed, within the same pass of the loop.
        atThePanel(seen, [&](QFileDialog& dialog) { typeAndConfirm(dialog, c.typed); });
        const std::optional<QString> path =
            dialogs.chooseSaveFile({.title = QStringLiteral("Save an invitation to Marrowby"),
                                    .suggestedName = QStringLiteral("Marrowby.vok"),
                                    .directory = folder.path(),
                                    .nameFilters = {FileDialogs::vokFilesFilter()},
                                    .defaultSuffix = QStringLiteral("vok")});
        EXPECT_EQ(path, QDir(folder.path()).filePath(c.saved));
        // This is the suggested name, not the typed one, since the field was read before typing.
        EXPECT_EQ(seen->name, QStringLiteral("Marrowby.vok"));
        EXPECT_EQ(seen->nameFilters, QStringList{QStringLiteral("Vok files (*.vok)")});
        EXPECT_EQ(seen->defaultSuffix, QStringLiteral("vok"));
    }
}

// Qt's panel and a desktop chooser that asked about the typed name alone (it came back
// without its type): either way, the file written is the one the person was asked about.
TEST_F(FileDialogsTest, ASaveAsksAboutTheFileWrittenBeforeReplacingIt) {
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* typed;
        const char* existing; // nullptr: nothing there
        const char* written;
        bool asked;
    };
    // The question has to follow the written name, not the typed one. Typing "march.2026" writes
    // "march.2026.csv", so an existing "march.2026.csv" is asked about and an existing
    // "march.2026" is not. A trailing dot is absorbed: "march." becomes "march.csv" with a single
    // dot.
    const Case cases[] = {
        {"march.2026", "march.2026.csv", "march.2026.csv", true},
        {"march", "march.csv", "march.csv", true},
        {"march.", "march.csv", "march.csv", true},
        {"St. Mary", "St. Mary.csv", "St. Mary.csv", true},
        {"march.csv", "march.csv", "march.csv", true},
        {"march.CSV", "march.CSV", "march.CSV", true},
        // The typed name is not what is written: nothing to ask about.
        {"march.2026", "march.2026", "march.2026.csv", false},
        {"march", nullptr, "march.csv", false},
    };
    enum class Chooser { qt, desktop };
    // Two choosers, two answers and eight cases make 32 runs.
    for (const Chooser chooser : {Chooser::qt, Chooser::desktop}) {
        for (const bool replace : {true, false}) {
            for (const Case& c : cases) {
                // The desktop's own chooser asked about a name that came back with its type.
                const bool ours = chooser == Chooser::qt ||
                                  QString::fromUtf8(c.typed) != QString::fromUtf8(c.written);
                SCOPED_TRACE(std::string(c.typed) + (chooser == Chooser::qt ? " qt" : " desktop") +
                             (replace ? " replace" : " keep"));
                // A new folder for each run, so that no file from an earlier case can raise a
                // question in this one.
                QTemporaryDir here;
                ASSERT_TRUE(here.isValid());
                const QDir dir(here.path());
                if (c.existing) {
                    // Opening for writing is enough to create the file; it stays empty and is
                    // closed at the end of this block.
                    QFile file(dir.filePath(QString::fromUtf8(c.existing)));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                }
                const QString typed = QString::fromUtf8(c.typed);
                auto named = std::make_shared<QStringList>();
                // Filled only if a panel opens again after the first was accepted, so its name
                // filters later serve as proof of the reopening.
                auto reopened = std::make_shared<Seen>();
                // Owns the pollers that may outlast their use. Its end at the close of each run
                // deletes them; otherwise one still waiting for a reopened panel would answer the
                // next run's panel instead.
                QObject thisCase;
                answerReplaceQuestion(&thisCase, named, replace);
                atThePanel(std::make_shared<Seen>(), [&](QFileDialog& dialog) {
                    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                    if (chooser == Chooser::qt) {
                        // The replace question opens and is answered inside this call, so the
                        // panel's visibility afterwards tells which answer was given.
                        QMetaObject::invokeMethod(&dialog, "accept");
                        // Kept: the panel stays open for another name.
                        if (dialog.isVisible())
                            dialog.reject();
                        return;
                    }
                    // As the desktop's chooser does: it adds no type, asked about what it
                    // returns, and has closed (the panel sees its dialog off the screen).
                    dialog.setDefaultSuffix(QString());
                    // Nor does it complete the name from the folder, as Qt's panel does.
                    dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"))
                        ->clearSelection();
                    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    // Blocking the field's signals keeps the dialog's own slots from reacting to
                    // the new text. The block lasts until the end of this lambda, so it covers the
                    // accept below.
                    const QSignalBlocker asTyped(name);
                    name->setText(typed);
                    // Qt must not ask here, because the desktop's chooser is taken to have asked
                    // already about the name it returns.
                    dialog.setOption(QFileDialog::DontConfirmOverwrite);
                    dialog.setAttribute(Qt::WA_DontShowOnScreen);
                    QMetaObject::invokeMethod(&dialog, "accept");
                    // Kept: the chooser opens again with the name as typed.
                    atThePanel(
                        reopened, [](QFileDialog& again) { again.reject(); }, &thisCase);
                });
                const std::optional<QString> path =
                    dialogs.chooseSaveFile({.title = QStringLiteral("Export tracked time"),
                                            .suggestedName = QStringLiteral("vok-export.csv"),
                                            .directory = here.path(),
                                            .nameFilters = {QStringLiteral("CSV (*.csv)")},
                                            .defaultSuffix = QStringLiteral("csv")});
                const QString written = dir.filePath(QString::fromUtf8(c.written));
                // The expected wording names the written file: typing "march" asks about
                // "march.csv". Comparing whole lists also catches a question asked twice or one
                // asked where none is due.
                const QStringList question =
                    c.asked && ours
                        ? QStringList{QStringLiteral("\u201c%1\u201d already exists. Do you want "
                                                     "to replace it?")
                                          .arg(QString::fromUtf8(c.written))}
                        : QStringList{};
                EXPECT_EQ(*named, question);
                // A path comes back when the replacement was agreed to, when there was nothing to
                // ask, or when the desktop's chooser had already asked. So "march.csv" through the
                // desktop chooser is returned even in the "keep" runs, with no question recorded.
                if (replace || !c.asked || !ours) {
                    EXPECT_EQ(path, written);
                    continue;
                }
                // After a refusal the panel, or the reopened chooser, is cancelled by the test, so
                // no path is left to return.
                EXPECT_EQ(path, std::nullopt);
                if (chooser == Chooser::desktop) {
                    EXPECT_FALSE(reopened->nameFilters.isEmpty()) << "the chooser opens again";
                }
            }
        }
    }
}

// Where a portal answers, Qt still shows its own dialog when the platform theme has none, as
// here offscreen and under qt6ct: it says why all the same.
TEST_F(FileDialogsTest, TheFolderPanelSaysWhyAndConfirmsWithUseFolder) {
    ASSERT_TRUE(folder.isValid());
    // The folder is made beforehand because the test picks an existing one by typing its full
    // path.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Studio")));
    const QString studio = QDir(folder.path()).filePath(QStringLiteral("Studio"));
    const QString message =
        QStringLiteral("Vok will keep its files in a hidden \u201c.vok\u201d folder inside "
                       "whatever you pick.");
    for (const bool portal : {false, true}) {
        SCOPED_TRACE(portal ? "beside a portal" : "without a portal");
        // Set on every pass, since both passes share the fixture's dialogs object. The
        // expectations below are the same for either value.
        dialogs.setDesktopChooserForTests(portal);
        auto seen = std::make_shared<Seen>();
        atThePanel(seen, [&](QFileDialog& dialog) { typeAndConfirm(dialog, studio); });
        const std::optional<QString> path =
            dialogs.chooseFolder({.title = QStringLiteral("Choose the shared folder on the NAS"),
                                  .directory = folder.path(),
                                  .message = message,
                                  .acceptLabel = QStringLiteral("Use Folder")});
        // The chosen folder comes back exactly as typed, with no suffix added.
        EXPECT_EQ(path, studio);
        EXPECT_EQ(seen->acceptLabel, QStringLiteral("Use Folder"));
        EXPECT_EQ(seen->message, message);
    }
}

TEST_F(FileDialogsTest, TheOpenPanelOffersVokFilesAndCancellingGivesNothing) {
    auto seen = std::make_shared<Seen>();
    // The panel is recorded before it is rejected, so its filter and message can be checked
    // although the call returns nothing.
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
    // Only the last part of the path counts: the dots in the folder "report.vok.d" do not keep
    // "page" from getting ".html". A bare trailing dot is reused, so "hours." becomes "hours.csv",
    // and a suffix in capitals already counts as present.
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
