/*
 * Checks the settings object of one administration on top of a shared key-value store. Some keys
 * carry the administration's prefix and others are global; a setter puts its value in the store
 * and signals only when the value really changed. Most tests work on a store in memory and build a
 * second settings object on it to see what lasts. The tests near the end use a real file, also one
 * that cannot be opened at first. Administrations that keep everything local must ignore a stored
 * shared folder.
 */
#include "AppSettings.h"

#include "AdministrationRegistry.h"
#include "common/TestFiles.h"
#include "model/TimeEntry.h"
#include "support/Uuid.h"

#include <QMetaProperty>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

namespace vok {
namespace {

using Style = AppSettings::MenuBarStyle;
using Format = AppSettings::TimeFormat;

// "default" and "solo" are local-only and "abc" is not. The tests of the shared folder need both
// kinds.
const QByteArray kStudioList =
    R"([{"id":"default","name":"Local","numbering":{"open":{}},"keepsLocal":true},)"
    R"({"id":"abc","name":"Studio","numbering":{"open":{}},"keepsLocal":false},)"
    R"({"id":"solo","name":"Solo","numbering":{"open":{}},"keepsLocal":true}])";

class AppSettingsTest : public ::testing::Test {
protected:
    // Shared, so that several settings objects can work on one store, as when the app starts again
    // or holds two administrations.
    std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>();
};

TEST_F(AppSettingsTest, aFreshStoreGivesTheDefaultsAndOnlyAMachineId) {
    AppSettings s(QStringLiteral("default"), defaults);

    EXPECT_EQ(s.longRunningWarningHours(), 10);
    EXPECT_EQ(s.machineName(), TimeEntry::currentMachineName());
    EXPECT_EQ(s.sharedFolderPath(), u"");
    EXPECT_EQ(s.sharedVolumeAddress(), u"");
    EXPECT_FALSE(s.sharedSyncEnabled());
    EXPECT_TRUE(s.autoUploadEnabled());
    EXPECT_TRUE(isUuid(s.machineId()));
    // The new id is already in canonical form, so putting it through the conversion changes
    // nothing.
    EXPECT_EQ(canonicalUuid(s.machineId()), s.machineId());
    EXPECT_TRUE(s.remindersEnabled());
    EXPECT_EQ(s.firstReminderMinutes(), 60);
    EXPECT_EQ(s.repeatReminderMinutes(), 30);
    EXPECT_TRUE(s.idleDetectionEnabled());
    EXPECT_EQ(s.idleMinutes(), 10);
    EXPECT_TRUE(s.idlePauses());
    EXPECT_EQ(s.idleStopMinutes(), 60);
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_TRUE(s.checksForUpdates());
    EXPECT_EQ(s.menuBarStyle(), Style::time);
    EXPECT_EQ(s.timeFormat(), Format::clock);
    EXPECT_FALSE(s.soundsEnabled());
    EXPECT_TRUE(s.hotKeyEnabled());
    EXPECT_FALSE(s.sharedFolder().has_value());
    EXPECT_FALSE(AdministrationRegistry::hasCompletedSetup(*defaults));

    // Defaults are not written when they are read. The machine id is the exception, because a
    // made-up value has to be kept to stay the same.
    EXPECT_EQ(defaults->keys(), QStringList{QStringLiteral("machine.id")});
    EXPECT_EQ(defaults->string(QStringLiteral("machine.id")), s.machineId());
    // The id lasts: the next object reads it back.
    EXPECT_EQ(AppSettings(QStringLiteral("default"), defaults).machineId(), s.machineId());
}

TEST_F(AppSettingsTest, scopedKeysCarryThePrefixOfTheAdministration) {
    AppSettings other(QStringLiteral("abc"), defaults);
    other.setMachineName(QStringLiteral("Ann"));
    other.setSharedFolderPath(QStringLiteral("/mnt/studio"));
    other.setSharedSyncEnabled(true);
    other.setSharedVolumeAddress(QStringLiteral("smb://nas/studio"));
    other.setAutoUploadEnabled(false);
    other.setIdleMinutes(5);

    // Five of the six values set are scoped and get the prefix; idle.minutes is global and does
    // not. The constructor added the machine id. The keys come back in alphabetical order, not in
    // the order of the calls.
    EXPECT_EQ(defaults->keys(), (QStringList{QStringLiteral("admin.abc.machine.id"),
                                             QStringLiteral("admin.abc.machine.name"),
                                             QStringLiteral("admin.abc.share.autoUpload"),
                                             QStringLiteral("admin.abc.share.enabled"),
                                             QStringLiteral("admin.abc.share.folder"),
                                             QStringLiteral("admin.abc.share.volumeAddress"),
                                             QStringLiteral("idle.minutes")}));

    AppSettings local(QStringLiteral("default"), defaults);
    // "default" reads its own key without a prefix, so the name set for "abc" is not visible to
    // it.
    EXPECT_NE(local.machineName(), u"Ann");
    EXPECT_EQ(local.idleMinutes(), 5); // global
    local.setMachineName(QStringLiteral("Bob"));
    EXPECT_EQ(defaults->string(QStringLiteral("machine.name")), u"Bob");
    EXPECT_NE(local.machineId(), other.machineId());

    // No list is stored here, so "abc" is an unknown id. It is not taken for local-only, and its
    // folder and switch can be read.
    AppSettings reread(QStringLiteral("abc"), defaults);
    EXPECT_EQ(reread.machineName(), u"Ann");
    EXPECT_EQ(reread.sharedFolderPath(), u"/mnt/studio");
    EXPECT_TRUE(reread.sharedSyncEnabled());
    EXPECT_EQ(reread.sharedVolumeAddress(), u"smb://nas/studio");
    EXPECT_FALSE(reread.autoUploadEnabled());
}

TEST_F(AppSettingsTest, aStoredValueOfTheWrongKindReadsAsTheDefault) {
    // Written straight into the store, past the typed setters. The text "25" is not a number, and
    // 25.5 has no exact whole value, so both give the default; 45.0 converts exactly to 45 and is
    // used.
    defaults->setString(QStringLiteral("idle.minutes"), QStringLiteral("25"));
    defaults->setDouble(QStringLiteral("idle.stopMinutes"), 25.5);
    defaults->setDouble(QStringLiteral("reminders.firstMinutes"), 45.0);
    // The number 1 is not read as true, nor the text "false" as false, so sounds stay off and the
    // hot key stays on.
    defaults->setInteger(QStringLiteral("ui.sounds"), 1);
    defaults->setString(QStringLiteral("ui.hotKeyEnabled"), QStringLiteral("false"));
    // "iconOnly" is not a known style, and "Decimal" fails on its capital letter.
    defaults->setString(QStringLiteral("ui.menuBarStyle"), QStringLiteral("iconOnly"));
    defaults->setString(QStringLiteral("ui.timeFormat"), QStringLiteral("Decimal"));
    defaults->setInteger(QStringLiteral("machine.name"), 7);
    AppSettings s(QStringLiteral("default"), defaults);

    EXPECT_EQ(s.idleMinutes(), 10);
    EXPECT_EQ(s.idleStopMinutes(), 60);
    EXPECT_EQ(s.firstReminderMinutes(), 45); // an exact conversion counts
    EXPECT_FALSE(s.soundsEnabled());
    EXPECT_TRUE(s.hotKeyEnabled());
    EXPECT_EQ(s.menuBarStyle(), Style::time);
    EXPECT_EQ(s.timeFormat(), Format::clock);
    EXPECT_EQ(s.machineName(), TimeEntry::currentMachineName());

    // Under the same keys, values of the right kind do arrive. So the defaults above were due to
    // the values and not to misspelt keys.
    defaults->setInteger(QStringLiteral("idle.minutes"), 25);
    defaults->setString(QStringLiteral("ui.menuBarStyle"), QStringLiteral("timeAndProject"));
    defaults->setString(QStringLiteral("ui.timeFormat"), QStringLiteral("decimal"));
    AppSettings again(QStringLiteral("default"), defaults);
    EXPECT_EQ(again.idleMinutes(), 25);
    EXPECT_EQ(again.menuBarStyle(), Style::timeAndProject);
    EXPECT_EQ(again.timeFormat(), Format::decimal);
}

TEST_F(AppSettingsTest, everySetWritesButOnlyRealChangesNotify) {
    AppSettings s(QStringLiteral("default"), defaults);
    int syncChanges = 0;
    int styleChanges = 0;
    int loginChanges = 0;
    QObject::connect(&s, &AppSettings::sharedSyncEnabledChanged, [&] { ++syncChanges; });
    QObject::connect(&s, &AppSettings::menuBarStyleChanged, [&] { ++styleChanges; });
    QObject::connect(&s, &AppSettings::launchAtLoginChanged, [&] { ++loginChanges; });

    s.setSharedSyncEnabled(false); // unchanged: written, nobody told
    // False is also the default, yet setting it puts the key in the store. From then on it is a
    // choice that was made and no longer an absent value.
    EXPECT_EQ(defaults->boolean(QStringLiteral("share.enabled")), false);
    EXPECT_EQ(syncChanges, 0);

    // The first call changes time into clockOnly and signals; the second finds the same style and
    // stays silent.
    s.setMenuBarStyle(Style::clockOnly);
    s.setMenuBarStyle(Style::clockOnly);
    EXPECT_EQ(styleChanges, 1);
    EXPECT_EQ(defaults->string(QStringLiteral("ui.menuBarStyle")), u"clockOnly");

    // Launch at login lives in the object only: setting it adds no key, and a second object on the
    // same store starts with false again.
    const QStringList before = defaults->keys();
    s.setLaunchAtLogin(true);
    s.setLaunchAtLogin(true);
    EXPECT_EQ(loginChanges, 1);
    EXPECT_EQ(defaults->keys(), before); // never stored
    EXPECT_FALSE(AppSettings(QStringLiteral("default"), defaults).launchAtLogin());
}

TEST_F(AppSettingsTest, viewsBindToEverySettingThroughItsProperty) {
    // One row for each writable property: the name the meta-object knows, a value to set, the
    // signal expected and how the value must look in the store. For a null key the last field is
    // not looked at.
    struct Case {
        const char* name;
        QVariant value; // not the default
        void (AppSettings::*changed)();
        const char* key; // null: not stored
        Defaults::Value stored;
    };
    // Makes the variant hold a qint64 instead of a plain int, the same type that the stored column
    // uses for numbers.
    const auto number = [](qint64 value) { return QVariant::fromValue(value); };
    const Case cases[] = {
        {"longRunningWarningHours", number(4), &AppSettings::longRunningWarningHoursChanged,
         "ui.longRunningWarningHours", qint64(4)},
        {"machineName", QStringLiteral("Ann"), &AppSettings::machineNameChanged, "machine.name",
         QStringLiteral("Ann")},
        {"sharedFolderPath", QStringLiteral("/mnt/studio"), &AppSettings::sharedFolderPathChanged,
         "share.folder", QStringLiteral("/mnt/studio")},
        {"sharedVolumeAddress", QStringLiteral("smb://nas/studio"),
         &AppSettings::sharedVolumeAddressChanged, "share.volumeAddress",
         QStringLiteral("smb://nas/studio")},
        {"sharedFolderIdentity", QStringLiteral("{}"), &AppSettings::sharedFolderIdentityChanged,
         "share.folderIdentity", QStringLiteral("{}")},
        {"sharedSyncEnabled", true, &AppSettings::sharedSyncEnabledChanged, "share.enabled", true},
        {"autoUploadEnabled", false, &AppSettings::autoUploadEnabledChanged, "share.autoUpload",
         false},
        {"remindersEnabled", false, &AppSettings::remindersEnabledChanged, "reminders.enabled",
         false},
        {"firstReminderMinutes", number(45), &AppSettings::firstReminderMinutesChanged,
         "reminders.firstMinutes", qint64(45)},
        {"repeatReminderMinutes", number(15), &AppSettings::repeatReminderMinutesChanged,
         "reminders.repeatMinutes", qint64(15)},
        {"idleDetectionEnabled", false, &AppSettings::idleDetectionEnabledChanged, "idle.enabled",
         false},
        {"idleMinutes", number(5), &AppSettings::idleMinutesChanged, "idle.minutes", qint64(5)},
        {"idlePauses", false, &AppSettings::idlePausesChanged, "idle.pauses", false},
        {"idleStopMinutes", number(0), &AppSettings::idleStopMinutesChanged, "idle.stopMinutes",
         qint64(0)},
        {"launchAtLogin", true, &AppSettings::launchAtLoginChanged, nullptr, false},
        {"checksForUpdates", false, &AppSettings::checksForUpdatesChanged,
         "update.checkAutomatically", false},
        {"menuBarStyle", QVariant::fromValue(Style::clockOnly), &AppSettings::menuBarStyleChanged,
         "ui.menuBarStyle", QStringLiteral("clockOnly")},
        {"timeFormat", QVariant::fromValue(Format::decimal), &AppSettings::timeFormatChanged,
         "ui.timeFormat", QStringLiteral("decimal")},
        {"soundsEnabled", true, &AppSettings::soundsEnabledChanged, "ui.sounds", true},
        {"hotKeyEnabled", false, &AppSettings::hotKeyEnabledChanged, "ui.hotKeyEnabled", false},
    };
    AppSettings s(QStringLiteral("default"), defaults);
    const QMetaObject& meta = *s.metaObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMetaProperty property = meta.property(meta.indexOfProperty(c.name));
        ASSERT_TRUE(property.isValid());
        EXPECT_TRUE(property.isWritable());
        // A binding follows the signal declared with the property. If that were another one, the
        // setter could signal correctly and the view would still not update.
        EXPECT_EQ(property.notifySignal(), QMetaMethod::fromSignal(c.changed));
        // Guards the table itself: with a value equal to the current one, no change would be
        // signalled and the count below would be wrong.
        EXPECT_NE(s.property(c.name), c.value);

        // Taken in each round, because earlier rows have already added their keys to the same
        // store.
        const QStringList keysBefore = defaults->keys();
        int changes = 0;
        const auto connection = QObject::connect(&s, c.changed, [&] { ++changes; });
        EXPECT_TRUE(s.setProperty(c.name, c.value));
        // Set twice on purpose: the second call must succeed but not signal, so the count stays at
        // 1.
        EXPECT_TRUE(s.setProperty(c.name, c.value));
        // The counter belongs to this round, so the connection must not outlive it.
        QObject::disconnect(connection);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(s.property(c.name), c.value);
        if (c.key)
            EXPECT_EQ(defaults->object(QString::fromLatin1(c.key)), c.stored);
        else
            EXPECT_EQ(defaults->keys(), keysBefore);
    }

    const QMetaProperty machineId = meta.property(meta.indexOfProperty("machineId"));
    EXPECT_FALSE(machineId.isWritable());
    EXPECT_EQ(s.property("machineId"), s.machineId());
    const QMetaProperty writeError = meta.property(meta.indexOfProperty("writeError"));
    EXPECT_FALSE(writeError.isWritable());
    EXPECT_EQ(writeError.notifySignal(), QMetaMethod::fromSignal(&AppSettings::writeErrorChanged));
    // No property without a row above (objectName is QObject's).
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), int(std::size(cases)) + 2);
}

TEST_F(AppSettingsTest, theIdleRuleFollowsTheMinutes) {
    AppSettings s(QStringLiteral("default"), defaults);
    // The settings are in minutes and the rule is in seconds: 10 minutes give 600, and 60 minutes
    // give 3600.
    EXPECT_EQ(s.idleRule(), (IdleRule{600, true, 3600.0}));

    s.setIdleMinutes(0);
    s.setIdlePauses(false);
    s.setIdleStopMinutes(0);
    EXPECT_EQ(defaults->integer(QStringLiteral("idle.minutes")), 0);
    // A zero for the idle minutes is passed on as 0, but a zero for the stop minutes means that
    // there is no stop, so that field is empty.
    EXPECT_EQ(s.idleRule(), (IdleRule{0, false, std::nullopt}));
    // Anything below one also means no stop; without that rule -5 would become a limit of -300
    // seconds. One minute is the smallest that counts and gives 60.
    s.setIdleStopMinutes(-5);
    EXPECT_FALSE(s.idleRule().stopAfter.has_value());
    s.setIdleStopMinutes(1);
    EXPECT_EQ(s.idleRule().stopAfter, 60.0);
}

TEST_F(AppSettingsTest, aLocalOnlyAdministrationNeverReadsAStudioFolder) {
    defaults->setData(QStringLiteral("admin.list"), kStudioList);
    for (const QString& id : {QStringLiteral("default"), QStringLiteral("solo")}) {
        SCOPED_TRACE(id.toStdString());
        // "default" uses the bare keys and "solo" uses admin.solo., so the values below land where
        // each settings object would look.
        const QString prefix = id == u"default" ? QString() : u"admin." + id + u'.';
        // Put in the store directly, like values left from a time when the administration was not
        // local-only.
        defaults->setString(prefix + u"share.folder", QStringLiteral("/mnt/studio"));
        defaults->setBool(prefix + u"share.enabled", true);

        AppSettings s(id, defaults);
        EXPECT_EQ(s.sharedFolderPath(), u"");
        EXPECT_FALSE(s.sharedSyncEnabled());
        EXPECT_FALSE(s.sharedFolder().has_value());

        s.setSharedFolderPath(QStringLiteral("/mnt/other"));
        // The setter still writes the path to the store; the rule is applied on reading, so a new
        // object gives an empty path again.
        EXPECT_EQ(defaults->string(prefix + u"share.folder"), u"/mnt/other");
        EXPECT_EQ(AppSettings(id, defaults).sharedFolderPath(), u"");
    }
    // The counterpart: with the same list and folder, an administration that is not local-only
    // does read its path.
    defaults->setString(QStringLiteral("admin.abc.share.folder"), QStringLiteral("/mnt/studio"));
    EXPECT_EQ(AppSettings(QStringLiteral("abc"), defaults).sharedFolderPath(), u"/mnt/studio");
}

TEST_F(AppSettingsTest, theSharedFolderIsThePathTrimmedOfBlanks) {
    defaults->setData(QStringLiteral("admin.list"), kStudioList);
    AppSettings s(QStringLiteral("abc"), defaults);
    s.setSharedFolderPath(QStringLiteral(" \t/mnt/studio folder  "));
    EXPECT_EQ(s.sharedFolder(), u"/mnt/studio folder");
    // The text is kept exactly as it was entered, so an edit field does not lose characters; only
    // sharedFolder trims. Blanks inside the path stay.
    EXPECT_EQ(s.sharedFolderPath(), u" \t/mnt/studio folder  ");
    s.setSharedFolderPath(QStringLiteral("   "));
    // A path of only blanks gives no folder at all, not an empty path.
    EXPECT_FALSE(s.sharedFolder().has_value());
    s.setSharedFolderPath(QStringLiteral("/mnt/x\n"));
    // This differs from AdministrationRegistry::administrationUsing, which ignores a line break at
    // the end when it compares folders.
    EXPECT_EQ(s.sharedFolder(), u"/mnt/x\n"); // line breaks stay
    s.setSharedFolderPath(QStringLiteral("\u00A0/mnt/x\u3000"));
    EXPECT_EQ(s.sharedFolder(), u"/mnt/x"); // other blanks than spaces and tabs go too
}

TEST_F(AppSettingsTest, enumerationsKnowTheirRawValuesAndTitles) {
    EXPECT_EQ(AppSettings::allMenuBarStyles(),
              (QList<Style>{Style::clockOnly, Style::time, Style::timeAndProject}));
    EXPECT_EQ(AppSettings::title(Style::timeAndProject), u"Icon, time and project");
    EXPECT_EQ(AppSettings::menuBarStyle(QStringLiteral("clockOnly")), Style::clockOnly);
    // Raw values are matched with their exact letter case, as the stored "Decimal" showed for the
    // time format.
    EXPECT_FALSE(AppSettings::menuBarStyle(QStringLiteral("ClockOnly")).has_value());
    EXPECT_EQ(AppSettings::allTimeFormats(), (QList<Format>{Format::clock, Format::decimal}));
    // The title is a sample of the format and not its name, so it is separate from the raw value
    // that goes into the store.
    EXPECT_EQ(AppSettings::title(Format::decimal), u"1,75");
    EXPECT_EQ(AppSettings::rawValue(Format::decimal), u"decimal");
}

TEST_F(AppSettingsTest, settingsPersistThroughTheSettingsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        // The settings object is the only owner of this store, so both are gone at the end of the
        // block and the values below can come only from the file.
        AppSettings s(QStringLiteral("default"), std::make_shared<Defaults>(path));
        s.setLongRunningWarningHours(0);
        s.setTimeFormat(Format::decimal);
        AdministrationRegistry::completeSetup(*s.defaults());
    }
    auto reopened = std::make_shared<Defaults>(path);
    AppSettings s(QStringLiteral("default"), reopened);
    // A stored 0 has to stay apart from an absent value, which would read as 10.
    EXPECT_EQ(s.longRunningWarningHours(), 0);
    EXPECT_EQ(s.timeFormat(), Format::decimal);
    EXPECT_TRUE(AdministrationRegistry::hasCompletedSetup(*reopened));
}

TEST_F(AppSettingsTest, aSettingsFileThatCannotBeReadIsReportedAndLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QByteArray original = R"({"ui.sounds":{"bool":true}})";
    testfiles::writeFile(path, original);
    int failWith = EACCES;
    // Stands in for the system call and fails the same way, with errno set and -1 returned. It
    // holds failWith by reference, so setting that to 0 later makes the same store able to open
    // its file.
    const auto open = [&](const char* file, int flags) {
        if (failWith != 0) {
            errno = failWith;
            return -1;
        }
        return ::open(file, flags);
    };
    AppSettings s(QStringLiteral("default"), std::make_shared<Defaults>(path, open));
    EXPECT_FALSE(s.writeError().isEmpty()); // the machine id could not be stored
    // The file says true, but it could not be read, so the default applies for now.
    EXPECT_FALSE(s.soundsEnabled());
    int errorChanges = 0;
    QObject::connect(&s, &AppSettings::writeErrorChanged, [&] { ++errorChanges; });

    s.setIdleMinutes(5);
    // The new value works from memory even though it cannot be saved.
    EXPECT_EQ(s.idleMinutes(), 5);
    EXPECT_FALSE(s.writeError().isEmpty());
    // The error was there before the signal was connected and has not changed, so a second failure
    // is not announced.
    EXPECT_EQ(errorChanges, 0);
    // The file must not be replaced while its contents are unknown: writing what is in memory
    // would wipe out the stored ui.sounds.
    EXPECT_EQ(testfiles::readFile(path), original);

    failWith = 0;
    // The next set is what tries the file again; clearing failWith alone does nothing.
    s.setIdleMinutes(6);
    EXPECT_EQ(s.writeError(), QString());
    EXPECT_EQ(errorChanges, 1);
    const AppSettings reread(QStringLiteral("default"), std::make_shared<Defaults>(path));
    // The new value was merged with what the file already held: 6 comes from memory, and the
    // sounds setting from the original text.
    EXPECT_EQ(reread.idleMinutes(), 6);
    EXPECT_TRUE(reread.soundsEnabled());
    EXPECT_EQ(reread.machineId(), s.machineId()); // kept from memory meanwhile
}

TEST(SuggestedMachineNames, areTrimmedWithoutEmptiesOrRepeats) {
    // Trimming comes before comparing, so the second name equals the first and is dropped, and the
    // empty one goes too.
    EXPECT_EQ(AppSettings::suggestedMachineNames(
                  {QStringLiteral("Studio Mac"), QStringLiteral("  Studio Mac\t"), QString()}),
              QStringList{QStringLiteral("Studio Mac")});
    // The order given is kept, and "ann" stays because it is neither equal to "Ann Smith" nor
    // empty.
    EXPECT_EQ(
        AppSettings::suggestedMachineNames(
            {QStringLiteral("host"), QStringLiteral(" Ann Smith "), QStringLiteral("ann")}),
        (QStringList{QStringLiteral("host"), QStringLiteral("Ann Smith"), QStringLiteral("ann")}));
    // Trimming also takes no-break and figure spaces, which makes the first two equal. A line
    // break is not trimmed, so "\n" is not empty and stays, by the same rule as in sharedFolder.
    EXPECT_EQ(AppSettings::suggestedMachineNames(
                  {QStringLiteral("\u00A0Ann\u2007"), QStringLiteral("Ann"), QStringLiteral("\n")}),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("\n")}));
    // Without arguments the names come from the machine the test runs on, so only the limit of
    // three and the absence of an empty name can be checked.
    const QStringList live = AppSettings::suggestedMachineNames();
    EXPECT_LE(live.size(), 3);
    EXPECT_FALSE(live.contains(QString()));
}

} // namespace
} // namespace vok
