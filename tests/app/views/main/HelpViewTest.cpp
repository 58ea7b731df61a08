/*
 * Tests the help screen, first through static functions that give the state, topics and sentences
 * for a query, then on a screen built over a model. A fixture types into the search field, presses
 * cards or asks the model for a topic, and reads back titles, open cards and the scroll position.
 * The screen remembers which cards the reader opened across a search, while a search shows the
 * cards it found open regardless. The expected 24 is the number of topics in the help book, so
 * adding one changes these tests.
 */
#include "app/views/main/HelpView.h"

#include "../ScreenHarness.h"
#include "../components/ShownMessages.h"
#include "Fixtures.h"
#include "app/views/components/HelpAnswer.h"
#include "model/HelpBook.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;
using State = HelpView::State;

std::vector<QString> ids(const std::vector<HelpTopic>& topics) {
    std::vector<QString> result;
    for (const HelpTopic& topic : topics)
        result.push_back(topic.id);
    return result;
}

TEST(HelpTextsTest, TheListShowsTheBookTheResultsOrNothingFound) {
    struct Case {
        const char* query;
        State state;
        qsizetype results;
    };
    // Spaces and tabs alone count as no query and leave the screen browsing. Punctuation is a
    // query, even though it holds no word to look for.
    const Case cases[] = {
        {"", State::browse, 24},
        {"  \t", State::browse, 24},
        // No word at all: the whole book comes back, as results.
        {"?!", State::results, 24},
        {"reassign", State::results, 1},
        {"qqqzzz", State::nothingFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const HelpView::Listing listing = HelpView::listing(QString::fromUtf8(c.query));
        EXPECT_EQ(listing.state, c.state);
        EXPECT_EQ(qsizetype(listing.results.size()), c.results);
    }
    // A count of 24 would also fit a shuffled list, so the order is compared with the book itself.
    EXPECT_EQ(ids(HelpView::listing(QStringLiteral("?!")).results), ids(HelpBook::all()))
        << "book order, tips first";
}

TEST(HelpTextsTest, CountsAndSentencesReadAsWritten) {
    // Only 1 takes the singular; 0 reads as a plural.
    EXPECT_EQ(HelpView::answersTitle(1), QStringLiteral("1 answer"));
    EXPECT_EQ(HelpView::answersTitle(0), QStringLiteral("0 answers"));
    EXPECT_EQ(HelpView::answersTitle(24), QStringLiteral("24 answers"));
    // The query is quoted as typed, with its outer spaces, although the listing ignores spaces
    // when it decides whether there is a query.
    EXPECT_EQ(HelpView::nothingFoundText(QStringLiteral(" lost  ")),
              QStringLiteral("Nothing here answers “ lost  ”."));
    // Percent signs in the query must come through untouched. A text filled in by repeated
    // QString::arg calls could take the typed %1 for a place still to be filled.
    EXPECT_EQ(HelpView::nothingFoundText(QStringLiteral("%1 50%")),
              QStringLiteral("Nothing here answers “%1 50%”."));
    EXPECT_EQ(HelpView::closingText(QStringLiteral("0")),
              QStringLiteral("Vok 0. Everything here works without an internet connection, and "
                             "so does Vok."));
}

// The view is a member here and so is constructed after both bases. The harness therefore gets a
// reference to it and a function that makes it, and the model is bootstrapped in the constructor's
// body before a test asks for the screen.
class HelpScreenTest : public ModelTest, public ScreenHarness<HelpView> {
protected:
    HelpScreenTest()
        : ScreenHarness(openedLate(view, [this] { return std::make_unique<HelpView>(*model); })) {
        run(model->bootstrap());
    }
    ~HelpScreenTest() override {
        // The view was made on a reference to the model, so it goes first. The last drain lets
        // work that was still queued run before the next test.
        view.reset();
        model.reset();
        VirtualTime::drain();
    }

    void type(const QString& text) {
        auto* field = part<QLineEdit>("searchField");
        field->setText(text);
        // QLineEdit emits textEdited for a user's typing and not for setText, so the signal is
        // sent by hand to make this count as typing.
        Q_EMIT field->textEdited(text);
        VirtualTime::drain();
    }
    QStringList sectionTitles() {
        QStringList titles;
        for (auto* label : shown().findChildren<QLabel*>(QStringLiteral("sectionTitle")))
            titles << label->text();
        return titles;
    }
    QStringList expanded() {
        QStringList open;
        // The ids come in the order of the widget tree, not in the order in which the cards were
        // opened.
        for (HelpCard* card : shown().findChildren<HelpCard*>())
            if (card->isExpanded())
                open << card->topic().id;
        return open;
    }
    QString chevron(const QString& id) {
        // The card must be in the list at this moment: card() gives null for one that the search
        // hides. The same goes for press.
        return shown().card(id)->findChild<QWidget*>("chevron")->property("symbol").toString();
    }
    void press(const QString& id) {
        QAbstractButton* row = shown().card(id)->row();
        // A real click near the row's top left corner, so the test also notices when something
        // lying over the row takes the mouse.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 4));
        VirtualTime::drain();
    }
    int scrolled() { return part<QScrollArea>("helpScroll")->verticalScrollBar()->value(); }
    // Where the card's top would be scrolled to: its top, or as far as the list goes.
    int scrollTarget(const QString& id) {
        QScrollBar* bar = part<QScrollArea>("helpScroll")->verticalScrollBar();
        // With a card at 1800 and a bar that ends at 1500, the target is 1500. Ask after the
        // layout has settled, since opening or closing cards changes both numbers.
        return std::min(shown().cardTop(id), bar->maximum());
    }
    // Lets the list settle, then ends the scroll's animation.
    void finishScrolling() {
        VirtualTime::drain();
        auto* animation = shown().findChild<QPropertyAnimation*>(QStringLiteral("scrollAnimation"));
        // Jumping to the full duration puts the bar at its end value without waiting. A list that
        // had no need to move is left alone.
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
        VirtualTime::drain();
    }

    std::unique_ptr<HelpView> view;
};

TEST_F(HelpScreenTest, BrowsingShowsTheTipsThenEachGroupWithEveryCardClosed) {
    EXPECT_EQ(shown().subtitle(), QStringLiteral("What people ask most"));
    EXPECT_EQ(sectionTitles(),
              QStringList({"HOW DO I…", "GETTING STARTED", "THE STUDIO FOLDER", "ADMINISTRATIONS",
                           "HOURS AND TIMESHEETS", "THE APP ITSELF"}));
    EXPECT_EQ(shown().findChildren<HelpCard*>().size(), 24);
    EXPECT_EQ(expanded(), QStringList());
    EXPECT_EQ(chevron(QStringLiteral("tip-note")), QStringLiteral("chevron.right"));
    EXPECT_FALSE(shows("clearSearchButton"));
    EXPECT_EQ(part<QLabel>("closing")->text(), HelpView::closingText(model->currentVersion()));
}

TEST_F(HelpScreenTest, SearchingListsTheAnswersOpenAndNamesWhatFoundNothing) {
    struct Case {
        const char* query;
        QStringList sections;
        int cards;
        bool clearButton;
    };
    // The cases run on one screen, each starting from what the last one left. The final empty
    // query thus also shows that the cards a search had opened close again.
    const Case cases[] = {
        {"  ",
         {"HOW DO I…", "GETTING STARTED", "THE STUDIO FOLDER", "ADMINISTRATIONS",
          "HOURS AND TIMESHEETS", "THE APP ITSELF"},
         24,
         true},
        {"reassign", {"1 ANSWER"}, 1, true},
        {"?!", {"24 ANSWERS"}, 24, true},
        {"qqq zzz ", {}, 0, true},
        {"",
         {"HOW DO I…", "GETTING STARTED", "THE STUDIO FOLDER", "ADMINISTRATIONS",
          "HOURS AND TIMESHEETS", "THE APP ITSELF"},
         24,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        type(QString::fromUtf8(c.query));
        EXPECT_EQ(sectionTitles(), c.sections);
        EXPECT_EQ(shown().findChildren<HelpCard*>().size(), c.cards);
        // Two rules differ for "  ": the list trims the query and keeps browsing with closed
        // cards, while the clear button follows the raw text and shows.
        const bool searching = !QString::fromUtf8(c.query).trimmed().isEmpty();
        EXPECT_EQ(expanded().size(), searching ? c.cards : 0);
        EXPECT_EQ(shows("clearSearchButton"), c.clearButton);
        EXPECT_EQ(shows("nothingFound"), c.cards == 0);
        EXPECT_TRUE(shows("closing"));
    }
    // The loop ended on an empty field, so a query has to be typed again before the button can
    // clear one.
    type(QStringLiteral("qqq zzz "));
    EXPECT_EQ(part<QLabel>("nothingTitle")->text(),
              QStringLiteral("Nothing here answers “qqq zzz ”."));
    part<QAbstractButton>("clearSearchButton")->click();
    EXPECT_EQ(part<QLineEdit>("searchField")->text(), QString());
    EXPECT_EQ(shown().findChildren<HelpCard*>().size(), 24);
}

TEST_F(HelpScreenTest, PressingARowOpensAndClosesItsCardAlone) {
    const QString note = QStringLiteral("tip-note");
    const QString search = QStringLiteral("tip-search");
    press(note);
    EXPECT_EQ(expanded(), QStringList({note}));
    EXPECT_EQ(chevron(note), QStringLiteral("chevron.down"));
    // isVisibleTo asks whether the answer would show if the view did, so the view need not be on
    // screen.
    EXPECT_TRUE(shown().card(note)->findChild<HelpAnswer*>()->isVisibleTo(view.get()));
    press(search);
    // Opening a second card leaves the first one open: this is no accordion.
    EXPECT_EQ(expanded(), QStringList({note, search}));
    press(note);
    EXPECT_EQ(expanded(), QStringList({search}));
    EXPECT_EQ(chevron(note), QStringLiteral("chevron.right"));
}

TEST_F(HelpScreenTest, PressingARowWhileSearchingShowsOnceTheSearchIsCleared) {
    const QString note = QStringLiteral("tip-note");
    const QString search = QStringLiteral("tip-search");
    // The remembered set goes from {note} to {} with the press on note during the search, then to
    // {search}. The screen shows none of this until the query is cleared.
    press(note);
    type(QStringLiteral("?!"));
    press(note);
    press(search);
    EXPECT_TRUE(shown().card(note)->isExpanded()) << "every card stays open while searching";
    EXPECT_TRUE(shown().card(search)->isExpanded());
    type(QString());
    EXPECT_EQ(expanded(), QStringList({search}));
}

// Return on a question, as a reader meets it: the row says it opens something and whether it
// is open, tells each change, and the answer is read out once as it opens; closing reads
// nothing. Every row says so, open or closed, searching or not.
TEST_F(HelpScreenTest, ReturnOnAQuestionSaysItOpenedAndReadsTheAnswer) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    // Keyboard focus needs an active window, so unlike in the other tests the screen is really
    // shown and activated first.
    shown().show();
    shown().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown()));
    HelpCard* card = shown().card(QStringLiteral("tip-note"));
    QAbstractButton* row = card->row();
    const auto state = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->state();
    };
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row->hasFocus());
    EXPECT_TRUE(state(row).expandable);
    EXPECT_FALSE(state(row).expanded);

    // Listening starts once the row has the focus, so that what is heard belongs to the key press.
    ShownMessages heard;
    QTest::keyClick(row, Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_TRUE(card->isExpanded());
    EXPECT_TRUE(state(row).expanded);
    EXPECT_EQ(heard.expansions(), QStringList{QStringLiteral("cardRow: expanded")});
    const QString answer = HelpAnswer::spokenText(card->topic().answer);
    EXPECT_EQ(heard.said(), QStringList{answer});
    EXPECT_TRUE(answer.startsWith(HelpAnswer::paragraphs(card->topic().answer).front().text))
        << answer.toStdString();

    // Emptied between the two presses, or the answer read at opening would be counted against
    // closing.
    heard.clear();
    QTest::keyClick(row, Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_FALSE(card->isExpanded());
    EXPECT_FALSE(state(row).expanded);
    EXPECT_EQ(heard.expansions(), QStringList{QStringLiteral("cardRow: collapsed")});
    EXPECT_EQ(heard.said(), QStringList());

    QStringList misread;
    // "?!" lists the whole book open, and the empty query brings it back closed, so both states
    // are checked on all rows.
    for (const QString& query : {QStringLiteral("?!"), QString()}) {
        type(query);
        // The reported state is compared with the card's own. The flags in QAccessible::State are
        // bit fields, hence the cast to bool before comparing.
        for (HelpCard* each : shown().findChildren<HelpCard*>())
            if (!state(each->row()).expandable ||
                bool(state(each->row()).expanded) != each->isExpanded())
                misread << query + u'/' + each->topic().id;
    }
    EXPECT_EQ(misread, QStringList());
}

TEST_F(HelpScreenTest, ATopicAskedForBeforeTheScreenShowsOpensAtTheTop) {
    // The last answer of the middle group: far enough down to need a scroll.
    const QString id = HelpBook::topics(HelpTopic::Group::books).back().id;
    model->openHelp(id);
    EXPECT_EQ(model->windowSection(), MainWindowSection::help);
    shown();
    // The request is cleared once it has been served, so it can't open the card a second time.
    EXPECT_EQ(model->helpTopic(), std::nullopt);
    EXPECT_EQ(expanded(), QStringList({id}));
    EXPECT_GT(shown().cardTop(id), 0);
    // No animation is finished here first: a screen that opens on a topic has to stand at it right
    // away.
    EXPECT_EQ(scrolled(), scrollTarget(id));
    // If the list had no room to scroll, both sides above would be 0 and equal without any
    // scrolling.
    EXPECT_GT(scrolled(), 0);
}

TEST_F(HelpScreenTest, ATopicAskedForWhileShownClearsTheSearchAndScrollsToIt) {
    const QString id = HelpBook::topics(HelpTopic::Group::hours).front().id;
    // Leaves an open card and a query behind, so that the request has something to undo:
    // afterwards the asked topic is the one open card.
    press(QStringLiteral("tip-note"));
    type(QStringLiteral("reassign"));
    ASSERT_EQ(shown().card(id), nullptr) << "the search hides the card";

    model->openHelp(id);
    finishScrolling();
    EXPECT_EQ(model->helpTopic(), std::nullopt);
    EXPECT_EQ(shown().query(), QString());
    EXPECT_EQ(part<QLineEdit>("searchField")->text(), QString());
    EXPECT_FALSE(shows("clearSearchButton"));
    EXPECT_EQ(expanded(), QStringList({id}));
    EXPECT_GT(scrolled(), 0);
    EXPECT_EQ(scrolled(), scrollTarget(id));

    // Asked again after the user closed it and scrolled away: served again.
    press(id);
    // Serving the first request cleared it in the model, which is why the same id can be asked for
    // again and is noticed.
    part<QScrollArea>("helpScroll")->verticalScrollBar()->setValue(0);
    model->openHelp(id);
    finishScrolling();
    EXPECT_EQ(expanded(), QStringList({id}));
    EXPECT_EQ(scrolled(), scrollTarget(id));
}

TEST_F(HelpScreenTest, ARequestedTipOrUnknownTopicIsServedAndCleared) {
    shown();
    model->openHelp(QStringLiteral("tip-deleted"));
    finishScrolling();
    EXPECT_EQ(expanded(), QStringList({"tip-deleted"}));
    EXPECT_EQ(scrolled(), scrollTarget(QStringLiteral("tip-deleted")));

    model->openHelp(QStringLiteral("no-such-topic"));
    finishScrolling();
    EXPECT_EQ(model->helpTopic(), std::nullopt);
    EXPECT_EQ(expanded(), QStringList());
    // An unknown id is handled like any other: it closes the card that was open and is remembered
    // as open itself, but no card matches it, so none shows as expanded.
    EXPECT_EQ(shown().openTopics(), QSet<QString>({"no-such-topic"}));
}

} // namespace
} // namespace vok
