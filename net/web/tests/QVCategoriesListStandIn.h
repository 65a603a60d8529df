/*
 * Keeps the rows of a list control in memory so that panel code can run without a window. AddRow
 * appends an entry, SetCellText and SetRowChecked fill it in by index, and GetCellText and
 * GetCheckedRows read it back. Size settings and the latest row image land in public fields for a
 * test to inspect, while the calls for scrolling, selection and drawing just report success.
 */
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "draw/VXBuffer.h"
#include "net/web/QVAssetTeleporterBox.h"
#include "text/KJString.h"

namespace vx::webtest {

// A checked two-column list as the categories panel needs one: rows of a text and a check state.
class CategoriesList : public cIQVCategoriesList {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != cIQVCategoriesList::kIID)
            return false;
        *out = static_cast<cIQVCategoriesList*>(this);
        return true;
    }
    // The counts are constants and Release deletes nothing, so whoever creates the list owns it
    // and has to keep it alive while it is in use.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool SetRowHeight(int32_t height) override { return rowHeight = height, true; }
    bool SetVisibleRowCount(int32_t rows) override { return visibleRows = rows, true; }
    bool SetColumnWidth(int32_t column, int32_t width) override { return widths[column] = width, true; }
    bool SetSelectionMode(int32_t, int32_t) override { return true; }
    bool SetCheckColumn(int32_t) override { return true; }
    bool AddRow(cIVXBuffer* image) override {
        // Recorded before the refusal check, so the image is visible even when refuseRows makes
        // the call fail and no row is added.
        rowImage = image;
        if (refuseRows)
            return false;
        rows.push_back({cKJString(), false});
        return true;
    }
    bool SetCellText(int32_t row, int32_t column, const cIVXString& text, uint32_t normal, uint32_t, uint32_t,
                     uint32_t) override {
        if (column != 1 || row < 0 || row >= static_cast<int32_t>(rows.size()))
            return false;
        rows[static_cast<size_t>(row)].first = text;
        firstColor = normal;
        return true;
    }
    bool SetRowChecked(int32_t row, bool checked) override {
        // The row must already have been added: the index goes straight into the vector.
        rows[static_cast<size_t>(row)].second = checked;
        return true;
    }
    int32_t GetRowCount() override { return static_cast<int32_t>(rows.size()); }
    int32_t GetCheckedRows(int32_t* out, int32_t capacity) override {
        int32_t count = 0;
        for (size_t row = 0; row < rows.size(); ++row) {
            if (!rows[row].second)
                continue;
            // Counting goes on past the capacity. With rows 0 and 2 checked and a capacity of 1,
            // `out` receives 0 and the answer is 2; a null `out` just counts.
            if (out != nullptr && count < capacity)
                out[count] = static_cast<int32_t>(row);
            ++count;
        }
        return count;
    }
    bool GetCellText(int32_t row, int32_t column, cIVXString& text) override {
        if (column != 1)
            return false;
        text = rows[static_cast<size_t>(row)].first;
        return true;
    }
    bool SetScrollImages(cIVXBuffer*, cIVXBuffer*) override { return true; }
    bool SetScrollPosition(int32_t) override { return true; }
    bool SetDrawMode(int32_t) override { return true; }

    int32_t rowHeight = 0;
    int32_t visibleRows = 0;
    std::map<int32_t, int32_t> widths;
    std::vector<std::pair<cKJString, bool>> rows;
    uint32_t firstColor = 0;
    bool refuseRows = false;
    // The image the last row was added with.
    cIVXBuffer* rowImage = nullptr;
};

} // namespace vx::webtest
