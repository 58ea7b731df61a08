/*
 * Checks how Timesheet::safeName turns a name into runs of letters and numbers joined by dashes,
 * and what it returns when no such character is left.
 */
#include "sync/Timesheet.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

// Characters count by code point, not by UTF-16 unit: U+1D400 takes two units and stays, while the
// emoji between Ann and Bo becomes one dash. A combining accent stays with its letter. Dashes
// already in the name merge with the new ones and fall away at both ends, so "--a--b--" gives
// "a-b".
TEST(SafeName, KeepsLettersAndNumbersAndJoinsTheRestWithSingleDashes) {
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("Anne-Marie de Vries"), QStringLiteral("Anne-Marie-de-Vries")},
        {QStringLiteral("O'Brien & Zn."), QStringLiteral("O-Brien-Zn")},
        {QStringLiteral("  Anna  "), QStringLiteral("Anna")},
        {QStringLiteral("--a--b--"), QStringLiteral("a-b")},
        {QStringLiteral("\u00C9mile"), QStringLiteral("\u00C9mile")},
        {QStringLiteral("e\u0301 x"), QStringLiteral("e\u0301-x")},
        {QStringLiteral("\u5C71\u7530 \u592A\u90CE"), QStringLiteral("\u5C71\u7530-\u592A\u90CE")},
        {QStringLiteral("\u0645\u062D\u0645\u062F"), QStringLiteral("\u0645\u062D\u0645\u062F")},
        {QStringLiteral("Team \u00BD \u0663"), QStringLiteral("Team-\u00BD-\u0663")},
        {QStringLiteral("Ann\U0001F600Bo"), QStringLiteral("Ann-Bo")},
        {QStringLiteral("\U0001D400x"), QStringLiteral("\U0001D400x")}, // letter outside the BMP
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a-b-c")},
        {QStringLiteral("MiXed Case"), QStringLiteral("MiXed-Case")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Timesheet::safeName(c.name), c.expected) << c.name.toStdString();
}

// A null name, blanks and symbols alone share one fallback, so none of these gives an empty
// result.
TEST(SafeName, NothingLeftGivesOnbekend) {
    for (const QString& name :
         {QString(), QStringLiteral("   "), QStringLiteral("\n\r\n"), QStringLiteral("!!!"),
          QStringLiteral("-"), QStringLiteral("\U0001F600")})
        EXPECT_EQ(Timesheet::safeName(name), QStringLiteral("Onbekend")) << name.toStdString();
}

} // namespace
} // namespace vok
