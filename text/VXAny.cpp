/*
 * Orders, copies and names the value kinds of a property set. Each CompareTo casts the other value
 * to its own kind unchecked, so both sides must already match, and the numeric kinds share one
 * three-way helper. Clone goes through the copy constructors: numbers and sets are duplicated,
 * while a cloned text keeps pointing at the same string object.
 */
#include "text/VXAny.h"

#include <algorithm>

#include "files/KJHash.h"
#include "framework/KJContainers.h"

namespace {

// Two comparisons instead of a subtraction, whose result could wrap: for unsigned 1 and 2, 1 - 2
// gives 4294967295 rather than something negative.
template <typename T> int32_t CompareNumbers(T own, T other) {
    if (own < other) {
        return -1;
    }
    return other < own ? 1 : 0;
}

} // namespace

AnyString::AnyString() : mString(new cKJString()) {}

// The fallback object keeps mString non-null, which CompareTo and String() depend on because they
// dereference it without a test.
AnyString::AnyString(cIVXString* string) : mString(string != nullptr ? string : new cKJString()) {}

AnyString::AnyString(const char* text) : mString(new cKJString(text)) {}

int32_t AnyString::CompareTo(const cIVXAny& other) const {
    return mString->CompareTo(static_cast<const AnyString&>(other).String(), cIVXString::kCaseSensitive);
}

cIVXAny* AnyString::Clone() const {
    return new AnyString(*this);
}

const char* AnyString::TypeString() const {
    return "AnyString";
}

bool AnyString::SetString(cIVXString* string) {
    if (string == nullptr) {
        return false;
    }
    mString = string;
    return true;
}

int32_t AnyUint32::CompareTo(const cIVXAny& other) const {
    return CompareNumbers(mValue, static_cast<const AnyUint32&>(other).mValue);
}

cIVXAny* AnyUint32::Clone() const {
    return new AnyUint32(*this);
}

const char* AnyUint32::TypeString() const {
    return "AnyUint32";
}

int32_t AnySint32::CompareTo(const cIVXAny& other) const {
    return CompareNumbers(mValue, static_cast<const AnySint32&>(other).mValue);
}

cIVXAny* AnySint32::Clone() const {
    return new AnySint32(*this);
}

const char* AnySint32::TypeString() const {
    return "AnySint32";
}

// Both comparisons are false when either value is NaN, which then compares equal.
int32_t AnyFloat32::CompareTo(const cIVXAny& other) const {
    return CompareNumbers(mValue, static_cast<const AnyFloat32&>(other).mValue);
}

cIVXAny* AnyFloat32::Clone() const {
    return new AnyFloat32(*this);
}

const char* AnyFloat32::TypeString() const {
    return "AnyFloat32";
}

int32_t AnyBoolean::CompareTo(const cIVXAny& other) const {
    return CompareNumbers(mValue, static_cast<const AnyBoolean&>(other).mValue);
}

cIVXAny* AnyBoolean::Clone() const {
    return new AnyBoolean(*this);
}

const char* AnyBoolean::TypeString() const {
    return "AnyBoolean";
}

size_t AnyStringSet::IStringHash::operator()(const tMember& member) const {
    // Members that differ only after an embedded NUL get the same hash; they stay distinct members
    // because equality looks at all their bytes.
    return nKJHash::Times33(member.c_str());
}

int32_t AnyStringSet::CompareTo(const cIVXAny& other) const {
    const tMembers& otherMembers = static_cast<const AnyStringSet&>(other).mMembers;
    if (mMembers.size() != otherMembers.size()) {
        return mMembers.size() < otherMembers.size() ? -1 : 1;
    }
    // Set equality ignores bucket order, so equal sets are settled here without the two sorts
    // below.
    if (mMembers == otherMembers) {
        return 0;
    }
    // Sets of one size but different members need an order that does not depend on the buckets.
    ivector<const tMember*> own;
    // Only pointers are gathered and sorted, so no string is copied; they stay valid because
    // neither set changes during the call.
    ivector<const tMember*> theirs;
    for (const tMember& member : mMembers) {
        own.push_back(&member);
    }
    for (const tMember& member : otherMembers) {
        theirs.push_back(&member);
    }
    const auto byBytes = [](const tMember* left, const tMember* right) { return *left < *right; };
    std::sort(own.begin(), own.end(), byBytes);
    std::sort(theirs.begin(), theirs.end(), byBytes);
    // The first differing pair decides: {"b","a"} against {"c","a"} sorts to a,b and a,c, ties at
    // index 0 and answers -1 at index 1.
    for (size_t index = 0; index < own.size(); ++index) {
        const int result = own[index]->compare(*theirs[index]);
        if (result != 0) {
            return result < 0 ? -1 : 1;
        }
    }
    return 0;
}

cIVXAny* AnyStringSet::Clone() const {
    return new AnyStringSet(*this);
}

const char* AnyStringSet::TypeString() const {
    return "AnyStringSet";
}
