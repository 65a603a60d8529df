/*
 * Exercises the tree of namespaces that holds script variables: creation, lookup by a path with
 * ':' between its parts, and removal. Scopes hand out raw pointers to their children, and the
 * tests compare those pointers to show when a child is reused, kept or destroyed. Locking is what
 * decides whether a child survives Reset and DestroyNamespace.
 */
#include "cmdparser/VXCommandParserVariableScope.h"

#include <gtest/gtest.h>

namespace {

using namespace nVXCommandParser;

TEST(VXCommandParserVariableScope, NamespacesAreMadeOnceAndNamesKeepTheirCase) {
    cVariableScope root;
    cVariableScope* a = root.CreateNamespace(cSubString("a"));
    cVariableScope* b = a->CreateNamespace(cSubString("b"));
    b->SetVariable(cSubString("x"), "1");
    EXPECT_EQ(root.CreateNamespace(cSubString("a")), a);
    EXPECT_EQ(a->CreateNamespace(cSubString("b")), b);
    b->SetVariable(cSubString("x"), "2");
    // The scope compares names byte for byte, so "x" and "X" are two variables. Any folding has to
    // happen before a name gets here.
    b->SetVariable(cSubString("X"), "3");
    EXPECT_EQ(*b->FindVariable(cSubString("x")), "2");
    EXPECT_EQ(*b->FindVariable(cSubString("X")), "3");
    EXPECT_EQ(root.Namespaces().size(), 1u);
    EXPECT_EQ(a->Namespaces().size(), 1u);
    EXPECT_EQ(b->Variables().size(), 2u);

    cVariableScope* parent = nullptr;
    cSubString entry;
    // A lookup returns the scope that holds the last part together with that part's name, not the
    // namespace itself.
    ASSERT_TRUE(root.LookupNamespace("a:b", parent, entry));
    EXPECT_EQ(parent, a);
    EXPECT_EQ(entry.View(), "b");
    // A trailing ':' adds no empty part, so "a:" resolves like "a".
    ASSERT_TRUE(root.LookupNamespace("a:", parent, entry));
    EXPECT_EQ(parent, &root);
    EXPECT_EQ(entry.View(), "a");
    // Fails because the last part must exist too; "a" alone is not enough.
    EXPECT_FALSE(root.LookupNamespace("a:c", parent, entry));
}

TEST(VXCommandParserVariableScope, ResetKeepsOnlyLockedChildrenAndEmptiesThem) {
    cVariableScope root;
    cVariableScope* kept = root.CreateNamespace(cSubString("kept"));
    cVariableScope* inner = kept->CreateNamespace(cSubString("inner"));
    root.CreateNamespace(cSubString("gone"));
    kept->SetVariable(cSubString("v"), "1");
    inner->SetVariable(cSubString("w"), "2");
    root.SetVariable(cSubString("r"), "3");
    kept->Lock();
    inner->Lock();
    // Emptying goes down through locked children: both keep their address but lose their
    // variables, while the unlocked "gone" is removed.
    root.Reset(false);
    EXPECT_EQ(root.FindNamespace(cSubString("kept")), kept);
    EXPECT_EQ(kept->FindNamespace(cSubString("inner")), inner);
    EXPECT_EQ(root.FindNamespace(cSubString("gone")), nullptr);
    EXPECT_EQ(root.FindVariable(cSubString("r")), nullptr);
    EXPECT_EQ(kept->FindVariable(cSubString("v")), nullptr);
    EXPECT_EQ(inner->FindVariable(cSubString("w")), nullptr);
    // A locked namespace is only emptied by DestroyNamespace; an unlocked one goes.
    inner->SetVariable(cSubString("w"), "4");
    root.DestroyNamespace("kept:inner");
    EXPECT_EQ(kept->FindNamespace(cSubString("inner")), inner);
    EXPECT_EQ(inner->FindVariable(cSubString("w")), nullptr);
    inner->Unlock();
    // The same call now removes the namespace, so `inner` must not be used after this line.
    root.DestroyNamespace("kept:inner");
    EXPECT_EQ(kept->FindNamespace(cSubString("inner")), nullptr);
    kept->Unlock();
    // Both locks are off by now, so nothing holds "kept" in the tree.
    root.Reset(true);
    EXPECT_TRUE(root.Namespaces().empty());
}

} // namespace
