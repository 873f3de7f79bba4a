#pragma once
// One task of a level: its kind (0 to 6, see GetTaskKindByName), the value to reach, the value
// reached so far and whether it is done. A plain value, copied whole.

#include <cstdint>

struct TLevelTask {
    TLevelTask(int32_t kind_, int32_t target_, int32_t current_, bool done_)
        : kind(kind_), target(target_), current(current_), done(done_) {}
    TLevelTask(const TLevelTask&) = default;
    TLevelTask& operator=(const TLevelTask&) = default;

    int32_t kind;
    int32_t target;
    int32_t current;
    bool done;
};
