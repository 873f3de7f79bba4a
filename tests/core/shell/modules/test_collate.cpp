// A stand-in locale module for the collation tests. Built twice: with the export, ordering text
// backwards by bytes (so its effect cannot be mistaken for the engine's own order) and answering
// multiples of 256 (whose low byte is 0: only their sign may count), and without it, as a module
// that loads but is not a collation module.
#include <cstring>

#ifndef QZ_TEST_COLLATE_NO_EXPORT
extern "C" __attribute__((visibility("default"))) int qzCollate(const char* a, const char* b) {
    const int c = std::strcmp(a, b);
    return c < 0 ? 256 : (c > 0 ? -512 : 0);
}
#else
extern "C" __attribute__((visibility("default"))) int qzSomethingElse(const char* a, const char* b) {
    return std::strcmp(a, b);
}
#endif
