package com.vek.qortravel;

/** Test double: declares the entry points the bridge exports for this class. */
public final class CameraAppActivity {
    private CameraAppActivity() {}

    public static native void onVCFinish(String a0);
    public static native void onVCCancel();
}
