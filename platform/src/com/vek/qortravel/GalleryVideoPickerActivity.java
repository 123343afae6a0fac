package com.vek.qortravel;

/** The video picker's cancel, reported to the native side. */
public final class GalleryVideoPickerActivity {
    private GalleryVideoPickerActivity() {}

    public static native void onVideoPickerCancel();
}
