// Named notifications: payload kinds, ordering and changes during delivery.

#include <gtest/gtest.h>

#include <string>

#include "engine/backend/HeadlessBackend.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Node.h"

using namespace engine;

namespace {

// A test subscribes one or both nodes to a name, posts it and looks at which callbacks ran. The
// center is shared by the whole process while the callbacks capture a test's locals by reference,
// so the observers must be gone before the next test posts anything.
class Notifications : public ::testing::Test {
protected:
    // Past the first frame only the fixture's references keep the observers alive.
    void SetUp() override { backend.step(); }
    void TearDown() override { center.reset(); }
    HeadlessBackend backend;
    NotificationCenter& center = NotificationCenter::instance();
    RefPtr<Node> first = Node::create();
    RefPtr<Node> second = Node::create();
};

}  // namespace

TEST_F(Notifications, PayloadsAreTextObjectOrNothingNeverMixed) {
    std::string text;
    Ref* object = nullptr;
    bool none = false;
    center.addObserver(first.get(), "reply", [&](const NotificationPayload& p) {
        // Each value is stored only when the payload has it, so after the first post a null object
        // shows that a text payload carries no object.
        if (p.text()) text = p.text();
        if (p.object()) object = p.object();
        none = p.isNone();
    });
    std::string reply = "{\"success\":true}";
    center.post("reply", NotificationPayload::text(reply.c_str()));
    EXPECT_EQ(text, reply);
    EXPECT_EQ(object, nullptr);
    center.post("reply", NotificationPayload::object(second.get()));
    EXPECT_EQ(object, second.get());
    // A post without a payload arrives as an empty one, and the callback still runs.
    center.post("reply");
    EXPECT_TRUE(none);
    // A null text counts as no payload at all, not as an empty text.
    EXPECT_TRUE(NotificationPayload::text(nullptr).isNone());
}

TEST_F(Notifications, ObserversHearInSubscriptionOrderOncePerName) {
    std::vector<std::string> heard;
    center.addObserver(first.get(), "n", [&](auto&) { heard.push_back("first"); });
    center.addObserver(second.get(), "n", [&](auto&) { heard.push_back("second"); });
    // The same observer under the same name is ignored: the first callback stays and the new one
    // does not replace it.
    center.addObserver(first.get(), "n", [&](auto&) { heard.push_back("duplicate"); });
    center.post("n");
    center.post("other");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
}

TEST_F(Notifications, ChangesDuringDeliveryAreSafe) {
    std::vector<std::string> heard;
    RefPtr<Node> third = Node::create();
    // A frame is run so that the local reference is the only thing keeping the third node alive,
    // as SetUp does for the other two.
    backend.step();
    center.addObserver(first.get(), "n", [&](auto&) {
        heard.push_back("first");
        center.removeObserver(first.get(), "n");   // itself
        center.removeAllObservers(second.get());  // someone not yet called
        center.addObserver(third.get(), "n", [&](auto&) { heard.push_back("third"); });
    });
    center.addObserver(second.get(), "n", [&](auto&) { heard.push_back("second"); });
    // The first callback takes out itself and the second before the second has had its turn, so
    // the second must be skipped. The third, added during this delivery, has to wait for the next
    // post.
    center.post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    center.post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
}

TEST_F(Notifications, ADestroyedObserverIsForgotten) {
    int calls = 0;
    center.addObserver(first.get(), "n", [&](auto&) { ++calls; });
    // This is the last reference, because the center does not keep its observers alive; the node
    // dies here and takes its subscription with it.
    first.reset();
    center.post("n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center.observerCount("n"), 0u);
}

TEST_F(Notifications, AnObserverReleasedDuringItsOwnDeliveryLivesUntilItReturns) {
    Node* raw = first.get();
    bool stillNamed = false;
    raw->setName("alive");
    center.addObserver(raw, "n", [&](auto&) {
        first.reset();  // the last outside reference
        // The node is read through the raw pointer after its last outside reference has gone, so
        // the center has to hold it for the length of the call.
        stillNamed = raw->name() == "alive";
    });
    center.post("n");
    EXPECT_TRUE(stillNamed);
    // That hold ends with the delivery, so by now the node is dead and forgotten.
    EXPECT_EQ(center.observerCount("n"), 0u);
}

TEST(NotificationPayloadOnDemand, ItsTextIsWrittenOnlyWhenAnObserverReadsIt) {
    // The source counts how often it has to produce its text. The members are mutable because
    // text() is const, and an empty string stands for not yet written.
    struct Counting : TextOnDemand {
        mutable int writes = 0;
        mutable std::string written;
        const char* text() const override {
            if (written.empty()) {
                ++writes;
                written = "written";
            }
            // The pointer belongs to the source, so it is good only as long as the source lives
            // and keeps its string unchanged.
            return written.c_str();
        }
    } source;
    const NotificationPayload payload = NotificationPayload::textOnDemand(&source);
    EXPECT_EQ(payload.kind(), NotificationPayload::Kind::Text);
    EXPECT_EQ(payload.textSource(), &source);
    // Making the payload and asking for its kind and source has written nothing so far.
    EXPECT_EQ(source.writes, 0);
    EXPECT_STREQ(payload.text(), "written");
    // The second read finds the string the source kept, so the count stays at one.
    EXPECT_STREQ(payload.text(), "written");
    EXPECT_EQ(source.writes, 1);
    // A plain text has no source, which tells it apart from one written on demand although both
    // are of kind Text.
    EXPECT_EQ(NotificationPayload::text("plain").textSource(), nullptr);
    EXPECT_TRUE(NotificationPayload::textOnDemand(nullptr).isNone());
}
