#pragma once

#include "model/TimeEntry.h"

#include <QWidget>

namespace vok {

class AppModel;

// The calendar layout of the History screen: the week's columns or the month's grid, with
// the client legend under it. Choosing a day and deleting a session go to the model; editing
// a session is the screen's, through editRequested().
class HistoryCalendar : public QWidget {
    Q_OBJECT
public:
    explicit HistoryCalendar(AppModel& model, QWidget* parent = nullptr);

Q_SIGNALS:
    void editRequested(const vok::TimeEntry& entry);

private:
    [[maybe_unused]] AppModel& m_model;
};

} // namespace vok
