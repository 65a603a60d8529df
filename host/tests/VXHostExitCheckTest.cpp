#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "host/VXHostGL.h"
#include "testing/VXTestData.h"

extern char** environ;

namespace {

// Set in the environment of the child the test starts.
constexpr const char* kChildMark = "VX_HOST_EXIT_CHECK_CHILD";

std::string ProgramFolder() {
    const std::string program = vx::testing::TestBinaryPath();
    return program.substr(0, program.rfind('/'));
}

// The child's work: llvmpipe draws (its threads live on to the end of the process), then the test
// module's thread-local block is taken on the main thread.
void ChildBody() {
    std::unique_ptr<vx::host::GLContext> context = vx::host::CreateHeadlessGLContext({});
    ASSERT_TRUE(context) << "no GL";
    using BeginFn = void (*)(GLenum);
    using EndFn = void (*)();
    using ColorFn = void (*)(GLfloat, GLfloat, GLfloat);
    using VertexFn = void (*)(GLfloat, GLfloat);
    using ReadPixelsFn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    auto begin = reinterpret_cast<BeginFn>(context->ProcAddress("glBegin"));
    auto end = reinterpret_cast<EndFn>(context->ProcAddress("glEnd"));
    auto color = reinterpret_cast<ColorFn>(context->ProcAddress("glColor3f"));
    auto vertex = reinterpret_cast<VertexFn>(context->ProcAddress("glVertex2f"));
    auto readPixels = reinterpret_cast<ReadPixelsFn>(context->ProcAddress("glReadPixels"));
    ASSERT_TRUE(begin && end && color && vertex && readPixels);
    begin(GL_TRIANGLES);
    color(0, 1, 0);
    vertex(-1, -1);
    vertex(3, -1);
    vertex(-1, 3);
    end();
    uint8_t pixel[4] = {};
    readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255) << "the triangle covers the drawable";
    context.reset();

    const std::string path = ProgramFolder() + "/libvx_host_tests_tls.so";
    void* module = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    auto block = reinterpret_cast<void* (*)()>(dlsym(module, "VXThreadLocalBlock"));
    ASSERT_NE(block, nullptr);
    const auto address = reinterpret_cast<uintptr_t>(block());
#if defined(__SANITIZE_ADDRESS__)
    // Else the child would not meet the condition the test is about.
    EXPECT_EQ(address % 4096, 16u);
#else
    EXPECT_NE(address, 0u);
#endif
}

} // namespace

// A program ends with llvmpipe's threads still alive (sixteen of them) and a thread-local block of a
// module loaded after start-up lying 16 bytes into a page, which the leak checker of the sanitized
// builds once took for a block with a header of the old dynamic linker; it then scanned a range read
// from the allocator's chunk header and died at exit. The child must end with status 0 and the
// check's own report.
TEST(VXHostExitCheck, AProgramWithGLThreadsAndAThreadLocalBlockOnAPageBoundaryEndsWithASoundLeakCheck) {
    if (std::getenv(kChildMark)) {
        ChildBody();
        return;
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "ASAN_OPTIONS" && name != "LP_NUM_THREADS" && name != kChildMark)
            variables.push_back(variable);
    }
    // 16-byte red zones put the module's block 16 bytes into a page (see tests/data/VXThreadLocalModule.cpp).
    const char* options = std::getenv("ASAN_OPTIONS");
    variables.push_back("ASAN_OPTIONS=" + (options && *options ? std::string(options) + ":" : std::string()) +
                        "max_redzone=16");
    variables.push_back("LP_NUM_THREADS=16");
    variables.push_back(std::string(kChildMark) + "=1");
    if (!std::getenv("SDL_VIDEODRIVER"))
        variables.push_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string program = vx::testing::TestBinaryPath();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* arguments[] = {program.data(), filter.data(), nullptr};

    FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(output), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(output), 2);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << std::strerror(spawned);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    std::string text;
    std::rewind(output);
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, output)) > 0;)
        text.append(chunk, got);
    std::fclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    EXPECT_EQ(text.find("LeakSanitizer"), std::string::npos) << text;
}
