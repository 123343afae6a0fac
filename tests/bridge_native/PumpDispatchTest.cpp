// The event pump's dispatch table: which event posts which notification,
// with which object, and the case rules of the types.
#include <gtest/gtest.h>

#include "bridge_support/BridgeFixture.h"

using namespace bridgetest;

// One row of the table: the event to queue, the postings expected from one frame, where an empty
// list means none, and the last result the pump must then hold.
struct DispatchCase {
    const char* szName;
    Event event;
    std::vector<Posted> vecPosted;
    std::string strLastResult;  // after the frame
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const DispatchCase& c, std::ostream* pOut) { *pOut << c.szName; }

class PumpDispatch : public BridgeTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(PumpDispatch, PostsTheRowsNotification) {
    CCObjCalls::Share();  // so "beacons_state" is not dropped
    const Event& e = GetParam().event;
    ObjCalls::AddEvents(e.strType, e.nStatus, e.strData);
    Frame();
    // The log is compared as a whole, so an extra notification fails the row just as a missing one
    // does.
    EXPECT_EQ(m_pLog->Take(), GetParam().vecPosted);
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), GetParam().strLastResult);
}

// The rows fix three sets of rules. "qrcode", "camera" and "album" match in any letter case, while
// "audiorecording", "videocapture" and "beacons_state" must match exactly. Status 1 delivers a
// result; for "album" any other status cancels, for "qrcode" status 2 does nothing, and
// "beacons_state" ignores the status. The last result changes only when a text is posted. The row
// names become test names, so they must be unique and contain just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PumpDispatch,
    ::testing::Values(
        DispatchCase{"QrcodeResult", {"qrcode", 1, "QR"}, {Text("OBJCALLS_SCANCODE_GETSTRING", "QR")}, "QR"},
        DispatchCase{"QrcodeClose", {"qrcode", 0, ""}, {None("OBJCALLS_SCANCODE_CLOSE")}, ""},
        DispatchCase{"QrcodeOtherStatus", {"qrcode", 2, "x"}, {}, ""},
        DispatchCase{"QrcodeInCapitals", {"QRCODE", 1, "QR"}, {Text("OBJCALLS_SCANCODE_GETSTRING", "QR")}, "QR"},
        DispatchCase{"QrcodeMixedCaseClose", {"QrCode", 0, ""}, {None("OBJCALLS_SCANCODE_CLOSE")}, ""},
        DispatchCase{"CameraResult", {"camera", 1, "/c.jpg"}, {Text("OBJCALLS_CAMERA_SUCCESS", "/c.jpg")}, "/c.jpg"},
        DispatchCase{"CameraInCapitals", {"Camera", 1, "/c.jpg"}, {Text("OBJCALLS_CAMERA_SUCCESS", "/c.jpg")},
                     "/c.jpg"},
        DispatchCase{"CameraClose", {"camera", 0, ""}, {None("OBJCALLS_CAMERA_CLOSE")}, ""},
        DispatchCase{"AlbumResult", {"album", 1, "/a.jpg"}, {Text("OBJCALLS_OPEN_ALBUM_SUCCESS", "/a.jpg")},
                     "/a.jpg"},
        DispatchCase{"AlbumCancel", {"album", 0, ""}, {None("OBJCALLS_OPEN_ALBUM_CANCEL")}, ""},
        DispatchCase{"AlbumAnyOtherStatusCancels", {"album", 5, ""}, {None("OBJCALLS_OPEN_ALBUM_CANCEL")}, ""},
        DispatchCase{"AlbumInCapitals", {"ALBUM", 1, "/a.jpg"}, {Text("OBJCALLS_OPEN_ALBUM_SUCCESS", "/a.jpg")},
                     "/a.jpg"},
        DispatchCase{"AudioRecording", {"audiorecording", 1, "/s.m4a"},
                     {Text("OBJCALLS_AUDIO_RECORDING_GETPATH", "/s.m4a")}, "/s.m4a"},
        DispatchCase{"AudioRecordingInCapitals", {"AudioRecording", 1, "/s.m4a"}, {}, ""},
        DispatchCase{"AudioRecordingCancel", {"audiorecording", 0, ""}, {}, ""},
        DispatchCase{"VideoCapture", {"videocapture", 1, "/r.mp4"}, {Text("OBJCALLS_VIDEO_GETPATH", "/r.mp4")},
                     "/r.mp4"},
        DispatchCase{"VideoCaptureClose", {"videocapture", 0, ""}, {None("OBJCALLS_VIDEO_CLOSE")}, ""},
        DispatchCase{"VideoCaptureWithOneCapital", {"videoCapture", 1, "/r.mp4"}, {}, ""},
        DispatchCase{"BleState", {"beacons_state", 1, "5"}, {Text("OBJCALLS_BLE_STATE", "5")}, "5"},
        DispatchCase{"BleStateAnyStatus", {"beacons_state", 0, "2"}, {Text("OBJCALLS_BLE_STATE", "2")}, "2"},
        DispatchCase{"BleStateInCapitals", {"BEACONS_STATE", 1, "5"}, {}, ""},
        DispatchCase{"GetDpi", {"getdpi", 1, "320"}, {}, ""},
        DispatchCase{"Video", {"video", 1, "/v.mp4"}, {}, ""},
        DispatchCase{"FileBrowser", {"filebrowser", 1, "/f"}, {}, ""},
        DispatchCase{"MacAddress", {"macaddr", 1, "aa:bb"}, {}, ""},
        DispatchCase{"Ip", {"IP", 1, "10.0.0.1"}, {}, ""},
        DispatchCase{"UnknownType", {"teleport", 1, "x"}, {}, ""},
        DispatchCase{"GetVersionCancel", {"getversion", 0, ""}, {}, ""}),
    [](const auto& info) { return std::string(info.param.szName); });

using Pump = BridgeTest;

TEST_F(Pump, PostsTheEventsOfAFrameInQueueOrder) {
    // The two events differ in type and status, so the expected list shows that the order comes
    // from the queue and not from the order of the dispatch table.
    ObjCalls::AddEvents("camera", 1, "/p.jpg");
    ObjCalls::AddEvents("qrcode", 0, "");
    Frame();
    EXPECT_EQ(m_pLog->Take(),
              (std::vector<Posted>{Text("OBJCALLS_CAMERA_SUCCESS", "/p.jpg"), None("OBJCALLS_SCANCODE_CLOSE")}));
}

TEST_F(Pump, VersionGoesToTheAppVersionTextNotTheLastResult) {
    // The camera event leaves a known last result, so the final check can show that the version
    // did not overwrite it.
    ObjCalls::AddEvents("camera", 1, "/before.jpg");
    ObjCalls::AddEvents("getversion", 1, "2.0.1");
    Frame();
    // The camera event posts as well, so the version's notification is picked out by name.
    std::vector<Posted> vecPosted = m_pLog->Named("OBJCALLS_GETVER_SUCCESS");
    EXPECT_EQ(vecPosted, (std::vector<Posted>{None("OBJCALLS_GETVER_SUCCESS")}));
    // This is an ASSERT because the next line indexes the vector.
    ASSERT_EQ(vecPosted.size(), 1u);
    // The recorded posting already carries the new version. The notification has no object, so an
    // observer reads the version from the pump, and the text has to be stored before the
    // notification goes out.
    EXPECT_EQ(vecPosted[0].strVersion, "2.0.1");
    EXPECT_EQ(CCObjCalls::Share()->GetAppVersion(), "2.0.1");
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), "/before.jpg");
}

TEST_F(Pump, GetVersionInCapitalsIsDispatched) {
    ObjCalls::AddEvents("GETVERSION", 1, "3.0");
    Frame();
    EXPECT_EQ(CCObjCalls::Share()->GetAppVersion(), "3.0");
}

TEST_F(Pump, BleStateBeforeThePumpExistsIsDropped) {
    // With no pump, this event is removed from the queue rather than kept: the log at the end
    // holds "4" but not "5". The event does not make a pump either, unlike a "qrcode" result.
    ObjCalls::AddEvents("beacons_state", 1, "5");
    Frame();
    EXPECT_TRUE(m_pLog->Take().empty());
    EXPECT_FALSE(CCObjCalls::Exists());
    ObjCalls::AddEvents("beacons_state", 1, "4");
    // The pump is made after the event was queued and the event is still delivered, so what counts
    // is whether the pump exists when the frame runs.
    CCObjCalls::Share();
    Frame();
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("OBJCALLS_BLE_STATE", "4")}));
}

TEST_F(Pump, AResultEventMakesThePump) {
    ASSERT_FALSE(CCObjCalls::Exists());
    ObjCalls::AddEvents("qrcode", 1, "made");
    Frame();
    ASSERT_TRUE(CCObjCalls::Exists());
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), "made");
}

TEST_F(Pump, DeletesEveryEventItDrains) {
    ObjCalls::AddEvents("qrcode", 1, "x");
    // An unknown type posts nothing, but it must still leave the queue, or it would be looked at
    // again in each later frame.
    ObjCalls::AddEvents("teleport", 1, "y");
    Frame();
    // The first frame's postings are thrown away here so that the next check sees the second frame
    // alone.
    m_pLog->Take();
    Frame();
    EXPECT_TRUE(m_pLog->Take().empty());
    EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(Pump, AFrameWithoutEventsPostsNothingWhileScanningIsClosed) {
    CCObjCalls::Share();
    // This is the counterpart of the next test: with scanning closed, an empty queue must not
    // produce the detection notification.
    Frame();
    EXPECT_TRUE(m_pLog->Take().empty());
}

TEST_F(Pump, AFrameWithoutEventsPostsOneDetectionWhileScanningIsOpen) {
    std::vector<std::string> vecIds{"b1"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    Frame();  // the summary of nothing heard: one "beacons" event
    m_pLog->Take();
    // The first frame had an event to handle, so it does not count as an empty one. This second
    // frame finds the queue empty while scanning is open, and the pump posts a single detection
    // without an object.
    Frame();  // within the same second: no summary, no event
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{None("OBJCALLS_BLE_DETECT")}));
}

TEST_F(Pump, ObjectTextIsTheLastResultWhileItIsDelivered) {
    const char* pszSeen = nullptr;
    Observer observer;
    // The lambda writes to a local variable and the observer is a local too, so both must stay
    // alive until the frame below has delivered the notification.
    engine::NotificationCenter::instance().addObserver(&observer, "OBJCALLS_VIDEO_GETPATH",
                                                       [&](auto& payload) { pszSeen = payload.text(); });
    ObjCalls::AddEvents("videocapture", 1, "/movie.mp4");
    Frame();
    // Both sides are character pointers, so gtest compares addresses and not contents. The payload
    // points into the pump's own last result, and an observer that needs the text after the next
    // result must copy it.
    EXPECT_EQ(pszSeen, CCObjCalls::Share()->GetLastResult().c_str());
}

TEST_F(Pump, RunsFromTheSchedulerOnAnyTarget) {
    Observer target;
    // The target is an unrelated object, which shows that EventUpdate works without a CCObjCalls
    // instance behind it.
    engine::Director::instance().scheduler().schedule(CCObjCalls::EventUpdate, &target, 0, "EventUpdate");
    ObjCalls::AddEvents("camera", 0, "");
    engine::Clock::advance(1.0 / 60);
    engine::Director::instance().scheduler().update(1.0f / 60);
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{None("OBJCALLS_CAMERA_CLOSE")}));
    // The target is a local variable, so it has to be unscheduled before it goes out of scope;
    // otherwise the scheduler would keep a pointer to a dead object.
    engine::Director::instance().scheduler().unscheduleAllForTarget(&target);
}

TEST_F(Pump, IsOneSingletonUntilDestroyed) {
    CCObjCalls* pFirst = CCObjCalls::Share();
    // Create returns the existing object instead of replacing it, so pointers obtained earlier
    // stay valid.
    EXPECT_EQ(CCObjCalls::Create(), pFirst);
    EXPECT_FLOAT_EQ(pFirst->GetDPI(), 160.0f);
    CCObjCalls::Destroy();
    // Exists is used for this check because Share would make a new pump.
    EXPECT_FALSE(CCObjCalls::Exists());
}
