/*
 * Tests the installer from download to the final swap, and below that its signature check, sealing
 * and folder exchange on their own. The main fixture keeps an installed 1.0 app, a 2.0 source app,
 * an empty temporary folder and a loopback server under one temporary root. A test signs the
 * source, publishes it as a package and installs it; changes made before signing are sealed, and
 * changes made between signing and publishing must be detected. Failure tests compare the error
 * and then check that the old app is intact and no work files remain.
 */
#include "update/UpdateInstaller.h"
#include "TestHttpsServer.h"
#include "TestPackages.h"
#include "update/CodeSignature.h"
#include "update/FolderSwap.h"
#include "update/PackageArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vok;
using namespace vok::test;
using InstallError = UpdateInstaller::InstallError;
using InstallKind = InstallError::Kind;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString kPackagePath = QStringLiteral("/Vok-2.0.tar.xz");

// Lists hidden entries and broken links as well, so a leftover work folder cannot escape the
// checks that nothing remains.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type:
// 0100755 becomes 0755.
int modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return static_cast<int>(info.st_mode & 07777);
}

// Fixed answers take the place of questions to the file system, so the tests do not depend on the
// account or disk they run on.
UpdateInstaller::Probes probes(bool readOnly, std::function<bool(const QString&)> writable) {
    return {[readOnly](const QString&) { return readOnly; }, std::move(writable)};
}

// The members are public because the table of bad apps changes the fixture through a plain
// reference to this class, which protected access would not allow.
class UpdateInstallerTest : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The app gets a parent folder to itself, so anything the installer leaves beside it
        // stands out.
        installed = root.filePath("Applications/Vok.app");
        temporary = root.filePath("tmp");
        source = root.filePath("source/Vok.app");
        QDir().mkpath(temporary);
        makeApp(installed, "1.0");
        makeApp(source, "2.0");
        key = newEd25519PrivateKey();
    }

    UpdateServer loopbackServer() const {
        return UpdateServer{"127.0.0.1", server.url("/latest.json"), {"127.0.0.1"}};
    }

    // Each call returns a new installer set up to succeed; a test then changes the one setting it
    // is about. Only the fixture's key is accepted.
    UpdateInstaller installer() const {
        UpdateInstaller installer(TestHttpsServer::session());
        installer.setServer(loopbackServer());
        installer.setTrustedKeys({ed25519PublicKey(key)});
        installer.setTemporaryFolder(temporary);
        installer.setProbes(probes(false, [](const QString&) { return true; }));
        return installer;
    }

    // Describes the update as a check would have returned it. The package need not be published
    // yet, which the download tests use.
    UpdateChecker::Available update(const QString& version = "2.0") const {
        const QUrl package = server.url(kPackagePath);
        return {UpdateManifest{version, package.toString(), 0, std::nullopt, std::nullopt},
                package};
    }

    // Seals the source as it is at this moment. Another identifier or team still gives a valid
    // signature, only for the wrong app.
    void sign(const QString& identifier = UpdateInstaller::bundleIdentifier(),
              const QString& team = UpdateInstaller::teamID()) {
        signFolder(source, identifier, team, key);
    }

    // Serves the source app, as the maker's tool packs it.
    void publishSource() {
        const QString package = root.filePath("package.tar.xz");
        QFile::remove(package);
        writePackage(source, package);
        // The route holds the bytes packed now, so later changes to the source need another call
        // to be served.
        server.route(kPackagePath, {200, readFile(package), {}, false});
    }

    // Serves entries exactly as listed, without a signature, for packages that must fail while
    // opening or when the app is looked up.
    void publishRaw(const QList<RawEntry>& entries) {
        const QString package = root.filePath("raw.tar.xz");
        QFile::remove(package);
        writeRawPackage(package, entries);
        server.route(kPackagePath, {200, readFile(package), {}, false});
    }

    InstallError installFailure(const UpdateInstaller& installer) {
        try {
            installer.install(update(), installed);
        } catch (const InstallError& error) {
            return error;
        }
        ADD_FAILURE() << "the install did not fail";
        // Reached only after the test has been marked as failed; a value is needed to return.
        return InstallError::noApp();
    }
    InstallError installFailure() { return installFailure(installer()); }

    // The installed app is the old one, and nothing is left behind.
    void expectUntouched() {
        EXPECT_EQ(readFile(installed + "/bin/vok"), "#!/bin/sh\necho Vok 1.0\n");
        // Checks three places: the old program text, the folder around the app, where a stage or
        // backup could remain, and the temporary folder.
        EXPECT_THAT(entriesOf(QFileInfo(installed).absolutePath()), ElementsAre("Vok.app"));
        EXPECT_THAT(entriesOf(temporary), IsEmpty());
    }

    QTemporaryDir root;
    QString installed;
    QString temporary;
    QString source;
    QByteArray key;
    TestHttpsServer server;
};

TEST_F(UpdateInstallerTest, PutsTheNewVersionInPlaceAndLeavesNothingBehind) {
    sign();
    publishSource();
    installer().install(update(), installed);

    EXPECT_EQ(readFile(installed + "/bin/vok"), "#!/bin/sh\necho Vok 2.0\n");
    // The scans compare hashes, modes and link targets of the whole app, so a file lost or altered
    // on the way shows up here.
    const FolderContents now = scanFolder(installed);
    const FolderContents published = scanFolder(source);
    EXPECT_EQ(now.files, published.files);
    EXPECT_EQ(now.links, published.links);
    EXPECT_EQ(readFile(installed + "/_CodeSignature/CodeResources.sig"),
              readFile(source + "/_CodeSignature/CodeResources.sig"));
    // Modes are checked directly too, the folders' included.
    EXPECT_EQ(modeOf(installed + "/bin/vok"), 0755);
    EXPECT_EQ(modeOf(installed), 0755);
    EXPECT_EQ(modeOf(installed + "/lib"), 0755);
    EXPECT_THAT(entriesOf(QFileInfo(installed).absolutePath()), ElementsAre("Vok.app"));
    EXPECT_THAT(entriesOf(temporary), IsEmpty());
    EXPECT_NO_THROW(UpdateInstaller::verify(installed, UpdateInstaller::bundleIdentifier(), "2.0",
                                            {ed25519PublicKey(key)}));
}

// The package holds the app as Alpha.app, yet it must land at the path of the installed app. The
// rename comes after signing and does not break the signature, so the folder's own name is not
// part of what is sealed.
TEST_F(UpdateInstallerTest, TheFirstAppOfThePackageIsInstalledUnderTheInstalledName) {
    sign();
    const QString package = root.filePath("package.tar.xz");
    writePackage(source, package);
    // The same app under another name sorts first.
    QDir().rename(source, root.filePath("source/Alpha.app"));
    QFile::remove(package);
    writePackage(root.filePath("source/Alpha.app"), package);
    server.route(kPackagePath, {200, readFile(package), {}, false});
    installer().install(update(), installed);
    EXPECT_EQ(readFile(installed + "/bin/vok"), "#!/bin/sh\necho Vok 2.0\n");
    EXPECT_THAT(entriesOf(QFileInfo(installed).absolutePath()), ElementsAre("Vok.app"));
}

// The name appears in the failure trace, prepare changes and signs the source app, and expected is
// the exact error, detail text included.
struct BadApp {
    const char* name;
    std::function<void(UpdateInstallerTest&)> prepare;
    InstallError expected;
};

// Each case breaks one promise of the signature or the announced version and has its own message,
// so a check that stops working is not hidden by another one refusing the same app.
TEST_F(UpdateInstallerTest, RefusesAppsThatAreNotExactlyWhatWasSigned) {
    const QString team = UpdateInstaller::teamID();
    const QList<BadApp> cases = {
        {"another key",
         [](UpdateInstallerTest& t) {
             // The signature itself is sound, but its key is not the one the installer accepts.
             signFolder(t.source, UpdateInstaller::bundleIdentifier(), UpdateInstaller::teamID(),
                        newEd25519PrivateKey());
         },
         InstallError::untrusted("Its signature is not valid or was not made with Vok's key.")},
        {"one changed byte",
         [](UpdateInstallerTest& t) {
             t.sign();
             QByteArray bytes = readFile(t.source + "/lib/libvok.so.1");
             // Byte 100 lies in the run of 3000 L's, so the size and mode stay the same and only
             // the hash can tell the difference.
             bytes[100] = 'M';
             writeFile(t.source + "/lib/libvok.so.1", bytes);
         },
         InstallError::untrusted("The file lib/libvok.so.1 was changed.")},
        {"a changed mode",
         [](UpdateInstallerTest& t) {
             // The contents stay as signed; the mode goes from the sealed 0755 to 0777.
             t.sign();
             ::chmod(QFile::encodeName(t.source + "/bin/vok").constData(), 0777);
         },
         InstallError::untrusted("The file bin/vok was changed.")},
        {"an extra file",
         [](UpdateInstallerTest& t) {
             t.sign();
             writeFile(t.source + "/share/extra.txt", "extra");
         },
         InstallError::untrusted("The file share/extra.txt was added.")},
        {"an extra file beside the signature",
         [](UpdateInstallerTest& t) {
             // The folder that holds the signature gets no exemption from the search for added
             // files.
             t.sign();
             writeFile(t.source + "/_CodeSignature/other", "extra");
         },
         InstallError::untrusted("The file _CodeSignature/other was added.")},
        {"a missing file",
         [](UpdateInstallerTest& t) {
             t.sign();
             QFile::remove(t.source + "/share/readme.txt");
             // Keeps the share folder from being empty. This file is an addition too, but the
             // missing one is what has to be reported.
             writeFile(t.source + "/share/keep", "x");
         },
         InstallError::untrusted("The file share/readme.txt is missing.")},
        {"a changed link",
         [](UpdateInstallerTest& t) {
             t.sign();
             // Removed first because a link cannot be made over an existing one. The new target is
             // still inside the app, so the complaint must be about the change and not about
             // leaving the app.
             QFile::remove(t.source + "/lib/libvok.so");
             makeLink(t.source + "/lib/libvok.so", "../bin/vok");
         },
         InstallError::untrusted("The link lib/libvok.so was changed.")},
        {"no signature", [](UpdateInstallerTest& t) { (void)t; },
         InstallError::untrusted("It is not signed.")},
        {"a wrong identifier", [](UpdateInstallerTest& t) { t.sign("nl.tamwick.Other"); },
         InstallError::untrusted("It is signed as nl.tamwick.Other of team " + team +
                                 ", which is not Vok.")},
        {"a wrong team",
         [](UpdateInstallerTest& t) { t.sign(UpdateInstaller::bundleIdentifier(), "OTHERTEAM1"); },
         InstallError::untrusted(
             "It is signed as nl.tamwick.Vok of team OTHERTEAM1, which is not Vok.")},
        {"a version mismatch",
         [](UpdateInstallerTest& t) {
             // Changed before signing, so the signature is valid and only the version differs.
             // Here 2.0.0 is not accepted for 2.0, although the checker treats such versions as
             // equal: the text must match the announcement.
             QFile::remove(t.source + "/Info.json");
             writeFile(
                 t.source + "/Info.json",
                 R"({"CFBundleIdentifier":"nl.tamwick.Vok","CFBundleShortVersionString":"2.0.0"})");
             t.sign();
         },
         InstallError::wrongVersion("2.0", "2.0.0")},
        {"no version",
         [](UpdateInstallerTest& t) {
             // Removed before signing, so the file is not reported as missing and the check gets
             // as far as the version.
             QFile::remove(t.source + "/Info.json");
             t.sign();
         },
         InstallError::wrongVersion("2.0", "an unknown version")},
    };
    for (const BadApp& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Every case starts from a fresh, unsigned app, so no change or signature carries over to
        // the next one.
        QDir(source).removeRecursively();
        makeApp(source, "2.0");
        bad.prepare(*this);
        publishSource();
        EXPECT_EQ(installFailure(), bad.expected);
        expectUntouched();
    }
}

// Most kinds open with a fixed sentence and append the detail. A replacing problem is shown as its
// detail alone, and a package without an app needs none.
TEST(InstallError, DescribesEachFailureInAWholeSentence) {
    EXPECT_EQ(InstallError::untrusted("It is not signed.").description(),
              "The downloaded app is not signed by Vok's developer, so it was not installed. "
              "It is not signed.");
    EXPECT_EQ(InstallError::wrongVersion("1.2", "1.2.0").description(),
              "The website announced 1.2, but the download is 1.2.0. Nothing was installed.");
    EXPECT_EQ(InstallError::download("x.").description(), "The download did not finish. x.");
    EXPECT_EQ(InstallError::mount("x.").description(), "The update package would not open. x.");
    EXPECT_EQ(InstallError::install("x.").description(),
              "Could not put the new version in place. x.");
    EXPECT_EQ(InstallError::noApp().description(), "The update package has no Vok in it.");
    EXPECT_EQ(InstallError::cannotReplace("Why.").description(), "Why.");
}

TEST_F(UpdateInstallerTest, APackageWithoutAnAppHasNoVok) {
    // Neither name ends in .app: one is an ordinary folder, and the other only contains the
    // suffix.
    publishRaw({{RawEntry::Type::folder, "Other", {}, 0755},
                {RawEntry::Type::file, "Other/readme.txt", "x", 0644},
                {RawEntry::Type::file, "Vok.app.txt", "x", 0644}});
    EXPECT_EQ(installFailure(), InstallError::noApp());
    expectUntouched();
}

TEST_F(UpdateInstallerTest, TheFirstAppMustBeARealFolder) {
    sign();
    // The name is that of an app but the entry is a file, so the error is about an unreadable app
    // and not about a missing one.
    publishRaw({{RawEntry::Type::file, "A.app", "not a folder", 0644}});
    EXPECT_EQ(installFailure(), InstallError::untrusted("It could not be read as an app."));
    expectUntouched();
    // A.app sorts before Real.app, so it is the first app even though it is listed last. The link
    // must neither be followed nor skipped in favour of the real folder.
    publishRaw({{RawEntry::Type::folder, "Real.app", {}, 0755},
                {RawEntry::Type::file, "Real.app/Info.json", "{}", 0644},
                {RawEntry::Type::link, "A.app", "Real.app", 0777}});
    EXPECT_EQ(installFailure(), InstallError::untrusted("It could not be read as an app."));
    expectUntouched();
}

// Each package holds one ordinary entry and then something that could reach outside the unpack
// folder. Opening has to fail with the message that names the entry, before anything is placed
// outside.
TEST_F(UpdateInstallerTest, UnsafePackagesDoNotOpenAndWriteNothingOutside) {
    struct Case {
        const char* name;
        QList<RawEntry> entries;
        QString detail;
    };
    const RawEntry app{RawEntry::Type::file, "Vok.app/Info.json", "{}", 0644};
    // Take the first chain. Vok.app/x/top points to ../.. and so to the package root, which is
    // still inside. The link Vok.app/out reads x/top/../escape.txt, which on paper shortens to
    // Vok.app/x/escape.txt. On disk x/top is the root, and the step up from there leaves the
    // package. So links must be resolved through other links, and with the order reversed that
    // only works once later links are known.
    const QList<Case> cases = {
        {"parent entries",
         {app, {RawEntry::Type::file, "../../escape.txt", "x", 0644}},
         "It holds an entry with an unsafe name: ../../escape.txt."},
        {"parent entries inside a name",
         {app, {RawEntry::Type::file, "Vok.app/../../../escape.txt", "x", 0644}},
         "It holds an entry with an unsafe name: Vok.app/../../../escape.txt."},
        {"an absolute name",
         {app, {RawEntry::Type::file, (root.filePath("escape.txt")).toUtf8(), "x", 0644}},
         "It holds an entry with an unsafe name: " + root.filePath("escape.txt") + "."},
        {"a link to /etc/passwd",
         {app, {RawEntry::Type::link, "Vok.app/passwd", "/etc/passwd", 0777}},
         "The link Vok.app/passwd leads outside the package."},
        {"a relative link out",
         {app, {RawEntry::Type::link, "Vok.app/up", "../../../escape.txt", 0777}},
         "The link Vok.app/up leads outside the package."},
        // Each link is inside on paper, but the second climbs out through the first.
        {"a chain of links out",
         {app,
          {RawEntry::Type::link, "Vok.app/x/top", "../..", 0777},
          {RawEntry::Type::link, "Vok.app/out", "x/top/../escape.txt", 0777}},
         "The link Vok.app/out leads outside the package."},
        {"a chain of links out whose last link comes later",
         {app,
          {RawEntry::Type::link, "Vok.app/out", "x/top/../escape.txt", 0777},
          {RawEntry::Type::link, "Vok.app/x/top", "../..", 0777}},
         "The link Vok.app/out leads outside the package."},
        {"a chain of three links out",
         {app,
          {RawEntry::Type::link, "Vok.app/a", "b", 0777},
          {RawEntry::Type::link, "Vok.app/b", "x/c", 0777},
          {RawEntry::Type::link, "Vok.app/x/c", "../..", 0777},
          {RawEntry::Type::link, "Vok.app/out", "a/../escape.txt", 0777}},
         "The link Vok.app/out leads outside the package."},
        {"links in a loop",
         {app,
          {RawEntry::Type::link, "Vok.app/a", "b", 0777},
          {RawEntry::Type::link, "Vok.app/b", "a", 0777}},
         "The link Vok.app/b leads in a loop."},
        {"a hard link",
         {app, {RawEntry::Type::hardLink, "Vok.app/passwd", "/etc/passwd", 0644}},
         "Vok.app/passwd is neither a file, a folder nor a link."},
        {"a pipe",
         {app, {RawEntry::Type::fifo, "Vok.app/pipe", {}, 0644}},
         "Vok.app/pipe is neither a file, a folder nor a link."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publishRaw(c.entries);
        EXPECT_EQ(installFailure(), InstallError::mount(c.detail));
        expectUntouched();
        // Where a climbing name lands depends on how deep the unpack folder lies, so both likely
        // places are checked.
        EXPECT_FALSE(QFileInfo::exists(root.filePath("escape.txt")));
        EXPECT_FALSE(QFileInfo::exists(root.filePath("tmp/escape.txt")));
    }
}

TEST_F(UpdateInstallerTest, OnlyAnXzCompressedTarOpens) {
    const QList<RawEntry> entries{{RawEntry::Type::folder, "Vok.app", {}, 0755},
                                  {RawEntry::Type::file, "Vok.app/Info.json", "{}", 0644}};
    // One form has the right archive with the wrong compression, one has no compression, one is
    // wrong in both, and the last is a zip inside xz. All four must give the same answer.
    for (const PackageForm form :
         {PackageForm::tarGz, PackageForm::plainTar, PackageForm::zip, PackageForm::xzZip}) {
        SCOPED_TRACE(static_cast<int>(form));
        // The file keeps its .tar.xz name for each form, so the decision has to rest on the
        // contents.
        const QString package = root.filePath("raw.tar.xz");
        QFile::remove(package);
        writeRawPackage(package, entries, form);
        server.route(kPackagePath, {200, readFile(package), {}, false});
        EXPECT_EQ(installFailure(), InstallError::mount("It is not an xz-compressed tar."));
        expectUntouched();
    }
}

TEST_F(UpdateInstallerTest, NothingIsWrittenThroughALinkOrOverAnEntry) {
    // In the first package the link up leads to the package root, which is allowed by itself, but
    // the next entry would be written through it. In the second, the same name comes twice and the
    // later entry would replace the earlier one.
    for (const QList<RawEntry>& entries :
         QList<QList<RawEntry>>{{{RawEntry::Type::link, "Vok.app/up", "..", 0777},
                                 {RawEntry::Type::file, "Vok.app/up/Other.txt", "x", 0644}},
                                {{RawEntry::Type::file, "Vok.app/Info.json", "{}", 0644},
                                 {RawEntry::Type::file, "Vok.app/Info.json", "{}", 0644}}}) {
        publishRaw(entries);
        EXPECT_EQ(installFailure().kind(), InstallKind::mount);
        expectUntouched();
    }
}

// The limits are, in order, the size of the download, the unpacked size and the number of entries.
// Each step lowers one of them while the others leave room, so the error shows which limit was
// hit.
TEST_F(UpdateInstallerTest, PackagesOverTheCapsDoNotOpen) {
    sign();
    publishSource();
    UpdateInstaller capped = installer();
    // The app has four files and a link even before its signature is added, so three entries are
    // not enough.
    capped.setLimits({qint64(1) << 30, PackageLimits{1 << 30, 3}});
    EXPECT_EQ(installFailure(capped), InstallError::mount("It holds more than 3 entries."));
    // The library alone is 3003 bytes, three thousand L's and the version text.
    capped.setLimits({qint64(1) << 30, PackageLimits{1000, 1000}});
    EXPECT_EQ(installFailure(capped), InstallError::mount("It unpacks to more than 1000 bytes."));
    // This cap applies to the packed bytes, so the failure belongs to the download and not to
    // opening the package.
    capped.setLimits({100, PackageLimits{}});
    EXPECT_EQ(installFailure(capped).kind(), InstallKind::download);
    expectUntouched();
    // The download succeeds within the normal limits, but the bytes are no archive.
    server.route(kPackagePath, {200, "not a package", {}, false});
    EXPECT_EQ(installFailure().kind(), InstallKind::mount);
    expectUntouched();
}

TEST_F(UpdateInstallerTest, DownloadFailuresNameTheReason) {
    // Nothing is published yet, so the server gives its default 404.
    EXPECT_EQ(installFailure(), InstallError::download("127.0.0.1 answered 404."));
    expectUntouched();

    TestHttpsServer foreign("127.0.0.2");
    foreign.route(kPackagePath, {200, "elsewhere", {}, false});
    // The second server would answer 200, so only the host it ends on can be the reason for
    // refusing.
    server.redirect(kPackagePath, foreign.url(kPackagePath));
    EXPECT_EQ(installFailure(), InstallError::download("It was redirected to 127.0.0.2."));
    expectUntouched();

    server.route(kPackagePath, {200, {}, {}, true});
    UpdateSession impatient = TestHttpsServer::session();
    impatient.requestTimeout = std::chrono::milliseconds(200);
    UpdateInstaller waiting = installer();
    // The session is given at construction, so a new installer replaces the old one and the
    // settings made by installer() are lost. Server, folder and probes are set again; keys are
    // left out because the request never gets an answer to verify.
    waiting = UpdateInstaller(impatient);
    waiting.setServer(loopbackServer());
    waiting.setTemporaryFolder(temporary);
    waiting.setProbes(probes(false, [](const QString&) { return true; }));
    EXPECT_EQ(installFailure(waiting), InstallError::download("The request timed out."));
    expectUntouched();
}

// The bodies are 1000 bytes against a cap of 100. Reporting the size would hide the more useful
// reason, so the status and the final host must win over it.
TEST_F(UpdateInstallerTest, ALongAnswerOverTheCapIsJudgedByItsStatusAndHostFirst) {
    UpdateInstaller capped = installer();
    capped.setLimits({100, PackageLimits{}});
    server.route(kPackagePath, {404, QByteArray(1000, 'x'), {}, false});
    EXPECT_EQ(installFailure(capped), InstallError::download("127.0.0.1 answered 404."));

    TestHttpsServer foreign("127.0.0.2");
    foreign.route(kPackagePath, {200, QByteArray(1000, 'x'), {}, false});
    server.redirect(kPackagePath, foreign.url(kPackagePath));
    EXPECT_EQ(installFailure(capped), InstallError::download("It was redirected to 127.0.0.2."));
    expectUntouched();
}

TEST_F(UpdateInstallerTest, AWorkFolderThatCannotBeMadeIsTheFileSystemsError) {
    sign();
    publishSource();
    // A folder cannot be made below a plain file, so this fails for a root account as well.
    writeFile(root.filePath("plain-file"), "x");
    UpdateInstaller blocked = installer();
    blocked.setTemporaryFolder(root.filePath("plain-file/tmp"));
    // Reported as a file error and not as one of the install errors. The hit count below shows
    // that the work folder is made before anything is requested.
    EXPECT_THROW(blocked.install(update(), installed), UpdateInstaller::FileError);
    EXPECT_EQ(server.totalHits(), 0);
    expectUntouched();
}

TEST_F(UpdateInstallerTest, APackageOffTheServerIsRefusedBeforeAnythingIsMade) {
    // The first has the right host without TLS, the second a different host, and the third no host
    // at all. One message covers them.
    for (const char* address :
         {"http://127.0.0.1/Vok.tar.xz", "https://127.0.0.2/Vok.tar.xz", "Vok.tar.xz"}) {
        UpdateChecker::Available offServer = update();
        offServer.package = QUrl(QString::fromLatin1(address));
        try {
            installer().install(offServer, installed);
            ADD_FAILURE() << address;
        } catch (const InstallError& error) {
            EXPECT_EQ(error, InstallError::download("It is not on 127.0.0.1."));
        }
    }
    // The address is judged before any request goes out.
    EXPECT_EQ(server.totalHits(), 0);
    expectUntouched();
}

// A signed package is ready on the server, so only the answers of the probes can stop the install.
// They have to be asked first, to spare the user a download that cannot be used.
TEST_F(UpdateInstallerTest, AnAppThatCannotReplaceItselfIsNotDownloaded) {
    sign();
    publishSource();
    const QString folder = QFileInfo(installed).absolutePath();
    UpdateInstaller readOnly = installer();
    readOnly.setProbes(probes(true, [](const QString&) { return true; }));
    EXPECT_EQ(installFailure(readOnly),
              InstallError::cannotReplace("Vok is running from a read-only file system. Move it "
                                          "to a folder you can write to first."));

    UpdateInstaller unwritable = installer();
    // Only the folder around the app is locked; the app itself still counts as writable.
    unwritable.setProbes(probes(false, [&](const QString& path) { return path != folder; }));
    EXPECT_EQ(installFailure(unwritable),
              InstallError::cannotReplace("This account cannot write to " + folder +
                                          ", so Vok cannot replace itself there."));
    EXPECT_EQ(server.totalHits(), 0);
    expectUntouched();
}

// Works on made-up paths, as the probes answer without looking at the disk. Both the app and the
// folder around it must be writable, since replacing the app renames entries in that folder.
TEST(ReplaceTest, AnswersInOrder) {
    const auto writable = [](const QString&) { return true; };
    EXPECT_EQ(UpdateInstaller::problemReplacing("/media/usb/Vok.app", probes(true, writable)),
              "Vok is running from a read-only file system. Move it to a folder you can write to "
              "first.");
    // No folder name means anything special here.
    EXPECT_EQ(UpdateInstaller::problemReplacing("/home/sam/AppTranslocation/Applications/Vok.app",
                                                probes(false, writable)),
              std::nullopt);
    EXPECT_EQ(UpdateInstaller::problemReplacing("/opt/Vok.app/", probes(false, writable)),
              std::nullopt);
    // The folder is named even when only the app itself is not writable.
    const auto appLocked = [](const QString& path) { return path != "/opt/Vok.app"; };
    EXPECT_EQ(UpdateInstaller::problemReplacing("/opt/Vok.app", probes(false, appLocked)),
              "This account cannot write to /opt, so Vok cannot replace itself there.");
    // The probe compares with the exact text /opt, so the path has to be tidied before its folder
    // is taken: /opt/./Vok.app must give /opt.
    const auto folderLocked = [](const QString& path) { return path != "/opt"; };
    EXPECT_EQ(UpdateInstaller::problemReplacing("/opt/./Vok.app", probes(false, folderLocked)),
              "This account cannot write to /opt, so Vok cannot replace itself there.");
}

TEST(ReplaceTest, TheSystemProbesAskTheKernel) {
    QTemporaryDir root;
    const QString app = root.filePath("Vok.app");
    QDir().mkpath(app);
    // Without probes given, the real ones look at the file system.
    EXPECT_EQ(UpdateInstaller::problemReplacing(app), std::nullopt);
    // Permission bits do not stop root, so the locked folder below would still count as writable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "a root account may write to any folder";
    ::chmod(QFile::encodeName(root.path()).constData(), 0555);
    // The app folder keeps its write permission, and only its parent is locked. The parent's mode
    // is restored afterwards, because the temporary folder could not be removed otherwise.
    EXPECT_EQ(UpdateInstaller::problemReplacing(app), "This account cannot write to " +
                                                          root.path() +
                                                          ", so Vok cannot replace itself there.");
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
}

// Calls the signature check directly on a folder, without package or server, to reach cases that
// unpacking would already have refused.
class VerifyTest : public testing::Test {
protected:
    void SetUp() override {
        app = root.filePath("Vok.app");
        makeApp(app, "3.1");
        key = newEd25519PrivateKey();
    }

    // Signs whatever the folder holds, links out included, as a careless maker might.
    void signAsIs() {
        // sealFolder would reject links that lead out, so the seal is put together by hand here.
        // The scan runs before the two signature files are written, and the signature is made over
        // exactly the bytes stored as JSON.
        const FolderContents contents = scanFolder(app);
        const QByteArray json =
            CodeResources{UpdateInstaller::bundleIdentifier(), UpdateInstaller::teamID(),
                          contents.files, contents.links}
                .toJson();
        writeFile(app + "/_CodeSignature/CodeResources.json", json);
        writeFile(app + "/_CodeSignature/CodeResources.sig", signEd25519(json, key));
    }

    // Passing the keys in lets a test try an empty or malformed list; the overload below uses the
    // key that signed the app.
    InstallError failure(const QList<QByteArray>& keys) {
        try {
            UpdateInstaller::verify(app, UpdateInstaller::bundleIdentifier(), "3.1", keys);
        } catch (const InstallError& error) {
            return error;
        }
        ADD_FAILURE() << "the app passed";
        return InstallError::noApp();
    }
    InstallError failure() { return failure({ed25519PublicKey(key)}); }

    QTemporaryDir root;
    QString app;
    QByteArray key;
};

TEST_F(VerifyTest, AcceptsAnAppSignedByAnyTrustedKey) {
    signFolder(app, UpdateInstaller::bundleIdentifier(), UpdateInstaller::teamID(), key);
    // The first key in the list did not make the signature and the second did, so the check must
    // go on past a key that does not match.
    EXPECT_NO_THROW(
        UpdateInstaller::verify(app, UpdateInstaller::bundleIdentifier(), "3.1",
                                {ed25519PublicKey(newEd25519PrivateKey()), ed25519PublicKey(key)}));
    // An empty list must not mean that any signer will do. A key of the wrong length is refused in
    // the same way; an Ed25519 public key has 32 bytes and this one has 5.
    EXPECT_EQ(failure({}), InstallError::untrusted("The signing rule could not be built."));
    EXPECT_EQ(failure({QByteArray("short")}),
              InstallError::untrusted("The signing rule could not be built."));
}

// The seal matches the folder in each case, so hashes and signature pass and only the check on
// link targets can refuse.
TEST_F(VerifyTest, RefusesLinksThatLeadOutOfTheApp) {
    struct Case {
        const char* link;
        const char* target;
    };
    for (const Case& c : {Case{"lib/passwd", "/etc/passwd"},
                          Case{"lib/passwd", "../../../../../../../../etc/passwd"},
                          // Inside on paper, but "up" is the app itself, so this climbs out.
                          Case{"lib/out", "up/../outside.txt"}}) {
        SCOPED_TRACE(c.target);
        QDir(app).removeRecursively();
        makeApp(app, "3.1");
        // Gives the climbing link a target that exists, so it is not refused merely for being
        // broken.
        writeFile(root.filePath("outside.txt"), "outside");
        // Leads from lib to the app folder itself, which is allowed. In the last case
        // up/../outside.txt looks like lib/outside.txt, but going through this link and then up
        // one step ends beside the app.
        makeLink(app + "/lib/up", "..");
        makeLink(app + "/" + c.link, c.target);
        signAsIs();
        EXPECT_EQ(failure(), InstallError::untrusted("The link " + QString(c.link) +
                                                     " leads outside the app."));
    }
}

TEST_F(VerifyTest, RefusesWhatIsNotAnApp) {
    EXPECT_EQ(failure(), InstallError::untrusted("It is not signed."));
    signFolder(app, UpdateInstaller::bundleIdentifier(), UpdateInstaller::teamID(), key);
    // An empty folder has no file that could show up as added, so folders need a check of their
    // own.
    QDir().mkpath(app + "/share/empty");
    EXPECT_EQ(failure(), InstallError::untrusted("The folder share/empty was added."));
    EXPECT_EQ(failure(),
              InstallError::untrusted("The folder share/empty was added.")); // stable answer
    // Removed again so that the next answer cannot come from this folder.
    QDir().rmdir(app + "/share/empty");
    QFile::rename(app + "/_CodeSignature/CodeResources.json", app + "/moved.json");
    // The link leads to the very same bytes, yet the app counts as unsigned: the seal must be a
    // real file in its place.
    makeLink(app + "/_CodeSignature/CodeResources.json", "../moved.json");
    EXPECT_EQ(failure(), InstallError::untrusted("It is not signed."));
    QDir(app).removeRecursively();
    EXPECT_EQ(failure(), InstallError::untrusted("It could not be read as an app."));
}

TEST(CodeSignature, SealsEveryFileAndLinkAndRefusesWhatAPackageMayNotHold) {
    QTemporaryDir root;
    const QString app = root.filePath("Vok.app");
    makeApp(app, "1.0");
    const CodeResources sealed = sealFolder(app, "id", "team");
    // Info.json, the program, the library and the text file; the link is kept apart in links.
    EXPECT_THAT(sealed.files, testing::SizeIs(4));
    EXPECT_EQ(sealed.files.at("bin/vok").mode, 0755);
    EXPECT_EQ(sealed.files.at("share/readme.txt").sha256,
              QCryptographicHash::hash("Read me\n", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(sealed.links.at("lib/libvok.so"), "libvok.so.1");
    // Writing the seal as JSON and reading it back must lose nothing, since the check works from
    // the stored form.
    EXPECT_EQ(CodeResources::fromJson(sealed.toJson()), sealed);

    // From lib, two steps up lead to the folder around the app, so the target is outside.
    makeLink(app + "/lib/out", "../../x");
    EXPECT_THROW(sealFolder(app, "id", "team"), SigningError);
    // Removed so that the second refusal can only come from the empty folder.
    QFile::remove(app + "/lib/out");
    QDir().mkpath(app + "/empty");
    EXPECT_THROW(sealFolder(app, "id", "team"), SigningError);
}

TEST(FolderSwap, ExchangesOrFallsBackToTwoRenames) {
    // The last argument asks for a direct exchange or rules it out, so the fallback is tested even
    // where an exchange is possible.
    for (bool exchange : {true, false}) {
        QTemporaryDir root;
        makeApp(root.filePath("Vok.app"), "1.0");
        makeApp(root.filePath("stage/Vok.app"), "2.0");
        const SwapMethod method =
            swapFolders(root.filePath("stage/Vok.app"), root.filePath("Vok.app"),
                        root.filePath("stage/previous"), exchange);
        EXPECT_EQ(method, exchange ? SwapMethod::exchange : SwapMethod::twoRenames);
        EXPECT_EQ(readFile(root.filePath("Vok.app/bin/vok")), "#!/bin/sh\necho Vok 2.0\n");
        // After an exchange the old app sits at the staging path, while the two renames park it at
        // the previous path. Code that tidies up afterwards has to know which one applies.
        const QString old = exchange ? "stage/Vok.app" : "stage/previous";
        EXPECT_EQ(readFile(root.filePath(old + "/bin/vok")), "#!/bin/sh\necho Vok 1.0\n");
    }
}

TEST(FolderSwap, AFailedSecondRenamePutsTheOldFolderBack) {
    QTemporaryDir root;
    makeApp(root.filePath("Vok.app"), "1.0");
    // With the exchange ruled out, the installed folder is moved aside first. The second rename
    // then fails because its source does not exist, and the first has to be undone or no app would
    // be left in place.
    EXPECT_THROW(swapFolders(root.filePath("missing/Vok.app"), root.filePath("Vok.app"),
                             root.filePath("previous"), false),
                 std::system_error);
    EXPECT_EQ(readFile(root.filePath("Vok.app/bin/vok")), "#!/bin/sh\necho Vok 1.0\n");
    // The old folder was moved back and not copied, so nothing stays at the parking place.
    EXPECT_FALSE(QFileInfo::exists(root.filePath("previous")));
}

} // namespace
