#pragma once

#include "app/views/components/Surfaces.h"

#include <QTimer>

namespace vok {

// The hand-in button of the History toolbar. While a hand-in runs it shows a small turning
// indicator in place of its title and symbol.
class HandInButton : public GlassButton {
    Q_OBJECT
public:
    explicit HandInButton(QWidget* parent = nullptr);
    bool isUploading() const { return m_uploading; }
    void setUploading(bool uploading);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_uploading = false;
    int m_angle = 0;
    QTimer m_turn;
};

} // namespace vok
