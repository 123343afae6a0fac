package com.vek.qortravel;

/** Results of recording a video with the camera, reported to the native side. */
public final class CameraAppActivity {
    private CameraAppActivity() {}

    public static native void onVCFinish(String path);

    public static native void onVCCancel();
}
