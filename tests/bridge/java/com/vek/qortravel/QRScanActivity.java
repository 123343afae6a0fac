package com.vek.qortravel;

import static com.vek.qortravel.testing.Recorder.*;

/** Test double of the scanner activity. */
public final class QRScanActivity {
    private QRScanActivity() {}

    public static void callQRScannerClose() {
        call("callQRScannerClose");
    }

    public static native void qrcodeReturn(String a0);
    public static native void qrcodeCancel();
}
