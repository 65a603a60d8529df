/*
 * Evaluates command-language expressions straight from the text by recursive descent, with one
 * method per precedence level, each moving a shared cursor past what it consumed. From loosest to
 * tightest the levels are conditional, comma sequence, and/or, comparison, additive,
 * multiplicative, unary, swizzle and primary. A name is looked up in a sorted table, and the
 * function found reads its own arguments from the cursor, usually through EvalParentheses, which
 * starts again at the loosest level. Syntax errors leave as a cError.
 */
#include "cmdparser/VXCommandParserExpression.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmdparser/VXCommandParserError.h"
#include "numerics/VXNumericsTraits.h"
#include "system/KJRandom.h"
#include "text/KJNumberText.h"

namespace nVXCommandParser {

namespace {

using tValue = tExpressionValue;

tValue Scalar(float value) {
    tValue result;
    result.mElements[0] = value;
    result.mCount = 1;
    return result;
}

void RequireScalar(const tValue& value) {
    if (value.mCount != 1) {
        throw cError("not a scalar expression");
    }
}

// -1, 0 or 1: the first differing element decides, else the shorter value is less.
int CompareValues(const tValue& left, const tValue& right) {
    // (1,2) against (1,3) gives -1 at the second element; (1,2) against (1,2,0) gives -1 by count,
    // since spare elements are not looked at.
    int32_t common = std::min(left.mCount, right.mCount);
    for (int32_t i = 0; i < common; ++i) {
        if (left.mElements[i] != right.mElements[i]) {
            return left.mElements[i] < right.mElements[i] ? -1 : 1;
        }
    }
    if (left.mCount != right.mCount) {
        return left.mCount < right.mCount ? -1 : 1;
    }
    return 0;
}

// The built-in names. Each is one process-wide object.

class cEvalTrue : public cFunction {
public:
    tValue operator()(const char**, const cExpression&) const override { return Scalar(1.0f); }
};

class cEvalFalse : public cFunction {
public:
    tValue operator()(const char**, const cExpression&) const override { return Scalar(0.0f); }
};

// Fills all four elements but reports a count of 1, so the spare elements carry pi into wider
// arithmetic: pi * (1,2) gives pi and 2 pi, whereas the literal 3 * (1,2) gives 3 and 0.
class cEvalPI : public cFunction {
public:
    tValue operator()(const char**, const cExpression&) const override {
        tValue result;
        for (float& element : result.mElements) {
            element = nVXNumerics::kPi;
        }
        result.mCount = 1;
        return result;
    }
};

// Both bounds come from one parenthesised sequence, as in rnd(2,5); in rnd(2) the second bound is
// the literal's spare element, 0.
class cEvalRnd : public cFunction {
public:
    tValue operator()(const char** cursor, const cExpression& expression) const override {
        tValue range = expression.EvalParentheses(cursor);
        // One generator for every evaluator of the process, seeded from the clock on first use.
        static cKJRandom sRandom(0xFFFFFFFFu);
        return Scalar(static_cast<float>(sRandom.RandomDoubleRangeUniform(range.mElements[0], range.mElements[1])));
    }
};

// Applies a function of one double to the first count elements; the others keep what they held.
template <double (*Apply)(double)> class cEvalElementWise : public cFunction {
public:
    tValue operator()(const char** cursor, const cExpression& expression) const override {
        tValue value = expression.EvalParentheses(cursor);
        for (int32_t i = 0; i < value.mCount && i < 4; ++i) {
            value.mElements[i] = static_cast<float>(Apply(value.mElements[i]));
        }
        return value;
    }
};

double Exp(double x) {
    return std::exp(x);
}
double Log(double x) {
    return std::log(x);
}
double Abs(double x) {
    return std::fabs(x);
}
double Sin(double x) {
    return std::sin(x);
}
double Cos(double x) {
    return std::cos(x);
}
double Tan(double x) {
    return std::tan(x);
}
double Sqr(double x) {
    return x * x;
}
double Sqrt(double x) {
    return std::sqrt(x);
}
double Ceil(double x) {
    return std::ceil(x);
}
double Floor(double x) {
    return std::floor(x);
}
double Asin(double x) {
    return std::asin(x);
}
double Acos(double x) {
    return std::acos(x);
}
double Atan(double x) {
    return std::atan(x);
}
// Giving the factor as a bit pattern fixes the exact float; the product itself is computed in
// double.
double RadiansToTurns(double x) {
    return x * std::bit_cast<float>(0x3E22F983u);
}
double DegreesToTurns(double x) {
    return x * std::bit_cast<float>(0x3B360B61u);
}
double RadiansToDegrees(double x) {
    return nVXNumerics::RadiansToDegrees(static_cast<float>(x));
}
double DegreesToRadians(double x) {
    return nVXNumerics::DegreesToRadians(static_cast<float>(x));
}

// Base and exponent are the first two elements of one sequence: pow(2,3) gives 8, and pow(2) takes
// the spare 0 as exponent and gives 1.
class cEvalPow : public cFunction {
public:
    tValue operator()(const char** cursor, const cExpression& expression) const override {
        tValue value = expression.EvalParentheses(cursor);
        return Scalar(static_cast<float>(std::pow(double(value.mElements[0]), double(value.mElements[1]))));
    }
};

class cEvalAtan2 : public cFunction {
public:
    tValue operator()(const char** cursor, const cExpression& expression) const override {
        tValue value = expression.EvalParentheses(cursor);
        return Scalar(static_cast<float>(std::atan2(double(value.mElements[0]), double(value.mElements[1]))));
    }
};

// The arguments are string literals, not expressions, so the parentheses and the comma are read
// here instead of by EvalParentheses. The first differing byte gives the difference, so "a"
// against "c" is -2; if one string is a prefix of the other, the length decides, so "ab" against
// "abc" is -1.
class cEvalStrcmp : public cFunction {
public:
    tValue operator()(const char** cursor, const cExpression& expression) const override {
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        cSubString a = expression.EvalString(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ',');
        cSubString b = expression.EvalString(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        uint32_t common = std::min(a.mLength, b.mLength);
        for (uint32_t i = 0; i < common; ++i) {
            auto left = static_cast<unsigned char>(a.mText[i]);
            auto right = static_cast<unsigned char>(b.mText[i]);
            if (left != right) {
                return Scalar(static_cast<float>(int(left) - int(right)));
            }
        }
        if (a.mLength == b.mLength) {
            return Scalar(0.0f);
        }
        return Scalar(a.mLength < b.mLength ? -1.0f : 1.0f);
    }
};

using tBuiltIn = std::pair<const char*, const cFunction*>;

// Owns the function objects, and mEntries points at them, so the table has to stay at one address:
// the entries of a copy would still point into the source.
struct cBuiltInTable {
    cEvalTrue mTrue;
    cEvalFalse mFalse;
    cEvalPI mPi;
    cEvalRnd mRnd;
    cEvalElementWise<Exp> mExp;
    cEvalElementWise<Log> mLog;
    cEvalElementWise<Abs> mAbs;
    cEvalElementWise<Sin> mSin;
    cEvalElementWise<Cos> mCos;
    cEvalElementWise<Tan> mTan;
    cEvalElementWise<Sqr> mSqr;
    cEvalPow mPow;
    cEvalElementWise<Sqrt> mSqrt;
    cEvalElementWise<Ceil> mCeil;
    cEvalElementWise<Asin> mAsin;
    cEvalElementWise<Acos> mAcos;
    cEvalElementWise<Atan> mAtan;
    cEvalElementWise<Floor> mFloor;
    cEvalAtan2 mAtan2;
    cEvalStrcmp mStrcmp;
    cEvalElementWise<RadiansToTurns> mRadiansToTurns;
    cEvalElementWise<DegreesToTurns> mDegreesToTurns;
    cEvalElementWise<RadiansToDegrees> mRadiansToDegrees;
    cEvalElementWise<DegreesToRadians> mDegreesToRadians;

    std::vector<tBuiltIn> mEntries{
        {"true", &mTrue},
        {"on", &mTrue},
        {"false", &mFalse},
        {"off", &mFalse},
        {"pi", &mPi},
        {"rnd", &mRnd},
        {"exp", &mExp},
        {"log", &mLog},
        {"abs", &mAbs},
        {"sin", &mSin},
        {"cos", &mCos},
        {"tan", &mTan},
        {"sqr", &mSqr},
        {"pow", &mPow},
        {"sqrt", &mSqrt},
        {"ceil", &mCeil},
        {"asin", &mAsin},
        {"acos", &mAcos},
        {"atan", &mAtan},
        {"floor", &mFloor},
        {"atan2", &mAtan2},
        {"strcmp", &mStrcmp},
        {"rad2turn", &mRadiansToTurns},
        {"deg2turn", &mDegreesToTurns},
        {"rad2deg", &mRadiansToDegrees},
        {"deg2rad", &mDegreesToRadians},
    };
};

// Built on the first evaluator's construction and never freed.
const std::vector<tBuiltIn>& BuiltIns() {
    // Leaving the table allocated keeps the pointers copied into each evaluator valid, even while
    // static objects are being destroyed at exit.
    static const cBuiltInTable* sTable = new cBuiltInTable();
    return sTable->mEntries;
}

// Sorting, insertion and the prefix search in FindFunction must agree on this byte order;
// ComparePrefix compares unsigned bytes to match it.
bool NameLess(const tBuiltIn& a, const tBuiltIn& b) {
    return std::strcmp(a.first, b.first) < 0;
}

// Reads a number literal: digits, an optional '.' and digits, an optional exponent; a sign is never part
// of the number, and an exponent letter without digits counts as the exponent 0. The value is the literal
// rounded to a double and then to a float. Literals of at most 15 digits with a small decimal exponent are
// converted by one exact division or multiplication, which gives the same correctly rounded double as the
// full conversion; others go through it.
float ReadNumber(const char** cursor) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = *cursor;
    const char* end = start;
    uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool any = false;
    auto take = [&](char c) {
        any = true;
        // In 0.001 the zeros leave mantissa and digits untouched, so both end as 1, while
        // fractionDigits still counts three places and gives the scale -3.
        if (digits == 0 && c == '0') {
            return; // leading zeros do not count
        }
        // Nineteen decimal digits fit into 64 bits. Later digits are just counted, and a count
        // above 15 sends the literal to the full conversion.
        if (digits < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        }
        ++digits;
    };
    while (IsDigit(*end)) {
        take(*end++);
    }
    if (*end == '.') {
        ++end;
        while (IsDigit(*end)) {
            take(*end++);
            ++fractionDigits;
        }
    }
    int exponent = 0;
    bool exponentSmall = true;
    if (*end == 'e' || *end == 'E') {
        ++end;
        bool negative = false;
        if (*end == '+' || *end == '-') {
            negative = *end == '-';
            ++end;
        }
        while (IsDigit(*end)) {
            // Growth stops at four digits, so the int cannot overflow. The flag is needed because
            // a truncated exponent could be offset by a long run of fraction digits and land in
            // the range of the power table with a wrong value.
            if (exponent < 1000) {
                exponent = exponent * 10 + (*end - '0');
            } else {
                exponentSmall = false;
            }
            ++end;
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    *cursor = end;
    // A lone '.' has no digits and reads as 0, with the cursor already behind it.
    if (!any) {
        return 0.0f;
    }
    int scale = exponent - fractionDigits;
    // Up to 15 digits and powers of ten up to 1e22 are exact as doubles, so the one operation is
    // the only rounding before the float. For 12.5e1 the mantissa is 125 and the scale 1 - 1 = 0,
    // giving 125 * 1e0.
    if (digits <= 15 && exponentSmall && scale >= -22 && scale <= 22) {
        double value = static_cast<double>(mantissa);
        value = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
        return static_cast<float>(value);
    }
    return static_cast<float>(KJStrtodEnglishA(start, nullptr));
}

} // namespace

// Counts one level of recursion for the time of a call, so that deeply nested input fails cleanly
// instead of exhausting the stack.
class cExpression::cDepthGuard {
public:
    explicit cDepthGuard(const cExpression& expression) : mExpression(expression) {
        if (++mExpression.mDepth > kMaxDepth) {
            // The destructor does not run when the constructor throws, so the level is given back
            // here. Otherwise each such error would leave the evaluator one level deeper for later
            // calls.
            --mExpression.mDepth;
            throw cError("expression nested too deeply");
        }
    }
    ~cDepthGuard() { --mExpression.mDepth; }
    cDepthGuard(const cDepthGuard&) = delete;
    cDepthGuard& operator=(const cDepthGuard&) = delete;

private:
    const cExpression& mExpression;
};

cExpression::cExpression() {
    ResetFunctions();
}

void cExpression::ResetFunctions() {
    mFunctions.assign(BuiltIns().begin(), BuiltIns().end());
    std::sort(mFunctions.begin(), mFunctions.end(), NameLess);
}

// Just the two pointers are stored, so name and function must outlive the entry, which lasts until
// ResetFunctions or the end of the evaluator. Inserting at the lower bound keeps the table sorted,
// as FindFunction requires.
void cExpression::AddFunction(const char* name, const cFunction* function) {
    auto position = std::lower_bound(mFunctions.begin(), mFunctions.end(), tBuiltIn(name, function), NameLess);
    mFunctions.insert(position, tBuiltIn(name, function));
}

namespace {

// strncmp of an entry's name with the name at the cursor over the cursor name's length, written out
// because the names are short and the call would cost more than the comparison.
int ComparePrefix(const char* entry, const char* name, uint32_t length) {
    // An entry shorter than the name differs at its terminating zero at the latest, which ends the
    // loop before anything behind the entry is read.
    for (uint32_t i = 0; i < length; ++i) {
        auto a = static_cast<unsigned char>(entry[i]);
        auto b = static_cast<unsigned char>(name[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

} // namespace

// Entries with a common prefix are neighbours in the sorted table, so a binary search on the
// prefix works. Names can therefore be abbreviated: "sq" calls sqr, which sorts before sqrt, and
// "atan" calls atan, not atan2. Adding a function can change what an abbreviation calls.
const cFunction* cExpression::FindFunction(const char* name, uint32_t length) const {
    // Every entry that begins with the name matches; the first of them in table order is called.
    auto found = std::lower_bound(mFunctions.begin(), mFunctions.end(), name,
                                  [length](const tBuiltIn& entry, const char* key) {
                                      return ComparePrefix(entry.first, key, length) < 0;
                                  });
    // The lower bound may be an entry that merely sorts behind the name, so the prefix has to be
    // tested for equality.
    if (found == mFunctions.end() || ComparePrefix(found->first, name, length) != 0) {
        return nullptr;
    }
    return found->second;
}

// The levels below stop at the first character they cannot use, having skipped white space.
// Trailing blanks therefore pass, while "1 2" is rejected here with "2" left over.
tValue cExpression::Parse(const char* text) const {
    const char* cursor = text;
    tValue result = EvalExpression(&cursor);
    if (*cursor != '\0') {
        throw cError("garbage at end of expression:'%s'", cursor);
    }
    return result;
}

tValue cExpression::EvalExpression(const char** cursor) const {
    // Each pair of parentheses costs two levels, one here and one in EvalUnary: 99 pairs around a
    // number reach exactly 200, and one more pair throws.
    cDepthGuard guard(*this);
    DiscardWhiteSpace(cursor);
    char c = **cursor;
    // Testing the first character here puts the offending text into the message; otherwise
    // EvalPrimary would end in a bare "expected '('".
    if (c == '\0' || !(IsLetterOrDigit(c) || c == '.' || c == '-' || c == '+' || c == '(')) {
        throw cError("bad numerical expression '%s'", *cursor);
    }
    return EvalConditional(cursor);
}

// The comma binds tighter than '?', so in "c ? 1,2 : 3,4" each branch is a two-element sequence.
// Branches go through EvalExpression, which lets a further conditional stand in either of them.
tValue cExpression::EvalConditional(const char** cursor) const {
    tValue condition = EvalSequence(cursor);
    DiscardWhiteSpace(cursor);
    if (**cursor != '?') {
        return condition;
    }
    ++*cursor;
    // Both branches are evaluated, so an error in the one not chosen still fails.
    tValue first = EvalExpression(cursor);
    DiscardWhiteSpaceAndChar(cursor, ':');
    tValue second = EvalExpression(cursor);
    // Checked after both branches, so an error inside a branch is reported before a condition that
    // is not scalar.
    RequireScalar(condition);
    return condition.mElements[0] == 0.0f ? second : first;
}

tValue cExpression::EvalSequence(const char** cursor) const {
    tValue result = EvalLogical(cursor);
    for (;;) {
        DiscardWhiteSpace(cursor);
        if (**cursor != ',') {
            return result;
        }
        ++*cursor;
        tValue next = EvalLogical(cursor);
        // The check precedes the copy, which keeps the writes inside the four elements. Nested
        // sequences are flattened: (1,2),3 becomes 1, 2, 3.
        if (result.mCount + next.mCount > 4) {
            throw cError("too many elements in sequence");
        }
        for (int32_t i = 0; i < next.mCount; ++i) {
            result.mElements[result.mCount + i] = next.mElements[i];
        }
        result.mCount += next.mCount;
    }
}

// "and" and "or" share one precedence and group from the left: "1 or 0 and 0" is (1 or 0) and 0,
// which gives 0.
tValue cExpression::EvalLogical(const char** cursor) const {
    tValue left = EvalRelational(cursor);
    for (;;) {
        DiscardWhiteSpace(cursor);
        bool isAnd = DiscardToken(cursor, "and");
        if (!isAnd && !DiscardToken(cursor, "or")) {
            return left;
        }
        RequireScalar(left);
        // No short circuit: the right operand is always evaluated.
        tValue right = EvalRelational(cursor);
        RequireScalar(right);
        bool a = left.mElements[0] != 0.0f;
        bool b = right.mElements[0] != 0.0f;
        left = Scalar((isAnd ? (a && b) : (a || b)) ? 1.0f : 0.0f);
    }
}

// Comparisons chain on the 0 or 1 of the previous one: "3 > 2 > 1" becomes 1 > 1 and gives 0.
tValue cExpression::EvalRelational(const char** cursor) const {
    enum { kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual };
    tValue left = EvalAdditive(cursor);
    for (;;) {
        DiscardWhiteSpace(cursor);
        const char* at = *cursor;
        int op;
        if (at[0] == '<') {
            op = at[1] == '=' ? kLessEqual : kLess;
        } else if (at[0] == '>') {
            op = at[1] == '=' ? kGreaterEqual : kGreater;
        } else if (at[0] == '=') {
            // Equality is a single '='. In "==" the second one is left to the right operand, where
            // EvalPrimary rejects it.
            op = kEqual;
        } else if (at[0] == '!') {
            if (at[1] != '=') {
                throw cError("expected '='");
            }
            op = kNotEqual;
        } else {
            return left;
        }
        *cursor += (op == kLessEqual || op == kGreaterEqual || op == kNotEqual) ? 2 : 1;
        tValue right = EvalAdditive(cursor);
        int order = CompareValues(left, right);
        bool holds = false;
        switch (op) {
        case kLess: holds = order < 0; break;
        case kLessEqual: holds = order <= 0; break;
        case kGreater: holds = order > 0; break;
        case kGreaterEqual: holds = order >= 0; break;
        case kEqual: holds = order == 0; break;
        default: holds = order != 0; break;
        }
        left = Scalar(holds ? 1.0f : 0.0f);
    }
}

tValue cExpression::EvalAdditive(const char** cursor) const {
    tValue left = EvalMultiplicative(cursor);
    for (;;) {
        DiscardWhiteSpace(cursor);
        char op = **cursor;
        if (op != '+' && op != '-') {
            return left;
        }
        ++*cursor;
        tValue right = EvalMultiplicative(cursor);
        // Spare elements are combined too, so a scalar literal is not spread over a wider value: 1
        // + (2,3) gives 3, 3.
        for (int i = 0; i < 4; ++i) {
            left.mElements[i] = op == '+' ? left.mElements[i] + right.mElements[i]
                                          : left.mElements[i] - right.mElements[i];
        }
        left.mCount = std::max(left.mCount, right.mCount);
    }
}

tValue cExpression::EvalMultiplicative(const char** cursor) const {
    tValue left = EvalUnary(cursor);
    for (;;) {
        DiscardWhiteSpace(cursor);
        char op = **cursor;
        if (op != '*' && op != '/' && op != '%') {
            return left;
        }
        ++*cursor;
        tValue right = EvalUnary(cursor);
        if (op == '*') {
            // As with addition, a literal affects just its own element: (1,2) * 3 gives 3, 0.
            for (int i = 0; i < 4; ++i) {
                left.mElements[i] *= right.mElements[i];
            }
            left.mCount = std::max(left.mCount, right.mCount);
            continue;
        }
        // Only the divisor's own elements are tested.
        for (int32_t i = 0; i < right.mCount && i < 4; ++i) {
            if (nVXNumerics::cTypeTraits<float>::ApproxZero(right.mElements[i])) {
                throw cError("division by zero");
            }
        }
        left.mCount = std::max(left.mCount, right.mCount);
        // Unlike '*', this stops at the larger count. Going on to all four would compute 0 / 0 in
        // the spare elements of 1 / 2 and leave NaN there for later arithmetic to pick up.
        for (int32_t i = 0; i < left.mCount && i < 4; ++i) {
            // The remainder takes the sign of the left operand, as fmod truncates: -7 % 3 gives
            // -1.
            left.mElements[i] = op == '/' ? left.mElements[i] / right.mElements[i]
                                          : static_cast<float>(std::fmod(double(left.mElements[i]),
                                                                         double(right.mElements[i])));
        }
    }
}

// Signs and "not" recurse, so each of them uses up a depth level. They bind tighter than the
// binary operators: "not 1 = 2" is (not 1) = 2, which gives 0.
tValue cExpression::EvalUnary(const char** cursor) const {
    cDepthGuard guard(*this);
    DiscardWhiteSpace(cursor);
    char c = **cursor;
    if (c == '+') {
        ++*cursor;
        return EvalUnary(cursor);
    }
    if (c == '-') {
        ++*cursor;
        tValue value = EvalUnary(cursor);
        // The spare elements are negated as well, so that -pi stays uniform over all four.
        for (float& element : value.mElements) {
            element = -element;
        }
        return value;
    }
    if (DiscardToken(cursor, "not")) {
        tValue value = EvalUnary(cursor);
        RequireScalar(value);
        return Scalar(value.mElements[0] == 0.0f ? 1.0f : 0.0f);
    }
    return EvalSwizzle(cursor);
}

// Channels may repeat and may lie past the count, where they read spare elements: (5).xx gives 5,
// 0 only as .xy, and 5, 5 as written. A literal needs the parentheses, because ReadNumber takes
// the dot in "5.xx" as a decimal point.
tValue cExpression::EvalSwizzle(const char** cursor) const {
    tValue source = EvalPrimary(cursor);
    DiscardWhiteSpace(cursor);
    if (**cursor != '.') {
        return source;
    }
    ++*cursor;
    tValue result;
    for (;;) {
        int channel;
        switch (**cursor) {
        case 'x': channel = 0; break;
        case 'y': channel = 1; break;
        case 'z': channel = 2; break;
        case 'w': channel = 3; break;
        default: return result;
        }
        if (result.mCount == 4) {
            throw cError("too many elements in sequence");
        }
        result.mElements[result.mCount++] = source.mElements[channel];
        ++*cursor;
    }
}

tValue cExpression::EvalPrimary(const char** cursor) const {
    DiscardWhiteSpace(cursor);
    const char* start = *cursor;
    if (IsDigit(*start) || *start == '.') {
        return Scalar(ReadNumber(cursor));
    }
    const char* name = start;
    // Digits belong to the name once it has begun with a letter, so atan2 and deg2rad are read
    // whole.
    while (IsLetterOrDigit(**cursor)) {
        ++*cursor;
    }
    auto length = static_cast<uint32_t>(*cursor - name);
    if (length == 0) {
        return EvalParentheses(cursor);
    }
    const cFunction* function = FindFunction(name, length);
    if (function == nullptr) {
        // The name is a piece of the text without a terminator of its own, hence the explicit
        // length.
        throw cError("Unknown operand: %.*s", int(length), name);
    }
    return (*function)(cursor, *this);
}

tValue cExpression::EvalParentheses(const char** cursor) const {
    DiscardWhiteSpaceAndChar(cursor, '(');
    tValue value = EvalExpression(cursor);
    DiscardWhiteSpaceAndChar(cursor, ')');
    return value;
}

cSubString cExpression::EvalString(const char** cursor) const {
    DiscardWhiteSpaceAndChar(cursor, '"');
    const char* start = *cursor;
    // There are no escapes: the first quote ends the string, so a literal cannot contain one.
    const char* end = std::strchr(start, '"');
    if (end == nullptr) {
        throw cError("missing '\"'");
    }
    *cursor = end + 1;
    return cSubString(start, static_cast<uint32_t>(end - start));
}

cSubString cExpression::EvalToken(const char** cursor) const {
    DiscardWhiteSpace(cursor);
    const char* start = *cursor;
    while (IsLetterOrDigit(**cursor)) {
        ++*cursor;
    }
    return cSubString(start, static_cast<uint32_t>(*cursor - start));
}

void cExpression::DiscardWhiteSpace(const char** cursor) {
    while (IsWhiteSpace(**cursor)) {
        ++*cursor;
    }
}

void cExpression::DiscardWhiteSpaceAndChar(const char** cursor, char c) {
    DiscardWhiteSpace(cursor);
    if (**cursor != c) {
        throw cError("expected '%c'", c);
    }
    ++*cursor;
}

bool cExpression::DiscardToken(const char** cursor, const char* word) {
    size_t length = std::strlen(word);
    // The second test makes it a whole-word match, so "or" is not taken from the front of "order".
    // It runs only after the word matched, which keeps the read within the text. White space is
    // left to the caller to skip.
    if (std::strncmp(*cursor, word, length) != 0 || IsLetterOrDigit((*cursor)[length])) {
        return false;
    }
    *cursor += length;
    return true;
}

} // namespace nVXCommandParser
