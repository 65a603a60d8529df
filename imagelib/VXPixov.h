#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJRect.h"
#include "draw/VXBuffer.h"
#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"
#include "imagelib/Pixov.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceFactory.h"
#include "resdb/VXPersistResourceKey.h"
#include "resdb/VXDBSerialRecordAsIVXFile.h"
#include "system/KJCriticalSection.h"

// The image library's one lock: held around every selection and call of the current codec. Recursive.
cKJCriticalSection& PixovLibraryLock();

// Drives one codec over one input: a framework file or a database record.
class cIVXPixovReader : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCA316BEB;

    // Ends a read in progress first. A file is accepted only when open for reading; true when accepted.
    virtual bool SetInput(cIVXFile* file) = 0;
    // Reads the record through a record-as-file adapter; false when no adapter can be made.
    virtual bool SetInput(cIVXPersistDBSerialRecord* record) = 0;
    // A codec number, or kCodecByContent, kCodecByExtension, kCodecByExtensionThenContent. `frames`
    // receives the codec's frame count (0: the codec cannot read the input) when a codec was found.
    virtual bool BeginRead(int32_t codec, int32_t& frames) = 0;
    virtual bool BeginRead(const char* extension, int32_t& frames) = 0;
    // A new record from galloc for FreeGInfo, or null.
    virtual GINFO* GetFrameInfo(int32_t frame) = 0;
    virtual bool GetFramePixels(GINFO* info, uint8_t* pixels, int32_t pitch) = 0;
    virtual void FreeGInfo(GINFO* info) = 0;
    virtual bool EndRead() = 0;

protected:
    ~cIVXPixovReader() = default;
};

class cIVXPixovWriter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2A316C43;

    // Ends a write in progress first. A file is accepted only when open for writing.
    virtual bool SetOutput(cIVXFile* file) = 0;
    virtual bool SetOutput(cIVXPersistDBSerialRecord* record) = 0;
    // kCodecByExtension and kCodecByExtensionThenContent choose by the output's path; kCodecByContent
    // cannot choose for writing and fails.
    virtual bool BeginWrite(int32_t codec, int32_t frames) = 0;
    virtual bool BeginWrite(const char* extension, int32_t frames) = 0;
    virtual bool PutFramePixels(GINFO* info, const uint8_t* pixels, int32_t pitch) = 0;
    virtual bool EndWrite() = 0;

protected:
    ~cIVXPixovWriter() = default;
};

// Loads images into pixel buffers and saves buffers as images. Operations give false at the first
// failing step; a failed load leaves the target buffer as it was; saving to a path writes a temporary
// file beside it and renames it into place.
class cIVXPixovFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x02FFBB60;

    virtual bool LoadFromFile(const char* path, cIVXBuffer* buffer, int32_t colorType) = 0;
    virtual bool LoadFromFile(const char* path, cIVXBuffer** buffer, int32_t colorType) = 0;
    virtual bool SaveToFile(const char* path, cIVXBuffer* buffer, const cKJRect& rect, uint32_t quality) = 0;
    virtual bool SaveToFile(const char* path, cIVXBuffer* buffer, uint32_t quality) = 0;
    virtual bool LoadFromFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, int32_t colorType) = 0;
    virtual bool CreateFromFile(cIVXFile* file, int32_t codec, cIVXBuffer** buffer, int32_t colorType) = 0;
    virtual bool LoadFromResource(const cVXPersistResourceKey& key, int32_t codec, cIVXBuffer* buffer,
                                  int32_t colorType) = 0;
    virtual bool CreateFromResource(const cVXPersistResourceKey& key, int32_t codec, cIVXBuffer** buffer,
                                    int32_t colorType) = 0;
    virtual bool LoadFromSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                                      int32_t colorType) = 0;
    virtual bool CreateFromSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer** buffer,
                                        int32_t colorType) = 0;
    virtual bool SaveToFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, const cKJRect& rect,
                            uint32_t quality) = 0;
    virtual bool SaveToFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, uint32_t quality) = 0;
    virtual bool SaveToResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                                int32_t codec, cIVXBuffer* buffer, const cKJRect& rect, uint32_t quality) = 0;
    virtual bool SaveToResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                                int32_t codec, cIVXBuffer* buffer, uint32_t quality) = 0;
    virtual bool SaveToSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                                    const cKJRect& rect, uint32_t quality) = 0;
    virtual bool SaveToSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                                    uint32_t quality) = 0;

protected:
    ~cIVXPixovFactory() = default;
};

class cVXPixovReader : public cIVXPixovReader {
public:
    static constexpr uint32_t kCLSID = 0x2A316C02;

    cVXPixovReader() = default;
    cVXPixovReader(const cVXPixovReader&) = delete;
    cVXPixovReader& operator=(const cVXPixovReader&) = delete;
    virtual ~cVXPixovReader();

    // Answers 1 and cIVXPixovReader::kIID. Counts are plain (one thread at a time).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetInput(cIVXFile* file) override;
    bool SetInput(cIVXPersistDBSerialRecord* record) override;
    bool BeginRead(int32_t codec, int32_t& frames) override;
    bool BeginRead(const char* extension, int32_t& frames) override;
    GINFO* GetFrameInfo(int32_t frame) override;
    bool GetFramePixels(GINFO* info, uint8_t* pixels, int32_t pitch) override;
    void FreeGInfo(GINFO* info) override;
    bool EndRead() override;

private:
    cIVXFile* Input();
    bool DoBeginRead(int32_t& frames);

    cKJAutoRefCount<cIVXFile> mFileInput;
    cKJAutoRefCount<cIVXDBSerialRecordAsIVXFile> mRecordInput;
    bool mReading = false;
    int32_t mCodec = 0;
    GINSTANCE* mInstance = nullptr;
    uint32_t mRefCount = 0;
};

class cVXPixovWriter : public cIVXPixovWriter {
public:
    static constexpr uint32_t kCLSID = 0xCA316C55;

    cVXPixovWriter() = default;
    cVXPixovWriter(const cVXPixovWriter&) = delete;
    cVXPixovWriter& operator=(const cVXPixovWriter&) = delete;
    virtual ~cVXPixovWriter();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetOutput(cIVXFile* file) override;
    bool SetOutput(cIVXPersistDBSerialRecord* record) override;
    bool BeginWrite(int32_t codec, int32_t frames) override;
    bool BeginWrite(const char* extension, int32_t frames) override;
    bool PutFramePixels(GINFO* info, const uint8_t* pixels, int32_t pitch) override;
    bool EndWrite() override;

private:
    cIVXFile* Output();
    bool DoBeginWrite(int32_t frames);

    cKJAutoRefCount<cIVXFile> mFileOutput;
    cKJAutoRefCount<cIVXDBSerialRecordAsIVXFile> mRecordOutput;
    bool mWriting = false;
    GINSTANCE* mInstance = nullptr;
    int32_t mCodec = 0;
    uint32_t mRefCount = 0;
};

// The image factory, and the resource factory of image buffer resources (type 0x856DDBAC). Plain
// reference count; one thread at a time uses a factory.
class cVXPixovFactory : public cIVXPixovFactory, public cVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0xA2FFB5D3;
    static constexpr uint32_t kImageBufferResourceType = 0x856DDBAC;

    cVXPixovFactory() = default;
    cVXPixovFactory(const cVXPixovFactory&) = delete;
    cVXPixovFactory& operator=(const cVXPixovFactory&) = delete;
    ~cVXPixovFactory() override = default;

    // Answers 1 and cIVXPixovFactory::kIID; other ids go to the resource-factory side.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool LoadFromFile(const char* path, cIVXBuffer* buffer, int32_t colorType) override;
    bool LoadFromFile(const char* path, cIVXBuffer** buffer, int32_t colorType) override;
    bool SaveToFile(const char* path, cIVXBuffer* buffer, const cKJRect& rect, uint32_t quality) override;
    bool SaveToFile(const char* path, cIVXBuffer* buffer, uint32_t quality) override;
    bool LoadFromFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, int32_t colorType) override;
    bool CreateFromFile(cIVXFile* file, int32_t codec, cIVXBuffer** buffer, int32_t colorType) override;
    bool LoadFromResource(const cVXPersistResourceKey& key, int32_t codec, cIVXBuffer* buffer,
                          int32_t colorType) override;
    bool CreateFromResource(const cVXPersistResourceKey& key, int32_t codec, cIVXBuffer** buffer,
                            int32_t colorType) override;
    bool LoadFromSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                              int32_t colorType) override;
    bool CreateFromSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer** buffer,
                                int32_t colorType) override;
    bool SaveToFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, const cKJRect& rect,
                    uint32_t quality) override;
    bool SaveToFile(cIVXFile* file, int32_t codec, cIVXBuffer* buffer, uint32_t quality) override;
    bool SaveToResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment, int32_t codec,
                        cIVXBuffer* buffer, const cKJRect& rect, uint32_t quality) override;
    bool SaveToResource(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment, int32_t codec,
                        cIVXBuffer* buffer, uint32_t quality) override;
    bool SaveToSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                            const cKJRect& rect, uint32_t quality) override;
    bool SaveToSerialRecord(cIVXPersistDBSerialRecord* record, int32_t codec, cIVXBuffer* buffer,
                            uint32_t quality) override;

    // Image buffer resources (the resource types library's cVXPersistBufferResource): created in the
    // default or the given colour type, read by content and written as PNG at quality 100.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t colorType,
                        cIVXUnknown* outer) override;
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    using cVXPersistResourceFactory::CreateInstance;

    // Pixel translation between codec rows and buffers; the buffer is ready and sized by the record.
    bool TranslatePixovToVXBuffer(const GINFO* info, const uint8_t* pixels, cIVXBuffer* buffer);
    bool TranslateVXBufferToPixov(cIVXBuffer* buffer, const cKJRect& rect, const GINFO* info,
                                  uint8_t* pixels);

    // A new buffer with one reference through the component registry, or null.
    static cIVXBuffer* CreateBuffer();

private:
    bool LoadWithReader(cIVXPixovReader* reader, int32_t codec, cIVXBuffer* buffer, int32_t colorType);
    bool SaveWithWriter(cIVXPixovWriter* writer, int32_t codec, cIVXBuffer* buffer, const cKJRect& rect,
                        uint32_t quality);
    bool TranslatePixov24ToVXBufferARGB4444Dither(const GINFO* info, const uint8_t* pixels, uint8_t* bits,
                                                  int32_t stride);

    uint32_t mRefCount = 0;
    int32_t mDefaultColorType = 1;
    bool mDithering = true;
    std::vector<uint8_t> mScratch;
    std::vector<uint32_t> mDitherWork;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXPixovReader);
VXCOM_DECLARE_FACTORY_PAIR(cVXPixovWriter);
VXCOM_DECLARE_FACTORY_PAIR(cVXPixovFactory);
