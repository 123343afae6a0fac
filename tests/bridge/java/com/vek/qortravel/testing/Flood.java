package com.vek.qortravel.testing;

import com.vek.qortravel.ImagePicker;
import com.vek.qortravel.MainActivity;
import com.vek.qortravel.QRScanActivity;

/**
 * Platform threads calling the bridge's entry points at once, as the scanner and the activities do on a phone.
 * Thread k sends results "k:i" for i = 0, 1, ... in turn through three entry points, and after each a beacon
 * report of its own beacon "beacon-k" with rssi -(i % 90) - 1.
 */
public final class Flood {
    private static Thread[] threads = new Thread[0];

    private Flood() {}

    public static synchronized void start(int threadCount, int resultsEach) {
        threads = new Thread[threadCount];
        for (int k = 0; k < threadCount; k++) {
            final int thread = k;
            threads[k] = new Thread(() -> send(thread, resultsEach), "flood-" + k);
        }
        for (Thread t : threads) t.start();
    }

    public static synchronized boolean isDone() {
        for (Thread t : threads) {
            if (t.isAlive()) return false;
        }
        return true;
    }

    public static void join() throws InterruptedException {
        Thread[] all;
        synchronized (Flood.class) {
            all = threads.clone();
        }
        for (Thread t : all) t.join();
    }

    private static void send(int thread, int count) {
        for (int i = 0; i < count; i++) {
            String text = thread + ":" + i;
            switch (i % 3) {
                case 0 -> QRScanActivity.qrcodeReturn(text);
                case 1 -> ImagePicker.onImageSaved(text, 1);
                default -> MainActivity.getAppVersionString(text);
            }
            MainActivity.bcReturn("{\"uuid\":\"BEACON-" + thread + "\",\"rssi\":" + (-(i % 90) - 1) + ",\"dist\":1}");
        }
    }

    /** Calls the map entry points from a thread of their own, as the platform's map view does. */
    public static void mapCallsOffThread(String marker, int result, float lat, float lng) throws InterruptedException {
        Thread t = new Thread(() -> {
            MainActivity.GoogleMapClickMark(marker);
            MainActivity.GoogleMapMyPosition(result, lat, lng);
        }, "map-view");
        t.start();
        t.join();
    }
}
