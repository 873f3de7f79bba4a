#pragma once

// The game-state handler that stands for one plug-in module: an ELF shared object at the root
// of the asset folder whose name contains ".qzmod". The module stays loaded while the handler
// it made lives.

#include "core/foundation/TString.h"
#include "core/shell/TGameStateHandler.h"

#include <memory>

namespace OC50 {

class TDllGameState : public TGameStateHandler {
public:
    TDllGameState();
    // Destroys the module's handler through its "DestroyHandler", then frees the module.
    ~TDllGameState() override;

    // Loads the module of an asset name and makes its handler. Only a file of the asset folder
    // itself is taken: names of the user, common and desktop folders, raw paths and entries of
    // packed containers are refused. Each failure writes one log line.
    bool Load(const TString& fileName);

    // Passed to the module's handler; without one the base answers.
    bool SetState(const char* name, const char* value) override;
    const char* GetState(const char* name, const char* value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryUnused() override;

private:
    struct TModuleRecord;
    std::unique_ptr<TModuleRecord> m_module;
};

// The module walk of start-up: every name at the root of the file map that contains ".qzmod",
// except "kestrel.qzmod", in the map's order; each one that loads is appended to the game
// state's handlers. Answers how many were added.
int LoadGameStateModules();

} // namespace OC50
