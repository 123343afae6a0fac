package com.vek.qortravel;

/** Results of the camera (kind 1) and the photo album (kind 2), reported to the native side. */
public final class ImagePicker {
    public static final int KIND_CAMERA = 1;
    public static final int KIND_ALBUM = 2;

    private ImagePicker() {}

    public static native void onImageSaved(String path, int kind);

    public static native void onImageCancel(int kind);
}
