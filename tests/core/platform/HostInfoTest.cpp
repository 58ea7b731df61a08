/*
 * Checks how display names for the computer and its user are obtained. The two parsers get literal
 * text, so their results are exact, while the last test asks the running system and can only
 * require that something comes back.
 */
#include "common/Printers.h"

#include "platform/HostInfo.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

TEST(HostInfo, prettyHostnameReadsTheMachineInfoAssignment) {
    struct Case {
        const char* file;
        const char* expected;
    };
    // Comment lines don't count, blanks around the equals sign and outside the quotes are dropped,
    // and the last assignment wins. PRETTY_HOSTNAMES must not match merely because it begins with
    // the right key.
    const Case cases[] = {
        {"PRETTY_HOSTNAME=Studio\n", "Studio"},
        {"PRETTY_HOSTNAME=\"Anna's Laptop\"\nCHASSIS=laptop\n", "Anna's Laptop"},
        {"CHASSIS=desktop\nPRETTY_HOSTNAME='Büro \"Mac\"'\n", "Büro \"Mac\""},
        {"# PRETTY_HOSTNAME=Old\n  PRETTY_HOSTNAME = \"Spaced\"  \n", "Spaced"},
        {"PRETTY_HOSTNAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
        {"PRETTY_HOSTNAME=A\nPRETTY_HOSTNAME=B\n", "B"},
        {"PRETTY_HOSTNAME=\n", ""},
        {"HOSTNAME=x\n", ""},
        {"", ""},
        {"PRETTY_HOSTNAMES=x\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(HostInfo::prettyHostname(c.file), QString::fromUtf8(c.expected));
    }
}

TEST(HostInfo, fullNameIsTheGecosFieldUpToItsFirstComma) {
    EXPECT_EQ(HostInfo::fullNameFromGecos("Anna Berg,Room 4,555-1234,,"),
              QStringLiteral("Anna Berg"));
    EXPECT_EQ(HostInfo::fullNameFromGecos("Jürgen Müller"), QStringLiteral("Jürgen Müller"));
    // An empty first field gives an empty name; the search doesn't move on to later fields.
    EXPECT_EQ(HostInfo::fullNameFromGecos(",,,"), QString());
    EXPECT_EQ(HostInfo::fullNameFromGecos(""), QString());
}

TEST(HostInfo, namesOfThisComputerAndUserAreAvailable) {
    EXPECT_FALSE(HostInfo::localizedName().isEmpty());
    EXPECT_FALSE(HostInfo::userName().isEmpty());
    HostInfo::fullUserName(); // may be empty; must not fail
}

} // namespace
} // namespace vok
