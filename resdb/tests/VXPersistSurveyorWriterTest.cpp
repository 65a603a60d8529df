/*
 * Builds a small graph with a ring, an embedded object and links to a second resource, then checks
 * what a surveyor lists after WriteRoot. Objects of the root's own resource get indices in
 * breadth-first order, while a foreign resource goes into a separate list of dependents. The
 * stream handed to WriteRoot is held by the surveyor but receives no bytes. Clear empties both
 * lists and the root, and keeps that stream.
 */
#include "resdb/VXPersistSurveyorWriter.h"

#include <gtest/gtest.h>

#include "files/KJSerializableStream.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace {

using namespace vx::persisttest;
using Graph = cKJAutoRefCount<cGraph>;
using Surveyor = cKJAutoRefCount<cVXPersistSurveyorWriter>;

// The instance number is what keeps the keys of two graphs apart, since type and group are the
// same for each.
Graph NewGraphFor(uint32_t instance) {
    Graph graph(new cGraph());
    graph->SetKey(cVXPersistResourceKey(kGraphType, 1, instance));
    return graph;
}

TEST(VXPersistSurveyorWriter, ListsObjectsBreadthFirstOnceEachAndDependentsAtTheirFirstReference) {
    Graph other = NewGraphFor(1);
    Graph graph = NewGraphFor(2);
    cNode* a = graph->AddNode(1);
    cNode* b = graph->AddNode(2);
    cNode* c = new cNode();
    // c is created directly instead of through AddNode, so its owner is set by hand; ownership
    // decides whether a node is listed or counts as foreign.
    c->mOwner = graph;
    a->mNext = b;
    b->mNext = a;
    // c is reached only from b's embedded object; other is named twice.
    auto* embedded = new cEmbedded();
    embedded->mTarget = c;
    b->mEmbedded = embedded;
    graph->mRefs.emplace_back(other.operator->());
    cNode* foreign = other->AddNode(7);
    // This is the second path to other, through one of its nodes. It must add neither a second
    // dependent nor an object entry.
    c->mNext = foreign;

    Surveyor surveyor(new cVXPersistSurveyorWriter());
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    EXPECT_NE(surveyor->OutputStream(), stream->AsIVXOStream());
    // Taken before WriteRoot swaps the stream, so that a fresh surveyor's initial stream can be
    // compared with it afterwards.
    cIVXOStream* discard = surveyor->OutputStream();
    ASSERT_TRUE(surveyor->WriteRoot(graph, stream->AsIVXOStream(), nullptr));
    EXPECT_EQ(surveyor->OutputStream(), stream->AsIVXOStream());
    EXPECT_EQ(cKJAutoRefCount<cVXPersistSurveyorWriter>(new cVXPersistSurveyorWriter())->OutputStream(), discard)
        << "surveyors share one discarding stream";
    EXPECT_EQ(stream->GetCurrentSize(), 0u) << "a surveyor writes nothing";

    ASSERT_EQ(surveyor->NumObjectRefs(), 4);
    EXPECT_EQ(surveyor->ObjectRef(0), static_cast<cIVXPersistSerializableReferent*>(graph.operator->()));
    EXPECT_EQ(surveyor->ObjectRef(1), a);
    EXPECT_EQ(surveyor->ObjectRef(2), b);
    EXPECT_EQ(surveyor->ObjectRef(3), c);
    EXPECT_EQ(surveyor->ObjectRef(4), nullptr);
    EXPECT_EQ(a->mWrites, 1);
    EXPECT_EQ(b->mWrites, 1);
    EXPECT_EQ(surveyor->IndexOfObjectRef(b), 2);
    ASSERT_EQ(surveyor->NumDependentResources(), 1);
    EXPECT_EQ(surveyor->DependentResource(0), static_cast<cIVXPersistResource2*>(other.operator->()));
    EXPECT_EQ(surveyor->IndexOfDependentResource(other), 0);
    EXPECT_EQ(surveyor->IndexOfObjectRef(foreign), -1) << "objects of other resources are not listed";
    EXPECT_EQ(surveyor->Resource(), static_cast<cIVXPersistResource2*>(graph.operator->()));
    EXPECT_EQ(surveyor->GetNamespaceID(), 0u);

    surveyor->Clear();
    EXPECT_EQ(surveyor->NumObjectRefs(), 0);
    EXPECT_EQ(surveyor->NumDependentResources(), 0);
    EXPECT_EQ(surveyor->Resource(), nullptr);
    EXPECT_EQ(surveyor->OutputStream(), stream->AsIVXOStream()) << "the stream stays held";
    // Cuts the ring between a and b before the graphs are released.
    a->mNext = nullptr;
}

TEST(VXPersistSurveyorWriter, AnswersBothWriterInterfaces) {
    Surveyor surveyor(new cVXPersistSurveyorWriter());
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXPersistWriter::kIID, cIVXPersistSurveyorWriter::kIID}) {
        cKJAutoRefCount<cIVXUnknown> answer;
        EXPECT_TRUE(surveyor->QueryInterface(iid, answer.AsPPVoidParam())) << iid;
    }
    cKJAutoRefCount<cIVXUnknown> answer;
    EXPECT_FALSE(surveyor->QueryInterface(cIVXPersistReader::kIID, answer.AsPPVoidParam()));
}

} // namespace
