#pragma once

#include <cstdint>

#include "d3demu/D3DShaderText.h"

// The translator's, assembler's and disassembler's entry points (d3demu/D3DShaderText.h) and what
// the shader code of this folder shares with them.

// True for the output register types 4, 5, 6, 8 and 9.
bool D3DShader_IsOutputReg(uint32_t registerType);
