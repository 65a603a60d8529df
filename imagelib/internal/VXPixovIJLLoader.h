#pragma once

#include <cstdint>

// Keeps the state of the vendor JPEG library for the factory: its module handle and whether a load was
// attempted. The factory never loads the library itself; the JPEG codec does.
class cVXPixovIJLLoader {
public:
    // Forgets a stored handle.
    ~cVXPixovIJLLoader();

    // Before each load and save: marks the load as attempted while no library is held.
    static void MarkAttempted();
    static bool LoadAttempted() { return bLoadAttempted; }

private:
    static inline void* hDllIntelJpeg = nullptr;
    static inline bool bLoadAttempted = false;
};
