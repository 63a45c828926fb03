// Raw DEFLATE and pack files from the vault. The first 24 bytes are the row
// (offset, stored size, plain size); the rest is the pack.
#include "FuzzSupport.h"

#include "versions/store/ChunkStore.h"
#include "versions/store/Deflate.h"
#include "versions/store/Model.h"
#include "versions/store/Pack.h"

#include <cstring>

namespace {

std::int64_t number(const std::uint8_t* at) {
    std::int64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)Deflate::decompress(VaultCrypto::ByteView(data, size), 1 << 20);
    if (size < 24) return 0;
    static const ChunkStore store(fuzz::scratch() + "/store");
    const auto pack = fuzz::text(data + 24, size - 24);
    const std::string file = fuzz::scratchFile("change.pack", pack);
    const PackEntry row{Model::sha256(VaultCrypto::Bytes(data + 24, data + size)), number(data), number(data + 8),
                        number(data + 16)};
    (void)Pack::read(file, {row}, store);
    return 0;
}
