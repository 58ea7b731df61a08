/*
 * Checks that records holding typed text are equal when their texts differ just in composed or
 * decomposed accents, and for some types that the hashes agree as well. Several types are also
 * compared after a change of text, number or kind, so equality cannot simply be true for
 * everything.
 */
#include "RecordsTestSupport.h"

#include "model/Administration.h"
#include "model/ClientName.h"
#include "model/SearchGuess.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

// The same typed text, composed and decomposed.
const QString composed = QStringLiteral("Caf\u00E9 Br\u00FCder");
const QString decomposed = QStringLiteral("Cafe\u0301 Bru\u0308der");

// Equal records must have equal hashes, or a hash container could keep both as different entries.
template <typename Record>
void expectEqualWithEqualHashes(const Record& a, const Record& b) {
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(RecordEquality, textsCompareByCanonicalEquivalence) {
    // QString compares code units, so the two spellings differ as plain strings; if they did not,
    // the checks below would prove nothing.
    ASSERT_NE(composed, decomposed);

    TimeEntry e1;
    e1.clientName = composed;
    e1.note = composed;
    TimeEntry e2 = e1;
    e2.clientName = decomposed;
    e2.note = decomposed;
    expectEqualWithEqualHashes(e1, e2);
    // Leaving the accents out is a real difference: equality does not fold them away.
    e2.note = QStringLiteral("Cafe Bruder");
    EXPECT_NE(e1, e2);

    const Project p1{QStringLiteral("P1"), composed, composed, true, 1, 2};
    const Project p2{QStringLiteral("P1"), decomposed, decomposed, true, 1, 2};
    expectEqualWithEqualHashes(p1, p2);
    EXPECT_TRUE(p1.hasSameDetails(p2));

    const Administration a1{QStringLiteral("x"), composed,
                            Administration::Numbering::automatic({composed, true, 3}), false};
    const Administration a2{QStringLiteral("x"), decomposed,
                            Administration::Numbering::automatic({decomposed, true, 3}), false};
    expectEqualWithEqualHashes(a1, a2);

    EXPECT_EQ(TaskList(true, {composed}, 5), TaskList(true, {decomposed}, 5));
    EXPECT_NE(TaskList(true, {composed}, 5), TaskList(true, {decomposed}, 6));

    EXPECT_EQ((ClientName::Suggestions{{composed}, 2}), (ClientName::Suggestions{{decomposed}, 2}));
    EXPECT_NE((ClientName::Suggestions{{composed}, 2}), (ClientName::Suggestions{{decomposed}, 3}));
    EXPECT_EQ(SearchGuess::client(composed), SearchGuess::client(decomposed));
    // The texts are equivalent here, so the difference comes from the kind alone.
    EXPECT_NE(SearchGuess::client(composed), SearchGuess::number(decomposed));
}

} // namespace
} // namespace vok
