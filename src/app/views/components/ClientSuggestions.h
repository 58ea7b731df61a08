#pragma once

#include "app/views/components/Motion.h"

#include "model/ClientName.h"

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QWidget>

class QLabel;

namespace vok {

// Lays its items out left to right at their ideal sizes and wraps onto a new row when the
// next one would pass the right edge. Rows are top-aligned and never centred or stretched; an
// item wider than the width gets a row of its own at its full width. Nothing is cached.
class FlowRow : public QLayout {
    Q_OBJECT
public:
    explicit FlowRow(int spacing = 6, QWidget* parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    // Without a width: the widest row and the rows' height.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    struct Row {
        QList<int> indices;
        int width = 0;
        int height = 0;
    };
    QList<Row> arrange(qint64 maxWidth) const;
    int heightOf(const QList<Row>& rows) const;

    QList<QLayoutItem*> m_items;
};

// A client name offered as a chip; hovering darkens it. Clicking anywhere on it picks it.
class ClientLabel : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClientLabel(const QString& name, double size = 12, QWidget* parent = nullptr);
    const QString& name() const { return m_name; }
    bool isHovering() const { return m_hovering; }
    // The fill's opacity over the primary colour.
    double fillOpacity() const { return m_hovering ? 0.13 : 0.07; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_name;
    double m_size;
    bool m_hovering = false;
};

// "Already in the studio" over the matching client names as chips, so one client is not
// entered twice under two spellings.
class ClientSuggestions : public QWidget {
    Q_OBJECT
public:
    explicit ClientSuggestions(double size = 12, QWidget* parent = nullptr);
    void setSuggestions(const ClientName::Suggestions& suggestions);
    // How the suggestions change, come and go.
    static Motion changeMotion() { return Motion::easeOut(0.12); }
    const ClientName::Suggestions& suggestions() const { return m_suggestions; }
    FlowRow* flow() const { return m_flow; }

Q_SIGNALS:
    void picked(const QString& name);

private:
    double m_size;
    ClientName::Suggestions m_suggestions;
    QLabel* m_caption;
    QLabel* m_hidden;
    FlowRow* m_flow;
};

} // namespace vok
