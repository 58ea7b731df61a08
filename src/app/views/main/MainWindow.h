#pragma once

#include "app/model/ModelTypes.h"
#include "app/views/components/Screen.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QSplitter;
class QVBoxLayout;

namespace vok {

class AppModel;
class SidebarFooter;
class ServiceControls;
class StatusLine;

// The window "main": the sidebar of sections and, beside it, the screen of the open section
// under its toolbar, title and subtitle, over the window's status line. The open section is the
// model's; the sidebar and the pane follow it both ways.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppModel& model, ServiceControls* services = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    Screen* screen() const { return m_screen; }
    // The desktop services once they run; screens made from now on see them.
    void setServices(ServiceControls* services) { m_services = services; }
    QListWidget* sidebar() const { return m_sidebar; }
    SidebarFooter* footer() const { return m_footer; }
    StatusLine* statusLine() const { return m_statusLine; }
    QSplitter* splitter() const { return m_splitter; }

private:
    void showSection();
    void swapScreen();
    void selectRow();
    void refreshHeading();

    AppModel& m_model;
    ServiceControls* m_services;
    QSplitter* m_splitter;
    QListWidget* m_sidebar;
    SidebarFooter* m_footer;
    QWidget* m_toolbarStrip;
    QWidget* m_heading;
    QLabel* m_title;
    QLabel* m_subtitle;
    QVBoxLayout* m_pane;
    StatusLine* m_statusLine;
    QPointer<Screen> m_screen;
    MainWindowSection m_shown = MainWindowSection::history;
    bool m_showing = false;
    bool m_showAgain = false;
};

} // namespace vok
