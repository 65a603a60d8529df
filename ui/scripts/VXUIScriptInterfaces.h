#pragma once

#include <cstdint>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"
#include "ui/scripts/VXScriptInterfaces.h"

// The interfaces between the UI-script service, the controls one run makes and the set that holds them.
// Main thread only. Objects returned are borrowed unless stated.

class cIVXBuffer;
class cIVXDrawContext;
class cIVXWin;
class cIVXWinProc;
class cIVXScriptableControlSet;

// One object made from one script tag.
class cIVXScriptableControl : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1A356083;

    // Makes (and attaches) the control's window from the tag's properties.
    virtual bool SetParameters(const cVXScriptPropertyArray& properties) = 0;
    // The vocabulary the tag's property names are read with, borrowed.
    virtual cIVXScriptVocab* GetControlVocabulary() = 0;
    // The window's id, 0 without a window.
    virtual uint32_t GetID() = 0;
    virtual bool SetID(uint32_t id) = 0;
    // Whether destroying the control removes and shuts down its window.
    virtual bool SetOwnControl(bool own) = 0;
    virtual bool ImplementInterface(cIVXScriptableControlSet* set, uint32_t index, uint32_t iid,
                                    cIVXVariant* value) = 0;
    // The window of `parent` (when it is a legacy control) becomes the parent of this control's window.
    virtual bool SetParent(cIVXScriptableControl* parent) = 0;

protected:
    ~cIVXScriptableControl() = default;
};

class cIVXRenderControl : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5A356159;

    virtual bool Render(cIVXDrawContext* driver) = 0;
    virtual bool SetArea(const cKJRect& area) = 0;
    virtual bool GetArea(cKJRect& area) = 0;
    virtual bool ControlEvent(const cKJPoint& point, uint32_t code) = 0;

protected:
    ~cIVXRenderControl() = default;
};

class cIVXLegacyControl : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9A4527CB;

    // The window, borrowed; null when none was made or forced.
    virtual cIVXWin* GetControl() = 0;
    virtual bool SetOwnControl(bool own) = 0;
    // Holds `window` instead of the current one; the own-window flag is unchanged.
    virtual bool ForceControl(cIVXWin* window) = 0;
    virtual bool UseWinProc(cIVXWinProc* procedure) = 0;
    // The window as one script tag in a new string with one reference for the caller; false without a
    // window.
    virtual bool GetScriptFragment(cIVXString** fragment) = 0;

protected:
    ~cIVXLegacyControl() = default;
};

// The controls of one script run, in the order they were made.
class cIVXScriptableControlSet : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1A35608A;

    virtual cVXArray<cIVXScriptableControl*>& AsVXArray() = 0;
    // Holds the control and appends it; false for null.
    virtual bool Insert(cIVXScriptableControl* control) = 0;
    // The first control with the id, or null.
    virtual cIVXScriptableControl* GetByID(uint32_t id) = 0;
    virtual cIVXScriptableControl* GetByIndex(uint32_t index) = 0;
    virtual cIVXWin* GetByIDAsIVXWin(uint32_t id) = 0;
    virtual cIVXWin* GetByIndexAsIVXWin(uint32_t index) = 0;
    virtual bool SetOwnControls(bool own) = 0;
    virtual uint32_t GetSize() = 0;
    // ImplementInterface on each control answering `iid`, in order, until one returns false.
    virtual bool ThroughClass(uint32_t iid, cIVXVariant* value) = 0;

protected:
    ~cIVXScriptableControlSet() = default;
};

class cIVXRenderControlSet : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFA35615F;

    virtual bool Render(cIVXDrawContext* driver) = 0;
    // The last control whose area holds the point first, until one handles the event.
    virtual bool ControlEvent(const cKJPoint& point, uint32_t code) = 0;

protected:
    ~cIVXRenderControlSet() = default;
};

// An optional loader a program installs on the service; the property loaders ask it before the resource
// manager.
class cIVXUIScriptServiceResourceFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8AA22237;

    // An image buffer with one reference, or null.
    virtual cIVXBuffer* VXUIScriptLoadBuffer(const cVXPersistResourceKey& key) = 0;
    // A string with one reference, or null.
    virtual cIVXString* VXUIScriptLoadString(const cVXPersistResourceKey& key) = 0;
    virtual bool VXUIScriptLoadString(const cVXPersistResourceKey& key, cIVXString& text) = 0;

protected:
    ~cIVXUIScriptServiceResourceFactory() = default;
};

// Builds window trees from UI scripts (system service 0x5A356E15).
class cIVXUIScriptService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFA3562FA;
    static constexpr uint32_t kServiceID = 0x5A356E15;

    // Runs the script under `parent` (null: the main window) and returns the window of control id
    // `controlId` with one reference, or null. Every window of the run stays in the tree.
    virtual cIVXWin* CreateWindowFromScript(const cVXPersistResourceKey& key, cIVXWin* parent,
                                            uint32_t controlId) = 0;
    virtual bool CreateWindowFromScript(const cVXPersistResourceKey& key, cIVXWin* parent, uint32_t controlId,
                                        uint32_t iid, void** out) = 0;
    // The run's control set with one reference for the caller, or null when the run failed.
    virtual cIVXScriptableControlSet* ExecuteScriptString(const cIVXString& script) = 0;
    virtual cIVXScriptableControlSet* ExecuteScriptFile(const cIVXString& path) = 0;
    virtual cIVXScriptableControlSet* ExecuteScriptResource(const cVXPersistResourceKey& key) = 0;
    // Made on first use; borrowed; null when it cannot be made.
    virtual cIVXScriptTerp* GetScriptInterpreter() = 0;
    virtual cIVXUIScriptServiceResourceFactory* GetResourceFactory() = 0;
    virtual bool SetResourceFactory(cIVXUIScriptServiceResourceFactory* factory) = 0;

protected:
    ~cIVXUIScriptService() = default;
};

class cIVXUILegacyScriptService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x7A4A48ED;

    // Pushes a control around `parent` (not owned) for the next run's top-level tags.
    virtual bool SetLegacyParent(cIVXWin* parent) = 0;
    // Every control made afterwards gets `procedure` (null allowed).
    virtual bool SetLegacyWinProc(cIVXWinProc* procedure) = 0;

protected:
    ~cIVXUILegacyScriptService() = default;
};

// The plain window a tag gets when its class cannot be made.
class cIVXWinCustom : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x678D1E84;

    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIVXWinCustom() = default;
};
