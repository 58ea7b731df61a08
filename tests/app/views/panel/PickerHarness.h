/*
 * Builds projects and adjusts the numbering for tests of the views that pick or add one. The
 * project builders only return values, so nothing reaches the model until a test adds it. The
 * fixture holds the panel state beside the model, and a test hands both to the view it makes.
 */
#pragma once

// A model on virtual time with a panel state, for the picker's views.

#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "app/views/panel/PanelState.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <gmock/gmock.h>

namespace vok::testing {

class PickerFixture : public ModelTest {
protected:
    PanelState state;

    static Project project(const QString& serial, const QString& name, const QString& client = {},
                           bool isActive = true) {
        return Project{.serial = serial,
                       .name = name,
                       .clientName = client,
                       .isActive = isActive,
                       .updatedAt = kWednesdayMorning,
                       .createdAt = kWednesdayMorning};
    }
    // "P001" "Project 001" ... in the store's order.
    static QList<Project> numbered(int count, const QString& name = QStringLiteral("Project")) {
        QList<Project> projects;
        for (int i = 1; i <= count; ++i) {
            // Padded to three digits, so 7 becomes "007" and the serials sort as text in number
            // order up to 999.
            const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            projects.append(project(QStringLiteral("P") + n, name + QLatin1Char(' ') + n));
        }
        return projects;
    }
    std::optional<QString> armedSerial() const {
        return model->armedProject() ? std::optional(model->armedProject()->serial) : std::nullopt;
    }
    void useScheme(const QString& prefix) {
        // Changes a copy and writes it back whole, so the other settings keep their values.
        Administration administration = model->administration();
        administration.numbering = Administration::Numbering::automatic(
            {.prefix = prefix, .includesYear = true, .digits = 3});
        model->setAdministration(administration);
    }
};

template <typename T = QLineEdit>
T* childNamed(const QObject& parent, const char* name) {
    // A missing child fails the test but doesn't stop it, and the caller gets null.
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace vok::testing
