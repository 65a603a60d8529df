#include "text/internal/VXPropertySetValueText.h"

#include <cmath>
#include <limits>

#include "text/KJNumberText.h"
#include "text/VXAny.h"

namespace nVXPropertySetValueText {

namespace {

constexpr int kFloatBufferSize = 256;
constexpr int kFloatDecimals = 10;

unsigned char Fold(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool IsCSpace(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

} // namespace

bool NamesEqual(const char* left, const char* right) {
    if (left == nullptr || right == nullptr) {
        return false;
    }
    for (;; ++left, ++right) {
        if (Fold(static_cast<unsigned char>(*left)) != Fold(static_cast<unsigned char>(*right))) {
            return false;
        }
        if (*left == '\0') {
            return true;
        }
    }
}

void FormatFloat32(float value, cKJString& text) {
    // The fixed-point writer drops the sign of zero.
    if (value == 0.0f && std::signbit(value)) {
        text = "-0";
        return;
    }
    char buffer[kFloatBufferSize];
    // The buffer holds the longest float (39 integer digits and ten decimals).
    KJFtoaEnglishA(value, buffer, kFloatBufferSize, kFloatDecimals);
    text = buffer;
}

float ParseFloat32(const char* text) {
    const char* start = text;
    while (IsCSpace(*start)) {
        ++start;
    }
    // The English reader has no words for the values without digits; the writer spells them so.
    if (NamesEqual(start, "inf")) {
        return std::numeric_limits<float>::infinity();
    }
    if (NamesEqual(start, "-inf")) {
        return -std::numeric_limits<float>::infinity();
    }
    if (NamesEqual(start, "nan") || NamesEqual(start, "-nan")) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return static_cast<float>(KJAtofEnglishA(text));
}

bool ParseSint32(const char* text, int32_t& value) {
    const char* position = text;
    while (IsCSpace(*position)) {
        ++position;
    }
    bool negative = false;
    if (*position == '+' || *position == '-') {
        negative = *position == '-';
        ++position;
    }
    if (*position < '0' || *position > '9') {
        return false;
    }
    int64_t number = 0;
    for (; *position >= '0' && *position <= '9'; ++position) {
        number = number * 10 + (*position - '0');
        if (number > int64_t{1} << 31) {
            return false;
        }
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

bool IsKnownKind(const cIVXAny& value) {
    return dynamic_cast<const AnyString*>(&value) != nullptr ||
           dynamic_cast<const AnyUint32*>(&value) != nullptr ||
           dynamic_cast<const AnySint32*>(&value) != nullptr ||
           dynamic_cast<const AnyFloat32*>(&value) != nullptr ||
           dynamic_cast<const AnyBoolean*>(&value) != nullptr ||
           dynamic_cast<const AnyStringSet*>(&value) != nullptr;
}

bool ToText(const cIVXAny& value, cKJString& text) {
    if (const auto* string = dynamic_cast<const AnyString*>(&value)) {
        text = string->String().ToChar();
    } else if (const auto* number = dynamic_cast<const AnyUint32*>(&value)) {
        text.Sprintf("%u", number->Get());
    } else if (const auto* signedNumber = dynamic_cast<const AnySint32*>(&value)) {
        text.Sprintf("%d", signedNumber->Get());
    } else if (const auto* real = dynamic_cast<const AnyFloat32*>(&value)) {
        FormatFloat32(real->Get(), text);
    } else if (const auto* truth = dynamic_cast<const AnyBoolean*>(&value)) {
        text = truth->Get() ? "true" : "false";
    } else {
        return false;
    }
    return true;
}

} // namespace nVXPropertySetValueText
