// The desktop seams the model's benchmarks hand it: no pauses, a save that always picks one
// file, and no file manager.
#pragma once

#include "app/model/AppModel.h"
#include "app/model/Wake.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace vok::bench {

// The pause is not what is measured: every sleep ends on the next turn of the event loop.
class NoPause final : public Sleeper {
public:
    QCoro::Task<> sleep(double, Job) override {
        Wake wake;
        wake.finish();
        co_await wake.finished();
    }
};

class SaveTo final : public FileDialogs {
public:
    explicit SaveTo(QString path)
        : m_path(std::move(path)) {}
    std::optional<QString> chooseSaveFile(const Request&) override { return m_path; }
    std::optional<QString> chooseOpenFile(const Request&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const Request&) override { return std::nullopt; }

private:
    QString m_path;
};

class NoFileManager final : public Workspace {
public:
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
    void connectDrive(const QUrl&) override {}
};

} // namespace vok::bench
