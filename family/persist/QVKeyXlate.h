#pragma once

#include <atomic>
#include <cstdint>

#include "family/common/QVPersistSystem.h"

// A key translation that replaces one group by another: a key of the from-group comes out as the same
// key in the to-group (true); any other key comes out unchanged (false).
class cQVKeyXlate : public cIQVPersistKeyTranslation {
public:
    cQVKeyXlate(uint32_t fromGroup, uint32_t toGroup) : mFrom(fromGroup), mTo(toGroup) {}
    cQVKeyXlate(const cQVKeyXlate&) = delete;
    cQVKeyXlate& operator=(const cQVKeyXlate&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Translate(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override;

    uint32_t FromGroup() const { return mFrom; }
    uint32_t ToGroup() const { return mTo; }

protected:
    virtual ~cQVKeyXlate() = default;

private:
    uint32_t mFrom;
    uint32_t mTo;
    std::atomic<uint32_t> mCount{0};
};
