#include "d3demu/D3DShader.h"

// The two built-in vertex programs that stand for shaders neither translated nor emulated, chosen
// by the shaders' token hash.

namespace {

// Position by c[4] to c[7], the colour passed through.
constexpr char kUnskinnedProgram[] = "!!ARBvp1.0\n"
                                     "#pragma dcl_normal0 0\n"
                                     "#pragma dcl_position0 1\n"
                                     "#pragma dcl_color0 2\n"
                                     "ATTRIB v0 = vertex.attrib[0];\n"
                                     "ATTRIB v1 = vertex.attrib[1];\n"
                                     "ATTRIB v2 = vertex.attrib[2];\n"
                                     "OUTPUT oPos = result.position;\n"
                                     "OUTPUT oD0 = result.color.primary;\n"
                                     "PARAM c[8] = { program.env[0..7] };\n"
                                     "TEMP r0, r1;\n"
                                     "MOV r0, v1;\n"
                                     "MOV r1, v0;\n"
                                     "DP4 oPos.x, v1, c[4];\n"
                                     "DP4 oPos.y, v1, c[5];\n"
                                     "DP4 oPos.z, v1, c[6];\n"
                                     "DP4 oPos.w, v1, c[7];\n"
                                     "MOV oD0, v2;\n"
                                     "END\n";

// Four bones blended by the weights x, y, z and 1 - x - y - z. Bone b keeps its first two rows in
// c[56 + 3b] and c[57 + 3b] (the third is their cross product) and its translation in c[58 + 3b];
// the skinned position is then transformed by c[0] to c[3].
constexpr char kSkinnedProgram[] = "!!ARBvp1.0\n"
                                   "#pragma dcl_normal0 0\n"
                                   "#pragma dcl_position0 1\n"
                                   "#pragma dcl_blendindices0 2\n"
                                   "#pragma dcl_blendweight0 3\n"
                                   "#pragma dcl_color0 4\n"
                                   "ATTRIB v0 = vertex.attrib[0];\n"
                                   "ATTRIB v1 = vertex.attrib[1];\n"
                                   "ATTRIB v2 = vertex.attrib[2];\n"
                                   "ATTRIB v3 = vertex.attrib[3];\n"
                                   "ATTRIB v4 = vertex.attrib[4];\n"
                                   "OUTPUT oPos = result.position;\n"
                                   "OUTPUT oD0 = result.color.primary;\n"
                                   "PARAM c52 = { 0, 0.5, 1, 2 };\n"
                                   "PARAM c50 = { 765.01001, -1, 1, 4 };\n"
                                   "PARAM c51 = { 255, 3, 0.5, 0.0001 };\n"
                                   "PARAM c[96] = { program.env[0..95] };\n"
                                   "TEMP r0, r1, r2, r3, r4, r5, r6, r7, r8, r9;\n"
                                   "ADDRESS a0;\n"
                                   "MOV r0, v0;\n"
                                   "MUL r1, v2, c51.y;\n"
                                   "MOV r2, v1;\n"
                                   "MOV r2.w, c52.z;\n"
                                   "MOV r9, v3;\n"
                                   "MOV r9.w, c52.z;\n"
                                   "DP4 r9.w, c50.yyyz, r9;\n"
                                   // Bone 0 starts the three blended rows r7, r8, r0.
                                   "ARL a0.x, r1.x;\n"
                                   "MOV r3, c[a0.x + 56];\n"
                                   "MOV r4, c[a0.x + 57];\n"
                                   "XPD r5, r3, r4;\n"
                                   "MOV r6, c[a0.x + 58];\n"
                                   "MOV r3.w, r6.x;\n"
                                   "MOV r4.w, r6.y;\n"
                                   "MOV r5.w, r6.z;\n"
                                   "MUL r7, r3, r9.x;\n"
                                   "MUL r8, r4, r9.x;\n"
                                   "MUL r0, r5, r9.x;\n"
                                   "ARL a0.x, r1.y;\n"
                                   "MOV r3, c[a0.x + 56];\n"
                                   "MOV r4, c[a0.x + 57];\n"
                                   "XPD r5, r3, r4;\n"
                                   "MOV r6, c[a0.x + 58];\n"
                                   "MOV r3.w, r6.x;\n"
                                   "MOV r4.w, r6.y;\n"
                                   "MOV r5.w, r6.z;\n"
                                   "MAD r7, r3, r9.y, r7;\n"
                                   "MAD r8, r4, r9.y, r8;\n"
                                   "MAD r0, r5, r9.y, r0;\n"
                                   "ARL a0.x, r1.z;\n"
                                   "MOV r3, c[a0.x + 56];\n"
                                   "MOV r4, c[a0.x + 57];\n"
                                   "XPD r5, r3, r4;\n"
                                   "MOV r6, c[a0.x + 58];\n"
                                   "MOV r3.w, r6.x;\n"
                                   "MOV r4.w, r6.y;\n"
                                   "MOV r5.w, r6.z;\n"
                                   "MAD r7, r3, r9.z, r7;\n"
                                   "MAD r8, r4, r9.z, r8;\n"
                                   "MAD r0, r5, r9.z, r0;\n"
                                   "ARL a0.x, r1.w;\n"
                                   "MOV r3, c[a0.x + 56];\n"
                                   "MOV r4, c[a0.x + 57];\n"
                                   "XPD r5, r3, r4;\n"
                                   "MOV r6, c[a0.x + 58];\n"
                                   "MOV r3.w, r6.x;\n"
                                   "MOV r4.w, r6.y;\n"
                                   "MOV r5.w, r6.z;\n"
                                   "MAD r7, r3, r9.w, r7;\n"
                                   "MAD r8, r4, r9.w, r8;\n"
                                   "MAD r0, r5, r9.w, r0;\n"
                                   "DP4 r3.x, r2, r7;\n"
                                   "DP4 r3.y, r2, r8;\n"
                                   "DP4 r3.z, r2, r0;\n"
                                   "MOV r3.w, c52.z;\n"
                                   "DP4 oPos.x, r3, c[0];\n"
                                   "DP4 oPos.y, r3, c[1];\n"
                                   "DP4 oPos.z, r3, c[2];\n"
                                   "DP4 oPos.w, r3, c[3];\n"
                                   "MOV oD0, v4;\n"
                                   "END\n";

} // namespace

// The result points at constant text with static lifetime, so a caller may keep the pointer and
// must not free it. A hash that is not listed gives null, which means there is no built-in program
// for it. The match is on the hash alone and no tokens are compared, so a new case needs a hash
// that belongs to one shader only. Two cases with equal hashes would not compile.
const char* HardcodedTranslationToARB(uint32_t hash) {
    switch (hash) {
    // This program multiplies the position attribute as it was fetched, w included, by its four
    // rows. A position supplied with three components gets w = 1 from GL, so the w components of
    // the rows are then added once as the translation. Its PARAM array ends at c[7], so a row
    // beyond that needs a larger array as well.
    case kUnskinnedProgramHash:
        return kUnskinnedProgram;
    // Bone numbers are multiplied by 3 first, so that a0 steps over whole bones: number 2 becomes
    // 6 and reads c[62], c[63] and c[64]. With c[96] declared, bone 12 is the last that fits, at
    // c[92] to c[94]. The fourth weight is the DP4 of (-1, -1, -1, 1) with (x, y, z, 1), so
    // weights 0.5, 0.25 and 0.125 leave 0.125. The translation is placed in the rows' w and
    // blended with them; because the position's w is set to 1, the DP4 with each blended row adds
    // it once.
    case kSkinnedProgramHash:
        return kSkinnedProgram;
    default:
        return nullptr;
    }
}
