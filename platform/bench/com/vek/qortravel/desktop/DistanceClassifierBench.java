package com.vek.qortravel.desktop;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.GZIPInputStream;

/**
 * What the distance classifier costs, run by hand after a build:
 *
 * <pre>
 * java -cp build/platform/platform.jar:build/platform/platform-bench.jar:/usr/share/java/gson.jar \
 *     com.vek.qortravel.desktop.DistanceClassifierBench tests/data/body-carried
 * </pre>
 *
 * <ul>
 * <li>per reading, the plain path (the report of a reading, without a class to work out) against the
 *     classified path (the classifier, then the same report text), over every reading of the
 *     body-carried recordings in time order, as one replay delivers them;</li>
 * <li>the heap the classifier keeps for 5000 beacons with full windows;</li>
 * <li>how often the reported class changes, classified and read by reading.</li>
 * </ul>
 */
public final class DistanceClassifierBench {
    private static final int ROUNDS = 15;
    private static final int BEACONS = 5000;

    private record Reading(double t, String beacon, int rssi, int centimetres) {}

    private DistanceClassifierBench() {}

    public static void main(String[] args) throws IOException {
        Path data = Paths.get(args.length > 0 ? args[0] : "tests/data/body-carried");
        List<Reading> readings = load(data);
        System.out.printf("%d readings of %d beacons from %s%n", readings.size(),
                readings.stream().map(Reading::beacon).distinct().count(), data);
        costPerReading(readings);
        memoryFor(BEACONS);
        classChanges(readings);
    }

    // ---- cost per reading

    private static void costPerReading(List<Reading> readings) {
        long[] plain = new long[ROUNDS];
        long[] classified = new long[ROUNDS];
        long sink = 0;
        for (int round = -5; round < ROUNDS; round++) {  // the first rounds warm the JIT up
            BeaconReport.Maker plainReports = new BeaconReport.Maker();
            long start = System.nanoTime();
            for (Reading reading : readings) {
                sink += plainReports.of(reading.beacon(), reading.rssi(), 1).text().length();
            }
            long middle = System.nanoTime();
            DistanceClassifier classifier = new DistanceClassifier(DistanceClassifier.Tuning.defaults());
            BeaconReport.Maker classifiedReports = new BeaconReport.Maker();
            for (Reading reading : readings) {
                int dist = classifier.classify(reading.beacon(), reading.t(), reading.rssi()).distanceClass();
                sink += classifiedReports.of(reading.beacon(), reading.rssi(), dist).text().length();
            }
            long end = System.nanoTime();
            if (round >= 0) {
                plain[round] = middle - start;
                classified[round] = end - middle;
            }
        }
        double plainNs = median(plain) / (double) readings.size();
        double classifiedNs = median(classified) / (double) readings.size();
        System.out.printf("per reading (median of %d rounds): plain path %.0f ns, classified path %.0f ns, "
                + "the classifier %.0f ns%n", ROUNDS, plainNs, classifiedNs, classifiedNs - plainNs);
        if (sink == 42) System.out.println();  // keeps the work from being optimised away
    }

    private static long median(long[] values) {
        long[] sorted = values.clone();
        Arrays.sort(sorted);
        return sorted[sorted.length / 2];
    }

    // ---- memory

    private static void memoryFor(int beacons) {
        String[] ids = new String[beacons];
        for (int i = 0; i < beacons; i++) {
            ids[i] = String.format("fda50693-a4e2-4fb1-afcf-c6eb07647825:%d:%d", 10000 + i / 100, i % 100);
        }
        long before = usedHeap();
        DistanceClassifier classifier = new DistanceClassifier(DistanceClassifier.Tuning.defaults());
        // Full windows: every beacon heard MAX_READINGS times within the window.
        for (int n = 0; n < DistanceClassifier.MAX_READINGS; n++) {
            for (int i = 0; i < beacons; i++) classifier.classify(ids[i], n * 0.001 + i * 1e-7, -70 - (n + i) % 20);
        }
        long after = usedHeap();
        System.out.printf("memory for %d beacons with full windows (%d readings each): %.1f MB, %d bytes a beacon "
                + "(tracked: %d)%n", beacons, DistanceClassifier.MAX_READINGS, (after - before) / 1e6,
                (after - before) / beacons, classifier.trackedBeacons());
    }

    private static long usedHeap() {
        for (int i = 0; i < 3; i++) System.gc();
        return ManagementFactory.getMemoryMXBean().getHeapMemoryUsage().getUsed();
    }

    // ---- stability of the reported class

    private static void classChanges(List<Reading> readings) {
        DistanceClassifier.Tuning tuning = DistanceClassifier.Tuning.defaults();
        DistanceClassifier.Tuning single = new DistanceClassifier.Tuning(0, tuning.outlierDb(), tuning.measuredPower(),
                tuning.pathLossExponent(), tuning.immediateRadius(), tuning.presenceRadius(), 0);
        System.out.println("near/far changes of the reported class per minute, mean per device:");
        System.out.println("  distances   classified   single readings");
        for (int[] range : new int[][] {{0, 200}, {201, 500}}) {
            System.out.printf("  %3d-%3d cm  %10.1f   %15.1f%n", range[0], range[1],
                    changesPerMinute(readings, tuning, range), changesPerMinute(readings, single, range));
        }
    }

    private static double changesPerMinute(List<Reading> readings, DistanceClassifier.Tuning tuning, int[] range) {
        DistanceClassifier classifier = new DistanceClassifier(tuning);
        Map<String, Integer> last = new HashMap<>();
        Map<String, double[]> span = new HashMap<>();  // first, last time
        Map<String, Integer> changes = new HashMap<>();
        for (Reading reading : readings) {
            boolean near = classifier.classify(reading.beacon(), reading.t(), reading.rssi()).distanceClass() <= 1;
            if (reading.centimetres() < range[0] || reading.centimetres() > range[1]) continue;
            Integer previous = last.put(reading.beacon(), near ? 1 : 0);
            if (previous != null && previous != (near ? 1 : 0)) changes.merge(reading.beacon(), 1, Integer::sum);
            span.computeIfAbsent(reading.beacon(), b -> new double[] {reading.t(), reading.t()})[1] = reading.t();
        }
        double sum = 0;
        for (Map.Entry<String, double[]> entry : span.entrySet()) {
            double minutes = Math.max(entry.getValue()[1] - entry.getValue()[0], 1) / 60;
            sum += changes.getOrDefault(entry.getKey(), 0) / minutes;
        }
        return sum / span.size();
    }

    // ---- the recordings: tag,label,t,rssi per carrying pair, replayed together

    private static List<Reading> load(Path directory) throws IOException {
        List<Reading> readings = new ArrayList<>();
        try (DirectoryStream<Path> files = Files.newDirectoryStream(directory, "pcng_*.csv.gz")) {
            for (Path file : files) read(file, readings);
        }
        readings.sort(Comparator.comparingDouble(Reading::t));
        return readings;
    }

    private static void read(Path file, List<Reading> out) throws IOException {
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(
                new GZIPInputStream(Files.newInputStream(file)), StandardCharsets.UTF_8))) {
            reader.readLine();  // header
            for (String line = reader.readLine(); line != null; line = reader.readLine()) {
                String[] fields = line.split(",");
                if (fields.length != 4) continue;
                int centimetres = Integer.parseInt(fields[1].replace("cm", ""));
                out.add(new Reading(Double.parseDouble(fields[2]), fields[0], Integer.parseInt(fields[3]), centimetres));
            }
        }
    }
}
