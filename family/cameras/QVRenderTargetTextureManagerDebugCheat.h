#pragma once

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/config/QVCheatSystem.h"
#include "framework/KJAutoRefCount.h"

// The console command "rttManager" of a render-target texture manager: "-listPages" logs one line a page
// (group "RenderTargetTextureManager", level 4). From its registration with a parser it holds a reference to
// its manager, so the manager lives while the cheat system keeps the command; a command that no parser took
// holds nothing, and goes with the manager that keeps it.
class cQVRenderTargetTextureManagerDebugCheat : public cIQVCheatSystem::cCheatCommand {
public:
    static constexpr const char* kName = "rttManager";

    // The manager is borrowed until the command is registered.
    explicit cQVRenderTargetTextureManagerDebugCheat(cQVRenderTargetTextureManager* manager);

    void OnRegister(nVXCommandParser::cIBaseParser* parser, nVXCommandParser::cState* state) override;
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return kName; }
    const char* Description(nVXCommandParser::tCommandHelpType type) const override;
    const char* Description() const override;

private:
    cQVRenderTargetTextureManager* mManager;
    cKJAutoRefCount<cIQVRenderTargetTextureManager> mHeldManager;
    // The help text is built into the argument template's message buffer.
    mutable nVXCommandParser::cArgumentSpec mSpec;
};
