#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "cmdparser/VXCommandParserNames.h"

// One namespace of script variables: its variables (text values) and its child namespaces. Names are
// compared byte for byte with regard to case; a name is the part between colons. Not thread-aware.
namespace nVXCommandParser {

class cVariableScope {
public:
    cVariableScope() = default;
    ~cVariableScope();
    cVariableScope(const cVariableScope&) = delete;
    cVariableScope& operator=(const cVariableScope&) = delete;

    // The parser locks a scope while it stands on its scope stack.
    void Lock() { ++mLockCount; }
    void Unlock() { --mLockCount; }
    int32_t LockCount() const { return mLockCount; }

    // Removes every variable and every child; with `all` false, children on the scope stack are kept
    // (emptied the same way) under their names.
    void Reset(bool all);
    void SetVariable(const cSubString& name, const std::string& value);
    // The value, or null.
    const std::string* FindVariable(const cSubString& name) const;
    // The child namespace of that name (the whole text, colons included), made when missing.
    cVariableScope* CreateNamespace(const cSubString& name);
    // The child of that name, or null.
    cVariableScope* FindNamespace(const cSubString& name) const;
    // Resolves a path of colon-separated names: the scope that holds the namespace and its entry name,
    // or false.
    bool LookupNamespace(const char* path, cVariableScope*& parent, cSubString& entry);
    // Empties (when locked) or removes the namespace the path names; nothing when there is none.
    void DestroyNamespace(const char* path);

    // For listings: the tables as they are.
    const std::unordered_map<cSubString, std::string, cSubStringHash>& Variables() const { return mVariables; }
    const std::unordered_map<cSubString, std::unique_ptr<cVariableScope>, cSubStringHash>& Namespaces() const {
        return mNamespaces;
    }

private:
    std::unordered_map<cSubString, std::string, cSubStringHash> mVariables;
    std::unordered_map<cSubString, std::unique_ptr<cVariableScope>, cSubStringHash> mNamespaces;
    cSubStringHeap mNames;
    int32_t mLockCount = 0;
};

} // namespace nVXCommandParser
