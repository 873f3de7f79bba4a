#pragma once

// The locale module that a localised edition ships to change how text is ordered and compared.
// While it is loaded every TString comparison goes through its export "qzCollate"
// (int qzCollate(const char* a, const char* b): negative, zero or positive, with the sign in
// the low byte). The module is looked for only in the asset folder beside the program:
// <program folder>/assets/qzlocale.so.

#include "core/foundation/TString.h"
#include "platform/os/os_module.h"

#include <memory>

namespace OC50 {

class TDllCollateHandler {
public:
    using CollateFunction = int (*)(const char* a, const char* b);

    static constexpr const char* ModuleFileName = "qzlocale.so";
    static constexpr const char* ExportName = "qzCollate";

    // A handler for the module in the asset folder ("assets/" in the working folder), or null
    // when there is no usable module. A module that is there but does not load or lacks the
    // export is logged.
    static std::unique_ptr<TDllCollateHandler> Create();
    // The same in the "assets/" folder of another folder.
    static std::unique_ptr<TDllCollateHandler> Create(const TString& programFolder);

    // Points TString comparisons at the module: the first comparison of two non-empty texts
    // creates the handler (or finds there is none) and that answer is kept. A handler, once
    // made, stays loaded until the program ends.
    static void Install();
    static void Install(const TString& programFolder);
    // Back to the engine's own comparison, and no module is asked for again.
    static void Uninstall();

    TDllCollateHandler(TDllCollateHandler&& other) noexcept;
    TDllCollateHandler& operator=(TDllCollateHandler&& other) noexcept;
    TDllCollateHandler(const TDllCollateHandler&) = delete;
    TDllCollateHandler& operator=(const TDllCollateHandler&) = delete;
    // Frees the module (a moved-from handler holds none).
    virtual ~TDllCollateHandler();

    // The export's answer; a moved-from handler orders by bytes.
    int Collate(const char* a, const char* b) const;

private:
    TDllCollateHandler(qzos::Module module, CollateFunction collate);

    qzos::Module m_module;
    CollateFunction m_collate = nullptr;
};

} // namespace OC50
