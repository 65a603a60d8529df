#pragma once

#include <cstddef>
#include <cstdint>

#include "d3demu/D3D9Types.h"

class ID3DXBuffer_Mac;

// Direct3D shader tokens to ARB program text, and the shader assembler and disassembler.
//
// Token walks never read past what the caller gives: `tokenCount` is the number of 32-bit words
// readable at `tokens` (the length of the caller's buffer or file). A caller that only has a bare
// pointer passes kShaderBareTokenLimit, and the walk stops there. A stream whose end token is not
// within the words it may read is refused like any other untranslatable stream.

// The most tokens a walk reads from a pointer whose length is not known.
constexpr size_t kShaderBareTokenLimit = 65536;

// The token that ends every stream.
constexpr DWORD kShaderEndToken = 0x0000FFFF;

// Translates a shader model 1.x token stream into the text of an ARB program ("!!ARBvp1.0", or
// "!!ARBfp1.0" for pixel-shader versions). The result is allocated with malloc and the caller frees
// it with free; null when the tokens cannot be translated (null pointer, no version token, a version
// above 1.x, an instruction outside the supported subset, a register type without a name, no end
// token within `tokenCount` words). Byte-reversed streams are translated like streams in this
// machine's order. Uses one process-wide scratch table: translations must not run concurrently.
// The program's constant array covers the highest constant register the program reads; a program that
// reads constants relative to the address register may reach any register of the device, and its array
// covers `relativeConstants` registers (the device's vertex-shader constants) when that is more.
char* D3DShader_CompileToARB(const DWORD* tokens, size_t tokenCount = kShaderBareTokenLimit,
                             uint32_t relativeConstants = 0);

// Assembles vertex-shader assembly text (NUL-terminated) into tokens. Returns a new buffer with one
// reference that the caller releases, or null for a null text or a pixel-shader text. Anything the
// assembler does not recognise is skipped.
ID3DXBuffer_Mac* D3DShader_Assemble(const char* text);

// Disassembles a token stream into text. `*out` is set to null first; on success it receives a new
// buffer (text and NUL, one reference) when `out` is not null, and the result is true. False when
// the first token is not a version token or no end token lies within `tokenCount` words.
bool D3DShader_Disassemble(const DWORD* tokens, ID3DXBuffer_Mac** out,
                           size_t tokenCount = kShaderBareTokenLimit);
