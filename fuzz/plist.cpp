// Property-list reader: any bytes (preferences, bundle information files and the appearance-restore journal come
// from outside) give a value or none, never a crash, and what it reads writes back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The reader has no dependencies; it is built into this target directly (fuzz targets link only the core).
#include "platform/system/plist.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto value = fremo::plat::parsePlist(bytes);
    if (value) {
        auto again = fremo::plat::parsePlist(fremo::plat::serializePlist(*value));
        if (!again || !(*again == *value)) std::abort();
    }
    return 0;
}
