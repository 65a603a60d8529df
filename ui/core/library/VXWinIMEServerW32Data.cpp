// The bridge's readers of the host's composition and candidate lists, and its character messages.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/VXMessageServer2.h"
#include "shell/Win32Ime.h"
#include "shell/Win32InputState.h"
#include "ui/core/library/VXWinIMEServerW32.h"

namespace {

// The bytes before the offset table: 24 in the standard layout of six 32-bit fields. A list of 3
// candidates thus needs at least 24 + 12 = 36 bytes.
constexpr size_t kCandidateHeaderSize = offsetof(CANDIDATELIST, dwOffset);

// A size the host reports, or 0 for an error code or a size beyond any composition.
size_t HostSize(LONG size) {
    // Negative codes are sorted out before the cast, which would turn them into huge sizes.
    return size > 0 && size <= cVXWinIMEServerW32::kLargestHostSize ? static_cast<size_t>(size) : 0;
}

// Reads one composition part of `bytes` bytes into `storage` (sized in its own elements), keeping what the
// host wrote.
template <typename Element>
void ReadPart(HIMC context, DWORD part, size_t bytes, std::vector<Element>& storage) {
    // The division drops an incomplete element: 7 bytes give 3 code units.
    storage.assign(bytes / sizeof(Element), Element{0});
    if (storage.empty()) {
        return;
    }
    const size_t read = HostSize(
        ImmGetCompositionStringW(context, part, storage.data(), DWORD(storage.size() * sizeof(Element))));
    // The host may write less than it first announced. With room for 5 code units and 6 bytes
    // written, 3 are kept; an error code counts as 0 and empties the storage.
    storage.resize(std::min(storage.size(), read / sizeof(Element)));
}

// Copies the bytes because the offset need not be aligned for a 32-bit read. The caller makes sure
// that offset + 4 lies within the list.
uint32_t ReadWord(const std::vector<uint8_t>& list, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, list.data() + offset, sizeof word);
    return word;
}

// The candidates of a list read from the host, or false when the list does not hold together: its offset
// table must fit in it and every offset must point into it. A string ends at its zero or at the list's end.
bool ParseCandidateList(const std::vector<uint8_t>& list, std::vector<std::vector<uint16_t>>& candidates,
                        uint32_t& selection) {
    if (list.size() < kCandidateHeaderSize) {
        return false;
    }
    const uint32_t style = ReadWord(list, offsetof(CANDIDATELIST, dwStyle));
    // Held in 64 bits so that the size test below cannot wrap: a count of 0x40000000 times 4 would
    // be 0 in 32 bits and pass.
    const uint64_t count = ReadWord(list, offsetof(CANDIDATELIST, dwCount));
    if (kCandidateHeaderSize + 4 * count > list.size()) {
        return false;
    }
    // Collected on the side, so a bad offset halfway through leaves the caller's candidates and
    // selection unchanged.
    std::vector<std::vector<uint16_t>> parsed;
    if (style == IME_CAND_CODE && count == 1) {
        // The one candidate is the character code itself, in the place of its offset.
        parsed.push_back({static_cast<uint16_t>(ReadWord(list, kCandidateHeaderSize) & 0xFFFF)});
    } else {
        parsed.reserve(count);
        for (uint64_t j = 0; j < count; ++j) {
            // Offsets count from the start of the whole list, not from the table.
            const size_t offset = ReadWord(list, kCandidateHeaderSize + 4 * j);
            if (offset >= list.size()) {
                return false;
            }
            std::vector<uint16_t> text;
            for (size_t at = offset; at + 2 <= list.size(); at += 2) {
                uint16_t unit = 0;
                std::memcpy(&unit, list.data() + at, sizeof unit);
                if (unit == 0) {
                    break;
                }
                text.push_back(unit);
            }
            parsed.push_back(std::move(text));
        }
    }
    candidates = std::move(parsed);
    selection = ReadWord(list, offsetof(CANDIDATELIST, dwSelection));
    return true;
}

} // namespace

// Parts not named in `parts` keep what the record held before. The text is read before the caret,
// because the caret is limited to the text's length.
void cVXWinIMEServerW32::SetIMECompositionStringData(LPARAM parts) {
    HIMC context = ImmGetContext(mHostWindow);
    if (context == nullptr) {
        return;
    }
    cVXIMECompositionStringDataEx& composition = CompositionRecord();
    const auto changed = static_cast<DWORD>(parts);
    if (changed & GCS_COMPATTR) {
        ReadPart(context, GCS_COMPATTR, HostSize(ImmGetCompositionStringW(context, GCS_COMPATTR, nullptr, 0)),
                 composition.mAttributeStorage);
        // Translates the host's codes into the record's own; the remaining ones, such as
        // ATTR_CONVERTED, become kIMEAttrNone.
        for (uint8_t& attribute : composition.mAttributeStorage) {
            attribute = attribute == ATTR_INPUT              ? kIMEAttrInput
                        : attribute == ATTR_TARGET_CONVERTED ? kIMEAttrTargetConverted
                        : attribute == ATTR_INPUT_ERROR      ? kIMEAttrInputError
                                                             : kIMEAttrNone;
        }
    }
    if (changed & GCS_COMPSTR) {
        ReadPart(context, GCS_COMPSTR, HostSize(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0)),
                 composition.mTextStorage);
    }
    // The result shares the storage of the composing text. When the host names both parts, this
    // later read wins and the finished string is what stays.
    if (changed & GCS_RESULTSTR) {
        ReadPart(context, GCS_RESULTSTR,
                 HostSize(ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0)),
                 composition.mTextStorage);
        composition.mResultReady = true;
    }
    if (changed & GCS_CURSORPOS) {
        const LONG cursor = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
        // An error code becomes 0, and a caret beyond the text moves to its end: position 6 in a
        // text of 4 code units is stored as 4.
        composition.mCaret =
            std::min<uint32_t>(cursor > 0 ? uint32_t(cursor) : 0, uint32_t(composition.mTextStorage.size()));
    }
    composition.PadAttributes();
    // The reads above may have moved the buffers, so the record is pointed at them again before
    // anyone reads it.
    composition.Set();
    ImmReleaseContext(mHostWindow, context);
}

void cVXWinIMEServerW32::SetIMECandidateListData(LPARAM lists) {
    cVXIMECandidateListDataEx& candidates = CandidateRecord();
    HIMC context = ImmGetContext(mHostWindow);
    if (context != nullptr) {
        const auto bits = static_cast<uint32_t>(lists);
        for (DWORD index = 0; index < 32; ++index) {
            // Bits 0x5, for example, name lists 0 and 2; list 2 is read last and stays if it
            // parses. A list that fails leaves the earlier candidates in place.
            if ((bits & (1u << index)) == 0) {
                continue;
            }
            const size_t size = HostSize(static_cast<LONG>(ImmGetCandidateListW(context, index, nullptr, 0)));
            if (size == 0) {
                continue;
            }
            std::vector<uint8_t> list(size, 0);
            if (ImmGetCandidateListW(context, index, list.data(), DWORD(size)) == 0) {
                continue;
            }
            // A later list replaces the candidates of an earlier one.
            ParseCandidateList(list, candidates.mCandidateStorage, candidates.mSelection);
        }
        ImmReleaseContext(mHostWindow, context);
    }
    // Runs on every path: replaced candidates live in new buffers, and the pointer list must
    // follow them.
    candidates.Set();
}

void cVXWinIMEServerW32::OnUnicodeChar(HWND, uint16_t unit, uint32_t repeatCount, uint32_t flags) {
    if (unit >= 0xDC00 && unit < 0xE000 && mHighSurrogate != 0) {
        // Each half carries 10 bits above 0x10000: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200
        // = 0x1F600.
        const char32_t character = 0x10000 + ((char32_t(mHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        mHighSurrogate = 0;
        SendCharacter(character, repeatCount, flags);
        return;
    }
    // Any other code unit ends the wait for a low surrogate. After 0xD83D, the unit 0x41 first
    // sends U+FFFD and then the letter A, which keeps the order of the text.
    FlushSurrogate(repeatCount, flags);
    if (unit >= 0xD800 && unit < 0xDC00) {
        mHighSurrogate = unit;
        return;
    }
    SendCharacter(unit >= 0xDC00 && unit < 0xE000 ? 0xFFFD : unit, repeatCount, flags);
}

void cVXWinIMEServerW32::FlushSurrogate(uint32_t repeatCount, uint32_t flags) {
    if (mHighSurrogate != 0) {
        // Cleared before sending, so a receiver that causes another character to be sent does not
        // find the same half again.
        mHighSurrogate = 0;
        SendCharacter(0xFFFD, repeatCount, flags);
    }
}

void cVXWinIMEServerW32::SendCharacter(char32_t character, uint32_t repeatCount, uint32_t flags) {
    struct KeyFlag {
        int virtualKey;
        uint32_t flag;
    };
    static constexpr KeyFlag kKeyFlags[] = {
        {VK_SHIFT, cIVXMouseMessage::kKeyFlagShift},
        {VK_CONTROL, cIVXMouseMessage::kKeyFlagControl},
        {VK_MENU, cIVXMouseMessage::kKeyFlagAlt},
        {VK_LBUTTON, cIVXMouseMessage::kKeyFlagLeftButton},
        {VK_RBUTTON, cIVXMouseMessage::kKeyFlagRightButton},
        {VK_MBUTTON, cIVXMouseMessage::kKeyFlagMiddleButton},
    };
    // Of the caller's flags only this bit survives; the modifier and button flags come from the
    // key state below.
    uint32_t keyFlags = flags & kKeyFlagPassed;
    for (const KeyFlag& key : kKeyFlags) {
        // The high bit says that the key is down; the low bit, a toggle state, is ignored.
        if ((static_cast<uint16_t>(GetKeyState(key.virtualKey)) & 0x8000) != 0) {
            keyFlags |= key.flag;
        }
    }
    char bytes[4];
    size_t count = 0;
    // Encodes as UTF-8, one to four bytes by the size of the character: U+20AC takes the
    // three-byte branch and becomes E2 82 AC.
    if (character < 0x80) {
        bytes[count++] = static_cast<char>(character);
    } else if (character < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | (character >> 6));
        bytes[count++] = static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        bytes[count++] = static_cast<char>(0xE0 | (character >> 12));
        bytes[count++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xF0 | (character >> 18));
        bytes[count++] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (character & 0x3F));
    }
    cIVXMessageServer2* server = MessageServer2();
    if (server == nullptr) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        // Each byte gets its own message, so a receiver that keeps a reference does not see it
        // overwritten by the next byte.
        cKJAutoRefCount<cVXWinIMEKeyMessage> message(new cVXWinIMEKeyMessage());
        // The cast to uint8_t prevents sign extension where char is signed: 0xE2 would otherwise
        // arrive as 0xFFFFFFE2.
        message->Initialize(cIVXKeyMessage::kKeyCharacter, static_cast<uint8_t>(bytes[i]), keyFlags,
                            repeatCount);
        server->MessageSend(message);
    }
}

bool cVXWinIMEKeyMessage::QueryInterface(uint32_t iid, void** out) {
    // On a null `out` or an unknown id nothing is written and no reference is taken.
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIVXKeyMessage::kIID && iid != cIVXMessage2::kIID)) {
        return false;
    }
    *out = static_cast<cIVXKeyMessage*>(this);
    AddRef();
    return true;
}

uint32_t cVXWinIMEKeyMessage::Release() {
    // Covers the last reference as well as a message that was never referenced, whose count is
    // still 0.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXWinIMEKeyMessage::Create(uint32_t, void**) {
    return false;
}

void cVXWinIMEKeyMessage::Initialize(KeyEvent eventType, uint32_t key, uint32_t keyFlags,
                                     uint32_t repeatCount) {
    // The message type is not part of this; it stays kType unless SetType changes it.
    mEventType = eventType;
    mKey = key;
    mKeyFlags = keyFlags;
    mRepeatCount = repeatCount;
}
