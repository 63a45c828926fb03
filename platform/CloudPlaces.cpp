/*
 * Translates the cloud folders of a Mac home into this desktop's, through one small table. Both
 * functions search it by exact text.
 */
#include "platform/CloudPlaces.h"

#include "platform/Files.h"

namespace platform::cloudplaces {
namespace {

struct Row {
    std::string_view macPlace;
    std::string_view here;  // empty: no counterpart, kept as written
};

constexpr Row rows[] = {
    {iCloudDrive, ""},
    {mobileDocuments, ""},
    {cloudStorage, ""},
    {dropbox, "Dropbox"},
    {googleDrive, "Google Drive"},
    {oneDrive, "OneDrive"},
};

const Row* rowOf(std::string_view macPlace) {
    for (const auto& row : rows)
        if (row.macPlace == macPlace) return &row;
    return nullptr;
}

}  // namespace

std::string locate(std::string_view macPlace, const std::string& home) {
    const Row* row = rowOf(macPlace);
    // An unlisted place and a row with an empty `here` both fall back to the place as written:
    // "Library/CloudStorage" stays so under `home`.
    std::string_view relative = row && !row->here.empty() ? row->here : macPlace;
    return files::join(home, relative);
}

bool hasCounterpart(std::string_view macPlace) {
    const Row* row = rowOf(macPlace);
    return row && !row->here.empty();
}

}  // namespace platform::cloudplaces
