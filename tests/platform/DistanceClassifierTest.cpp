// The platform layer's distance classifier (DistanceClassifier in
// platform.jar) on synthetic reading sequences: a step in distance, a
// dropout, one wild reading, a beacon that goes silent, a signal hovering at
// a boundary, the measured power, the bound on its memory and its settings.
// Default tuning: measured power -78 dBm, exponent 3, so 0.5 m is -69 dBm and
// the presence radius of 5 m is -99 dBm.

#include "platform/PlatformJvm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using platformtest::PlatformJvm;

namespace {

constexpr const char* kClassifier = "com/vek/qortravel/desktop/DistanceClassifier";
constexpr const char* kTuning = "com/vek/qortravel/desktop/DistanceClassifier$Tuning";
constexpr const char* kEstimate = "com/vek/qortravel/desktop/DistanceClassifier$Estimate";
constexpr int kImmediate = 0;
constexpr int kNear = 1;
constexpr int kFar = 2;

struct Estimate {
    int nRssi = 0;
    double dMetres = 0;
    int nClass = -1;
};

struct Tuning {
    double dWindow = 8;
    double dOutlierDb = 10;
    int nMeasuredPower = -78;
    double dExponent = 3;
    double dImmediate = 0.5;
    double dPresence = 5;
    double dHysteresisDb = 6;
};

// One classifier object in the JVM, fed reading by reading.
class Classifier {
public:
    explicit Classifier(const Tuning& tuning = Tuning()) {
        JNIEnv* env = testjvm::Env();
        testjvm::LocalFrame frame;
        jclass tuningClass = env->FindClass(kTuning);
        jobject jTuning = env->NewObject(tuningClass, env->GetMethodID(tuningClass, "<init>", "(DDIDDDD)V"),
                                         tuning.dWindow, tuning.dOutlierDb, static_cast<jint>(tuning.nMeasuredPower),
                                         tuning.dExponent, tuning.dImmediate, tuning.dPresence, tuning.dHysteresisDb);
        testjvm::detail::Threw("Tuning");
        jclass cls = env->FindClass(kClassifier);
        const std::string strConstructor = "(L" + std::string(kTuning) + ";)V";
        jobject classifier = env->NewObject(cls, env->GetMethodID(cls, "<init>", strConstructor.c_str()), jTuning);
        testjvm::detail::Threw("DistanceClassifier");
        m_classifier = env->NewGlobalRef(classifier);
        m_classify = env->GetMethodID(cls, "classify", ("(Ljava/lang/String;DII)L" + std::string(kEstimate) + ";").c_str());
        m_tracked = env->GetMethodID(cls, "trackedBeacons", "()I");
        jclass estimateClass = env->FindClass(kEstimate);
        m_rssi = env->GetMethodID(estimateClass, "rssi", "()I");
        m_metres = env->GetMethodID(estimateClass, "metres", "()D");
        m_class = env->GetMethodID(estimateClass, "distanceClass", "()I");
        EXPECT_FALSE(env->ExceptionCheck());
    }
    ~Classifier() { testjvm::Env()->DeleteGlobalRef(m_classifier); }
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;

    Estimate Classify(const char* pszBeacon, double dSeconds, int nRssi, int nMeasuredPower = -78) {
        JNIEnv* env = testjvm::Env();
        testjvm::LocalFrame frame;
        jobject estimate = env->CallObjectMethod(m_classifier, m_classify, testjvm::JStr(pszBeacon), dSeconds,
                                                 static_cast<jint>(nRssi), static_cast<jint>(nMeasuredPower));
        if (testjvm::detail::Threw("classify") || !estimate) return {};
        Estimate out;
        out.nRssi = env->CallIntMethod(estimate, m_rssi);
        testjvm::detail::Threw("rssi");
        out.dMetres = env->CallDoubleMethod(estimate, m_metres);
        testjvm::detail::Threw("metres");
        out.nClass = env->CallIntMethod(estimate, m_class);
        testjvm::detail::Threw("distanceClass");
        return out;
    }

    // Readings of one beacon, ten a second from dFrom, all of strength nRssi; the classes they gave.
    std::vector<int> Feed(const char* pszBeacon, double dFrom, double dSeconds, int nRssi) {
        std::vector<int> vecClasses;
        for (int i = 0; i < static_cast<int>(std::lround(dSeconds * 10)); ++i)
            vecClasses.push_back(Classify(pszBeacon, dFrom + i * 0.1, nRssi).nClass);
        return vecClasses;
    }

    int Tracked() {
        const int nTracked = testjvm::Env()->CallIntMethod(m_classifier, m_tracked);
        testjvm::detail::Threw("trackedBeacons");
        return nTracked;
    }

private:
    jobject m_classifier = nullptr;
    jmethodID m_classify = nullptr;
    jmethodID m_tracked = nullptr;
    jmethodID m_rssi = nullptr;
    jmethodID m_metres = nullptr;
    jmethodID m_class = nullptr;
};

Tuning SingleReadings() {
    Tuning tuning;
    tuning.dWindow = 0;
    tuning.dHysteresisDb = 0;
    return tuning;
}

int Changes(const std::vector<int>& vecClasses) {
    int nChanges = 0;
    for (size_t i = 1; i < vecClasses.size(); ++i) nChanges += vecClasses[i] != vecClasses[i - 1] ? 1 : 0;
    return nChanges;
}

class DistanceClassifierTest : public ::testing::Test {
protected:
    void SetUp() override { PlatformJvm::Get(); }
    void TearDown() override { testjvm::ExpectNoJniWarning(); }
};

TEST_F(DistanceClassifierTest, FirstReadingIsClassifiedByTheLogDistanceModel) {
    struct Case {
        int nRssi;
        int nMeasuredPower;
        double dMetres;
        int nClass;
    };
    for (const Case& c : {Case{-60, -78, 0.251, kImmediate}, Case{-78, -78, 1.0, kNear}, Case{-98, -78, 4.642, kNear},
                          Case{-100, -78, 5.412, kFar}, Case{-90, -60, 10.0, kFar}, Case{-90, -90, 1.0, kNear}}) {
        Classifier classifier;
        const Estimate estimate = classifier.Classify("b:1:1", 0, c.nRssi, c.nMeasuredPower);
        EXPECT_EQ(estimate.nRssi, c.nRssi);
        EXPECT_NEAR(estimate.dMetres, c.dMetres, 0.001) << c.nRssi << " at " << c.nMeasuredPower;
        EXPECT_EQ(estimate.nClass, c.nClass) << c.nRssi << " at " << c.nMeasuredPower;
    }
}

// Walking from 1 m to 12 m and back: one change each way, the way out after
// half a window (the median moves), the way back as soon as the median does.
TEST_F(DistanceClassifierTest, StepInDistanceChangesTheClassOnceEachWay) {
    Classifier classifier;
    std::vector<int> vecClasses = classifier.Feed("b:1:1", 0, 20, -78);
    const std::vector<int> vecAway = classifier.Feed("b:1:1", 20, 20, -110);
    const std::vector<int> vecBack = classifier.Feed("b:1:1", 40, 20, -78);
    EXPECT_EQ(vecClasses, std::vector<int>(200, kNear));
    EXPECT_EQ(Changes(vecAway), 1);
    EXPECT_EQ(vecAway.front(), kNear);
    EXPECT_EQ(vecAway.back(), kFar);
    const auto nTurn = std::find(vecAway.begin(), vecAway.end(), kFar) - vecAway.begin();
    EXPECT_GE(nTurn, 30);  // not on the first weak readings
    EXPECT_LE(nTurn, 45);  // within about half the 8 s window
    EXPECT_EQ(Changes(vecBack), 1);
    EXPECT_EQ(vecBack.back(), kNear);
}

TEST_F(DistanceClassifierTest, OneWildReadingChangesNothing) {
    for (int nWild : {-40, -125}) {
        Classifier classifier;
        classifier.Feed("b:1:1", 0, 10, -90);
        const Estimate wild = classifier.Classify("b:1:1", 10, nWild);
        const std::vector<int> vecAfter = classifier.Feed("b:1:1", 10.1, 5, -90);
        EXPECT_EQ(wild.nClass, kNear) << nWild;
        EXPECT_EQ(wild.nRssi, -90) << nWild << " must be left out of the average";
        EXPECT_EQ(vecAfter, std::vector<int>(50, kNear)) << nWild;

        // Classified by itself, the same reading decides its report.
        Classifier single(SingleReadings());
        single.Feed("b:1:1", 0, 10, -90);
        EXPECT_NE(single.Classify("b:1:1", 10, nWild).nClass, kNear) << nWild;
    }
}

// A signal hovering at the presence boundary (-99 dBm) keeps its class.
TEST_F(DistanceClassifierTest, SignalAtABoundaryDoesNotChangeTheClassOnEveryReading) {
    Classifier classifier;
    Classifier single(SingleReadings());
    std::vector<int> vecClasses, vecSingle;
    for (int i = 0; i < 300; ++i) {
        const int nRssi = (i % 2 == 0) ? -97 : -101;
        vecClasses.push_back(classifier.Classify("b:1:1", i * 0.1, nRssi).nClass);
        vecSingle.push_back(single.Classify("b:1:1", i * 0.1, nRssi).nClass);
    }
    EXPECT_EQ(Changes(vecClasses), 0);
    EXPECT_EQ(Changes(vecSingle), 299);
}

// Hysteresis: once near, a beacon turns far only 6 dB below the boundary.
TEST_F(DistanceClassifierTest, NearTurnsFarOnlyWellBelowTheBoundary) {
    Classifier classifier;
    classifier.Feed("b:1:1", 0, 10, -95);
    EXPECT_EQ(classifier.Feed("b:1:1", 10, 20, -104), std::vector<int>(200, kNear));
    EXPECT_EQ(classifier.Feed("b:1:1", 30, 20, -106).back(), kFar);
    Classifier fresh;
    EXPECT_EQ(fresh.Classify("b:1:2", 0, -104).nClass, kFar);
}

// A silence shorter than the window keeps the beacon's state; one longer
// forgets it, and the beacon starts afresh.
TEST_F(DistanceClassifierTest, DropoutKeepsTheStateAndSilenceForgetsIt) {
    Classifier classifier;
    classifier.Feed("b:1:1", 0, 10, -95);
    classifier.Feed("b:1:1", 10, 10, -103);  // near by hysteresis
    EXPECT_EQ(classifier.Classify("b:1:1", 25, -103).nClass, kNear) << "after 5 s of silence";

    EXPECT_EQ(classifier.Classify("b:1:2", 30, -80).nClass, kNear);
    EXPECT_EQ(classifier.Tracked(), 2);
    EXPECT_EQ(classifier.Classify("b:1:2", 38, -80).nClass, kNear);
    EXPECT_EQ(classifier.Tracked(), 1) << "b:1:1, silent for 13 s, is forgotten";
    EXPECT_EQ(classifier.Classify("b:1:1", 39, -103).nClass, kFar) << "heard again, it starts afresh";
    EXPECT_EQ(classifier.Classify("b:1:3", 100, -80).nClass, kNear);
    EXPECT_EQ(classifier.Tracked(), 1);
}

// At most 128 readings per beacon: a burst within the window only counts its latest readings.
TEST_F(DistanceClassifierTest, ReadingsPerBeaconAreBounded) {
    Classifier classifier;
    for (int i = 0; i < 200; ++i) classifier.Classify("b:1:1", i * 0.001, -70);
    Estimate estimate;
    for (int i = 0; i < 70; ++i) estimate = classifier.Classify("b:1:1", 0.2 + i * 0.001, -115);
    // 70 of the 128 kept are weak: the median is weak and the strong ones are outliers.
    EXPECT_EQ(estimate.nRssi, -115);
    EXPECT_EQ(estimate.nClass, kFar);
}

TEST_F(DistanceClassifierTest, TuningComesFromThePlatformSettingsWithDefaults) {
    PlatformJvm& jvm = PlatformJvm::Get();
    auto tuning = [&] {
        JNIEnv* env = testjvm::Env();
        testjvm::LocalFrame frame;
        jclass settingsClass = env->FindClass("com/vek/qortravel/desktop/Settings");
        jobject settings = env->CallStaticObjectMethod(
            settingsClass, env->GetStaticMethodID(settingsClass, "load", "()Lcom/vek/qortravel/desktop/Settings;"));
        testjvm::detail::Threw("load");
        jclass tuningClass = env->FindClass(kTuning);
        jobject jTuning = env->CallStaticObjectMethod(
            tuningClass,
            env->GetStaticMethodID(tuningClass, "fromSettings",
                                   ("(Lcom/vek/qortravel/desktop/Settings;)L" + std::string(kTuning) + ";").c_str()),
            settings);
        testjvm::detail::Threw("fromSettings");
        jmethodID toString = env->GetMethodID(tuningClass, "toString", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(env->CallObjectMethod(jTuning, toString));
        testjvm::detail::Threw("toString");
        return testjvm::Chars(env, text);
    };
    EXPECT_EQ(tuning(),
              "Tuning[windowSeconds=8.0, outlierDb=10.0, measuredPower=-78, pathLossExponent=3.0, "
              "immediateRadius=0.5, presenceRadius=5.0, hysteresisDb=6.0]");
    jvm.WriteSettings("http://127.0.0.1:9/api/api2/",
                      R"("beacon_window_seconds": 0, "beacon_outlier_db": 6.5, "beacon_measured_power": -65,
                         "beacon_path_loss_exponent": 2.2, "beacon_immediate_radius_m": 0.3,
                         "beacon_presence_radius_m": 3, "beacon_hysteresis_db": 2)");
    EXPECT_EQ(tuning(),
              "Tuning[windowSeconds=0.0, outlierDb=6.5, measuredPower=-65, pathLossExponent=2.2, "
              "immediateRadius=0.3, presenceRadius=3.0, hysteresisDb=2.0]");
    // Out of range or not a number: the default. An immediate radius beyond the presence radius is cut to it.
    jvm.WriteSettings("http://127.0.0.1:9/api/api2/",
                      R"("beacon_window_seconds": -1, "beacon_outlier_db": "x", "beacon_measured_power": -65.5,
                         "beacon_path_loss_exponent": 0, "beacon_immediate_radius_m": 9,
                         "beacon_presence_radius_m": 2, "beacon_hysteresis_db": -3)");
    EXPECT_EQ(tuning(),
              "Tuning[windowSeconds=8.0, outlierDb=10.0, measuredPower=-78, pathLossExponent=3.0, "
              "immediateRadius=2.0, presenceRadius=2.0, hysteresisDb=6.0]");
    jvm.WriteSettings("http://127.0.0.1:9/api/api2/", "");
}

}  // namespace
