#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace vok {

// Base of every error a person may see: description() is the whole English sentence.
class Error : public std::exception {
public:
    explicit Error(QString description);

    virtual QString description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// The system's own description of an errno value (thread-safe).
QString systemMessage(int errnum);

// The sentence a failure shows the user: an Error's description, else what() as UTF-8.
QString describe(const std::exception& error);

// A file or folder that could not be read, written or made.
class FileError : public Error {
public:
    explicit FileError(QString description, int errnum = 0)
        : Error(std::move(description))
        , m_code(errnum) {}
    // "<action> <path>: <the system's description of errnum>."
    FileError(const QString& action, const QString& path, int errnum);

    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace vok
