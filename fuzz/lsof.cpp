// lsof's field output, read to learn which folders are in use.
#include "FuzzSupport.h"

#include "cleanup/Cleaner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)Cleaner::parseLsof(fuzz::text(data, size));
    return 0;
}
