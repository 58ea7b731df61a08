#include "RecordsTestSupport.h"

#include "model/TaskList.h"
#include "support/JsonRead.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

constexpr Instant kListStart = 1'767'225'600; // 2026-01-01 00:00:00 UTC

QStringList textList(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names)
        out.append(QString::fromUtf8(n));
    return out;
}

TEST(TaskList, normalizedTidiesAndDropsBlanksDuplicatesAndGeneral) {
    struct Case {
        QStringList names;
        QStringList expected;
    };
    const Case cases[] = {
        {textList({" Design ", "design", "General", "", "Review\tcode"}),
         textList({"Design", "Review code"})},
        {textList({"  ", "\n", "\u3000"}), {}},
        {textList({"GENERAL", "Général", "ｇｅｎｅｒａｌ", " general\n"}), {}},
        {textList({"Café", "CAFE", "cafe\u0301", "ｃａｆｅ", "Ca fe"}),
         textList({"Café", "Ca fe"})},
        {textList({"Review   code", "review code", "Review\u00A0\ncode"}),
         textList({"Review code"})},
        {textList({"b", "a", "b"}), textList({"b", "a"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(u'|').toStdString());
        EXPECT_EQ(TaskList::normalized(c.names), c.expected);
    }
    EXPECT_EQ(TaskList::tidy(u"\t a \u2028 b\r\n"), QStringLiteral("a b"));
}

TEST(TaskList, enabledOnlyWhileATaskRemains) {
    const TaskList noTasks(true, {}, kListStart);
    EXPECT_FALSE(noTasks.isEnabled());
    EXPECT_TRUE(noTasks.choices().isEmpty());
    EXPECT_EQ(noTasks.defaultTask(), QString());

    const TaskList onlyGeneral(true, textList({"General", " "}), kListStart);
    EXPECT_FALSE(onlyGeneral.isEnabled());
    EXPECT_TRUE(onlyGeneral.tasks().isEmpty());

    const TaskList enabled(true, textList({"Design", "Review"}), kListStart);
    EXPECT_TRUE(enabled.isEnabled());
    EXPECT_EQ(enabled.choices(), textList({"General", "Design", "Review"}));
    EXPECT_EQ(enabled.defaultTask(), QStringLiteral("General"));

    const TaskList off(false, textList({"Design"}), kListStart);
    EXPECT_EQ(off.tasks(), textList({"Design"}));
    EXPECT_TRUE(off.choices().isEmpty());
    EXPECT_EQ(off.defaultTask(), QString());
}

TEST(TaskList, withKeepsAbsentValuesAndStampsTheMoment) {
    const TaskList base(true, textList({"Design"}), kListStart);
    const TaskList renamed = base.with(std::nullopt, textList({"Build", "build "}), kListStart + 5);
    EXPECT_TRUE(renamed.isEnabled());
    EXPECT_EQ(renamed.tasks(), textList({"Build"}));
    EXPECT_EQ(renamed.updatedAt(), kListStart + 5);

    const TaskList switchedOff = base.with(false, std::nullopt, kListStart + 6);
    EXPECT_FALSE(switchedOff.isEnabled());
    EXPECT_EQ(switchedOff.tasks(), textList({"Design"}));

    const TaskList emptied = base.with(std::nullopt, textList({"general"}), kListStart + 7);
    EXPECT_FALSE(emptied.isEnabled());
    EXPECT_TRUE(emptied.tasks().isEmpty());

    EXPECT_FALSE(TaskList(false, {}, kListStart).with(true, std::nullopt, kListStart).isEnabled());
}

TEST(TaskList, canAddOnlyNewNonBlankNames) {
    const TaskList off(false, textList({"Design", "Review code"}), kListStart);
    struct Case {
        const char* name;
        bool canAdd;
    };
    const Case cases[] = {
        {"Build", true},         {"  Build  ", true},     {"", false},
        {" \n\t", false},        {"general", false},      {"GÉNÉRAL", false},
        {"design", false},       {"Désign", false},       {"ＤＥＳＩＧＮ", false},
        {"review  code", false}, {"Review\ncode", false}, {"Reviewcode", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(off.canAdd(QString::fromUtf8(c.name)), c.canAdd);
    }
}

TEST(TaskList, defaultListIsEmptyAndNeverSet) {
    const TaskList empty;
    EXPECT_FALSE(empty.isEnabled());
    EXPECT_TRUE(empty.tasks().isEmpty());
    EXPECT_EQ(empty.updatedAt(), kDistantPast);
    EXPECT_FALSE(empty.hasBeenSet());
    EXPECT_TRUE(TaskList(false, {}, kDistantPast + 1).hasBeenSet());
}

TEST(TaskListJson, storeFormIsCompactInFieldOrderWithSecondsSince2001) {
    const TaskList tasks(true, textList({"Design", "Review"}), kSecondsFrom1970To2001 + 12.5);
    EXPECT_EQ(test::compact(tasks.toJson(DateCoding::secondsSince2001)),
              R"({"isEnabled":true,"tasks":["Design","Review"],"updatedAt":12.5})");
    EXPECT_EQ(test::compact(TaskList().toJson(DateCoding::secondsSince2001)),
              R"({"isEnabled":false,"tasks":[],"updatedAt":-63114076800})");
    EXPECT_EQ(
        test::compact(tasks.toJson(DateCoding::iso8601)),
        R"({"isEnabled":true,"tasks":["Design","Review"],"updatedAt":"2001-01-01T00:00:12Z"})");
}

TEST(TaskListJson, roundTripsAndKeepsTheDistantPast) {
    const TaskList tasks(true, textList({"Design"}), kListStart);
    for (const DateCoding coding : {DateCoding::iso8601, DateCoding::secondsSince2001}) {
        EXPECT_EQ(TaskList::fromJson(test::objectOf(tasks.toJson(coding)), coding), tasks);
        EXPECT_EQ(TaskList::fromJson(test::objectOf(TaskList().toJson(coding)), coding),
                  TaskList());
    }
}

TEST(TaskListJson, missingKeysTakeDefaultsAndInvariantsHold) {
    const TaskList empty = TaskList::fromJson(test::objectOf("{}"), DateCoding::iso8601);
    EXPECT_FALSE(empty.isEnabled());
    EXPECT_TRUE(empty.tasks().isEmpty());
    EXPECT_FALSE(empty.hasBeenSet());

    EXPECT_FALSE(TaskList::fromJson(test::objectOf(R"({"isEnabled":true,"tasks":[]})"),
                                    DateCoding::secondsSince2001)
                     .isEnabled());
    const TaskList messy = TaskList::fromJson(
        test::objectOf(R"({"isEnabled":true,"tasks":[" a ","A","General"],"other":1})"),
        DateCoding::secondsSince2001);
    EXPECT_TRUE(messy.isEnabled());
    EXPECT_EQ(messy.tasks(), textList({"a"}));
}

TEST(TaskListJson, wrongTypesFail) {
    for (const char* json : {R"({"isEnabled":"yes"})", R"({"tasks":"Design"})",
                             R"({"tasks":["Design",3]})", R"({"updatedAt":"2026-01-01"})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(TaskList::fromJson(test::objectOf(json), DateCoding::secondsSince2001),
                     DecodingError);
    }
    EXPECT_THROW(TaskList::fromJson(test::objectOf(R"({"updatedAt":0})"), DateCoding::iso8601),
                 DecodingError);
}

} // namespace
} // namespace vok
