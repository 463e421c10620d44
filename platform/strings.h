#pragma once
// Texts of a module's string table, in the interface language (platform/module.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/module.h"

namespace platform {

// Copies the text of ID into BUFFER, at most SIZE - 1 bytes and a terminating zero, cut at a
// character boundary; returns the number of bytes copied. An id the module lacks gives an empty
// text and 0; SIZE 0 copies nothing.
HALWICK_EXPORT int load_string(ModuleHandle module, uint32_t id, char* buffer, int size);

// The whole text of ID; empty when the module lacks it.
HALWICK_EXPORT std::string load_string(ModuleHandle module, uint32_t id);

// The longest prefix of TEXT of at most MAX_BYTES bytes that ends on a UTF-8 character boundary.
HALWICK_EXPORT size_t utf8_prefix_length(std::string_view text, size_t max_bytes);

}  // namespace platform
