/*
 * Drives the project editor through its named fields and buttons, as a user would, and checks the
 * footer, when saving is possible and how the dialog closes. The save callback writes into an
 * optional that stays empty until it runs, so a test can tell "not saved" from "saved with empty
 * texts".
 */
#include "app/views/components/ProjectEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

#include <optional>

namespace vok {
namespace {

// Expected for a project that starts with a LOCAL: serial, whatever is in the number field.
const QString kFirstFooter = QStringLiteral("Every entry tracked against this project so far "
                                            "moves onto the number you give it, and becomes "
                                            "ready to send.");
const QString kChangedFooter = QStringLiteral("Changing the number moves every entry on this "
                                              "project onto it. Sessions already uploaded stay "
                                              "where they are.");
const QString kSameFooter = QStringLiteral("The name and client are shown in history and used "
                                           "in every export and timesheet.");

struct Saved {
    QString name, client, number;
};

// An editor on a project, recording what it saves.
struct Sheet {
    // Declared before the editor, so it is destroyed after it: the editor's callback writes here
    // through the captured this. That capture also ties the callback to this one Sheet object.
    std::optional<Saved> saved;
    ProjectEditor editor;

    explicit Sheet(const Project& project)
        : editor(project,
                 [this](const QString& name, const QString& client, const QString& number) {
                     saved = Saved{name, client, number};
                 }) {
        // Shown at once, so a later isVisible() of false means the dialog closed and not that it
        // never opened.
        editor.show();
    }
    // The object names are what ties these tests to the editor. findChild() gives null for an
    // unknown name, and the callers use the result directly.
    QLineEdit* field(const char* name) { return editor.findChild<QLineEdit*>(name); }
    QString footer() { return editor.findChild<QLabel*>(QStringLiteral("footer"))->text(); }
    QPushButton* save() { return editor.findChild<QPushButton*>(QStringLiteral("saveButton")); }
};

Project linked() {
    return {.serial = QStringLiteral("2026-014"),
            .name = QStringLiteral("Facade"),
            .clientName = QStringLiteral("Acme")};
}

TEST(ProjectEditorTest, StartsFromTheProjectAndFooterFollowsTheNumber) {
    Sheet numbered(linked());
    EXPECT_EQ(numbered.field("nameField")->text(), QStringLiteral("Facade"));
    EXPECT_EQ(numbered.field("clientField")->text(), QStringLiteral("Acme"));
    EXPECT_EQ(numbered.field("numberField")->text(), QStringLiteral("2026-014"));
    EXPECT_EQ(numbered.editor.width(), 400);

    struct Step {
        QString number;
        QString footer;
    };
    // The footer compares with the number the project started with, not with the previous text:
    // going back to 2026-014 brings the first footer back. The comparison is exact, so one
    // trailing blank already counts as a change.
    const Step steps[] = {
        {QStringLiteral("2026-014"), kSameFooter},
        {QStringLiteral("2026-015"), kChangedFooter},
        {QStringLiteral("2026-014"), kSameFooter},
        {QStringLiteral("2026-014 "), kChangedFooter},
    };
    for (const Step& step : steps) {
        numbered.field("numberField")->setText(step.number);
        EXPECT_EQ(numbered.footer(), step.footer) << step.number.toStdString();
    }

    Project waiting = linked();
    waiting.serial = QStringLiteral("LOCAL:0B6E2D1C");
    Sheet unnumbered(waiting);
    // The placeholder serial is not shown; the field starts empty.
    EXPECT_EQ(unnumbered.field("numberField")->text(), QString());
    for (const QString& typed : {QString(), QStringLiteral("2026-020")}) {
        unnumbered.field("numberField")->setText(typed);
        EXPECT_EQ(unnumbered.footer(), kFirstFooter);
    }
}

TEST(ProjectEditorTest, SaveNeedsANameAndHandsOverTheTextsAsTyped) {
    Sheet sheet(linked());
    // A name made of blanks and a tab counts as no name, just like an empty one.
    for (const QString& name : {QString(), QStringLiteral("  \t ")}) {
        sheet.field("nameField")->setText(name);
        EXPECT_FALSE(sheet.save()->isEnabled());
        // Return does nothing while Save is off.
        QTest::keyClick(sheet.field("nameField"), Qt::Key_Return);
        EXPECT_FALSE(sheet.saved);
    }
    // Blanks around a real name are kept and handed over untrimmed. Client and number may be empty
    // without blocking Save.
    sheet.field("nameField")->setText(QStringLiteral(" Facade west "));
    sheet.field("clientField")->clear();
    sheet.field("numberField")->clear();
    EXPECT_TRUE(sheet.save()->isEnabled());
    QTest::keyClick(sheet.field("clientField"), Qt::Key_Return);
    // Stops the test here if nothing was saved, because the lines below read through the optional.
    ASSERT_TRUE(sheet.saved);
    EXPECT_EQ(sheet.saved->name, QStringLiteral(" Facade west "));
    EXPECT_EQ(sheet.saved->client, QString());
    EXPECT_EQ(sheet.saved->number, QString());
    EXPECT_EQ(sheet.editor.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.editor.isVisible());
}

TEST(ProjectEditorTest, EscapeAndCancelCloseWithoutSaving) {
    Sheet escaped(linked());
    // An edit is made first, so Escape has something to throw away.
    escaped.field("nameField")->setText(QStringLiteral("Renamed"));
    QTest::keyClick(escaped.field("nameField"), Qt::Key_Escape);
    EXPECT_FALSE(escaped.editor.isVisible());
    EXPECT_FALSE(escaped.saved);

    Sheet cancelled(linked());
    QTest::mouseClick(cancelled.editor.findChild<QPushButton*>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    EXPECT_FALSE(cancelled.editor.isVisible());
    EXPECT_FALSE(cancelled.saved);
}

} // namespace
} // namespace vok
