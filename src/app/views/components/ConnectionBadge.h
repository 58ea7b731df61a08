#pragma once

#include "app/model/ModelTypes.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace vok {

class AppModel;

// Calls `changed` (in `receiver`'s context) after every change of what the model's connection
// and its explanation are worked out from: the administrations, the last studio pass, a pass
// under way, and the open books' studio settings, also after a switch of books.
void watchConnection(AppModel& model, QObject* receiver, std::function<void()> changed);

// The studio connection as a small mark: a coloured dot and ONLINE, OFFLINE or LOCAL, with
// the connection's title when asked. It follows the model. A click emits clicked() unless the
// badge is made inert, where it only shows.
class ConnectionBadge : public QAbstractButton {
    Q_OBJECT
public:
    // What a connection looks like; the colours as they are now.
    struct Look {
        QString label;
        QString sentence;
        QColor dot;
        QColor glow; // transparent for no glow
        QColor ink;
    };
    static Look look(const Connection& connection);

    explicit ConnectionBadge(AppModel& model, QWidget* parent = nullptr);

    const Connection& connection() const { return m_connection; }
    // Also shows the connection's title after the label, or under it, on as many lines as it
    // takes, where a line is too narrow for both.
    bool showsDetail() const { return m_showsDetail; }
    void setShowsDetail(bool showsDetail);
    // An inert badge is no button: clicks go to what lies under it.
    void setInteractive(bool interactive);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_showsDetail; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QFont labelFont() const;
    QFont detailFont() const;
    int labelWidth() const;
    // Whether the title goes under the label at this width, and where it then wraps to.
    bool titleBelow(int width) const;
    QRect titleBelowRect(int width) const;

    AppModel& m_model;
    Connection m_connection;
    bool m_showsDetail = false;
    bool m_interactive = true;
};

} // namespace vok
