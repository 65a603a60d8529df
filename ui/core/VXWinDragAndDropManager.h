#pragma once

#include <cstdint>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "text/KJVariant.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinMessageFilter.h"

// The drag-and-drop service's interface. Main thread only.
class cIVXWinDragAndDropManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C0874D7;

    // The kind of data of drags armed from proxy windows: the payload is the source window.
    static constexpr uint32_t kDragTypeWindow = 0xCC0CAE33;
    static constexpr uint32_t kDragButtonLeft = 0xAC0C7F4A;
    static constexpr uint32_t kDragButtonRight = 0x0C0C7F51;

    // The notifications to source and target (cVXMessage: data 1 the manager's record, data 2 and 3 the
    // current point in screen coordinates).
    static constexpr uint32_t kMsgDragStart = 0xAC0FE76D;
    static constexpr uint32_t kMsgDragEnter = 0xAC085F43;
    static constexpr uint32_t kMsgDragOver = 0xAC085F47;
    static constexpr uint32_t kMsgDragLeave = 0x6C085F45;
    static constexpr uint32_t kMsgDragDrop = 0x8C085F48;
    static constexpr uint32_t kMsgDragCancel = 0x8C0A1FCC;

    // The drag record. It holds a reference of the source, the target and both images; type 0 means no
    // drag. Not copyable: the manager copies records field by field.
    struct DragData {
        DragData() = default;
        DragData(const DragData&) = delete;
        DragData& operator=(const DragData&) = delete;
        ~DragData();

        uint32_t type = 0;
        cKJVariant payload;
        cIVXWin* source = nullptr;
        // Where the drag was grabbed, in the source's coordinates.
        int32_t grabX = 0;
        int32_t grabY = 0;
        cIVXWin* target = nullptr;
        // The pointer in screen coordinates, updated on every move of a started drag.
        int32_t currentX = 0;
        int32_t currentY = 0;
        cIVXBuffer* image0 = nullptr;
        cIVXBuffer* image1 = nullptr;
        // 1 draws and sizes by image 1, anything else by image 0.
        uint32_t imageSelector = 0;
        // Armed, waiting for the pointer to move away.
        bool pending = false;
        uint32_t button = kDragButtonLeft;
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Cancels a drag in progress, then starts `data` (copied) unless it is null or of type 0; false
    // before Init.
    virtual bool StartDrag(DragData* data, bool pending) = 0;
    virtual bool CancelDrag() = 0;
    virtual bool Drop() = 0;
    virtual bool IsDragging() const = 0;
    // The manager's record (borrowed; null before the first Init).
    virtual DragData* GetDragData() = 0;
    virtual void SetDragData(DragData* data) = 0;
    // Fills the caller's record; the manager's own is untouched.
    virtual void CreateDragData(DragData* record, uint32_t type, cKJVariant& payload, cIVXWin* source,
                                int32_t button, int32_t x, int32_t y, cIVXBuffer* image0,
                                cIVXBuffer* image1) = 0;
    // Registers (add) or unregisters a window whose left presses arm drags. Adding answers true when the
    // window was registered already; removing answers true.
    virtual bool AddDropSourceProxy(cIVXWin* window, bool add) = 0;
    // The same for the child `id` anywhere below `parent` (null: the main window); false without one.
    virtual bool AddDropSourceProxy(uint32_t id, cIVXWin* parent, bool add) = 0;

protected:
    ~cIVXWinDragAndDropManager() = default;
};

// The drag-and-drop service (class 0xAC0874D8, service 0x0C0874C6): the service, the message filter of
// the proxy windows and the drag image window in one object. A left press in a proxy window arms a drag, a
// move of more than 3 pixels starts it: the drag window then holds the focus and the capture, follows the
// pointer with the source's image and finds the window below that takes the drop. Reference counted by the
// service part. Main thread only.
class cVXWinDragAndDropManager final : public cIVXWinDragAndDropManager,
                                       public cIVXWinMessageFilter,
                                       public cKJSystemService,
                                       public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0xAC0874D8;
    static constexpr uint32_t kServiceID = 0x0C0874C6;
    static constexpr int32_t kPriority = 1249999;
    // A move starts a drag when it passes this many pixels on either axis.
    static constexpr int32_t kStartThreshold = 3;
    static constexpr int32_t kDefaultSize = 16;
    static constexpr uint32_t kKeyEscape = 27;

    cVXWinDragAndDropManager();
    ~cVXWinDragAndDropManager() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Both the service's and the drag window's.
    bool Init() override;
    bool Shutdown() override;
    bool StartDrag(DragData* data, bool pending) override;
    bool CancelDrag() override;
    bool Drop() override;
    bool IsDragging() const override;
    DragData* GetDragData() override;
    void SetDragData(DragData* data) override;
    void CreateDragData(DragData* record, uint32_t type, cKJVariant& payload, cIVXWin* source, int32_t button,
                        int32_t x, int32_t y, cIVXBuffer* image0, cIVXBuffer* image1) override;
    bool AddDropSourceProxy(cIVXWin* window, bool add) override;
    bool AddDropSourceProxy(uint32_t id, cIVXWin* parent, bool add) override;

    // The proxy windows' filter: true only when the message starts a drag.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;
    // The drag window's own messages.
    bool DoMessage(cVXMessage& message) override { return cVXWin::DoMessage(message); }

    bool VXOnCaptureChanged(cIVXWin* previous, cIVXWin* next) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnMouseWheel(int32_t x, int32_t y, uint32_t flags, int32_t delta) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseDownR(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpR(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    bool VXPaint() override;

    // The service does nothing on tick and idle.
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle(uint32_t) override { return true; }

    // The target search's child callback (`manager` the manager as cIVXWin, `child` a cIVXWin*): a
    // qualifying child becomes the target and its children are searched. False when a pointer is null or
    // there is no record.
    static bool SetDestWinForDragAndDropManager(cIVXWin* parent, uint32_t id, void* child, cIVXWin* manager);

private:
    // Copies `from` into `to` field by field; references are taken before the old ones are released, so
    // `from` may be `to` or share its windows.
    static void CopyDragData(DragData& to, const DragData& from);
    // Type 0, the windows and images released; the rest kept.
    void ClearDragData();
    // The drag message to the target, then to the source; either may be null.
    void SendDragMessage(cIVXWin* target, cIVXWin* source, uint32_t type);
    void StartImageCapture();
    void EndImageCapture();
    void ShowDragWindow();
    void HideDragWindow();
    bool IsProxy(cIVXWin* window) const;

    bool mInitialised = false;
    bool mSavedPrivateBuffer = false;
    DragData* mDragData = nullptr;
    std::vector<cKJAutoRefCount<cIVXWin>> mProxies;
};
