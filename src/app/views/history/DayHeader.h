#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QAbstractButton>
#include <QWidget>

namespace vok {

// The fold button of a day header: the chevron, the date and, folded, the project count.
class DayFoldButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DayFoldButton(QWidget* parent = nullptr);
    void setDay(const QString& date, const QString& summary, bool folded);
    bool isFolded() const { return m_folded; }
    QString date() const { return m_date; }
    QString summary() const { return m_folded ? m_summary : QString(); }
    QString chevronSymbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_date;
    QString m_summary;
    bool m_folded = false;
};

// The header of one day of the week or month list, pinned to the top while its day scrolls:
// fold button, a button that makes the day the history day, and the day's total.
class DayHeader : public QWidget {
    Q_OBJECT
public:
    explicit DayHeader(QWidget* parent = nullptr);

    Instant day() const { return m_day; }
    void setDay(Instant day, const QList<TimeEntry>& entries, Instant now, bool folded);
    DayFoldButton* foldButton() const { return m_fold; }
    QAbstractButton* openDayButton() const { return m_openDay; }
    QString totalText() const { return m_total; }

    static constexpr int headerHeight = 32;

Q_SIGNALS:
    void foldRequested(vok::Instant day);
    void openDayRequested(vok::Instant day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Instant m_day = 0;
    QString m_total;
    DayFoldButton* m_fold;
    QAbstractButton* m_openDay;
};

} // namespace vok
