#pragma once

#include "text/KJString.h"

// The installer's resource set-up, a base of its application object: reads the registration file
// ("Sys/Resources.ini" of the data folder) into the framework's registry and creates the resource
// factories and database segments it names.
//
// The file has three sections of key=value entries: "ResourceFactories" (resource type = factory class,
// numbers "0x" hexadecimal or decimal; category "CN_PRF"), "DBSegments" (segment id = class id ";" path,
// both hexadecimal; category "CN_PDBS"; the keys "BEGIN_GROUP" and "END_GROUP" only mark groups) and
// "DBSegmentDirectoryFiles" (loose-file associations; category "CN_DBSDF", registered only). A path may
// hold "%DataDirectory%" and "%Language%", each replaced at its first place.
class cKJAppResourceInitializer {
public:
    static constexpr const char* SZ_SECTION_RESOURCEFACTORIES = "ResourceFactories";
    static constexpr const char* SZ_SECTION_DBSEGMENT = "DBSegments";
    static constexpr const char* SZ_SECTION_DBSEGMENTDIRECTORYFILES = "DBSegmentDirectoryFiles";

    cKJAppResourceInitializer() = default;
    cKJAppResourceInitializer(const cKJAppResourceInitializer&) = delete;
    cKJAppResourceInitializer& operator=(const cKJAppResourceInitializer&) = delete;
    virtual ~cKJAppResourceInitializer() = default;

    // Keeps the data folder with every separator made '\', then LoadRegistry and, when it succeeded,
    // CreateRegisteredObjects; true when both did.
    virtual bool SetupResources(const cKJString& dataDirectory, const cKJString& registrationFile,
                                const cKJString& fallbackFile);

    // Registers the entries of the registration file, or of the fallback when it is missing, section by
    // section in file order. False when neither file exists.
    bool LoadRegistry(const cKJString& registrationFile, const cKJString& fallbackFile);
    // Creates the factories of "CN_PRF", then, when that walk succeeded, the segments of "CN_PDBS"; false
    // without a registry service or when a walk fails.
    bool CreateRegisteredObjects();

    // Ini-file callbacks (context: the initializer): one registry entry per file entry. Segment paths are
    // registered with '\' separators: the registry keeps a value only up to its first '/'.
    static void RegisterResourceFactoryCallback(const cKJString& key, const cKJString& value, void* context);
    static void RegisterDBSegmentCallback(const cKJString& key, const cKJString& value, void* context);
    static void RegisterDBSegmentDirectoryFilesCallback(const cKJString& key, const cKJString& value,
                                                        void* context);
    // Registry callback (context: the initializer): creates, opens read-only and registers one segment;
    // a segment that fails a step is released.
    static void CreateDBSegmentCallback(const cIVXString& key, const cIVXString& value, void* context);

    const cKJString& GetDataDirectory() const { return mDataDirectory; }

private:
    cKJString mDataDirectory;
};
