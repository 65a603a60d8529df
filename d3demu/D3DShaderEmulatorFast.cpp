#include <cmath>
#include <cstdint>

#include "d3demu/D3DShaderEmulator.h"

// The straight-line routines of the thirteen frequent morphing and skinning shaders, by token hash.
// Each is one instantiation of the kernel below for the shape of its shader; the routines are built
// twice, with and without the processor's fused multiply-add, and the loader picks one.

namespace PVE {

namespace {

struct Shape {
    uint8_t registers;   // v0 to v(registers - 1) are read
    uint8_t morphs;      // morph targets, weighted by c[56 + v0 component].w
    int8_t position;     // base position register
    int8_t positionDeltas; // first of the position's delta registers (with morphs)
    int8_t normal;       // base normal register, -1: none
    int8_t normalDeltas; // first of the normal's delta registers, -1: not morphed
    uint8_t bones;       // 0 none, 1 one unweighted bone, 2 to 4 weighted
    int8_t indices;      // the register of bone numbers
    int8_t weights;      // the register of weights; from 3 bones on, the last is w minus the others
    bool positionW1;     // o0.w = 1 (unskinned morphs)
    int8_t o1Copy;       // o1 copies this register instead of the normal, -1: the normal
    int8_t o2;           // o2 copies this register, or is its texture transform by o2Scale
    int8_t o2Scale;      // -1: a copy
};

constexpr int64_t kNoIndex = INT64_MIN / 4;

// Toward zero; NaN names no register.
inline int64_t IndexOf(float value) {
    if (!(value == value))
        return kNoIndex;
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A constant by index; outside c0 to c1023 it reads zero.
inline vec4 Constant(const float (*c)[4], int64_t index) {
    if (index < 0 || index >= kConstantRegisters)
        return {};
    return {c[index][0], c[index][1], c[index][2], c[index][3]};
}

inline float Dot3(const vec4& a, const vec4& b) { return std::fma(a.z, b.z, std::fma(a.y, b.y, a.x * b.x)); }

// a + w * b on x, y and z.
inline void AddScaled3(vec4& a, float w, const vec4& b) {
    a.x = std::fma(w, b.x, a.x);
    a.y = std::fma(w, b.y, a.y);
    a.z = std::fma(w, b.z, a.z);
}

inline void AddScaled4(vec4& a, float w, const vec4& b) {
    AddScaled3(a, w, b);
    a.w = std::fma(w, b.w, a.w);
}

template <const Shape& S>
inline __attribute__((always_inline)) void Kernel(const FastPathInput& in, Registers& r) {
    const uint8_t* stream[2] = {in.streams[0], in.streams[1]};
    uint8_t* destination = in.destination;
    const float(*c)[4] = in.constants;
    vec4* v = r.v;
    vec4* o = r.o;
    for (UINT vertex = 0; vertex < in.count; ++vertex) {
        for (int k = 0; k < S.registers; ++k)
            LoadVec4(stream[in.registerStreams[k]], in.inputs[k], v[k]);
        for (int s = 0; s < 2; ++s) {
            if (stream[s])
                stream[s] += in.strides[s];
        }

        vec4 position = v[S.position];
        vec4 normal;
        if constexpr (S.normal >= 0)
            normal = v[S.normal];
        if constexpr (S.morphs > 0) {
            for (int k = 0; k < S.morphs; ++k) {
                const float weight = Constant(c, 56 + IndexOf(v[0][k])).w;
                AddScaled3(position, weight, v[S.positionDeltas + k]);
                if constexpr (S.normalDeltas >= 0)
                    AddScaled3(normal, weight, v[S.normalDeltas + k]);
            }
        }

        if constexpr (S.bones > 0) {
            vec4 rows[3];
            if constexpr (S.bones == 1) {
                const int64_t base = 90 + 3 * IndexOf(v[S.indices].x);
                for (int j = 0; j < 3; ++j)
                    rows[j] = Constant(c, base + j);
            } else {
                float weight[S.bones];
                float rest = v[S.weights].w;
                for (int k = 0; k < S.bones; ++k) {
                    if (S.bones >= 3 && k == S.bones - 1) {
                        weight[k] = rest;
                    } else {
                        weight[k] = v[S.weights][k];
                        rest -= weight[k];
                    }
                }
                for (int k = 0; k < S.bones; ++k) {
                    const int64_t base = 90 + 3 * IndexOf(v[S.indices][k]);
                    for (int j = 0; j < 3; ++j) {
                        const vec4 row = Constant(c, base + j);
                        if (k == 0)
                            rows[j] = {weight[0] * row.x, weight[0] * row.y, weight[0] * row.z, weight[0] * row.w};
                        else
                            AddScaled4(rows[j], weight[k], row);
                    }
                }
            }
            for (int j = 0; j < 3; ++j) {
                o[0][j] = Dot3(rows[j], position) + rows[j].w;
                if constexpr (S.normal >= 0)
                    o[1][j] = Dot3(rows[j], normal);
            }
        } else {
            o[0].x = position.x, o[0].y = position.y, o[0].z = position.z;
            if constexpr (S.normal >= 0)
                o[1].x = normal.x, o[1].y = normal.y, o[1].z = normal.z;
        }
        if constexpr (S.positionW1)
            o[0].w = 1.0f;
        if constexpr (S.o1Copy >= 0)
            o[1] = v[S.o1Copy];
        if constexpr (S.o2Scale < 0) {
            o[2] = v[S.o2];
        } else {
            const vec4& t = v[S.o2];
            const vec4& s = v[S.o2Scale];
            const float side = s.y < 1.0f ? c[11][3] : c[11][2];
            o[2].x = std::fma(s.x, std::fma(std::fabs(s.y - 1.0f), side, c[11][0]), t.x);
            o[2].y = std::fma(-s.x, c[11][1], t.y);
        }
        for (int k = 0; k < 3; ++k)
            StoreVec4(destination, in.outputs[k], o[k]);
        destination += in.destinationStride;
    }
}

//                                 regs morphs pos  pDel nrm nDel bones idx wts  w1     o1  o2  o2s
constexpr Shape kBA2B0A4F = {5, 0, 1, -1, 0, -1, 2, 2, 3, false, -1, 4, -1};
constexpr Shape k486DC555 = {5, 0, 1, -1, 0, -1, 4, 2, 3, false, -1, 4, -1};
constexpr Shape kD19B780A = {6, 0, 1, -1, 0, -1, 2, 2, 3, false, -1, 4, 5};
constexpr Shape kEA6877C0 = {8, 2, 1, 2, 4, 5, 0, 0, 0, true, -1, 7, -1};
constexpr Shape k017EF494 = {8, 1, 1, 2, 3, 4, 4, 5, 6, false, -1, 7, -1};
constexpr Shape kA6105340 = {11, 4, 1, 2, 6, -1, 2, 7, 8, false, -1, 9, 10};
constexpr Shape kB4B463FB = {12, 4, 1, 2, 6, 7, 0, 0, 0, false, -1, 11, -1};
constexpr Shape kE9BE1623 = {12, 3, 1, 2, 5, 6, 3, 9, 10, false, -1, 11, -1};
constexpr Shape k44CB41A2 = {7, 1, 1, 2, 3, 4, 1, 5, 0, false, -1, 6, -1};
constexpr Shape k18B05E45 = {9, 4, 1, 2, 6, -1, 1, 7, 0, false, -1, 8, -1};
constexpr Shape k2DC2358E = {4, 0, 1, -1, 0, -1, 1, 2, 0, false, -1, 3, -1};
constexpr Shape k715F0D0F = {11, 3, 1, 2, 5, 6, 1, 9, 0, false, -1, 10, -1};
constexpr Shape kAC956365 = {6, 2, 1, 2, -1, -1, 0, 0, 0, true, 4, 5, -1};

// Each path is built twice, with and without fused multiply-add.
#define VX_PVE_FAST_PATH(hash)                                                                  \
    __attribute__((target("fma"))) void Fast##hash##Fma(const FastPathInput& in, Registers& r) { \
        Kernel<k##hash>(in, r);                                                                 \
    }                                                                                           \
    void Fast##hash##Plain(const FastPathInput& in, Registers& r) {                             \
        Kernel<k##hash>(in, r);                                                                 \
    }
VX_PVE_FAST_PATH(BA2B0A4F)
VX_PVE_FAST_PATH(486DC555)
VX_PVE_FAST_PATH(D19B780A)
VX_PVE_FAST_PATH(EA6877C0)
VX_PVE_FAST_PATH(017EF494)
VX_PVE_FAST_PATH(A6105340)
VX_PVE_FAST_PATH(B4B463FB)
VX_PVE_FAST_PATH(E9BE1623)
VX_PVE_FAST_PATH(44CB41A2)
VX_PVE_FAST_PATH(18B05E45)
VX_PVE_FAST_PATH(2DC2358E)
VX_PVE_FAST_PATH(715F0D0F)
VX_PVE_FAST_PATH(AC956365)
#undef VX_PVE_FAST_PATH

} // namespace

// The processor's own build of a path is chosen on first use, at run time rather than by a load-time
// resolver (which runs before a sanitizer's runtime is up).
FastPath FindFastPath(uint32_t hash) {
    static const bool fma = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    switch (hash) {
    case 0xBA2B0A4F:
        return fma ? FastBA2B0A4FFma : FastBA2B0A4FPlain;
    case 0x486DC555:
        return fma ? Fast486DC555Fma : Fast486DC555Plain;
    case 0xD19B780A:
        return fma ? FastD19B780AFma : FastD19B780APlain;
    case 0xEA6877C0:
        return fma ? FastEA6877C0Fma : FastEA6877C0Plain;
    case 0x017EF494:
        return fma ? Fast017EF494Fma : Fast017EF494Plain;
    case 0xA6105340:
        return fma ? FastA6105340Fma : FastA6105340Plain;
    case 0xB4B463FB:
        return fma ? FastB4B463FBFma : FastB4B463FBPlain;
    case 0xE9BE1623:
        return fma ? FastE9BE1623Fma : FastE9BE1623Plain;
    case 0x44CB41A2:
        return fma ? Fast44CB41A2Fma : Fast44CB41A2Plain;
    case 0x18B05E45:
        return fma ? Fast18B05E45Fma : Fast18B05E45Plain;
    case 0x2DC2358E:
        return fma ? Fast2DC2358EFma : Fast2DC2358EPlain;
    case kBorrowedStreamHash:
        return fma ? Fast715F0D0FFma : Fast715F0D0FPlain;
    case 0xAC956365:
        return fma ? FastAC956365Fma : FastAC956365Plain;
    default:
        return nullptr;
    }
}

} // namespace PVE
