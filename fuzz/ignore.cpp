// A project's ignore rules: the first line is a path, the rest the rule file.
#include "FuzzSupport.h"

#include "versions/store/Ignore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    const auto cut = input.find('\n');
    const auto path = input.substr(0, cut);
    const auto rules = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    const Ignore ignore(Ignore::parse(rules));
    for (bool folder : {false, true}) {
        (void)ignore.ignores(path, folder);
        (void)ignore.ignores("src/main.c", folder);
    }
    (void)Ignore::match(path, rules.substr(0, 256));
    return 0;
}
