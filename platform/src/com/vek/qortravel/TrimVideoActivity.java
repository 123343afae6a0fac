package com.vek.qortravel;

/** Results of choosing and trimming a video, reported to the native side. */
public final class TrimVideoActivity {
    private TrimVideoActivity() {}

    public static native void onTrimFinish(String path);

    public static native void onTrimCancel();
}
