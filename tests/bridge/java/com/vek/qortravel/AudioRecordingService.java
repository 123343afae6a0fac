package com.vek.qortravel;

/** Test double: declares the entry points the bridge exports for this class. */
public final class AudioRecordingService {
    private AudioRecordingService() {}

    public static native void onAudioFinish(String a0);
}
