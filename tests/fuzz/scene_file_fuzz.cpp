// libFuzzer target: arbitrary bytes as a scene file and two template files, through the whole check.
// The loader must report problems, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/scene_file.h"
#include "tests/fuzz/fuzz_components.h"
#include "tests/fuzz/fuzz_input.h"

TQ_REGISTER(tqfuzz::Other);
TQ_REGISTER(tqfuzz::Thing);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto errors = tq::CheckContentFiles(tqfuzz::SplitInput(text));
    for (const auto& e : errors) (void)e.ToString();
    return 0;
}
