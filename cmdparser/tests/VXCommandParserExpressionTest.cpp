#include "cmdparser/VXCommandParserExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "framework/KJAutoRefCount.h"
#include "system/VXAllocatorService.h"
#include "text/KJNumberText.h"
#include "testing/VXFakeFrameWork.h"

// Counts every allocation of the test program, so that a test can show that a piece of code makes none.
namespace {
thread_local long tAllocations = 0;
}

void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace nVXCommandParser;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* text;
    std::vector<float> elements; // the first count elements
};

const Case kValues[] = {
    {"1 + 2 * 3", {7}},
    {"2 * (3 + 4)", {14}},
    {"-2 * -3", {6}},
    {"7 % 3", {1}},
    {"-7 % 3", {-1}},
    {"10 / 4", {2.5f}},
    {"1, 2, 3", {1, 2, 3}},
    {"1, (2, 3), 4", {1, 2, 3, 4}},
    {"(1, 2, 3).zyx", {3, 2, 1}},
    {"(1, 2).xxxx", {1, 1, 1, 1}},
    {"pi.y", {3.1415927f}},
    {"(1, 2).w", {0}},
    {"5 + (1, 2).z", {5}},
    {"-(1, 2).y", {-2}},
    {"1 < 2", {1}},
    {"(1, 2) < (1, 3)", {1}},
    {"(1, 2) < (1, 2, 0)", {1}},
    {"(1, 2) = (1, 2, 0)", {0}},
    {"1 = 1", {1}},
    {"2 != 3", {1}},
    {"3 >= 3", {1}},
    {"2 <= 1", {0}},
    {"3 < 2 < 1", {1}},
    {"1 and 0 or 1", {1}},
    {"1 ? 2 : 3", {2}},
    {"0 ? 2 : 3, 4", {3, 4}},
    {"0 ? 1 : 0 ? 2 : 3", {3}},
    {"(1, 2, 3) + 10", {11, 2, 3}},
    {"(1, 2, 3) * 2", {2, 0, 0}},
    {"(1, 2, 3) * pi", {3.1415927f, 6.2831855f, 9.424778f}},
    {"(4, 6) / 2", {2, kInf}},
    {"1 / 0.000001", {1000000}},
    {"not 0", {1}},
    {"not not 5", {1}},
    {"sin(0, pi)", {0, -8.742278e-08f}},
    {"pow(2, 10)", {1024}},
    {"pow(2)", {1}},
    {"atan2(1, 0)", {1.5707964f}},
    {"sqr(3, 4)", {9, 16}},
    {"rad2turn(pi)", {0.5f}},
    {"deg2turn(90)", {0.25f}},
    {"rad2deg(pi)", {180}},
    {"deg2rad(180)", {3.1415927f}},
    {"abs(-2, 3)", {2, 3}},
    {"floor(1.5), ceil(1.5)", {1, 2}},
    {"strcmp(\"abc\", \"abd\")", {-1}},
    {"strcmp(\"ab\", \"abc\")", {-1}},
    {"strcmp(\"abc\", \"ab\")", {1}},
    {"strcmp(\"x\", \"x\")", {0}},
    {"sq(3)", {9}},
    {"s(0)", {0}},
    {"atan(1)", {0.7853982f}},
    {"true, on, false, off", {1, 1, 0, 0}},
    {".", {0}},
    {"1e", {1}},
    {"1.5.x", {1.5f}},
    {"2.5e1 ", {25}},
    {"rnd(2, 2)", {2}},
    {"(1, 2).", {}},
};


struct ErrorCase {
    const char* text;
    const char* message;
};

const ErrorCase kFailures[] = {
    {"(1, 2), (3, 4), 5", "too many elements in sequence"},
    {"(1, 2).xxxxx", "too many elements in sequence"},
    {"1 == 1", "expected '('"},
    {"1 ! 2", "expected '='"},
    {"0 and (1 / 0)", "division by zero"},
    {"(1, 2) and 1", "not a scalar expression"},
    {"1 and (1, 2)", "not a scalar expression"},
    {"1 ? 2 : 1 / 0", "division by zero"},
    {"(1, 2) ? 3 : 4", "not a scalar expression"},
    {"1 / 0.0000000001", "division by zero"},
    {"not (1, 2)", "not a scalar expression"},
    {"strcmp(\"a, b\")", "expected ','"},
    {"strcmp(\"a\", \"b)", "missing '\"'"},
    {"Sin(0)", "Unknown operand: Sin"},
    {"sinh(0)", "Unknown operand: sinh"},
    {"pi()", "garbage at end of expression:'()'"},
    {"", "bad numerical expression ''"},
    {"\"abc\" + 1", "bad numerical expression '\"abc\" + 1'"},
    {"3 4", "garbage at end of expression:'4'"},
    {"2x", "garbage at end of expression:'x'"},
    {"1 +", "expected '('"},
    {"1 and2", "garbage at end of expression:'and2'"},
    {"(1", "expected ')'"},
    {"1 ? 2", "expected ':'"},
};

TEST(VXCommandParserExpression, EveryCaseEvaluates) {
    cExpression expression;
    for (const Case& c : kValues) {
        SCOPED_TRACE(c.text);
        tExpressionValue value = expression.Parse(c.text);
        ASSERT_EQ(value.mCount, static_cast<int32_t>(c.elements.size()));
        for (size_t i = 0; i < c.elements.size(); ++i) {
            if (std::isinf(c.elements[i])) {
                EXPECT_EQ(value.mElements[i], c.elements[i]);
            } else {
                EXPECT_FLOAT_EQ(value.mElements[i], c.elements[i]) << "element " << i;
            }
        }
    }
}

TEST(VXCommandParserExpression, EveryFailureHasItsMessage) {
    cExpression expression;
    for (const ErrorCase& c : kFailures) {
        SCOPED_TRACE(c.text);
        try {
            expression.Parse(c.text);
            ADD_FAILURE() << "no error";
        } catch (const cError& error) {
            EXPECT_STREQ(error.What(), c.message);
        }
    }
}

TEST(VXCommandParserExpression, NumbersReadAsTheTextConversionReadsThem) {
    cExpression expression;
    std::vector<std::string> literals = {"0",       "0.0",     "007",          "1e10",       "1.5E-3",
                                         "123456789012345", "1234567890123456789", "0.1",  "3.4028235e38",
                                         "1e39",    "1e-50",   "16777217",     "0.000001",   "9.999999e22",
                                         "2.5e+2",  "1e0400",  "4.0000000000000000001"};
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 5000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        std::string literal = std::to_string(state >> (state % 40 + 20));
        size_t point = (state >> 7) % (literal.size() + 1);
        literal.insert(point, ".");
        if (state % 3 == 0) {
            literal += "e" + std::to_string(static_cast<int>((state >> 13) % 60) - 30);
        }
        literals.push_back(literal);
    }
    for (const std::string& literal : literals) {
        SCOPED_TRACE(literal);
        float expected = static_cast<float>(KJStrtodEnglishA(literal.c_str(), nullptr));
        float value = expression.Parse(literal.c_str()).mElements[0];
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
    }
}

TEST(VXCommandParserExpression, DeepNestingFailsInsteadOfOverflowingTheStack) {
    cExpression expression;
    const std::string nested = std::string(50, '(') + "1" + std::string(50, ')');
    EXPECT_EQ(expression.Parse(nested.c_str()).mElements[0], 1.0f);
    for (const std::string& text : {std::string(100000, '(') + "1", std::string(100000, '-') + "1",
                                    [] {
                                        std::string chain;
                                        for (int i = 0; i < 20000; ++i) {
                                            chain += "not ";
                                        }
                                        return chain + "1";
                                    }()}) {
        try {
            expression.Parse(text.c_str());
            ADD_FAILURE() << "no error";
        } catch (const cError& error) {
            EXPECT_STREQ(error.What(), "expression nested too deeply");
        }
    }
    EXPECT_EQ(expression.Parse("-1").mElements[0], -1.0f) << "the depth is back to 0 after a failure";
}

TEST(VXCommandParserExpression, SpareElementsTravelWithTheValue) {
    cExpression expression;
    tExpressionValue pi = expression.Parse("pi");
    EXPECT_EQ(pi.mCount, 1);
    EXPECT_EQ(pi.mElements[3], pi.mElements[0]);
    tExpressionValue negated = expression.Parse("-pi");
    EXPECT_EQ(negated.mElements[2], -pi.mElements[0]);
    // Element-wise functions leave the elements past the count as they were.
    tExpressionValue sine = expression.Parse("sin(pi)");
    EXPECT_EQ(sine.mElements[1], pi.mElements[0]);
}

TEST(VXCommandParserExpression, RandomValuesShareOneGenerator) {
    cExpression first;
    cExpression second;
    for (int i = 0; i < 50; ++i) {
        float a = first.Parse("rnd(0, 1)").mElements[0];
        float b = second.Parse("rnd(5, 3)").mElements[0];
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 1.0f);
        EXPECT_GE(b, 3.0f);
        EXPECT_LE(b, 5.0f);
    }
}

class cConstant : public cFunction {
public:
    explicit cConstant(float value) : mValue(value) {}
    tExpressionValue operator()(const char**, const cExpression&) const override {
        tExpressionValue value;
        value.mElements[0] = mValue;
        value.mCount = 1;
        return value;
    }

private:
    float mValue;
};

TEST(VXCommandParserExpression, LaterFunctionsOfOneNameWinAndPrefixesFindTheFirst) {
    cExpression expression;
    EXPECT_EQ(expression.FunctionCount(), 26u);
    cConstant older(1.0f);
    cConstant newer(2.0f);
    expression.AddFunction("answer", &older);
    expression.AddFunction("answer", &newer);
    EXPECT_EQ(expression.Parse("answer").mElements[0], 2.0f);
    EXPECT_EQ(expression.Parse("ans").mElements[0], 2.0f);
    EXPECT_EQ(expression.Parse("atan(0)").mElements[0], 0.0f) << "a full name finds itself, not atan2";
    expression.ResetFunctions();
    EXPECT_THROW(expression.Parse("answer"), cError);
}

TEST(VXCommandParserExpression, EvaluatingAllocatesNothing) {
    // Containers of the framework allocate through its allocator service; a counting one sees them all,
    // and the counting operator new of this program sees everything else.
    struct cCountingService : cVXAllocatorService {
        void* Allocate(uint32_t size) override {
            ++mCount;
            return cVXAllocatorService::Allocate(size);
        }
        long mCount = 0;
    };
    vx::testing::FakeFrameWork framework;
    auto* service = new cCountingService();
    ASSERT_TRUE(framework.AddSystemService(service));
    ASSERT_TRUE(service->Init());
    cExpression expression;
    long before = tAllocations;
    float sum = 0;
    for (const Case& c : kValues) {
        sum += expression.Parse(c.text).mElements[0];
    }
    EXPECT_EQ(tAllocations, before);
    EXPECT_EQ(service->mCount, 0);
    EXPECT_NE(sum, 0.0f);
    service->Shutdown();
    framework.RemoveSystemService(service);
}

} // namespace
