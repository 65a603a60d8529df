#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJSystemService.h"
#include "framework/KJUnknown.h"
#include "framework/KJWinProcInterfaces.h"

namespace vx::testing {

// A sound service for tests (nothing in the programs provides one): it keeps every sound it is asked to
// make, with its category, and every one it plays, and counts the events still alive, so a test sees that
// each event was released. `refuseCreate` and `refusePlay` make the service fail those calls; with
// `eventOnRefusal` a refused creation still hands out an event, which the caller must release.
class RecordingSoundService : public cKJSystemService, public cIVXSoundService {
public:
    struct Sound {
        uint32_t category;
        uint32_t soundId;
        bool operator==(const Sound&) const = default;
    };

    RecordingSoundService() : cKJSystemService(cIVXSoundService::kServiceID, 0) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXSoundService::kIID) {
            *out = static_cast<cIVXSoundService*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    bool CreateSoundEvent(uint32_t category, uint32_t iid, void** event, uint32_t soundId, uint32_t reserved1,
                          uint32_t reserved2, uint32_t reserved3) override {
        made.push_back({category, soundId});
        if (iid != cIVXSndEventStd::kIID || reserved1 != 0 || reserved2 != 0 || reserved3 != 0) {
            badArguments = true;
        }
        if (!refuseCreate || eventOnRefusal) {
            auto* created = new Event(*this, category, soundId);
            created->AddRef();
            *event = static_cast<cIVXSndEventStd*>(created);
        }
        return !refuseCreate;
    }
    bool PlaySoundEvent(cIVXUnknown* event) override {
        auto* sound = static_cast<Event*>(static_cast<cIVXSndEventStd*>(event));
        played.push_back(sound->sound);
        return !refusePlay;
    }

    // The ids played, in order.
    std::vector<uint32_t> PlayedIds() const {
        std::vector<uint32_t> ids;
        for (const Sound& sound : played) {
            ids.push_back(sound.soundId);
        }
        return ids;
    }

    std::vector<Sound> made;
    std::vector<Sound> played;
    int liveEvents = 0;
    bool badArguments = false;
    bool refuseCreate = false;
    bool refusePlay = false;
    bool eventOnRefusal = false;

private:
    class Event : public cKJUnknown, public cIVXSndEventStd {
    public:
        Event(RecordingSoundService& owner, uint32_t category, uint32_t soundId)
            : sound{category, soundId}, mOwner(owner) {
            ++mOwner.liveEvents;
        }
        ~Event() override { --mOwner.liveEvents; }
        bool QueryInterface(uint32_t iid, void** out) override {
            return cKJUnknown::QueryInterface(iid, out);
        }
        uint32_t AddRef() override { return cKJUnknown::AddRef(); }
        uint32_t Release() override { return cKJUnknown::Release(); }

        Sound sound;

    private:
        RecordingSoundService& mOwner;
    };
};

} // namespace vx::testing
