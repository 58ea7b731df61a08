/*
 * Drives the add-project form through its child widgets, found by object name, and checks what the
 * form shows and what it leaves in the model. Projects and numbering schemes that a form's first
 * suggestions depend on go into the model before that form is built, because the tests read those
 * suggestions as soon as it is shown. The tests then type, click or set text, let pending work run
 * by draining virtual time or settling on a condition, and only then read labels, focus, the armed
 * project or internal time. The form and the tests share the fixture's picker state, whose adding
 * flag falls once a project has been added.
 */
#include "PickerHarness.h"
#include "Settle.h"

#include "AdministrationRegistry.h"
#include "app/views/components/ClientSuggestions.h"
#include "app/views/components/Palette.h"
#include "app/views/panel/AddProjectForm.h"
#include "app/views/panel/NumberTakenNotice.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace vok;
using namespace vok::testing;

namespace {

// The helpers turn an absent focus and a hidden line into empty strings, so a test can compare
// plain text without checking for null or visibility first.
class AddProjectFormTest : public PickerFixture {
protected:
    // The form as the picker shows it, in an active window so that focus can be read.
    std::unique_ptr<AddProjectForm> showForm(const QString& searched = {}) {
        auto form = std::make_unique<AddProjectForm>(*model, state, searched);
        form->setFixedWidth(380);
        form->show();
        QApplication::setActiveWindow(form.get());
        VirtualTime::drain();
        return form;
    }
    static QString focused(const AddProjectForm& form) {
        // Asks the form for the focus within its own window, not the application for its focus
        // widget. Null becomes an empty name, so a lost focus fails the comparison instead of
        // crashing.
        QWidget* focus = form.focusWidget();
        return focus ? focus->objectName() : QString();
    }
    static QString missingLine(const AddProjectForm& form) {
        auto* line = childNamed<QLabel>(form, "missingLine");
        // A hidden line reads as empty whatever text it still holds, so an empty result means that
        // nothing is reported missing. Visibility also depends on the parents, so the form has to
        // be shown before this is called.
        return line->isVisible() ? line->text() : QString();
    }
};

TEST_F(AddProjectFormTest, SaysWhatIsStillNeededUntilTheFormIsComplete) {
    struct Case {
        bool isInternal;
        QString number, client, name;
        QString missing; // empty: complete
    };
    // Blank text counts as missing: with number " \t", client "Acme" and no name, the line asks
    // for number and name. Internal time needs only the description, and three spaces do not fill
    // it.
    const Case cases[] = {
        {false, {}, {}, {}, QStringLiteral("Still needed: number, client, name.")},
        {false,
         QStringLiteral("P1"),
         {},
         QStringLiteral("Roof"),
         QStringLiteral("Still needed: client.")},
        {false,
         QStringLiteral(" \t"),
         QStringLiteral("Acme"),
         {},
         QStringLiteral("Still needed: number, name.")},
        {false, QStringLiteral("P1"), QStringLiteral("Acme"), QStringLiteral("Roof"), {}},
        {true, {}, {}, QStringLiteral("   "), QStringLiteral("Describe what it is.")},
        {true, {}, {}, QStringLiteral("Kitchen"), {}},
    };
    // One form serves all the cases, so each case has to overwrite what the one before it left
    // behind.
    auto form = showForm();
    auto* kind = childNamed<QAbstractButton>(*form, "internalSwitch");
    for (const Case& c : cases) {
        // The kind is set before the fields, since switching to internal empties the project
        // fields and would wipe text entered earlier.
        kind->setChecked(c.isInternal);
        if (!c.isInternal) {
            childNamed(*form, "numberField")->setText(c.number);
            childNamed(*form, "clientField")->setText(c.client);
        }
        childNamed(*form, "nameField")->setText(c.name);
        VirtualTime::drain();
        // Names the failing case by its fields, for instance "P1||Roof" when only the client is
        // missing.
        const std::string what = QString(c.number + "|" + c.client + "|" + c.name).toStdString();
        EXPECT_EQ(missingLine(*form), c.missing) << what;
        // The button and the line must agree: adding is possible exactly when nothing is reported
        // missing.
        EXPECT_EQ(childNamed<QAbstractButton>(*form, "addButton")->isEnabled(), c.missing.isEmpty())
            << what;
    }
}

TEST_F(AddProjectFormTest, ItsQuietTextsFollowASwitchToDarkWhileItIsOpen) {
    auto form = showForm();
    // The palette belongs to the whole application, so it is kept here and put back before the
    // checks, or later tests would run in dark.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(Palette::darkPalette());
    VirtualTime::drain();
    // The colours are copied out while dark is in force; read after the restore, they could have
    // followed the palette back to light.
    const QColor missing =
        childNamed<QLabel>(*form, "missingLine")->palette().color(QPalette::WindowText);
    const QColor caption =
        childNamed<QLabel>(*form, "suggestionsCaption")->palette().color(QPalette::WindowText);
    const QColor secondary = Palette::secondary();
    QApplication::setPalette(light);
    EXPECT_EQ(missing, secondary);
    EXPECT_EQ(caption, secondary);
    // Secondary must differ between dark and light, otherwise the two checks above would pass even
    // for labels that never changed colour.
    EXPECT_NE(secondary, Palette::secondary());
}

TEST_F(AddProjectFormTest, GuessesFromTheSearchTextAndSuggestsANumber) {
    // With PRJ26001 in use, the next number under the scheme PRJ is PRJ26002.
    addProjects(*model, {project(QStringLiteral("PRJ26001"), QStringLiteral("Facade"),
                                 QStringLiteral("ACME"))});
    struct Case {
        QString searched;
        bool scheme;
        QString number, client;
        const char* focus;
    };
    // Search text becomes either a number or a client: "123" and "pr" replace the suggested
    // number, "two words" becomes the client, and "acme" takes the known client's spelling,
    // "ACME". "12" ends up in neither field, so the suggestion PRJ26002 stays. The focus goes to
    // the first field still empty, in the order number, client, name.
    const Case cases[] = {
        {{}, true, QStringLiteral("PRJ26002"), {}, "clientField"},
        {{}, false, {}, {}, "numberField"},
        {QStringLiteral("acme"), true, QStringLiteral("PRJ26002"), QStringLiteral("ACME"),
         "nameField"},
        {QStringLiteral("123"), true, QStringLiteral("123"), {}, "clientField"},
        {QStringLiteral("two words"), true, QStringLiteral("PRJ26002"), QStringLiteral("two words"),
         "nameField"},
        {QStringLiteral("12"), true, QStringLiteral("PRJ26002"), {}, "clientField"},
        {QStringLiteral("pr"), true, QStringLiteral("pr"), {}, "clientField"},
    };
    for (const Case& c : cases) {
        // The model outlives each case, so a case without a scheme has to drop the one set before
        // it. Setting the administration again with only its id and name does that, and the number
        // field then opens empty.
        if (c.scheme)
            useScheme(QStringLiteral("PRJ"));
        else
            model->setAdministration(
                {.id = model->administration().id, .name = model->administration().name});
        auto form = showForm(c.searched);
        const std::string what = c.searched.toStdString();
        EXPECT_EQ(childNamed(*form, "numberField")->text(), c.number) << what;
        EXPECT_EQ(childNamed(*form, "clientField")->text(), c.client) << what;
        EXPECT_EQ(focused(*form), QLatin1String(c.focus)) << what;
    }
}

TEST_F(AddProjectFormTest, ClientSuggestionsOfferKnownClientsOnlyWhileTyping) {
    addProjects(*model,
                {project(QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("Acme")),
                 project(QStringLiteral("P2"), QStringLiteral("B"), QStringLiteral("Acme Bouw")),
                 project(QStringLiteral("P3"), QStringLiteral("C"), QStringLiteral("Brink"))});
    auto form = showForm();
    auto* suggestions = childNamed<ClientSuggestions>(*form, "clientSuggestions");
    EXPECT_FALSE(suggestions->isVisible());
    QLineEdit* client = childNamed(*form, "clientField");
    QTest::keyClicks(client, QStringLiteral("ac"));
    ASSERT_TRUE(suggestions->isVisible());
    // Matching ignores case: "ac" finds both Acme clients and leaves out Brink.
    EXPECT_EQ(suggestions->suggestions().shown,
              (QStringList{QStringLiteral("Acme"), QStringLiteral("Acme Bouw")}));
    // Emits the signal directly, standing in for a person choosing the row.
    Q_EMIT suggestions->picked(QStringLiteral("Acme Bouw"));
    EXPECT_EQ(client->text(), QStringLiteral("Acme Bouw"));
    // A typed client that is a known one is not offered again.
    client->setText(QStringLiteral("ACME"));
    EXPECT_FALSE(suggestions->suggestions().shown.contains(QStringLiteral("Acme")));

    // Internal time has no client.
    childNamed<QAbstractButton>(*form, "internalSwitch")->setChecked(true);
    EXPECT_FALSE(suggestions->isVisible());
    EXPECT_EQ(client->text(), QString());
}

TEST_F(AddProjectFormTest, SwitchingToInternalEmptiesTheProjectFieldsAndMovesTheFocus) {
    auto form = showForm();
    childNamed(*form, "numberField")->setText(QStringLiteral("P1"));
    childNamed(*form, "clientField")->setText(QStringLiteral("Acme"));
    auto* kind = childNamed<QAbstractButton>(*form, "internalSwitch");
    QTest::mouseClick(kind, Qt::LeftButton);
    EXPECT_EQ(childNamed(*form, "numberField")->text(), QString());
    EXPECT_FALSE(childNamed(*form, "numberField")->isVisible());
    EXPECT_FALSE(childNamed(*form, "clientField")->isVisible());
    EXPECT_EQ(childNamed(*form, "nameField")->placeholderText(),
              QStringLiteral("Team meeting, kitchen, inspiration…"));
    // The number and client fields are hidden now, so the focus has to land on the one field left
    // to fill.
    EXPECT_EQ(focused(*form), QStringLiteral("nameField"));
    QTest::mouseClick(kind, Qt::LeftButton);
    EXPECT_EQ(childNamed(*form, "nameField")->placeholderText(), QStringLiteral("Project name"));
    EXPECT_EQ(focused(*form), QStringLiteral("numberField"));
    // Switching back does not bring back the "P1" typed earlier; the field returns empty and takes
    // the focus.
    EXPECT_EQ(childNamed(*form, "numberField")->text(), QString());
}

TEST_F(AddProjectFormTest, ATakenNumberShowsTheNoticeWhoseUseArmsThatProject) {
    // The last argument makes this an archived project, as the notice's detail says further down.
    // Its number still counts as taken.
    addProjects(*model, {project(QStringLiteral("P26007"), QStringLiteral("Facade"),
                                 QStringLiteral("Acme"), false)});
    auto form = showForm();
    auto* notice = childNamed<NumberTakenNotice>(*form, "numberTakenNotice");
    EXPECT_FALSE(notice->isVisible());
    childNamed(*form, "clientField")->setText(QStringLiteral("Brink"));
    childNamed(*form, "nameField")->setText(QStringLiteral("Roof"));
    // The leading space and the small p do not hide the clash with P26007. Client and name are
    // already filled, so the taken number alone keeps the add button disabled.
    childNamed(*form, "numberField")->setText(QStringLiteral(" p26007"));
    VirtualTime::drain();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(childNamed<QLabel>(*notice, "takenTitle")->text(),
              QStringLiteral("P26007 already exists"));
    EXPECT_EQ(childNamed<QLabel>(*notice, "takenDetail")->text(),
              QStringLiteral("Acme · Facade · archived"));
    EXPECT_EQ(childNamed<QAbstractButton>(*notice, "useTakenButton")->text(),
              QStringLiteral("Use P26007"));
    EXPECT_EQ(missingLine(*form), QString());
    EXPECT_FALSE(childNamed<QAbstractButton>(*form, "addButton")->isEnabled());
    // Return does nothing while the number is taken.
    QTest::keyClick(childNamed(*form, "nameField"), Qt::Key_Return);
    VirtualTime::drain();
    // The archived project is not in the tracker's list, so any entry here would be one that
    // Return had added.
    EXPECT_EQ(model->tracker()->projects().size(), 0);

    QTest::mouseClick(childNamed<QAbstractButton>(*notice, "useTakenButton"), Qt::LeftButton);
    VirtualTime::drain();
    EXPECT_EQ(armedSerial(), QStringLiteral("P26007"));
    for (const char* field : {"numberField", "clientField", "nameField"})
        EXPECT_EQ(childNamed(*form, field)->text(), QString()) << field;
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(AddProjectFormTest, AddingArmsTheNewProjectAndClosesTheForm) {
    useScheme(QStringLiteral("P"));
    // Raised first, so that the wait below for it to fall really shows that adding has finished.
    state.setAddingProject(true);
    auto form = showForm();
    EXPECT_EQ(childNamed(*form, "numberField")->text(), QStringLiteral("P26001"));
    childNamed(*form, "clientField")->setText(QStringLiteral("Acme"));
    childNamed(*form, "nameField")->setText(QStringLiteral("Facade "));
    QTest::keyClick(childNamed(*form, "nameField"), Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return !state.isAddingProject(); }));
    // The suggested number was left untouched and is the one used; the name loses its trailing
    // space on the way, "Facade " becoming "Facade".
    EXPECT_EQ(armedSerial(), QStringLiteral("P26001"));
    EXPECT_EQ(model->armedProject()->name, QStringLiteral("Facade"));
    // The form empties itself and suggests the next number.
    ASSERT_TRUE(settle([&] { return childNamed(*form, "numberField")->text() == "P26002"; }));
    EXPECT_EQ(childNamed(*form, "nameField")->text(), QString());

    // The same form is used again, so the flag has to be raised once more before the second wait.
    state.setAddingProject(true);
    childNamed<QAbstractButton>(*form, "internalSwitch")->setChecked(true);
    childNamed(*form, "nameField")->setText(QStringLiteral(" Kitchen "));
    QTest::mouseClick(childNamed<QAbstractButton>(*form, "addButton"), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !state.isAddingProject(); }));
    EXPECT_EQ(model->armedInternal(), QStringLiteral("Kitchen"));
    // Arming internal time replaces the armed project, so no serial remains from P26001.
    EXPECT_EQ(armedSerial(), std::nullopt);
}

// A number looked up on the studio folder answers late; an answer about a number the field no
// longer holds must not replace the answer about the one it holds.
TEST_F(AddProjectFormTest, ALateAnswerAboutAnEarlierNumberIsDropped) {
    QTemporaryDir studio;
    const QString studioId = QStringLiteral("studio-1");
    AdministrationRegistry::saveAdministrations(
        {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
         Administration{.id = studioId, .name = QStringLiteral("Studio")}},
        *computer.defaults);
    // The studio has to be current, and its shared folder set, before the model is made anew
    // below.
    AdministrationRegistry::setCurrentAdministration(studioId, *computer.defaults);
    {
        AppSettings settings(studioId, computer.defaults);
        settings.setMachineName(QStringLiteral("Here"));
        settings.setSharedFolderPath(studio.path());
        settings.setSharedSyncEnabled(true);
    }
    model = computer.makeModel();
    // L-1 is held by this model itself, so the form can answer for it without waiting for the
    // studio folder.
    addProjects(*model, {project(QStringLiteral("L-1"), QStringLiteral("Held here"))});

    auto form = showForm();
    QLineEdit* number = childNamed(*form, "numberField");
    {
        // The studio folder answers only once the field holds the next number.
        HeldQueue late(*model, studio.path());
        number->setText(QStringLiteral("S-9")); // asks the studio folder, answers later
        number->setText(QStringLiteral("L-1")); // answered here at once
        // Checked without draining, while the studio folder's answer is still held back: the
        // notice for L-1 comes from the local lookup.
        ASSERT_TRUE(form->taken());
    }
    // The late answer about S-9 has to arrive before the last checks, or they would pass without
    // testing anything. Had it been applied, the form would no longer report L-1 as taken.
    EXPECT_TRUE(vok::testing::settleWorkers());
    VirtualTime::drain();
    ASSERT_TRUE(form->taken());
    EXPECT_EQ(form->taken()->serial, QStringLiteral("L-1"));
}

} // namespace
