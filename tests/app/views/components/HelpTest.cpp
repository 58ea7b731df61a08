/*
 * Checks how help answers are split into texts and bullet lists and how they are shown, both on
 * their own and in the popover of a help link. The splitting is tested as a plain function; the
 * view tests build widgets on an AppModel from a simulated computer and read texts, sizes and
 * visibility back from them. Clicks go through the real buttons, and their effect is read from the
 * model's window section and help topic.
 */
#include "app/views/components/HelpAnswer.h"
#include "app/views/components/HelpLink.h"
#include "app/views/components/Styles.h"

#include "common/Printers.h"
#include "model/HelpBook.h"
#include "model/ModelHarness.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;
using Paragraph = HelpAnswer::Paragraph;

TEST(HelpAnswerTest, AnswersSplitIntoTextsAndBulletLists) {
    struct Case {
        const char* name;
        QString answer;
        QList<Paragraph> paragraphs;
    };
    // Blank lines separate paragraphs, and one that starts with "- " becomes a list with an item
    // per line. "- One\nTwo - three" gives "One" and "Two - three": only a leading hyphen is
    // removed, and one inside an item stays.
    const Case cases[] = {
        {"a text, a list and a text",
         "Safe.\n\n- Connect it.\n- Choose it again.\n\nDone.",
         {{.text = "Safe."},
          {.isList = true, .items = {"Connect it.", "Choose it again."}},
          {.text = "Done."}}},
        {"a list line without its hyphen is an item kept whole",
         "- One\nTwo - three",
         {{.isList = true, .items = {"One", "Two - three"}}}},
        {"a single line break stays inside its paragraph",
         "First line\nsecond line",
         {{.text = "First line\nsecond line"}}},
        {"equal paragraphs each count",
         "Again.\n\nAgain.",
         {{.text = "Again."}, {.text = "Again."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HelpAnswer::paragraphs(c.answer), c.paragraphs);
    }
}

// Gives the tests a model that is made but not bootstrapped, which is enough for showing help and
// changing the window's section.
class HelpViewTest : public ::testing::Test {
protected:
    void SetUp() override { model = computer.makeModel(); }

    // The answer is always a text, a list of two and a text, so a test can count on two paragraphs
    // and one list; only the actions differ.
    static HelpTopic topic(std::vector<HelpAction> actions) {
        return {.id = QStringLiteral("test"),
                .kind = HelpTopic::Kind::answer,
                .question = QStringLiteral("Why?"),
                .answer = QStringLiteral("Because.\n\n- One\n- Two\n\nSo there."),
                .actions = std::move(actions)};
    }

    static QStringList buttonTitles(const QWidget& widget) {
        QStringList titles;
        for (const QPushButton* button : widget.findChildren<QPushButton*>())
            titles << button->text();
        return titles;
    }

    EarlierJobsEnded earlier;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    // Declared last and so destroyed first, while the computer it was made from still exists.
    std::unique_ptr<AppModel> model;
};

TEST_F(HelpViewTest, TheAnswerShowsItsParagraphsAndAButtonPerActionThatTheModelPerforms) {
    HelpAnswer answer(*model, topic({HelpAction::projects, HelpAction::tasks}));
    QStringList texts;
    for (const QLabel* label : answer.findChildren<QLabel*>(QStringLiteral("paragraph")))
        texts << label->text();
    EXPECT_EQ(texts, QStringList({"Because.", "So there."}));
    const auto lists = answer.findChildren<NoteList*>(QStringLiteral("bulletList"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->rowCount(), 2);
    EXPECT_EQ(buttonTitles(answer), QStringList({"Open Projects", "Open Tasks"}));

    // Action buttons are found by an object name that matches the action, here "tasks", not by
    // their title.
    answer.findChild<QPushButton*>(QStringLiteral("tasks"))->click();
    EXPECT_EQ(model->windowSection(), MainWindowSection::tasks);
}

TEST_F(HelpViewTest, NoActionsOrActionsTurnedOffLeaveNoButtonRow) {
    const HelpAnswer none(*model, topic({}));
    // The final false turns the actions off although the topic has one. Both answers must lack the
    // "actions" container itself, as an empty row could still take up space.
    const HelpAnswer off(*model, topic({HelpAction::projects}), 12, false);
    for (const HelpAnswer* answer : {&none, &off}) {
        EXPECT_EQ(answer->findChild<QWidget*>(QStringLiteral("actions")), nullptr);
        EXPECT_TRUE(buttonTitles(*answer).isEmpty());
    }
}

TEST_F(HelpViewTest, ALinkToAMissingTopicTakesNoRoom) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // With no margins and no spacing, the row's size hint is the link's share alone, so 0 below
    // means that the link takes nothing.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* link = new HelpLink(*model, QStringLiteral("no-such-topic"));
    layout->addWidget(link);
    row.show();
    // Even an explicit show() must not bring up a link without a topic.
    link->show();
    EXPECT_FALSE(link->hasTopic());
    EXPECT_FALSE(link->isVisible());
    EXPECT_EQ(row.sizeHint().width(), 0);
}

// Every topic's popover opens as tall as its answer at its width, also where that is more
// than two thirds of the screen: no paragraph, list or button of it is cut.
TEST_F(HelpViewTest, EachPopoverShowsItsWholeAnswer) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const HelpTopic& topic : HelpBook::all()) {
        SCOPED_TRACE(topic.id.toStdString());
        HelpLink link(*model, topic.id);
        link.show();
        link.button()->click();
        ASSERT_TRUE(link.isOpen());
        HelpPopover& popover = *link.popover();
        // Lets pending layout and resize events run, so the sizes read below are the final ones.
        QCoreApplication::processEvents();
        // The height that the whole popover, margins included, needs at the width it was really
        // given.
        const int needed = popover.layout()->totalHeightForWidth(popover.width());
        if (needed > room.height())
            continue; // taller than the screen: no window shows it whole
        EXPECT_EQ(popover.height(), needed);
        for (QWidget* part : popover.content()->findChildren<QWidget*>()) {
            // Looks only at visible direct children of the content; deeper widgets are placed by
            // their own parents.
            if (!part->isVisibleTo(&popover) || part->parentWidget() != popover.content())
                continue;
            const QRect place(part->mapTo(&popover, QPoint(0, 0)), part->size());
            EXPECT_TRUE(popover.rect().contains(place)) << part->objectName().toStdString();
            // Wrapped text can lie inside the popover and still be cut, so such a part must also
            // be as tall as its own width demands.
            if (part->hasHeightForWidth()) {
                EXPECT_GE(part->height(), part->heightForWidth(part->width()))
                    << part->objectName().toStdString();
            }
        }
        popover.close();
    }
}

TEST_F(HelpViewTest, TheLinkOpensAndClosesItsPopoverAndAllHelpClosesItFirst) {
    // Dereferenced without a check: the help book must contain the topic "offline". The copy keeps
    // the expected texts at hand for the whole test.
    const HelpTopic offline = *HelpBook::topic(QStringLiteral("offline"));
    HelpLink link(*model, offline.id);
    link.show();
    EXPECT_EQ(link.button()->text(), QStringLiteral("How does this work?"));
    EXPECT_EQ(link.button()->toolTip(), offline.question);

    link.button()->click();
    ASSERT_TRUE(link.isOpen());
    QWidget* content = link.popover()->content();
    EXPECT_EQ(content->findChild<QLabel*>(QStringLiteral("question"))->text(), offline.question);
    // In the popover the topic's actions are always offered.
    EXPECT_EQ(buttonTitles(*content),
              QStringList({"Check the studio folder now", "Open Studio settings"}));
    link.button()->click();
    EXPECT_FALSE(link.isOpen());

    link.button()->click();
    // Starts as true so that the test also fails if the section never changes and the handler
    // below is not called.
    bool openWhenHelpShown = true;
    // Records whether the popover is open at the moment the section changes; checking only after
    // the click could not tell which came first. With the link as context object, the connection
    // ends when the link is destroyed.
    QObject::connect(model.get(), &AppModel::windowSectionChanged, &link,
                     [&] { openWhenHelpShown = link.isOpen(); });
    link.popover()
        ->content()
        ->findChild<QAbstractButton*>(QStringLiteral("allHelpButton"))
        ->click();
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(openWhenHelpShown);
    EXPECT_EQ(model->helpTopic(), offline.id);
    EXPECT_EQ(model->windowSection(), MainWindowSection::help);
}

} // namespace
} // namespace vok
