/*
 * Windows that exist only as records, with nothing drawn. The factory and its windows share one
 * State through a shared_ptr, so a window may outlive its factory. Each window enters its id when
 * created and takes it out when destroyed; FrontToBack then joins the two lists, with depth from
 * one and visibility from the other.
 */
#include "host/VXHostWindow.h"

#include <algorithm>

namespace vx::host {

struct NullWindowFactory::State {
    uint32_t nextId = 1;
    std::vector<uint32_t> frontToBack; // every live window
    // In the order of showing, not of depth.
    std::vector<uint32_t> visible;
};

namespace {

class NullWindow final : public Window {
public:
    NullWindow(std::shared_ptr<NullWindowFactory::State> state, std::string title, const ScreenRect& content,
               bool visible)
        : mState(std::move(state)), mId(mState->nextId++), mTitle(std::move(title)), mBounds(content) {
        // A new window starts at the back; one created hidden stays there until it is shown or
        // raised.
        mState->frontToBack.push_back(mId);
        if (visible)
            Show();
    }
    ~NullWindow() override {
        std::erase(mState->frontToBack, mId);
        std::erase(mState->visible, mId);
    }

    uint32_t Id() const override { return mId; }
    bool IsVisible() const override {
        return std::find(mState->visible.begin(), mState->visible.end(), mId) != mState->visible.end();
    }
    void Show() override {
        if (!IsVisible())
            mState->visible.push_back(mId);
        ToFront();
    }
    // The window keeps its place in frontToBack, so Raise and Lower still move it while it is
    // hidden.
    void Hide() override { std::erase(mState->visible, mId); }
    ScreenRect ContentBounds() const override { return mBounds; }
    void SetContentBounds(const ScreenRect& bounds) override { mBounds = bounds; }
    void Raise() override { ToFront(); }
    void Lower() override {
        std::erase(mState->frontToBack, mId);
        mState->frontToBack.push_back(mId);
    }
    void SetTitle(const std::string& title) override { mTitle = title; }
    std::string Title() const override { return mTitle; }
    bool SetFullScreen(bool, const DisplayMode*) override { return true; }

private:
    void ToFront() {
        std::erase(mState->frontToBack, mId);
        mState->frontToBack.insert(mState->frontToBack.begin(), mId);
    }

    // Must stay declared before mId: members are initialized in this order, and mId takes its
    // number through mState.
    std::shared_ptr<NullWindowFactory::State> mState;
    uint32_t mId;
    std::string mTitle;
    ScreenRect mBounds;
};

} // namespace

NullWindowFactory::NullWindowFactory() : mState(std::make_shared<State>()) {}
NullWindowFactory::~NullWindowFactory() = default;

std::unique_ptr<Window> NullWindowFactory::Create(const std::string& title, const ScreenRect& content,
                                                  const WindowStyle& style) {
    return std::make_unique<NullWindow>(mState, title, content, style.visible);
}

// With frontToBack 3, 1, 2 and visible 1, 3 the answer is 3, 1.
std::vector<uint32_t> NullWindowFactory::FrontToBack() {
    std::vector<uint32_t> visible;
    for (uint32_t id : mState->frontToBack) {
        if (std::find(mState->visible.begin(), mState->visible.end(), id) != mState->visible.end())
            visible.push_back(id);
    }
    return visible;
}

} // namespace vx::host
