/*
 * Obtains the script interpreter and its vocabulary from the COM object by their ids, then runs a
 * one-tag script through the pair. The director is registered before the COM object is
 * initialised, and the objects are requested after that. Reference counts are checked at creation
 * and again after the run.
 */
#include "ui/scripts/VXScriptCOMDirector.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"
#include "ui/scripts/VXScriptInterfaces.h"
#include "ui/scripts/tests/VXScriptRecorder.h"

namespace {

TEST(cVXScriptCOMDirector, MakesBothClassesThroughTheCOMObject) {
    cVXScriptCOMDirector* director = GetVXScriptCOMDirector();
    EXPECT_EQ(director, GetVXScriptCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xFA2E78C2u);
    EXPECT_TRUE(director->OnStart(nullptr));

    // A static local, so repeated runs in one process add the director once.
    static const bool sRegistered = [] {
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        return true;
    }();
    (void)sRegistered;
    vx::testing::FakeFrameWork framework;
    ASSERT_TRUE(framework.COM().RealInit());

    cKJAutoRefCount<cIVXScriptTerp> terp;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xBA2E7953, 0x5A2C1570, terp.AsPPVoidParam()));
    // A count of 1 means that the caller's pointer holds the sole reference.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXScriptTerp*>(terp)), 1u);
    cKJAutoRefCount<cIVXScriptVocab> vocab;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xBA2E7954, 0x1A2BDEBB, vocab.AsPPVoidParam()));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXScriptVocab*>(vocab)), 1u);
    cKJAutoRefCount<cIVXUnknown> unknown;
    EXPECT_TRUE(VXCOM()->GetClassObject(0xBA2E7954, 1, unknown.AsPPVoidParam()));
    // The interpreter class does not offer the vocabulary's interface, so the request fails.
    EXPECT_FALSE(VXCOM()->GetClassObject(0xBA2E7953, 0x1A2BDEBB, unknown.AsPPVoidParam()));

    // The two work together, and every reference comes back.
    vx::testing::ScriptRecorder recorder;
    vocab->AddTranslation("LEGACY", 0xFA450242u);
    // The pushes are undone inside the measured block; a vocabulary left on the stack would still
    // be referenced when the counts are compared.
    EXPECT_TRUE(vx::testing::RefsBalanced(static_cast<cIVXScriptVocab*>(vocab), [&] {
        terp->PushVocabulary(vocab);
        terp->SetScriptTarget(&recorder);
        EXPECT_TRUE(terp->ExecuteScriptString(cKJString("<legacy id=1>")));
        terp->SetScriptTarget(nullptr);
        terp->PopVocabulary();
    }));
    // The recorder lives on the stack, so the interpreter must have let go of it by now.
    EXPECT_EQ(recorder.References(), 0u);
    EXPECT_EQ(recorder.log.size(), 5u);
    framework.COM().RealShutdown();
}

} // namespace
