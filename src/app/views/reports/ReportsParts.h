#pragma once

// Small pieces of the Analytics report, each drawn in the palette in force.

#include "app/views/components/Motion.h"
#include "app/views/components/TextLines.h"

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace vok {

class ReaderNote;
class SymbolView;

// A small upper-cased heading over a region of the report.
class SectionLabel : public QLabel {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text = {}, QWidget* parent = nullptr);
    // Keeps the text as given; it is shown upper-cased.
    void setHeading(const QString& text);
    QString heading() const { return m_heading; }
    static QFont headingFont();

private:
    QString m_heading;
};

// A warning inside the report: the triangle and a sentence in amber. What it warns of is
// missing from the figures, so a reader hears it whenever the figures come into sight and
// whenever it changes in sight, and Tab stops on it, scrolled into view with its ring.
class WarningLine : public NoteLine {
    Q_OBJECT
public:
    explicit WarningLine(QWidget* parent = nullptr);
    void setText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void say();

    ReaderNote* m_note;
    // Said since it last came into sight.
    bool m_said = false;
};

// A region on the report's faint rounded background.
class ReportBox : public QFrame {
    Q_OBJECT
public:
    explicit ReportBox(QWidget* parent = nullptr);
    static void paintBackground(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One headline number over its caption.
class FigureView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString value READ value)
    Q_PROPERTY(QString label READ label)
public:
    explicit FigureView(bool isLead, QWidget* parent = nullptr);
    void setFigure(const QString& value, const QString& label);
    QString value() const { return m_value; }
    QString label() const { return m_label; }
    bool isLead() const { return m_isLead; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont valueFont() const;
    bool m_isLead;
    QString m_value;
    CountingText m_counting{this};
    QString m_label;
};

// A turning ring of dots for work under way; turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 32, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_size;
    int m_step = 0;
    int m_timer = 0;
};

} // namespace vok
