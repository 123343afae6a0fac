package com.vek.qortravel.desktop;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * Where the beacon scanner's replay takes its time from: the system's
 * monotonic clock in a run, or a clock a test moves step by step
 * ({@link SteppedReplayClock}), so a long recording replays in moments and
 * every report lands in the frame it belongs to.
 */
public interface ReplayClock {
    /** Seconds on this clock; only differences count. */
    double now();

    /**
     * Waits on the scanner thread until {@link #now()} reaches {@code seconds}; false
     * when {@code stop} was counted down first (the scanner is closing).
     */
    boolean awaitTime(double seconds, CountDownLatch stop) throws InterruptedException;

    /** A replay is about to start on this clock (called before its thread starts). */
    default void replayStarted() {}

    /** That replay's thread has ended. */
    default void replayEnded() {}

    /**
     * A replay's stop signal was counted down: a replay waiting in {@link #awaitTime} must see it
     * now, not when its time comes.
     */
    default void stopping() {}

    /** The system's monotonic clock. */
    ReplayClock SYSTEM = new ReplayClock() {
        @Override
        public double now() {
            return System.nanoTime() / 1e9;
        }

        @Override
        public boolean awaitTime(double seconds, CountDownLatch stop) throws InterruptedException {
            // In double first: a far-off time must wait long, not wrap round to "now".
            double waitNanos = (seconds - now()) * 1e9;
            long wait = waitNanos >= Long.MAX_VALUE ? Long.MAX_VALUE : (long) waitNanos;
            return wait > 0 ? !stop.await(wait, TimeUnit.NANOSECONDS) : stop.getCount() > 0;
        }
    };
}
