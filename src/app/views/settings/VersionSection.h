#pragma once

#include "app/views/settings/GeneralCards.h"
#include "support/Instant.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vok {

class AppModel;
class NoteList;
class SettingsRow;
struct UpdateManifest;

// The version card: the running version and a check by hand, or the newer version with its
// notes and the button that installs it (or hands it to the browser where this copy cannot
// replace itself); and the switch for the daily check. All its state is the model's.
class VersionSection : public SettingsCard {
    Q_OBJECT
public:
    explicit VersionSection(AppModel& model, QWidget* parent = nullptr);

    // The line beside "Check now": the error, or which version runs and whether it is known
    // to be the newest.
    static QString headline(const std::optional<QString>& updateError,
                            std::optional<Instant> checkedAt, const QString& version);
    // "Checked <time>" in the locale's short time.
    static QString checkedLine(Instant checkedAt, const QLocale& locale, const QTimeZone& zone);
    // Beside the install button.
    static QString installNote(bool hasSession, const QString& version);
    // "Published <date>[ by <name>]".
    static QString published(const UpdateManifest& manifest, const QLocale& locale,
                             const QTimeZone& zone);
    // The footnote naming the one server asked.
    static QString footerText(const QString& domain);

private:
    void refresh();

    AppModel& m_model;

    QWidget* m_updateBlock;
    QLabel* m_updateTitle;
    NoteList* m_notes;
    QLabel* m_published;
    QPushButton* m_install;
    QLabel* m_installNote;
    QLabel* m_updateError;

    QWidget* m_versionRow;
    QLabel* m_headline;
    QLabel* m_checked;
    QPushButton* m_check;

    SwitchBox* m_checksAutomatically;
};

} // namespace vok
