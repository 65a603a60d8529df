/*
 * Answers interface queries, counts references and walks a list of event keys without reacting to
 * them; the free functions at the end create the handler and give its class id.
 */
#include "anim/runtime/VXEventHandler.h"

#include "anim/resources/VXEventKey.h"

namespace nVXSceneDBAnim {

bool cEventHandler::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIEventHandler::kIID)) {
        return false;
    }
    // cIEventHandler derives virtually from cIVXUnknown, so each id gets the pointer of its own base.
    if (iid == cIVXUnknown::kIID) {
        *out = static_cast<cIVXUnknown*>(this);
    } else {
        *out = static_cast<cIEventHandler*>(this);
    }
    AddRef();
    return true;
}

uint32_t cEventHandler::Release() {
    // The count is copied because the member no longer exists after the delete.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cEventHandler::HandleEvents(int32_t, int32_t, float, float, float, bool, cIEventKeyList* keys,
                                 uint32_t firstIndex, cIChoreoRequest*) {
    if (keys == nullptr) {
        return;
    }
    const uint32_t count = keys->NumEventKeys();
    // A first index at or past the count makes no pass, and a null key inside the range is
    // skipped.
    for (uint32_t i = firstIndex; i < count; ++i) {
        if (const cIEventKey* key = keys->EventKey(i)) {
            static_cast<void>(key->Type());
        }
    }
}

} // namespace nVXSceneDBAnim

// The new handler has count 0; the caller's first AddRef makes it 1.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventHandler() {
    return static_cast<nVXSceneDBAnim::cIEventHandler*>(new nVXSceneDBAnim::cEventHandler());
}

uint32_t VXCOM_nVXSceneDBAnim_cEventHandlerCLSID() {
    return nVXSceneDBAnim::cEventHandler::kCLSID;
}
