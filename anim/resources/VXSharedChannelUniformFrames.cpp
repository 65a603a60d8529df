/*
 * Holds a channel as whole frames sampled at 30 per second, with 1000 ticks to the second, so a
 * frame's index alone gives its time. Evaluation turns ticks into a frame index and blends that
 * frame with its successor through the channel type's strategy; before the first and from the last
 * frame on, it copies the end frame. The channel type therefore has to be set before frames can be
 * evaluated, zeroed or read from a stream. Persisting, the static test and the clamping all work
 * on the same frame list.
 */
#include "anim/resources/VXSharedChannelUniformFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXEventKey.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

// The frame number of a tick, rounded toward zero and saturated (stored ticks may be anything).
int64_t FrameOf(float ticks) {
    // 50 ticks give 1.5 and so frame 1; -50 ticks give -1.5 and so frame -1, which lies later than
    // the tick.
    const float frame = 30.0f * ticks / 1000.0f;
    // The negated test also catches a tick that is no number, which becomes frame 0. The bounds
    // matter because converting a float outside the integer's range is undefined in C++.
    if (!(frame > -2147483648.0f)) {
        return frame != frame ? 0 : INT32_MIN;
    }
    return frame < 2147483648.0f ? static_cast<int64_t>(frame) : INT32_MAX;
}

float FrameTicks(int64_t frame) {
    return static_cast<float>(frame) * 1000.0f / 30.0f;
}

// Two distinct type objects still match when component count and strategy agree. Both pointers
// must be non-null, which the caller checks first.
bool SameType(cIChannelType* a, cIChannelType* b) {
    return a == b ||
           (a->NumComponents() == b->NumComponents() && a->ChannelStrategy() == b->ChannelStrategy());
}

void CopyFrame(cIChannelData* out, const cIChannelData* frame) {
    out->SetData(frame->Data());
    out->SetBaseDataEnabled(frame->IsBaseDataEnabled());
}

} // namespace

bool cSharedChannelUniformFrames::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cISharedChannelUniformFrames::kIID) {
        *out = static_cast<cISharedChannelUniformFrames*>(this);
        AddRef();
        return true;
    }
    return cSharedChannel::QueryInterface(iid, out);
}

cVXPersistTypeInfo cSharedChannelUniformFrames::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSharedChannelUniformFrames")), kCLSID, kVersion};
}

bool cSharedChannelUniformFrames::WriteTo(cIVXPersistWriter* writer) const {
    bool written = writer->WriteTypeInfo(TypeInfo()) && cSharedChannel::WriteTo(writer) &&
                   writer->SWriteUint32(NumFrames());
    // An empty channel ends with its count of 0; ReadFrom stops at the same place and expects no
    // flag word.
    if (mFrames.empty()) {
        return written;
    }
    // One flag word, taken from frame 0, serves the whole list, and ReadFrom gives it to each
    // frame it builds.
    written = written && writer->SWriteUint32(mFrames[0]->IsBaseDataEnabled() ? 1 : 0);
    const uint32_t floats = ChannelType() != nullptr ? ChannelType()->NumFloats() : 0;
    std::vector<float> values(floats, 0.0f);
    for (const cKJAutoRefCount<cIChannelData>& frame : mFrames) {
        // A frame of a narrower type is padded with zeros, so the block stays readable.
        const uint32_t own = frame->ChannelType() != nullptr ? frame->ChannelType()->NumFloats() : 0;
        std::fill(values.begin(), values.end(), 0.0f);
        // The smaller of the two float counts also cuts a wider frame down to the channel type's
        // size, keeping each stored frame equally long.
        std::copy_n(frame->Data(), std::min(own, floats), values.begin());
        written = written && writer->SWriteFloat32Array(values.data(), floats);
    }
    return written;
}

bool cSharedChannelUniformFrames::ReadFrom(cIVXPersistReader* reader) {
    // The type info leads the block and has to be consumed, though its version is not used.
    reader->ReadTypeInfo();
    if (!cSharedChannel::ReadFrom(reader)) {
        return false;
    }
    const uint32_t count = reader->SReadUint32();
    // A count of 0 is a valid empty channel and succeeds, unless the 0 came from a failed read.
    if (count == 0 || ReadFailed(reader)) {
        return !ReadFailed(reader);
    }
    const bool baseData = reader->SReadUint32() != 0;
    cIChannelType* type = ChannelType();
    if (type == nullptr) {
        // Without a type the frames cannot be sized, so nothing after them can be found either.
        return false;
    }
    const uint32_t floats = type->NumFloats();
    // The count is outside data: walked, never reserved; a frame cut short is not kept.
    for (uint32_t i = 0; i < count && !ReadFailed(reader); ++i) {
        cKJAutoRefCount<cIChannelData> frame(new cChannelData());
        // Init has to come before the read, which fills the frame's data block in place.
        frame->Init(type);
        frame->SetBaseDataEnabled(baseData);
        if (reader->SReadFloat32Array(frame->DataBlock(), floats) && !ReadFailed(reader)) {
            AddFrame(frame);
        }
    }
    return !ReadFailed(reader);
}

bool cSharedChannelUniformFrames::ChannelData(float ticks, uint32_t*, cIChannelData* out) const {
    cIChannelType* type = ChannelType();
    if (out == nullptr || out->ChannelType() == nullptr || type == nullptr ||
        !SameType(out->ChannelType(), type) || mFrames.empty()) {
        return false;
    }
    // Also a tick that is no number: frame 0 is the only frame it can mean.
    if (!(ticks >= 0.0f)) {
        CopyFrame(out, mFrames.front());
        return true;
    }
    const int64_t e = FrameOf(ticks);
    const int64_t last = static_cast<int64_t>(mFrames.size()) - 1;
    // A single frame ends here too, as does a saturated tick. Past this point e + 1 is a valid
    // index.
    if (e >= last) {
        CopyFrame(out, mFrames.back());
        return true;
    }
    // Frame e's weight: 1 at its own time, 0 at frame e + 1's.
    const float w = 30.0f * (FrameTicks(e + 1) - ticks) / 1000.0f;
    // For 40 ticks e is 1 and frame 2 lies at 66.67, so w = 30 × 26.67 / 1000 = 0.8: frame 1
    // counts 0.8 and frame 2 counts 0.2.
    type->ChannelStrategy()->Interp(out, mFrames[static_cast<std::size_t>(e)], w,
                                    mFrames[static_cast<std::size_t>(e + 1)], 1.0f - w, false);
    return true;
}

// Zeroes the frames between start and end in place. With ten frames, 100 to 200 ticks covers
// frames 3 to 6, but both ends lie exactly on a frame, so just 4 and 5 are cleared; with seven
// frames, 6 is the last one and is cleared as well.
void cSharedChannelUniformFrames::ClampToZero(float start, float end, float, bool flag) {
    cIChannelType* type = ChannelType();
    if (type == nullptr || type->ChannelStrategy() == nullptr || start > end || (flag && start == end)) {
        return;
    }
    const int64_t count = static_cast<int64_t>(mFrames.size());
    // Frames that lie exactly on an end keep their values, except frame 0 at start and the last at end.
    int64_t first = FrameOf(start);
    const float firstTicks = FrameTicks(first);
    if (firstTicks < start || (firstTicks == start && first > 0)) {
        ++first;
    }
    int64_t last = FrameOf(end);
    const float lastTicks = FrameTicks(last);
    // Rounding toward zero puts a negative end on a later frame: -10 ticks give frame 0, and
    // stepping back to -1 makes the range empty.
    if (lastTicks > end || (lastTicks == end && last < count - 1)) {
        --last;
    }
    if (last < first || first >= count || last < 0) {
        return;
    }
    const int64_t to = std::min(last, count - 1);
    // Both indexes may lie outside the list, so they are brought into it before any frame is
    // touched.
    for (int64_t k = std::max<int64_t>(first, 0); k <= to; ++k) {
        type->ChannelStrategy()->Zero(mFrames[static_cast<std::size_t>(k)]);
    }
}

float cSharedChannelUniformFrames::DurationTicks() const {
    // Duration counts the intervals, not the frames: four frames span three intervals, or 100
    // ticks.
    return mFrames.size() < 2 ? 0.0f : 1000.0f * static_cast<float>(mFrames.size() - 1) / 30.0f;
}

bool cSharedChannelUniformFrames::IsBaseDataReturned() const {
    return !mFrames.empty() && mFrames[0]->IsBaseDataEnabled();
}

// Compares each later frame with frame 0 exactly, without a tolerance, and stores the answer in
// the static flag. An empty or one-frame channel counts as static, and a value that is no number
// makes two or more frames non-static.
bool cSharedChannelUniformFrames::ComputeIsDataStatic() {
    bool isStatic = true;
    if (!mFrames.empty()) {
        const cIChannelData* first = mFrames[0];
        cIChannelType* type = ChannelType() != nullptr ? ChannelType() : first->ChannelType();
        const uint32_t floats = type != nullptr ? type->NumFloats() : 0;
        for (std::size_t k = 1; k < mFrames.size() && isStatic; ++k) {
            for (uint32_t i = 0; i < floats; ++i) {
                if (mFrames[k]->Data(i) != first->Data(i)) {
                    isStatic = false;
                    break;
                }
            }
        }
    }
    SetIsDataStatic(isStatic);
    return isStatic;
}

void cSharedChannelUniformFrames::OptimizeStaticData() {
    if (ComputeIsDataStatic()) {
        // Frame 0 stays, since it holds the constant value; the duration drops to 0 with it.
        while (mFrames.size() > 1) {
            mFrames.pop_back();
        }
    }
}

// The index must be from 0 to the frame count minus 1 and is not checked. Later frames move down
// by one, which also shifts their times.
void cSharedChannelUniformFrames::RemoveFrame(int32_t index) {
    mFrames.erase(mFrames.begin() + index);
}

// Looks for the same frame object, not for equal values; a start at or past the end gives -1.
int32_t cSharedChannelUniformFrames::IndexOfFrame(const cIChannelData* frame, uint32_t start) const {
    for (std::size_t k = start; k < mFrames.size(); ++k) {
        if (mFrames[k] == frame) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSharedChannelUniformFrames() {
    return static_cast<nVXSceneDBAnim::cISharedChannelUniformFrames*>(
        new nVXSceneDBAnim::cSharedChannelUniformFrames());
}

uint32_t VXCOM_nVXSceneDBAnim_cSharedChannelUniformFramesCLSID() {
    return nVXSceneDBAnim::cSharedChannelUniformFrames::kCLSID;
}
