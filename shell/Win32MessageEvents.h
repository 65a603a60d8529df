#pragma once

#include <cstdint>

#include "host/VXHostEvents.h"
#include "shell/Win32Message.h"

// Where the message loop's host events come from and how they become messages. PeekMessageA takes
// one event from the event source, offers it to the installed handlers (the shell's own and those
// of the windows) and, when none takes it, has the translator turn it into a message.
//
// Threads: everything here belongs to the main thread, except that the event source is also woken
// from other threads by posts.

namespace KRN {

// Event-generation switches. PeekMessageA narrows them to its filter while it takes an event and
// restores them afterwards; the handlers and the translator read them. Main thread.
extern bool mGenerateMouseMovedEvents;  // initially true
extern bool mGenerateModifierKeyEvents; // initially true
extern bool mGenerateUpdateEvents;      // initially true
extern uint16_t mEventMask;             // initially 0xFFFF; bit 0x0040 stands for update events
// The Command key acts as the Control key; TranslateMessage makes control characters of
// Command-letter combinations. Initially false.
extern bool mRemapCommandToControl;

// Makes the message loop take its events from `source` (borrowed: it must outlive its use).
// Null restores the built-in headless source, which never has events. Set it on the main thread
// while no other thread posts.
void SetEventSource(vx::host::EventSource* source);
// The source in use. Any thread.
vx::host::EventSource& GetEventSource();

// A handler of host events: true when it took the event, which then makes no message.
typedef bool (*EventHandlerProc)(const vx::host::Event& event, void* context);
// Installs a handler; handlers are asked newest first. Installing the same pair again does nothing.
void InstallEventHandler(EventHandlerProc handler, void* context);
// False when the pair was not installed.
bool RemoveEventHandler(EventHandlerProc handler, void* context);

// The translation of an event that no handler took: true when it filled `msg`.
typedef bool (*EventTranslatorProc)(const vx::host::Event& event, tagMSG* msg);
// Null removes the translator; untaken events are then dropped.
void SetEventTranslator(EventTranslatorProc translator);

// Offers an event to the handlers; true when one took it. Handlers may install or remove handlers.
bool DispatchEvent(const vx::host::Event& event);
// Translates an event; false (msg untouched) without a translator or when it makes no message.
bool TranslateEvent(const vx::host::Event& event, tagMSG* msg);

} // namespace KRN
