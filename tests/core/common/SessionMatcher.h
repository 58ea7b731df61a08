/*
 * Compares a session with an expected one and explains a mismatch in words a failed EXPECT_THAT
 * can show. MatchAndExplain walks through the fields without stopping at the first difference, so
 * one failure lists them all. Its helpers share one flag, which starts true, is cleared by note,
 * and is both the result and the sign of whether a difference was already written.
 */
#pragma once

#include "common/Printers.h"
#include "model/TimeEntry.h"

#include <gmock/gmock.h>

#include <optional>
#include <ostream>
#include <utility>

namespace vok::test {

// Matches a session field by field, texts by their exact characters (stricter than
// TimeEntry's ==, which compares texts canonically), and names each field that differs:
//   EXPECT_THAT(actual, isSession(expected));
class SessionMatcher {
public:
    using is_gtest_matcher = void;

    explicit SessionMatcher(TimeEntry expected)
        : m_expected(std::move(expected)) {}

    // GoogleMock also calls this without wanting an explanation, and then `why` is null. The
    // result must come out the same, so each write is guarded but the comparison is not.
    bool MatchAndExplain(const TimeEntry& actual, std::ostream* why) const {
        const TimeEntry& e = m_expected;
        bool same = true;
        const auto text = [&](const char* field, const QString& a, const QString& b) {
            if (a == b)
                return;
            note(why, same, field);
            if (why)
                *why << '"' << a.toStdString() << "\", expected \"" << b.toStdString() << '"';
        };
        // Two absent moments are equal, and an absent one differs from any present one, 0
        // included. Values are compared exactly, with no tolerance.
        const auto moment = [&](const char* field, std::optional<Instant> a,
                                std::optional<Instant> b) {
            if (a == b)
                return;
            note(why, same, field);
            if (why) {
                printers::printInstant(a, why);
                *why << ", expected ";
                printers::printInstant(b, why);
            }
        };
        text("id", actual.id, e.id);
        text("machineName", actual.machineName, e.machineName);
        moment("startedAt", actual.startedAt, e.startedAt);
        moment("endedAt", actual.endedAt, e.endedAt);
        moment("pausedAt", actual.pausedAt, e.pausedAt);
        // A length in seconds rather than a moment, but it goes the same way to be printed with
        // all its digits.
        moment("pausedSeconds", actual.pausedSeconds, e.pausedSeconds);
        text("projectSerial", actual.projectSerial, e.projectSerial);
        text("projectName", actual.projectName, e.projectName);
        if (actual.isInternal != e.isInternal) {
            note(why, same, "isInternal");
            if (why)
                *why << std::boolalpha << actual.isInternal << ", expected " << e.isInternal;
        }
        text("clientName", actual.clientName, e.clientName);
        text("note", actual.note, e.note);
        text("task", actual.task, e.task);
        moment("uploadedAt", actual.uploadedAt, e.uploadedAt);
        moment("createdAt", actual.createdAt, e.createdAt);
        moment("updatedAt", actual.updatedAt, e.updatedAt);
        moment("deletedAt", actual.deletedAt, e.deletedAt);
        return same;
    }

    void DescribeTo(std::ostream* out) const {
        *out << "is the session ";
        PrintTo(m_expected, out);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "is not the session ";
        PrintTo(m_expected, out);
    }

private:
    // Must run before the value is written, since it begins the phrase: the first difference opens
    // with "whose", later ones follow a semicolon, as in: whose id is "a", expected "b"; note is
    // "c", expected "d". Clearing `same` has to come after the test that picks the opening.
    static void note(std::ostream* why, bool& same, const char* field) {
        if (why)
            *why << (same ? "whose " : "; ") << field << " is ";
        same = false;
    }

    TimeEntry m_expected;
};

inline SessionMatcher isSession(TimeEntry expected) {
    return SessionMatcher(std::move(expected));
}

} // namespace vok::test
