/*
 * Keeps each wire twice, under its source in mOutputs and under its target in mInputs, and changes
 * both tables before the two ends are told. A table leads from an object to a vector sorted by
 * attribute id, and from there to a counted list of peers. The table has one hold on a list;
 * iterators and delivery walks add their own, and while they do, a cut only blanks the entry so
 * that positions stay put. A list without live entries leaves its table, and so does an object
 * without lists, so the presence of a key tells whether an object is wired.
 */
#include "event/VXConnectionManager.h"

#include <algorithm>

#include "framework/KJNullRandomAccessIterator.h"

namespace nVXEvent {

namespace {

using tObjectLists = std::vector<std::pair<uint32_t, cConnectionManager::cList*>>;

// Finds the first entry whose id is not below the attribute, which is also where a new one
// belongs: with ids 3 and 7, a search for 5 gives the entry of 7. Callers must therefore still
// compare the id.
tObjectLists::iterator LowerBound(tObjectLists& lists, uint32_t attribute) {
    return std::lower_bound(lists.begin(), lists.end(), attribute,
                            [](const auto& entry, uint32_t id) { return entry.first < id; });
}

} // namespace

cConnectionManager& cConnectionManager::Instance() {
    static cConnectionManager sManager;
    return sManager;
}

cConnectionManager::~cConnectionManager() {
    // At exit nobody is told: the tables are only emptied.
    for (tTable* table : {&mOutputs, &mInputs}) {
        for (auto& [object, lists] : *table) {
            for (auto& [attribute, list] : lists) {
                // Gives up the table's hold only; a list that an iterator still holds lives until
                // that iterator goes.
                list->Drop();
            }
        }
        table->clear();
    }
}

bool cConnectionManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIConnectionManager::kIID)) {
        // On failure *out is left as it was.
        return false;
    }
    *out = static_cast<cIConnectionManager*>(this);
    AddRef();
    return true;
}

uint32_t cConnectionManager::AddRef() {
    return 1;
}

uint32_t cConnectionManager::Release() {
    return 1;
}

// The returned list carries no hold for the caller. Whoever keeps it across a change of wires must
// take one, since removing the last wire drops the table's hold.
cConnectionManager::cList*
cConnectionManager::FindList(const tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute) {
    auto found = table.find(object);
    if (found == table.end()) {
        return nullptr;
    }
    const tObjectLists& lists = found->second;
    // Objects have few attributes wired; a linear walk over the sorted ids beats a binary search here.
    for (const auto& [id, list] : lists) {
        if (id == attribute) {
            return list;
        }
        if (id > attribute) {
            break;
        }
    }
    return nullptr;
}

// Cut entries can stand before the first live one while a walk holds the list, so the front entry
// will not do. Null means that no wire is left.
const cConnectionInfo* cConnectionManager::cList::FirstLive() const {
    for (const cConnectionInfo& entry : mEntries) {
        if (entry.object != nullptr) {
            return &entry;
        }
    }
    return nullptr;
}

bool cConnectionManager::cList::Contains(const cConnectionInfo& entry) const {
    // Cut entries have a null object and match nothing.
    return entry.object != nullptr && std::find(mEntries.begin(), mEntries.end(), entry) != mEntries.end();
}

void cConnectionManager::cList::Append(const cConnectionInfo& entry) {
    // Clears out entries that were cut during a walk which has ended since.
    Compact();
    // Walks read by position up to their starting length, so a move of the storage does not disturb them.
    mEntries.push_back(entry);
    ++mLive;
}

bool cConnectionManager::cList::Cut(const cConnectionInfo& entry) {
    auto found = std::find(mEntries.begin(), mEntries.end(), entry);
    if (found == mEntries.end()) {
        return false;
    }
    if (Shared()) {
        // Erasing would shift the later entries under the walk: with A, B, C and a walk that has
        // just read A at position 0, removing A would put C at position 1 and B would be missed.
        found->object = nullptr;
    } else {
        mEntries.erase(found);
    }
    // Counted down before Compact, which compares this number with the number of entries.
    --mLive;
    Compact();
    return true;
}

void cConnectionManager::cList::Compact() {
    // A difference between the two numbers reveals cut entries without a search: 3 positions with
    // 2 live wires mean one cut entry. A shared list is left alone because its walks rely on fixed
    // positions.
    if (!Shared() && mLive != mEntries.size()) {
        std::erase_if(mEntries, [](const cConnectionInfo& entry) { return entry.object == nullptr; });
    }
}

void cConnectionManager::Append(tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute,
                                const cConnectionInfo& entry) {
    tObjectLists& lists = table[object];
    auto position = LowerBound(lists, attribute);
    if (position == lists.end() || position->first != attribute) {
        // A new list starts with one hold, the table's, and with this entry as its one live wire,
        // so nothing more is appended. This also happens when an older list of the same attribute
        // was let go during a walk; that walk does not see the new wire.
        lists.insert(position, {attribute, new cList(entry)});
        return;
    }
    position->second->Append(entry);
}

bool cConnectionManager::Remove(tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute,
                                const cConnectionInfo& entry) {
    auto found = table.find(object);
    if (found == table.end()) {
        return false;
    }
    tObjectLists& lists = found->second;
    auto position = LowerBound(lists, attribute);
    // The order of the tests matters: the position may be the end, or belong to a higher id, and
    // must not be cut then.
    if (position == lists.end() || position->first != attribute || !position->second->Cut(entry)) {
        return false;
    }
    if (position->second->LiveCount() == 0) {
        // Walks that still hold the list keep it; the table lets go.
        position->second->Drop();
        lists.erase(position);
        // The key has to go with the last list, because HasOutputConnections, HasInputConnections
        // and BreakConnections look only for the key.
        if (lists.empty()) {
            table.erase(found);
        }
    }
    return true;
}

bool cConnectionManager::Contains(const tTable& table, const cIAbstractBehaviorType* object,
                                  uint32_t attribute, const cConnectionInfo& entry) {
    const cList* list = FindList(table, object, attribute);
    return list != nullptr && list->Contains(entry);
}

// Counts live wires, so entries cut during a walk are left out, while the same connection made
// twice counts as 2.
uint32_t cConnectionManager::Count(const tTable& table, const cIAbstractBehaviorType* object,
                                   uint32_t attribute) {
    const cList* list = FindList(table, object, attribute);
    return list != nullptr ? list->LiveCount() : 0;
}

tConnectionSequence cConnectionManager::Sequence(const tTable& table, const cIAbstractBehaviorType* object,
                                                 uint32_t attribute) {
    if (table.find(object) == table.end()) {
        return tConnectionSequence(new cKJNullRandomAccessIterator<cConnectionInfo>(),
                                   new cKJNullRandomAccessIterator<cConnectionInfo>());
    }
    // The object can be wired on other attributes only. The list is then null and both iterators
    // stand at 0 with limit 0, which makes an empty range.
    cList* list = FindList(table, object, attribute);
    const size_t size = list != nullptr ? list->Size() : 0;
    return tConnectionSequence(new cConnectionIterator(list, 0, size),
                               new cConnectionIterator(list, size, size));
}

// Must run after both tables have changed: the handler in cAbstractBehaviorTypeT asks
// HasOutputConnections and sets its flag from the answer. Handlers may make or break further wires
// before this returns, so callers keep no iterators or references into the tables across it.
void cConnectionManager::Notify(uint32_t change, cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                                cIAbstractBehaviorType* target, uint32_t targetAttribute) {
    const cConnectionChangedEvent body(change, source, target, sourceAttribute, targetAttribute);
    source->HandleNotification(cIAbstractBehaviorType::kConnectionChangedID, 0, body, nullptr);
    target->HandleNotification(cIAbstractBehaviorType::kConnectionChangedID, 0, body, nullptr);
}

void cConnectionManager::CreateConnection(cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                                          cIAbstractBehaviorType* target, uint32_t targetAttribute) {
    if (source == nullptr || target == nullptr) {
        return;
    }
    Append(mOutputs, source, sourceAttribute, {target, targetAttribute});
    Append(mInputs, target, targetAttribute, {source, sourceAttribute});
    // An object wired to itself is both source and target and hears this twice.
    Notify(cConnectionChangedEvent::kConnected, source, sourceAttribute, target, targetAttribute);
}

void cConnectionManager::BreakConnection(cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                                         cIAbstractBehaviorType* target, uint32_t targetAttribute) {
    // Both halves are checked before either is removed, so a connection that does not exist changes
    // nothing.
    const cConnectionInfo output{target, targetAttribute};
    const cConnectionInfo input{source, sourceAttribute};
    if (!Contains(mOutputs, source, sourceAttribute, output) ||
        !Contains(mInputs, target, targetAttribute, input)) {
        return;
    }
    Remove(mOutputs, source, sourceAttribute, output);
    Remove(mInputs, target, targetAttribute, input);
    Notify(cConnectionChangedEvent::kDisconnected, source, sourceAttribute, target, targetAttribute);
}

void cConnectionManager::BreakConnections(cIAbstractBehaviorType* object) {
    // Looks the object up anew on each round, because the break erases entries and its handlers
    // may change the table. The loop ends once the object's key is gone.
    for (;;) {
        auto found = mOutputs.find(object);
        if (found == mOutputs.end()) {
            break;
        }
        const auto& [attribute, list] = found->second.front();
        const uint32_t sourceAttribute = attribute;
        // FirstLive is not null here, since Remove takes a list out of the table as soon as its
        // live count reaches 0.
        const cConnectionInfo first = *list->FirstLive();
        BreakConnection(object, sourceAttribute, first.object, first.attribute);
    }
    // Wires from the object to itself are no longer found here; breaking them as outputs removed
    // their input halves too.
    for (;;) {
        auto found = mInputs.find(object);
        if (found == mInputs.end()) {
            break;
        }
        const auto& [attribute, list] = found->second.front();
        const uint32_t targetAttribute = attribute;
        const cConnectionInfo first = *list->FirstLive();
        BreakConnection(first.object, first.attribute, object, targetAttribute);
    }
}

bool cConnectionManager::HasOutputConnections(const cIAbstractBehaviorType* object) const {
    return mOutputs.find(object) != mOutputs.end();
}

bool cConnectionManager::HasInputConnections(const cIAbstractBehaviorType* object) const {
    return mInputs.find(object) != mInputs.end();
}

uint32_t cConnectionManager::NumOutputConnections(const cIAbstractBehaviorType* object,
                                                  uint32_t attribute) const {
    return Count(mOutputs, object, attribute);
}

uint32_t cConnectionManager::NumInputConnections(const cIAbstractBehaviorType* object,
                                                 uint32_t attribute) const {
    return Count(mInputs, object, attribute);
}

tConnectionSequence cConnectionManager::OutputConnections(const cIAbstractBehaviorType* object,
                                                          uint32_t attribute) const {
    return Sequence(mOutputs, object, attribute);
}

tConnectionSequence cConnectionManager::InputConnections(const cIAbstractBehaviorType* object,
                                                         uint32_t attribute) const {
    return Sequence(mInputs, object, attribute);
}

// Asking the outputs is enough, as both halves of a wire are added and removed together. The
// const_cast only serves the comparison of addresses.
bool cConnectionManager::AreConnected(const cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                                      const cIAbstractBehaviorType* target, uint32_t targetAttribute) const {
    return Contains(mOutputs, source, sourceAttribute,
                    {const_cast<cIAbstractBehaviorType*>(target), targetAttribute});
}

cConnectionIterator::cConnectionIterator(cConnectionManager::cList* list, size_t position, size_t limit)
    : mList(list), mPosition(position), mLimit(limit) {
    if (mList != nullptr) {
        mList->Hold();
    }
    // An end iterator has its position equal to its limit and stays there; the same holds for a
    // null list with an empty range, which is thus not read.
    SkipCut();
}

cConnectionIterator::~cConnectionIterator() {
    if (mList != nullptr) {
        mList->Drop();
    }
}

void cConnectionIterator::SkipCut() {
    // The limit is tested first, so entries appended after the walk began are not looked at. If
    // the last entries are cut, the position stops at the limit and equals the end iterator's.
    while (mPosition < mLimit && mList->At(mPosition).object == nullptr) {
        ++mPosition;
    }
}

cConnectionIterator* cConnectionIterator::Clone() const {
    // The clone stands where this one stands, also on a wire cut since.
    auto* clone = new cConnectionIterator(nullptr, mPosition, mPosition);
    // The constructor got a null list and an empty range, so it neither took a hold nor skipped
    // anything. The list and limit are filled in here, and the hold that the clone's destructor
    // will drop is taken by hand.
    clone->mList = mList;
    clone->mLimit = mLimit;
    if (mList != nullptr) {
        mList->Hold();
    }
    return clone;
}

bool cConnectionIterator::Equal(const cIVXIterator<cConnectionInfo>* other) const {
    const auto* iterator = dynamic_cast<const cConnectionIterator*>(other);
    if (iterator == nullptr) {
        // Of the other classes only the null iterator is equal to anything.
        return dynamic_cast<const cKJNullRandomAccessIterator<cConnectionInfo>*>(other) != nullptr;
    }
    // The limit is not compared, so iterators of two snapshots of one list can be equal although
    // the list grew between them.
    return iterator->mList == mList && iterator->mPosition == mPosition;
}

cConnectionInfo cConnectionIterator::Current() const {
    // Not to be called at the limit: the list may be null there, or the position may lie past the
    // last entry or on a wire made later.
    return mList->At(mPosition);
}

void cConnectionIterator::Next() {
    // With a live, a cut and a live entry and limit 3, the steps go from 0 to 2 and then to 3, the
    // end.
    ++mPosition;
    SkipCut();
}

} // namespace nVXEvent
