#pragma once

namespace nVXSceneDBAnim {

// Whether two NUL-terminated names are equal after mapping both through the C locale's lower-case table
// (stricmp's rule; only ASCII letters fold). A null name equals nothing.
inline bool EqualNoCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
    }
}

} // namespace nVXSceneDBAnim
