// A stand-in hiscore server module for the hiscore store tests. It records every call it gets
// as a line, which the test reads back through "HiscoreServerTest_Calls".
#include <string>

namespace {

std::string gCalls;
int gServer;

std::string Join(const char** texts, int count) {
    if (!texts) return "none";
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::string(texts[i]);
    return out;
}

std::string Which(void* server) { return server == &gServer ? "" : " (foreign server)"; }

} // namespace

extern "C" {

__attribute__((visibility("default"))) void* HiscoreServer_CreateLocalServer() {
    gCalls += "create\n";
    return &gServer;
}

__attribute__((visibility("default"))) void HiscoreServer_LoadServerDefFile(void* server) {
    gCalls += "loaddef" + Which(server) + "\n";
}

__attribute__((visibility("default"))) void HiscoreServer_SetServerInfo(void* server, const char* game, const char* key,
                                                                         const char** modes, int modeCount,
                                                                         const char** medals, int medalCount) {
    gCalls += "info " + std::string(game) + " " + key + " " + Join(modes, modeCount) + " " +
              Join(medals, medalCount) + Which(server) + "\n";
}

__attribute__((visibility("default"))) void HiscoreServer_FreeLocalServer(void* server) {
    gCalls += "free" + Which(server) + "\n";
}

__attribute__((visibility("default"))) const char* HiscoreServerTest_Calls() { return gCalls.c_str(); }

} // extern "C"
