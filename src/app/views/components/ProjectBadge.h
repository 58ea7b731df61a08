#pragma once

#include "model/Project.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QWidget>

class QPainter;

namespace vok {

// A project's number in a small tinted rounded label. Its text and colour tell a numbered
// project, one still waiting for its number and internal work apart at a glance.
class ProjectBadge : public QWidget {
    Q_OBJECT
public:
    enum class Size { prominent, regular, compact };
    enum class Kind { internal, numbered, waiting };

    explicit ProjectBadge(const Project& project = {}, Size size = Size::regular,
                          bool isInternal = false, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    bool isInternal() const { return m_isInternal; }
    void setProject(const Project& project);
    void setBadgeSize(Size size);
    // Internal work ignores the project's own number.
    void setInternal(bool isInternal);

    Kind kind() const { return kindOf(m_project, m_isInternal); }
    QString text() const { return textOf(m_project, m_isInternal); }

    // What a badge shows, for views that paint badges without a widget (list rows).
    static Kind kindOf(const Project& project, bool isInternal);
    static QString textOf(const Project& project, bool isInternal);
    static QColor colourOf(Kind kind);
    static QString helpTextOf(const Project& project, bool isInternal);
    static QString spokenLabelOf(const Project& project, bool isInternal);
    // The monospaced semibold face of a size, and the padding around the text.
    static QFont font(Size size);
    static QMargins padding(Size size);
    // The badge at its ideal size: never squeezed or wrapped.
    static QSize idealSize(const QString& text, Size size);
    // Draws the badge with its top-left corner at `origin`.
    static void paint(QPainter& painter, QPoint origin, const Project& project, Size size,
                      bool isInternal);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Project m_project;
    Size m_size;
    bool m_isInternal;
};

} // namespace vok
