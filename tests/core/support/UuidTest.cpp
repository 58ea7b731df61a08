/*
 * Checks that new UUID texts have the upper-case version 4 shape, and that canonicalUuid brings
 * either letter case to upper case but refuses other spellings.
 */
#include "support/Uuid.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vok {

TEST(Uuid, newTextsAreUpperCaseVersion4AndUnique) {
    // The 4 that opens the third group is the version, and 8, 9, A or B opening the fourth carries
    // the variant bits.
    const QRegularExpression shape(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    const QString a = newUuidString();
    const QString b = newUuidString();
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(isUuid(a));
    EXPECT_EQ(uuidString(QUuid::fromString(a)), a);
}

TEST(Uuid, canonicalisesEitherCaseAndRefusesEverythingElse) {
    // The third group starts with 1, so this is a version 1 UUID: canonicalUuid does not insist on
    // the version that newUuidString makes.
    EXPECT_EQ(canonicalUuid(u"6ba7b810-9dad-11d1-80b4-00c04fd430c8"),
              QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
    EXPECT_EQ(canonicalUuid(u"6BA7b810-9DAD-11d1-80B4-00C04FD430C8"),
              QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
    // Each text departs from the accepted form in one way, such as braces, a digit too few or too
    // many, a misplaced hyphen or a full-width digit.
    for (const char16_t* bad : {
             u"",
             u"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}",
             u"6ba7b810-9dad-11d1-80b4-00c04fd430c",
             u"6ba7b810-9dad-11d1-80b4-00c04fd430c8a",
             u"6ba7b8109dad11d180b400c04fd430c8",
             u"6ba7b810-9dad-11d1-80b4_00c04fd430c8",
             u"6ba7b810-9dad-11d1-80b400-c04fd430c8",
             u"6ba7b810-9dad-11d1-80b4-00c04fd430cg",
             u" ba7b810-9dad-11d1-80b4-00c04fd430c8",
             u"６ba7b810-9dad-11d1-80b4-00c04fd430c8",
         })
        EXPECT_FALSE(canonicalUuid(bad)) << QString::fromUtf16(bad).toStdString();
}

} // namespace vok
