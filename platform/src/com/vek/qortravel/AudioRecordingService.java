package com.vek.qortravel;

/** The finished audio recording, reported to the native side. */
public final class AudioRecordingService {
    private AudioRecordingService() {}

    public static native void onAudioFinish(String path);
}
