// tsconfig/jsconfig (JSON5), package.json and pyproject.toml of a project.
#include "FuzzSupport.h"

#include "projects/EntryPoints.h"
#include "projects/detail/Json5.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every reader gets the same bytes, so each also meets text written for another format.
    const auto input = fuzz::text(data, size);
    (void)projects::detail::parseJSON5(input);
    // Built once for all inputs. Both importing paths used below, src/main.ts and app.py, are
    // among these names.
    static const ProductionReader::FileSet files = {"index.js", "src/main.ts", "app.py", "lib/index.d.ts"};
    static const std::vector<ProductionReader::Alias> aliases = {};
    (void)ProductionReader::packageEntries(input, files);
    (void)ProductionReader::pythonScriptEntries(input, files);
    (void)ProductionReader::imports(input, "src/main.ts", files, aliases);
    (void)ProductionReader::imports(input, "app.py", files, aliases);
    return 0;
}
