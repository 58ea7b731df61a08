#pragma once

#include "model/HelpTopic.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace vok {

// The built-in help: fixed topics, a few lookups and a small scored search.
class HelpBook {
public:
    HelpBook() = delete;

    // The tips, then the answers, in book order; built once.
    static const std::vector<HelpTopic>& all();
    static std::vector<HelpTopic> quickTips();
    // The answers of one group, in book order (never tips).
    static std::vector<HelpTopic> topics(HelpTopic::Group group);
    // Exact, case-sensitive match on the id.
    static std::optional<HelpTopic> topic(QStringView id);
    // The matching topics of the list, best first; ties keep the list's order. A query
    // without any word gives the list back unchanged.
    static std::vector<HelpTopic> search(QStringView query, const std::vector<HelpTopic>& topics);
};

} // namespace vok
