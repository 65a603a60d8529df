/*
 * Keeps script variables in nested namespaces, inserts their values into command text and turns
 * expression text into typed numbers. Names are looked up from the innermost open scope outwards,
 * while assignments go to the current scope; a leading ':' selects the root scope for both.
 * Substitution works on plain text before any expression is evaluated. The typed entry points
 * share one expression parser and differ in the element counts, ranges and rounding they accept,
 * throwing an error for whatever does not fit.
 */
#include "cmdparser/VXCommandParserBaseParser.h"

#include <cmath>
#include <cstring>

#include "cmdparser/VXCommandParserError.h"

// Variables, namespaces, substitution and the typed expression entry points.

namespace nVXCommandParser {

namespace {

// Substitution works on a local copy of this size.
constexpr uint32_t kSubstitutionBufferSize = 2048;

// The colon belongs to the name, so "$a:b" reads variable b of namespace a. To put a colon
// directly after a value, write "${a}:b".
bool IsVariableNameChar(char c) {
    return IsNameChar(c) || c == ':';
}

} // namespace

// Walks the namespaces in front of the last colon: "a:b:c" goes through a and b and leaves
// lastPart at "c". Creates nothing; if a namespace is missing it returns null and lastPart stays
// unset.
cVariableScope* cBaseParser::FindVariableScope(cVariableScope* scope, const char* name,
                                               const char*& lastPart) const {
    const char* part = name;
    for (const char* colon = std::strchr(part, ':'); colon != nullptr; colon = std::strchr(part, ':')) {
        scope = scope->FindNamespace(cSubString(part, static_cast<uint32_t>(colon - part)));
        if (scope == nullptr) {
            return nullptr;
        }
        part = colon + 1;
    }
    lastPart = part;
    return scope;
}

// Returns null when the name is unknown. Otherwise the pointer refers to the stored string itself,
// so it must be used before that variable is changed or destroyed.
const char* cBaseParser::Variable(const char* name) {
    if (mTrace[kTraceVarLookup]) {
        Write("checking for var '");
        Write(name);
        Write("'");
    }
    const std::string* found = nullptr;
    auto search = [&](cVariableScope* scope, const char* qualified) {
        const char* last = nullptr;
        if (cVariableScope* holder = FindVariableScope(scope, qualified, last)) {
            found = holder->FindVariable(cSubString(last));
        }
    };
    if (name[0] == ':') {
        search(&mRootScope, name + 1);
    } else {
        // An inner variable hides an outer one of the same name. If an inner scope has the
        // namespace but not the variable, the search still goes on outwards.
        for (size_t i = mScopeStack.size(); i-- > 0 && found == nullptr;) {
            search(mScopeStack[i], name);
        }
    }
    if (mTrace[kTraceVarLookup]) {
        if (found != nullptr) {
            Write(" -- found, value = '");
            Write(found->c_str());
            Write("'\n");
        } else {
            Write(" -- not found!\n");
        }
    }
    return found != nullptr ? found->c_str() : nullptr;
}

// Variables in the value are replaced now, not at use, so changing them later has no effect on
// this one. No parentheses are added; they come when this variable is itself substituted.
void cBaseParser::SetVariable(const char* name, const char* value) {
    cKJString copy(value);
    SubstituteVariables(&copy, false);
    SetVariableNoSubst(name, copy.c_str());
}

void cBaseParser::SetVariableNoSubst(const char* name, const char* value) {
    if (mTrace[kTraceVarAssignment]) {
        Write("'");
        Write(mNamespacePath.c_str());
        Write(name);
        Write("' = '");
        Write(value);
        Write("'\n");
    }
    // A leading ":" names the root scope, as it does for look-ups.
    cVariableScope* scope = mScopeStack.back();
    const char* part = name;
    if (part[0] == ':') {
        scope = &mRootScope;
        ++part;
    }
    for (const char* colon = std::strchr(part, ':'); colon != nullptr; colon = std::strchr(part, ':')) {
        // Unlike a look-up, an assignment creates the namespaces that are missing on the way.
        scope = scope->CreateNamespace(cSubString(part, static_cast<uint32_t>(colon - part)));
        part = colon + 1;
    }
    scope->SetVariable(cSubString(part), value);
}

void cBaseParser::PushNamespace(const char* name) {
    if (mTrace[kTraceScope]) {
        Write("entering namespace '");
        Write(name);
        Write("'\n");
    }
    cVariableScope* scope = mScopeStack.back()->CreateNamespace(cSubString(name));
    // The lock lasts as long as the scope is on the stack, which holds only a raw pointer to it.
    // PopNamespace releases it, so the two calls must be paired.
    scope->Lock();
    mScopeStack.push_back(scope);
    // Stores the length before the name is added, so leaving is a simple cut: with "a:" open,
    // entering b stores 2 and gives "a:b:", and the pop cuts back to "a:".
    mNamespacePathLengths.push_back(static_cast<uint32_t>(mNamespacePath.size()));
    mNamespacePath += name;
    mNamespacePath += ':';
}

void cBaseParser::PopNamespace() {
    // The bottom scope always stays, because look-ups and assignments need at least one; a surplus
    // pop does nothing.
    if (mScopeStack.size() <= 1) {
        return;
    }
    if (mTrace[kTraceScope]) {
        Write("leaving namespace '");
        Write(mNamespacePath.c_str());
        Write("'\n");
    }
    if (!mNamespacePathLengths.empty()) {
        mNamespacePath.resize(mNamespacePathLengths.back());
        mNamespacePathLengths.pop_back();
    }
    mScopeStack.back()->Unlock();
    mScopeStack.pop_back();
}

void cBaseParser::PurgeNamespace(const char* name) {
    if (mTrace[kTraceScope]) {
        Write("purging namespace '");
        Write(name);
        Write("'\n");
    }
    // The name counts from the root whatever scope is open, so a leading ':' is optional here.
    mRootScope.DestroyNamespace(name[0] == ':' ? name + 1 : name);
}

const char* cBaseParser::CurrentScope() const {
    return mNamespacePath.c_str();
}

// Rewrites text in place. With x set to "1+2" and parenthesise on, "$x*3" becomes "(1+2)*3", which
// keeps the value together in an expression, while "${x}*3" becomes the bare "1+2*3". "$$" gives
// one '$'. Inserted values are not scanned again, so a '$' inside them stays as it is.
void cBaseParser::SubstituteVariables(cIVXString* text, bool parenthesise) {
    uint32_t length = text->Strlen();
    if (length == 0 || std::memchr(text->Data(), '$', length) == nullptr) {
        return;
    }
    // The limit leaves room for the terminating zero, so 2047 characters still fit. It applies
    // only to text containing a '$', and the result may grow beyond it.
    if (length >= kSubstitutionBufferSize) {
        throw cError("INTERNAL BUFFER OVERFLOW");
    }
    char source[kSubstitutionBufferSize];
    std::memcpy(source, text->Data(), length);
    source[length] = '\0';
    text->Resize(0);
    uint32_t i = 0;
    while (i < length) {
        const char* dollar = static_cast<const char*>(std::memchr(source + i, '$', length - i));
        uint32_t next = dollar == nullptr ? length : static_cast<uint32_t>(dollar - source);
        text->Append(source + i, next - i);
        i = next;
        if (i >= length) {
            break;
        }
        if (source[i + 1] == '$') {
            text->Append("$", 1);
            i += 2;
            continue;
        }
        bool braced = source[i + 1] == '{';
        uint32_t nameStart = i + (braced ? 2 : 1);
        // Reached by a '$' or "${" at the very end. The terminating zero in source makes it
        // possible to look one character past the '$' before this test.
        if (nameStart >= length) {
            throw cError("missing variable name");
        }
        char first = source[nameStart];
        if (!IsNameStart(first) && first != ':') {
            throw cError("bad variable name");
        }
        uint32_t nameEnd = nameStart;
        while (nameEnd < length && IsVariableNameChar(source[nameEnd])) {
            ++nameEnd;
        }
        if (braced && source[nameEnd] != '}') {
            throw cError("missing '}'");
        }
        char name[kSubstitutionBufferSize];
        std::memcpy(name, source + nameStart, nameEnd - nameStart);
        name[nameEnd - nameStart] = '\0';
        const char* value = Variable(name);
        if (value == nullptr) {
            throw cError("Unknown variable: '%s'", name);
        }
        bool wrap = !braced && parenthesise;
        if (wrap) {
            text->Append("(", 1);
        }
        text->Append(value, static_cast<uint32_t>(std::strlen(value)));
        if (wrap) {
            text->Append(")", 1);
        }
        i = braced ? nameEnd + 1 : nameEnd;
    }
}

tExpressionValue cBaseParser::EvaluateScalar(const char* text) {
    tExpressionValue value = mExpression.Parse(text);
    if (value.mCount != 1) {
        throw cError("not a scalar expression");
    }
    return value;
}

bool cBaseParser::ParseBoolExpression(const char* text) {
    return EvaluateScalar(text).mElements[0] != 0.0f;
}

float cBaseParser::ParseFloatExpression(const char* text) {
    return EvaluateScalar(text).mElements[0];
}

int32_t cBaseParser::ParseIntExpression(const char* text) {
    // Halfway cases go to the even neighbour, exactly over the whole 32-bit range.
    double rounded = std::nearbyint(static_cast<double>(EvaluateScalar(text).mElements[0]));
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        throw cError("integer expression out of range: '%s'", text);
    }
    return static_cast<int32_t>(rounded);
}

uint32_t cBaseParser::ParseUintExpression(const char* text) {
    double rounded = std::nearbyint(static_cast<double>(EvaluateScalar(text).mElements[0]));
    // Negative values keep their 32-bit pattern, as they always have.
    if (!(rounded >= -2147483648.0 && rounded <= 4294967295.0)) {
        throw cError("integer expression out of range: '%s'", text);
    }
    // Converting a negative floating-point value directly to unsigned is undefined, hence the step
    // through int32_t: -1 becomes 4294967295.
    return rounded < 0.0 ? static_cast<uint32_t>(static_cast<int32_t>(rounded)) : static_cast<uint32_t>(rounded);
}

namespace {

// Does not look at mCount. When a caller allows fewer than N elements, the rest are returned as
// the expression parser left them.
template <int N> nVXNumerics::cVector<N, nVXNumerics::cTypeTraits<float>> FirstElements(const tExpressionValue& value) {
    nVXNumerics::cVector<N, nVXNumerics::cTypeTraits<float>> result;
    for (int i = 0; i < N; ++i) {
        result[i] = value.mElements[i];
    }
    return result;
}

// Both limits are inclusive: a three-element vector with a minimum of 2 accepts two or three
// elements.
void CheckCount(const tExpressionValue& value, int32_t most, int32_t minimum) {
    if (value.mCount > most) {
        throw cError("too many elements in expression");
    }
    if (value.mCount < minimum) {
        throw cError("too few elements in expression");
    }
}

tExpressionValue ColourValue(const cExpression& expression, const char* text) {
    tExpressionValue value = expression.Parse(text);
    if (value.mCount != 3 && value.mCount != 4) {
        throw cError("not a 3 or 4 element float expression");
    }
    return value;
}

} // namespace

nVXNumerics::cVector2f cBaseParser::ParseVector2Expression(const char* text, int32_t minimumCount) {
    tExpressionValue value = mExpression.Parse(text);
    CheckCount(value, 2, minimumCount);
    return FirstElements<2>(value);
}

nVXNumerics::cVector3f cBaseParser::ParseVector3Expression(const char* text, int32_t minimumCount) {
    tExpressionValue value = mExpression.Parse(text);
    CheckCount(value, 3, minimumCount);
    return FirstElements<3>(value);
}

nVXNumerics::cVector4f cBaseParser::ParseVector4Expression(const char* text, int32_t minimumCount) {
    tExpressionValue value = mExpression.Parse(text);
    CheckCount(value, 4, minimumCount);
    return FirstElements<4>(value);
}

nVXNumerics::cVector4f cBaseParser::ParseRGBAExpression(const char* text) {
    tExpressionValue value = ColourValue(mExpression, text);
    // A colour without alpha is made opaque, so "three elements" and "the same three plus 1" give
    // equal results.
    if (value.mCount == 3) {
        value.mElements[3] = 1.0f;
    }
    return FirstElements<4>(value);
}

// Reorders only, after the alpha default is filled in: red 0.1, green 0.2 and blue 0.3 give 1,
// 0.1, 0.2, 0.3.
nVXNumerics::cVector4f cBaseParser::ParseRGBAExpressionAsARGB(const char* text) {
    nVXNumerics::cVector4f rgba = ParseRGBAExpression(text);
    nVXNumerics::cVector4f argb;
    argb[0] = rgba[3];
    argb[1] = rgba[0];
    argb[2] = rgba[1];
    argb[3] = rgba[2];
    return argb;
}

// A fourth element is accepted and dropped, so the same colour text can serve with or without
// alpha.
nVXNumerics::cVector3f cBaseParser::ParseRGBExpression(const char* text) {
    return FirstElements<3>(ColourValue(mExpression, text));
}

} // namespace nVXCommandParser
