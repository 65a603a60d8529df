/*
 * Lets the emulation call OpenGL without linking to it: one macro list of entry points is expanded
 * into a struct of function pointers and into an enum that numbers them in the same order. LoadGL
 * fills the shared table gGL from a current context, and the emulation then makes its GL calls
 * through that table, so a load has to come before the first call. Because callers go through
 * pointers, a GLCallCounter can stand between them and GL for as long as it lives, count the calls
 * by entry and keep some of them for a later Replay.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>

namespace vx::host {
// Only named here, because LoadGL takes the context by reference and nothing in the header looks
// inside it. A source file that creates or uses a context includes host/VXHostGL.h for the full
// type, as D3DObject.cpp does.
class GLContext;
}

// Every OpenGL entry point the emulation calls, in one table filled by name from the host's GL
// context (d3demu links no GL library). X(result, name, parameters, arguments).
#define VX_GL_FUNCTIONS(X)                                                                                    \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                       \
    X(void, GetIntegerv, (GLenum name, GLint * out), (name, out))                                             \
    X(void, GetFloatv, (GLenum name, GLfloat * out), (name, out))                                             \
    X(void, GetBooleanv, (GLenum name, GLboolean * out), (name, out))                                         \
    X(GLenum, GetError, (), ())                                                                               \
    X(void, Enable, (GLenum cap), (cap))                                                                      \
    X(void, Disable, (GLenum cap), (cap))                                                                     \
    X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                              \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                 \
    X(void, ViewportIndexedf, (GLuint i, GLfloat x, GLfloat y, GLfloat w, GLfloat h), (i, x, y, w, h))         \
    X(void, DepthRange, (GLclampd n, GLclampd f), (n, f))                                                     \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                  \
    X(void, Clear, (GLbitfield mask), (mask))                                                                 \
    X(void, ClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))                       \
    X(void, ClearDepth, (GLclampd d), (d))                                                                    \
    X(void, ClearStencil, (GLint s), (s))                                                                     \
    X(void, StencilMask, (GLuint mask), (mask))                                                               \
    X(void, StencilOp, (GLenum fail, GLenum zfail, GLenum pass), (fail, zfail, pass))                         \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                            \
    X(void, DepthMask, (GLboolean on), (on))                                                                  \
    X(void, DepthFunc, (GLenum func), (func))                                                                 \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                    \
    X(void, BlendFunc, (GLenum s, GLenum d), (s, d))                                                          \
    X(void, BlendEquation, (GLenum mode), (mode))                                                             \
    X(void, AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                              \
    X(void, FrontFace, (GLenum mode), (mode))                                                                 \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode))                                            \
    X(void, ShadeModel, (GLenum mode), (mode))                                                                \
    X(void, Fogf, (GLenum name, GLfloat v), (name, v))                                                        \
    X(void, Fogfv, (GLenum name, const GLfloat* v), (name, v))                                                \
    X(void, Fogi, (GLenum name, GLint v), (name, v))                                                          \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                               \
    X(void, LightModelfv, (GLenum name, const GLfloat* v), (name, v))                                         \
    X(void, LightModeli, (GLenum name, GLint v), (name, v))                                                   \
    X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode))                                          \
    X(void, Materialfv, (GLenum face, GLenum name, const GLfloat* v), (face, name, v))                        \
    X(void, Materialf, (GLenum face, GLenum name, GLfloat v), (face, name, v))                                \
    X(void, Lightfv, (GLenum light, GLenum name, const GLfloat* v), (light, name, v))                         \
    X(void, Lightf, (GLenum light, GLenum name, GLfloat v), (light, name, v))                                 \
    X(void, MatrixMode, (GLenum mode), (mode))                                                                \
    X(void, LoadIdentity, (), ())                                                                             \
    X(void, LoadMatrixf, (const GLfloat* m), (m))                                                             \
    X(void, MultMatrixf, (const GLfloat* m), (m))                                                             \
    X(void, PushMatrix, (), ())                                                                               \
    X(void, PopMatrix, (), ())                                                                                \
    X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f)) \
    X(void, Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                             \
    X(void, Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                         \
    X(void, ActiveTexture, (GLenum unit), (unit))                                                             \
    X(void, ClientActiveTexture, (GLenum unit), (unit))                                                       \
    X(void, BindTexture, (GLenum target, GLuint name), (target, name))                                        \
    X(void, GenTextures, (GLsizei n, GLuint * names), (n, names))                                             \
    X(void, DeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                     \
    X(void, TexImage2D,                                                                                       \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,         \
       GLenum type, const void* data),                                                                        \
      (target, level, internal, w, h, border, format, type, data))                                            \
    X(void, TexSubImage2D,                                                                                    \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,        \
       const void* data),                                                                                     \
      (target, level, x, y, w, h, format, type, data))                                                        \
    X(void, CompressedTexImage2D,                                                                             \
      (GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border, GLsizei size,         \
       const void* data),                                                                                     \
      (target, level, internal, w, h, border, size, data))                                                    \
    X(void, CompressedTexSubImage2D,                                                                          \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLsizei size,       \
       const void* data),                                                                                     \
      (target, level, x, y, w, h, format, size, data))                                                        \
    X(void, TexImage3D,                                                                                       \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLsizei d, GLint border,             \
       GLenum format, GLenum type, const void* data),                                                         \
      (target, level, internal, w, h, d, border, format, type, data))                                         \
    X(void, CompressedTexImage3D,                                                                             \
      (GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLsizei d, GLint border,            \
       GLsizei size, const void* data),                                                                       \
      (target, level, internal, w, h, d, border, size, data))                                                 \
    X(void, FramebufferTexture2D,                                                                             \
      (GLenum target, GLenum attachment, GLenum texTarget, GLuint texture, GLint level),                      \
      (target, attachment, texTarget, texture, level))                                                        \
    X(void, TexParameteri, (GLenum target, GLenum name, GLint v), (target, name, v))                          \
    X(void, TexParameterf, (GLenum target, GLenum name, GLfloat v), (target, name, v))                        \
    X(void, TexEnvi, (GLenum target, GLenum name, GLint v), (target, name, v))                                \
    X(void, TexEnvf, (GLenum target, GLenum name, GLfloat v), (target, name, v))                              \
    X(void, TexEnvfv, (GLenum target, GLenum name, const GLfloat* v), (target, name, v))                      \
    X(void, TexGeni, (GLenum coord, GLenum name, GLint v), (coord, name, v))                                  \
    X(void, TexGenfv, (GLenum coord, GLenum name, const GLfloat* v), (coord, name, v))                        \
    X(void, Finish, (), ())                                                                                   \
    X(void, Flush, (), ())                                                                                    \
    X(void, PixelStorei, (GLenum name, GLint v), (name, v))                                                   \
    X(void, ReadPixels,                                                                                       \
      (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* data),                       \
      (x, y, w, h, format, type, data))                                                                       \
    X(void, DrawBuffer, (GLenum buffer), (buffer))                                                            \
    X(void, ReadBuffer, (GLenum buffer), (buffer))                                                            \
    X(void, GenFramebuffers, (GLsizei n, GLuint * names), (n, names))                                         \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names))                                 \
    X(void, BindFramebuffer, (GLenum target, GLuint name), (target, name))                                    \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                              \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint rb),          \
      (target, attachment, rbTarget, rb))                                                                     \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * names), (n, names))                                        \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* names), (n, names))                                \
    X(void, BindRenderbuffer, (GLenum target, GLuint name), (target, name))                                   \
    X(void, RenderbufferStorageMultisample,                                                                   \
      (GLenum target, GLsizei samples, GLenum internal, GLsizei w, GLsizei h), (target, samples, internal, w, h)) \
    X(void, GetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum name, GLint * out), \
      (target, attachment, name, out))                                                                        \
    X(void, BlitFramebuffer,                                                                                  \
      (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield mask, \
       GLenum filter),                                                                                        \
      (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))                                                 \
    X(void, GetProgramivARB, (GLenum target, GLenum name, GLint * out), (target, name, out))                  \
    X(void, GetTexEnviv, (GLenum target, GLenum name, GLint * out), (target, name, out))                      \
    X(void, GetTexEnvfv, (GLenum target, GLenum name, GLfloat * out), (target, name, out))                    \
    X(void, GetTexParameteriv, (GLenum target, GLenum name, GLint * out), (target, name, out))                \
    X(void, GetLightfv, (GLenum light, GLenum name, GLfloat * out), (light, name, out))                       \
    X(void, GetTexGeniv, (GLenum coord, GLenum name, GLint * out), (coord, name, out))                        \
    X(void, Begin, (GLenum mode), (mode))                                                                     \
    X(void, End, (), ())                                                                                      \
    X(void, Vertex2f, (GLfloat x, GLfloat y), (x, y))                                                         \
    X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                             \
    X(void, GenBuffersARB, (GLsizei n, GLuint * names), (n, names))                                         \
    X(void, DeleteBuffersARB, (GLsizei n, const GLuint* names), (n, names))                                  \
    X(void, BindBufferARB, (GLenum target, GLuint name), (target, name))                                     \
    X(void, BufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage),              \
      (target, size, data, usage))                                                                            \
    X(void, BufferSubDataARB, (GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data),     \
      (target, offset, size, data))                                                                           \
    X(void, GetBufferSubDataARB, (GLenum target, GLintptrARB offset, GLsizeiptrARB size, void* data),        \
      (target, offset, size, data))                                                                           \
    X(void*, MapBufferARB, (GLenum target, GLenum access), (target, access))                                 \
    X(GLboolean, UnmapBufferARB, (GLenum target), (target))                                                  \
    X(void, EnableClientState, (GLenum array), (array))                                                      \
    X(void, DisableClientState, (GLenum array), (array))                                                     \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* p), (type, stride, p))                  \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p))  \
    X(void, SecondaryColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p),                 \
      (size, type, stride, p))                                                                                \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p)) \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                     \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                    \
      (mode, count, type, indices))                                                                           \
    X(void, DrawRangeElements,                                                                                \
      (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices),               \
      (mode, start, end, count, type, indices))                                                               \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                              \
    X(void, Color4ubv, (const GLubyte* v), (v))                                                               \
    X(void, SecondaryColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))                                   \
    X(void, SecondaryColor3ubv, (const GLubyte* v), (v))                                                      \
    X(void, TexCoord4f, (GLfloat s, GLfloat t, GLfloat r, GLfloat q), (s, t, r, q))                           \
    X(void, MultiTexCoord4fARB, (GLenum unit, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (unit, s, t, r, q)) \
    X(void, Normal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                           \
    X(void, Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                           \
    X(void, TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                       \
    X(void, GenProgramsARB, (GLsizei n, GLuint * names), (n, names))                                          \
    X(void, DeleteProgramsARB, (GLsizei n, const GLuint* names), (n, names))                                  \
    X(void, BindProgramARB, (GLenum target, GLuint name), (target, name))                                     \
    X(void, ProgramStringARB, (GLenum target, GLenum format, GLsizei length, const void* text),               \
      (target, format, length, text))                                                                         \
    X(void, ProgramEnvParameter4fvARB, (GLenum target, GLuint index, const GLfloat* v), (target, index, v))   \
    X(void, VertexAttribPointerARB,                                                                           \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* p),           \
      (index, size, type, normalized, stride, p))                                                             \
    X(void, EnableVertexAttribArrayARB, (GLuint index), (index))                                              \
    X(void, DisableVertexAttribArrayARB, (GLuint index), (index))

namespace d3demu {

// Turns one row of the list into a data member. The row for TexEnvi becomes void(APIENTRY*
// TexEnvi)(GLenum target, GLenum name, GLint v) = nullptr; so the parameters column keeps its own
// parentheses, which also stop its commas from splitting the row into more macro arguments.
// APIENTRY gives the pointer the calling convention of the GL library; where that differs from the
// compiler's default, a call without it would upset the stack.
#define VX_GL_POINTER(result, name, parameters, arguments) result(APIENTRY* name) parameters = nullptr;
// Holds one typed pointer for each row, named as in GL but without the gl prefix, so that
// gGL.TexEnvi(...) reads like a GL call and the compiler checks its arguments. The pointers start
// as null, and calling one in that state is undefined. Code that may run before a successful load
// therefore tests the pointer first, as GLText and MacBuildAdapterCaps do for GetString.
struct GLTable {
    // The members come out in the order of the list, which is also the order GLEntry numbers. A
    // new entry point needs just its row there: this struct, the enum and the counter's array of
    // counts then grow together. A row may call one of its parameters "name" although the macro
    // has a parameter of that name too, since the preprocessor does not substitute again inside
    // the text of an argument.
    VX_GL_FUNCTIONS(VX_GL_POINTER)
};
#undef VX_GL_POINTER

// Pastes the prefix onto the entry's name, so Enable becomes kGLEnable. The enum is unscoped and
// its enumerators land directly in the d3demu namespace, where bare words such as End, Clear or
// Flush could easily clash with other names. The comma closing the macro is what separates the
// enumerators once the rows are joined.
#define VX_GL_INDEX(result, name, parameters, arguments) kGL##name,
// Numbers the rows from zero: kGLGetString is 0, kGLGetIntegerv is 1, and kGLEntryCount, which
// follows the last row, equals the number of rows and is not an entry itself. The numbers shift
// when a row is inserted or moved, so they can index arrays within one build but should not be
// stored in files. Being unscoped, a value serves as an array index without a cast.
enum GLEntry : uint16_t { VX_GL_FUNCTIONS(VX_GL_INDEX) kGLEntryCount };
#undef VX_GL_INDEX

// The table the emulation calls through. Main thread, with the device's context current.
extern GLTable gGL;

// Fills gGL from the context (which must be current). False, with the names that were missing
// in `missing`, when the context lacks one of them.
bool LoadGL(const vx::host::GLContext& context, std::vector<std::string_view>* missing = nullptr);

// The GL name of an entry ("glTexEnvi").
std::string_view GLEntryName(GLEntry entry);

// A call kept by a recording counter: its real entry point and its arguments, made again by
// `invoke`.
struct RecordedGLCall {
    // Has to know the argument types that the plain bytes and the untyped pointer below have lost,
    // so it must be a function made for the signature of the entry point in `real`. It is handed
    // the whole record so that it can read both. A default-made record has null here and cannot be
    // replayed.
    void (*invoke)(const RecordedGLCall& call) = nullptr;
    // Kept as void* so that the records of different entry points share one type and fit in one
    // vector. It must be cast back to the entry point's own signature before the call, since
    // calling a function through another type is undefined.
    void* real = nullptr;
    // Room for the arguments of one call by value, so that a record does not depend on the
    // caller's memory. A matrix of sixteen floats takes 16 * 4 = 64 bytes and the six doubles of
    // Ortho take 6 * 8 = 48, so both fit in 128. The alignment of 8 suits doubles and 64-bit
    // values, which unsigned char alone would not guarantee. A new entry whose arguments are to be
    // recorded has to stay within this size.
    alignas(8) unsigned char bytes[128] = {};
};

// While one lives, every call through gGL is counted per entry point before it goes on to the real
// one. Counters nest: the innermost sees the calls made during its life. Tests use it to see the
// calls made, benchmarks to record them.
class GLCallCounter {
public:
    // Make a counter after GL has been loaded: LoadGL writes gGL, the same table that the counting
    // depends on, so a load during the counter's life would replace what is there. Both gGL and
    // sActive are plain globals, not one per thread, so a counter belongs on the thread that makes
    // the GL calls.
    GLCallCounter();
    // Counters must end in the reverse order of their creation, because each holds the one outside
    // it and sActive can name just one. Local variables in nested blocks get this order from the
    // language. The counts and any recording not yet taken go with the object, so read them before
    // it ends.
    ~GLCallCounter();
    // A counter is known by its address, through sActive and through the mOuter of a counter
    // inside it, so a copy would be an object that no call reports to, yet whose destructor would
    // still run. Deleting the copy also rules out moving, for the same reason.
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    // Calls of one entry point, by its GL name ("glTexEnvi"); 0 for a name not in the table.
    uint32_t Count(std::string_view name) const;
    // Indexes the array directly, without the lookup by name, and does not check the range. The
    // argument must be a real entry: kGLEntryCount is one past the last element.
    uint32_t Count(GLEntry entry) const { return mCounts[entry]; }
    uint32_t Total() const;
    // Clears the counts alone. The recorded calls and the recording switch stay as they are, so
    // after a reset RecordedCalls can be above zero while the counts are zero; call TakeRecording
    // as well to start both afresh.
    void Reset() { mCounts.fill(0); }

    // With recording on, each call that sets state is also kept with its arguments (value
    // arguments, and float arrays copied: four floats, sixteen for the matrix calls) so that it can
    // be made again directly through the real entry points. Calls that read GL or pass other
    // pointers are counted but not kept.
    void SetRecording(bool on) { mRecording = on; }
    // Can be smaller than the number of calls counted, as the calls that are not kept raise the
    // counts only. With recording on, one TexEnvi and one GetError count as two calls but leave
    // one record.
    size_t RecordedCalls() const { return mRecorded.size(); }
    // Moves the list out instead of copying it, which leaves mRecorded empty, so a second call
    // straight after returns an empty list. The recording switch is not touched: if it is on,
    // later calls build up a new list.
    std::vector<RecordedGLCall> TakeRecording() { return std::move(mRecorded); }
    // Needs no counter, as each record carries its own entry point, but it does need a GL context
    // current on the calling thread. Names of textures, buffers and programs were kept as plain
    // numbers, so the objects they stand for must still exist in that context for the calls to
    // have the same effect. An empty list does nothing.
    static void Replay(const std::vector<RecordedGLCall>& calls) {
        // The order of the list must be kept, since GL calls build on the state left by earlier
        // ones: a TexEnvi acts on whichever unit the last ActiveTexture chose, so swapping the two
        // would change a different unit.
        for (const RecordedGLCall& call : calls)
            call.invoke(call);
    }

    // The counter that trampolines report to (the innermost). Internal.
    static GLCallCounter* sActive;
    // One count per row of the list, indexed by GLEntry. The braces matter, because a std::array
    // member without them would start with undefined values. A count is 32 bits wide and wraps
    // from 4294967295 to 0.
    std::array<uint32_t, kGLEntryCount> mCounts{};
    // Off at first, so that a counter used just for its counts does not gather memory with each
    // call.
    bool mRecording = false;
    // Grows for as long as recording is on, with no upper limit here. With 8-byte pointers a
    // record takes 8 + 8 + 128 = 144 bytes whatever its arguments, so 10000 calls need about 1.4
    // MB; take the recording or switch it off once the calls of interest are over.
    std::vector<RecordedGLCall> mRecorded;
    // A table of its own, apart from gGL: while a counter lives, gGL is what the callers go
    // through, so the way on to the real entry points has to be found elsewhere. It is held by
    // value and costs one pointer per row in each counter.
    GLTable mReal;

    // Gives a way outward from the innermost counter, which is the one sActive names. The pointer
    // is only lent, and the caller must not delete it.
    GLCallCounter* Outer() const { return mOuter; }

private:
    // Not owned, and without an initialiser, so the constructor has to set it. The counter it
    // points to must outlive this one.
    GLCallCounter* mOuter;
};

} // namespace d3demu
