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
    // The entry the program writes (packaging/autostart).
    static QByteArray text();

    // In the user's autostart folder unless another is given.
    explicit AutostartFile(QString folder = {});

    QString path() const;
    bool isEnabled() const override;
    std::optional<QString> enable() override;
    std::optional<QString> disable() override;

private:
    QString m_folder;
};

} // namespace vok
