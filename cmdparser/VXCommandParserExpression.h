#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cmdparser/VXCommandParserNames.h"

// The value of a command-language expression: four floats and the number of them that are meaningful.
// Elements past the count (the spare elements) take part in element-wise arithmetic.
struct tExpressionValue {
    float mElements[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mCount = 0;
};

namespace nVXCommandParser {

class cExpression;

// A function the evaluator calls. The cursor points just behind the function's name; the function reads
// its own arguments (usually with EvalParentheses) and leaves the cursor behind them.
class cFunction {
public:
    virtual tExpressionValue operator()(const char** cursor, const cExpression& expression) const = 0;

protected:
    ~cFunction() = default;
};

// Evaluates expressions by recursive descent over the text. Failures throw cError. Evaluation allocates
// nothing: values are passed by value, strings are views of the text and the function table is searched
// by binary search. Not thread-aware.
class cExpression {
public:
    // Holds the 26 built-in names.
    cExpression();

    // Inserts the pair before the first entry whose name is not less (strcmp), so that a function added
    // later is found before older ones of the same name. Neither the name nor the object is owned.
    void AddFunction(const char* name, const cFunction* function);
    // Back to the built-in names alone.
    void ResetFunctions();
    size_t FunctionCount() const { return mFunctions.size(); }

    // Evaluates the whole text; text left over is an error.
    tExpressionValue Parse(const char* text) const;
    tExpressionValue EvalExpression(const char** cursor) const;
    // "(" expression ")".
    tExpressionValue EvalParentheses(const char** cursor) const;
    // A string literal in double quotes; the result points into the text.
    cSubString EvalString(const char** cursor) const;
    // A run of letters and digits, possibly empty.
    cSubString EvalToken(const char** cursor) const;

    static void DiscardWhiteSpace(const char** cursor);
    // Skips white space and requires the character.
    static void DiscardWhiteSpaceAndChar(const char** cursor, char c);
    // Consumes the word when it stands at the cursor as a whole word.
    static bool DiscardToken(const char** cursor, const char* word);

private:
    tExpressionValue EvalConditional(const char** cursor) const;
    tExpressionValue EvalSequence(const char** cursor) const;
    tExpressionValue EvalLogical(const char** cursor) const;
    tExpressionValue EvalRelational(const char** cursor) const;
    tExpressionValue EvalAdditive(const char** cursor) const;
    tExpressionValue EvalMultiplicative(const char** cursor) const;
    tExpressionValue EvalUnary(const char** cursor) const;
    tExpressionValue EvalSwizzle(const char** cursor) const;
    tExpressionValue EvalPrimary(const char** cursor) const;
    const cFunction* FindFunction(const char* name, uint32_t length) const;

    std::vector<std::pair<const char*, const cFunction*>> mFunctions;
    // How deeply the evaluation in progress has recursed; bad input fails beyond kMaxDepth levels.
    mutable int32_t mDepth = 0;

public:
    static constexpr int32_t kMaxDepth = 200;

private:
    class cDepthGuard;
};

} // namespace nVXCommandParser
