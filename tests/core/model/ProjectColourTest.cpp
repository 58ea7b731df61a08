/*
 * Checks that a project or time entry gets a repeatable colour from a hash of a text key. The key
 * is the client name, or the project number when the client is empty, compared without case.
 * Internal time bypasses the key and gets one fixed neutral colour, and a final loop checks the
 * range of hue and saturation over many keys.
 */
#include "RecordsTestSupport.h"
#include "common/Records.h"

#include "model/ProjectColour.h"
#include "model/TimeEntry.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

using test::project;
using test::session;

TEST(ProjectColour, followsTheFnvTestVectors) {
    // "abc": h = 0xE71FA2190541574B, so k = 1.
    for (const char* client : {"abc", "ABC"}) {
        SCOPED_TRACE(client);
        const ProjectColour c = ProjectColour::of(project({.serial = "P1", .clientName = client}));
        EXPECT_NEAR(c.hue, 0.2755566, 1e-7);
        EXPECT_DOUBLE_EQ(c.saturation, 0.59);
        EXPECT_DOUBLE_EQ(c.brightness, 0.77);
        EXPECT_FALSE(c.isNeutral);
    }
    // The empty key keeps the FNV offset basis: k = 2.
    const ProjectColour empty = ProjectColour::of(project({.serial = "", .clientName = ""}));
    // With client and number both empty the key is empty too. From k = 1 to k = 2 saturation rises
    // by 0.07 and brightness falls by 0.05.
    EXPECT_DOUBLE_EQ(empty.saturation, 0.66);
    EXPECT_DOUBLE_EQ(empty.brightness, 0.72);
    EXPECT_EQ(empty, ProjectColour::forKey(u""));
}

TEST(ProjectColour, keysOnTheClientElseTheNumber) {
    EXPECT_EQ(ProjectColour::of(project({.serial = "P1", .clientName = "Acme"})),
              ProjectColour::of(project({.serial = "P2", .clientName = "ACME"})));
    EXPECT_EQ(ProjectColour::of(project({.serial = "P1", .clientName = ""})),
              ProjectColour::forKey(u"p1"));
    EXPECT_EQ(ProjectColour::of(session({.projectSerial = "P1", .clientName = "Acme"})),
              ProjectColour::of(session({.projectSerial = "P7", .clientName = "acme"})));
    EXPECT_EQ(ProjectColour::of(session({.projectSerial = "P1", .clientName = ""})),
              ProjectColour::of(project({.serial = "P1", .clientName = ""})));
    EXPECT_NE(ProjectColour::of(session({.projectSerial = "P1", .clientName = ""})),
              ProjectColour::of(session({.projectSerial = "P2", .clientName = ""})));
    // Full lower-case mapping, not locale dependent.
    EXPECT_EQ(ProjectColour::forKey(u"ÉCOLE"), ProjectColour::forKey(u"école"));
}

TEST(ProjectColour, internalTimeIsNeutralWhateverItsTexts) {
    // Project number and client are both filled in, so the key alone would give an ordinary
    // colour; isInternal has to take precedence over it.
    const ProjectColour c = ProjectColour::of(
        session({.projectSerial = "P1", .isInternal = true, .clientName = "Acme"}));
    EXPECT_EQ(c, ProjectColour::neutral);
    EXPECT_TRUE(c.isNeutral);
    EXPECT_EQ(c.hue, 0.78);
    EXPECT_EQ(c.saturation, 0.45);
    EXPECT_EQ(c.brightness, 0.78);
}

TEST(ProjectColour, componentsStayWithinTheUnitRange) {
    // Multiples of 7919 give 500 different keys. Hue must stay below 1, while the saturation
    // bounds have 1e-12 of slack for floating-point rounding.
    for (int i = 0; i < 500; ++i) {
        const ProjectColour c = ProjectColour::forKey(QString::number(i * 7919));
        ASSERT_GE(c.hue, 0);
        ASSERT_LT(c.hue, 1);
        ASSERT_GE(c.saturation, 0.52 - 1e-12);
        ASSERT_LE(c.saturation, 0.73 + 1e-12);
    }
}

} // namespace
} // namespace vok
