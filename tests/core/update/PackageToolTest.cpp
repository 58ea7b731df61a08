/*
 * Runs the packaging tool as a separate process and checks it against the installer's own rules.
 * The first test takes a real installed bundle through signing, packing and unpacking, then hands
 * the result to the installer's check, so tool and installer must agree on layout, key and
 * version. The other two feed the tool input it has to refuse and look at its exit code, its
 * message and the absence of an output file.
 */
#include "TestHttpsServer.h"
#include "TestPackages.h"
#include "support/JsonRead.h"
#include "update/CodeSignature.h"
#include "update/PackageArchive.h"
#include "update/UpdateInstaller.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#if defined(VOK_PACKAGE_TOOL) && defined(VOK_BUILD_DIR) && defined(VOK_CMAKE_COMMAND)

using namespace vok;
using namespace vok::test;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// A program that does not start, crashes or runs longer than 60 seconds gives exit code -1. That
// keeps it apart from a refusal, which the tests expect as exactly 1. Both output channels are
// merged, so messages are found whichever one the tool writes to.
ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

TEST(PackageTool, SignsAndPacksTheInstalledLayoutForTheInstaller) {
    QTemporaryDir root;
    const QString prefix = root.filePath("prefix");
    // The bundle's metadata as installed; a small stand-in for the executable, which a test
    // build makes far too large to pack in a test's time.
    const ToolRun install =
        run(QStringLiteral(VOK_CMAKE_COMMAND), {"--install", QStringLiteral(VOK_BUILD_DIR),
                                                "--prefix", prefix, "--component", "bundle"});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    const QString app = prefix + "/Vok.app";
    // This has to come before the tool runs, because the signature covers the contents and mode of
    // this file.
    writeFile(app + "/bin/vok", "#!/bin/sh\n", 0755);
    const QJsonObject info = parseJsonObject(readFile(app + "/Info.json"));
    EXPECT_EQ(requiredString(info, "CFBundleIdentifier"), UpdateInstaller::bundleIdentifier());
    EXPECT_EQ(requiredString(info, "CFBundleShortVersionString"), VOK_VERSION);

    const QByteArray key = newEd25519PrivateKey();
    writeFile(root.filePath("key.pem"), key, 0600);
    const QString package = root.filePath("Vok.tar.xz");
    const ToolRun tool =
        run(QStringLiteral(VOK_PACKAGE_TOOL), {"--key", root.filePath("key.pem"), app, package});
    ASSERT_EQ(tool.exitCode, 0) << tool.output.toStdString();
    // The tool prints the public half of the key it signed with, in base64.
    EXPECT_THAT(tool.output.toStdString(),
                testing::HasSubstr(ed25519PublicKey(key).toBase64().toStdString()));

    QDir().mkpath(root.filePath("unpacked"));
    extractPackage(package, root.filePath("unpacked"));
    // The app must sit at the top of the package under its own folder name, with a signature that
    // verifies under the same key.
    EXPECT_NO_THROW(UpdateInstaller::verify(root.filePath("unpacked/Vok.app"),
                                            UpdateInstaller::bundleIdentifier(), VOK_VERSION,
                                            {ed25519PublicKey(key)}));
}

TEST(PackageTool, RefusesAnAppThatTheInstallerWouldRefuse) {
    QTemporaryDir root;
    makeApp(root.filePath("Vok.app"), "1.0");
    // Replaces the Info.json that makeApp wrote, so the identifier is the only thing wrong with
    // the app.
    writeFile(root.filePath("Vok.app/Info.json"),
              R"({"CFBundleIdentifier":"nl.tamwick.Other","CFBundleShortVersionString":"1.0"})");
    writeFile(root.filePath("key.pem"), newEd25519PrivateKey(), 0600);
    const ToolRun tool = run(
        QStringLiteral(VOK_PACKAGE_TOOL),
        {"--key", root.filePath("key.pem"), root.filePath("Vok.app"), root.filePath("out.tar.xz")});
    EXPECT_EQ(tool.exitCode, 1) << tool.output.toStdString();
    EXPECT_THAT(tool.output.toStdString(), testing::HasSubstr("nl.tamwick.Other"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("out.tar.xz")));
}

TEST(PackageTool, RefusesAKeyThatIsNotEd25519) {
    QTemporaryDir root;
    makeApp(root.filePath("Vok.app"), "1.0");
    // The file exists and can be read, so the refusal has to come from parsing the key.
    writeFile(root.filePath("key.pem"), "not a key");
    const ToolRun tool = run(
        QStringLiteral(VOK_PACKAGE_TOOL),
        {"--key", root.filePath("key.pem"), root.filePath("Vok.app"), root.filePath("out.tar.xz")});
    EXPECT_EQ(tool.exitCode, 1);
    EXPECT_THAT(tool.output.toStdString(), testing::HasSubstr("not an Ed25519 private key"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("out.tar.xz")));
}

} // namespace

#endif
