#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "family/cameras/QVEffectsManager.h"
#include "family/cameras/QVVisualEffects.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "scenegraph/core/VXSGExtension.h"
#include "text/KJString.h"

class cIVXIStream;
class cIVXOStream;
class cIVXString;

// The visual effects playing on one object-graph node or on the bones of its branch, as an extension of
// that node. Each effect is made by name through the common system's effects manager, attached to its bone
// (unknown parameter 2) and kept under a key of effect name, bone name and key id. The extension starts,
// stops, pauses, hides, parameterises, detaches and re-attaches its effects as a group, drops those nobody
// else holds, and stores its table in a stream. Every step is logged in the group "EffectsAction", failures
// at level 3 and the routine lines at the debug level (6 unless set).
//
// Bone names: null, empty and "locator" (any case) stand for the owning node; any other name is a bone tag
// searched in the owner's branch. Effects handed out are borrowed: the table holds them. Main thread only.
class cIQVEffectsExtension : public virtual nVXSceneGraph::cIExtension {
public:
    static constexpr uint32_t kIID = 0x0BB263D5;

    enum tEffectAction : uint32_t {
        kEffectActionStart = 0,
        kEffectActionStop = 1,
        kEffectActionStartImmediate = 2,
        kEffectActionStopAndRemove = 3,
        kEffectActionFireOnce = 4,
    };

    // The label of the log lines and the status: the owner's tag, or "node 0x…" with its address.
    virtual bool Init() = 0;
    // Start (adding the effect for `ownerID` when absent), stop, start at once, stop and remove, or fire a
    // passing effect that is not kept. False when the effect is not at hand or the action is unknown.
    virtual bool PerformEffectAction(tEffectAction action, const char* effectName, const char* boneName,
                                     uint32_t ownerID, uint32_t keyID) = 0;
    // The new effect, attached, paused and hidden as the extension is; null (logged) when the bone is
    // missing, the key is taken or the effect cannot be made. The first effect of an empty table marks the
    // effects bound.
    virtual cIQVVisualEffect* AddEffect(uint32_t ownerID, const char* effectName, const char* boneName,
                                        uint32_t keyID) = 0;
    // Appends the key id (cut to 16 bits) of every entry on that bone (case-sensitive); whether `keyIDs` is
    // now non-empty.
    virtual bool FindEffect(const char* boneName, ivector<int16_t>& keyIDs) = 0;
    // Stops the entry's effect at once and drops the entry; false (logged) when there is none.
    virtual bool RemoveEffect(const char* effectName, const char* boneName, uint32_t keyID) = 0;
    // The same for the first entry holding that very effect, without a log line.
    virtual bool RemoveEffect(cIQVVisualEffect* effect) = 0;
    virtual cIQVVisualEffect* Effect(const char* effectName, const char* boneName, uint32_t keyID) = 0;
    // With `remove` as RemoveEffects; otherwise stops (not at once) the started effects of the owner's
    // entries. Owner id 0 means every entry.
    virtual void StopEffects(bool remove, uint32_t ownerID) = 0;
    virtual void RemoveEffects(uint32_t ownerID) = 0;
    // Drops the entries (never those of owner 1) whose effect no one else holds; started effects only
    // with `includeStarted` and when they say they may go.
    virtual void FlushUnusedEffects(bool includeStarted) = 0;
    // Each passes a change of the flag on to every effect.
    virtual void SetEffectsHidden(bool hidden) = 0;
    virtual void SetEffectsPaused(bool paused) = 0;
    // Passed on to every effect; a null array with a count above 0 is passed to none.
    virtual void SetFloatParams(cIQVVisualEffect::tFloatParamType type, const float* values,
                                uint32_t count) = 0;
    virtual void SetUnknownParam(cIQVVisualEffect::tUnknownParamType type, cIVXUnknown* value) = 0;
    // Detach and stop every effect (after flushing the unused ones), or attach each to its bone again and
    // start it; each only in the other state.
    virtual void UnbindEffects() = 0;
    virtual void RebindEffects() = 0;
    virtual bool EffectsAreBound() const = 0;
    virtual bool HasActiveEffects() const = 0;
    // The stored table: a version (1), a count, and per entry effect name, bone name, key id and owner id.
    // Read makes the effects without attaching or starting them (RebindEffects does) and skips keys it
    // has and effects it cannot make. False, with the table unchanged, for another version, a count outside
    // 1 to 999, a name longer than kMaxStoredNameLength or a stream that ends early.
    virtual bool Read(cIVXIStream& stream) = 0;
    // Flushes the unused effects first; entries of owner 1 are not written. False when the stream fails.
    virtual bool Write(cIVXOStream& stream) = 0;
    // While set, AddEffect makes "debugEffect" in place of the named effect (the entry keeps the name).
    virtual void SetDebugMode(bool debug) = 0;
    // The log level of the routine lines.
    virtual void SetDebugLevel(int32_t level) = 0;
    // Replaces `status` with the label, the bound state and one line per entry; also logs it at the debug
    // level.
    virtual void DumpStatus(cIVXString& status) = 0;

    static constexpr uint32_t kMaxStoredNameLength = 1024;

protected:
    ~cIQVEffectsExtension() = default;
};

class cQVEffectsExtension final : public nVXSceneGraph::cExtension, public virtual cIQVEffectsExtension {
public:
    static constexpr uint32_t kCLSID = 0xABB263DA;
    static constexpr const char* kExtensionName = "effectActions";
    static constexpr const char* kLogGroup = "EffectsAction";
    // Failures are logged at this level; the routine lines at the debug level.
    static constexpr int32_t kFailureLevel = 3;
    static constexpr int32_t kDefaultDebugLevel = 6;
    // Entries of this owner are never flushed nor stored.
    static constexpr uint32_t kPermanentOwner = 1;
    static constexpr uint16_t kStreamVersion = 1;
    static constexpr uint32_t kMaxStoredEntries = 999;

    struct cEffectKey {
        cKJString effectName;
        cKJString boneName;
        uint32_t keyID = 0;

        bool operator==(const cEffectKey& other) const {
            return keyID == other.keyID && effectName == other.effectName && boneName == other.boneName;
        }
    };
    // A key's texts without copies, for look-ups.
    struct cEffectKeyView {
        std::string_view effectName;
        std::string_view boneName;
        uint32_t keyID = 0;

        bool operator==(const cEffectKeyView&) const = default;
    };
    static cEffectKeyView View(const cEffectKey& key) { return {key.effectName, key.boneName, key.keyID}; }

    struct cEffectKeyHash {
        using is_transparent = void;
        size_t operator()(const cEffectKeyView& key) const {
            // Both names and the id are mixed, so keys differing in any one spread over the buckets.
            size_t hash = std::hash<std::string_view>()(key.effectName);
            hash ^= std::hash<std::string_view>()(key.boneName) + 0x9E3779B97F4A7C15ull + (hash << 6) +
                    (hash >> 2);
            hash ^= (static_cast<size_t>(key.keyID) * 0xFF51AFD7ED558CCDull) + (hash << 6) + (hash >> 2);
            return hash;
        }
        size_t operator()(const cEffectKey& key) const { return (*this)(View(key)); }
    };
    // Keys and views compare byte for byte.
    struct cEffectKeyEqual {
        using is_transparent = void;
        bool operator()(const cEffectKey& a, const cEffectKey& b) const { return a == b; }
        bool operator()(const cEffectKeyView& a, const cEffectKey& b) const { return a == View(b); }
        bool operator()(const cEffectKey& a, const cEffectKeyView& b) const { return View(a) == b; }
    };
    struct cEffectInfo {
        cKJAutoRefCount<cIQVVisualEffect> effect;
        uint32_t ownerID = 0;
    };
    using tEffectTable = std::unordered_map<cEffectKey, cEffectInfo, cEffectKeyHash, cEffectKeyEqual>;

    cQVEffectsExtension() = default;
    cQVEffectsExtension(const cQVEffectsExtension&) = delete;
    cQVEffectsExtension& operator=(const cQVEffectsExtension&) = delete;

    // 0x0BB263D5 first, then as the extension base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cExtension::AddRef(); }
    uint32_t Release() override { return cExtension::Release(); }
    // Null: the effects are not copied with their node.
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    bool Supports(uint32_t iid) const override;
    bool IsNativeToSceneDB() const override { return false; }
    const char* ExtensionName() const override { return kExtensionName; }

    bool Init() override;
    bool PerformEffectAction(tEffectAction action, const char* effectName, const char* boneName,
                             uint32_t ownerID, uint32_t keyID) override;
    cIQVVisualEffect* AddEffect(uint32_t ownerID, const char* effectName, const char* boneName,
                                uint32_t keyID) override;
    bool FindEffect(const char* boneName, ivector<int16_t>& keyIDs) override;
    bool RemoveEffect(const char* effectName, const char* boneName, uint32_t keyID) override;
    bool RemoveEffect(cIQVVisualEffect* effect) override;
    cIQVVisualEffect* Effect(const char* effectName, const char* boneName, uint32_t keyID) override;
    void StopEffects(bool remove, uint32_t ownerID) override;
    void RemoveEffects(uint32_t ownerID) override;
    void FlushUnusedEffects(bool includeStarted) override;
    void SetEffectsHidden(bool hidden) override;
    void SetEffectsPaused(bool paused) override;
    void SetFloatParams(cIQVVisualEffect::tFloatParamType type, const float* values, uint32_t count) override;
    void SetUnknownParam(cIQVVisualEffect::tUnknownParamType type, cIVXUnknown* value) override;
    void UnbindEffects() override;
    void RebindEffects() override;
    bool EffectsAreBound() const override { return mBound; }
    bool HasActiveEffects() const override;
    bool Read(cIVXIStream& stream) override;
    bool Write(cIVXOStream& stream) override;
    void SetDebugMode(bool debug) override { mDebug = debug; }
    void SetDebugLevel(int32_t level) override { mDebugLevel = level; }
    void DumpStatus(cIVXString& status) override;

    const tEffectTable& Table() const { return mEffects; }

private:
    ~cQVEffectsExtension() override;

    // The node a bone name stands for in the owner's branch, as the effects take it; null when none.
    cIVXUnknown* FindBone(const char* boneName);
    static cKJAutoRefCount<cIQVEffectsManager> EffectsManager();
    static cEffectKey MakeKey(const char* effectName, const char* boneName, uint32_t keyID);
    static cEffectKeyView MakeView(const char* effectName, const char* boneName, uint32_t keyID);
    void Log(int32_t level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    tEffectTable mEffects;
    bool mBound = false;
    bool mHidden = false;
    bool mPaused = false;
    bool mDebug = false;
    int32_t mDebugLevel = kDefaultDebugLevel;
    cKJString mLabel;
};

cIVXUnknown* VXCOM_CreatecQVEffectsExtension();
uint32_t VXCOM_cQVEffectsExtensionCLSID();
