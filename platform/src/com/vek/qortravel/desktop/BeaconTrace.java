package com.vek.qortravel.desktop;

import java.io.BufferedReader;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A recorded trace: the signal readings a scanner heard, one per line, which
 * the scanner replays as a phone's scan callback delivers them, each reading
 * as one report at its time. Unlike a scenario, a trace carries no distance
 * class: the platform layer works it out ({@link DistanceClassifier}).
 *
 * <pre>
 * # t, beacon, rssi[, measured_power]
 * t,beacon,rssi,measured_power
 * 0.000,fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1,-71,-75
 * 0.130,fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1,-80
 * 0.210,fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:2,-92
 * </pre>
 *
 * "t" is seconds since the scanner opened (fractions allowed), "beacon" the
 * identifier in the uuid:major:minor form the roll-call screen registers,
 * "rssi" the reading in whole dBm. "measured_power" (optional, whole dBm) is
 * the beacon's signal at 1 m, as its advertisement would carry it; once given
 * it holds for that beacon's later readings, and a beacon that never gives one
 * uses the setting beacon_measured_power. Lines starting with '#', blank lines
 * and a header line (one whose first field is not a number) are skipped, and
 * so are malformed lines (counted in one warning). Readings are played in time
 * order; readings of one instant keep the file's order.
 */
public final class BeaconTrace {
    /** A reading without a measured power of its own. */
    public static final int NO_MEASURED_POWER = Integer.MIN_VALUE;

    public record Reading(double t, String beacon, int rssi, int measuredPower) {}

    private BeaconTrace() {}

    public static List<Reading> read(Path file) throws IOException {
        try (BufferedReader reader = Files.newBufferedReader(file, StandardCharsets.UTF_8)) {
            return parse(reader);
        }
    }

    static List<Reading> parse(BufferedReader reader) throws IOException {
        List<Reading> readings = new ArrayList<>();
        Map<String, Integer> powers = new HashMap<>();
        int skipped = 0;
        boolean first = true;
        for (String line = reader.readLine(); line != null; line = reader.readLine()) {
            String text = line.strip();
            boolean header = first && !text.isEmpty() && !startsWithNumber(text);
            if (!text.isEmpty() && !text.startsWith("#")) first = false;
            if (text.isEmpty() || text.startsWith("#") || header) continue;
            Reading reading = reading(text, powers);
            if (reading == null) skipped++;
            else readings.add(reading);
        }
        if (skipped > 0) PlatformLog.warn("beacon trace: " + skipped + " malformed line(s) skipped");
        // A stable sort keeps readings of one instant in the order the file gives them.
        Collections.sort(readings, Comparator.comparingDouble(Reading::t));
        return Collections.unmodifiableList(readings);
    }

    private static Reading reading(String text, Map<String, Integer> powers) {
        String[] fields = text.split(",", -1);
        if (fields.length < 3 || fields.length > 4) return null;
        try {
            double t = Double.parseDouble(fields[0].strip());
            String beacon = fields[1].strip();
            int rssi = Integer.parseInt(fields[2].strip());
            if (!(t >= 0) || Double.isInfinite(t) || beacon.isEmpty()) return null;
            String power = fields.length == 4 ? fields[3].strip() : "";
            if (!power.isEmpty()) powers.put(beacon, Integer.parseInt(power));
            return new Reading(t, beacon, rssi, powers.getOrDefault(beacon, NO_MEASURED_POWER));
        } catch (NumberFormatException e) {
            return null;
        }
    }

    private static boolean startsWithNumber(String text) {
        String field = text.split(",", 2)[0].strip();
        try {
            Double.parseDouble(field);
            return true;
        } catch (NumberFormatException e) {
            return false;
        }
    }
}
