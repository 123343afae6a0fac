package com.vek.qortravel;

import static com.vek.qortravel.testing.Recorder.*;

/**
 * Test double of a platform layer that lacks the bridge's methods. A few are present under the right name with
 * the wrong signature, or as instance methods, which must count as missing too. The permission check is the one
 * method that is there, so CheckBLE_Support can be seen to stop after it. QRScanActivity does not exist at all.
 */
public final class MainActivity {
    private MainActivity() {}

    public static boolean callCheckCoarseLocation() {
        return bool(true, "callCheckCoarseLocation");
    }

    public static boolean callCheckBluetooth() {
        return bool(true, "callCheckBluetooth");
    }

    public static boolean callGetInternetStatus() {
        return bool(true, "callGetInternetStatus");
    }

    public static int callCheckCamera() {
        return integer(1, "callCheckCamera");
    }

    public void callCamera() {
        call("callCamera");
    }

    public static String getStorageDirectory(String which) {
        return text("/storage/wrong", "getStorageDirectory", which);
    }

    public static void callUploadBlob(String a, String b, String c, String d) {
        call("callUploadBlob", a, b, c, d);
    }

    public static void callDownloadBlob(String a, String b, String c, int n) {
        call("callDownloadBlob", a, b, c, n);
    }

    public static Object callProtectSecret(String plain) {
        return text("!" + plain, "callProtectSecret", plain);
    }
}
