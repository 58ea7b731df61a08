#pragma once

#include "app/views/settings/GeneralCards.h"
#include "support/Instant.h"

#include <QString>
#include <QUrl>

namespace vok {

// Where the maker is found on the web.
namespace AppInfo {
const QUrl& site();
} // namespace AppInfo

// The about card: name and version, the maker's credit and site, and the privacy line.
class ColophonSection : public SettingsCard {
    Q_OBJECT
public:
    explicit ColophonSection(const QString& version, QWidget* parent = nullptr);

    // The footnote, with the year of `now` in the current calendar.
    static QString footerText(Instant now);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vok
