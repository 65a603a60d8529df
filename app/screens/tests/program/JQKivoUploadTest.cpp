/*
 * Runs the upload dialog from start to end against the test exchange server and checks its result
 * code, the files and checksums the server received, the XML description and what is left on disk.
 * A test saves a character, adds any custom parts, starts the exchange with a scripted scenario,
 * then builds the upload and runs it, with a lambda called on each pass of the modal loop to
 * observe, post messages or cancel. The package list has to be complete before NewUpload, which
 * hands it over, and its last entry has to stay the character's own package. The dialog returns 2
 * for an upload done, 3 for a failure and 0 for a cancel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/tests/program/JQKivoUploadHost.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "draw/VXBuffer.h"
#include "family/common/QVThumbnail.h"
#include "files/KJFile.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistDB.h"

namespace nPendra::screenstest {
namespace {

using Upload = cKivoUpload;
using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;

// The common start of the paths looked up in Description, whose keys are a kind, a space and an
// element path, as in "TEXT samkr/exchangemetadata/name".
const std::string kMeta = "samkr/exchangemetadata";

// A failed computation is reported by the EXPECT, but the helper still returns, so the calling
// test goes on with whatever the checksum then holds.
cQVCrc128 ChecksumOf(cIVXPersistDBSegment* segment) {
    cQVCrc128 checksum;
    EXPECT_TRUE(tRegistry()->ComputeCRCForSegment(segment, checksum));
    return checksum;
}

// Adds custom parts to the upload fixture. SavePart fills in the part's description but does not
// touch the list of packages: a test that wants the parts' package uploaded inserts it itself, at
// the front, because ExpectPackagesOpen and the checks here take the last package for the
// character's own.
class KivoUploadPartsTest : public KivoUploadTest {
protected:
    // A part of the type saved into the package "Tones" as the entry, with its catalog key and checksum.
    nPackage::cCustomPartInfo SavePart(nQVMKRCore::cQVSkinBase& entry, uint32_t resourceType,
                                       uint32_t instance, int32_t partType) {
        // Made by the first call only, so further parts of the same test land in the same package.
        // A new fixture for each test starts again without one.
        if (tones == nullptr) {
            tones = saved->Package("Downloads/", "Tones");
        }
        SavedCharacters::tPart saved_part;
        EXPECT_TRUE(saved->AddPart(tones, entry, resourceType, instance, 8, 43, saved_part));
        nPackage::cCustomPartInfo part;
        part.partType = partType;
        part.name = cKJString("A tone of mine");
        tones->GetPath(part.packagePath);
        part.key = saved_part.entryKey;
        // Computed after AddPart, so that it is the checksum of the package with the new entry in
        // it.
        part.checksum = ChecksumOf(tones);
        return part;
    }

    cKJAutoRefCount<cIVXPersistDBSegment> tones;
};

// The character has two part packages and its own, and the scenario answers "0,1,0": the server
// lacks the first and the third. Only those two are sent, and they are numbered by their place
// among the files sent, so packages[2] goes out as uploadFile[1] and the thumbnails follow as 2
// and 3.
TEST_F(KivoUploadTest, UploadsACharacterWithoutCustomParts) {
    MakeCharacter("Plain", 2);
    ASSERT_FALSE(HasFatalFailure());
    // Checked before the upload as well, so that the same check in ExpectPackagesOpen afterwards
    // shows the package came back writable and was not read-only from the start.
    ASSERT_TRUE(packages.back()->IsWritable());
    StartExchange(R"({"exists": "0,1,0"})");
    ASSERT_FALSE(HasFatalFailure());
    // The name holds the sequence that ends a CDATA section in XML. It has to come back whole from
    // the description below.
    const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("a]]>b"));
    std::vector<int32_t> widths;
    const int32_t result = Run(upload, [&](cIVXWin* dialog) {
        cIVXWin* bar = dialog->GetChildWindowFromIDRecursive(Upload::kProgressBarID);
        // The lambda runs on every pass, so a width is kept only when it differs from the last
        // one. With two thumbnails the bar goes from 0 to half to full, which gives the three
        // values expected below, each seen while the state is still the one for thumbnails.
        if (upload->GetState() == Upload::kStateThumbnails && bar != nullptr &&
            (widths.empty() || widths.back() != bar->GetW())) {
            widths.push_back(bar->GetW());
        }
        return false;
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(upload->GetState(), Upload::kStateUploaded);
    ASSERT_EQ(upload->Specs().size(), 2u);
    ASSERT_GT(upload->FullWidth(), 0);
    EXPECT_EQ(widths, (std::vector<int32_t>{0, upload->FullWidth() / 2, upload->FullWidth()}));

    // The files-exist request names every package's checksum in order.
    std::vector<std::string> asked;
    for (const auto& package : packages) {
        asked.push_back(Hex(ChecksumOf(package)));
    }
    EXPECT_EQ(AskedChecksums(), asked);
    // The description, then the two packages the server lacks, then the thumbnails by id.
    const std::vector<tPart> parts = UploadedParts();
    const std::vector<std::vector<std::string>> expected = {
        {"metaFile", "metaFile.xml", "-"},
        {"uploadFile[0]", FileOf(packages[0]), "-"},
        {"uploadFile[1]", FileOf(packages[2]), "-"},
        {"uploadFile[2]", "0000abcd_fullkivo.jpg", "168x294"},
        {"uploadFile[3]", "0000abcd_kivoface.jpg", "210x210"}};
    // An ASSERT, because the loop indexes both lists with the same counter.
    ASSERT_EQ(parts.size(), expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<std::string>{parts[i].name, parts[i].file, parts[i].size}), expected[i]);
    }
    EXPECT_EQ(Identified(work.Path() + "/parts/0000abcd_fullkivo.jpg"), "JPEG 168 294");
    EXPECT_EQ(Identified(work.Path() + "/parts/0000abcd_kivoface.jpg"), "JPEG 210 210");

    EXPECT_TRUE(LeftFiles().empty());
    ExpectPackagesOpen();

    // The description as written, read with xml.etree.
    ASSERT_TRUE(copied);
    // Looking up a path the description lacks gives an empty string, while Json of an empty text
    // gives a pair of quotes. A missing element therefore cannot pass for one with an empty text.
    auto read = Description(work.Path() + "/description.xml");
    EXPECT_EQ(read["CHILDREN samkr"], "ClientEnvironment exchangemetadata");
    EXPECT_EQ(read["CHILDREN " + kMeta], "name thumbnails hovertext packagefile crc eligible gender age "
                                         "mannequin custom partslist")
        << "no required packs without dependencies";
    EXPECT_EQ(read["TEXT " + kMeta + "/name"], Json("a]]>b"));
    EXPECT_EQ(read["TEXT " + kMeta + "/thumbnails/face"], Json("0000abcd_kivoface.jpg"));
    EXPECT_EQ(read["TEXT " + kMeta + "/thumbnails/fullkivo"], Json("0000abcd_fullkivo.jpg"));
    EXPECT_EQ(read["TEXT " + kMeta + "/hovertext"], Json("About my character"));
    EXPECT_EQ(read["TEXT " + kMeta + "/packagefile"], Json(FileOf(packages.back())));
    EXPECT_EQ(read["TEXT " + kMeta + "/crc"], Json(Hex(ChecksumOf(packages.back()))));
    // A missing key would read as empty too. The list of children above is what shows that the
    // element itself is there.
    EXPECT_EQ(read["CHILDREN " + kMeta + "/custom"], "");
    EXPECT_EQ(read["CHILDREN " + kMeta + "/partslist"], "packagefile packagefile packagefile");
    // The list names all three packages, also the one the server already had and was not sent. The
    // index counts from 0, so [2] is the third, the character's own.
    EXPECT_EQ(read["TEXT " + kMeta + "/partslist/packagefile[2]"], Json(FileOf(packages.back())));

    // A cancel after the success still reports it.
    EXPECT_EQ(upload->OnCancel(nullptr), 2);
}

// Plants a known picture where the controller keeps its rendered one, then looks at the pixels of
// the uploaded JPEG. The request has to be rendered once first, because only then does the
// controller have an entry whose picture key can be changed.
TEST_F(KivoUploadTest, TheControllersPictureIsDrawnOverTheFrame) {
    MakeCharacter("Pictured", 0);
    ASSERT_FALSE(HasFatalFailure());
    StartExchange("{}");
    ASSERT_FALSE(HasFatalFailure());
    const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("Pictured"));
    // Called ahead of the dialog to learn the requests. The first spec is the full body, whose
    // camera setting and image kind pick out the controller's entry below.
    upload->SpecThumbnails();
    ASSERT_EQ(upload->Specs().size(), 2u);
    // The controller's cached picture of the full body becomes one of ours: opaque red on the left half,
    // transparent on the right.
    cJQImageGenData request = upload->Specs()[0].mRequest;
    cKJAutoRefCount<cIVXBuffer> rendered;
    controller->GetImage(request, false, rendered.AsPPTypeParam(), 0);
    cJQImageGenData* cached = nullptr;
    // Bound by reference, since the entry's key is changed in place further down and the
    // controller has to see the change. An entry whose key has type 0 is passed over.
    for (cJQImageGenData& entry : controller->GetIGenArray(request.itemKey)) {
        if (entry.cameraSetting == request.cameraSetting && entry.imageKind == request.imageKind &&
            entry.imageKey.type != 0) {
            cached = &entry;
        }
    }
    ASSERT_NE(cached, nullptr) << "the controller keeps its pictures";
    cKJAutoRefCount<cVXBuffer> picture(new cVXBuffer());
    ASSERT_TRUE(
        picture->Init(384, 384, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
    picture->Lock(0);
    // The whole buffer is cleared to alpha 0 first, then the left 192 of 384 columns get alpha
    // 0xFF and red 0xC0. The clear right half lets the frame show through.
    picture->Fill(0x00000000);
    picture->Fill(0xFFC00000, 0, 0, 192, 384);
    picture->Unlock(0);
    // Kept in the character's package, which the resource manager reads as it reads the cache's.
    cached->imageKey = cVXPersistResourceKey(kImageGenPictureType, 0x7E57AB01, 0x7E57AB02, 0);
    cIVXPersistDBSegment* segment = packages.back();
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    ASSERT_TRUE(segment->CreateNewRecord(cached->imageKey, record.AsPPTypeParam()));
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    ASSERT_TRUE(serial != nullptr && nQVCommon::QVEncodeThumbnail(serial, picture));
    // The stream is let go before its record is closed, and the record before the dialog runs, so
    // that the test no longer holds the record when the upload needs the picture.
    serial = nullptr;
    record->Close();
    record = nullptr;

    ASSERT_EQ(Run(upload), 2);
    const std::vector<tPart> parts = UploadedParts();
    // The description and two thumbnails. Under this scenario the character's package is not sent,
    // so the full body comes right after the description.
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_EQ(parts[1].file, "0000abcd_fullkivo.jpg");
    cKJAutoRefCount<cIVXPixovFactory> images;
    ASSERT_TRUE(
        VXCOM()->GetClassObject(cVXPixovFactory::kCLSID, cIVXPixovFactory::kIID, images.AsPPVoidParam()));
    cKJAutoRefCount<cIVXBuffer> saved_picture;
    ASSERT_TRUE(images->LoadFromFile((work.Path() + "/parts/0000abcd_fullkivo.jpg").c_str(),
                                     saved_picture.AsPPTypeParam(), 9));
    cKJAutoRefCount<cIVXPersistBufferResource> frame;
    ASSERT_TRUE(QV::PersistSystem()->GetResource(
        cVXPersistResourceKey(Upload::kImageType, Upload::kImageGroup, Upload::kTallFrameInstance, 0),
        cIVXPersistBufferResource::kIID, frame.AsPPVoidParam(), 0, nullptr));
    cKJAutoRefCount<cIVXBuffer> background;
    frame->GetBuffer(cIVXBuffer::kIID, background.AsPPVoidParam());
    ASSERT_NE(background, nullptr);
    // The picture is stretched to a 294-pixel square whose middle 168 columns are kept: its red half ends
    // at column 147 - 63 = 84. Left of it the picture, right of it the frame (JPEG within a few steps).
    const auto near = [](uint32_t a, uint32_t b) {
        // Compares red, green and blue in turn and leaves out the alpha byte, so the expected red
        // is written without one. Red 0xC0 is 192, and values from 168 to 216 pass.
        for (int shift : {16, 8, 0}) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
                return false;
            }
        }
        return true;
    };
    // Between these locks and the unlocks there are only EXPECT checks, so a wrong pixel does not
    // leave a buffer locked.
    saved_picture->Lock(0);
    background->Lock(0);
    // The columns keep clear of the edge at 84. JPEG works in blocks of 8 pixels, or 16 for colour
    // stored at half size, and the 16-pixel block around the edge covers columns 80 to 95, so
    // neither 70 nor 110 shares it.
    for (const auto& [x, y] : {std::pair{20, 100}, std::pair{70, 250}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(near(saved_picture->GetPixel(x, y), 0xC00000))
            << std::hex << saved_picture->GetPixel(x, y);
    }
    for (const auto& [x, y] : {std::pair{110, 100}, std::pair{150, 250}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(near(saved_picture->GetPixel(x, y), background->GetPixel(x, y)))
            << std::hex << saved_picture->GetPixel(x, y) << " " << background->GetPixel(x, y);
    }
    background->Unlock(0);
    saved_picture->Unlock(0);
}

// Calls GenerateXML directly on a file, without a dialog or a server, so that many outfits can be
// tried quickly.
TEST_F(KivoUploadTest, DescribesAgeGenderEligibilityAndRequiredPacks) {
    MakeCharacter("Described", 0);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        uint8_t age;
        uint8_t gender;
        uint16_t validParts;
        const char* eligible;
        const char* ageName;
        const char* genderName;
        const char* mannequin;
    };
    // Age and gender are bit flags. 0x18 is adult and elder at once and gender 3 is both, and
    // neither has a single name, so the text is empty. The mixed age is not eligible, while the
    // mixed gender with a child's age still is. 0xFFFE lacks the lowest valid part, which makes
    // the outfit a mannequin and not eligible even for an adult.
    const Case cases[] = {
        {0x08, 1, 0xFFFF, "true", "adult", "female", "false"},
        {0x04, 2, 0xFFFF, "true", "teen", "male", "false"},
        {0x10, 2, 0xFFFF, "false", "elder", "male", "false"},
        {0x01, 1, 0xFFFF, "false", "toddler", "female", "false"},
        {0x20, 2, 0xFFFF, "false", "baby", "male", "false"},
        {0x08, 2, 0xFFFE, "false", "adult", "male", "true"},
        {0x18, 1, 0xFFFF, "false", "", "female", "false"},
        {0x02, 3, 0xFFFF, "true", "child", "", "false"},
    };
    // Made-up paths: only the last component goes into the description, so "/a/b/face.jpg" is read
    // back as "face.jpg".
    Upload::tThumbnailMap thumbnails = {{Upload::kFaceThumbnail, cKJString("/a/b/face.jpg")},
                                        {Upload::kFullBodyThumbnail, cKJString("/a/b/body.jpg")}};
    const std::string path = work.Path() + "/described.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.age) + "/" + std::to_string(c.gender) + "/" +
                     std::to_string(c.validParts));
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> described(new nQVMKRCore::cQVKivoOutfitData());
        // Each case changes a fresh outfit merged from the character's. The shared one keeps its
        // own age and gender and serves the last check of the test.
        described->MergeOutfits(outfit);
        described->SetAge(c.age);
        described->SetGender(c.gender);
        described->SetValidParts(c.validParts);
        const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("n"));
        cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
        ASSERT_TRUE(file->Open(cKJFile::kAccessWrite, cKJFile::kCreateAlways, cKJFile::kShareRead));
        const std::vector<cKJString> required = {cKJString("Pack A.package"), cKJString("b.package")};
        EXPECT_TRUE(upload->GenerateXML(file, described, cKJString("n"), cKJString("d"), {}, packages,
                                        thumbnails, required));
        // Closed before the description is read, because another process opens the file by its
        // path.
        file->Close();
        auto read = Description(path);
        EXPECT_EQ(read["TEXT " + kMeta + "/eligible"], Json(c.eligible));
        EXPECT_EQ(read["TEXT " + kMeta + "/age"], Json(c.ageName));
        EXPECT_EQ(read["TEXT " + kMeta + "/gender"], Json(c.genderName));
        EXPECT_EQ(read["TEXT " + kMeta + "/mannequin"], Json(c.mannequin));
        EXPECT_EQ(read["CHILDREN " + kMeta], "name thumbnails hovertext packagefile crc eligible gender age "
                                             "mannequin custom requiredpacks partslist");
        EXPECT_EQ(read["TEXT " + kMeta + "/requiredpacks"], Json("Pack A.package,b.package"));
        EXPECT_EQ(read["TEXT " + kMeta + "/thumbnails/face"], Json("face.jpg"));
    }
    // Without the face thumbnail nothing is complete.
    thumbnails.erase(Upload::kFaceThumbnail);
    const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("n"));
    cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
    ASSERT_TRUE(file->Open(cKJFile::kAccessWrite, cKJFile::kCreateAlways, cKJFile::kShareRead));
    EXPECT_FALSE(
        upload->GenerateXML(file, outfit, cKJString("n"), cKJString("d"), {}, packages, thumbnails, {}));
    file->Close();
}

// A skin tone is pictured for both genders: toddler and child once each, then teen, adult and
// elder in each of three builds. That is 2 + 3 * 3 = 11 for a gender and 22 for both, and the
// character's own two make 24.
TEST_F(KivoUploadPartsTest, ACustomSkinToneMakesTwentyFourThumbnails) {
    MakeCharacter("Toned", 0);
    ASSERT_FALSE(HasFatalFailure());
    cKJAutoRefCount<nQVMKRCore::cQVSkinToneEntry> tone(new nQVMKRCore::cQVSkinToneEntry());
    const nPackage::cCustomPartInfo part = SavePart(*tone, nQVMKRCore::kSkinToneResourceType, 0x201, 0);
    // Put in front, so that packages.back() is still the character's own package. The scenario's
    // "0,0" answers for these two, and both are sent.
    packages.insert(packages.begin(), tones);
    StartExchange(R"({"exists": "0,0"})");
    ASSERT_FALSE(HasFatalFailure());
    const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("Toned"), {part});
    EXPECT_EQ(Run(upload), 2);
    ASSERT_EQ(upload->Specs().size(), 24u);

    // The specs stand in the order they were made, but the upload sends thumbnails by ascending
    // id, so they are sorted the same way to be matched with the parts. The pointers go into the
    // upload's own list, which has to stay unchanged meanwhile.
    std::vector<std::pair<uint32_t, const Upload::cThumbnailSpec*>> byId;
    for (const auto& spec : upload->Specs()) {
        byId.emplace_back(spec.mId, &spec);
    }
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::vector<tPart> parts = UploadedParts();
    ASSERT_EQ(parts.size(), 3u + 24u);
    EXPECT_EQ(parts[1].file, FileOf(tones));
    EXPECT_EQ(parts[2].file, FileOf(packages.back()));
    EXPECT_EQ(parts[3].file, "0000abcd_fullkivo.jpg");
    EXPECT_EQ(parts[4].file, "0000abcd_skintone_0_2_5.jpg");
    EXPECT_EQ(parts.back().file, "0000abcd_skintone_1_1_3.jpg");
    for (size_t i = 0; i < byId.size(); ++i) {
        SCOPED_TRACE(parts[3 + i].file);
        const Upload::cThumbnailSpec& spec = *byId[i].second;
        // The description has a name of its own and takes no number, so the part at position 3 is
        // uploadFile[2].
        EXPECT_EQ(parts[3 + i].name, "uploadFile[" + std::to_string(2 + i) + "]");
        EXPECT_EQ(parts[3 + i].file, std::filesystem::path(spec.mPath.ToChar()).filename().string());
        const std::string size = std::to_string(spec.mWidth) + "x" + std::to_string(spec.mHeight);
        EXPECT_TRUE(size == "168x294" || size == "210x210") << size;
        EXPECT_EQ(parts[3 + i].size, size) << "Pillow";
        EXPECT_EQ(Identified(work.Path() + "/parts/" + parts[3 + i].file),
                  "JPEG " + std::to_string(spec.mWidth) + " " + std::to_string(spec.mHeight));
    }
    // The requests of the tall male ones: the skin tone on the character's colour, fitness 2 for "fat".
    const auto tall = std::find_if(upload->Specs().begin(), upload->Specs().end(), [](const auto& spec) {
        return std::string(spec.mPath.ToChar()).find("_skintone_1_1_4.jpg") != std::string::npos;
    });
    ASSERT_NE(tall, upload->Specs().end());
    EXPECT_EQ(tall->mId, 0xAD48CD33u);
    EXPECT_EQ(tall->mRequest.cameraSetting, 3);
    EXPECT_EQ(tall->mRequest.imageKind, 5);
    EXPECT_EQ(tall->mRequest.itemKey, part.key);
    // The request uses other values than the file name 1_1_4: the flag 0x08 for the adult the name
    // writes as 4, the flag 2 for the male it writes as 1, and fitness 2 for the build it writes
    // as 1.
    EXPECT_EQ(tall->mRequest.age, 0x08);
    EXPECT_EQ(tall->mRequest.gender, 2);
    EXPECT_EQ(tall->mRequest.categoryFlags, 64u);
    EXPECT_EQ(tall->mRequest.fitness, 2);
    EXPECT_EQ(tall->mRequest.width, 384);
    EXPECT_TRUE(tall->mRequest.skinToneId == outfit->SkinColor());

    ASSERT_TRUE(copied);
    auto read = Description(work.Path() + "/description.xml");
    const std::string node = kMeta + "/custom/part";
    EXPECT_EQ(read["ATTR " + node], "type skintone");
    EXPECT_EQ(read["CHILDREN " + node], "hovertext packagefile female male crc");
    EXPECT_EQ(read["CHILDREN " + node + "/female"], "toddler child fit fat ripped");
    EXPECT_EQ(read["CHILDREN " + node + "/male/ripped"], "teen adult elder");
    // The three numbers of the name are gender, build and age: 1 male, 1 fat, 5 elder. The female
    // child below is 0_0_2, with build 0 because children have no builds.
    EXPECT_EQ(read["TEXT " + node + "/male/fat/elder"], Json("0000abcd_skintone_1_1_5.jpg"));
    EXPECT_EQ(read["TEXT " + node + "/female/child"], Json("0000abcd_skintone_0_0_2.jpg"));
    EXPECT_EQ(read["TEXT " + node + "/crc"], Json(Hex(part.checksum)));
    EXPECT_EQ(read["TEXT " + node + "/packagefile"], Json(FileOf(tones)));
    EXPECT_TRUE(LeftFiles().empty());
    ExpectPackagesOpen();
}

// Hair tone pictures are made only for ages that have a skin of that tone, yet the description
// wants one for every age it lists. With skins for a toddler and an adult alone, the upload ends
// as failed before it asks the server anything.
TEST_F(KivoUploadPartsTest, AHairToneWithoutSkinsForEveryAgeFails) {
    MakeCharacter("Haired", 0);
    ASSERT_FALSE(HasFatalFailure());
    const cQVLID family(0xAB, 0xCD, 0xEF, 0x12);
    cKJAutoRefCount<nQVMKRCore::cQVHairToneEntry> hair(new nQVMKRCore::cQVHairToneEntry());
    hair->SetFamilyId(family);
    const nPackage::cCustomPartInfo part = SavePart(*hair, nQVMKRCore::kHairToneResourceType, 0x200, 1);
    // Skins of the tone for a toddler and an adult, one for a baby (no hair-tone picture) and one of another
    // tone (the catalog's query also gives skins without a tone).
    struct Skin {
        uint8_t age;
        cQVLID tone;
    };
    const tSkinCatalog skins;
    ASSERT_NE(skins, nullptr);
    std::vector<cKJAutoRefCount<nQVMKRCore::cQVSkinEntry>> added;
    // The skins share the package with the hair tone, so their instances start apart from its
    // 0x200 and go up by one.
    uint32_t instance = 0x300;
    for (const Skin& s : {Skin{0x01, family}, Skin{0x20, family}, Skin{0x08, family}, Skin{0x08, cQVLID()}}) {
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        skin->SetAge(s.age);
        skin->SetGender(0x03);
        skin->SetHairTone(s.tone);
        skin->SetOutfit(1);
        skin->SetCategory(0x0C);
        SavedCharacters::tPart saved_part;
        ASSERT_TRUE(
            saved->AddPart(tones, *skin, nQVMKRCore::kSkinResourceType, instance++, 8, 40, saved_part));
        ASSERT_TRUE(skins->AddEntry(skin, tones));
        added.push_back(skin);
    }
    packages.insert(packages.begin(), tones);
    StartExchange("{}");
    ASSERT_FALSE(HasFatalFailure());
    const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("Haired"), {part});
    EXPECT_EQ(Run(upload), 3) << "the description stops at the child, which has no thumbnail";
    EXPECT_EQ(upload->GetState(), Upload::kStateFailed);
    // The catalog is a system service and not the test's own, so the entries are taken out before
    // the ASSERT on the specs, which would leave the test at once.
    for (auto& skin : added) {
        skins->DeleteEntry(skin);
    }
    // The character's two pictures, then one for the toddler's skin and one for the adult's. The
    // baby's skin and the one without the tone add nothing.
    ASSERT_EQ(upload->Specs().size(), 4u);
    const Upload::cThumbnailSpec& toddler = upload->Specs()[2];
    const Upload::cThumbnailSpec& adult = upload->Specs()[3];
    EXPECT_EQ(toddler.mId, 0xED48C626u);
    EXPECT_EQ(std::filesystem::path(toddler.mPath.ToChar()).filename(), "0000abcd_hairtone_1_1.jpg");
    EXPECT_EQ(adult.mId, 0x8D48C62Eu);
    EXPECT_EQ(std::filesystem::path(adult.mPath.ToChar()).filename(), "0000abcd_hairtone_4_2.jpg");
    EXPECT_EQ(adult.mRequest.cameraSetting, 15);
    EXPECT_EQ(adult.mRequest.imageKind, 7);
    EXPECT_EQ(adult.mRequest.age, 0x08);
    EXPECT_EQ(adult.mRequest.categoryFlags, 0x04u) << "the lowest category bit";
    EXPECT_EQ(adult.mRequest.outfitPart, 1);
    EXPECT_EQ(AskedChecksums(), std::vector<std::string>{"NONE"}) << "nothing was asked of the server";
    EXPECT_TRUE(LeftFiles().empty());
    ExpectPackagesOpen();
}

// Two packages are asked about in each case. "1,1" means that neither is sent, so only the
// description and the thumbnails arrive. Four answers to two questions fail the job, and so does
// an upload the server answers with an error status.
TEST_F(KivoUploadTest, WhatTheServerAnswersDecidesTheJob) {
    MakeCharacter("Answered", 1);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* what;
        const char* scenario;
        int32_t result;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"the server has every package",
         R"({"exists": "1,1"})",
         2,
         {"metaFile.xml", "0000abcd_fullkivo.jpg", "0000abcd_kivoface.jpg"}},
        {"a files-exist answer that does not fit the request", R"({"exists": "1,1,1,1"})", 3, {}},
        {"the upload refused", R"({"exists": "0,0", "scripts": {"UploadKivo": {"status": "6013"}}})", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts the exchange again and logs in anew, but the character and its packages
        // serve all of them. A case that left a package closed would spoil the next one.
        StartExchange(c.scenario);
        ASSERT_FALSE(HasFatalFailure());
        const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("Answered"));
        bool posted = false;
        // A files-exist result while the thumbnails are made (without a list, it would fail the upload).
        EXPECT_EQ(Run(upload,
                      [&](cIVXWin*) {
                          // Posted once, and only while thumbnails are being made, when the dialog
                          // has asked for no such answer yet. It has to be ignored: the job must
                          // still end as the scenario decides.
                          if (!posted && upload->GetState() == Upload::kStateThumbnails) {
                              ModalWatch::Post(Upload::kMsgFilesExistResult, 0, 0);
                              posted = true;
                          }
                          return false;
                      }),
                  c.result);
        // Without this the case could pass although the lambda had not once seen the thumbnail
        // state.
        EXPECT_TRUE(posted);
        if (c.result == 2) {
            std::vector<std::string> files;
            for (const tPart& part : UploadedParts()) {
                files.push_back(part.file);
            }
            EXPECT_EQ(files, c.files);
        } else {
            // After a failure the reason stays with the web service, where the caller of the
            // dialog finds the code and the text.
            EXPECT_NE(web->GetLastError(), 0u);
            EXPECT_GT(web->GetLastErrorMsg().Strlen(), 0u) << "the caller's message";
        }
        EXPECT_TRUE(LeftFiles().empty());
        ExpectPackagesOpen();
    }
}

// Cancels at two stages, with the same character and the same part. The delay on the files-exist
// request keeps the dialog waiting for the server long enough for the second cancel to fall into
// that wait.
TEST_F(KivoUploadPartsTest, CancelDeletesWhatWasMadeAndOpensThePackages) {
    MakeCharacter("Cancelled", 1);
    ASSERT_FALSE(HasFatalFailure());
    cKJAutoRefCount<nQVMKRCore::cQVSkinToneEntry> tone(new nQVMKRCore::cQVSkinToneEntry());
    const nPackage::cCustomPartInfo part = SavePart(*tone, nQVMKRCore::kSkinToneResourceType, 0x201, 0);
    StartExchange(R"({"scripts": {"CheckIfFilesExist": {"delay": 3}}})");
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("while the thumbnails are made");
        const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("Cancelled"), {part});
        size_t made = 0;
        EXPECT_EQ(Run(upload,
                      [&](cIVXWin* dialog) {
                          made = upload->Thumbnails().size();
                          if (made >= 2 && upload->GetState() == Upload::kStateThumbnails) {
                              // Shows that a file really lay on disk before the cancel, so that
                              // the empty LeftFiles afterwards means it was deleted.
                              EXPECT_TRUE(
                                  std::filesystem::exists(upload->Thumbnails().begin()->second.ToChar()));
                              ModalWatch::Cancel(dialog);
                              // Answering true ends the watch, so that Cancel is pressed only
                              // once.
                              return true;
                          }
                          return false;
                      }),
                  0);
        EXPECT_GE(made, 2u);
        // Fewer than the 24 of a whole job: the cancel stopped the work part way. The map still
        // lists the paths although the files are gone.
        EXPECT_LT(upload->Thumbnails().size(), 24u);
        EXPECT_EQ(AskedChecksums(), std::vector<std::string>{"NONE"});
        EXPECT_TRUE(LeftFiles().empty());
        ExpectPackagesOpen();
    }
    {
        SCOPED_TRACE("while the server works");
        const cKJAutoRefCount<Upload> upload = NewUpload(cKJString("Cancelled"), {part});
        bool stale = false;
        EXPECT_EQ(Run(upload,
                      [&](cIVXWin* dialog) {
                          // A step of an earlier dialog reaching this window starts no second chain.
                          if (!stale && upload->GetState() == Upload::kStateThumbnails) {
                              // Tried again on later passes until the window manager accepts the
                              // message, then not repeated.
                              stale = KJ::WM()->PostMessageToTarget(dialog, Upload::kMsgThumbStep, 5, 0, 0);
                          }
                          // Run's watch makes its copy before it calls this lambda, so waiting for
                          // the copy makes sure the description was on disk when Cancel is
                          // pressed.
                          if (upload->GetState() == Upload::kStateCheckingFiles && copied) {
                              ModalWatch::Cancel(dialog);
                              return true;
                          }
                          return false;
                      }),
                  0);
        EXPECT_TRUE(copied) << "the description was written";
        EXPECT_TRUE(stale);
        EXPECT_EQ(upload->Thumbnails().size(), 24u) << "each thumbnail once";
        EXPECT_TRUE(LeftFiles().empty());
        ExpectPackagesOpen();
    }
}

} // namespace
} // namespace nPendra::screenstest
