#pragma once
// The places of the "Save to" menu and the one chosen at first: the dialog's
// own places, then a remembered folder that is none of the usual places,
// then the usual places. A remembered path counts only when it is a folder
// that exists (a plain file there is no place to save to), and it is chosen
// at first only when this computer remembered it: a choice that arrived
// from another computer by settings sync is offered, never used unasked.

#include "cleanup/Destination.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DestinationChoice {

struct Remembered {
    std::string path;
    bool fromThisMachine = false;
};

struct Menu {
    std::vector<Destination> places;
    std::size_t selected = 0;
};

Menu build(const std::vector<Destination>& extra, const std::vector<Destination>& usual,
           const std::optional<Remembered>& remembered,
           const std::function<bool(const std::string&)>& isFolder);

// What is stored beside the remembered path to know it was chosen here.
std::string thisMachine();

}  // namespace DestinationChoice
