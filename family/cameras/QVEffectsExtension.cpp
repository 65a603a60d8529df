/*
 * Keeps a table of visual effects attached to the bones of the extension's owner node, each entry
 * keyed by effect name, bone name and key ID and marked with an owner ID. Effects are created
 * through the manager that the common system service supplies, and the table holds a reference to
 * each. Hidden and paused states are remembered here and given to new effects as well.
 * UnbindEffects and RebindEffects take the effects off their bones and put them back by stored
 * bone name, while Read and Write carry the entries, without their running state, through a
 * stream.
 */
#include "family/cameras/QVEffectsExtension.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "family/common/QVCommonSystem.h"
#include "files/VXStream.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "system/KJStd.h"

namespace {

constexpr const char* kDebugEffectName = "debugEffect";
constexpr const char* kLocatorBone = "locator";
// The search of bone tags skips the branches of children carrying these mask bits.
constexpr int32_t kBoneSearchFlags = 14;
// Base-128 groups of a stored length: five cover 32 bits.
constexpr int kMaxLengthGroups = 5;

// A null or empty name and the locator name all stand for the owner node itself, so FindBone needs
// no search for them.
bool IsOwnerBone(const char* boneName) {
    return boneName == nullptr || boneName[0] == '\0' || cKJString(boneName).IsEqual(kLocatorBone, false);
}

// Makes a null name equal to an empty one in keys, and keeps null pointers out of string
// construction and "%s" logging.
const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

// One framework string of the stream, its length read first so that no length beyond `limit` is trusted.
enum class tNameRead { kRead, kTooLong, kFailed };

// The length comes in groups of 7 bits, lowest first, with the top bit of a byte set while more
// follow: bytes 0xAC 0x02 give 44 + (2 << 7) = 300. kTooLong is kept apart from kFailed so that
// Read can report the cause.
tNameRead ReadName(cIVXIStream& stream, uint32_t limit, cKJString& name) {
    uint32_t length = 0;
    for (int group = 0;; ++group) {
        uint8_t byte = 0;
        // A sixth group is refused before its byte is read, which also ends the loop on a run of
        // bytes that all have the top bit set.
        if (group == kMaxLengthGroups || !stream.GetUint8(byte)) {
            return tNameRead::kFailed;
        }
        length |= static_cast<uint32_t>(byte & 0x7F) << (7 * group);
        if ((byte & 0x80) == 0) {
            break;
        }
        // Later groups can only add to the length, so one already past the limit is refused
        // without reading the rest.
        if (length > limit) {
            return tNameRead::kTooLong;
        }
    }
    if (length > limit) {
        return tNameRead::kTooLong;
    }
    // The buffer is allocated only once the length is known to be within the limit; a length of 0
    // reads nothing and gives an empty name.
    std::string bytes(length, '\0');
    if (length != 0 && !stream.GetVoid(bytes.data(), length)) {
        return tNameRead::kFailed;
    }
    name = bytes;
    return tNameRead::kRead;
}

} // namespace

// Releases the table's references while the other members still exist. The effects are not stopped
// here; a caller that wants that uses RemoveEffects first.
cQVEffectsExtension::~cQVEffectsExtension() {
    mEffects.clear();
}

bool cQVEffectsExtension::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVEffectsExtension::kIID) {
        *out = static_cast<cIQVEffectsExtension*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

// Has to accept the same IDs as QueryInterface, so an interface added to one belongs in the other.
bool cQVEffectsExtension::Supports(uint32_t iid) const {
    return iid == cIQVEffectsExtension::kIID || cExtension::Supports(iid);
}

// The message is formatted into a fixed buffer, where vsnprintf cuts off what does not fit, and is
// then passed on as an argument of "%s". A percent sign in an effect or bone name is therefore not
// taken as a format a second time.
void cQVEffectsExtension::Log(int32_t level, const char* format, ...) const {
    char text[cKJStd::kTextCapacity];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__).LogSprintf(kLogGroup, level, "%s", text);
}

// Looked up anew at each call rather than stored. The result is null when the framework, the
// service or its manager is absent, so each caller tests it before use.
cKJAutoRefCount<cIQVEffectsManager> cQVEffectsExtension::EffectsManager() {
    cKJAutoRefCount<cIQVEffectsManager> manager;
    cKJAutoRefCount<cIQVCommonSystem> system;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework != nullptr &&
        framework->GetSystemService(cIQVCommonSystem::kServiceID, cIQVCommonSystem::kIID,
                                    system.AsPPVoidParam()) &&
        system != nullptr) {
        manager = system->EffectsManager();
    }
    return manager;
}

// Builds the key with its own strings, as the table stores it. Effect looks entries up through
// MakeView instead; both pass the names through Text, so a null and an empty name find the same
// entry.
cQVEffectsExtension::cEffectKey cQVEffectsExtension::MakeKey(const char* effectName, const char* boneName,
                                                             uint32_t keyID) {
    return cEffectKey{cKJString(Text(effectName)), cKJString(Text(boneName)), keyID};
}

cQVEffectsExtension::cEffectKeyView cQVEffectsExtension::MakeView(const char* effectName,
                                                                  const char* boneName, uint32_t keyID) {
    return cEffectKeyView{Text(effectName), Text(boneName), keyID};
}

// The result is null when there is no owner or the bone is not found. Callers here use it as a
// borrowed pointer and do not release it.
cIVXUnknown* cQVEffectsExtension::FindBone(const char* boneName) {
    nVXSceneGraph::cIObjectGraphNode* owner = ExtensionOwner();
    if (owner == nullptr) {
        return nullptr;
    }
    if (IsOwnerBone(boneName)) {
        return owner;
    }
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> branch;
    if (!owner->QueryInterface(nVXSceneGraph::cICompositionTreeNode::kIID, branch.AsPPVoidParam())) {
        return nullptr;
    }
    nVXSceneGraph::cITransformNode* bone =
        nKJSceneGraph::FindBoneTagInBranch(boneName, branch, kBoneSearchFlags);
    return bone != nullptr ? static_cast<nVXSceneGraph::cIObjectGraphNode*>(bone) : nullptr;
}

bool cQVEffectsExtension::Init() {
    nVXSceneGraph::cIObjectGraphNode* owner = ExtensionOwner();
    const char* tag = owner != nullptr ? nKJSceneGraph::Tag(owner) : nullptr;
    if (tag != nullptr) {
        mLabel = tag;
    } else {
        // Without a tag the owner's address, padded to at least eight hex digits, tells the nodes
        // apart in the log.
        mLabel.Sprintf("node 0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(owner));
    }
    return true;
}

bool cQVEffectsExtension::PerformEffectAction(tEffectAction action, const char* effectName,
                                              const char* boneName, uint32_t ownerID, uint32_t keyID) {
    switch (action) {
    case kEffectActionStart:
    case kEffectActionStartImmediate: {
        // Starting a key that is already in the table restarts that effect instead of adding a
        // second one; its stored ownerID then stays as it was, and the one passed in is not used.
        cIQVVisualEffect* effect = Effect(effectName, boneName, keyID);
        if (effect == nullptr) {
            effect = AddEffect(ownerID, effectName, boneName, keyID);
        }
        if (effect == nullptr) {
            return false;
        }
        effect->Start(action == kEffectActionStartImmediate);
        return true;
    }
    case kEffectActionStop: {
        cIQVVisualEffect* effect = Effect(effectName, boneName, keyID);
        if (effect == nullptr) {
            return false;
        }
        effect->Stop(false);
        return true;
    }
    case kEffectActionStopAndRemove: {
        cIQVVisualEffect* effect = Effect(effectName, boneName, keyID);
        if (effect == nullptr) {
            return false;
        }
        effect->Stop(true);
        // RemoveEffect stops the effect again only if it still reports itself as started after the
        // call above.
        return RemoveEffect(effectName, boneName, keyID);
    }
    // A one-shot effect does not enter the table, so the stop actions cannot find it and later
    // hide or pause calls do not reach it. It takes the present states here, before it starts, and
    // this function's reference ends on return.
    case kEffectActionFireOnce: {
        cIVXUnknown* bone = FindBone(boneName);
        cKJAutoRefCount<cIQVEffectsManager> manager = EffectsManager();
        cKJAutoRefCount<cIQVVisualEffect> effect;
        if (bone == nullptr || manager == nullptr ||
            !manager->CreateEffect(Text(effectName), effect.AsPPTypeParam()) || effect == nullptr) {
            return false;
        }
        effect->SetUnknownParam(cIQVVisualEffect::kUnknownParamSceneNode, bone);
        effect->SetPaused(mPaused);
        effect->SetHidden(mHidden);
        effect->Start(false);
        return true;
    }
    }
    return false;
}

cIQVVisualEffect* cQVEffectsExtension::AddEffect(uint32_t ownerID, const char* effectName,
                                                 const char* boneName, uint32_t keyID) {
    cIVXUnknown* bone = FindBone(boneName);
    if (bone == nullptr) {
        Log(kFailureLevel, "%s: AddEffect:\n  %s/%s/0x%08x/0x%08x:\n  no such bone.\n", mLabel.ToChar(),
            Text(effectName), Text(boneName), ownerID, keyID);
        return nullptr;
    }
    cEffectKey key = MakeKey(effectName, boneName, keyID);
    // Unlike the start action, a direct AddEffect refuses a key that exists and returns null
    // rather than the effect already there.
    if (mEffects.count(key) != 0) {
        Log(mDebugLevel, "%s: AddEffect:\n  %s/%s/0x%08x/0x%08x:\n  already exists.\n", mLabel.ToChar(),
            key.effectName.ToChar(), key.boneName.ToChar(), ownerID, keyID);
        return nullptr;
    }
    cKJAutoRefCount<cIQVEffectsManager> manager = EffectsManager();
    cKJAutoRefCount<cIQVVisualEffect> effect;
    if (manager == nullptr ||
        !manager->CreateEffect(mDebug ? kDebugEffectName : key.effectName.ToChar(), effect.AsPPTypeParam()) ||
        effect == nullptr) {
        Log(kFailureLevel, "%s:   AddEffect:\n  %s/%s/0x%08x/0x%08x:\n  no such effect.\n", mLabel.ToChar(),
            key.effectName.ToChar(), key.boneName.ToChar(), ownerID, keyID);
        return nullptr;
    }
    effect->SetUnknownParam(cIQVVisualEffect::kUnknownParamSceneNode, bone);
    effect->SetPaused(mPaused);
    effect->SetHidden(mHidden);
    // The first effect of an empty table makes it bound, as the effect has just been given its
    // node. If unbound entries are already there the flag stays false, so that RebindEffects still
    // reaches them.
    if (mEffects.empty() && !mBound) {
        mBound = true;
    }
    cIQVVisualEffect* added = effect;
    Log(mDebugLevel, "%s: AddEffect:\n  %s/%s/0x%08x/0x%08x:\n  successfully added.\n", mLabel.ToChar(),
        key.effectName.ToChar(), key.boneName.ToChar(), ownerID, keyID);
    // The key is moved from here, so the log call that reads its names has to come first. The
    // table keeps its own reference, and the pointer returned is good only as long as something
    // holds the effect.
    mEffects.emplace(std::move(key), cEffectInfo{effect, ownerID});
    return added;
}

// Collects the key IDs of all effects on one bone, whatever their effect names, so an ID can
// appear twice. IDs are cut to 16 bits: 0x00010002 is reported as 2. The vector is added to, not
// cleared, so it must come in empty for the result to mean that a match was found.
bool cQVEffectsExtension::FindEffect(const char* boneName, ivector<int16_t>& keyIDs) {
    const char* bone = Text(boneName);
    for (const auto& [key, info] : mEffects) {
        if (key.boneName == bone) {
            keyIDs.push_back(static_cast<int16_t>(key.keyID));
        }
    }
    return !keyIDs.empty();
}

bool cQVEffectsExtension::RemoveEffect(const char* effectName, const char* boneName, uint32_t keyID) {
    // The key is a copy, as the log after the erase still needs the names even if the caller's
    // pointers led into the erased entry.
    const cEffectKey key = MakeKey(effectName, boneName, keyID);
    auto found = mEffects.find(key);
    if (found == mEffects.end()) {
        Log(mDebugLevel, "%s:   RemoveEffect:\n  %s/%s/0x%08x:\n  no such effect.\n", mLabel.ToChar(),
            key.effectName.ToChar(), key.boneName.ToChar(), keyID);
        return false;
    }
    if (found->second.effect != nullptr && found->second.effect->IsStarted()) {
        found->second.effect->Stop(true);
    }
    mEffects.erase(found);
    Log(mDebugLevel, "%s:   RemoveEffect:\n  %s/%s/0x%08x:\n  effect removed.\n", mLabel.ToChar(),
        key.effectName.ToChar(), key.boneName.ToChar(), keyID);
    return true;
}

bool cQVEffectsExtension::RemoveEffect(cIQVVisualEffect* effect) {
    if (effect == nullptr) {
        return false;
    }
    // The table is ordered for lookup by key, not by effect, so finding an effect by its pointer
    // takes a pass over the entries.
    for (auto entry = mEffects.begin(); entry != mEffects.end(); ++entry) {
        if (entry->second.effect.operator->() == effect) {
            // The entry may hold the last reference: the effect is stopped before the entry goes.
            effect->Stop(true);
            mEffects.erase(entry);
            return true;
        }
    }
    return false;
}

// Returns a borrowed pointer; null means either no such entry or an entry without an effect.
cIQVVisualEffect* cQVEffectsExtension::Effect(const char* effectName, const char* boneName, uint32_t keyID) {
    auto found = mEffects.find(MakeView(effectName, boneName, keyID));
    return found != mEffects.end() ? found->second.effect.operator->() : nullptr;
}

void cQVEffectsExtension::StopEffects(bool remove, uint32_t ownerID) {
    if (remove) {
        RemoveEffects(ownerID);
        return;
    }
    for (auto& [key, info] : mEffects) {
        // An ownerID of 0 selects the entries of every owner, as it does in RemoveEffects. The
        // entries stay in the table and can be started again.
        if ((ownerID == 0 || info.ownerID == ownerID) && info.effect != nullptr && info.effect->IsStarted()) {
            info.effect->Stop(false);
        }
    }
}

void cQVEffectsExtension::RemoveEffects(uint32_t ownerID) {
    for (auto entry = mEffects.begin(); entry != mEffects.end();) {
        // With ownerID 0 everything goes, including the entries of kPermanentOwner that
        // FlushUnusedEffects keeps.
        if (ownerID != 0 && entry->second.ownerID != ownerID) {
            ++entry;
            continue;
        }
        if (entry->second.effect != nullptr && entry->second.effect->IsStarted()) {
            entry->second.effect->Stop(true);
        }
        // erase returns the entry after the removed one, so the loop steps forward itself only
        // where it keeps an entry.
        entry = mEffects.erase(entry);
    }
}

// Drops entries that nobody else is using. Those of kPermanentOwner stay in any case, and entries
// without an effect go without being counted. A started effect stays unless includeStarted is set
// and the effect itself allows flushing.
void cQVEffectsExtension::FlushUnusedEffects(bool includeStarted) {
    int flushed = 0;
    for (auto entry = mEffects.begin(); entry != mEffects.end();) {
        cEffectInfo& info = entry->second;
        if (info.ownerID == kPermanentOwner) {
            ++entry;
            continue;
        }
        if (info.effect == nullptr) {
            entry = mEffects.erase(entry);
            continue;
        }
        if (info.effect->IsStarted() && !(includeStarted && info.effect->IsFlushable())) {
            ++entry;
            continue;
        }
        // The count left after one added and released reference: the table's and the effect manager's
        // are two, so more means someone else still holds the effect.
        info.effect->AddRef();
        if (info.effect->Release() > 2) {
            ++entry;
            continue;
        }
        entry = mEffects.erase(entry);
        ++flushed;
    }
    if (flushed != 0) {
        Log(mDebugLevel, "%s: Flushed %d effects.\n", mLabel.ToChar(), flushed);
    }
}

void cQVEffectsExtension::SetEffectsHidden(bool hidden) {
    if (hidden == mHidden) {
        return;
    }
    // The state is stored even when the table is empty, because AddEffect, Read and the one-shot
    // action apply it to the effects they create.
    mHidden = hidden;
    for (auto& [key, info] : mEffects) {
        if (info.effect != nullptr) {
            info.effect->SetHidden(hidden);
        }
    }
}

void cQVEffectsExtension::SetEffectsPaused(bool paused) {
    if (paused == mPaused) {
        return;
    }
    mPaused = paused;
    for (auto& [key, info] : mEffects) {
        if (info.effect != nullptr) {
            info.effect->SetPaused(paused);
        }
    }
}

void cQVEffectsExtension::SetFloatParams(cIQVVisualEffect::tFloatParamType type, const float* values,
                                         uint32_t count) {
    // The effects would read `count` floats through the pointer.
    if (values == nullptr && count != 0) {
        return;
    }
    // The values go only to the effects present now; unlike the hidden and paused states they are
    // not kept for effects added later.
    for (auto& [key, info] : mEffects) {
        if (info.effect != nullptr) {
            info.effect->SetFloatParams(type, values, count);
        }
    }
}

void cQVEffectsExtension::SetUnknownParam(cIQVVisualEffect::tUnknownParamType type, cIVXUnknown* value) {
    for (auto& [key, info] : mEffects) {
        if (info.effect != nullptr) {
            info.effect->SetUnknownParam(type, value);
        }
    }
}

void cQVEffectsExtension::UnbindEffects() {
    if (!mBound) {
        return;
    }
    mBound = false;
    // Unused effects are dropped first, so only those that will stay in the table are stopped and
    // detached below.
    FlushUnusedEffects(false);
    int unbound = 0;
    for (auto& [key, info] : mEffects) {
        if (info.effect == nullptr) {
            continue;
        }
        info.effect->Stop(true);
        // The effect lets go of its node, but its entry keeps the bone name, from which
        // RebindEffects finds the bone again.
        info.effect->SetUnknownParam(cIQVVisualEffect::kUnknownParamSceneNode, nullptr);
        ++unbound;
    }
    if (unbound != 0) {
        Log(mDebugLevel, "%s: UnbindEffects: unbound %d effects.\n", mLabel.ToChar(), unbound);
    }
}

void cQVEffectsExtension::RebindEffects() {
    if (mBound) {
        return;
    }
    // Set even if some bones are not found below: those effects stay in the table without a new
    // node, and another attempt needs an UnbindEffects first.
    mBound = true;
    int bound = 0;
    for (auto& [key, info] : mEffects) {
        if (info.effect == nullptr) {
            continue;
        }
        // The bone is searched again by name, since the node found now need not be the one the
        // effect had before.
        cIVXUnknown* bone = FindBone(key.boneName.ToChar());
        if (bone == nullptr) {
            continue;
        }
        info.effect->SetUnknownParam(cIQVVisualEffect::kUnknownParamSceneNode, bone);
        // Every effect whose bone is found is started, whether or not it was running when it was
        // unbound.
        info.effect->Start(true);
        ++bound;
    }
    if (bound != 0) {
        Log(mDebugLevel, "%s: RebindEffects: bound %d effects.\n", mLabel.ToChar(), bound);
    }
}

bool cQVEffectsExtension::HasActiveEffects() const {
    for (const auto& [key, info] : mEffects) {
        if (info.effect != nullptr && info.effect->IsStarted()) {
            return true;
        }
    }
    return false;
}

bool cQVEffectsExtension::Read(cIVXIStream& stream) {
    cKJAutoRefCount<cIQVEffectsManager> manager = EffectsManager();
    uint16_t version = 0;
    if (!stream.GetUint16(version) || version != kStreamVersion) {
        Log(kFailureLevel, "%s: Read: refused a block of version %u.\n", mLabel.ToChar(), unsigned{version});
        return false;
    }
    uint32_t count = 0;
    // The count is checked before it drives the loop, which bounds both the reading and the
    // memory; 0 is refused too.
    if (!stream.GetUint32(count) || count < 1 || count > kMaxStoredEntries) {
        Log(kFailureLevel, "%s: Read: refused a block of %u effects.\n", mLabel.ToChar(), count);
        return false;
    }
    // The whole block is read before the table changes, so a bad entry leaves the table as it was.
    struct cStoredEntry {
        cEffectKey key;
        uint32_t ownerID = 0;
    };
    std::vector<cStoredEntry> stored;
    for (uint32_t i = 0; i < count; ++i) {
        cStoredEntry entry;
        const tNameRead effectName = ReadName(stream, kMaxStoredNameLength, entry.key.effectName);
        // The bone name is read only after a good effect name; otherwise the first result is
        // carried over, so the checks below cover both names.
        const tNameRead boneName = effectName == tNameRead::kRead
                                       ? ReadName(stream, kMaxStoredNameLength, entry.key.boneName)
                                       : effectName;
        if (boneName == tNameRead::kTooLong) {
            Log(kFailureLevel, "%s: Read: entry %u has a name longer than %u bytes.\n", mLabel.ToChar(), i,
                kMaxStoredNameLength);
            return false;
        }
        if (boneName != tNameRead::kRead || !stream.GetUint32(entry.key.keyID) ||
            !stream.GetUint32(entry.ownerID)) {
            Log(kFailureLevel, "%s: Read: the block ends in entry %u.\n", mLabel.ToChar(), i);
            return false;
        }
        stored.push_back(std::move(entry));
    }
    for (cStoredEntry& entry : stored) {
        // An entry already in the table wins over a stored one with the same key, and the first of
        // two equal keys in the block wins over the second. Entries that cannot be created are
        // skipped without failing the read, since the block itself was sound.
        if (mEffects.count(entry.key) != 0 || manager == nullptr) {
            continue;
        }
        cKJAutoRefCount<cIQVVisualEffect> effect;
        if (!manager->CreateEffect(entry.key.effectName.ToChar(), effect.AsPPTypeParam()) ||
            effect == nullptr) {
            continue;
        }
        // The effects get no scene node and are not started here; RebindEffects does both,
        // provided mBound is still false.
        effect->SetPaused(mPaused);
        effect->SetHidden(mHidden);
        mEffects.emplace(std::move(entry.key), cEffectInfo{effect, entry.ownerID});
    }
    Log(mDebugLevel, "%s: Read: read %d effects.\n", mLabel.ToChar(), static_cast<int>(count));
    return true;
}

bool cQVEffectsExtension::Write(cIVXOStream& stream) {
    // Flushing comes before counting, so that the stored count matches the entries written below.
    FlushUnusedEffects(true);
    uint32_t count = 0;
    for (const auto& [key, info] : mEffects) {
        // Entries of kPermanentOwner are left out here and in the writing loop; the two tests must
        // agree, or a reader would lose its place in the stream.
        count += info.ownerID != kPermanentOwner ? 1 : 0;
    }
    bool written = stream.SetUint16(kStreamVersion) && stream.SetUint32(count);
    for (const auto& [key, info] : mEffects) {
        if (!written) {
            break;
        }
        if (info.ownerID != kPermanentOwner) {
            // The order of the fields, and the string form that ReadName decodes, must match Read.
            // The first failed write ends the loop and becomes the result.
            written = stream.SetVXStr(key.effectName) && stream.SetVXStr(key.boneName) &&
                      stream.SetUint32(key.keyID) && stream.SetUint32(info.ownerID);
        }
    }
    Log(mDebugLevel, "%s: Write: wrote %d effects.\n", mLabel.ToChar(), static_cast<int>(count));
    return written;
}

void cQVEffectsExtension::DumpStatus(cIVXString& status) {
    std::string text = "Effects status for '" + std::string(mLabel) + "':\n";
    text += mBound ? "  Effects are bound.\n" : "  Effects are unbound.\n";
    for (const auto& [key, info] : mEffects) {
        char line[64];
        // The fixed part takes 22 characters and fits the buffer; the names, which can be of any
        // length, are joined as strings. An entry reads like "fire/hand/0x00000001/0x00000002 is
        // started", with the owner ID before the key ID.
        std::snprintf(line, sizeof line, "/0x%08x/0x%08x", info.ownerID, key.keyID);
        text += "  " + std::string(key.effectName) + "/" + std::string(key.boneName) + line;
        text += info.effect == nullptr     ? " is not instantiated\n"
                : info.effect->IsStarted() ? " is started\n"
                                           : " is stopped\n";
    }
    status.FromChar(text.c_str(), static_cast<uint32_t>(text.size()));
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .LogSprintf(kLogGroup, mDebugLevel, "%s", text.c_str());
}

cIVXUnknown* VXCOM_CreatecQVEffectsExtension() {
    return static_cast<cIQVEffectsExtension*>(new cQVEffectsExtension());
}

uint32_t VXCOM_cQVEffectsExtensionCLSID() {
    return cQVEffectsExtension::kCLSID;
}
