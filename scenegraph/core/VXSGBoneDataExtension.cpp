/*
 * Keeps a bone's axes, stretch factor and joint orientation as a scene graph extension, and
 * carries them through cloning, display text and the persist stream. The setters only store, with
 * no check or notification. ReadFrom and WriteTo must go through the fields in the same order,
 * with the version from the type information deciding whether an orientation follows. The two free
 * functions at the end provide creation and the class id.
 */
#include "scenegraph/core/VXSGBoneDataExtension.h"

#include <new>

#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

// Any value outside 0 to 2 gives the fallback letter, which covers both the none setting (3) and
// unknown numbers from a stream.
char AxisLetter(int32_t axis, char other) {
    switch (axis) {
    case 0:
        return 'X';
    case 1:
        return 'Y';
    case 2:
        return 'Z';
    default:
        return other;
    }
}

} // namespace

// Only the orientation needs setting here, since the other fields have initialisers in the class.
// The identity quaternion has its 1 in the last element.
cBoneDataExtension::cBoneDataExtension() {
    mJointOrientation.Set(nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>(0.0f, 0.0f, 0.0f, 1.0f));
}

// Clone depends on this list: a field added to the class but not here would silently get its
// default value in each copy.
cBoneDataExtension::cBoneDataExtension(const cBoneDataExtension& source)
    : cExtension(source), mHeadingOffsetAxis(source.mHeadingOffsetAxis), mMirrorAxis(source.mMirrorAxis),
      mStretchAxis(source.mStretchAxis), mStretchFactor(source.mStretchFactor),
      mJointOrientation(source.mJointOrientation) {}

cBoneDataExtension::~cBoneDataExtension() = default;

bool cBoneDataExtension::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The pointer must be that of the interface's own subobject, because the caller turns the void
    // pointer back into that type. The added reference belongs to the caller.
    if (iid == cIBoneDataExtension::kIID) {
        *out = static_cast<cIBoneDataExtension*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

cIExtension* cBoneDataExtension::Clone() const {
    return new cBoneDataExtension(*this);
}

bool cBoneDataExtension::Supports(uint32_t iid) const {
    return iid == cIBoneDataExtension::kIID || cExtension::Supports(iid);
}

const char* cBoneDataExtension::ExtensionName() const {
    return "bone_data";
}

void cBoneDataExtension::ExtensionDataString(cIVXString& out) const {
    const char heading = AxisLetter(mHeadingOffsetAxis, 'N');
    // The mirror axis has no none setting, so an unknown value shows as X, while the other two
    // show N.
    const char mirror = AxisLetter(mMirrorAxis, 'X');
    const char stretch = AxisLetter(mStretchAxis, 'N');
    if (mStretchFactor == 1.0f) {
        out.Sprintf("(H%c M%c S%c)", heading, mirror, stretch);
    } else {
        // A new extension with its factor set to 1.25 reads "(HN MX SY:1.25)". A factor of 1.001
        // also comes this way, though its two decimals print as 1.00.
        out.Sprintf("(H%c M%c S%c%c%3.2f)", heading, mirror, stretch, ':',
                    static_cast<double>(mStretchFactor));
    }
}

bool cBoneDataExtension::ReadFrom(cIVXPersistReader* reader) {
    // The version is kept because the orientation at the end of the block depends on it. If the
    // extension block then fails, no field of this class has changed.
    const cVXPersistTypeInfo info = reader->ReadTypeInfo();
    if (!cExtension::ReadFrom(reader)) {
        return false;
    }
    // The axes are held as plain integers, so a number outside the enums is kept and written back
    // unchanged.
    mHeadingOffsetAxis = reader->SReadSint32();
    mMirrorAxis = reader->SReadSint32();
    mStretchAxis = reader->SReadSint32();
    mStretchFactor = reader->SReadFloat32();
    // A version 3 block ends after the factor, so reading four more floats would eat into whatever
    // follows it.
    if (info.version >= 4) {
        float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // On failure the orientation keeps its old value, but the axes and factor have already
        // been replaced.
        if (!reader->SReadFloat32Array(values, 4)) {
            return false;
        }
        mJointOrientation.Set(nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>(values[0], values[1],
                                                                                       values[2], values[3]));
    }
    return true;
}

cVXPersistTypeInfo cBoneDataExtension::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cBoneDataExtension")), kCLSID, kVersion};
}

// The chain stops at the first write that fails. The orientation is always written, which is right
// only while kVersion is at least 4; a further field needs a higher version and a matching test in
// ReadFrom.
bool cBoneDataExtension::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cExtension::WriteTo(writer) &&
           writer->SWriteSint32(mHeadingOffsetAxis) && writer->SWriteSint32(mMirrorAxis) &&
           writer->SWriteSint32(mStretchAxis) && writer->SWriteFloat32(mStretchFactor) &&
           writer->SWriteFloat32Array(mJointOrientation.Elements(), 4);
}

void cBoneDataExtension::SetHeadingOffsetAxis(tHeadingOffsetAxis axis) {
    mHeadingOffsetAxis = axis;
}

void cBoneDataExtension::SetMirrorAxis(tMirrorAxis axis) {
    mMirrorAxis = axis;
}

void cBoneDataExtension::SetStretchAxis(tStretchAxis axis) {
    mStretchAxis = axis;
}

void cBoneDataExtension::SetStretchFactor(float factor) {
    mStretchFactor = factor;
}

void cBoneDataExtension::SetJointOrientation(const nVXNumerics::cQuaternionf& orientation) {
    mJointOrientation = orientation;
}

cIBoneDataExtension::tHeadingOffsetAxis cBoneDataExtension::HeadingOffsetAxis() const {
    return static_cast<tHeadingOffsetAxis>(mHeadingOffsetAxis);
}

cIBoneDataExtension::tMirrorAxis cBoneDataExtension::MirrorAxis() const {
    return static_cast<tMirrorAxis>(mMirrorAxis);
}

cIBoneDataExtension::tStretchAxis cBoneDataExtension::StretchAxis() const {
    return static_cast<tStretchAxis>(mStretchAxis);
}

float cBoneDataExtension::StretchFactor() const {
    return mStretchFactor;
}

// The reference is to the member itself, so it follows later changes and must not outlive the
// extension.
const nVXNumerics::cQuaternionf& cBoneDataExtension::JointOrientation() const {
    return mJointOrientation;
}

} // namespace nVXSceneGraph

// A failed allocation returns null instead of throwing, and the casts keep it null.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecBoneDataExtension() {
    return static_cast<nVXSceneGraph::cIBoneDataExtension*>(new (std::nothrow)
                                                                nVXSceneGraph::cBoneDataExtension());
}

uint32_t VXCOM_nVXSceneGraph_cBoneDataExtensionCLSID() {
    return nVXSceneGraph::cBoneDataExtension::kCLSID;
}
