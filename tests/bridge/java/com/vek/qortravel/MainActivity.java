package com.vek.qortravel;

import static com.vek.qortravel.testing.Recorder.*;

/** Test double: every platform method the bridge calls records its call and returns what the test configured. */
public final class MainActivity {
    private MainActivity() {}

    public static String getUniquePsuedoID() {
        return text("device-0001", "getUniquePsuedoID");
    }
    public static void callOpenUrl(String a0) {
        call("callOpenUrl", a0);
    }
    public static void callQRScanner() {
        call("callQRScanner");
    }
    public static void callCamera() {
        call("callCamera");
    }
    public static void callPhotoGallery() {
        call("callPhotoGallery");
    }
    public static void callOpenVideo() {
        call("callOpenVideo");
    }
    public static void callVideoRecord() {
        call("callVideoRecord");
    }
    public static void callPlayVideoFullscreen(String a0) {
        call("callPlayVideoFullscreen", a0);
    }
    public static void callStartAudioRecord() {
        call("callStartAudioRecord");
    }
    public static void callStopAudioRecord() {
        call("callStopAudioRecord");
    }
    public static boolean callCheckCoarseLocation() {
        return bool(true, "callCheckCoarseLocation");
    }
    public static int callCheckBluetooth() {
        return integer(0, "callCheckBluetooth");
    }
    public static boolean callCheckFineLocation() {
        return bool(true, "callCheckFineLocation");
    }
    public static boolean callCheckCamera() {
        return bool(true, "callCheckCamera");
    }
    public static boolean callCheckRecordAudio() {
        return bool(true, "callCheckRecordAudio");
    }
    public static boolean callCheckExternalStorage() {
        return bool(true, "callCheckExternalStorage");
    }
    public static int callGetInternetStatus() {
        return integer(1, "callGetInternetStatus");
    }
    public static void callOpenBeacons() {
        call("callOpenBeacons");
    }
    public static void callCloseBeacons() {
        call("callCloseBeacons");
    }
    public static void callGetVersion() {
        call("callGetVersion");
    }
    public static void callGetDpi() {
        call("callGetDpi");
    }
    public static void callGetStorageDirectory() {
        call("callGetStorageDirectory");
    }
    public static String getStorageDirectory() {
        return text("/storage/test", "getStorageDirectory");
    }
    public static void callUpdateToAlbum(String a0, String a1) {
        call("callUpdateToAlbum", a0, a1);
    }
    public static void callUploadBlob(String a0, String a1, String a2, String a3, int a4) {
        call("callUploadBlob", a0, a1, a2, a3, a4);
    }
    public static void callDownloadBlob(String a0, String a1, String a2, int a3, String a4) {
        call("callDownloadBlob", a0, a1, a2, a3, a4);
    }
    public static void onSharePost(String a0, String a1, String a2) {
        call("onSharePost", a0, a1, a2);
    }
    public static void callImportFile(String a0) {
        call("callImportFile", a0);
    }
    public static void callAugmentedReality(String a0) {
        call("callAugmentedReality", a0);
    }
    public static void callAugmentedRealityClose() {
        call("callAugmentedRealityClose");
    }
    public static String callProtectSecret(String a0) {
        return text(a0 == null ? null : "!" + a0, "callProtectSecret", a0);
    }
    public static String callUnprotectSecret(String a0) {
        return text(a0 != null && a0.startsWith("!") ? a0.substring(1) : a0, "callUnprotectSecret", a0);
    }
    public static void callMapSetup(String a0, String a1) {
        call("callMapSetup", a0, a1);
    }
    public static void callOpenGoogleMap(float a0, float a1, float a2, float a3, int a4) {
        call("callOpenGoogleMap", a0, a1, a2, a3, a4);
    }
    public static void callCloseGoogleMap() {
        call("callCloseGoogleMap");
    }
    public static void callAddGoogleMapMark(String a0, String a1, float a2, float a3, String a4, int a5) {
        call("callAddGoogleMapMark", a0, a1, a2, a3, a4, a5);
    }
    public static void callMapSetMarkPosition(int a0, float a1, float a2) {
        call("callMapSetMarkPosition", a0, a1, a2);
    }
    public static void callMapRemoveMark(int a0) {
        call("callMapRemoveMark", a0);
    }
    public static void callSetGoogleMapView(float a0, float a1) {
        call("callSetGoogleMapView", a0, a1);
    }
    public static void callUpdateMyLocation() {
        call("callUpdateMyLocation");
    }
    public static void callSetGoogleMapVisible(boolean a0) {
        call("callSetGoogleMapVisible", a0);
    }
    public static boolean callCheckService() {
        return bool(true, "callCheckService");
    }
    public static void callLBS_Start() {
        call("callLBS_Start");
    }
    public static void callLBS_Stop() {
        call("callLBS_Stop");
    }
    public static void callGetGoogleMapDist(float a0, float a1) {
        call("callGetGoogleMapDist", a0, a1);
    }
    public static int callGetDistResult() {
        return integer(42, "callGetDistResult");
    }

    public static native void logInit(String a0);
    public static native void SetPackageName(String a0);
    public static native void bcReturn(String a0);
    public static native void getAppVersionString(String a0);
    public static native void getAppDpiVal(String a0);
    public static native void uploadFileReturn(String a0);
    public static native void downloadFileReturn(String a0);
    public static native void storageDirectory(String a0);
    public static native void GoogleMapClickMark(String a0);
    public static native void GoogleMapMyPosition(int a0, float a1, float a2);
}
