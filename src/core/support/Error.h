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

} // namespace vok
