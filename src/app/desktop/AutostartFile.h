#pragma once

#include "app/model/ServiceBackends.h"

#include <QByteArray>
#include <QString>

namespace vok {

// The XDG autostart entry ~/.config/autostart/nl.tamwick.Vok.desktop. Its presence is the
// login item's state; the desktop may also switch it off inside the file.
class AutostartFile final : public AutostartBackend {
public:
    static constexpr const char* fileName = "nl.tamwick.Vok.desktop";
    // What the entry starts the program with, so it knows it was started at login on every
    // desktop, also where the session does not say so.
    static constexpr const char* loginArgument = "--at-login";
    // The entry the program writes (packaging/autostart).
    static QByteArray text();

    // In the user's autostart folder unless another is given.
    explicit AutostartFile(QString folder = {});

    QString path() const;
    bool isEnabled() const override;
    std::optional<QString> enable() override;
    std::optional<QString> disable() override;
    // Adds the login argument to an entry that is on and starts the program alone, as older
    // versions wrote it; every other line stays as it is. An entry whose command is the
    // person's own (with arguments of its own), or that is a link, is left alone.
    std::optional<QString> bringUpToDate() override;

private:
    QString m_folder;
};

} // namespace vok
