/*
 * Checks how administrations, each a separate set of books, are described, listed, opened, edited,
 * removed and emptied in the settings. The text tests call the formatting and confirmation
 * functions directly with a fixed moment. The page tests build a model first, show the page on it,
 * work its buttons and fields through child widgets found by object name, and then compare what
 * the page shows with what the model or its store holds. Switching, removing and emptying are
 * waited for with settle before the result is read. The editor tests skip the page and catch what
 * is saved in a callback.
 */
#include "app/views/settings/AdministrationSettings.h"
#include "app/views/settings/AdministrationEditor.h"
#include "app/views/settings/EmptyingSheet.h"

#include "../components/ScreenRooms.h"
#include "StudioHarness.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "common/Printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace vok {
namespace {

using namespace vok::testing;

// The running number is padded to three digits and follows a two-digit year, so the first number
// at kWednesdayMorning is MW.R. + 26 + 001 = MW.R.26001. Several expected texts below depend on
// these exact values.
const Administration::Scheme kMarrowby{
    .prefix = QStringLiteral("MW.R."), .includesYear = true, .digits = 3};

// The subtitle has up to two parts joined by a middle dot: where the books stay, and how numbers
// are made. The first part is left out for books that may use the studio folder.
TEST(AdministrationTextsTest, TheSubtitleSaysWhereTheBooksStayAndHowNumbersAreMade) {
    struct Case {
        const char* name;
        Administration administration;
        QString subtitle;
    };
    // The first case sets only the id "default" and still reads as local, while the last leaves
    // keepsLocal unset in the same way and does not, so it is the id that decides. Without a year,
    // four digits give P- + 0001 = P-0001.
    const Case cases[] = {
        {"the built-in books",
         {.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
         QStringLiteral("This computer only \u00B7 Numbers typed by hand")},
        {"studio books numbered by a scheme",
         {.id = QStringLiteral("a"),
          .name = QStringLiteral("Marrowby"),
          .numbering = Administration::Numbering::automatic(kMarrowby)},
         QStringLiteral("Numbers like MW.R.26001")},
        {"books kept here, numbered by a scheme",
         {.id = QStringLiteral("b"),
          .name = QStringLiteral("Private"),
          .numbering = Administration::Numbering::automatic(
              {.prefix = QStringLiteral("P-"), .includesYear = false, .digits = 4}),
          .keepsLocal = true},
         QStringLiteral("This computer only \u00B7 Numbers like P-0001")},
        {"studio books numbered by hand",
         {.id = QStringLiteral("c"), .name = QStringLiteral("Tamwick")},
         QStringLiteral("Numbers typed by hand")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moment is passed in because the example number contains the year; with the real
        // clock the expected 26 would go stale.
        EXPECT_EQ(administrationSubtitle(c.administration, kWednesdayMorning), c.subtitle);
    }
}

// The list has three facts for numbers typed by hand and a fourth, the example number, for a
// scheme. The comparison covers label, value, symbol and order together.
TEST(AdministrationTextsTest, TheFactsAddTheExampleNumberOnlyForAScheme) {
    // The empty name must come back as an empty value here, not as the "Untitled" that the rows
    // show.
    const Administration byHand{.id = QStringLiteral("default"), .name = QString()};
    EXPECT_EQ(administrationFacts(byHand, kWednesdayMorning),
              (QList<AdministrationFact>{
                  {QStringLiteral("Open now"), QString(), QStringLiteral("books.vertical")},
                  {QStringLiteral("Studio folder"), QStringLiteral("Never, this computer only"),
                   QStringLiteral("externaldrive.badge.xmark")},
                  {QStringLiteral("Project numbers"), QStringLiteral("Typed by hand"),
                   QStringLiteral("number")}}));

    const Administration scheme{.id = QStringLiteral("a"),
                                .name = QStringLiteral("Marrowby"),
                                .numbering = Administration::Numbering::automatic(kMarrowby)};
    // Unlike the example, the pattern keeps placeholders: {yy} for the year and one zero for each
    // of the three digits. The folder's value and symbol also change, since these books are not
    // local.
    EXPECT_EQ(administrationFacts(scheme, kWednesdayMorning),
              (QList<AdministrationFact>{
                  {QStringLiteral("Open now"), QStringLiteral("Marrowby"),
                   QStringLiteral("books.vertical")},
                  {QStringLiteral("Studio folder"), QStringLiteral("Allowed"),
                   QStringLiteral("externaldrive")},
                  {QStringLiteral("Project numbers"), QStringLiteral("Pre-filled, MW.R.{yy}{000}"),
                   QStringLiteral("number")},
                  {QStringLiteral("Numbers look like"), QStringLiteral("MW.R.26001"),
                   QStringLiteral("textformat.123")}}));
}

// Blanks and tabs around the typed text are ignored, but a trailing line break, another letter
// case or a doubled inner blank still fails. Canonically equal Unicode spellings count as the same
// name.
TEST(AdministrationTextsTest, OnlyTheExactNameConfirmsEmptying) {
    const Administration named{.id = QStringLiteral("a"), .name = QStringLiteral("Marrowby Lane")};
    const Administration unnamed{.id = QStringLiteral("b"), .name = QString()};
    // "é" typed as e + combining acute against the precomposed letter.
    const Administration accented{.id = QStringLiteral("c"), .name = QStringLiteral("Caf\u00E9")};
    struct Case {
        const char* name;
        // A reference, so the administrations declared above must outlive the table.
        const Administration& administration;
        QString typed;
        bool confirms;
    };
    // Books without a name are the delicate case: comparing with the stored empty name would let
    // an untouched field confirm. They take the word "Untitled" instead, and both the empty and
    // the blank field are refused.
    const Case cases[] = {
        {"the name as stored", named, QStringLiteral("Marrowby Lane"), true},
        {"blanks and tabs around it", named, QStringLiteral(" \tMarrowby Lane  "), true},
        {"another letter case", named, QStringLiteral("marrowby lane"), false},
        {"other white space inside", named, QStringLiteral("Marrowby  Lane"), false},
        {"a line break after it", named, QStringLiteral("Marrowby Lane\n"), false},
        {"an empty field", named, QString(), false},
        {"a canonically equal spelling", accented, QStringLiteral("Cafe\u0301"), true},
        {"an empty field for books without a name", unnamed, QString(), false},
        {"blanks for books without a name", unnamed, QStringLiteral("   "), false},
        {"the name they are shown under", unnamed, QStringLiteral("Untitled"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(confirmsEmptying(c.administration, c.typed), c.confirms);
    }
}

// Adds lookups for the page's rows to the shared fixture. The model has to be made before showPage
// is called, because the page is built on a dereferenced model.
class AdministrationSettingsTest : public SetupFixture {
protected:
    std::unique_ptr<AdministrationSettings> showPage() {
        auto page = std::make_unique<AdministrationSettings>(*model);
        page->resize(965, 760);
        page->show();
        return page;
    }
    // Rows share one object name and are told apart by their administrationId property. Hidden
    // rows are passed over, so a null result means that no visible row has this id, and callers
    // check for it before using the row.
    static QWidget* row(const QWidget& page, const QString& id) {
        for (QWidget* row : page.findChildren<QWidget*>(QStringLiteral("administrationRow"))) {
            if (row->property("administrationId").toString() == id && row->isVisible())
                return row;
        }
        return nullptr;
    }
    // Gives the ids in the order in which findChildren meets the rows, which lets tests compare
    // the order of the list as well as its contents.
    static QStringList rowIds(const QWidget& page) {
        QStringList ids;
        for (QWidget* row : page.findChildren<QWidget*>(QStringLiteral("administrationRow"))) {
            if (row->isVisible())
                ids << row->property("administrationId").toString();
        }
        return ids;
    }
    // Null stands for a missing button as well as a missing action. A test that expects an action
    // to be absent therefore also uses or checks another action of the same row.
    static QAction* action(const QWidget& row, const char* name) {
        const auto* button = row.findChild<QToolButton*>(QStringLiteral("actionsButton"));
        return button ? button->menu()->findChild<QAction*>(QLatin1String(name)) : nullptr;
    }
};

// The three books cover the built-in set, an open set with a scheme and a set without a name. Rows
// are compared by id, so a failure names the books concerned.
TEST_F(AdministrationSettingsTest, EachRowMarksTheOpenBooksAndOffersWhatSuitsThem) {
    makeModel({builtIn(), studio(QStringLiteral("marrowby"), QStringLiteral("Marrowby"), kMarrowby),
               studio(QStringLiteral("blank"), QString())},
              QStringLiteral("marrowby"));
    auto page = showPage();
    ASSERT_EQ(rowIds(*page), (QStringList{QStringLiteral("default"), QStringLiteral("marrowby"),
                                          QStringLiteral("blank")}));
    // The shown name and the name in the button's accessible text are separate because they differ
    // for unnamed books: the row reads "Untitled", while the button reads "Actions for " with the
    // stored, empty name after it.
    struct Case {
        QString id;
        QString shownName;
        QString actionsName;
        QString subtitle;
        bool isOpen;
        bool canRemove;
    };
    const Case cases[] = {
        {QStringLiteral("default"), QStringLiteral("Local"), QStringLiteral("Actions for Local"),
         QStringLiteral("This computer only \u00B7 Numbers typed by hand"), false, false},
        {QStringLiteral("marrowby"), QStringLiteral("Marrowby"),
         QStringLiteral("Actions for Marrowby"), QStringLiteral("Numbers like MW.R.26001"), true,
         true},
        {QStringLiteral("blank"), QStringLiteral("Untitled"), QStringLiteral("Actions for "),
         QStringLiteral("Numbers typed by hand"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        QWidget* shown = row(*page, c.id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(textOf(*shown, "name"), c.shownName);
        // Openness is shown in four ways that must agree: a name of at least demi-bold weight, a
        // badge, a filled check mark, and no Open button. A row that is not open has the reverse
        // of each.
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("name"))->font().weight() >=
                      QFont::DemiBold,
                  c.isOpen);
        EXPECT_EQ(textOf(*shown, "subtitle"), c.subtitle);
        EXPECT_EQ(shown->findChild<QToolButton*>(QStringLiteral("actionsButton"))->accessibleName(),
                  c.actionsName);
        EXPECT_EQ(shown->findChild<Badge*>() != nullptr, c.isOpen);
        EXPECT_EQ(shown->findChild<QPushButton*>(QStringLiteral("openButton")) != nullptr,
                  !c.isOpen);
        EXPECT_EQ(child<SymbolView>(*shown, "openMark")->symbol(),
                  c.isOpen ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        EXPECT_NE(action(*shown, "editAction"), nullptr);
        EXPECT_NE(action(*shown, "emptyAction"), nullptr);
        // Edit and empty are offered for each of these books; remove is missing only for the
        // built-in ones. The two checks above prove that the menu itself was found.
        EXPECT_EQ(action(*shown, "removeAction") != nullptr, c.canRemove);
    }
}

TEST_F(AdministrationSettingsTest, TheFactsFollowTheOpenBooks) {
    makeModel(
        {builtIn(), studio(QStringLiteral("marrowby"), QStringLiteral("Marrowby"), kMarrowby)},
        QStringLiteral("default"));
    auto page = showPage();
    // Reads the page afresh at each call, so the same lambda serves before and after the change.
    // Each line is a fact's accessible name, its label and value joined by a comma, and hidden
    // facts are left out.
    auto facts = [&page] {
        QStringList lines;
        for (SettingsFact* fact : child(*page, "facts")->findChildren<SettingsFact*>()) {
            if (fact->isVisible())
                lines << fact->accessibleName();
        }
        return lines;
    };
    EXPECT_EQ(facts(), (QStringList{QStringLiteral("Open now, Local"),
                                    QStringLiteral("Studio folder, Never, this computer only"),
                                    QStringLiteral("Project numbers, Typed by hand")}));

    // Editing the open books renumbers them at once.
    Administration renumbered = model->administration();
    // The change is made on a copy and handed back through the model, the route by which the page
    // is expected to learn of it. The id stays "default", so the folder fact must not change while
    // the numbering facts do.
    renumbered.numbering = Administration::Numbering::automatic(kMarrowby);
    model->updateAdministration(renumbered);
    VirtualTime::drain();
    EXPECT_EQ(facts(), (QStringList{QStringLiteral("Open now, Local"),
                                    QStringLiteral("Studio folder, Never, this computer only"),
                                    QStringLiteral("Project numbers, Pre-filled, MW.R.{yy}{000}"),
                                    QStringLiteral("Numbers look like, MW.R.26001")}));
}

// Opening other books needs no confirmation, as nothing is lost by it. The test checks the model,
// the absence of a dialog, and both rows, since the mark has to leave one and reach the other.
TEST_F(AdministrationSettingsTest, OpenSwitchesTheBooksWithoutAskingAndTheMarkFollows) {
    makeModel({builtIn(), studio(QStringLiteral("marrowby"), QStringLiteral("Marrowby"))},
              QStringLiteral("default"));
    auto page = showPage();
    QWidget* other = row(*page, QStringLiteral("marrowby"));
    ASSERT_NE(other, nullptr);
    child<QPushButton>(*other, "openButton")->click();
    // The switch need not be complete when click returns, so the model is polled until it reports
    // the new id.
    ASSERT_TRUE(settle([&] { return model->administration().id == QStringLiteral("marrowby"); }));
    VirtualTime::drain();
    EXPECT_EQ(openDialog<QDialog>(*page), nullptr);
    // The row is looked up again instead of reusing the earlier pointer, so the check does not
    // depend on the page keeping the same row widgets after a switch.
    QWidget* opened = row(*page, QStringLiteral("marrowby"));
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened->findChild<Badge*>(), nullptr);
    EXPECT_NE(row(*page, QStringLiteral("default"))
                  ->findChild<QPushButton*>(QStringLiteral("openButton")),
              nullptr);
}

// Follows one new administration from the add button through the editor to the model and back to
// the list, with the built-in books staying open throughout.
TEST_F(AdministrationSettingsTest, ANewAdministrationIsListedLastAndNotOpened) {
    makeModel({builtIn()}, QStringLiteral("default"));
    auto page = showPage();
    child<QPushButton>(*page, "addButton")->click();
    EXPECT_TRUE(page->isAdding());
    auto* editor = openDialog<AdministrationEditor>(*page);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(textOf(*editor, "title"), QStringLiteral("New administration"));
    EXPECT_EQ(editor->focusWidget(), child<QLineEdit>(*editor, "nameField"));
    // The numbering controls start hidden, because a new administration begins with numbers typed
    // by hand.
    EXPECT_FALSE(child<QWidget>(*editor, "numbering")->isVisible());

    // Numbering switched on starts where every new administration starts.
    child<QCheckBox>(*editor, "automaticToggle")->click();
    EXPECT_TRUE(child<QWidget>(*editor, "numbering")->isVisible());
    EXPECT_EQ(child<QLineEdit>(*editor, "prefixField")->text(), QString());
    EXPECT_TRUE(child<QCheckBox>(*editor, "yearToggle")->isChecked());
    EXPECT_TRUE(child<QPushButton>(*editor, "digits5")->isChecked());
    // The starting scheme has no prefix, a year and five digits: 26 + 00001 = 2600001.
    EXPECT_EQ(textOf(*editor, "preview"), QStringLiteral("2600001"));

    QTest::keyClicks(child<QLineEdit>(*editor, "prefixField"), QStringLiteral("TW-"));
    child<QPushButton>(*editor, "digits3")->click();
    // The preview follows each edit without a save: TW- + 26 + 001 = TW-26001.
    EXPECT_EQ(textOf(*editor, "preview"), QStringLiteral("TW-26001"));
    QTest::keyClicks(child<QLineEdit>(*editor, "nameField"), QStringLiteral("  Tamwick "));
    // Return in the name field saves and closes the editor. The blanks typed around the name are
    // dropped on the way, so the stored name is "Tamwick".
    QTest::keyClick(child<QLineEdit>(*editor, "nameField"), Qt::Key_Return);

    EXPECT_FALSE(page->isAdding());
    // Stops here if nothing was added, since last() would then return the built-in books and the
    // checks below would mislead.
    ASSERT_EQ(model->administrations().size(), 2);
    const Administration added = model->administrations().last();
    EXPECT_EQ(added.name, QStringLiteral("Tamwick"));
    EXPECT_EQ(added.numbering,
              Administration::Numbering::automatic(
                  {.prefix = QStringLiteral("TW-"), .includesYear = true, .digits = 3}));
    EXPECT_FALSE(added.keepsLocal);
    EXPECT_EQ(model->administration().id, QStringLiteral("default"));
    VirtualTime::drain();
    EXPECT_EQ(rowIds(*page).last(), added.id);
}

// Compares the whole list of administrations with a copy taken at the start, so a change to a
// field not named here would be noticed too.
TEST_F(AdministrationSettingsTest, CancellingTheEditorOrRemovalChangesNothing) {
    makeModel({builtIn(), studio(QStringLiteral("marrowby"), QStringLiteral("Marrowby"))},
              QStringLiteral("default"));
    const QList<Administration> before = model->administrations();
    auto page = showPage();
    QWidget* marrowby = row(*page, QStringLiteral("marrowby"));
    ASSERT_NE(marrowby, nullptr);

    action(*marrowby, "editAction")->trigger();
    auto* editor = openDialog<AdministrationEditor>(*page);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(page->editing()->id, QStringLiteral("marrowby"));
    // The text is typed so that there is something to lose: had Escape saved, the name would have
    // become "Marrowby Lane" and the final comparison would fail.
    QTest::keyClicks(child<QLineEdit>(*editor, "nameField"), QStringLiteral(" Lane"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(page->editing().has_value());

    // Both ways out of the question must clear the pending removal. The second round also shows
    // that the question can be asked again after a cancel.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "escape" : "cancel");
        action(*marrowby, "removeAction")->trigger();
        EXPECT_EQ(page->confirmingRemoval()->id, QStringLiteral("marrowby"));
        auto* question = openDialog<QMessageBox>(*page);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), QStringLiteral("Remove Marrowby?"));
        if (byEscape)
            QTest::keyClick(question, Qt::Key_Escape);
        else
            messageButton(*question, QStringLiteral("Cancel"))->click();
        EXPECT_FALSE(page->confirmingRemoval().has_value());
        VirtualTime::drain();
    }
    EXPECT_EQ(model->administrations(), before);
}

TEST_F(AdministrationSettingsTest, RemovingAsksFirstAndNamesEmptyBooksAsStored) {
    makeModel({builtIn(), studio(QStringLiteral("blank"), QString())}, QStringLiteral("default"));
    auto page = showPage();
    QWidget* blank = row(*page, QStringLiteral("blank"));
    ASSERT_NE(blank, nullptr);
    action(*blank, "removeAction")->trigger();
    auto* question = openDialog<QMessageBox>(*page);
    ASSERT_NE(question, nullptr);
    // The question uses the stored name, which is empty here, so nothing stands between "Remove"
    // and the question mark. The row of the same books reads "Untitled".
    EXPECT_EQ(question->text(), QStringLiteral("Remove ?"));
    messageButton(*question, QStringLiteral("Remove from the list"))->click();
    // The model is waited for, while the page's pending removal is expected to be gone by the time
    // the wait ends.
    ASSERT_TRUE(settle([&] { return model->administrations().size() == 1; }));
    EXPECT_FALSE(page->confirmingRemoval().has_value());
    VirtualTime::drain();
    EXPECT_EQ(rowIds(*page), QStringList{QStringLiteral("default")});
}

// Emptying deletes the projects and entries of the books but keeps the books themselves in the
// list. The button stays disabled until the typed text passes the confirmation rule.
TEST_F(AdministrationSettingsTest, EmptyingTheOpenBooksTakesTheirExactName) {
    makeModel({builtIn(), studio(QStringLiteral("marrowby"), QStringLiteral("Marrowby"))},
              QStringLiteral("marrowby"));
    const Project facade{.serial = QStringLiteral("P26001"),
                         .name = QStringLiteral("Facade"),
                         .isActive = true,
                         .updatedAt = kWednesdayMorning,
                         .createdAt = kWednesdayMorning};
    addProjects(*model, {facade});
    saveSession(*model, facade, kWednesdayMorning - 7200, 3600);
    // Makes sure there is an entry to delete; otherwise the check for an empty store at the end
    // would pass without any emptying.
    ASSERT_EQ(model->store()->recentEntries(10).size(), 1);

    auto page = showPage();
    action(*row(*page, QStringLiteral("marrowby")), "emptyAction")->trigger();
    EXPECT_EQ(page->clearing()->id, QStringLiteral("marrowby"));
    auto* sheet = openDialog<ClearAdministrationSheet>(*page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(*sheet, "prompt"), QStringLiteral("Type \u201CMarrowby\u201D to confirm"));
    auto* field = child<QLineEdit>(*sheet, "confirmationField");
    auto* empty = child<QPushButton>(*sheet, "emptyButton");
    EXPECT_FALSE(empty->isEnabled());
    // The wrong letter case keeps the button off. The field is then cleared, because keyClicks
    // adds to the text that is there, and the trailing blank typed next is ignored by the
    // comparison.
    QTest::keyClicks(field, QStringLiteral("marrowby"));
    EXPECT_FALSE(empty->isEnabled());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("Marrowby "));
    EXPECT_TRUE(empty->isEnabled());
    // Return does not empty anything: it takes a click.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    // Checked while the button is already enabled, the only state in which Return could do harm.
    EXPECT_EQ(model->store()->recentEntries(10).size(), 1);

    empty->click();
    // The page drops its pending request as soon as the button is clicked, but the store may take
    // longer, hence the wait on the entries that follows.
    EXPECT_FALSE(page->clearing().has_value());
    ASSERT_TRUE(settle([&] { return model->store()->recentEntries(10).isEmpty(); }));
    EXPECT_TRUE(model->store()->projects(true).isEmpty());
    EXPECT_EQ(model->administrations().size(), 2);
}

// The local books have no remove action at all, rather than a disabled one. Their sheet can still
// be opened, and Escape takes the pending request back.
TEST_F(AdministrationSettingsTest, TheBuiltInBooksCanBeEmptiedButNotRemoved) {
    makeModel({builtIn()}, QStringLiteral("default"));
    auto page = showPage();
    QWidget* local = row(*page, QStringLiteral("default"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(action(*local, "removeAction"), nullptr);
    action(*local, "emptyAction")->trigger();
    auto* sheet = openDialog<ClearAdministrationSheet>(*page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(*sheet, "title"), QStringLiteral("Empty Local on this computer?"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(page->clearing().has_value());
}

// The sheet fits what it shows: no text is given spare height to leave a gap under it, with
// a short name and with names that wrap the title and the prompt.
TEST(EmptyingSheetTest, IsAsTallAsItsTextsAtItsWidth) {
    for (const QString& name :
         {QStringLiteral("Local"), QStringLiteral("Marrowby Architects"),
          QStringLiteral("Marrowby & Tamwick Architects and Landscape Designers, Rotterdam")}) {
        SCOPED_TRACE(name.toStdString());
        ClearAdministrationSheet sheet(Administration{.id = QStringLiteral("m"), .name = name}, {});
        sheet.show();
        // Sizes are compared only after the window is exposed, when the layout has been applied to
        // the sheet's real width.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // The height of wrapped text depends on the width, so the layout is asked for the height
        // it needs at the width the sheet actually has, not for its general size hint.
        EXPECT_EQ(sheet.height(), sheet.layout()->totalHeightForWidth(sheet.width()));
        for (const QLabel* text : sheet.findChildren<QLabel*>()) {
            // Only labels that wrap have a height that follows from their width; heightForWidth is
            // of no use for the others.
            if (!text->wordWrap())
                continue;
            EXPECT_EQ(text->height(), text->heightForWidth(text->width()))
                << text->objectName().toStdString();
        }
    }
}

// The editor works on an administration and a save callback, so most of these tests make no model.
// An optional filled by the callback shows both whether a save happened and what it delivered.
class AdministrationEditorTest : public SetupFixture {};

// The toggle is checked and also disabled, so the user cannot turn it off, and the saved result
// must carry keepsLocal as true.
TEST_F(AdministrationEditorTest, TheBuiltInBooksAlwaysStayOnThisComputer) {
    makeModel({builtIn()}, QStringLiteral("default"));
    std::optional<Administration> saved;
    AdministrationEditor editor(builtIn(),
                                [&saved](const Administration& edited) { saved = edited; });
    editor.show();
    EXPECT_EQ(textOf(editor, "title"), QStringLiteral("Edit administration"));
    // It opens on its first field, as a new administration's does.
    EXPECT_EQ(editor.focusWidget(), child<QLineEdit>(editor, "nameField"));
    auto* keepsLocal = child<QCheckBox>(editor, "keepsLocalToggle");
    EXPECT_TRUE(keepsLocal->isChecked());
    EXPECT_FALSE(keepsLocal->isEnabled());
    // Collects all the explanatory labels, since several widgets may share the object name; the
    // expected sentence only has to be among them.
    const QStringList details = [&] {
        QStringList texts;
        for (QLabel* label : editor.findChildren<QLabel*>(QStringLiteral("detail")))
            texts << label->text();
        return texts;
    }();
    EXPECT_THAT(details, ::testing::Contains(QStringLiteral(
                             "The first administration is always this. It shares no project "
                             "list, hands in no timesheets, and appears in nobody else’s "
                             "Analytics.")));
    child<QPushButton>(editor, "saveButton")->click();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->keepsLocal);
    EXPECT_EQ(saved->id, QStringLiteral("default"));
}

// The name loses its surrounding blanks on saving, but the prefix keeps them, because blanks in a
// prefix are part of the numbers made from it.
TEST_F(AdministrationEditorTest, SaveTakesANameAndKeepsThePrefixAsTyped) {
    struct Case {
        const char* name;
        QString typedName;
        bool canSave;
        QString savedName;
    };
    const Case cases[] = {
        {"blanks only", QStringLiteral("  \t "), false, {}},
        {"blanks around a name", QStringLiteral("  Marrowby\t"), true, QStringLiteral("Marrowby")},
        {"a plain name", QStringLiteral("Tamwick"), true, QStringLiteral("Tamwick")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Administration> saved;
        Administration fresh = newAdministration();
        AdministrationEditor editor(fresh, [&saved](const Administration& e) { saved = e; });
        editor.show();
        // Numbering is switched on before the prefix is typed, as the controls for the scheme are
        // hidden until then.
        child<QCheckBox>(editor, "automaticToggle")->click();
        QTest::keyClicks(child<QLineEdit>(editor, "prefixField"), QStringLiteral(" MW.R. "));
        QTest::keyClicks(child<QLineEdit>(editor, "nameField"), c.typedName);
        auto* save = child<QPushButton>(editor, "saveButton");
        EXPECT_EQ(save->isEnabled(), c.canSave);
        // Return is sent even when the button is disabled: with a blank name it must not get round
        // the button and call the callback.
        QTest::keyClick(child<QLineEdit>(editor, "nameField"), Qt::Key_Return);
        EXPECT_EQ(saved.has_value(), c.canSave);
        if (!saved)
            continue;
        // Saving must hand back the id that the administration came with, or the result could not
        // be matched to it.
        EXPECT_EQ(saved->id, fresh.id);
        EXPECT_EQ(saved->name, c.savedName);
        ASSERT_TRUE(saved->numbering.scheme().has_value());
        EXPECT_EQ(saved->numbering.scheme()->prefix, QStringLiteral(" MW.R. "));
    }
}

// The buttons offer 3 to 7 digits, but stored books may hold another count. Opening the editor on
// such a count selects none of them and does not force a choice.
TEST_F(AdministrationEditorTest, AStoredDigitCountOutsideTheChoicesStaysUntilOneIsPicked) {
    struct Case {
        qint64 stored;
        std::optional<int> picked;
        qint64 saved;
    };
    // Without a pick, 12 is saved as 9 and 0 as 1, the nearest counts that are accepted, while 6
    // is kept. A pick replaces the stored count outright: 12 with a click on 4 gives 4.
    const Case cases[] = {
        {12, std::nullopt, 9}, {0, std::nullopt, 1}, {12, 4, 4}, {6, std::nullopt, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Administration administration =
            studio(QStringLiteral("a"), QStringLiteral("Marrowby"),
                   Administration::Scheme{
                       .prefix = QStringLiteral("M"), .includesYear = false, .digits = c.stored});
        std::optional<Administration> saved;
        AdministrationEditor editor(administration,
                                    [&saved](const Administration& e) { saved = e; });
        editor.show();
        int checked = 0;
        for (int digits : AdministrationEditor::kDigitChoices) {
            const auto* segment =
                editor.findChild<QPushButton*>(QStringLiteral("digits%1").arg(digits));
            // Adds one for a checked button, so the sum shows whether exactly one is selected, as
            // for 6, or none, as for 12 and 0.
            checked += segment->isChecked();
            EXPECT_EQ(segment->isChecked(), digits == c.stored) << digits;
        }
        EXPECT_EQ(checked, c.stored >= 3 && c.stored <= 7 ? 1 : 0);
        if (c.picked)
            editor.findChild<QPushButton*>(QStringLiteral("digits%1").arg(*c.picked))->click();
        child<QPushButton>(editor, "saveButton")->click();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->numbering.scheme()->digits, c.saved);
    }
}

// Clicks the toggle three times: off and on again to show that the fields keep their values, then
// off for good. Only the save turns the last state into numbering without a scheme.
TEST_F(AdministrationEditorTest, SwitchingNumberingOffForgetsTheSchemeOnlyWhenSaved) {
    std::optional<Administration> saved;
    AdministrationEditor editor(studio(QStringLiteral("a"), QStringLiteral("Marrowby"), kMarrowby),
                                [&saved](const Administration& e) { saved = e; });
    editor.show();
    auto* automatic = child<QCheckBox>(editor, "automaticToggle");
    automatic->click();
    automatic->click();
    // The scheme typed so far is still there after off and on.
    EXPECT_EQ(child<QLineEdit>(editor, "prefixField")->text(), QStringLiteral("MW.R."));
    EXPECT_TRUE(child<QPushButton>(editor, "digits3")->isChecked());
    automatic->click();
    child<QPushButton>(editor, "saveButton")->click();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->numbering.isOpen());
}

TEST_F(AdministrationEditorTest, SwitchingNumberingOnKeepsTheSheetAndSaveOnTheScreen) {
    for (const LaptopRoom& laptop : kLaptopRooms) {
        SCOPED_TRACE(laptop.name);
        // Has to live until the end of the loop body, so that the editor is opened and grows under
        // this laptop's limits.
        const AvailableRoomScope scope(laptop.room);
        AdministrationEditor editor(newAdministration(), [](const Administration&) {});
        editor.show();
        hangBelow(editor, laptop.room, 0);
        child<QCheckBox>(editor, "automaticToggle")->click();
        // The checks that follow only mean something once the extra controls are showing, because
        // the smaller sheet could fit without any adjustment.
        ASSERT_TRUE(child<QWidget>(editor, "numbering")->isVisible());
        EXPECT_TRUE(laptop.room.contains(editor.frameGeometry()))
            << rectText(editor.frameGeometry());
        EXPECT_TRUE(laptop.room.contains(globalRect(*child<QPushButton>(editor, "saveButton"))));
    }
}

// The chosen number of digits stands out from the other choices in the light and the dark
// look alike: its fill and theirs differ in lightness at a contrast of 2:1 at least, where a
// pressed shade of the style's gives hardly more than 1:1.
TEST_F(AdministrationEditorTest, TheChosenDigitCountIsMarkedInBothLooks) {
    // A shared pointer runs its deleter even when it holds null, which a unique_ptr does not. The
    // palette is captured by value at this point and put back however the test ends, so the dark
    // look cannot leak into later tests.
    const std::shared_ptr<void> backToLight(
        nullptr, [light = QApplication::palette()](void*) { QApplication::setPalette(light); });
    // Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted.
    // The weights add up to 1, so black gives 0 and white gives 1.
    const auto luminance = [](QColor colour) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    // Beside the digit, inside the button's edge.
    const auto fill = [](QPushButton& button) {
        const QImage image = button.grab().toImage();
        return image.pixelColor(5, image.height() / 2);
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The palette is set before the editor is built, so its widgets are created in the look
        // under test.
        QApplication::setPalette(dark ? Palette::darkPalette()
                                      : QApplication::style()->standardPalette());
        AdministrationEditor editor(
            studio(QStringLiteral("a"), QStringLiteral("Marrowby"), kMarrowby),
            [](const Administration&) {});
        editor.show();
        const double chosen = luminance(fill(*child<QPushButton>(editor, "digits3")));
        for (const char* other : {"digits4", "digits5", "digits6", "digits7"}) {
            const double unchosen = luminance(fill(*child<QPushButton>(editor, other)));
            // The lighter fill goes on top, so the ratio is at least 1 whichever of the two is
            // darker. Equal fills give 1, and black against white gives 1.05 / 0.05 = 21.
            const double contrast =
                (std::max(chosen, unchosen) + 0.05) / (std::min(chosen, unchosen) + 0.05);
            EXPECT_GE(contrast, 2.0) << other;
        }
    }
}

} // namespace
} // namespace vok
