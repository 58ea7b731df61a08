/*
 * Checks the built-in help: its fixed list of topics, the lookups over it, its wording and its
 * search. The book is one list that is built once, with quick tips first and longer answers after
 * them, and lookups by id or group read from it. Search takes a query and any list of topics,
 * scores each topic by where the words occur and returns the matches with the best first. Many
 * expectations are literal text or literal rankings, so a change to the wording of a topic can
 * change the search results expected here too.
 */
#include "model/HelpBook.h"
#include "common/Printers.h"
#include "model/HotKey.h"
#include "update/UpdateServer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <unordered_set>

namespace vok {
namespace {

// Reduces topics to their ids in order, so that a failing comparison prints a short list instead
// of whole texts.
QStringList idsOf(const std::vector<HelpTopic>& topics) {
    QStringList ids;
    for (const HelpTopic& topic : topics)
        ids.append(topic.id);
    return ids;
}

// Returns a reference into the book, which stays valid because the book is built once and kept.
const HelpTopic& bookTopic(const char* id) {
    for (const HelpTopic& topic : HelpBook::all()) {
        if (topic.id == QLatin1String(id))
            return topic;
    }
    ADD_FAILURE() << "no topic " << id;
    // An unknown id marks the test as failed but does not stop it, so some topic has to be
    // returned. This relies on the book not being empty.
    return HelpBook::all().front();
}

TEST(HelpBook, holdsTwelveTipsThenTwelveAnswersBuiltOnce) {
    const auto& book = HelpBook::all();
    // Comparing addresses shows that both calls give the same list and not an equal copy.
    EXPECT_EQ(&book, &HelpBook::all());
    EXPECT_EQ(idsOf(book),
              (QStringList{"tip-change-hours", "tip-note",          "tip-wrong-project",
                           "tip-other-books",  "tip-import",        "tip-start-anywhere",
                           "tip-search",       "tip-hand-in-month", "tip-archive-project",
                           "tip-switch-books", "tip-deleted",       "tip-internal-quick",
                           "administrations",  "studio-folder",     "offline",
                           "invite",           "handing-in",        "numbers",
                           "forgot-to-stop",   "correcting",        "two-macs",
                           "updates",          "internal",          "where-data"}));
    // The kind has to agree with the position, since the quick tips are expected to be the first
    // twelve entries.
    for (size_t i = 0; i < book.size(); ++i) {
        EXPECT_EQ(book[i].kind, i < 12 ? HelpTopic::Kind::tip : HelpTopic::Kind::answer)
            << book[i].id.toStdString();
        EXPECT_FALSE(book[i].question.isEmpty());
        EXPECT_FALSE(book[i].keywords.isEmpty());
        // Search compares lower-cased text, and this keeps the keywords stored in that form.
        for (const QString& keyword : book[i].keywords)
            EXPECT_EQ(keyword, keyword.toLower());
        // Paragraphs are separated by exactly one empty line, with nothing around them.
        EXPECT_FALSE(book[i].answer.contains(QStringLiteral("\n\n\n")));
        // Together with the check above, this lets a paragraph be recognised by a single empty
        // line, which the paragraph counts further down depend on.
        EXPECT_EQ(book[i].answer, book[i].answer.trimmed());
    }
    const QStringList ids = idsOf(book);
    // A set drops duplicates, so 24 means that no id occurs twice; a lookup by id can then mean
    // one topic only.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 24);
}

TEST(HelpBook, quickTipsAndGroupsFollowBookOrder) {
    EXPECT_EQ(idsOf(HelpBook::quickTips()), idsOf(HelpBook::all()).mid(0, 12));
    const struct {
        HelpTopic::Group group;
        QStringList ids;
    } groups[] = {
        {HelpTopic::Group::start, {"administrations"}},
        {HelpTopic::Group::studio, {"studio-folder", "offline", "invite"}},
        {HelpTopic::Group::books, {"numbers"}},
        {HelpTopic::Group::hours, {"handing-in", "forgot-to-stop", "correcting", "internal"}},
        {HelpTopic::Group::app, {"two-macs", "updates", "where-data"}},
    };
    // Only answers are listed under a group. "tip-import" also belongs to the app group, yet it is
    // absent from that list, and the five lists together hold twelve ids, one for each answer.
    for (const auto& g : groups)
        EXPECT_EQ(idsOf(HelpBook::topics(g.group)), g.ids) << g.group.rawValue().toStdString();
}

TEST(HelpBook, topicMatchesTheIdExactly) {
    ASSERT_TRUE(HelpBook::topic(u"offline").has_value());
    EXPECT_EQ(HelpBook::topic(u"offline")->question,
              QStringLiteral("Why does it say OFFLINE, and are my hours safe?"));
    // The id is a key and not typed text, so neither case nor a trailing blank is forgiven, and an
    // empty id finds nothing.
    EXPECT_FALSE(HelpBook::topic(u"Offline").has_value());
    EXPECT_FALSE(HelpBook::topic(u"offline ").has_value());
    EXPECT_FALSE(HelpBook::topic(u"").has_value());
}

TEST(HelpBook, topicsCarryTheirGroupsKeywordsAndActions) {
    const HelpTopic& tip = bookTopic("tip-import");
    EXPECT_EQ(tip.group, HelpTopic::Group::app);
    EXPECT_EQ(tip.question, QStringLiteral("How do I import hours from another computer?"));
    EXPECT_EQ(tip.keywords, (QStringList{"import", "another computer", "old computer", "transfer",
                                         "vok file", "restore"}));
    // The order of the actions is compared too, not just which ones there are.
    EXPECT_EQ(tip.actions,
              (std::vector<HelpAction>{HelpAction::importFile, HelpAction::exportForAnotherMac}));
    // A topic may have no actions, so whoever shows one has to cope with an empty list.
    EXPECT_TRUE(bookTopic("tip-deleted").actions.empty());
    EXPECT_EQ(bookTopic("offline").actions,
              (std::vector<HelpAction>{HelpAction::shareNow, HelpAction::studioSettings}));
    EXPECT_EQ(bookTopic("where-data").group, HelpTopic::Group::app);
}

TEST(HelpBook, answersAreWordForWord) {
    EXPECT_EQ(bookTopic("tip-deleted").answer,
              QStringLiteral("Yes. Deleted sessions are hidden, not destroyed: open Deleted and "
                             "put it back."));
    EXPECT_EQ(bookTopic("offline").answer,
              QStringLiteral(
                  "Your hours are safe. Everything is written to this computer the moment a timer "
                  "starts, before anything is shared and whether or not the NAS is mounted. "
                  "Tracking carries on exactly as normal, and what is waiting goes to the studio "
                  "as soon as the folder is back.\n\n"
                  "OFFLINE means Vok cannot reach the studio folder right now. Click the word in "
                  "the panel and it says which of the three it is:\n\n"
                  "- The drive is not connected. Connect it, from the card itself or by "
                  "connecting to the server in the file manager.\n"
                  "- The folder moved or was renamed. Choose it again in Studio settings.\n"
                  "- This account cannot write to it. Whoever manages the NAS can give you write "
                  "access."));
    EXPECT_TRUE(bookTopic("studio-folder")
                    .answer.contains(QStringLiteral("inside a hidden \".vok\" folder within")));
    // The host comes from the update server's own settings, so the answer must name the address
    // that is really asked, also after that setting changes.
    EXPECT_TRUE(bookTopic("updates").answer.startsWith(
        QStringLiteral("Vok asks ") + UpdateServer::maker().manifestURL.host() +
        QStringLiteral(" which version is the newest, when it starts and once a day")));
    // Each empty line separates two paragraphs, so 2 separators mean three paragraphs here and 3
    // mean four in the next check.
    EXPECT_EQ(bookTopic("updates").answer.count(QStringLiteral("\n\n")), 2);
    EXPECT_EQ(bookTopic("numbers").answer.count(QStringLiteral("\n\n")), 3);
}

TEST(HelpBook, answersUseLinuxWords) {
    // The text of the hot key is pinned here once; the answer below is then built from the
    // constant, so the help can't name another key than the constant does.
    EXPECT_EQ(kHotKeyText, u"Super+Alt+T");
    EXPECT_EQ(bookTopic("tip-start-anywhere").answer,
              kHotKeyText.toString() +
                  " starts your last project, or stops the running session, from any app. With "
                  "the panel open and its search empty, Space pauses and resumes, Return "
                  "resumes, and Ctrl+Return stops.");
    // Fragments instead of whole answers: each pins one statement and leaves the rest of its
    // answer free to be reworded. An id may appear more than once when several statements of one
    // topic matter.
    const struct {
        const char* id;
        const char* text;
    } sentences[] = {
        {"tip-import", "On the other computer: History, Export, Export as a Vok file."},
        {"tip-switch-books", "With the name at the foot of the panel, or in Administrations."},
        {"administrations", "it is kept on this computer and nowhere else."},
        {"studio-folder", "One folder that every computer in the studio mounts"},
        {"studio-folder", "Each computer writes only its own files"},
        {"invite", "If their computer has not mounted the NAS yet"},
        {"invite", "makes one small file, which you can send by mail or chat, or put on the NAS."},
        {"handing-in", "They are written to this computer first, always."},
        {"forgot-to-stop", "A computer that sleeps all night writes down the day"},
        {"two-macs", "export a Vok file from History, under Another computer, and open it "
                     "there. Before anything is written, the other computer shows"},
        {"updates", "nothing about you, your computer or your hours"},
        {"updates", "A newer version puts a dot on the clock in the tray and a line"},
        {"where-data", "In a database in ~/.local/share/Vok, one file per administration. "
                       "Settings has a button to show it in the file manager."},
        {"where-data", "What leaves this computer leaves only"},
    };
    for (const auto& s : sentences)
        EXPECT_TRUE(bookTopic(s.id).answer.contains(QString::fromUtf8(s.text)))
            << s.id << ": " << s.text;
    EXPECT_EQ(bookTopic("two-macs").question,
              QStringLiteral("Can I use Vok on two computers, or move to a new one?"));

    // None of the other platform's words is left in anything the book shows or searches.
    const QRegularExpression otherPlatform(
        QStringLiteral("\\bmacs?\\b|finder|menu bar|option-|command-|application support|"
                       "library|connect to server|disk image|airdrop"),
        QRegularExpression::CaseInsensitiveOption);
    // The word boundaries in the pattern belong to its first alternative only, so "machine" passes
    // while the other words are also caught inside longer ones. Ids and raw values such as
    // "two-macs" and "exportForAnotherMac" are not collected, because they are keys and not shown
    // text.
    for (const HelpTopic& topic : HelpBook::all()) {
        QStringList texts{topic.question, topic.answer};
        // Keywords are searched even though they may not be visible, so they have to follow the
        // same vocabulary.
        texts += topic.keywords;
        for (const HelpAction action : topic.actions)
            texts.append(action.title());
        for (const QString& text : texts)
            EXPECT_FALSE(otherPlatform.match(text).hasMatch())
                << topic.id.toStdString() << ": " << text.toStdString();
    }
}

TEST(HelpGroupsAndActions, carryTheirTitlesAndRawValues) {
    QStringList groups;
    for (HelpTopic::Group group : HelpTopic::Group::allCases()) {
        groups.append(group.rawValue() + QLatin1Char('=') + group.title());
        // The id of a group has to lead back to the same group, so it can be stored or passed on
        // as text. The actions get the same check below.
        EXPECT_EQ(HelpTopic::Group::fromRawValue(group.id()), group);
    }
    EXPECT_EQ(groups, (QStringList{"start=Getting started", "studio=The studio folder",
                                   "books=Administrations", "hours=Hours and timesheets",
                                   "app=The app itself"}));
    // Raw values match exactly, just like topic ids: a capital letter gives no group, and a
    // trailing blank gives no action further down.
    EXPECT_FALSE(HelpTopic::Group::fromRawValue(u"Start").has_value());

    QStringList actions;
    for (HelpAction action : HelpAction::allCases()) {
        actions.append(action.rawValue() + QLatin1Char('=') + action.title());
        EXPECT_EQ(HelpAction::fromRawValue(action.id()), action);
    }
    EXPECT_EQ(
        actions,
        (QStringList{"studioSettings=Open Studio settings", "administrations=Open Administrations",
                     QString::fromUtf8("saveInvitation=Save an invitation\xE2\x80\xA6"),
                     "projects=Open Projects", "tasks=Open Tasks", "personal=Open Personal",
                     "history=Open History", "checkForUpdate=Check for an update",
                     "shareNow=Check the studio folder now",
                     QString::fromUtf8("exportForAnotherMac=Export as a Vok file\xE2\x80\xA6"),
                     QString::fromUtf8("importFile=Import a Vok file\xE2\x80\xA6")}));
    EXPECT_FALSE(HelpAction::fromRawValue(u"history ").has_value());
    // Needs both a hash and an equality for actions. Eleven elements left in the set mean that no
    // two of the eleven cases are taken for the same one.
    std::unordered_set<HelpAction> set(HelpAction::allCases().begin(),
                                       HelpAction::allCases().end());
    EXPECT_EQ(set.size(), 11u);
}

TEST(HelpBookSearch, queriesWithoutWordsGiveTheListBack) {
    // Deliberately not in book order, with the book's last topic first, so that a search which
    // fell back to the whole book or sorted the list would be noticed.
    std::vector<HelpTopic> list{bookTopic("where-data"), bookTopic("tip-note"),
                                bookTopic("offline")};
    // White space and punctuation hold no letters or numbers, so these queries contain no words.
    // They count as no filter, unlike a word that occurs nowhere, which gives an empty list.
    for (const char16_t* query : {u"", u"   ", u" \n", u"?!-", u"\u2014 \u2026"})
        EXPECT_EQ(idsOf(HelpBook::search(query, list)), idsOf(list))
            << QString::fromUtf16(query).toStdString();
}

TEST(HelpBookSearch, ranksTheWholeBook) {
    const struct {
        const char16_t* query;
        QStringList ids;
    } cases[] = {
        // The offline answer names the file manager, which lifts it past the invitation.
        {u"Vok-File",
         {"two-macs", "tip-import", "where-data", "updates", "studio-folder", "offline", "invite",
          "tip-change-hours", "numbers", "forgot-to-stop", "correcting"}},
        {u"month", {"tip-hand-in-month", "handing-in"}},
        {u"OFFLINE", {"offline"}},
        {u"two studios!", {"administrations", "tip-switch-books", "two-macs", "studio-folder"}},
        // The topics that spoke of a Mac speak of a computer, in the same order.
        {u"computer",
         {"tip-import", "two-macs", "invite", "administrations", "studio-folder", "offline",
          "handing-in", "forgot-to-stop", "updates", "where-data"}},
        {u"file manager",
         {"where-data", "tip-import", "two-macs", "offline", "studio-folder", "invite"}},
        {u"tray", {"updates"}},
        {u"server", {"offline", "where-data"}},
        {u"zzz", {}},
    };
    // Punctuation separates words and case is ignored, so "Vok-File" searches for "vok" and
    // "file". These lists depend on the texts of the whole book: adding a word to one answer can
    // add that topic to a list or move it up.
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(HelpBook::search(c.query, HelpBook::all())), c.ids)
            << QString::fromUtf16(c.query).toStdString();
}

// Builds a topic from the three fields that search reads. Kind and group are fixed and there are
// no actions, so differences in rank come from the question, the answer and the keywords.
HelpTopic made(const char* id, const char16_t* question, const char16_t* answer,
               QStringList keywords = {}) {
    return HelpTopic{QLatin1String(id),
                     HelpTopic::Kind::answer,
                     HelpTopic::Group::start,
                     QString::fromUtf16(question),
                     QString::fromUtf16(answer),
                     std::move(keywords),
                     {}};
}

TEST(HelpBookSearch, scoresEachWordOncePerField) {
    // Three keywords holding the word still score 6, below keyword and question (10).
    const HelpTopic threeKeywords = made("three", u"", u"", {"zed", "zeds", "a zed"});
    const HelpTopic keywordAndQuestion = made("kq", u"Zed?", u"", {"zed"});
    // The topic with three keywords is given first, so it would stay first on a tie. Counting
    // every keyword would give it 18 points against 10 and also put it first; only one count per
    // field yields this order.
    EXPECT_EQ(idsOf(HelpBook::search(u"zed", {threeKeywords, keywordAndQuestion})),
              (QStringList{"kq", "three"}));

    // Question and answer together score 4, below answer (1) plus question (4) of two words.
    const HelpTopic both = made("both", u"alpha", u"alpha");
    const HelpTopic split = made("split", u"beta", u"alpha");
    // A topic needs only one of the words to be found, since "both" lacks "beta" and is still
    // returned. If its answer counted on top of its question, it would reach 5 as well, and the
    // tie would leave it in front as given.
    EXPECT_EQ(idsOf(HelpBook::search(u"alpha beta", {both, split})),
              (QStringList{"split", "both"}));

    // Equal scores keep the given order; words also score inside longer words.
    const HelpTopic first = made("first", u"download", u"");
    const HelpTopic second = made("second", u"do it", u"");
    // Searching in both orders shows that a tie is settled by position in the list and not by id
    // or text. "download" contains "do" and scores as much as the separate word.
    EXPECT_EQ(idsOf(HelpBook::search(u"do", {first, second})), (QStringList{"first", "second"}));
    EXPECT_EQ(idsOf(HelpBook::search(u"do", {second, first})), (QStringList{"second", "first"}));
}

TEST(HelpBookSearch, comparesLowerCasedCanonicalFormsWithoutFoldingDiacritics) {
    const HelpTopic cafe = made("cafe", u"Caf\u00E9 hours", u"");
    // The query is in capitals with a separate combining accent and the question holds the single
    // accented letter, so both lower-casing and composing are needed for them to meet.
    EXPECT_EQ(idsOf(HelpBook::search(u"CAFE\u0301", {cafe})), QStringList{"cafe"});
    EXPECT_EQ(idsOf(HelpBook::search(u"caf\u00E9", {cafe})), QStringList{"cafe"});
    // A plain search in decomposed text would find "cafe" just before the combining accent. The
    // miss shows that the accented letter is treated as one, unlike in client names, where accents
    // are folded away.
    EXPECT_TRUE(HelpBook::search(u"cafe", {cafe}).empty());
    // Words are runs of letters and numbers in any script.
    const HelpTopic greek = made("greek", u"\u03C0\u03B1\u03C5\u03C3\u03B7 2", u"");
    // Lower-casing must work outside Latin as well: the query is the Greek word in capitals, the
    // question has it in small letters.
    EXPECT_EQ(idsOf(HelpBook::search(u"\u03A0\u0391\u03A5\u03A3\u0397", {greek})),
              QStringList{"greek"});
}

} // namespace
} // namespace vok
