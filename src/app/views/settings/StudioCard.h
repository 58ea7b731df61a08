#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace vok {

class GlassCard;
class Hint;

// The pieces the Administrations and Studio pages are both built of.
namespace setup {

// Puts a scrolling column into `page` and returns the column to fill. The column keeps a
// readable width on a wide window and stays centred.
QVBoxLayout* scrollingColumn(QWidget* page);

// One card of a settings page: its title above it, its rows on the card with hairlines
// between them, and an optional footnote under it.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(const QString& title, const QString& footer = {}, QWidget* parent = nullptr);
    // Adds a row; returns what holds it and the hairline above it, to show or hide both.
    QWidget* addRow(QWidget* row);
    void setFooter(const QString& footer);
    QString footer() const;
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
    GlassCard* m_card;
    QVBoxLayout* m_rows;
    Hint* m_footer;
    int m_rowCount = 0;
};

// A small spinning ring for work in progress; turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 14, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};

} // namespace setup
} // namespace vok
