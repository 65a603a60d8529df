#pragma once

#include <cstdint>

// The interfaces of the most used system services; each is declared by the library that implements the
// service.
class cIVXMessageServer;
class cIVXMessageServer2;
class cIVXTestServiceMgr;
class cIVXRealtimeDebugDisplay;
class cIVXGraphicSystem;
class cIVXPersistResourceManager;
class cIVXWinMgr;
class cIVXWinCtrlMgr;
class cIVXSoundService;
class cIVXFontSys;
class cIVXFileSystem;
class cIVXLanguageManager;
class cKJString;

// Getters of the common system services, for hot code: each asks the installed framework once
// (GetSystemService with the service id and interface id below) and keeps the answer as a plain pointer.
//
// The returned pointer is borrowed: no reference is added, and the caller must not release it. It stays
// valid while the framework holds the service. A getter returns null when no framework is installed or
// no service under its id answers its interface, and looks again at its next call; once it has found a
// service it never looks again, until ResetServiceCaches.
//
// Any thread may call a getter; two threads that find the cache empty both look the service up and
// store the same pointer.
namespace KJ {

// First-generation message server: service 0x64063387, interface 0xC1085722.
cIVXMessageServer* MS();
// Second-generation message server: service 0x04FA845B, interface 0x652294C7.
cIVXMessageServer2* MS2();
// Test-service manager: service 0x8BF5E368, interface 0x8BF5E36D. Nothing in the programs registers it.
cIVXTestServiceMgr* QV();
// Real-time debug display: service 0x8414A2C2, interface 0x6054A2FB.
cIVXRealtimeDebugDisplay* RDD();
// Graphic system: service 0xC416025C, interface 0x0073283C.
cIVXGraphicSystem* GS();
// Resource manager: service 0x056B906E, interface 0x656B8EFC.
cIVXPersistResourceManager* RM();
// Window manager: service 0xA417445E, interface 0x000005A4.
cIVXWinMgr* WM();
// Control factory: service 0xC2C2EB0F, interface 0x22C2EB1F.
cIVXWinCtrlMgr* WCM();
// Sound service: service 0x23CECBA0, interface 0x106077D2. Nothing in the programs registers it.
cIVXSoundService* SS();
// Font system: service 0x20673960, interface 0x00673960.
cIVXFontSys* FO();
// File-system service: service 0x2073215D, interface 0xE0203660.
cIVXFileSystem* FS();
// Language manager: service 0x441E5070, interface 0x0054B7D5.
cIVXLanguageManager* LM();

// Plays a control's sound through the sound service: a sound event of the category is made for the id
// and played, and released in every case. False for sound id 0, without a sound service, or when the
// service cannot make or play the sound.
bool PlayControlSound(uint32_t category, uint32_t soundId);

// Copies the file-system service's plug-in directory into `directory`; leaves it unchanged when no
// file-system service is registered.
void PDir(cKJString& directory);

// Empties every getter's cache. The framework object calls it when it releases its service table, so
// that no getter hands out a service that has gone; a test calls it before it removes the framework it
// installed. Main thread, while no other thread calls a getter.
void ResetServiceCaches();

} // namespace KJ
