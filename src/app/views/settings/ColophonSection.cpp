/*
 * Builds a settings card from three rows, added in the order they are shown, and keeps the year in
 * its footnote current. The constructor hands the first footnote to the base class and showEvent
 * writes it anew, both through footerText, so the wording has one source. The site's address has
 * one source too: the link's label, its tooltip and the page it opens are all read from
 * AppInfo::site.
 */
#include "app/views/settings/ColophonSection.h"

#include "app/views/components/HelpLink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "support/Calendar.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vok {

namespace {

// Shared by the footnote and the site row, so both spell the name alike.
const QString kMaker = QStringLiteral("Tamwick");

} // namespace

const QUrl& AppInfo::site() {
    // Made on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Strict mode leaves a malformed address invalid instead of repairing it.
    static const QUrl site(QStringLiteral("https://www.tamwick.nl"), QUrl::StrictMode);
    return site;
}

QString ColophonSection::footerText(Instant now) {
    const int year = Calendar::current().date(now).year();
    // Each arg call fills the lowest marker left, so the year has to come before the maker.
    return QStringLiteral("© %1 %2. ").arg(year).arg(kMaker) +
           QStringLiteral("Your hours are yours: nothing in Vok is sent anywhere, here least of "
                          "all.");
}

// The footnote is needed before this object exists, which works because footerText is static.
ColophonSection::ColophonSection(const QString& version, QWidget* parent)
    : SettingsCard(QStringLiteral("Colophon"), footerText(Clock::now()), parent) {
    setObjectName(QStringLiteral("colophonSection"));
    auto* about = new QWidget;
    about->setObjectName(QStringLiteral("about"));
    auto* aboutColumn = new QVBoxLayout(about);
    aboutColumn->setContentsMargins(0, 2, 0, 2);
    aboutColumn->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Vok ") + version);
    name->setObjectName(QStringLiteral("productName"));
    // Plain text keeps a version string with angle brackets from being taken for markup.
    name->setTextFormat(Qt::PlainText);
    name->setFont(uiFont(14.5, QFont::DemiBold));
    aboutColumn->addWidget(name);
    auto* tagline = new QLabel(QStringLiteral("A clock for the hours you work, and for the "
                                              "studio you work them with."));
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setTextFormat(Qt::PlainText);
    tagline->setFont(uiFont(12.5));
    tagline->setWordWrap(true);
    setInk(tagline, &Palette::secondary);
    aboutColumn->addWidget(tagline);
    // Readers get both labels as one sentence pair on the row itself.
    about->setAccessibleName(name->text() + QStringLiteral(". ") + tagline->text());
    addRow(about);

    addRow(new SettingsFact(QStringLiteral("Designed and built in"),
                            QStringLiteral("the Netherlands"), QStringLiteral("hammer")));

    auto* siteRow = new QWidget;
    auto* row = new QHBoxLayout(siteRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* maker = new QLabel(kMaker);
    maker->setTextFormat(Qt::PlainText);
    maker->setFont(uiFont(14.5));
    row->addWidget(maker);
    // The stretch takes the spare width, which puts the maker at the left edge and the link at the
    // right.
    row->addStretch(1);
    // A button drawn as a link: Tab stops on it once, with its ring, and a reader hears it.
    auto* link = new LinkButton(AppInfo::site().host(), 14.5);
    link->setObjectName(QStringLiteral("siteLink"));
    // The label has only the host; the tooltip adds the scheme.
    link->setToolTip(AppInfo::site().toString());
    // The desktop's browser opens it.
    connect(link, &QAbstractButton::clicked, link,
            [] { QDesktopServices::openUrl(AppInfo::site()); });
    row->addWidget(link);
    addRow(siteRow);
}

void ColophonSection::showEvent(QShowEvent* event) {
    // The year follows the clock: a page opened on New Year's Day shows the new one.
    footer()->setText(footerText(Clock::now()));
    SettingsCard::showEvent(event);
}

} // namespace vok
