/*
 * Tests the XML file writer, alone and behind the save object that routes it through a temporary
 * file, against real files in a folder made for the test. A writer needs its output first: a test
 * hands it an open file, or lets a save's Begin do so, then writes markup, closes or commits, and
 * reads the file back. The size limit tests run their save in a child process, because the limit
 * and the signal it raises would otherwise hit the test program itself.
 */
#include "files/VXXmlFileWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/KJFile.h"
#include "files/VXXmlFileSave.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

constexpr const char* kXmllint = "/usr/bin/xmllint";

std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs xmllint on the file: its exit status and what it printed.
int Xmllint(const std::string& path, std::string& messages) {
    // Diagnostics go to standard error, while popen reads standard output, so the two streams are
    // joined.
    const std::string command = std::string(kXmllint) + " --noout '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[256];
    // A line longer than 255 characters arrives in pieces, which appending puts together again.
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        messages += buffer;
    }
    const int status = pclose(pipe);
    // An exit status lies between 0 and 255, so -1 stays distinct for a pipe that did not start or
    // a process ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A document that needs every protection of the writer: markup characters, "]]>" in CDATA, hyphen runs in
// comments, forbidden control characters, multi-byte UTF-8, deep nesting and processing instructions.
void WriteHardDocument(cIVXXmlWriter& w) {
    w.WriteXmlHeader();
    w.BeginProcessingInstruction("xml-stylesheet");
    w.AppendAttribute("href", "a?b>c.css");
    w.EndProcessingInstruction();
    w.BeginElement("Kivo");
    w.AppendAttribute("name", "\"Ann\" & <Bob>'s");
    w.AppendAttribute("ctl", "bell\x07");
    w.WriteComment("--- made -- by--the writer -");
    // At two spaces a level below the root, the forty-fifth part starts after 90 spaces.
    for (int depth = 0; depth < 45; ++depth) {
        w.BeginElement("part");
    }
    w.WriteCharData("caf\xc3\xa9 \xf0\x9f\x99\x82 1 < 2 && 3 > 2\x01\x1b");
    for (int depth = 0; depth < 45; ++depth) {
        w.EndElement("part");
    }
    w.BeginElement("script");
    w.WriteCDATA("if (a[b[0]]>1) {}");
    // Consecutive CDATA calls continue one section, so these two calls form the terminator only
    // together; neither text contains it alone.
    w.WriteCDATA("]]");
    w.WriteCDATA(">\x02");
    w.EndElement("script");
    w.BeginElement("empty");
    w.EndElement("empty");
    w.EndElement("Kivo");
}

class cXmlFileWriterTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return mFolder / name; }

    // Members are destroyed in reverse order, so the writer is released before the folder object
    // ends.
    vx::testing::TempDir mFolder;
    cKJAutoRefCount<cVXXmlFileWriter> mWriter{new cVXXmlFileWriter()};
};

} // namespace

TEST_F(cXmlFileWriterTest, OutputPassesXmllint) {
    // Without this check a missing tool would look like a bad document, since the shell then exits
    // with 127.
    ASSERT_EQ(access(kXmllint, X_OK), 0) << "xmllint (Debian package libxml2-utils) is needed";
    const std::string path = Path("kivo.xml");
    cKJAutoRefCount<cIVXFile> file(new cKJFile(path.c_str()));
    ASSERT_TRUE(file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareNone));
    mWriter->SetOutputFile(file, true);
    WriteHardDocument(*mWriter);
    // Another process reads the file next, so it has to be closed first.
    ASSERT_TRUE(file->Close());

    std::string messages;
    EXPECT_EQ(Xmllint(path, messages), 0) << messages << "\n" << ReadFile(path);
}

TEST_F(cXmlFileWriterTest, IndentationCanBeSwitchedOff) {
    const std::string path = Path("flat.xml");
    cKJAutoRefCount<cIVXFile> file(new cKJFile(path.c_str()));
    ASSERT_TRUE(file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareNone));
    mWriter->SetOutputFile(file, false);
    mWriter->BeginElement("a");
    mWriter->BeginElement("b");
    mWriter->EndElement("b");
    mWriter->EndElement("a");
    ASSERT_TRUE(file->Close());
    // With indentation on, the same calls would put a line feed before the root, the child and the
    // root's end tag, and two spaces before the child.
    EXPECT_EQ(ReadFile(path), "<a><b/></a>");
}

TEST_F(cXmlFileWriterTest, FailsWithoutAWritableFile) {
    struct Case {
        const char* name;
        bool withFile;
    };
    const Case kCases[] = {
        {"no file", false},
        {"a file that is not open", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cVXXmlFileWriter> writer(new cVXXmlFileWriter());
        cKJAutoRefCount<cIVXFile> closed(new cKJFile(Path("never.xml").c_str()));
        // The file object exists but was not opened. The arrow operator yields its raw pointer, so
        // both branches are plain pointers.
        writer->SetOutputFile(c.withFile ? closed.operator->() : nullptr, true);
        // These operations may start a document, so the output is what makes them fail.
        // AppendAttribute is left out because it is refused anyway when no tag is open.
        EXPECT_FALSE(writer->WriteXmlHeader());
        EXPECT_FALSE(writer->BeginElement("a"));
        EXPECT_FALSE(writer->BeginProcessingInstruction("pi"));
        EXPECT_FALSE(writer->WriteCharData("t"));
        EXPECT_FALSE(writer->WriteCDATA("t"));
        EXPECT_FALSE(writer->WriteComment("t"));
        EXPECT_FALSE(writer->WriteText("t", 1));
    }
}

TEST_F(cXmlFileWriterTest, SavingReplacesTheTargetInOneStep) {
    const std::string target = Path("settings.xml");
    WriteFile(target, "old");
    {
        // The braces matter: with parentheses this line would declare a function taking a
        // cKJString parameter named target.
        cVXXmlFileSave save{cKJString(target)};
        ASSERT_TRUE(save.Begin(mWriter, true));
        const std::string temporary = save.TemporaryPath();
        // A rename can replace a file in one step only within one file system, which is why the
        // temporary file belongs in the target's folder.
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(),
                  std::filesystem::path(target).parent_path());
        mWriter->BeginElement("new");
        mWriter->EndElement("new");
        // Until the commit the target keeps its old text.
        EXPECT_EQ(ReadFile(target), "old");
        ASSERT_TRUE(save.Commit());
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
    // The leading line feed comes from indentation, which puts even the root element on a new
    // line.
    EXPECT_EQ(ReadFile(target), "\n<new/>");
    // The writer no longer writes into the saved file.
    EXPECT_FALSE(mWriter->WriteComment("late"));
}

TEST_F(cXmlFileWriterTest, AnAbandonedSaveLeavesTheTargetAlone) {
    const std::string target = Path("settings.xml");
    WriteFile(target, "old");
    {
        cVXXmlFileSave save{cKJString(target)};
        ASSERT_TRUE(save.Begin(mWriter, true));
        // A save that has begun refuses a second Begin.
        EXPECT_FALSE(save.Begin(mWriter, true));
        // The element stays open and nothing commits, so leaving the scope is what abandons the
        // save.
        mWriter->BeginElement("half");
    }
    EXPECT_EQ(ReadFile(target), "old");
    // One directory entry means the temporary file went away with the save object.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1);

    cVXXmlFileSave unbegun{cKJString(target)};
    EXPECT_FALSE(unbegun.Commit());
    // Begin does not create missing folders, so it already fails here, before anything is written.
    cVXXmlFileSave nowhere{cKJString(Path("missing/folder/x.xml"))};
    EXPECT_FALSE(nowhere.Begin(mWriter, true));
}

TEST_F(cXmlFileWriterTest, ASaveWithAFailedWriteIsNeverCommitted) {
    const std::string target = Path("settings.xml");
    WriteFile(target, "<old/>");
    // Writes past the file size limit fail; the caller goes on writing and asks for the commit all the same.
    const int status = vx::testing::RunInChild([&] {
        // When the signal is ignored, a write past the limit returns an error instead of ending
        // the process, so the writer gets to report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        cVXXmlFileSave save{cKJString(target)};
        if (!save.Begin(mWriter, true))
            return 1;
        mWriter->BeginElement("settings");
        // 6000 bytes cannot fit under the limit of 4096, so this write has to return false. The
        // child's results tell the failures apart: 1 for a refused Begin, 2 for a write reported
        // as good, 3 for an accepted commit.
        const std::string large(6000, 'v');
        if (mWriter->WriteCharData(large.c_str()))
            return 2;
        mWriter->EndElement("settings");
        return save.Commit() ? 3 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(target), "<old/>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1);
}

TEST_F(cXmlFileWriterTest, TheNextSaveRemovesTheLeftoverOfAKilledSave) {
    const std::string target = Path("settings.xml");
    WriteFile(target, "<old/>");
    const int status = vx::testing::RunInChild([&] {
        // Writing past the limit raises SIGXFSZ, which ends the process where it stands.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        cVXXmlFileSave save{cKJString(target)};
        if (!save.Begin(mWriter, true))
            return 1;
        // 4000 bytes pass the limit of 1024 while the signal keeps its default action, so the
        // return after this line is not reached.
        mWriter->WriteCharData(std::string(4000, 'v').c_str());
        return 2;
    });
    ASSERT_EQ(status, -1) << "the save was killed";
    // No destructor ran in the killed child, so its temporary file still lies beside the target.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 2);
    {
        cVXXmlFileSave save{cKJString(target)};
        ASSERT_TRUE(save.Begin(mWriter, false));
        mWriter->BeginElement("new");
        mWriter->EndElement("new");
        ASSERT_TRUE(save.Commit());
    }
    EXPECT_EQ(ReadFile(target), "<new/>");
    // Neither the leftover nor the new save's own temporary file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()), {}), 1);
}
