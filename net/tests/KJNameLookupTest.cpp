#include "net/KJNameLookup.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"

namespace {

// The real resolver behind a counter, with a gate that queued lookups can be held at.
struct ResolverProbe {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, int> calls;
    bool gated = false;
    int inside = 0;
    int mostInside = 0;
    int releases = 0;
    std::set<std::thread::id> threads;

    int Calls(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        return calls[name];
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
        gated = false;
        inside = mostInside = releases = 0;
        threads.clear();
    }
    // Waits until `count` resolver calls are held at the gate.
    bool WaitInside(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return inside == count; });
    }
    template <typename Predicate> bool WaitUntil(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), predicate);
    }
    void ReleaseOne() {
        std::lock_guard<std::mutex> lock(mutex);
        ++releases;
        changed.notify_all();
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        gated = false;
        changed.notify_all();
    }
};

ResolverProbe sProbe;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool CountingResolver(const char* name, uint32_t& address) {
    {
        std::unique_lock<std::mutex> lock(sProbe.mutex);
        ++sProbe.calls[name];
        sProbe.threads.insert(std::this_thread::get_id());
        if (sProbe.gated) {
            ++sProbe.inside;
            sProbe.mostInside = std::max(sProbe.mostInside, sProbe.inside);
            sProbe.changed.notify_all();
            sProbe.changed.wait(lock, [] { return !sProbe.gated || sProbe.releases > 0; });
            if (sProbe.gated)
                --sProbe.releases;
            --sProbe.inside;
            sProbe.changed.notify_all();
        }
    }
    // Names under ".test" answer from here (host-N.test is 127.0.0.N, "fail" in the name fails);
    // every other name goes to the host's resolver.
    const std::string text = Lower(name);
    if (text.size() > 5 && text.compare(text.size() - 5, 5, ".test") == 0) {
        if (text.find("fail") != std::string::npos)
            return false;
        address = htonl(0x7F000000u | static_cast<uint32_t>(std::atoi(text.c_str() + text.find('-') + 1)));
        return true;
    }
    return cKJNameLookup::DefaultResolver(name, address);
}

class NameLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        sProbe.Reset();
        // The tests count lookup threads: none that an earlier test left stays.
        cKJNameLookup::ExitAllWorkerThreads(cKJNameLookup::kNoTimeLimit);
        mPrevious = cKJNameLookup::SetResolver(&CountingResolver);
        mRun = ".r" + std::to_string(++sRuns);
    }
    void TearDown() override {
        sProbe.Open();
        cKJNameLookup::ExitAllWorkerThreads(cKJNameLookup::kNoTimeLimit);
        cKJNameLookup::SetResolver(mPrevious);
    }
    // The name with a label of this run before its last one ("Host-1.Test" becomes "Host-1.r3.Test"): the
    // cache is the process's and keeps what an earlier run of the same test resolved.
    std::string Name(const std::string& name) const {
        const size_t last = name.rfind('.');
        return name.substr(0, last) + mRun + name.substr(last);
    }

    static inline int sRuns = 0;
    cKJNameLookup::Resolver mPrevious = nullptr;
    std::string mRun;
};

// Records every answer with the thread it came on.
class LookupTarget : public cIVXMessageTarget2 {
public:
    struct Answer {
        void* lookup;
        uint32_t address;
        std::string name;
        std::thread::id thread;
    };

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    bool DoMessage(cIVXMessage2* message) override {
        auto* standard = static_cast<cKJMessage2Standard*>(message);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(message->GetType(), kMsgNameLookupResult);
        answers.push_back(Answer{standard->GetVoid1(), static_cast<uint32_t>(standard->GetData2()),
                                 static_cast<cKJString*>(standard->GetVoid3())->ToChar(),
                                 std::this_thread::get_id()});
        changed.notify_all();
        return true;
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return answers.size() >= count; });
    }

    std::atomic<uint32_t> references{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> answers;
};

bool WaitForThreads(uint32_t threads, uint32_t idle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        uint32_t nowThreads = 0;
        uint32_t nowIdle = 0;
        cKJNameLookup::GetWorkerThreadCounts(nowThreads, nowIdle);
        if (nowThreads == threads && nowIdle == idle)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST_F(NameLookupTest, AnswersNumericCachedAndResolvedNames) {
    cKJNameLookup lookup;
    lookup.Init();
    uint32_t id = 0;
    uint32_t address = 0;
    ASSERT_EQ(lookup.DoLookup("127.0.0.1", &id, nullptr, &address), 1u);
    EXPECT_EQ(address, inet_addr("127.0.0.1"));
    EXPECT_TRUE(sProbe.calls.empty());
    const uint32_t first = id;

    // The cache key is the lower-case name; a name of this run is still uncached here.
    ASSERT_EQ(lookup.DoLookup(Name("Cached-1.test").c_str(), &id, nullptr, &address), 1u);
    EXPECT_EQ(address, inet_addr("127.0.0.1"));
    EXPECT_EQ(id, first + 1);
    ASSERT_EQ(lookup.DoLookup(Name("cached-1.test").c_str(), &id, nullptr, &address), 1u);
    EXPECT_EQ(id, first + 2);
    EXPECT_EQ(sProbe.Calls(Name("Cached-1.test")) + sProbe.Calls(Name("cached-1.test")), 1);

    // A failed name takes no id and is asked again next time.
    address = 77;
    EXPECT_EQ(lookup.DoLookup("no-such-host.invalid", &id, nullptr, &address), 0u);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(id, first + 2);
    EXPECT_EQ(lookup.DoLookup("no-such-host.invalid", &id, nullptr, &address), 0u);
    EXPECT_EQ(sProbe.Calls("no-such-host.invalid"), 2);
    EXPECT_EQ(id, first + 2);
}

TEST_F(NameLookupTest, AsksAgainOnceAnEntryExpired) {
    cKJNameLookup lookup;
    cKJString name("Short-Lived.Example");
    cKJNameLookup::AddNameToCache(name, inet_addr("127.0.0.9"), 1);
    EXPECT_STREQ(name.ToChar(), "short-lived.example");
    uint32_t address = 0;
    ASSERT_EQ(lookup.DoLookup("short-lived.example", nullptr, nullptr, &address), 1u);
    EXPECT_EQ(address, inet_addr("127.0.0.9"));
    EXPECT_EQ(sProbe.Calls("short-lived.example"), 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cKJNameLookup::CacheEntry entry;
    cKJNameLookup::LockClass();
    EXPECT_FALSE(cKJNameLookup::GetNameFromCache("short-lived.example", entry));
    cKJNameLookup::UnlockClass();
    lookup.DoLookup("short-lived.example", nullptr, nullptr, &address);
    EXPECT_EQ(sProbe.Calls("short-lived.example"), 1);
}

TEST_F(NameLookupTest, ThreadedLookupsRunOnThreeThreadsAndOneStaysIdle) {
    // Queued lookups hold references to their lookup object, which its last Release destroys.
    auto* lookupObject = new cKJNameLookup();
    lookupObject->AddRef();
    cKJNameLookup& lookup = *lookupObject;
    lookup.Init();
    LookupTarget target;
    sProbe.gated = true;
    const std::string names[] = {Name("Host-1.Test"), Name("host-2.test"), Name("HOST-3.TEST"),
                                 Name("host-4-fail.test")};
    const std::string& fourth = names[3];
    uint32_t previous = 0;
    lookup.DoLookup("127.0.0.1", &previous, nullptr, nullptr);
    uint32_t ids[4] = {};
    for (int index = 0; index < 4; ++index)
        ASSERT_EQ(lookup.DoLookup(names[index].c_str(), &ids[index], &target, nullptr), 2u);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(ids[index], previous + 1 + static_cast<uint32_t>(index));
    EXPECT_EQ(target.references.load(), 4u);

    ASSERT_TRUE(sProbe.WaitInside(3));
    {
        std::lock_guard<std::mutex> guard(sProbe.mutex);
        EXPECT_EQ(sProbe.threads.size(), 3u);
        EXPECT_EQ(sProbe.calls.count(fourth), 0u) << "the fourth waits in the queue";
    }
    EXPECT_EQ(lookup.GetPendingCount(), 1u);
    sProbe.ReleaseOne();
    // A thread that finished takes the fourth.
    ASSERT_TRUE(sProbe.WaitUntil([&] { return sProbe.inside == 3 && sProbe.calls[fourth] == 1; }));
    sProbe.Open();
    ASSERT_TRUE(target.WaitFor(4));
    EXPECT_EQ(sProbe.mostInside, 3);
    EXPECT_EQ(sProbe.threads.size(), 3u);
    std::map<std::string, uint32_t> byName;
    for (const LookupTarget::Answer& answer : target.answers) {
        EXPECT_EQ(answer.lookup, lookupObject);
        EXPECT_NE(answer.thread, std::this_thread::get_id());
        byName[answer.name] = answer.address;
    }
    const std::map<std::string, uint32_t> expected = {{Lower(names[0]), inet_addr("127.0.0.1")},
                                                      {Lower(names[1]), inet_addr("127.0.0.2")},
                                                      {Lower(names[2]), inet_addr("127.0.0.3")},
                                                      {Lower(fourth), 0}};
    EXPECT_EQ(byName, expected);

    // All but one thread leave; the last waits idle and takes the next lookup.
    ASSERT_TRUE(WaitForThreads(1, 1));
    EXPECT_EQ(target.references.load(), 0u);
    EXPECT_EQ(lookup.GetPendingCount(), 0u);
    // The answers were cached under their lower-case names.
    uint32_t address = 0;
    EXPECT_EQ(lookup.DoLookup(Name("HOST-2.test").c_str(), nullptr, &target, &address), 1u);
    EXPECT_EQ(address, inet_addr("127.0.0.2"));
    EXPECT_EQ(lookup.DoLookup(Name("host-5.test").c_str(), nullptr, &target, nullptr), 2u);
    ASSERT_TRUE(target.WaitFor(5));
    ASSERT_TRUE(WaitForThreads(1, 1));
    EXPECT_EQ(sProbe.threads.size(), 3u) << "no new thread for the fifth";
    EXPECT_EQ(cKJNameLookup::ExitAllWorkerThreads(cKJNameLookup::kNoTimeLimit), 1u);
    EXPECT_TRUE(WaitForThreads(0, 0));
    lookupObject->Release();
}

TEST_F(NameLookupTest, ThreadedShutdownCancelsQueuedLookups) {
    auto* lookup = new cKJNameLookup();
    lookup->AddRef();
    lookup->Init();
    LookupTarget target;
    sProbe.gated = true;
    const char* names[] = {"q-1-fail.test", "q-2-fail.test", "q-3-fail.test",
                           "q-4-fail.test", "q-5-fail.test", "q-6-fail.test"};
    uint32_t ids[6] = {};
    for (int index = 0; index < 6; ++index)
        ASSERT_EQ(lookup->DoLookup(names[index], &ids[index], &target, nullptr), 2u);
    ASSERT_TRUE(sProbe.WaitInside(3));
    // Three are still queued. One removed by its id is no longer this object's; the other two go with the
    // object's Shutdown; each takes its references along.
    EXPECT_EQ(lookup->GetPendingCount(), 3u);
    EXPECT_TRUE(cKJNameLookup::RemoveLookupEntry(ids[5]));
    EXPECT_FALSE(cKJNameLookup::RemoveLookupEntry(ids[5]));
    EXPECT_EQ(lookup->GetPendingCount(), 2u);
    EXPECT_EQ(target.references.load(), 5u);
    lookup->Shutdown();
    EXPECT_EQ(lookup->GetPendingCount(), 0u);
    EXPECT_EQ(target.references.load(), 3u);
    sProbe.Open();
    ASSERT_TRUE(target.WaitFor(3));
    ASSERT_TRUE(WaitForThreads(1, 1));
    EXPECT_EQ(target.answers.size(), 3u);
    for (const LookupTarget::Answer& answer : target.answers)
        EXPECT_EQ(answer.address, 0u) << answer.name;
    EXPECT_EQ(target.references.load(), 0u);
    lookup->Release();
}
