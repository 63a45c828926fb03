// A settings file, possibly edited by hand or by another program.
#include "FuzzSupport.h"

#include "platform/Defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzz::scratchFile("com.ostrel.fuzz.json", fuzz::text(data, size));
    platform::Defaults defaults("com.ostrel.fuzz", fuzz::scratch());
    (void)defaults.snapshot();
    (void)defaults.string("lastDestination");
    (void)defaults.stringArray("AppleLanguages");
    (void)defaults.boolean("autoScan");
    (void)defaults.integer("bytesFreed");
    (void)defaults.real("interval");
    return 0;
}
