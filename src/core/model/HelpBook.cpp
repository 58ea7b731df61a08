/*
 * Holds the help topics as a fixed list and answers lookups and searches over it. The list is
 * built on the first call of all(), and quickTips, topics and topic read it from there; search
 * works on whatever topics the caller passes, so it can be limited to a part of the book. Book
 * order is kept in what the filters return and breaks ties in search. A search cuts the query into
 * lower-case words, scores each topic against them and returns the matching ones, best first.
 * Query and topic texts both pass through searchForm, or a difference in case or composition would
 * hide a match.
 */
#include "model/HelpBook.h"

#include "model/HotKey.h"
#include "support/TextFolding.h"
#include "update/UpdateServer.h"

#include <algorithm>
#include <initializer_list>

namespace vok {

namespace {

// Joins the texts with a blank line between them, so a single text comes back unchanged. Callers
// pass whole paragraphs and add no line breaks at the ends.
QString paragraphs(std::initializer_list<QString> texts) {
    return QStringList(texts).join(QStringLiteral("\n\n"));
}

// Each entry gives id, kind, group, question, answer, keywords and actions, in that order. The
// kind decides where a topic turns up: tips come from quickTips() and answers from topics(group),
// so the group of a tip does not bring it into topics(). Keywords hold words a user may type that
// the visible text lacks. Ids must be unique, because topic() returns the first match.
std::vector<HelpTopic> makeBook() {
    std::vector<HelpTopic> topics;
    // Room for the twelve tips and twelve answers below. It is only a capacity, so a further topic
    // needs no change here to work.
    topics.reserve(24);
    // The query "change hours" scores 20 here: both words are found among the keywords (6 each)
    // and in the question (4 each).
    topics.push_back({QStringLiteral("tip-change-hours"),
                      HelpTopic::Kind::tip,
                      HelpTopic::Group::hours,
                      QStringLiteral("How do I change the hours of a session?"),
                      QStringLiteral("Open History, click the session, and change the times or the "
                                     "date. Vok warns if the new times run into another session."),
                      {QStringLiteral("change"), QStringLiteral("edit"), QStringLiteral("times"),
                       QStringLiteral("wrong time"), QStringLiteral("correct"),
                       QStringLiteral("hours"), QStringLiteral("adjust")},
                      {HelpAction::history}});
    // Matching asks whether a keyword contains the typed word, not the reverse. So "task" scores
    // 10 here, 6 for the keyword and 4 for the question, while "tasks" scores nothing, as no text
    // of this tip contains it. The two actions follow the answer: History for the session itself,
    // Tasks for the list behind it.
    topics.push_back(
        {QStringLiteral("tip-note"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::hours,
         QStringLiteral("How do I change a session's note or task?"),
         QStringLiteral("In History, open the session: the note is what you were doing, the task "
                        "is what kind of work it was. Both can be changed afterwards, and the task "
                        "list itself lives under Lists."),
         {QStringLiteral("note"), QStringLiteral("title"), QStringLiteral("task"),
          QStringLiteral("description"), QStringLiteral("rename session"),
          QStringLiteral("what i did")},
         {HelpAction::history, HelpAction::tasks}});
    // "wrong" sits in two keywords, "wrong project" and "booked wrong", yet adds 6 only once.
    // Neither the question nor the answer contains it, so the score stays at 6.
    topics.push_back(
        {QStringLiteral("tip-wrong-project"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::hours,
         QStringLiteral("How do I move a session to another project?"),
         QStringLiteral("Open it in History and press Edit beside the number at the top, then "
                        "search for the right project by number, client or name."),
         {QStringLiteral("wrong project"), QStringLiteral("move"), QStringLiteral("reassign"),
          QStringLiteral("booked wrong"), QStringLiteral("change project")},
         {HelpAction::history}});
    // "The same place" refers to the tip just before this one. quickTips() keeps book order, so
    // the sentence depends on the two staying next to each other.
    topics.push_back(
        {QStringLiteral("tip-other-books"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::books,
         QStringLiteral("How do I move a session to another administration?"),
         QStringLiteral(
             "The same place: History, Edit beside the number, then switch the books with the menu "
             "next to the search and pick a project there. Saving moves that one session across."),
         {QStringLiteral("administration"), QStringLiteral("other books"),
          QStringLiteral("wrong studio"), QStringLiteral("move session"), QStringLiteral("local")},
         {HelpAction::history}});
    // The answer quotes the wording of the export action's title in HelpAction, so a new title
    // there needs the same change here. Both actions are listed because the tip covers both ends
    // of the transfer, with the import first as the step done on this computer.
    topics.push_back(
        {QStringLiteral("tip-import"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::app,
         QStringLiteral("How do I import hours from another computer?"),
         QStringLiteral("On the other computer: History, Export, Export as a Vok file. Here, open "
                        "that file. Vok shows what it would add before it adds anything."),
         {QStringLiteral("import"), QStringLiteral("another computer"),
          QStringLiteral("old computer"), QStringLiteral("transfer"), QStringLiteral("vok file"),
          QStringLiteral("restore")},
         {HelpAction::importFile, HelpAction::exportForAnotherMac}});
    // The shortcut comes from kHotKeyText, so the answer follows that constant without an edit
    // here. The literal after it starts with a blank, which separates it from the shortcut. The
    // other keys named in the sentence are plain text and must be kept in step by hand. With no
    // actions listed, the tip leads to no other screen.
    topics.push_back(
        {QStringLiteral("tip-start-anywhere"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::start,
         QStringLiteral("How do I start or pause without reaching for the mouse?"),
         kHotKeyText.toString() +
             QStringLiteral(" starts your last project, or stops the running session, from any "
                            "app. With the panel open and its search empty, Space pauses and "
                            "resumes, Return resumes, and Ctrl+Return stops."),
         {QStringLiteral("shortcut"), QStringLiteral("keyboard"), QStringLiteral("hotkey"),
          QStringLiteral("start"), QStringLiteral("pause"), QStringLiteral("quick")},
         {}});
    // "client" scores 7 here: 6 as a keyword and 1 because the answer mentions it. The question
    // does not contain the word, which is why the answer gets to count.
    topics.push_back(
        {QStringLiteral("tip-search"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::start,
         QStringLiteral("How do I find a project quickly?"),
         QStringLiteral("Type in the panel's search: it matches the number, the client and the "
                        "name. If nothing matches, the plus opens a new project with what you "
                        "typed already in the right field."),
         {QStringLiteral("search"), QStringLiteral("find project"), QStringLiteral("filter"),
          QStringLiteral("number"), QStringLiteral("client")},
         {}});
    // A phrase is not matched as a whole: "hand in" becomes "hand" and "in", each found in a
    // keyword and in the question, for 20 points. Short words also match inside longer ones, so
    // "in" hits keywords such as "internal" in other topics. The ten minutes are plain text,
    // repeated in the "handing-in" answer, and tied to no timer value.
    topics.push_back(
        {QStringLiteral("tip-hand-in-month"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::hours,
         QStringLiteral("How do I hand in a month?"),
         QStringLiteral("In History, choose the month and send it. The week goes by itself every "
                        "ten minutes; a month is handed on when you say so."),
         {QStringLiteral("month"), QStringLiteral("hand in"), QStringLiteral("send"),
          QStringLiteral("upload"), QStringLiteral("timesheet"), QStringLiteral("close month")},
         {HelpAction::history}});
    // Words such as "hide project" and "clean up" appear only as keywords. They let someone who
    // does not know the term "archive" find the tip, so they should stay when the answer is
    // reworded.
    topics.push_back({QStringLiteral("tip-archive-project"),
                      HelpTopic::Kind::tip,
                      HelpTopic::Group::books,
                      QStringLiteral("How do I get finished projects out of the list?"),
                      QStringLiteral("Archive them under Lists, Projects. The hours booked to them "
                                     "stay exactly as they are, and history still names them."),
                      {QStringLiteral("archive"), QStringLiteral("hide project"),
                       QStringLiteral("finished"), QStringLiteral("old projects"),
                       QStringLiteral("clean up"), QStringLiteral("list too long")},
                      {HelpAction::projects}});
    // "local" scores 10 here and 10 in the "administrations" answer, by keyword and question in
    // both. On such a tie the topic that stands earlier in the searched list comes first, which is
    // this tip when the whole book is searched.
    topics.push_back(
        {QStringLiteral("tip-switch-books"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::books,
         QStringLiteral("How do I switch between Local and a studio?"),
         QStringLiteral(
             "With the name at the foot of the panel, or in Administrations. Whatever is running "
             "stops first: a session belongs to the books it was started in."),
         {QStringLiteral("switch"), QStringLiteral("change administration"),
          QStringLiteral("local"), QStringLiteral("studio"), QStringLiteral("two studios")},
         {HelpAction::administrations}});
    // HelpAction has no case for the Deleted view named in the answer, so the action list is
    // empty. "undo" and "bin" occur in neither question nor answer; as keywords they still bring 6
    // points each.
    topics.push_back(
        {QStringLiteral("tip-deleted"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::hours,
         QStringLiteral("I deleted a session by accident. Can I get it back?"),
         QStringLiteral(
             "Yes. Deleted sessions are hidden, not destroyed: open Deleted and put it back."),
         {QStringLiteral("deleted"), QStringLiteral("undo"), QStringLiteral("restore"),
          QStringLiteral("accident"), QStringLiteral("lost session"), QStringLiteral("bin")},
         {}});
    // Shares most of its keywords with the "internal" answer further down. For "meeting" this tip
    // gets 10, as its question has the word too, and the longer answer gets 7, so the short
    // instruction is listed first.
    topics.push_back(
        {QStringLiteral("tip-internal-quick"),
         HelpTopic::Kind::tip,
         HelpTopic::Group::hours,
         QStringLiteral("How do I track a meeting that belongs to no project?"),
         QStringLiteral("Press the plus beside the search, switch Internal on, and describe it. It "
                        "is tracked like anything else and billed to nobody."),
         {QStringLiteral("internal"), QStringLiteral("meeting"), QStringLiteral("no project"),
          QStringLiteral("overhead"), QStringLiteral("kitchen")},
         {}});
    // First of the answers. Each QStringLiteral in the inner list is one paragraph, while the
    // quoted pieces inside it are glued together by the compiler. A piece therefore needs its
    // trailing blank, or two words run into one on screen and in the searched text.
    topics.push_back(
        {QStringLiteral("administrations"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::start,
         QStringLiteral("What is an administration, and why do I have Local and a studio?"),
         paragraphs(
             {QStringLiteral(
                  "An administration is one set of books: its own hours, its own projects, its own "
                  "clients and its own studio folder. Somebody working for two studios has two of "
                  "everything that matters, and those hours must never be added together or handed "
                  "to the wrong accountant."),
              QStringLiteral(
                  "Local is the one every install starts with, and it is kept on this "
                  "computer and nowhere else. That is its whole point: you can be sure none "
                  "of it is on a studio's drive without having to check."),
              QStringLiteral("A studio's books are a second administration, pointed at the folder "
                             "everybody mounts. Switching closes one and opens the other. Nothing "
                             "is copied between them, and History, Projects and Analytics then "
                             "show only the one that is open.")}),
         {QStringLiteral("administration"), QStringLiteral("books"), QStringLiteral("local"),
          QStringLiteral("studio"), QStringLiteral("switch"), QStringLiteral("two studios"),
          QStringLiteral("separate")},
         {HelpAction::administrations}});
    // Case does not matter on either side: "NAS" is lowered to "nas", meets the keyword for 6 and
    // the lowered answer for 1, and scores 7. The name of the hidden folder is typed out in the
    // text, so it has to be changed here as well if the folder is ever called something else.
    topics.push_back(
        {QStringLiteral("studio-folder"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::studio,
         QStringLiteral("How do I set up the studio folder, and which folder exactly?"),
         paragraphs(
             {QStringLiteral("One folder that every computer in the studio mounts, a NAS share in "
                             "practice. Point all of them at the same one."),
              QStringLiteral("Pick the folder the studio already shares, not a new one inside your "
                             "own Documents and not the whole drive. Vok keeps everything inside a "
                             "hidden \".vok\" folder within whatever you pick, so the share gains "
                             "one entry rather than several."),
              QStringLiteral("Each computer writes only its own files and reads everybody else's, "
                             "so nothing is "
                             "locked and two people working at once cannot corrupt anything."),
              QStringLiteral(
                  "Two administrations must never share one folder. The project list travels both "
                  "ways through it, so within a minute every project in one would turn up in the "
                  "other, and nothing in the app could separate them again.")}),
         {QStringLiteral("folder"), QStringLiteral("nas"), QStringLiteral("share"),
          QStringLiteral("network"), QStringLiteral("drive"), QStringLiteral("setup"),
          QStringLiteral("mount"), QStringLiteral("smb")},
         {HelpAction::studioSettings}});
    // The last paragraph uses single line breaks to set its causes under one another, while
    // paragraphs() puts blank lines between paragraphs. The text before it speaks of three causes,
    // so adding or removing a line means changing that number too. The actions match the remedies:
    // check the folder again, or choose it anew in the settings.
    topics.push_back(
        {QStringLiteral("offline"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::studio,
         QStringLiteral("Why does it say OFFLINE, and are my hours safe?"),
         paragraphs(
             {QStringLiteral(
                  "Your hours are safe. Everything is written to this computer the moment a "
                  "timer starts, before anything is shared and whether or not the NAS "
                  "is mounted. Tracking carries on exactly as normal, and what is "
                  "waiting goes to the studio as soon as the folder is back."),
              QStringLiteral("OFFLINE means Vok cannot reach the studio folder right now. Click "
                             "the word in the panel and it says which of the three it is:"),
              QStringLiteral(
                  "- The drive is not connected. Connect it, from the card itself or by "
                  "connecting to the server in the file manager.\n- The folder moved or was "
                  "renamed. Choose it again in Studio settings.\n- This account cannot "
                  "write to it. Whoever manages the NAS can give you write access.")}),
         {QStringLiteral("offline"), QStringLiteral("online"), QStringLiteral("local"),
          QStringLiteral("disconnected"), QStringLiteral("unreachable"), QStringLiteral("red dot"),
          QStringLiteral("status"), QStringLiteral("nas")},
         {HelpAction::shareNow, HelpAction::studioSettings}});
    // A half-typed word already finds its topic. "invit" is contained in "invitation", which gives
    // 6 for the keywords and 1 for the answer. The closing sentence promises that the file holds
    // settings only, so it must be looked at again whenever an invitation gains new content.
    topics.push_back(
        {QStringLiteral("invite"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::studio,
         QStringLiteral("How do I get a colleague started?"),
         paragraphs(
             {QStringLiteral(
                  "Send them an invitation. In Studio settings, under Colleagues, Save Invitation "
                  "makes one small file, which you can send by mail or chat, or put on the NAS."),
              QStringLiteral(
                  "They double-click it and Vok sets itself up for your studio: the folder, the "
                  "numbering and how hours are handed in. The only thing they fill in is their own "
                  "name, which is how their hours are named in the studio's reports."),
              QStringLiteral("If their computer has not mounted the NAS yet, the window offers to "
                             "connect it, and notices by itself once it is there. The file holds "
                             "settings only, never hours and never projects.")}),
         {QStringLiteral("invite"), QStringLiteral("invitation"), QStringLiteral("colleague"),
          QStringLiteral("new computer"), QStringLiteral("onboarding"), QStringLiteral("join"),
          QStringLiteral("setup someone")},
         {HelpAction::saveInvitation}});
    // The longer counterpart of "tip-hand-in-month". The weekly rhythm, the manual month and the
    // ten minutes are told in both, so a change in how hours are handed in has to reach the two
    // texts together.
    topics.push_back(
        {QStringLiteral("handing-in"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::hours,
         QStringLiteral("Where do my hours go, and when are they handed in?"),
         paragraphs(
             {QStringLiteral("They are written to this computer first, always. If these books "
                             "have a studio folder, this week's timesheet goes into it by "
                             "itself about every ten minutes, so a colleague reading the "
                             "studio's report is never much further behind than that."),
              QStringLiteral(
                  "A month is handed in when you send it, from History. That is deliberate: "
                  "a week is something to check, a month is something you hand on."),
              QStringLiteral(
                  "Correcting a session that was already handed in marks it to go again, so "
                  "the correction travels with the next upload of that period.")}),
         {QStringLiteral("upload"), QStringLiteral("timesheet"), QStringLiteral("hand in"),
          QStringLiteral("send"), QStringLiteral("month"), QStringLiteral("week"),
          QStringLiteral("csv"), QStringLiteral("share hours")},
         {HelpAction::history}});
    // "number" scores 10, from the keywords and the question. "numbers" scores 4, because no
    // keyword contains the plural and only the question does. The answer describes numbering rules
    // that are carried out elsewhere in the program, so it needs an edit when those rules change.
    topics.push_back(
        {QStringLiteral("numbers"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::books,
         QStringLiteral("How do project numbers work, and why is one pre-filled?"),
         paragraphs(
             {QStringLiteral("Where an administration numbers its own projects, Vok suggests the "
                             "next free number under that pattern, continuing from the highest one "
                             "already in use for this year. A new year starts the count again."),
              QStringLiteral("It is a suggestion and nothing more. Type over it whenever the "
                             "number comes from somewhere else, because a project numbered by a "
                             "client is still a real project."),
              QStringLiteral(
                  "If you type a number that already belongs to a project, Vok says so before you "
                  "add it rather than making a second project with the same number."),
              QStringLiteral("The pattern itself is set per administration, in Administrations.")}),
         {QStringLiteral("number"), QStringLiteral("numbering"), QStringLiteral("project number"),
          QStringLiteral("prefix"), QStringLiteral("automatic"), QStringLiteral("serial")},
         {HelpAction::administrations, HelpAction::projects}});
    // The question says "forget" and the keyword says "forgot", so either form finds the topic:
    // "forget" scores 4 through the question, "forgot" 6 through the keyword. Both time limits are
    // described without figures, which keeps the text true whatever is set in General.
    topics.push_back(
        {QStringLiteral("forgot-to-stop"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::hours,
         QStringLiteral("What happens if I forget to stop the timer?"),
         paragraphs(
             {QStringLiteral("Vok watches how long it has been since the keyboard or mouse was "
                             "touched. It never looks at what you typed, only how long ago."),
              QStringLiteral(
                  "When you have been away longer than the time set in General, the timer is "
                  "paused, dated from the moment the computer went quiet, so those minutes are not "
                  "counted. Press resume and you carry on in the same session."),
              QStringLiteral(
                  "If nobody comes back at all, the session is closed once you have been away for "
                  "the second, longer stretch, and what is written down ends where the computer "
                  "went "
                  "quiet. A computer that sleeps all night writes down the day, not the night."),
              QStringLiteral("Anything it gets wrong, for instance an hour spent reading on paper, "
                             "you can correct in History.")}),
         {QStringLiteral("idle"), QStringLiteral("forgot"), QStringLiteral("away"),
          QStringLiteral("pause"), QStringLiteral("stop"), QStringLiteral("overnight"),
          QStringLiteral("sleep"), QStringLiteral("auto")},
         {HelpAction::history}});
    // Brings together what "tip-change-hours", "tip-wrong-project" and "tip-other-books" say one
    // by one. When the Edit button, the search or the menu of books changes, all four texts need
    // the same correction.
    topics.push_back(
        {QStringLiteral("correcting"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::hours,
         QStringLiteral("How do I correct a session, or move it to another project?"),
         paragraphs(
             {QStringLiteral("Open the session in History and change what is wrong: the times, the "
                             "date, the note or the task."),
              QStringLiteral(
                  "To put it on another project, press Edit beside the number at the top and "
                  "search for the right one. The search looks at number, client and name."),
              QStringLiteral("The same search can move a session to another administration: switch "
                             "the books with the menu next to the search, pick a project there, "
                             "and saving moves that session across."),
              QStringLiteral(
                  "Vok warns if the times you set run into another session, because the same "
                  "minutes counted twice is a wrong invoice rather than an untidy day.")}),
         {QStringLiteral("correct"), QStringLiteral("edit"), QStringLiteral("wrong project"),
          QStringLiteral("change"), QStringLiteral("move session"), QStringLiteral("mistake")},
         {HelpAction::history}});
    // The id is a key and not shown wording. Renaming it to follow the question would make topic()
    // return nothing for callers that use the present one. The actions are in the order of the
    // journey, export and then import, the reverse of "tip-import", which starts from the
    // receiving computer.
    topics.push_back(
        {QStringLiteral("two-macs"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::app,
         QStringLiteral("Can I use Vok on two computers, or move to a new one?"),
         paragraphs(
             {QStringLiteral("Yes. In the same studio, both computers point at the same folder, "
                             "and the project "
                             "list and everybody's hours travel through it. Each computer keeps "
                             "its own sessions."),
              QStringLiteral(
                  "To carry your own hours to another computer, export a Vok file from History, "
                  "under "
                  "Another computer, and open it there. Before anything is written, the other "
                  "computer shows "
                  "what it would do: what is new, what it already has, and the two things it will "
                  "not decide for you, sessions that would count the same minutes twice and "
                  "project numbers it knows under another name."),
              QStringLiteral("Importing the same file twice adds nothing the second time.")}),
         {QStringLiteral("two computers"), QStringLiteral("new computer"), QStringLiteral("move"),
          QStringLiteral("migrate"), QStringLiteral("backup"), QStringLiteral("import"),
          QStringLiteral("export"), QStringLiteral("vok file")},
         {HelpAction::exportForAnotherMac, HelpAction::importFile}});
    // The host is taken from the update address when the book is built, so the answer names the
    // server set there without a second copy of its name. It becomes part of the answer text and
    // can be searched like the rest. The blanks around it belong to the neighbouring literals. The
    // statements about privacy and signing describe behaviour outside the help, and must be
    // checked whenever updating changes.
    topics.push_back(
        {QStringLiteral("updates"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::app,
         QStringLiteral("How do updates work, and does Vok phone home?"),
         paragraphs(
             {QStringLiteral("Vok asks ") + UpdateServer::maker().manifestURL.host() +
                  QStringLiteral(
                      " which version is the newest, when it starts and once a day after that. The "
                      "question carries nothing about you, your computer or your hours, and it is "
                      "the "
                      "same question for everybody. You can switch it off in General, and then it "
                      "only asks when you press Check now."),
              QStringLiteral(
                  "A newer version puts a dot on the clock in the tray and a line at the top of "
                  "the "
                  "panel. Install and relaunch does the rest: Vok checks that what it downloaded "
                  "is signed by the same developer as the copy you are running, replaces itself "
                  "and opens again. A running timer keeps counting."),
              QStringLiteral("That is the only time Vok talks to the internet. Hours are never "
                             "sent anywhere except the studio folder you chose.")}),
         {QStringLiteral("update"), QStringLiteral("version"), QStringLiteral("internet"),
          QStringLiteral("privacy"), QStringLiteral("phone home"), QStringLiteral("install"),
          QStringLiteral("download")},
         {HelpAction::checkForUpdate}});
    // A shorter word can score higher: "bill" is found in the keyword "not billable" and in
    // "billed" in the answer, for 7, while "billed" meets only the answer, for 1. As in
    // "tip-internal-quick", the action list is empty because HelpAction has no case for adding
    // internal time.
    topics.push_back(
        {QStringLiteral("internal"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::hours,
         QStringLiteral("What is internal time, and when should I use it?"),
         paragraphs(
             {QStringLiteral("Time that belongs to no project: a team meeting, the kitchen, "
                             "looking for inspiration. It is tracked like anything else and "
                             "appears in your day, but it has no project number and no client."),
              QStringLiteral("Add it with the plus beside the search, switching Internal on, and "
                             "describe what it is."),
              QStringLiteral("Internal time is never billed to anybody, and it is left out of "
                             "anything that totals a client's work.")}),
         {QStringLiteral("internal"), QStringLiteral("meeting"), QStringLiteral("no project"),
          QStringLiteral("overhead"), QStringLiteral("not billable")},
         {}});
    // A typed path works as a query. "~/.local/share" is cut into "local" and "share"; each is
    // found in the keyword ".local/share" and in the answer, which makes 14. The folder is written
    // out as text, so moving the database means editing both the answer and that keyword.
    topics.push_back(
        {QStringLiteral("where-data"),
         HelpTopic::Kind::answer,
         HelpTopic::Group::app,
         QStringLiteral("Where are my hours kept, and what happens if I delete Vok?"),
         paragraphs(
             {QStringLiteral("In a database in ~/.local/share/Vok, one file per administration. "
                             "Settings has a button to show it in the file manager."),
              QStringLiteral("Deleting the app does not delete that folder, and nothing is kept "
                             "anywhere else: no account, no server of Vok's own. What leaves this "
                             "computer leaves only through the studio folder you chose."),
              QStringLiteral("For a copy you can keep, export a Vok file. It holds the hours and "
                             "the projects together and can be read back into any Vok.")}),
         {QStringLiteral("data"), QStringLiteral("database"), QStringLiteral("where"),
          QStringLiteral("delete"), QStringLiteral("backup"), QStringLiteral(".local/share"),
          QStringLiteral("privacy"), QStringLiteral("file")},
         {HelpAction::personal, HelpAction::exportForAnotherMac}});
    return topics;
}

// Lower-cased by the default case mapping and composed, so that canonically equivalent
// spellings compare equal in a plain substring test.
QString searchForm(QStringView text) {
    // Composing comes last, so that what is compared is the composed form of the lowered text.
    return canonicalForm(text.toString().toLower());
}

// Maximal runs of letters and numbers, lower-cased.
QStringList wordsOf(QStringView query) {
    QStringList words;
    QString word;
    // Going by grapheme keeps a letter and its combining marks together, so an accent typed
    // separately does not split a word. Anything else ends a word: "can't stop 24" gives "can",
    // "t", "stop" and "24".
    for (const QString& character : graphemes(searchForm(query))) {
        if (isLetter(character) || isNumber(character)) {
            word += character;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // The last word has no separator after it and would be lost without this. The emptiness checks
    // here and in the loop matter to score(), where an empty word would be contained in every text
    // and make all topics match.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Adds up points per word: 6 for the keywords, then 4 for the question or else 1 for the answer,
// so one word brings at most 10. A word that is found nowhere adds nothing but does not rule the
// topic out, so a long query still finds topics that match only part of it. A word typed twice
// counts twice.
int score(const HelpTopic& topic, const QStringList& words) {
    const QString question = searchForm(topic.question);
    const QString answer = searchForm(topic.answer);
    QStringList keywords;
    keywords.reserve(topic.keywords.size());
    for (const QString& keyword : topic.keywords)
        keywords.append(searchForm(keyword));

    int total = 0;
    for (const QString& word : words) {
        // A word counts once for the keywords, however many of them hold it.
        if (std::any_of(keywords.begin(), keywords.end(),
                        [&](const QString& keyword) { return keyword.contains(word); }))
            total += 6;
        // The answer is consulted only when the question lacks the word. A hit in both therefore
        // gives 4, not 5, and long answers gain little over short ones.
        if (question.contains(word))
            total += 4;
        else if (answer.contains(word))
            total += 1;
    }
    return total;
}

} // namespace

// The book is built once, on the first call, and C++ guarantees that this happens once even if
// several threads arrive together. The reference stays valid for the rest of the program, and
// texts taken from other modules are fixed from that moment.
const std::vector<HelpTopic>& HelpBook::all() {
    static const std::vector<HelpTopic> book = makeBook();
    return book;
}

std::vector<HelpTopic> HelpBook::quickTips() {
    std::vector<HelpTopic> tips;
    // Copies in book order, so the order of the entries in makeBook is the order callers receive.
    std::copy_if(all().begin(), all().end(), std::back_inserter(tips),
                 [](const HelpTopic& topic) { return topic.kind == HelpTopic::Kind::tip; });
    return tips;
}

std::vector<HelpTopic> HelpBook::topics(HelpTopic::Group group) {
    std::vector<HelpTopic> answers;
    std::copy_if(all().begin(), all().end(), std::back_inserter(answers),
                 [group](const HelpTopic& topic) {
                     // Both conditions are needed: the tips carry groups as well and would
                     // otherwise appear among the answers.
                     return topic.kind == HelpTopic::Kind::answer && topic.group == group;
                 });
    return answers;
}

// The comparison is exact, case included, and an unknown id gives nothing. The result is a copy,
// so a caller may change it without touching the book.
std::optional<HelpTopic> HelpBook::topic(QStringView id) {
    const auto& book = all();
    const auto it = std::find_if(book.begin(), book.end(),
                                 [id](const HelpTopic& topic) { return topic.id == id; });
    if (it == book.end())
        return std::nullopt;
    return *it;
}

std::vector<HelpTopic> HelpBook::search(QStringView query, const std::vector<HelpTopic>& topics) {
    const QStringList words = wordsOf(query);
    // A query without a letter or number, such as "" or "?!", filters nothing: the given topics
    // come back complete and in their own order.
    if (words.isEmpty())
        return topics;

    // Holds pointers into the caller's vector, so sorting moves small pairs instead of whole
    // topics. They stay valid because that vector is not modified during the call.
    std::vector<std::pair<int, const HelpTopic*>> scored;
    for (const HelpTopic& topic : topics) {
        // A topic that matches no word scores 0 and is left out, so the result can be empty.
        if (const int points = score(topic, words); points > 0)
            scored.emplace_back(points, &topic);
    }
    // Compares the points alone, highest first. The sort has to be stable so that equal scores
    // keep the order of the given topics; comparing whole pairs would order ties by memory
    // address.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<HelpTopic> result;
    result.reserve(scored.size());
    // Only here are the matching topics copied, which makes the result independent of the vector
    // passed in.
    for (const auto& [points, topic] : scored)
        result.push_back(*topic);
    return result;
}

} // namespace vok
