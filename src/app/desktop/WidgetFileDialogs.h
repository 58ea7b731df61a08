#pragma once

#include "app/model/Desktop.h"

#include <QPointer>
#include <QWidget>

namespace vok {

// Save and open panels as the desktop's own file dialogs, modal over the given window.
class WidgetFileDialogs final : public FileDialogs {
public:
    explicit WidgetFileDialogs(QWidget* parent = nullptr)
        : m_parent(parent) {}

    std::optional<QString> chooseSaveFile(const Request& request) override;
    std::optional<QString> chooseOpenFile(const Request& request) override;
    std::optional<QString> chooseFolder(const Request& request) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace vok
