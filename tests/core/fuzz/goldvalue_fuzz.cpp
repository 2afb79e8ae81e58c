// Compares the gold field's parser with the plain model on any input, and
// checks that the leave rule always ends within the bounds.

#include "core/goldfield/goldvalue.h"
#include "goldvalue_model.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace hoardwright;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto real = goldfield::parseValue(text);
    const auto model = fuzzing::modelParse(text);
    if (real != model) {
        std::fprintf(stderr, "parser and model differ on \"%s\": %s vs %s\n", text.c_str(),
                     real ? std::to_string(*real).c_str() : "invalid",
                     model ? std::to_string(*model).c_str() : "invalid");
        std::abort();
    }
    const auto shown = goldfield::leaveText(text, 0, 65535);
    const auto after = goldfield::parseValue(shown.value_or(text));
    if (!after || *after < 0 || *after > 65535) {
        std::fprintf(stderr, "leaving \"%s\" does not end within the bounds\n", text.c_str());
        std::abort();
    }
    return 0;
}
