/*
 * Provides the empty map at which the chain of base attribute maps ends, and an iterator pair that
 * walks a shared, reference-counted vector of attribute ids by position.
 */
#include "event/VXAttributeInfo.h"

namespace nVXEvent {

const tAttributeMap& cIABTRoot::cAttributes::Map() {
    static const tAttributeMap sEmpty;
    return sEmpty;
}

cAttributeIDIterator::cAttributeIDIterator(tIDVector* ids, size_t position) : mIDs(ids), mPosition(position) {
    mIDs->AddRef();
}

cAttributeIDIterator::~cAttributeIDIterator() {
    mIDs->Release();
}

cAttributeIDIterator* cAttributeIDIterator::Clone() const {
    return new cAttributeIDIterator(mIDs, mPosition);
}

bool cAttributeIDIterator::Equal(const cIVXIterator<uint32_t>* other) const {
    const auto* iterator = dynamic_cast<const cAttributeIDIterator*>(other);
    // Compares the vector's address, not its contents: iterators over two vectors with the same
    // ids differ.
    return iterator != nullptr && iterator->mIDs == mIDs && iterator->mPosition == mPosition;
}

uint32_t cAttributeIDIterator::Current() const {
    return (*mIDs)[mPosition];
}

void cAttributeIDIterator::Next() {
    ++mPosition;
}

tAttributeIDSequence AttributeIDSequence(const cKJAutoRefCount<cAttributeIDIterator::tIDVector>& ids) {
    // For three ids the end stands at position 3, where Current must not be called.
    return tAttributeIDSequence(new cAttributeIDIterator(ids, 0), new cAttributeIDIterator(ids, ids->size()));
}

} // namespace nVXEvent
