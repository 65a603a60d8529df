/*
 * Gives interfaces one common set of compile-time descriptors, so that two interfaces declaring
 * the same attribute agree on its id, name, kind and default flags. An interface names a constant
 * in its cAttributes class, and questions to a behaviour object then go by the id, the first value
 * of the entry. The kind and the flags are set separately, and the flags do not follow from the
 * kind. The constants stand in order of their text names, and a table of pointers after them
 * repeats that order by hand, so a new descriptor has to be entered in both places.
 */
#pragma once

#include "event/VXAttributeInfo.h"

// The shared attribute descriptors of the system. Each interface that declares one of these attributes
// registers the constant unchanged or, as a receiver, a copy with its own direction (WithFlags). The
// constants are constant-initialised, so no registration can see one unfilled.
namespace nVXEvent::nAttributes {

// The eight axis ids are neither consecutive nor in the order of the axis numbers: kAxis5 is
// 0x7B6600B9, which lies above kAxis6 at 0x7B65FD56. Code that handles a range of axes therefore
// has to name each constant and cannot compute an id from kAxis1 and an index.
inline constexpr cAttributeInfo kAxis1{0xBB6C7808, "Axis1", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis2{0x3B6C780F, "Axis2", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis3{0xFB6C7CDA, "Axis3", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis4{0xFB65FD4A, "Axis4", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis5{0x7B6600B9, "Axis5", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis6{0x7B65FD56, "Axis6", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis7{0xDB6600D0, "Axis7", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kAxis8{0xBB66017F, "Axis8", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4};
// Descriptors of kind kValue all carry flags 12, which is the bits 4 and 8 together. The behaviour
// type test registers this one unchanged and expects to read 12 back through the object.
inline constexpr cAttributeInfo kBoneID{0xC9DE8B96, "BoneID", 1, 0x7B22DD0F, cAttributeInfo::kValue, 12};
// The four bone attributes have four different fourth values, so they cannot stand in for one
// another even though their kind and flags agree.
inline constexpr cAttributeInfo kBoneOrientation{0x9B5B3506, "BoneOrientation",      1,
                                                 0x7B5B34D5, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kBoneTransform{0x9B59FB00, "BoneTransform",        1,
                                               0x9B5645F2, cAttributeInfo::kValue, 12};
// The fourth value 0x7B5B330C also appears on kLightColor, kMaterialFloat3 and the three kMoveTo
// requests. It is no key for an attribute; only the first value tells these apart.
inline constexpr cAttributeInfo kBoneTranslation{0xFB5B3383, "BoneTranslation",      1,
                                                 0x7B5B330C, cAttributeInfo::kValue, 12};
// The fourth value 0x7B256782 is used by notifications and requests alike, but by none of the
// kValue descriptors, so it does not tell the kind either.
inline constexpr cAttributeInfo kBoundsUpdated{
    0xDD041F30, "BoundsUpdated", 1, 0x7B256782, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kBuildGeometry{
    0xBBB112F6, "BuildGeometry", 1, 0x7B256782, cAttributeInfo::kNotification, 8};
// Despite the word Event in its name this is a request, not a notification. Its flags are 8, where
// requests here otherwise carry 4; kHandleGeometryNodeUpdated is the one other exception.
inline constexpr cAttributeInfo kCanvasCloseEvent{0xED016522, "CanvasCloseEvent",       1,
                                                  0x7B256782, cAttributeInfo::kRequest, 8};
inline constexpr cAttributeInfo kCanvasEvent{
    0x1B637474, "CanvasEvent", 1, 0x7B637514, cAttributeInfo::kNotification, 8};
// The text name is the same "CanvasEvent" as that of the descriptor above, while the id and the
// flags differ (4 here, 8 there). A search by name would find two entries, so the id has to be
// used. The shared name is also why this constant stands here and not under G.
inline constexpr cAttributeInfo kGameCanvasEvent{
    0x2985E85D, "CanvasEvent", 1, 0x7B637514, cAttributeInfo::kNotification, 4};
inline constexpr cAttributeInfo kCanvasSizeMoveEvent{0x3B6DECD1, "CanvasSizeMoveEvent",         1,
                                                     0xFB6DEC65, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kChangeFloorViewed{0xE987650C, "ChangeFloorViewed",      1,
                                                   0xBB22DD03, cAttributeInfo::kRequest, 4};
// The two heading requests, this one and kStartHeadingRelative, share the fourth value of the axis
// requests and not that of the start and continue movement requests.
inline constexpr cAttributeInfo kContHeadingRelative{0x6C8FFFA9, "ContHeadingRelative",    1,
                                                     0xBB22DD17, cAttributeInfo::kRequest, 4};
// Six requests form a start and continue pair for each of rotation, translation and zoom, and all
// six share the fourth value 0x5B661BFD. Changing it on one would break the match with its
// partner.
inline constexpr cAttributeInfo kContinueRotMovement{0xBC17E41C, "ContinueRotMovement",    1,
                                                     0x5B661BFD, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kContinueTransMovement{0x1C17E40E, "ContinueTransMovement",  1,
                                                       0x5B661BFD, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kContinueZoomMovement{0x9C17E415, "ContinueZoomMovement",   1,
                                                      0x5B661BFD, cAttributeInfo::kRequest, 4};
// This entry and kDeviceEvent agree in everything but id and name. A receiver that registers one
// does not thereby register the other, as each id is an attribute of its own.
inline constexpr cAttributeInfo kCurrentDeviceEvent{0xCA7CCBBC, "CurrentDeviceEvent",          1,
                                                    0x3B6C3E0A, cAttributeInfo::kNotification, 8};
// The same pairing holds for the render scene events: equal fourth value, kind and flags, with
// separate ids for the current-device form and the plain one.
inline constexpr cAttributeInfo kCurrentDeviceRenderSceneEvent{
    0x2B5745F8, "CurrentDeviceRenderSceneEvent", 1, 0xCB573DA1, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kDeviceEvent{
    0x9B6C3E15, "DeviceEvent", 1, 0x3B6C3E0A, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kDeviceRenderSceneEvent{0xEB573DB7, "DeviceRenderSceneEvent",      1,
                                                        0xCB573DA1, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kDevicesChanged{
    0x1BF6E8A1, "DevicesChanged", 1, 0x7B256782, cAttributeInfo::kNotification, 8};
// Unlike kStartRotMovement and kContinueRotMovement, which use 0x5B661BFD, the ending request has
// the fourth value 0x7B256782. The three steps of a rotation therefore cannot be treated as one
// uniform group.
inline constexpr cAttributeInfo kEndRotMovement{0xCBC63AAB, "EndRotMovement",         1,
                                                0x7B256782, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kFlipCatalogPage{0x69790FEE, "FlipCatalogPage",        1,
                                                 0xBB22DD03, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kGeometryNodeUpdated{0x9BB24282, "GeometryNodeUpdated",         1,
                                                     0x7B256782, cAttributeInfo::kNotification, 8};
// Notifications mostly carry flags 8, but this one carries 12. The others with 12 are
// kIncludeInPartitionStateChanged, kPartitioningUpdateReqStateChanged and kViewerUpdated, so flags
// 12 alone do not mark a value.
inline constexpr cAttributeInfo kGraphConnChanged{
    0x7B54C99C, "GraphConnChanged", 1, 0x3B5CB427, cAttributeInfo::kNotification, 12};
// The request counterpart of kGeometryNodeUpdated. The two share the fourth value and flags 8, and
// differ in kind, id and name.
inline constexpr cAttributeInfo kHandleGeometryNodeUpdated{0x2A7E3A48, "HandleGeometryNodeUpdated", 1,
                                                           0x7B256782, cAttributeInfo::kRequest,    8};
inline constexpr cAttributeInfo kIncludeInPartitionStateChanged{
    0xCC6C9992, "IncludeInPartitionStateChanged", 1, 0x7B256782, cAttributeInfo::kNotification, 12};
inline constexpr cAttributeInfo kKeyEvent{
    0x5B63748B, "KeyEvent", 1, 0x1B6377B0, cAttributeInfo::kNotification, 8};
// The third value is 0 for the light, material float, morph weight, field of view and clip
// descriptors, and 1 for the rest. A 0 occurs only with kind kValue, but not every value has it:
// the bone attributes and kShapeColor have 1.
inline constexpr cAttributeInfo kLightColor{0x29DE3049, "LightColor",           0,
                                            0x7B5B330C, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kLightConeAngle{0x29DE5328, "LightConeAngle",       0,
                                                0xBB22DD17, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kLightConePenumbra{0x49DE5331, "LightConePenumbra",    0,
                                                   0xBB22DD17, cAttributeInfo::kValue, 12};
// Sorted among the light values by its name, but a notification with flags 8 and third value 1.
// Code that treats the kLight constants as one group must leave it out.
inline constexpr cAttributeInfo kLightDependentAttributesChanged{
    0x69F75EBA, "LightDependentAttributesChanged", 1, 0x7B256782, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kLightDiffuseScale{0xE9D24D51, "LightDiffuseScale",    0,
                                                   0xBB22DD17, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kLightFalloffRate{0x49E37821, "LightFalloffRate",     0,
                                                  0xBB22DD17, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kLightRange{0x0A5622E9, "LightRange",           0,
                                            0xBB22DD17, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kLightRelSpecularScale{0x69DE427A, "LightRelSpecularScale", 0,
                                                       0xBB22DD17, cAttributeInfo::kValue,  12};
inline constexpr cAttributeInfo kMaterialBindingsUpdated{0x3D44B140, "MaterialBindingsUpdated",     1,
                                                         0x2C27F3DE, cAttributeInfo::kNotification, 8};
// The four material floats each have a different fourth value, and their ids rise by uneven steps:
// 0xB0, 0xB6, 0xBC and 0xC0 in the last byte. As with the axes, an id cannot be computed from the
// number in the name.
inline constexpr cAttributeInfo kMaterialFloat1{0x09F5FDB0, "MaterialFloat1",       0,
                                                0xBB22DD17, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kMaterialFloat2{0x09F5FDB6, "MaterialFloat2",       0,
                                                0x9B5B3300, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kMaterialFloat3{0x09F5FDBC, "MaterialFloat3",       0,
                                                0x7B5B330C, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kMaterialFloat4{0x09F5FDC0, "MaterialFloat4",       0,
                                                0x5B5B331A, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kMorphWeight{0x69C7EB40, "MorphWeight",          0,
                                             0xBB22DD17, cAttributeInfo::kValue, 12};
// Key and mouse notifications have the same kind and flags but different fourth values, 0x1B6377B0
// for keys and 0xFB637610 here.
inline constexpr cAttributeInfo kMouseEvent{
    0x1B637482, "MouseEvent", 1, 0xFB637610, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kMoveTo{0xBB661105, "MoveTo", 1, 0x7B5B330C, cAttributeInfo::kRequest, 4};
// This id is kMoveTo's plus one, 0xBB661106 after 0xBB661105, and the fourth value, kind and flags
// are equal. One wrong digit would select the other valid request without any error from the
// compiler.
inline constexpr cAttributeInfo kMoveToImmediateAndStopMotion{0xBB661106, "MoveToImmediateAndStopMotion", 1,
                                                              0x7B5B330C, cAttributeInfo::kRequest,       4};
inline constexpr cAttributeInfo kMoveToRelative{0x9B66110A, "MoveToRelative",         1,
                                                0x7B5B330C, cAttributeInfo::kRequest, 4};
// The two orient requests share the fourth value 0x5B5B331A with kMaterialFloat4 and kShapeColor,
// whereas the move requests use that of kMaterialFloat3.
inline constexpr cAttributeInfo kOrient{0xCCB772E6, "Orient", 1, 0x5B5B331A, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kOrientRelative{0x2C851DF7, "OrientRelative",         1,
                                                0x5B5B331A, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kPartCountUpdated{
    0xEDF79966, "PartCountUpdated", 1, 0x7B256782, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kPartitioningUpdateReqStateChanged{
    0x0A884A15, "PartitioningUpdateReqStateChanged", 1, 0x7B256782, cAttributeInfo::kNotification, 12};
inline constexpr cAttributeInfo kPauseGame{0x2BCCEC1A, "PauseGame", 1, 0x7B256782, cAttributeInfo::kRequest,
                                           4};
inline constexpr cAttributeInfo kPostedMsgEvent{
    0x278FDC1F, "PostedMsgEvent", 1, 0x7B22DD0F, cAttributeInfo::kNotification, 8};
inline constexpr cAttributeInfo kReset{0x0AFC791D, "Reset", 1, 0x7B256782, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kRestorePosition{0x4BBD1A98, "RestorePosition",        1,
                                                 0x7B22DD0F, cAttributeInfo::kRequest, 4};
// Differs from kRestorePosition only in id and name, so the choice between the two forms lies
// wholly in which attribute is sent.
inline constexpr cAttributeInfo kRestorePositionWithoutInterpolation{
    0xEDD2F89E, "RestorePositionWithoutInterpolation", 1, 0x7B22DD0F, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kRotateLeft{0xFCF566CD, "RotateLeft", 1, 0x7B256782, cAttributeInfo::kRequest,
                                            4};
inline constexpr cAttributeInfo kRotateRight{
    0xBCF566D5, "RotateRight", 1, 0x7B256782, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kSavePosition{0xEBBD1A55, "SavePosition",           1,
                                              0x7B22DD0F, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kSelectNextKivo{0xC9592D24, "SelectNextKivo",         1,
                                                0x7B256782, cAttributeInfo::kRequest, 4};
// The game mode request has a fourth value that no other descriptor here uses, while kSetGameSpeed
// shares 0xBB22DD03 with kChangeFloorViewed and kFlipCatalogPage.
inline constexpr cAttributeInfo kSetGameMode{
    0x293F04E6, "SetGameMode", 1, 0xA93F0CD0, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kSetGameSpeed{0x493F050F, "SetGameSpeed",           1,
                                              0xBB22DD03, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kShapeColor{0x8C798726, "ShapeColor",           1,
                                            0x5B5B331A, cAttributeInfo::kValue, 12};
inline constexpr cAttributeInfo kStartHeadingRelative{0x8C8EA211, "StartHeadingRelative",   1,
                                                      0xBB22DD17, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kStartRotMovement{0x9C17E418, "StartRotMovement",       1,
                                                  0x5B661BFD, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kStartTransMovement{0x5C17E3EB, "StartTransMovement",     1,
                                                    0x5B661BFD, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kStartZoomMovement{0xBC17E412, "StartZoomMovement",      1,
                                                   0x5B661BFD, cAttributeInfo::kRequest, 4};
// A notification with flags 4, as kGameCanvasEvent is; the other notifications carry 8 or 12. The
// flags follow the individual descriptor, so they should not be assumed from the kind.
inline constexpr cAttributeInfo kSubordinateListChanged{0x1D05597B, "SubordinateListChanged",      1,
                                                        0x9D054E5E, cAttributeInfo::kNotification, 4};
inline constexpr cAttributeInfo kToggleBoolOption{0x29876643, "ToggleBoolOption",       1,
                                                  0x7B22DD0F, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kViewerFOV{0x4D40C00F, "ViewerFOV", 0, 0xBB22DD17, cAttributeInfo::kValue,
                                           12};
inline constexpr cAttributeInfo kViewerNearFarClip{0x4D40C014, "ViewerNearFarClip",    0,
                                                   0x9B5B3300, cAttributeInfo::kValue, 12};
// The field of view and clip entries before this one are values with third value 0, whereas this
// is a notification with third value 1. It shares only flags 12 with them.
inline constexpr cAttributeInfo kViewerUpdated{
    0xEB0EC49A, "ViewerUpdated", 1, 0x7B256782, cAttributeInfo::kNotification, 12};
// The four zoom requests agree in all but id and name, so a handler has to branch on the id to
// know the direction and whether the Max form was asked for.
inline constexpr cAttributeInfo kZoomIn{0x9B65FB1F, "ZoomIn", 1, 0x7B256782, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kZoomInMax{0xCBBD0C23, "ZoomInMax", 1, 0x7B256782, cAttributeInfo::kRequest,
                                           4};
inline constexpr cAttributeInfo kZoomOut{0x7B65FB6B, "ZoomOut", 1, 0x7B256782, cAttributeInfo::kRequest, 4};
inline constexpr cAttributeInfo kZoomOutMax{0xCBBD0C3A, "ZoomOutMax", 1, 0x7B256782, cAttributeInfo::kRequest,
                                            4};

// All of them, in the order above.
inline constexpr const cAttributeInfo* kSharedAttributes[] = {
    &kAxis1,
    &kAxis2,
    &kAxis3,
    &kAxis4,
    &kAxis5,
    &kAxis6,
    &kAxis7,
    &kAxis8,
    &kBoneID,
    &kBoneOrientation,
    &kBoneTransform,
    &kBoneTranslation,
    &kBoundsUpdated,
    &kBuildGeometry,
    &kCanvasCloseEvent,
    &kCanvasEvent,
    &kGameCanvasEvent,
    &kCanvasSizeMoveEvent,
    &kChangeFloorViewed,
    &kContHeadingRelative,
    &kContinueRotMovement,
    &kContinueTransMovement,
    &kContinueZoomMovement,
    &kCurrentDeviceEvent,
    &kCurrentDeviceRenderSceneEvent,
    &kDeviceEvent,
    &kDeviceRenderSceneEvent,
    &kDevicesChanged,
    &kEndRotMovement,
    &kFlipCatalogPage,
    &kGeometryNodeUpdated,
    &kGraphConnChanged,
    &kHandleGeometryNodeUpdated,
    &kIncludeInPartitionStateChanged,
    &kKeyEvent,
    &kLightColor,
    &kLightConeAngle,
    &kLightConePenumbra,
    &kLightDependentAttributesChanged,
    &kLightDiffuseScale,
    &kLightFalloffRate,
    &kLightRange,
    &kLightRelSpecularScale,
    &kMaterialBindingsUpdated,
    &kMaterialFloat1,
    &kMaterialFloat2,
    &kMaterialFloat3,
    &kMaterialFloat4,
    &kMorphWeight,
    &kMouseEvent,
    &kMoveTo,
    &kMoveToImmediateAndStopMotion,
    &kMoveToRelative,
    &kOrient,
    &kOrientRelative,
    &kPartCountUpdated,
    &kPartitioningUpdateReqStateChanged,
    &kPauseGame,
    &kPostedMsgEvent,
    &kReset,
    &kRestorePosition,
    &kRestorePositionWithoutInterpolation,
    &kRotateLeft,
    &kRotateRight,
    &kSavePosition,
    &kSelectNextKivo,
    &kSetGameMode,
    &kSetGameSpeed,
    &kShapeColor,
    &kStartHeadingRelative,
    &kStartRotMovement,
    &kStartTransMovement,
    &kStartZoomMovement,
    &kSubordinateListChanged,
    &kToggleBoolOption,
    &kViewerFOV,
    &kViewerNearFarClip,
    &kViewerUpdated,
    &kZoomIn,
    &kZoomInMax,
    &kZoomOut,
    &kZoomOutMax,
};

} // namespace nVXEvent::nAttributes
