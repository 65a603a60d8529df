/*
 * Checks how group levels decide whether a log record passes a filter, and what a clone of that
 * filter takes over. Each table row builds a fresh filter, adds its levels in order and asks about
 * one record through Passes. A group's own entry can let through more than NoGroup does, while
 * AnyGroup is an upper limit on both.
 */
#include "system/VXLogFilter.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "system/VXLogRecord.h"

namespace {

using nVXLog::cVXLogFilterGroupLevels;
using nVXLog::cVXLogRecord;

bool Passes(cVXLogFilterGroupLevels& filter, int32_t level, const char* group) {
    cVXLogRecord record;
    record.SetRecordInfo(level, group);
    // Both queries must agree, so each table row covers IsLevelLogged as well.
    EXPECT_EQ(filter.IsLogged(record), filter.IsLevelLogged(record));
    return filter.IsLogged(record);
}

TEST(VXLogFilter, GroupLevelsDecideWhichRecordsPass) {
    struct Setting {
        const char* group;
        int32_t level;
    };
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        int32_t level;
        const char* group;
        bool passes;
    };
    // In the first AnyGroup row VXPersist's own entry of 7 would admit level 4, but the cap of 3
    // refuses it. The name NoGroup is matched without regard to case, real group names are not.
    const Case kCases[] = {
        {"fresh filter refuses ERROR", {}, 2, "VXPersist", false},
        {"fresh filter passes NONE", {}, 0, "VXPersist", true},
        {"NoGroup 5 passes ERROR", {{"NoGroup", 5}}, 2, "VXPersist", true},
        {"NoGroup 5 passes INFO", {{"NoGroup", 5}}, 5, "Other", true},
        {"NoGroup 5 refuses DEBUG", {{"NoGroup", 5}}, 6, "VXPersist", false},
        {"lower-case nogroup acts like NoGroup", {{"nogroup", 5}}, 4, "VXPersist", true},
        {"group entry above NoGroup", {{"NoGroup", 2}, {"VXPersist", 6}}, 6, "VXPersist", true},
        {"group entry only for its group", {{"NoGroup", 2}, {"VXPersist", 6}}, 6, "Other", false},
        {"group entry compares exactly", {{"VXPersist", 6}}, 2, "vxpersist", false},
        {"AnyGroup 3 caps ALWAYS",
         {{"NoGroup", 5}, {"VXPersist", 7}, {"AnyGroup", 3}},
         4,
         "VXPersist",
         false},
        {"AnyGroup 3 caps INFO", {{"NoGroup", 5}, {"AnyGroup", 3}}, 5, "Other", false},
        {"AnyGroup 3 passes WARNING", {{"NoGroup", 5}, {"AnyGroup", 3}}, 3, "Other", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXLogFilterGroupLevels filter;
        for (const Setting& setting : c.settings) {
            filter.AddGroupLevel(setting.group, setting.level);
        }
        EXPECT_EQ(Passes(filter, c.level, c.group), c.passes);
    }
}

TEST(VXLogFilter, CloneCopiesLevelsButNotName) {
    cVXLogFilterGroupLevels filter;
    filter.SetName("Default");
    filter.AddGroupLevel("NoGroup", 3);
    filter.AddGroupLevel("VXPersist", 6);
    cKJAutoRefCount<nVXLog::cIVXLogFilter> clone;
    *clone.AsPPTypeParam() = filter.Clone();
    // Lowering the original after cloning proves that the levels were copied: level 6 still passes
    // the clone's 6 but not the original's 2.
    filter.AddGroupLevel("VXPersist", 2);

    EXPECT_STREQ(clone->Name(), "");
    cVXLogRecord record;
    record.SetRecordInfo(6, "VXPersist");
    EXPECT_TRUE(clone->IsLogged(record));
    EXPECT_FALSE(filter.IsLogged(record));
}

} // namespace
