#include "shell/Win32MessageEvents.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace KRN {

bool mGenerateMouseMovedEvents = true;
bool mGenerateModifierKeyEvents = true;
bool mGenerateUpdateEvents = true;
uint16_t mEventMask = 0xFFFF;
bool mRemapCommandToControl = false;

namespace {

struct Handler {
    EventHandlerProc proc;
    void* context;
    bool operator==(const Handler& other) const = default;
};

// Never destroyed: posts from other threads may still wake it while the process exits.
vx::host::NullEventSource& BuiltInSource() {
    static auto* source = new vx::host::NullEventSource();
    return *source;
}

std::atomic<vx::host::EventSource*> sSource{nullptr};
std::vector<Handler> sHandlers; // oldest first
EventTranslatorProc sTranslator = nullptr;

} // namespace

void SetEventSource(vx::host::EventSource* source) {
    sSource.store(source, std::memory_order_release);
}

vx::host::EventSource& GetEventSource() {
    vx::host::EventSource* source = sSource.load(std::memory_order_acquire);
    return source ? *source : BuiltInSource();
}

void InstallEventHandler(EventHandlerProc handler, void* context) {
    const Handler entry{handler, context};
    if (!handler || std::find(sHandlers.begin(), sHandlers.end(), entry) != sHandlers.end())
        return;
    sHandlers.push_back(entry);
}

bool RemoveEventHandler(EventHandlerProc handler, void* context) {
    const auto found = std::find(sHandlers.begin(), sHandlers.end(), Handler{handler, context});
    if (found == sHandlers.end())
        return false;
    sHandlers.erase(found);
    return true;
}

void SetEventTranslator(EventTranslatorProc translator) {
    sTranslator = translator;
}

bool DispatchEvent(const vx::host::Event& event) {
    if (sHandlers.empty())
        return false;
    // A handler may install or remove handlers, so the walk runs over a copy, on the stack for the
    // few handlers a program has (this runs for every host event).
    constexpr size_t kStackHandlers = 8;
    if (sHandlers.size() <= kStackHandlers) {
        Handler handlers[kStackHandlers];
        const size_t count = sHandlers.size();
        std::copy(sHandlers.begin(), sHandlers.end(), handlers);
        for (size_t i = count; i-- > 0;) {
            if (handlers[i].proc(event, handlers[i].context))
                return true;
        }
        return false;
    }
    const std::vector<Handler> handlers = sHandlers;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (it->proc(event, it->context))
            return true;
    }
    return false;
}

bool TranslateEvent(const vx::host::Event& event, tagMSG* msg) {
    if (!sTranslator || !msg)
        return false;
    tagMSG translated{};
    if (!sTranslator(event, &translated))
        return false;
    *msg = translated;
    return true;
}

} // namespace KRN
