#include "format/Wipe.h"

namespace varnholt {

void WipeBytes(void* bytes, std::size_t count) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
        p[i] = 0;
}

} // namespace varnholt
