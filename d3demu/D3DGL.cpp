/*
 * Loads the GL entry points into the gGL table and can count and record the calls made through it.
 * While a GLCallCounter lives, gGL holds trampolines that count in the innermost counter, record
 * the call if asked, and forward to the real function in mReal. Counters nest through mOuter and
 * must end in reverse order of creation. One macro list generates the names, trampolines and
 * loading code.
 */
#include "d3demu/D3DGL.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

#include "host/VXHostGL.h"

namespace d3demu {

GLTable gGL;
GLCallCounter* GLCallCounter::sActive = nullptr;

namespace {

constexpr std::string_view kNames[] = {
#define VX_GL_NAME(result, name, parameters, arguments) "gl" #name,
    VX_GL_FUNCTIONS(VX_GL_NAME)
#undef VX_GL_NAME
};
// Names are looked up by GLEntry and counts by position in this array, so its order must match the
// enum as well; only the length is checked here.
static_assert(std::size(kNames) == kGLEntryCount);

// Arguments a recorded call keeps: values as they are, float arrays copied.
template <typename T>
constexpr bool kRecordable = std::is_arithmetic_v<T> || std::is_same_v<T, const GLfloat*>;

// Packs the arguments one after another (8 bytes for each value, the floats of an array).
template <typename T>
void Pack(unsigned char*& at, GLEntry entry, T value) {
    if constexpr (std::is_same_v<T, const GLfloat*>) {
        // Matrices take 16 floats and every other array 4, so the caller's array must have four
        // readable floats even where GL uses fewer. A call with two values and a 4-float array
        // takes 8 + 8 + 16 = 32 bytes.
        const size_t count = entry == kGLLoadMatrixf || entry == kGLMultMatrixf ? 16 : 4;
        std::memcpy(at, value, count * sizeof(GLfloat));
        at += count * sizeof(GLfloat);
    } else {
        std::memcpy(at, &value, sizeof value);
        at += 8;
    }
}

template <typename T>
T Unpack(const unsigned char*& at) {
    if constexpr (std::is_same_v<T, const GLfloat*>) {
        // Float arrays come last in every recorded call.
        return reinterpret_cast<const GLfloat*>(at);
    } else {
        T value;
        std::memcpy(&value, at, sizeof value);
        at += 8;
        return value;
    }
}

// Replays a recorded call. Record stores the address of this instance, which carries the argument
// types that the untyped function pointer has lost. Any result is dropped.
template <typename Result, typename... Args>
void Invoke(const RecordedGLCall& call) {
    [[maybe_unused]] const unsigned char* at = call.bytes;
    // A braced list keeps the unpacking in order.
    std::tuple<Args...> arguments{Unpack<Args>(at)...};
    std::apply(reinterpret_cast<Result(APIENTRY*)(Args...)>(call.real), arguments);
}

// The most bytes Pack can write for one argument of the type: a float array holds up to 16 floats.
template <typename T>
constexpr size_t kPackedSize = std::is_same_v<T, const GLfloat*> ? 16 * sizeof(GLfloat) : 8;

template <typename Result, typename... Args>
void Record(GLCallCounter& counter, Result(APIENTRY* real)(Args...), GLEntry entry, Args... args) {
    // A call with any other pointer argument is left out of the recording, since its data could
    // not be copied; it is still counted and forwarded.
    if constexpr ((kRecordable<Args> && ...)) {
        static_assert((kPackedSize<Args> + ... + 0) <= sizeof(RecordedGLCall::bytes),
                      "a recorded call's arguments must fit its bytes");
        RecordedGLCall call;
        call.invoke = &Invoke<Result, Args...>;
        call.real = reinterpret_cast<void*>(real);
        [[maybe_unused]] unsigned char* at = call.bytes;
        (Pack(at, entry, args), ...);
        counter.mRecorded.push_back(call);
    }
}

// The trampoline uses sActive unchecked, so gGL may hold these functions only while a counter
// lives. Recording comes before the real call.
#define VX_GL_TRAMPOLINE(result, name, parameters, arguments)                                                \
    result APIENTRY Counted##name parameters {                                                               \
        GLCallCounter& counter = *GLCallCounter::sActive;                                                    \
        ++counter.mCounts[kGL##name];                                                                        \
        if (counter.mRecording)                                                                              \
            Record(counter, counter.mReal.name, kGL##name VX_GL_COMMA_ARGS arguments);                       \
        return counter.mReal.name arguments;                                                                 \
    }
// Adds the leading comma only if there are arguments: (x, y) becomes \", x, y\" and () becomes
// nothing.
#define VX_GL_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
VX_GL_FUNCTIONS(VX_GL_TRAMPOLINE)
#undef VX_GL_TRAMPOLINE

void InstallTrampolines(const GLTable& real) {
// A missing entry point stays null, so testing a gGL member for null gives the same answer with or
// without counting.
#define VX_GL_INSTALL(result, name, parameters, arguments) gGL.name = real.name ? &Counted##name : nullptr;
    VX_GL_FUNCTIONS(VX_GL_INSTALL)
#undef VX_GL_INSTALL
}

} // namespace

// Returns false if an entry point is missing, but the table is still put in use with null in those
// places. The names are added to missing if a list is given.
bool LoadGL(const vx::host::GLContext& context, std::vector<std::string_view>* missing) {
    GLTable loaded;
    bool complete = true;
#define VX_GL_LOAD(result, name, parameters, arguments)                                                      \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(context.ProcAddress("gl" #name));                  \
    if (!loaded.name) {                                                                                      \
        complete = false;                                                                                    \
        if (missing)                                                                                         \
            missing->push_back("gl" #name);                                                                  \
    }
    VX_GL_FUNCTIONS(VX_GL_LOAD)
#undef VX_GL_LOAD
    if (GLCallCounter::sActive) {
        // Counting goes on across a reload: the counters forward to the new entry points.
        for (GLCallCounter* counter = GLCallCounter::sActive; counter; counter = counter->Outer())
            counter->mReal = loaded;
        InstallTrampolines(loaded);
    } else {
        gGL = loaded;
    }
    return complete;
}

// An entry out of range gives an empty name.
std::string_view GLEntryName(GLEntry entry) { return entry < kGLEntryCount ? kNames[entry] : std::string_view(); }

GLCallCounter::GLCallCounter() : mOuter(sActive) {
    // Under an outer counter gGL already holds trampolines. Taking the real table from the outer
    // counter keeps a trampoline from forwarding to itself without end.
    mReal = mOuter ? mOuter->mReal : gGL;
    if (!mOuter)
        InstallTrampolines(mReal);
    sActive = this;
}

GLCallCounter::~GLCallCounter() {
    // The outer counter becomes active again, and the last one to end puts the real functions back
    // in gGL.
    sActive = mOuter;
    if (mOuter) {
        // Calls made during this counter's life count for the outer one too.
        for (size_t i = 0; i < mCounts.size(); ++i)
            mOuter->mCounts[i] += mCounts[i];
    } else {
        gGL = mReal;
    }
}

// The name includes the prefix, as in glClear. An unknown name gives 0, just like a function that
// was never called.
uint32_t GLCallCounter::Count(std::string_view name) const {
    const auto* found = std::find(std::begin(kNames), std::end(kNames), name);
    return found == std::end(kNames) ? 0 : mCounts[static_cast<size_t>(found - std::begin(kNames))];
}

// Calls counted by a nested counter appear here only after that counter has ended.
uint32_t GLCallCounter::Total() const {
    uint32_t total = 0;
    for (uint32_t count : mCounts)
        total += count;
    return total;
}


} // namespace d3demu
