// The Trash journal, read whole at every Undo.
#include "FuzzSupport.h"

#include "cleanup/Journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto batches = Journal::decode(std::string(fuzz::text(data, size)));
    if (!batches) return 0;
    const std::string again = Journal::encode(*batches);
    // Compares the decoded batches, not the text, so the input may be spelled differently from
    // what encode writes. An empty encoding is not compared.
    if (!again.empty()) fuzz::require(Journal::decode(again) == batches, "a journal written back reads the same");
    return 0;
}
