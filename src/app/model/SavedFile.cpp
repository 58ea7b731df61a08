#include "app/model/SavedFile.h"

#include "support/Error.h"

#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

namespace vok {

namespace {

std::mutex callsMutex;
FileWriteCalls currentCalls = FileWriteCalls::system();

FileWriteCalls calls() {
    const std::lock_guard lock(callsMutex);
    return currentCalls;
}

FileError writeFailure(const QString& path, int errnum) {
    return FileError(QStringLiteral("Could not write"), path, errnum);
}

FileError writeFailure(const QString& path, const QSaveFile& file) {
    return FileError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                     file.errorString() + u'.');
}

// The temporary file as a device that writes straight to the disk. Qt's own device words
// a write that the disk took only in part as "Unknown error"; this one keeps the system's
// reason for the part it refused.
class DiskOutput final : public QIODevice {
public:
    DiskOutput(int descriptor, FileWriteCalls calls)
        : m_descriptor(descriptor)
        , m_calls(calls) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    int descriptor() const { return m_descriptor; }
    // The system's error number of the first write that failed.
    std::optional<int> failure() const { return m_failure; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (m_failure)
            return -1;
        for (qint64 left = size; left > 0;) {
            const ssize_t written = m_calls.write(m_descriptor, data, size_t(left));
            if (written > 0) {
                data += written;
                left -= written;
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            // Nothing taken and no reason given: the device has no room for more.
            m_failure = written < 0 ? errno : ENOSPC;
            setErrorString(systemMessage(*m_failure));
            return -1;
        }
        return size;
    }

private:
    int m_descriptor;
    FileWriteCalls m_calls;
    std::optional<int> m_failure;
};

// Writes what `write` puts into the device to a temporary file, then moves it to the path
// once every byte is on the disk. Nothing is left behind when anything fails.
void writeThroughDisk(const QString& path, const std::function<void(DiskOutput&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw writeFailure(path, file);
    const FileWriteCalls system = calls();
    DiskOutput out(file.handle(), system);
    try {
        write(out);
    } catch (...) {
        file.cancelWriting();
        if (out.failure())
            throw writeFailure(path, *out.failure());
        throw;
    }
    if (out.failure()) {
        file.cancelWriting();
        throw writeFailure(path, *out.failure());
    }
    // A share may take bytes on trust and refuse them only here: the file keeps its old
    // contents then. (The commit syncs too, but says nothing when that fails.)
    int synced = 0;
    do
        synced = system.sync(file.handle());
    while (synced != 0 && errno == EINTR);
    if (synced != 0 && errno != EINVAL) {
        const int reason = errno;
        file.cancelWriting();
        throw writeFailure(path, reason);
    }
    if (!file.commit())
        throw writeFailure(path, file);
}

} // namespace

FileWriteCalls FileWriteCalls::system() {
    return FileWriteCalls{.write = &::write, .sync = &::fdatasync};
}

FileWriteCalls replaceFileWriteCalls(FileWriteCalls calls) {
    const std::lock_guard lock(callsMutex);
    return std::exchange(currentCalls, calls);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    writeThroughDisk(path, [&](DiskOutput& out) { out.write(bytes); });
}

void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces) {
    writeThroughDisk(path, [&](DiskOutput& out) {
        qint64 written = 0;
        for (const QByteArray& piece : pieces) {
            if (out.write(piece) != piece.size())
                return;
            // The disk starts on each piece while the next is copied, so the sync at the end
            // waits for little more than the last. Only a hint.
            ::sync_file_range(out.descriptor(), written, piece.size(), SYNC_FILE_RANGE_WRITE);
            written += piece.size();
        }
    });
}

void writeFileAtomically(const QString& path, const std::function<void(QIODevice&)>& write) {
    writeThroughDisk(path, [&](DiskOutput& out) { write(out); });
}

} // namespace vok
