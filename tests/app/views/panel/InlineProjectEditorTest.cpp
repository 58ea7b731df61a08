/*
 * Drives the inline project editor through its fields and buttons, found by object name. A helper
 * marks the project as being edited in the panel state and opens an editor on it. Typing is judged
 * by the footer sentence and by whether Save is enabled. Save and Cancel are judged by the panel
 * state, which must clear at once, and by the model, which changes only on Save.
 */
#include "PickerHarness.h"

#include "app/views/panel/InlineProjectEditor.h"

#include <QLabel>
#include <QTest>

using namespace vok;
using namespace vok::testing;

namespace {

const QString kNeedsNumber =
    QStringLiteral("Adding the number moves everything tracked so far onto it.");
const QString kChanged =
    QStringLiteral("Changing the number moves every session on this project onto it.");
const QString kSame = QStringLiteral("The number, client and name are what the studio sees.");

class InlineProjectEditorTest : public PickerFixture {
protected:
    // Sets the panel state before building the editor, so that a later nullopt there shows the
    // editor closed itself. The caller owns the editor, which stays alive after Save or Cancel
    // until the pointer goes.
    std::unique_ptr<InlineProjectEditor> edit(const Project& project) {
        state.setEditingProject(project);
        auto editor = std::make_unique<InlineProjectEditor>(*model, state, project);
        editor->setFixedWidth(380);
        editor->show();
        // Makes this the active window, so that its fields can hold the keyboard focus.
        QApplication::setActiveWindow(editor.get());
        return editor;
    }
    static QString footer(const InlineProjectEditor& editor) {
        return childNamed<QLabel>(editor, "footer")->text();
    }
    static bool canSave(const InlineProjectEditor& editor) {
        return childNamed<QAbstractButton>(editor, "saveButton")->isEnabled();
    }
};

TEST_F(InlineProjectEditorTest, FooterAndSaveFollowTheTyping) {
    const Project numbered =
        project(QStringLiteral("2026-014"), QStringLiteral("Facade"), QStringLiteral("Acme"));
    auto editor = edit(numbered);
    EXPECT_EQ(editor->focusWidget(), childNamed(*editor, "numberField"));
    EXPECT_EQ(childNamed(*editor, "numberField")->text(), QStringLiteral("2026-014"));
    // Steps build on each other: one field is set and the rest keep their text. That is why the
    // client goes back to "Acme" before the name is emptied; otherwise the last step could not
    // tell which field blocks Save.
    struct Step {
        const char* field;
        QString text;
        QString footer;
        bool canSave;
    };
    // The number is compared as typed, so a leading blank counts as a change. A client of only a
    // blank and a tab counts as empty and disables Save, while the footer, which follows the
    // number, stays the same.
    const Step steps[] = {
        {"numberField", QStringLiteral("2026-014"), kSame, true},
        {"numberField", QStringLiteral("2026-015"), kChanged, true},
        {"numberField", QStringLiteral("2026-014"), kSame, true},
        {"numberField", QStringLiteral(" 2026-014"), kChanged, true},
        {"numberField", QStringLiteral("2026-014"), kSame, true},
        {"clientField", QStringLiteral(" \t"), kSame, false},
        {"clientField", QStringLiteral("Acme"), kSame, true},
        {"nameField", QString(), kSame, false},
    };
    for (const Step& step : steps) {
        childNamed(*editor, step.field)->setText(step.text);
        EXPECT_EQ(footer(*editor), step.footer) << step.field << " " << step.text.toStdString();
        EXPECT_EQ(canSave(*editor), step.canSave) << step.field << " " << step.text.toStdString();
    }

    // A serial starting with "LOCAL:" is not shown as a number: the field starts empty and Save
    // stays off until one is typed.
    auto waiting =
        edit(project(QStringLiteral("LOCAL:5A0C"), QStringLiteral("Roof"), QStringLiteral("Acme")));
    EXPECT_EQ(childNamed(*waiting, "numberField")->text(), QString());
    EXPECT_FALSE(canSave(*waiting));
    // The order matters: the loop ends with "2026-020" in the field, which the check for Save
    // after it relies on.
    for (const QString& number : {QString(), QStringLiteral("2026-020")}) {
        childNamed(*waiting, "numberField")->setText(number);
        EXPECT_EQ(footer(*waiting), kNeedsNumber);
    }
    EXPECT_TRUE(canSave(*waiting));
}

TEST_F(InlineProjectEditorTest, SaveClosesAtOnceAndHandsTheTextsToTheModel) {
    const Project facade =
        project(QStringLiteral("2026-014"), QStringLiteral("Facade"), QStringLiteral("Acme"));
    // The model must know the project first, as the test reads the renamed project back from it by
    // serial.
    addProjects(*model, {facade});
    auto editor = edit(facade);
    // Return in a field does not save.
    QTest::keyClick(childNamed(*editor, "nameField"), Qt::Key_Return);
    EXPECT_TRUE(state.editingProject());

    childNamed(*editor, "nameField")->setText(QStringLiteral("Facade west"));
    QTest::mouseClick(childNamed<QAbstractButton>(*editor, "saveButton"), Qt::LeftButton);
    // Checked before any waiting: the editor closes without waiting for the model, whose status
    // message is awaited next.
    EXPECT_EQ(state.editingProject(), std::nullopt);
    ASSERT_TRUE(settle([&] { return model->status().has_value(); }));
    EXPECT_EQ(model->status()->text, QStringLiteral("Updated Facade west."));
    EXPECT_EQ(model->project(QStringLiteral("2026-014"))->name, QStringLiteral("Facade west"));

    // Nothing changed still saves.
    model->setStatus(std::nullopt);
    // The status was cleared just before, so the wait below can't be met by the first save's
    // message, which has the same words.
    auto again = edit(*model->project(QStringLiteral("2026-014")));
    QTest::mouseClick(childNamed<QAbstractButton>(*again, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return model->status().has_value(); }));
    EXPECT_EQ(model->status()->text, QStringLiteral("Updated Facade west."));
}

TEST_F(InlineProjectEditorTest, CancelClosesWithoutSaving) {
    const Project facade =
        project(QStringLiteral("2026-014"), QStringLiteral("Facade"), QStringLiteral("Acme"));
    addProjects(*model, {facade});
    auto editor = edit(facade);
    childNamed(*editor, "nameField")->setText(QStringLiteral("Renamed"));
    QTest::mouseClick(childNamed<QAbstractButton>(*editor, "cancelButton"), Qt::LeftButton);
    EXPECT_EQ(state.editingProject(), std::nullopt);
    // Lets pending work run first, so a save wrongly started by Cancel would have its chance to
    // show in the name or the status.
    VirtualTime::drain();
    EXPECT_EQ(model->project(QStringLiteral("2026-014"))->name, QStringLiteral("Facade"));
    EXPECT_EQ(model->status(), std::nullopt);
}

} // namespace
