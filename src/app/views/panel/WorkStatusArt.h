#pragma once

#include "model/WorkStatus.h"

#include <QWidget>

namespace vok {

// The picture of the day's work: the status's art when the symbol table has it, else its
// emoji, centred in a square of `size` pixels.
class WorkStatusArt : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString artName READ artName)
public:
    explicit WorkStatusArt(const WorkStatus& status, int size, QWidget* parent = nullptr);

    const WorkStatus& status() const { return m_status; }
    QString artName() const { return m_status.artName; }
    void setStatus(const WorkStatus& status);
    // Whether the status has art of its own; without it the emoji stands in.
    bool drawsArt() const;

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkStatus m_status;
    int m_size;
};

} // namespace vok
