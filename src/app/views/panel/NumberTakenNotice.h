#pragma once

#include "model/Project.h"

#include <QFrame>

class QLabel;

namespace vok {

class PillButton;

// Says that the typed number already belongs to a project and offers to use that one.
class NumberTakenNotice : public QFrame {
    Q_OBJECT
public:
    explicit NumberTakenNotice(QWidget* parent = nullptr);
    void setProject(const Project& project);
    const Project& project() const { return m_project; }

Q_SIGNALS:
    void useRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    Project m_project;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
    QLabel* m_explanation;
    PillButton* m_use;
};

} // namespace vok
