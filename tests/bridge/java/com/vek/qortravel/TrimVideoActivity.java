package com.vek.qortravel;

/** Test double: declares the entry points the bridge exports for this class. */
public final class TrimVideoActivity {
    private TrimVideoActivity() {}

    public static native void onTrimFinish(String a0);
    public static native void onTrimCancel();
}
