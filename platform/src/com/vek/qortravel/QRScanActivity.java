package com.vek.qortravel;

/**
 * The QR-code scanner. The desktop has no camera to scan with, so opening it
 * ({@link MainActivity#callQRScanner}) answers with {@link #qrcodeCancel}.
 */
public final class QRScanActivity {
    private QRScanActivity() {}

    public static native void qrcodeReturn(String text);

    public static native void qrcodeCancel();

    /** Closes the scanner; there is never one open on the desktop. */
    public static void callQRScannerClose() {}
}
