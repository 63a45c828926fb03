#include "Arguments.h"

#include <utility>

Arguments::Arguments(std::vector<std::string> items, const std::set<std::string>& valued,
                     const std::set<std::string>& flags) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        if (optionsEnded) {
            positional_.push_back(item);
        } else if (item == "--") {
            optionsEnded = true;
        } else if (item == "--json") {
            json_ = true;
        } else if (valued.count(item) && i + 1 < items.size()) {
            options_.emplace_back(item, items[i + 1]);
            ++i;
        } else if (flags.count(item)) {
            flags_.insert(item);
        } else if (valued.count(item)) {
            positional_.push_back(item);  // last, without its value: counts as absent
        } else if (item == "--help" || item == "-h") {
            help_ = true;
        } else if (item.size() > 1 && item.front() == '-') {
            // A lone "-" stays text; anything longer is a mistyped or foreign
            // option, which must not act as a name or a path.
            if (!unknown_) unknown_ = item;
        } else {
            positional_.push_back(item);
        }
    }
}

std::optional<std::string> Arguments::option(const std::string& name) const {
    for (const auto& [key, value] : options_)
        if (key == name) return value;
    return std::nullopt;
}
