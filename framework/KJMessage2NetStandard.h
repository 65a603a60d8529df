#pragma once

#include <cstdint>

#include "files/VXStream.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXMessage2.h"

// A standard message with a stream form, so that it can travel to a peer. QueryInterface answers
// cIVXMessage2NetStandard and cIVXSerializable itself and every other id as the standard message does; all
// its interfaces share the standard message's one (plain) count. The is-local flag is false when made and
// never travels.
//
// The stream form, in the stream's byte order: the has-flags byte, the type, data words 1 to 3 (those whose
// flag is set), the extra's class id and the extra's own form (when an extra is held), the string (when one
// is held), data word 4 (when set). Data words travel as their low 32 bits; the interface never travels.
//
// Read takes bytes that come from a peer and trusts none of them: every read is checked, an extra is made
// only when its class was registered with RegisterExtraClass, and the message changes only when the whole
// form was read. The interface flag that a sender may have written is not taken over, since no interface
// comes with the form: after a read it tells whether this message holds an interface of its own.
class cKJMessage2NetStandard : public cIVXMessage2NetStandard,
                               public cIVXSerializable,
                               public cKJMessage2Standard {
public:
    static constexpr uint32_t kCLSID = 0xFA198BB2;

    cKJMessage2NetStandard() = default;
    ~cKJMessage2NetStandard() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXSerializable* AsIVXSerializable() override;
    bool GetIsLocal() const override;
    void SetIsLocal(bool isLocal) override;

    // False when the stream refused a write.
    bool Write(cIVXOStream& stream) const override;
    // False, with the message unchanged, when the stream ran short, the has-flags byte contradicts the type,
    // the extra's class is not registered (or cannot be made or read), or extras nest too deeply.
    bool Read(cIVXIStream& stream) override;
    uint32_t GetVXCLSID() const override;

    // Allows Read to make extras of the class (through VXCOM()). The module that owns an extra class
    // registers it while it starts. Any thread.
    static void RegisterExtraClass(uint32_t clsid);
    static bool IsExtraClassRegistered(uint32_t clsid);

private:
    bool mIsLocal = false;
};

VXCOM_DECLARE_FACTORY_PAIR(cKJMessage2NetStandard);
