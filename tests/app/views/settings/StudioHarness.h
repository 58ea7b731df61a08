#pragma once

// A model on virtual time whose books are set up before it opens them, for the Administrations
// and Studio pages, and a few ways to find their widgets.

#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <gmock/gmock.h>

namespace vok::testing {

class SetupFixture : public ::testing::Test {
protected:
    EarlierJobsEnded ended;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model;

    static Administration builtIn() {
        return {.id = QStringLiteral("default"), .name = QStringLiteral("Local")};
    }
    static Administration studio(const QString& id, const QString& name,
                                 std::optional<Administration::Scheme> scheme = std::nullopt,
                                 bool keepsLocal = false) {
        return {.id = id,
                .name = name,
                .numbering = scheme ? Administration::Numbering::automatic(*scheme)
                                    : Administration::Numbering::open(),
                .keepsLocal = keepsLocal};
    }
    // Lists the administrations and opens `open` (by id) before the model is made.
    void makeModel(const QList<Administration>& list, const QString& open) {
        AdministrationRegistry::saveAdministrations(list, *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(open, *computer.defaults);
        model = computer.makeModel();
    }
    // Stores a studio folder and the sharing switch for an administration, as its settings do.
    void setFolder(const QString& administrationId, const QString& folder, bool sharing) {
        AppSettings settings(administrationId, computer.defaults);
        settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(sharing);
    }
};

template <typename T = QWidget>
T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline QString textOf(const QObject& parent, const char* name) {
    const QLabel* label = parent.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// The one dialog of type T open over `parent`, or null.
template <typename T>
T* openDialog(const QWidget& parent) {
    for (T* dialog : parent.findChildren<T*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline QAbstractButton* messageButton(const QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

} // namespace vok::testing
