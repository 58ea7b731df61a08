#pragma once

#include "support/Error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Shared by the harnesses: each defines LLVMFuzzerTestOneInput, which libFuzzer drives when
// fuzzing and ReplayMain.cpp drives over the seed corpus in the ordinary test run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vok::fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Runs a reader; the errors it documents are answers, anything else escapes and is a finding.
template <typename F>
void tolerate(F&& read) {
    try {
        read();
    } catch (const Error&) {
    }
}

// A property every input must keep; a broken one stops the run like a crash.
inline void require(bool holds) {
    if (!holds)
        std::abort();
}

// Writes the bytes to the path, making its folder; a harness's own failure aborts.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    require(QDir().mkpath(path.section(u'/', 0, -2)));
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
}

} // namespace vok::fuzz
