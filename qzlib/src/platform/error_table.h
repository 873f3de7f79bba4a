#pragma once
// The rows each platform layer keeps for its result codes. One shape for all, so the engine's log
// writes a failure of any layer in the same line.
#include <cstdint>
#include <span>

namespace qzplatform {

struct ErrorEntry {
    std::int32_t code;
    const char* name;
    const char* description;
};

using ErrorTable = std::span<const ErrorEntry>;

// The row of the code; null for a code the table does not hold.
inline const ErrorEntry* FindError(ErrorTable table, std::int32_t code) {
    for (const ErrorEntry& e : table)
        if (e.code == code)
            return &e;
    return nullptr;
}

// Short name of a code; "UNKNOWN_ERROR" for codes not in the table.
inline const char* ErrorName(ErrorTable table, std::int32_t code) {
    const ErrorEntry* e = FindError(table, code);
    return e ? e->name : "UNKNOWN_ERROR";
}

// One sentence on what the code means.
inline const char* ErrorDescription(ErrorTable table, std::int32_t code) {
    const ErrorEntry* e = FindError(table, code);
    return e ? e->description : "Unknown error code.";
}

} // namespace qzplatform
