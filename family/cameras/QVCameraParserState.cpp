/*
 * Reads camera definitions from a script and turns them into controllers. Init fills the table of
 * type names, and RegisterCommands makes this object the parser's state and adds the commands. A
 * "camera" line appends a cQVCameraSpec to mDefinitions, and the other commands write to the last
 * one in that list, so their meaning depends on the order of the lines. AddControllersToManager
 * then creates or updates one controller per definition, matched by name, and remembers the
 * manager for Shutdown.
 */
#include "family/cameras/QVCameraParserState.h"

#include <cmath>
#include <utility>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserIBaseParser.h"
#include "family/cameras/QVCameraControllerManager.h"
#include "family/cameras/QVCameraGenericController.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"

namespace {

using nVXCommandParser::cIArguments;
using nVXCommandParser::ThrowFormatted;

// Degrees to radians, in single precision as the script's angles are stored.
constexpr float kDegreesToRadians = 0.017453292f;

// Starting entries for the type table. Four names lead to the same smooth controller class, so
// they differ in name only as far as this table goes.
const struct {
    const char* name;
    uint32_t classID;
} kBuiltInTypes[] = {
    {"SmoothKivos1", cQVCameraParserState::kSmoothControllerCLSID},
    {"Neighborhood", cQVCameraParserState::kSmoothControllerCLSID},
    {"Live", cQVCameraParserState::kSmoothControllerCLSID},
    {"Build", cQVCameraParserState::kSmoothControllerCLSID},
    {"Mouse", 0x8AF06940},
    {"Maya", 0xAAFC73D2},
    {"Animated", 0xCD374E0F},
};

using tCommand = nVXCommandParser::cCommandT<cQVCameraParserState>;

// A number of the script. A value too large for a float reads as infinity (and an expression may give NaN):
// a camera placed on one cannot move or be saved in a state that loads again, so the command is refused.
float FiniteFloat(nVXCommandParser::cIBaseParser& parser, const char* text, float scale = 1.0f) {
    // The scale is applied before the test, so the number checked is the one stored: 90 degrees
    // becomes about 1.5708.
    const float value = parser.ParseFloatExpression(text) * scale;
    if (!std::isfinite(value)) {
        ThrowFormatted("Camera numbers must be finite");
    }
    return value;
}

// The numbers of one list argument: its items, split as the command language splits a line, each an
// expression of its own.
std::vector<float> FloatList(nVXCommandParser::cIBaseParser& parser, const char* text, float scale = 1.0f) {
    nVXCommandParser::cArguments items;
    items.SplitIntoArguments(text, false, false);
    std::vector<float> values;
    values.reserve(static_cast<size_t>(items.NumArguments()));
    for (int32_t i = 0; i < items.NumArguments(); ++i) {
        values.push_back(FiniteFloat(parser, items[i], scale));
    }
    return values;
}

// Every item after the command name, switches included, must be there.
void ExpectArgumentCount(cIArguments& arguments, int32_t count) {
    // The command name is item 0 and is counted as well: "smoothing 5 10" has three items and
    // meets a count of 2.
    if (arguments.NumArguments() - 1 != count) {
        ThrowFormatted("Wrong number of arguments");
    }
}

// A per-distance list must have one entry per zoom distance once distances were given.
void CheckPerDistance(const cQVCameraSpec& definition, const std::vector<float>& values, const char* what) {
    // The comparison is with the distances read so far, so the "zoom" line has to come before the
    // lists it should govern. After three distances, a list of two is refused; before any, every
    // length passes.
    if (!definition.mZoomDistances.empty() && values.size() != definition.mZoomDistances.size()) {
        ThrowFormatted("Must have the same number of %s as distances", what);
    }
}

// Adds to what is there, so repeating a command lengthens its list instead of replacing it.
void Append(std::vector<float>& list, const std::vector<float>& values) {
    list.insert(list.end(), values.begin(), values.end());
}

class cTypeCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(1);
        // An unknown name stores class 0 without an error here; OnEndBlock refuses it when the
        // block closes. A second "type" line in the block replaces the first.
        mState->CurrentDefinition().mControllerClassID = mState->ClassOfType(values[0]);
    }
    const char* Name() const override { return "type"; }
};

// Has two forms. "camera name type" is complete on one line, while "camera name" opens a block
// that must contain a valid "type" line. Either way the new definition becomes the last in the
// list, the one later commands change.
class cCameraCommand : public nVXCommandParser::cBlockCommandT<cQVCameraParserState> {
    using tBase = nVXCommandParser::cBlockCommandT<cQVCameraParserState>;

public:
    void OnRegister(nVXCommandParser::cIBaseParser* parser, nVXCommandParser::cState* state) override {
        tBase::OnRegister(parser, state);
        // Registered with the block and not with the parser, unlike the other setting commands.
        RegisterCommand(new cTypeCommand());
    }
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        const char* const* values = arguments->NonSwitchArguments(count, 1, 2);
        cQVCameraSpec definition;
        definition.mName.FromChar(values[0]);
        if (count == 2) {
            definition.mControllerClassID = mState->ClassOfType(values[1]);
            // Tested before the definition is listed, so a refused line leaves the list as it was.
            if (definition.mControllerClassID == 0) {
                ThrowFormatted("Unknown camera type");
            }
            mState->mDefinitions.push_back(std::move(definition));
            return;
        }
        // The camera is listed before the block's lines run, so "type" finds it.
        mState->mDefinitions.push_back(std::move(definition));
        mParser->StartBlock(this);
    }
    void OnEndBlock() override {
        // Class 0 means that no "type" line came or that its name was unknown. The definition is
        // removed before the throw, because nothing after it would run and a camera without a
        // class would stay listed.
        if (!mState->mDefinitions.empty() && mState->mDefinitions.back().mControllerClassID == 0) {
            mState->mDefinitions.pop_back();
            ThrowFormatted("Missing or invalid camera type specification");
        }
    }
    const char* Name() const override { return "camera"; }
};

// Takes a default index and a list of headings in degrees. The index counts from 0: index 1 with
// 0, 90 and 180 selects 90.
class cOrientationCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        ExpectArgumentCount(*arguments, 2);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        const uint32_t index = mParser->ParseUintExpression((*arguments)[1]);
        const std::vector<float> headings = FloatList(*mParser, (*arguments)[2], kDegreesToRadians);
        // An empty list fails here too, since index 0 is not below a size of 0. Both checks come
        // before the first write, so a refused line changes nothing.
        if (index >= headings.size()) {
            ThrowFormatted("default orientation is not in the list of orientations");
        }
        definition.mDefaultOrientationIndex = index;
        Append(definition.mOrientations, headings);
    }
    const char* Name() const override { return "orientation"; }
};

class cZoomCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        // Up to five more arguments are accepted and not used.
        const char* const* values = arguments->NonSwitchArguments(count, 2, 7);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        const uint32_t index = mParser->ParseUintExpression(values[0]);
        const std::vector<float> distances = FloatList(*mParser, values[1]);
        // The index counts from 0: with distances 10, 20 and 30, index 2 is the last one accepted.
        if (index >= distances.size()) {
            ThrowFormatted("Default zoom index is higher than the number of zoom indices");
        }
        definition.mDefaultZoomIndex = index;
        Append(definition.mZoomDistances, distances);
    }
    const char* Name() const override { return "zoom"; }
};

// Takes one list of angles in degrees and stores them in radians, so 60 is kept as about 1.0472.
class cFOVCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(1);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        const std::vector<float> fovs = FloatList(*mParser, values[0], kDegreesToRadians);
        CheckPerDistance(definition, fovs, "fovs");
        Append(definition.mFOVs, fovs);
    }
    const char* Name() const override { return "fov"; }
};

// "clip" and "pitch": two per-distance lists; the first is appended before the second is checked.
class cPairCommand : public tCommand {
public:
    // The member pointers choose which two lists of the definition this instance fills, so one
    // class serves both commands. The texts are kept as pointers and must outlive the command;
    // string literals do.
    cPairCommand(const char* name, std::vector<float> cQVCameraSpec::*first, const char* firstWhat,
                 std::vector<float> cQVCameraSpec::*second, const char* secondWhat)
        : mName(name), mFirst(first), mFirstWhat(firstWhat), mSecond(second), mSecondWhat(secondWhat) {}

    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        // No scale is passed, so pitches are stored as written, unlike headings and fields of
        // view.
        const std::vector<float> first = FloatList(*mParser, values[0]);
        CheckPerDistance(definition, first, mFirstWhat);
        Append(definition.*mFirst, first);
        const std::vector<float> second = FloatList(*mParser, values[1]);
        CheckPerDistance(definition, second, mSecondWhat);
        Append(definition.*mSecond, second);
    }
    const char* Name() const override { return mName; }

private:
    const char* mName;
    std::vector<float> cQVCameraSpec::*mFirst;
    const char* mFirstWhat;
    std::vector<float> cQVCameraSpec::*mSecond;
    const char* mSecondWhat;
};

class cSmoothingCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        ExpectArgumentCount(*arguments, 2);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        // Both numbers are parsed before either is stored, so an error in the second leaves the
        // old pair intact.
        const uint32_t zoom = mParser->ParseUintExpression((*arguments)[1]);
        const uint32_t spin = mParser->ParseUintExpression((*arguments)[2]);
        definition.mZoomDuration = zoom;
        definition.mSpinDuration = spin;
    }
    const char* Name() const override { return "smoothing"; }
};

// "slope" and "wheel": one float.
class cScalarCommand : public tCommand {
public:
    // The member pointer names the float to set, so another command of this kind needs only a
    // registration. The name is kept as a pointer.
    cScalarCommand(const char* name, float cQVCameraSpec::*field) : mName(name), mField(field) {}
    void Execute(cIArguments* arguments) override {
        ExpectArgumentCount(*arguments, 1);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        definition.*mField = FiniteFloat(*mParser, (*arguments)[1]);
    }
    const char* Name() const override { return mName; }

private:
    const char* mName;
    float cQVCameraSpec::*mField;
};

class cConstrainCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        ExpectArgumentCount(*arguments, 4);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        // Collected in a local array first, so a bad fourth number leaves the earlier constraints
        // in place.
        float values[4];
        for (int32_t i = 0; i < 4; ++i) {
            values[i] = FiniteFloat(*mParser, (*arguments)[i + 1]);
        }
        // Replaces the list rather than adding to it: it holds exactly four values however often
        // the command appears.
        definition.mEdgeConstraints.assign(values, values + 4);
    }
    const char* Name() const override { return "constrain"; }
};

class cSetParamCommand : public tCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        cQVCameraSpec& definition = mState->CurrentDefinition();
        // Parameters are stored under a key made from the name, so a later line with the same key
        // replaces the value.
        definition.mNamedParams[QVCameraParamKey(values[0])] = mParser->ParseFloatExpression(values[1]);
    }
    const char* Name() const override { return "setparam"; }
};

} // namespace

cQVCameraParserState::cQVCameraParserState() : nVXCommandParser::cState(kStateID) {}

// Answers for its own interface and leaves other ids, or a null out, to the base. A successful
// caller holds a reference and has to release it.
bool cQVCameraParserState::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVCameraParserState::kIID) {
        *out = static_cast<cIQVCameraParserState*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

// Passes to cKJUnknown, as Release does, so that references taken through this class's interface
// share its count.
uint32_t cQVCameraParserState::AddRef() {
    return cKJUnknown::AddRef();
}

uint32_t cQVCameraParserState::Release() {
    return cKJUnknown::Release();
}

// Has to run before camera lines are read, or the built-in names resolve to class 0. Running it
// again adds no duplicates, but puts a replaced built-in name back to its original class.
bool cQVCameraParserState::Init() {
    for (const auto& type : kBuiltInTypes) {
        AddControllerType(type.name, type.classID);
    }
    return true;
}

bool cQVCameraParserState::Shutdown() {
    // No manager is known until AddControllersToManager has been given one, and then there is
    // nothing to shut down.
    if (mManager == nullptr) {
        return true;
    }
    // Goes through all the manager's controllers, including those this object did not create.
    // Empty slots are skipped.
    for (uint32_t i = 0; i < mManager->NumControllers(); ++i) {
        if (cIQVCameraGenericController* controller = mManager->Controller(static_cast<int32_t>(i))) {
            controller->Shutdown();
        }
    }
    return true;
}

// Drops the definitions only. The type table, the remembered manager and the controllers already
// made from them stay.
void cQVCameraParserState::Clear() {
    mDefinitions.clear();
}

void cQVCameraParserState::AddControllersToManager(cIQVCameraControllerManager* manager) {
    if (manager == nullptr) {
        return;
    }
    mManager = manager;
    cIVXCOM* com = VXCOM();
    for (const cQVCameraSpec& definition : mDefinitions) {
        cKJAutoRefCount<cIQVCameraGenericController> controller;
        const int32_t index = manager->IndexOfController(definition.mName.ToChar());
        // Only a camera the manager does not know needs VXCOM. If its object cannot be created,
        // that definition is skipped and the rest still go on.
        if (index < 0) {
            if (com == nullptr ||
                !com->GetClassObject(definition.mControllerClassID, cIQVCameraGenericController::kIID,
                                     controller.AsPPVoidParam()) ||
                controller == nullptr) {
                continue;
            }
            // A new controller is initialised and named before the manager sees it, since cameras
            // are looked up by name.
            controller->Init();
            controller->SetName(definition.mName.ToChar());
            manager->AddController(controller);
        } else {
            // An existing controller is kept and gets the new settings. The definition's class is
            // not compared, so a changed type has no effect on it.
            controller = manager->Controller(index);
        }
        if (controller != nullptr) {
            controller->SetCameraSpec(definition);
            // No time passes and no viewer is given, so a mouse camera only brings its centre of
            // interest in line with its object position.
            controller->Update(0, nullptr);
        }
    }
}

// One entry per name: a known name gets the new class, a new one is added at the end. A null name
// is compared as an empty one.
void cQVCameraParserState::AddControllerType(const char* typeName, uint32_t classID) {
    for (cCameraType& type : mTypes) {
        if (type.mName == (typeName != nullptr ? typeName : "")) {
            type.mClassID = classID;
            return;
        }
    }
    cCameraType type;
    type.mName.FromChar(typeName);
    type.mClassID = classID;
    mTypes.push_back(std::move(type));
}

void cQVCameraParserState::RegisterCommands(nVXCommandParser::cIBaseParser* parser) {
    if (parser == nullptr) {
        return;
    }
    parser->SetState(this);
    // The commands are allocated here, but no pointer to them is kept, so this object never frees
    // them.
    parser->RegisterCommand(new cCameraCommand());
    parser->RegisterCommand(new cOrientationCommand());
    parser->RegisterCommand(new cZoomCommand());
    parser->RegisterCommand(new cFOVCommand());
    // The texts complete the error of CheckPerDistance: "Must have the same number of near clips
    // as distances".
    parser->RegisterCommand(new cPairCommand("clip", &cQVCameraSpec::mNearClips, "near clips",
                                             &cQVCameraSpec::mFarClips, "far clips"));
    parser->RegisterCommand(new cPairCommand("pitch", &cQVCameraSpec::mMinPitches, "min pitches",
                                             &cQVCameraSpec::mMaxPitches, "max pitches"));
    parser->RegisterCommand(new cSmoothingCommand());
    parser->RegisterCommand(new cScalarCommand("slope", &cQVCameraSpec::mViewSlope));
    parser->RegisterCommand(new cScalarCommand("wheel", &cQVCameraSpec::mWheelScaling));
    parser->RegisterCommand(new cConstrainCommand());
    parser->RegisterCommand(new cSetParamCommand());
}

// Gives false, without a lookup, when out is null or VXCOM is not available.
bool cQVCameraParserState::CreateNewSmoothKivos1Controller(cIVXUnknown** out) {
    cIVXCOM* com = VXCOM();
    return out != nullptr && com != nullptr &&
           com->GetClassObject(kSmoothControllerCLSID, kSmoothControllerIID, reinterpret_cast<void**>(out));
}

// Returns 0 for an unknown name. The callers read 0 as "no such type", so 0 cannot serve as a real
// class id.
uint32_t cQVCameraParserState::ClassOfType(const char* typeName) const {
    for (const cCameraType& type : mTypes) {
        if (type.mName == (typeName != nullptr ? typeName : "")) {
            return type.mClassID;
        }
    }
    return 0;
}

cQVCameraSpec& cQVCameraParserState::CurrentDefinition() {
    if (mDefinitions.empty()) {
        // The throw must not return, because back() on an empty list is undefined. The reference
        // handed out below lasts only until the list next changes.
        ThrowFormatted("No camera is defined");
    }
    return mDefinitions.back();
}

cIVXUnknown* VXCOM_CreatecQVCameraParserState() {
    return static_cast<cKJUnknown*>(new cQVCameraParserState());
}

uint32_t VXCOM_cQVCameraParserStateCLSID() {
    return cQVCameraParserState::kCLSID;
}
