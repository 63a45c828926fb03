/*
 * Makes one scratch folder on first use and writes named inputs into it; a repeated name replaces
 * the earlier file.
 */
#include "FuzzSupport.h"

#include "platform/Files.h"

#include <fstream>

namespace fuzz {

const std::string& scratch() {
    static const std::string folder = [] {
        auto made = platform::files::makeTempFolder("oz-fuzz-");
        if (!made) std::abort();
        std::atexit([] { (void)platform::files::removeTree(scratch()); });
        return *made;
    }();
    return folder;
}

std::string scratchFile(const std::string& name, std::string_view bytes) {
    std::string path = scratch() + "/" + name;
    // The temporary stream closes at this statement's end, flushing the bytes before the path is
    // returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

}  // namespace fuzz
