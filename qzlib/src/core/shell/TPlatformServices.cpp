/*
 * Keeps the one process-wide table of hooks, built on first use.
 */
#include "core/shell/TPlatformServices.h"

namespace OC50 {

TPlatformServices& PlatformServices() {
    static TPlatformServices services;
    return services;
}

} // namespace OC50
