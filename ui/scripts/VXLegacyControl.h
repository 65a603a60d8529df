#pragma once

#include <cstdint>
#include <map>

#include "framework/KJWinProcInterfaces.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// The control made for every "LEGACY" tag: picks the window's class from "clsid" and "iid", creates it,
// applies the kind's and the common properties in two passes around the window's Init, attaches it, and
// writes it back as a tag. All legacy controls share one vocabulary, built from the kinds' vocabulary
// functions by the first control and released by the last. Plain count (destroyed when Release finds a
// count below 2). Main thread only.
class cVXLegacyControl final : public cIVXScriptableControl,
                               public cIVXRenderControl,
                               public cIVXLegacyControl {
public:
    static constexpr uint32_t kCLSID = 0xFA450242;

    // A kind's property reader: (window, properties, first pass).
    using tInterpretFunction = bool (*)(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                        bool first);
    // A kind's vocabulary function: adds its words to the shared vocabulary and registers the kind.
    using tVocabularyFunction = void (*)(cIVXScriptVocab* vocabulary);

    // The rows of the vocabulary table, in the order they run; a kind fills its own row.
    static constexpr uint32_t kVocabularyRows = 22;
    static tVocabularyFunction sVocabularyFunctions[kVocabularyRows];

    // The shared vocabulary, or null while no legacy control lives.
    static cIVXScriptVocab* spLocalVocab;
    // Interface id to the kind's reader, and class id to interface id; the first entry for a key stays.
    static std::map<uint32_t, tInterpretFunction> sInterpretVocab;
    static std::map<uint32_t, uint32_t> sCLSIDtoIIDMap;
    // Adds a kind's map entries (a vocabulary function calls it).
    static void RegisterKind(uint32_t clsid, uint32_t iid, tInterpretFunction reader);

    static void ControlVocabularyVXWinCommon(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinCommon(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                               bool first);
    // framed window, tabbed folders view, custom window
    static void ControlVocabularyQX3WinGen(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesQX3WinGen(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                             bool first);
    static void ControlVocabularyVXWinFolders(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinFolders(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                bool first);
    static void ControlVocabularyVXWinCustom(cIVXScriptVocab* vocabulary);
    // Does nothing: the custom window has no properties of its own.
    static bool InterpretPropertiesVXWinCustom(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                               bool first);
    // flat rectangle, static text, text editor, list box, combo box
    static void ControlVocabularyVXWinFlatRect(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinFlatRect(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                 bool first);
    static void ControlVocabularyVXWinText(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinText(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                             bool first);
    static void ControlVocabularyVXWinTextEdit(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinTextEdit(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                 bool first);
    static void ControlVocabularyVXWinListBox(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinListBox(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                bool first);
    static void ControlVocabularyVXWinCombo(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinCombo(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                              bool first);
    // file browser, tree view, grid
    static void ControlVocabularyVXWinFileBrowser(cIVXScriptVocab* vocabulary);
    // The first pass does the kind's work; the second applies again what the browser's Init resets.
    static bool InterpretPropertiesVXWinFileBrowser(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                    bool first);
    static void ControlVocabularyVXWinTreeView(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinTreeView(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                 bool first);
    static void ControlVocabularyVXWinGrid(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinGrid(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                             bool first);

    // Line input, option group, outline and text ticker; each writer gets the kind's interface of its row.
    static void ControlVocabularyVXWinLineInput(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinLineInput(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                  bool first);
    static bool ScriptFragmentVXWinLineInput(void* lineInput, cIVXString& text);
    static void ControlVocabularyVXWinOptGrp(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinOptGrp(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                               bool first);
    static bool ScriptFragmentVXWinOptGrp(void* optionGroup, cIVXString& text);
    static void ControlVocabularyVXWinOutline(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinOutline(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                bool first);
    static bool ScriptFragmentVXWinOutline(void* outline, cIVXString& text);
    static void ControlVocabularyVXWinTextTicker(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinTextTicker(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                   bool first);
    static bool ScriptFragmentVXWinTextTicker(void* ticker, cIVXString& text);
    // button, bitmap, slider, scroll bar, spinner, image scroll bar
    static void ControlVocabularyVXWinBtn(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinBtn(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                            bool first);
    static void ControlVocabularyVXWinBMP(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinBMP(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                            bool first);
    static void ControlVocabularyVXWinSlider(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinSlider(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                               bool first);
    static void ControlVocabularyVXWinScrollbar(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinScrollbar(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                  bool first);
    static void ControlVocabularyVXWinSpinner(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinSpinner(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                bool first);
    static void ControlVocabularyVXWinScrollbar2(cIVXScriptVocab* vocabulary);
    static bool InterpretPropertiesVXWinScrollbar2(cIVXWin* window, const cVXScriptPropertyArray& properties,
                                                   bool first);

    cVXLegacyControl();
    cVXLegacyControl(const cVXLegacyControl&) = delete;
    cVXLegacyControl& operator=(const cVXLegacyControl&) = delete;

    static cIVXUnknown* Create();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetParameters(const cVXScriptPropertyArray& properties) override;
    cIVXScriptVocab* GetControlVocabulary() override;
    uint32_t GetID() override;
    bool SetID(uint32_t id) override;
    bool SetOwnControl(bool own) override;
    bool ImplementInterface(cIVXScriptableControlSet* set, uint32_t index, uint32_t iid,
                            cIVXVariant* value) override;
    bool SetParent(cIVXScriptableControl* parent) override;

    bool Render(cIVXDrawContext* driver) override;
    bool SetArea(const cKJRect& area) override;
    bool GetArea(cKJRect& area) override;
    bool ControlEvent(const cKJPoint& point, uint32_t code) override;

    cIVXWin* GetControl() override;
    bool ForceControl(cIVXWin* window) override;
    bool UseWinProc(cIVXWinProc* procedure) override;
    bool GetScriptFragment(cIVXString** fragment) override;

private:
    ~cVXLegacyControl();

    // Creates `clsid` as a window when it is a window class a script may name.
    bool CreateWindowOfClass(uint32_t clsid);
    bool DoExceptions(bool first);

    // The live controls that hold a reference to spLocalVocab.
    static uint32_t sVocabularyHolders;

    uint32_t mRefCount = 0;
    bool mHoldsVocabulary = false;
    cKJAutoRefCount<cIVXWin> mWindow;
    cKJAutoRefCount<cIVXWin> mParentWindow;
    cKJAutoRefCount<cIVXWinProc> mWinProc;
    bool mOwnWindow = false;
};

// The window parameters the readers keep for the writer.
constexpr uint32_t kScriptClassIDParam = 0xE85EEBDE;
constexpr uint32_t kScriptInterfaceIDParam = 0x08D6E462;
constexpr uint32_t kScriptKeyParamBase = 0xDAA3B860;
constexpr uint32_t kScriptValueParamBase = 0xFAA3BE85;

// The writers of the button, bitmap, slider, scroll bar, spinner and image scroll bar (the kind table's
// rows 6-9, 11 and 19): each gets the window's interface of its kind.
bool ScriptFragmentVXWinBtn(void* button, cIVXString& text);
bool ScriptFragmentVXWinBMP(void* bitmap, cIVXString& text);
bool ScriptFragmentVXWinSlider(void* slider, cIVXString& text);
bool ScriptFragmentVXWinScrollbar(void* scrollbar, cIVXString& text);
bool ScriptFragmentVXWinSpinner(void* spinner, cIVXString& text);
bool ScriptFragmentVXWinScrollbar2(void* scrollbar, cIVXString& text);

bool SetWinScriptKeyParam(cIVXWin* window, uint32_t group, uint32_t instance, uint32_t n);
bool SetWinScriptUint32Param(cIVXWin* window, uint32_t value, uint32_t n);
bool SetWinScriptStringParam(cIVXWin* window, const cIVXString& text, uint32_t n);

// Loaders: the service's resource factory first, then the resource manager. A string property is the
// UI-text string (type 0x2026960B) of the group and instance, unless the substitution hook names a key of
// the application's string file for it; then it is that entry, and false when the entry is missing.
cIVXBuffer* LoadScriptImage(const cVXPersistResourceKey& key);
cIVXBuffer* LoadScriptImageByID(uint32_t group, uint32_t instance);
bool LoadScriptString(uint32_t group, uint32_t instance, cIVXString& text);

// The string-file key standing in for a string property (group, instance), or null for none.
using tScriptStringSubstitution = const char* (*)(uint32_t group, uint32_t instance);
// Installs the hook LoadScriptString asks (null: none, as at start and in the installer). Main thread.
void SetScriptStringSubstitution(tScriptStringSubstitution hook);
tScriptStringSubstitution GetScriptStringSubstitution();
// The editor's substitutions, which it installs: of the application's texts (group 0x7F8760BB), 0x40002
// while sChangeTooltip is set, 0x40001 and 0x40009 while sDotMacUploadSwitch is set, come from the
// packaging entries of the string file.
const char* EditorScriptStringSubstitution(uint32_t group, uint32_t instance);

// Switches the packaging screen sets around its upload dialogs.
extern bool sChangeTooltip;
extern bool sDotMacUploadSwitch;

// The window procedure given to framed windows made from scripts: answers their Init and Shutdown
// messages. Its count also holds the script library's director.
class cVXDummyWinProc final : public cIVXWinProc {
public:
    static constexpr uint32_t kMsgInit = 0xA2BF8AD0;
    static constexpr uint32_t kMsgShutdown = 0xA2BF8AD1;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    bool DoWinMsg(cIVXWin* window, uint32_t type, uint32_t data1, uint32_t data2, uint32_t data3) override;

private:
    uint32_t mRefCount = 0;
};
