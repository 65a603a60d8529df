#pragma once

#include <cstdint>

#include "family/config/QVCheatSystem.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/VXMessage2.h"

namespace nPendra {

class cIJQUIController;

// The console command "genThumbnails": fills the image-generation cache in advance with a 256 x 256 image
// of every clothing item, facial overlay accessory, face archetype (under six face cameras) and bin
// character, asking the UI controller (the window manager's main window) for each. The same run starts
// from message 0x4D7D10DB, whose string names the cache package and whose data word 1, when set and not
// 0, quits the application afterwards. A run is synchronous and main-thread only.
class cGenerateThumbnailsCheat : public cIQVCheatSystem::cCheatCommand, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kMsgGenerateThumbnails = 0x4D7D10DB;
    // Images made between two forced collections of the resource cache.
    static constexpr uint32_t kCollectionInterval = 25;

    // Registers for kMsgGenerateThumbnails with the framework's message server; the destructor
    // unregisters.
    cGenerateThumbnailsCheat();
    ~cGenerateThumbnailsCheat() override;

    // 1 and cIVXMessageTarget2::kIID with the message-target sub-object and a new reference; anything
    // else, or a null `out`, false.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Destroys the object when the count is below 2 (answering 0).
    uint32_t Release() override;

    // One non-switch argument names the package; none or several give "cigen".
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "genThumbnails"; }
    using cCheatCommand::Description;
    const char* Description() const override { return "generate thumbnails"; }
    // True for kMsgGenerateThumbnails (whether or not anything was made), false for other messages.
    bool DoMessage(cIVXMessage2* message) override;

    // Runs every generator on the named package of the user-data folder. A name that is not one plain file
    // name (separators, "..", control characters, empty or over 64 bytes) runs nothing.
    void Generate(const char* packageName);

    void GenerateClothingThumbnails(cIJQUIController* controller, uint32_t ageMask, uint32_t genderMask,
                                    uint32_t group);
    void GenerateAccessoriesThumbnails(cIJQUIController* controller, uint32_t ageMask, uint32_t genderMask,
                                       uint32_t group);
    void GenerateArchetypeThumbnails(cIJQUIController* controller, uint32_t ageMask, uint32_t genderMask,
                                     uint32_t group);
    void GenerateKivoBinKivoThumbnails(cIJQUIController* controller, uint32_t ageMask, uint32_t genderMask,
                                       uint32_t group);

private:
    int32_t mRefCount = 0;
    uint32_t mCollectionInterval = kCollectionInterval;
    cKJAutoMsg2Notification mNotification;
};

} // namespace nPendra
