package com.vek.qortravel.desktop;

import com.google.gson.Gson;
import com.google.gson.GsonBuilder;
import java.util.HashMap;
import java.util.Map;

/**
 * One report a scanner hands to the native side: the text it parses,
 * {"uuid":…,"rssi":…,"dist":…}, with the beacon and the class that text
 * names, so a flow's record keeps them without reading the text back.
 */
public record BeaconReport(String text, String beacon, int dist) {
    private static final Gson GSON = new GsonBuilder().disableHtmlEscaping().create();

    // The text is the object {"uuid","rssi","dist"} as Gson writes it: Gson quotes the
    // identifier, and the two numbers are written as Gson writes an int.
    private static String head(String beacon) {
        return "{\"uuid\":" + GSON.toJson(beacon) + ",\"rssi\":";
    }

    private static String text(String head, int rssi, int dist) {
        return new StringBuilder(head.length() + 24).append(head).append(rssi).append(",\"dist\":").append(dist)
                .append('}').toString();
    }

    /**
     * Makes the reports of one scanner: a beacon is heard again and again, so its
     * quoted identifier is written once. Not thread-safe: a scanner thread's own.
     */
    public static final class Maker {
        // Beacons of a crowded place come and go for hours; the table starts afresh when full.
        private static final int MOST_BEACONS = 4096;

        private final Map<String, String> heads = new HashMap<>();

        public BeaconReport of(String beacon, int rssi, int dist) {
            String head = heads.get(beacon);
            if (head == null) {
                if (heads.size() == MOST_BEACONS) heads.clear();
                head = head(beacon);
                heads.put(beacon, head);
            }
            return new BeaconReport(text(head, rssi, dist), beacon, dist);
        }
    }
}
