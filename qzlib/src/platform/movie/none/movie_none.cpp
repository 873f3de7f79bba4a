// No movie player is packaged for this system: every start fails cleanly.
#include "platform/movie/movie_player.h"

namespace qzmovie {

namespace {

class NoneBackend : public Backend {
public:
    const char* Name() const override { return "none"; }
    bool IsInstalled() override { return false; }
    std::unique_ptr<Control> CreateControl(const Rect&, bool) override { return nullptr; }
};

} // namespace

std::unique_ptr<Backend> MakeNoneBackend() {
    return std::make_unique<NoneBackend>();
}

} // namespace qzmovie
