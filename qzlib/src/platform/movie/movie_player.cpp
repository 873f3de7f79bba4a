#include "platform/movie/movie_player.h"

#include <utility>

namespace qzmovie {

namespace {

std::unique_ptr<Backend>& Current() {
    static std::unique_ptr<Backend> backend = MakeNoneBackend();
    return backend;
}

} // namespace

Backend& GetBackend() {
    return *Current();
}

void SetBackend(std::unique_ptr<Backend> backend) {
    Current() = backend ? std::move(backend) : MakeNoneBackend();
}

} // namespace qzmovie
