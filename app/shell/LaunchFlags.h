#pragma once
// The switches of one launch, read from the command line once. Demo mode is an
// element exactly equal to "--demo": "--demo=1", "-demo" or "--demos" do not
// count, so a stray argument can never put a real run into the sandbox.

#include <optional>
#include <string>
#include <vector>

namespace shell {

struct LaunchFlags {
    bool demo = false;
    // The folder after the first "--shots"; absent when "--shots" is missing
    // or is the last argument. Only with it does the demo tour run.
    std::optional<std::string> shots;
    bool quit = false;  // "--quit": leave when the tour ends
    // "--size WIDTHxHEIGHT": the window size the tour's pictures are taken
    // at, instead of the opening size. Absent unless both numbers are plain
    // digits and above zero.
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };
    std::optional<Size> size;

    static LaunchFlags parse(const std::vector<std::string>& arguments);
};

}  // namespace shell
