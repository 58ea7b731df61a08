#pragma once

#include "app/model/ModelTypes.h"
#include "app/views/components/Accessibility.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QMenu;
class QToolButton;

namespace vok {

class AppModel;
class ConnectionBadge;
class Divider;
class PanelText;
class SymbolView;
class Tracker;

// The foot of the main window's sidebar: the studio connection with help, the timer or today's
// total, and the administration switcher when there is more than one set of books.
class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    explicit SidebarFooter(AppModel& model, QWidget* parent = nullptr);

    // The badge's tooltip for a connection.
    static QString connectionTip(const Connection& connection);
    // The switcher's menu as it would open now.
    QMenu* administrationMenu() const { return m_menu; }

private:
    void refreshTracker();
    void refreshConnection();
    void refreshHelp();
    void refreshAdministrations();

    AppModel& m_model;
    ConnectionBadge* m_badge;
    QToolButton* m_helpButton;
    SymbolView* m_stateSymbol;
    PanelText* m_firstLine;
    PanelText* m_secondLine;
    QWidget* m_switcher;
    QAbstractButton* m_switcherButton;
    QMenu* m_menu;
    QString m_entryId;
    ClockAnnouncement m_announcement;
};

} // namespace vok
