#include "core/foundation/TTask.h"

namespace OC50 {

TTask::~TTask() = default;

bool TTask::IsReady(int /*pass*/) {
    return true;
}

} // namespace OC50
