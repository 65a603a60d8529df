/*
 * Gives the cheat console a way to print the page table of one render-target texture manager. One
 * argument spec drives the whole command: the constructor declares its option, Execute parses into
 * it and reads the presence mask, and both descriptions draw their help text from it. The manager
 * is read through a plain pointer, which the reference taken at registration keeps valid.
 */
#include "family/cameras/QVRenderTargetTextureManagerDebugCheat.h"

#include "system/KJStd.h"

namespace {

constexpr const char* kLogGroup = "RenderTargetTextureManager";
constexpr int32_t kListLevel = 4;
// The presence bit of "-listPages".
constexpr int32_t kListPagesBit = 0;

} // namespace

cQVRenderTargetTextureManagerDebugCheat::cQVRenderTargetTextureManagerDebugCheat(
    cQVRenderTargetTextureManager* manager)
    : mManager(manager), mSpec(true) {
    mSpec.ConstructSpec("Controls the render target manager", "-listPages^", kListPagesBit,
                        "List currently allocated pages", nullptr);
}

// The parser's registration is what makes the command hold its manager: a command that no parser took
// holds nothing, so the manager that keeps it can go.
void cQVRenderTargetTextureManagerDebugCheat::OnRegister(nVXCommandParser::cIBaseParser* parser,
                                                         nVXCommandParser::cState* state) {
    cCheatCommand::OnRegister(parser, state);
    // A repeated registration keeps the reference already held.
    if (mHeldManager == nullptr) {
        mHeldManager = static_cast<cIQVRenderTargetTextureManager*>(mManager);
    }
}

void cQVRenderTargetTextureManagerDebugCheat::Execute(nVXCommandParser::cIArguments* arguments) {
    mSpec.Parse(arguments, CheatSystemParser());
    // The bit number given to ConstructSpec is the one tested here: bit 0 gives the mask 1.
    // Without the option nothing is logged.
    if ((mSpec.mPresenceMask & (1u << kListPagesBit)) == 0) {
        return;
    }
    const auto& pages = mManager->Pages();
    for (size_t index = 0; index < pages.size(); ++index) {
        const cQVRenderTargetTextureManager::cPageInfo& page = pages[index];
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf(kLogGroup, kListLevel, "  page %d, %d x %d, type %d, allocs %d:\n",
                        static_cast<int>(index), page.width, page.height, page.kind, page.allocations);
    }
}

const char*
cQVRenderTargetTextureManagerDebugCheat::Description(nVXCommandParser::tCommandHelpType type) const {
    // The text lives in mSpec, so the pointer must not outlive the command, and a later help call
    // may replace what it points to.
    return mSpec.HelpString(kName, type).c_str();
}

const char* cQVRenderTargetTextureManagerDebugCheat::Description() const {
    return Description(nVXCommandParser::kHelpPlainText);
}
