package com.vek.qortravel;

/** Test double: declares the entry points the bridge exports for this class. */
public final class ImagePicker {
    private ImagePicker() {}

    public static native void onImageSaved(String a0, int a1);
    public static native void onImageCancel(int a0);
}
