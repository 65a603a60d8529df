/*
 * Checks that a project's properties survive the trip to its stored record and back, and that bad
 * records are refused. Most tests save a sample project through the project system, look at or
 * overwrite the record file on disk, then load it again by key through the persist manager. The
 * file on disk is thus the shared state: it has to be saved once before its path can be read or
 * rewritten. Two tests work on property sets in memory instead, one for defaults and one for
 * resource keys spread over prefixed properties.
 */
#include "app/projects/JQProject.h"

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/tests/JQProjectTestSupport.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "text/VXAny.h"

namespace {

using nJQProjectTest::FileText;
using nJQProjectTest::WriteFile;

// In decimal this is 3970833256, the form in which the record's text is expected to hold it.
constexpr uint32_t kProjectType = 0xECAE1B68;

// The elements of a record in file order: element name, key, type and text.
std::vector<std::string> Elements(const std::string& xml) {
    std::vector<std::string> elements;
    // The back-reference makes the closing tag match the opening one, and the text may hold no
    // "<", so the enclosing set element is passed over and only its leaves match. The iterator
    // keeps a pointer to the regex, so it must be a named object that outlives the loop.
    const std::regex element(R"re(<(\w+) key="([^"]*)" type="([^"]*)">([^<]*)</\1>)re");
    for (auto match = std::sregex_iterator(xml.begin(), xml.end(), element); match != std::sregex_iterator();
         ++match) {
        elements.push_back((*match)[1].str() + " " + (*match)[2].str() + " " + (*match)[3].str() + " " +
                           (*match)[4].str());
    }
    return elements;
}

class ProjectRecord : public nJQProjectTest::ProjectStore {
protected:
    // Saves a plain project and returns its record file's path.
    std::string Save(nPendra::cIJQProject* project) {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(mSystem->SaveProject(project, nullptr));
        char name[32];
        // The instance is padded to eight lowercase hex digits: 0x1a2b gives "00001a2b.prjdata",
        // 16 characters and the terminator.
        std::snprintf(name, sizeof(name), "%8.8x.prjdata", project->GetInstance());
        return StoreFolder() + name;
    }
    cKJAutoRefCount<nPendra::cIJQProject> Load(const cVXPersistResourceKey& key) {
        cKJAutoRefCount<nPendra::cIJQProject> project;
        // Drops the key's registration first, so that the request is answered from the file's
        // present bytes and not by an earlier load; tests that rewrite the file rely on it. The
        // result of the request is not checked here: a refused record shows as a null pointer.
        mPersist->AsIVXPersistResourceManager()->UnregisterResource(key);
        mPersist->AsIVXPersistResourceManager()->GetPrivateResource(key, nPendra::cIJQProject::kIID,
                                                                    project.AsPPVoidParam(), 0, nullptr);
        return project;
    }
    static cKJAutoRefCount<nPendra::cIJQProject> Shirt(int64_t modified) {
        auto project = NewProject("Shirt", nPendra::kProjectTypePlain, modified);
        project->SetToolTipText("Blue");
        project->SetProjectType(kProjectType);
        return project;
    }
};

TEST_F(ProjectRecord, WritesTheFivePropertiesAsXmlInOrder) {
    struct Case {
        int64_t modified;
        const char* low;
        const char* high;
    };
    // The time is split into unsigned 32-bit halves. As 64 bits, -5 is 0xFFFFFFFFFFFFFFFB, so the
    // low half is 0xFFFFFFFB = 4294967291 and the high half 0xFFFFFFFF = 4294967295; 1000 fits the
    // low half and leaves 0.
    for (const Case& c : {Case{1000, "1000", "0"}, Case{-5, "4294967291", "4294967295"}}) {
        SCOPED_TRACE(c.modified);
        auto project = Shirt(c.modified);
        const std::string xml = FileText(Save(project));
        EXPECT_NE(xml.find("<cVXPropertySetString"), std::string::npos) << xml;
        // Comparing whole vectors also fails on an extra, missing or reordered element.
        EXPECT_EQ(Elements(xml), (std::vector<std::string>{
                                     "AnyString name 0x0b8bea18 Shirt",
                                     "AnyString tooltip 0x0b8bea18 Blue",
                                     std::string("AnyUint32 timelow 0xeb61e4f7 ") + c.low,
                                     std::string("AnyUint32 timehigh 0xeb61e4f7 ") + c.high,
                                     "AnyUint32 projecttype 0xeb61e4f7 3970833256",
                                 }))
            << xml;
        auto loaded = Load(project->GetKey());
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->Name(), "Shirt");
        EXPECT_STREQ(loaded->ToolTipText(), "Blue");
        EXPECT_EQ(loaded->LastModified().time(), c.modified);
        EXPECT_EQ(loaded->ProjectType(), kProjectType);
        EXPECT_EQ(loaded->GetKey(), project->GetKey());
    }
}

// The record rewritten by the property-set serializer in its binary form; the number-key form cannot hold
// the record's text keys and is refused as binary data, never taken for XML.
TEST_F(ProjectRecord, ReadsTheBinaryFormsOfTheSerializer) {
    auto project = Shirt(-5);
    const std::string path = Save(project);
    nPendra::cJQProjectFactory factory;
    cVXPropertySetString set;
    project->FillProperties(set);

    cIVXPersistDBSegment* store = mPersist->AsIVXPersistResourceManager()->GetSegmentByIndex(0);
    ASSERT_NE(store, nullptr);
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(store->OpenRecord(project->GetKey(), &record, cIVXPersistDBSegment::kAccessWrite));
    {
        // The inner scope lets go of the stream before the record is closed.
        cKJAutoRefCount<cIVXOStream> stream;
        ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()));
        cVXPropertySetSerializerT<tVXPropertyKeyStringTraits> serializer;
        ASSERT_TRUE(serializer.Write(*stream, set, true));
    }
    // The record is closed before the file is read back below, and the raw pointer's reference is
    // then released by hand.
    ASSERT_TRUE(store->CloseRecord(record));
    record->Release();
    const std::string binary = FileText(path);
    ASSERT_GE(binary.size(), 4u);
    uint32_t magic = 0;
    std::memcpy(&magic, binary.data(), 4);
    // Either byte order of the same number is accepted, so the check does not depend on the order
    // the serializer writes.
    EXPECT_TRUE(magic == 0xCBE750E0 || magic == 0xE050E7CB) << std::hex << magic;

    auto loaded = Load(project->GetKey());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->Name(), "Shirt");
    EXPECT_STREQ(loaded->ToolTipText(), "Blue");
    EXPECT_EQ(loaded->LastModified().time(), -5);
    EXPECT_EQ(loaded->ProjectType(), kProjectType);

    // The number-key magic, in the same byte order, over the same bytes.
    std::string numberForm = binary;
    const uint32_t numberMagic = magic == 0xCBE750E0 ? 0x2BEA4862 : 0x6248EA2B;
    std::memcpy(numberForm.data(), &numberMagic, 4);
    WriteFile(path, numberForm);
    // The same key loaded just before, so the four changed bytes alone cause the refusal.
    EXPECT_EQ(Load(project->GetKey()), nullptr);
}

// A text that is not UTF-8 (bytes taken over from a downloaded package) would read back with U+FFFD in
// its place: the save is refused and the record keeps what it held.
TEST_F(ProjectRecord, TextsThatAreNotUtf8RefuseTheSaveAndKeepTheRecord) {
    auto project = Shirt(1000);
    const std::string path = Save(project);
    const std::string before = FileText(path);
    // In turn: a three-byte lead with nothing after it, an overlong encoding of "/", and a
    // three-byte sequence missing its last byte.
    for (const char* text : {"Caf\xE9", "\xC0\xAF", "cut \xE2\x82"}) {
        SCOPED_TRACE(text);
        project->SetToolTipText(text);
        EXPECT_FALSE(mSystem->SaveProject(project, nullptr));
        EXPECT_EQ(FileText(path), before);
    }
    // The project in memory still holds the last refused text, so "Blue" can only come from the
    // record.
    auto loaded = Load(project->GetKey());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->ToolTipText(), "Blue");
}

TEST_F(ProjectRecord, MissingOrMistypedPropertiesKeepTheDefaults) {
    nPendra::cJQProject project;
    // Taken from the object itself, as the later checks need only show that this value stays.
    const int64_t constructed = project.LastModified().time();
    EXPECT_STREQ(project.Name(), "");
    EXPECT_STREQ(project.ToolTipText(), "");
    EXPECT_EQ(project.ProjectType(), 0u);

    cVXPropertySetString set;
    // A low half without its high half must not change the time; the name and project type carry
    // the wrong value type, and only the tooltip is usable.
    set.SetValue(ibasic_string<char>("timelow"), AnyUint32(77));
    set.SetValue(ibasic_string<char>("name"), AnyUint32(5));
    set.SetValue(ibasic_string<char>("tooltip"), AnyString("Tip"));
    set.SetValue(ibasic_string<char>("projecttype"), AnyString("12"));
    project.ReadProperties(set);
    EXPECT_EQ(project.LastModified().time(), constructed);
    EXPECT_STREQ(project.Name(), "");
    EXPECT_STREQ(project.ToolTipText(), "Tip");
    EXPECT_EQ(project.ProjectType(), 0u);

    // A high half that is present but holds text counts no more than a missing one.
    set.SetValue(ibasic_string<char>("timehigh"), AnyString("0"));
    project.ReadProperties(set);
    EXPECT_EQ(project.LastModified().time(), constructed);
    set.ClearValue(ibasic_string<char>("timehigh"));
    set.SetValue(ibasic_string<char>("timehigh"), AnyUint32(12345));
    project.ReadProperties(set);
    // The high half has to be there as a number for the time to be taken, yet the expected result
    // is the low half alone: 77, with no trace of 12345.
    EXPECT_EQ(project.LastModified().time(), 77);

    // A name is set first so that the empty result comes from the null and not from the default.
    project.SetName("Shirt");
    project.SetName(nullptr);
    EXPECT_STREQ(project.Name(), "");
    project.SetToolTipText(nullptr);
    EXPECT_STREQ(project.ToolTipText(), "");
}

TEST_F(ProjectRecord, RefusesOversizedRecordsAndTooManyKeys) {
    auto project = Shirt(1000);
    const std::string path = Save(project);
    const std::string good = FileText(path);
    // Shows that the untouched record loads, so the refusals below come from the replaced bytes.
    ASSERT_NE(Load(project->GetKey()), nullptr);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string manyKeys = "<?xml version=\"1.0\"?>\n<cVXPropertySetString>\n";
    // The loop includes the limit and so writes one key too many: a limit of 3 would give k0 to
    // k3.
    for (uint32_t index = 0; index <= nPendra::kMaxProjectRecordKeys; ++index) {
        manyKeys += "<AnyUint32 key=\"k" + std::to_string(index) + "\" type=\"0xeb61e4f7\">1</AnyUint32>\n";
    }
    manyKeys += "</cVXPropertySetString>\n";
    std::string padded = good;
    // The spaces go in before the closing tag, which keeps the XML well formed; the good record
    // plus the full limit is over the limit, so size is the only thing wrong.
    padded.insert(padded.rfind("</cVXPropertySetString>"), std::string(nPendra::kMaxProjectRecordBytes, ' '));
    const Case cases[] = {
        {"more keys than allowed", manyKeys},
        {"larger than allowed", padded},
        {"not a property set", "garbage"},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        EXPECT_EQ(Load(project->GetKey()), nullptr);
    }
}

TEST(ProjectKeyProperties, StoresTypeGroupAndInstanceUnderThePrefix) {
    cVXPropertySetString set;
    const cVXPersistResourceKey key(0x11, 0x22, 0x33, 0x44);
    EXPECT_TRUE(nPendra::SetPersistenceKeyInPropertySet(key, "template", set));
    EXPECT_EQ(set.NumValues(), 3u);
    AnyUint32 value;
    ASSERT_TRUE(set.Value(ibasic_string<char>("templaterestypeid"), &value));
    EXPECT_EQ(value.Get(), 0x11u);
    ASSERT_TRUE(set.Value(ibasic_string<char>("templategroupid"), &value));
    EXPECT_EQ(value.Get(), 0x22u);
    ASSERT_TRUE(set.Value(ibasic_string<char>("templateid"), &value));
    EXPECT_EQ(value.Get(), 0x33u);

    cVXPersistResourceKey read(1, 2, 3, 4);
    EXPECT_TRUE(nPendra::ReadPersistenceKeyFromPropertySet(read, "template", set));
    // The fourth part is not stored, so the reader leaves the caller's 4 in place instead of
    // giving 0x44.
    EXPECT_EQ(read, cVXPersistResourceKey(0x11, 0x22, 0x33, 4));

    cVXPropertySetString empty;
    cVXPersistResourceKey untouched(1, 2, 3, 4);
    // An empty set still answers true, so the return value does not tell whether anything was
    // read.
    EXPECT_TRUE(nPendra::ReadPersistenceKeyFromPropertySet(untouched, "template", empty));
    EXPECT_EQ(untouched, cVXPersistResourceKey(1, 2, 3, 4));

    set.ClearValue(ibasic_string<char>("templateid"));
    set.SetValue(ibasic_string<char>("templateid"), AnyString("99"));
    cVXPersistResourceKey mistyped(1, 2, 3, 4);
    EXPECT_TRUE(nPendra::ReadPersistenceKeyFromPropertySet(mistyped, "template", set));
    // Parts are taken one by one: the mistyped id keeps the caller's 3 while type and group are
    // replaced.
    EXPECT_EQ(mistyped, cVXPersistResourceKey(0x11, 0x22, 3, 4));
}

} // namespace
