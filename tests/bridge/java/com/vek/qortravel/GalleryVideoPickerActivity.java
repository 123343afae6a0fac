package com.vek.qortravel;

/** Test double: declares the entry points the bridge exports for this class. */
public final class GalleryVideoPickerActivity {
    private GalleryVideoPickerActivity() {}

    public static native void onVideoPickerCancel();
}
